/*
 * Runs depth-first proof-number searches for either attacker, with tables, oracles, flags and node
 * counts shared between copies and the searchers private to each copy. A checkmate request first
 * replays proofs filed under the same pieces around the king, then looks into the shared table,
 * then makes a cheap private run if the budget is small, and last searches the shared table. A
 * proof from that last step is filed as an oracle for later requests. runLimit sets the budget of
 * each request from the caller's limit, the shared total and the stop signal.
 */
#include "checkmate/dual_dfpn.h"

#include "checkmate/proof_pieces.h"
#include "core/tables.h"

namespace kiv::checkmate {

DualDfpn::DualDfpn(uint64_t totalLimit)
    : shared(std::make_shared<Shared>(totalLimit)), perCopy(std::make_unique<PerCopy>()) {}
// The copy uses the same shared state but starts with no searchers; they are made when first asked
// for.
DualDfpn::DualDfpn(const DualDfpn& other) : shared(other.shared), perCopy(std::make_unique<PerCopy>()) {}
DualDfpn::~DualDfpn() = default;

// Made on first use and bound to the shared table. The flag and the stop signal are set again on
// each call, because another copy may have changed the shared flag since.
Dfpn& DualDfpn::mainSearcher(Player attacker) {
  const int i = playerToIndex(attacker);
  if (!perCopy->main[i]) {
    perCopy->main[i] = std::make_unique<Dfpn>();
    perCopy->main[i]->table = &shared->tables[i];
  }
  perCopy->main[i]->recheckWithAllDefenses = shared->playerFlags[i].load(std::memory_order_relaxed);
  perCopy->main[i]->stop = stop();
  return *perCopy->main[i];
}

Dfpn& DualDfpn::quickSearcher(Player attacker) {
  const int i = playerToIndex(attacker);
  if (!perCopy->quick[i]) {
    perCopy->quickTables[i] = std::make_unique<DfpnTable>(attacker);
    // One more than the size that findCheckmateMove tests with >, so a table filled to this
    // maximum passes the test and is cleared.
    perCopy->quickTables[i]->setMaxEntries(QUICK_TABLE_ENTRIES + 1);
    perCopy->quick[i] = std::make_unique<Dfpn>();
    perCopy->quick[i]->table = perCopy->quickTables[i].get();
  }
  perCopy->quick[i]->recheckWithAllDefenses = shared->playerFlags[i].load(std::memory_order_relaxed);
  perCopy->quick[i]->stop = stop();
  return *perCopy->quick[i];
}

// The searcher pointer is tested first, since a searcher not yet asked for is null.
int DualDfpn::workAreas() const {
  int n = 0;
  for (int i = 0; i < 2; ++i) {
    n += perCopy->main[i] && perCopy->main[i]->hasWorkArea();
    n += perCopy->quick[i] && perCopy->quick[i]->hasWorkArea();
  }
  return n;
}

// The nodes a request may spend: the smaller of its own limit and what is left of the total. With
// a total of 1000, 900 spent and 200 asked the result is 100. A negative limit means no limit of
// its own, and a requested stop gives 0.
uint64_t DualDfpn::runLimit(int limit) const {
  if (const DfpnStop* s = stop(); s && s->stopping()) return 0;
  const uint64_t asked = limit < 0 ? UNLIMITED : static_cast<uint64_t>(limit);
  if (shared->totalLimit == UNLIMITED) return asked;
  const int64_t spent = shared->mainNodes.load(std::memory_order_relaxed);
  // The spent count may have passed the total, so it is compared first; the unsigned subtraction
  // would wrap otherwise.
  const uint64_t left = spent >= static_cast<int64_t>(shared->totalLimit) ? 0 : shared->totalLimit - static_cast<uint64_t>(spent);
  return std::min(asked, left);
}

// Sums the hash values of the squares around the defender's king, 15 squares when wide and 9 when
// narrow. Empty squares count too, and the rest of the board and the hands do not, so different
// positions can share a key and a proof found by it has to be replayed.
DualDfpn::AreaKey DualDfpn::kingAreaKey(const state::NumEffectState& state, Player defender, bool wide) {
  AreaKey k{};
  const Position king = state.kingSquare(defender);
  if (king.isPieceStand()) return k;
  const Position c = wide ? Centering5x3[king.index()] : Centering3x3[king.index()];
  const int span = wide ? 2 : 1;
  const hash::HashRandomTable& table = hash::hashRandomTable();
  for (int dx = -span; dx <= span; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      const Position s = c + Offset(dx, dy);
      const Piece p = state.pieceAt(s);
      const hash::HashKey& v = table.value(s, p.isPiece() ? p.ptypeO() : PTYPEO_EMPTY);
      for (int i = 0; i < 6; ++i) k[static_cast<size_t>(i)] += v.word(i);
    }
  return k;
}

int DualDfpn::oracleCount(Player attacker, const AreaKey& key) const {
  const OracleMap& m = shared->oracles[playerToIndex(attacker)];
  misc::SpinLock::Guard guard(m.lock);
  const OracleList* list = m.find(key);
  return list ? list->count : 0;
}

size_t DualDfpn::oracleKeys(Player attacker) const {
  const OracleMap& m = shared->oracles[playerToIndex(attacker)];
  misc::SpinLock::Guard guard(m.lock);
  return m.size();
}

// Files one proof under both the wide and the narrow key of the defender's king. The keys are
// computed before the lock is taken, to hold it briefly.
template <Player P>
void DualDfpn::recordOracle(const state::NumEffectState& state, const hash::HashKey& key, PieceStand proofPieces) {
  const AreaKey wide = kingAreaKey(state, alt(P), true), narrow = kingAreaKey(state, alt(P), false);
  OracleMap& m = shared->oracles[playerToIndex(P)];
  misc::SpinLock::Guard guard(m.lock);
  DfpnOracle oracle;
  oracle.provedKey = key;
  oracle.whiteStand = PieceStand(WHITE, state);
  oracle.proofPieces = proofPieces;
  oracle.serial = m.size();
  oracle.inCheck = state.inCheck();
  try {
    for (const AreaKey& k : {wide, narrow}) {
      OracleList& list = m.insert(k);
      // The first proof of a key stays and the second place goes to the newest: after proofs A, B
      // and C the list holds A and C.
      if (list.count < 2) list.entries[list.count++] = oracle;
      else list.entries[1] = oracle;
    }
  } catch (const std::bad_alloc&) {
    // No oracle filed: later searches only miss a shortcut.
  }
}

// Leaves best unchanged unless the answer is true. A budget of 0 still allows the oracles and the
// table lookup, but no search.
template <Player P>
bool DualDfpn::findCheckmateMove(int limit, const state::NumEffectState& state, const hash::HashKey& key,
                                 search::MovePathHash path, Move& best, Move lastMove) {
  if (state.kingSquare(alt(P)).isPieceStand()) return false;
  const uint64_t budget = runLimit(limit);
  Dfpn& main = mainSearcher(P);
  // Proofs of positions with the same pieces around the king first.
  OracleList oracles;
  {
    const AreaKey wide = kingAreaKey(state, alt(P), true), narrow = kingAreaKey(state, alt(P), false);
    const OracleMap& m = shared->oracles[playerToIndex(P)];
    misc::SpinLock::Guard guard(m.lock);
    const OracleList* list = m.find(wide);
    // The narrow key is a fallback, asked only when nothing is filed under the wide one.
    if (!list) list = m.find(narrow);
    // Copied under the lock, so the replays below run without holding it and other threads may
    // change the list meanwhile.
    if (list) oracles = *list;
  }
  const PieceStand attackerHand = P == BLACK ? key.blackStand() : PieceStand(WHITE, state);
  int undecided = 0;
  for (int i = 0; i < oracles.count; ++i) {
    const DfpnOracle& o = oracles.entries[i];
    // A proof can carry over only if the attacker holds at least the pieces it needed and the
    // check status is the same.
    if (!pieceStandCovers(attackerHand, o.proofPieces) || o.inCheck != state.inCheck()) continue;
    Move m = best;
    // With a budget of 20 or less the read-only replay is used, from 21 on the other one. The move
    // goes into m, so a failed replay does not disturb best.
    const ProofDisproofPair r = budget > 20 ? main.proveByOracle(state, key, path, o, o.serial, m, lastMove)
                                            : main.proveByOracleReadOnly(state, key, path, o, o.serial, m, lastMove);
    // Kept apart from the main node count, which is the one runLimit reads, so replays do not use
    // up the total.
    shared->oracleNodes.fetch_add(static_cast<int64_t>(main.nodeCount), std::memory_order_relaxed);
    if (r.isProven()) {
      best = m;
      return true;
    }
    // Disproven, or the search this run serves has to end.
    if (r.isDisproven() || main.stopped) return false;
    ++undecided;
  }
  // With no budget, an oracle that was tried without a decision ends the request before the table
  // lookup.
  if (budget == 0 && undecided > 0) return false;
  // Look up what the shared table already knows; these nodes are not counted.
  Move found = best;
  if (main.findCheckmateMove(state, key, path, 0, found, lastMove).isProven()) {
    best = found;
    return true;
  }
  if (budget == 0) return false;
  if (budget <= static_cast<uint64_t>(QUICK_LIMIT)) {
    // A cheap run on the private table first. It knows nothing of the game's
    // earlier positions, so its proof only tells whether the shared table's
    // run is worth its nodes; that run alone answers.
    Dfpn& quick = quickSearcher(P);
    DfpnTable& quickTable = *perCopy->quickTables[playerToIndex(P)];
    // The table is emptied only between runs, as this copy's quick searcher alone uses it.
    if (quickTable.size() > QUICK_TABLE_ENTRIES) quickTable.clear();
    Move quickMove = MOVE_INVALID;
    const ProofDisproofPair r = quick.findCheckmateMove(state, key, path, budget, quickMove, lastMove);
    addMainNodes(quick.nodeCount);
    if (!r.isProven() || quick.stopped) return false;
  }
  PieceStand pieces;
  Move fullMove = best;
  // The quick run's nodes are not taken off the budget: after a quick run with 50 this one may
  // spend 50 again. It also returns the proof pieces that recordOracle needs.
  const ProofDisproofPair r = main.findCheckmateMove(state, key, path, budget, fullMove, pieces, lastMove);
  addMainNodes(main.nodeCount);
  if (!r.isProven()) return false;
  best = fullMove;
  recordOracle<P>(state, key, pieces);
  return true;
}

bool DualDfpn::findCheckmateMove(int limit, const state::NumEffectState& state, const hash::HashKey& key,
                                 search::MovePathHash path, Move& best, Move lastMove) {
  return state.turn() == BLACK ? findCheckmateMove<BLACK>(limit, state, key, path, best, lastMove)
                               : findCheckmateMove<WHITE>(limit, state, key, path, best, lastMove);
}

// P is the attacker, the side not to move. The search runs directly on the shared table; oracles
// are neither asked nor filed.
template <Player P>
bool DualDfpn::hasNoEscape(int limit, const state::NumEffectState& state, const hash::HashKey& key,
                           search::MovePathHash path, Move lastMove) {
  if (state.kingSquare(alt(P)).isPieceStand()) return false;
  Dfpn& main = mainSearcher(P);
  const ProofDisproofPair r = main.hasNoEscape(state, key, path, runLimit(limit), lastMove);
  addMainNodes(main.nodeCount);
  return r.isProven();
}

bool DualDfpn::hasNoEscape(int limit, const state::NumEffectState& state, const hash::HashKey& key,
                           search::MovePathHash path, Move lastMove) {
  return state.turn() == BLACK ? hasNoEscape<WHITE>(limit, state, key, path, lastMove)
                               : hasNoEscape<BLACK>(limit, state, key, path, lastMove);
}

// Sets the flags of both players, whichever one is passed.
void DualDfpn::enablePlayerFlags(Player player) {
  shared->playerFlags[playerToIndex(player)].store(true, std::memory_order_relaxed);
  shared->playerFlags[playerToIndex(alt(player))].store(true, std::memory_order_relaxed);
  copyPlayerFlags();
}

// Updates only the searchers this copy already has. Other copies, and searchers made later, read
// the flags when they are next asked for.
void DualDfpn::copyPlayerFlags() {
  for (int i = 0; i < 2; ++i) {
    const bool flag = shared->playerFlags[i].load(std::memory_order_relaxed);
    if (perCopy->main[i]) perCopy->main[i]->recheckWithAllDefenses = flag;
    if (perCopy->quick[i]) perCopy->quick[i]->recheckWithAllDefenses = flag;
  }
}

// Registers up to `checks` positions, walking back from the newest, with the white hand each one
// had. The current position is passed over wherever it occurs, but its move is still undone.
void DualDfpn::registerGameHistory(const std::vector<hash::HashKey>& history, int checks, const MoveStack& moves,
                                   const state::NumEffectState& state, Player player) {
  if (history.empty()) return;
  Dfpn& main = mainSearcher(player);
  PieceStand white(WHITE, state);
  const hash::HashKey& current = history.back();
  const size_t played = moves.size() - 2;
  for (int i = 0; i < checks && static_cast<size_t>(i) < history.size(); ++i) {
    const hash::HashKey& k = history[history.size() - 1 - static_cast<size_t>(i)];
    if (!(k == current)) main.registerHistoryPosition(k, white);
    if (static_cast<size_t>(i) + 1 > played) break;
    const Move m = moves.lastMove(static_cast<size_t>(i) + 1);
    // Only White's normal moves touch this hand. If White's last move was a pawn drop, the pawn is
    // back in hand for the position before it; a captured piece leaves the hand unpromoted.
    if (m.isNormal() && m.player() == WHITE) {
      if (m.isDrop()) white.add(m.ptype());
      else if (m.isCapture()) white.sub(unpromote(m.capturePtype()));
    }
  }
}

// Gives -1 while this copy has no main searcher for the player, rather than making one.
int DualDfpn::pathDistance(Player player, const hash::HashKey& key) const {
  const auto& s = perCopy->main[playerToIndex(player)];
  return s ? s->pathDistance(key) : -1;
}

// Empties the shared tables and oracles, so it affects every copy; the private quick tables stay
// as they are.
void DualDfpn::clear() {
  for (int i = 0; i < 2; ++i) {
    shared->tables[i].clear();
    misc::SpinLock::Guard guard(shared->oracles[i].lock);
    shared->oracles[i].clear();
  }
}

// The template bodies stand in this source file, so these instantiations let other files link
// against the versions for a fixed attacker.
template bool DualDfpn::findCheckmateMove<BLACK>(int, const state::NumEffectState&, const hash::HashKey&,
                                                  search::MovePathHash, Move&, Move);
template bool DualDfpn::findCheckmateMove<WHITE>(int, const state::NumEffectState&, const hash::HashKey&,
                                                  search::MovePathHash, Move&, Move);
template bool DualDfpn::hasNoEscape<BLACK>(int, const state::NumEffectState&, const hash::HashKey&,
                                            search::MovePathHash, Move);
template bool DualDfpn::hasNoEscape<WHITE>(int, const state::NumEffectState&, const hash::HashKey&,
                                            search::MovePathHash, Move);

}  // namespace kiv::checkmate
