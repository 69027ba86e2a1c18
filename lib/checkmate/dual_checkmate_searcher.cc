/*
 * Answers whether the side to move can checkmate, or whether it has no escape, trying stored
 * oracles before any node-limited search. The public calls turn the side to move into an attacker
 * template argument, which selects that attacker's SideSearcher. A checkmate request passes
 * through the last-move oracle, the proof oracles, the disproof oracles and then a search in the
 * sub or main table; results that reach the main table are filed as oracles for later requests.
 * Each request resets lastSearch first, because the stop queries read it afterwards. markHistory
 * enters earlier game positions into a main table, where later searches meet them as loops.
 */
#include "checkmate/dual_checkmate_searcher.h"

#include <iomanip>
#include <iostream>

#include "checkmate/light_prover.h"

namespace kiv::checkmate {

using PDP = ProofDisproofPair;

namespace {
// True for a move with both squares on the board. A drop fails because it starts from the piece
// stand; such moves are neither stored in the move table nor looked up there.
bool isBoardMove(Move m) { return !m.isSpecial() && !m.from().isPieceStand() && !m.to().isPieceStand(); }

void printOracleStatistics(std::ostream& os, const SharedOracles& o) {
  os << o.checkmatePool.keyCount() << ":" << o.checkmatePool.entryCount() << " " << o.escapePool.keyCount() << ":"
     << o.escapePool.entryCount();
}
}  // namespace

// Members are built in the order the struct declares them, so each table exists before the
// searcher bound to it. Without a shared store the side makes its own.
DualCheckmateSearcher::SideSearcher::SideSearcher(Player attacker, int totalNodeLimit, size_t memoryLimit,
                                                  std::shared_ptr<SharedOracles> shared)
    : mainTable(attacker),
      mainSearcher(attacker, mainTable, totalNodeLimit),
      subTable(attacker),
      subSearcher(attacker, subTable, totalNodeLimit),
      prover(mainTable),
      disprover(mainTable),
      oracles(shared ? std::move(shared) : std::make_shared<SharedOracles>(attacker)) {
  mainTable.setMemoryLimit(memoryLimit);
  subTable.setMemoryLimit(memoryLimit);
}

DualCheckmateSearcher::DualCheckmateSearcher(int totalNodeLimit, size_t memoryLimit)
    : black(BLACK, totalNodeLimit, memoryLimit), white(WHITE, totalNodeLimit, memoryLimit) {}

// Only the oracle stores are shared, by reference count; tables, counters and clearCount start
// fresh. The memory limits are taken over from the other searcher's main tables.
DualCheckmateSearcher::DualCheckmateSearcher(const DualCheckmateSearcher& other, int totalNodeLimit)
    : black(BLACK, totalNodeLimit, other.black.mainTable.memoryLimit(), other.black.oracles),
      white(WHITE, totalNodeLimit, other.white.mainTable.memoryLimit(), other.white.oracles) {}

DualCheckmateSearcher::~DualCheckmateSearcher() {
  if (black.mainSearcher.verbose() && black.oracles->checkmatePool.keyCount() > 1) {
    std::cerr << "oracle p " << std::setw(5) << oracleProven << " u " << std::setw(5) << oracleUnknown << " d "
              << std::setw(5) << oracleDisproven << "\n";
    std::cerr << "search p " << std::setw(5) << searchProven << " u " << std::setw(5) << searchUnknown << " d "
              << std::setw(5) << searchDisproven << "\n";
    std::cerr << "oracles ";
    printOracleStatistics(std::cerr, *black.oracles);
    std::cerr << " ";
    printOracleStatistics(std::cerr, *white.oracles);
    std::cerr << "\n";
  }
}

unsigned DualCheckmateSearcher::totalNodeCount() const {
  return black.mainSearcher.totalNodeCount() + white.mainSearcher.totalNodeCount();
}

// Adds the sub searches and the provers' replay work to the main searches, which are all that
// totalNodeCount covers.
unsigned DualCheckmateSearcher::allNodeCount() const {
  return totalNodeCount() + lightProverNodes + black.subSearcher.totalNodeCount() +
         white.subSearcher.totalNodeCount() + static_cast<unsigned>(black.prover.nodeCount()) +
         static_cast<unsigned>(white.prover.nodeCount()) + black.disprover.nodeCount() + white.disprover.nodeCount();
}

// lastSearch is null when an oracle or a known record answered the request, and the result is then
// false.
bool DualCheckmateSearcher::stoppedByNodeLimit(Player attacker) const {
  const CheckmateSearcher* s = side(attacker).lastSearch;
  return s && s->stoppedByNodeLimit();
}

bool DualCheckmateSearcher::stoppedByMemoryLimit(Player attacker) const {
  const CheckmateSearcher* s = side(attacker).lastSearch;
  return s && s->stoppedByMemoryLimit();
}

bool DualCheckmateSearcher::findCheckmateMove(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                                              const search::MovePathHash& path, Move& bestMove, int16_t cursor[3],
                                              Move lastMove) {
  return state.turn() == BLACK ? findCheckmateMove<BLACK>(nodeLimit, state, key, path, bestMove, cursor, lastMove)
                               : findCheckmateMove<WHITE>(nodeLimit, state, key, path, bestMove, cursor, lastMove);
}

bool DualCheckmateSearcher::findCheckmateMove(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                                              const search::MovePathHash& path, Move& bestMove, Move lastMove) {
  int16_t cursor[3] = {0, 0, 0};
  return findCheckmateMove(nodeLimit, state, key, path, bestMove, cursor, lastMove);
}

// The side to move defends here, so the attacker passed as template argument is the other player.
bool DualCheckmateSearcher::hasNoEscape(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                                        const search::MovePathHash& path, Move lastMove) {
  return state.turn() == BLACK ? hasNoEscape<WHITE>(nodeLimit, state, key, path, lastMove)
                               : hasNoEscape<BLACK>(nodeLimit, state, key, path, lastMove);
}

// The limit of 0 selects the light prover, so this test leaves the main table alone; it does not
// touch lastSearch either.
bool DualCheckmateSearcher::testLastMoveOracle(state::NumEffectState& state, const hash::HashKey& key,
                                               const search::MovePathHash& path, Move& bestMove, Move lastMove,
                                               int16_t& cursor) {
  return state.turn() == BLACK ? tryLastMoveOracle<BLACK>(0, state, key, path, bestMove, lastMove, cursor)
                               : tryLastMoveOracle<WHITE>(0, state, key, path, bestMove, lastMove, cursor);
}

// Looks up a proof filed under the opponent's last move and replays it on this position. A failed
// replay proves nothing: it counts as unknown and the caller goes on with its other means.
template <Player P>
bool DualCheckmateSearcher::tryLastMoveOracle(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                                              const search::MovePathHash& path, Move& bestMove, Move lastMove,
                                              int16_t& cursor) {
  SideSearcher& s = side(P);
  if (!isBoardMove(lastMove)) return false;
  uint16_t c = static_cast<uint16_t>(cursor);
  CheckHashRecord* oracle = s.oracles->moveTable.find(state, lastMove, key.blackStand(), c);
  // The cursor goes back to the caller even when no oracle was found, so a repeated request for
  // the position goes on from there.
  cursor = static_cast<int16_t>(c);
  if (!oracle) return false;
  bool ok;
  // Up to 120 nodes the replay uses a throwaway prover that is given no table, key or path. From
  // 121 on the side's own prover runs, which works on the main table.
  if (nodeLimit <= 120) {
    LightProver light;
    ok = light.proveCheckmate<P>(state, oracle, bestMove);
    lightProverNodes += static_cast<unsigned>(light.nodeCount());
  } else {
    ok = s.prover.proveCheckmate<P>(state, key, path, oracle, bestMove);
  }
  if (ok) ++oracleProven;
  else ++oracleUnknown;
  return ok;
}

template <Player P>
bool DualCheckmateSearcher::findCheckmateMove(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                                              const search::MovePathHash& path, Move& bestMove, int16_t cursor[3],
                                              Move lastMove) {
  SideSearcher& s = side(P);
  // Cleared before the first early return, otherwise the stop queries would report on the search
  // of an earlier request.
  s.lastSearch = nullptr;
  if (tryLastMoveOracle<P>(nodeLimit, state, key, path, bestMove, lastMove, cursor[1])) return true;
  // Tries one proof oracle after another until a replay succeeds or the pool has none left; the
  // cursor carries the place from one round to the next.
  while (true) {
    uint16_t c = static_cast<uint16_t>(cursor[0]);
    CheckHashRecord* oracle = s.oracles->checkmatePool.findProof(state, key.blackStand(), c);
    cursor[0] = static_cast<int16_t>(c);
    if (!oracle) break;
    bool ok;
    if (nodeLimit <= 120) {
      LightProver light;
      ok = light.proveCheckmate<P>(state, oracle, bestMove);
      lightProverNodes += static_cast<unsigned>(light.nodeCount());
    } else {
      ok = s.prover.proveCheckmate<P>(state, key, path, oracle, bestMove);
    }
    if (ok) {
      ++oracleProven;
      return true;
    }
    ++oracleUnknown;
    // Small requests may stop early: at a limit of 20 the loop ends if the cursor stands at 1
    // after a failed replay, while at 21 it takes the next oracle.
    if (nodeLimit <= 20 && cursor[0] == 1) break;
  }
  // A request with limit 0 asks the oracles only.
  if (nodeLimit == 0) return false;
  // Refutations are tried only from a limit of 501 on, the same bound above which mainSearch files
  // them.
  if (nodeLimit > 500) {
    uint16_t c = static_cast<uint16_t>(cursor[2]);
    CheckHashRecord* oracle = s.oracles->checkmatePool.findDisproof(state, key.blackStand(), c);
    cursor[2] = static_cast<int16_t>(c);
    if (oracle) {
      // The path on which the refutation is replayed. A nonzero disproof number means that the
      // record is not refuted on every path, so the path of its first twin is used when it has
      // one.
      search::MovePathHash oraclePath{P == WHITE ? 1u : 0u, 0};
      if (oracle->disproof() != 0 && oracle->twins) oraclePath = oracle->twins->path;
      if (s.disprover.proveNoCheckmate<P>(state, key, path, AttackOracle{oracle, oraclePath})) {
        ++oracleDisproven;
        return false;
      }
      ++oracleUnknown;
    }
  }
  // Searches in the main table and files the outcome. The record is looked up again by key because
  // the search returns only the numbers. Proofs are filed whatever they cost, refutations only
  // when they took more than 500 nodes, and undecided results not at all.
  auto mainSearch = [&]() {
    const unsigned before = s.mainSearcher.totalNodeCount();
    s.lastSearch = &s.mainSearcher;
    const PDP r = s.mainSearcher.findCheckmateMove(state, key, path, static_cast<unsigned>(nodeLimit), bestMove);
    const int spent = static_cast<int>(s.mainSearcher.totalNodeCount() - before);
    CheckHashRecord* root = s.mainTable.find(key);
    if (!r.isProven()) {
      if (!r.isDisproven()) {
        ++searchUnknown;
        return false;
      }
      ++searchDisproven;
      if (spent > 500 && root) s.oracles->checkmatePool.addDisproof(state, root, spent);
      return false;
    }
    ++searchProven;
    if (root) {
      s.oracles->checkmatePool.addProof(state, root, spent);
      if (isBoardMove(lastMove)) s.oracles->moveTable.store(state, lastMove, root);
    }
    return true;
  };
  // Decides between the main and the sub table. With clearCount 0 a limit of 80 goes to the main
  // table; after two counted clears the bound is 99, so 80 goes to the sub table and 100 is the
  // first to go to the main one.
  if (nodeLimit > 10 * s.clearCount + 79) return mainSearch();
  // The main table may already hold the answer from an earlier request. bestMove keeps the
  // caller's value if the proven record has no move.
  if (CheckHashRecord* known = s.mainTable.find(key)) {
    if (known->isProven()) {
      if (known->bestMove) bestMove = known->bestMove->move;
      return true;
    }
    if (known->isDisproven()) return false;
  }
  // size() counts boards, not records, so the scratch table is emptied at 200000 boards. The bound
  // for main table searches rises only if the main table is the larger one, which keeps more small
  // requests out of it.
  if (s.subTable.size() > 199999) {
    if (s.mainTable.size() > s.subTable.size()) ++s.clearCount;
    std::cerr << "clear table: main " << s.mainTable.size() << " sub " << s.subTable.size() << "\n";
    s.subTable.clear();
  }
  const unsigned before = s.subSearcher.totalNodeCount();
  s.lastSearch = &s.subSearcher;
  const PDP r = s.subSearcher.findCheckmateMove(state, key, path, static_cast<unsigned>(nodeLimit), bestMove);
  // An undecided or refuted sub search ends the request without being counted or filed.
  if (!r.isProven()) return false;
  const int spent = static_cast<int>(s.subSearcher.totalNodeCount() - before);
  // The sub table's proof is copied into the main table; only a proof that
  // arrives there counts, else the main table searches itself.
  CheckHashRecord* subRoot = s.subTable.find(key);
  if (subRoot && s.prover.proveCheckmate<P>(state, key, path, subRoot, bestMove)) {
    CheckHashRecord* root = s.mainTable.find(key);
    if (root && root->isProven()) {
      ++searchProven;
      // The cost filed is that of the sub search, measured before the copy into the main table.
      s.oracles->checkmatePool.addProof(state, root, spent);
      if (isBoardMove(lastMove)) s.oracles->moveTable.store(state, lastMove, root);
      return true;
    }
  }
  // Runs with the full node limit again and makes the main searcher the one the stop queries ask.
  return mainSearch();
}

// P is the attacker, who has just given check. Only one oracle is tried, since the cursor is local
// and starts at 0. Refuted and undecided searches both count as unknown, and only proofs are
// filed.
template <Player P>
bool DualCheckmateSearcher::hasNoEscape(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                                        const search::MovePathHash& path, Move lastMove) {
  SideSearcher& s = side(P);
  s.lastSearch = nullptr;
  uint16_t c = 0;
  if (CheckHashRecord* oracle = s.oracles->escapePool.findProof(state, key.blackStand(), c)) {
    if (s.prover.proveNoEscape<P>(state, key, path, oracle, lastMove)) {
      ++oracleProven;
      return true;
    }
    ++oracleUnknown;
  }
  s.lastSearch = &s.mainSearcher;
  const PDP r = s.mainSearcher.hasNoEscape(state, key, path, static_cast<unsigned>(nodeLimit), lastMove);
  if (!r.isProven()) {
    ++searchUnknown;
    return false;
  }
  ++searchProven;
  if (CheckHashRecord* root = s.mainTable.find(key)) s.oracles->escapePool.addProof(state, root, 0);
  return true;
}

// Walks back from the current position, undoing White's hand changes so that each key is paired
// with the white hand of its own time.
void DualCheckmateSearcher::markHistory(const std::vector<hash::HashKey>& keys, const std::vector<Move>& moves,
                                        const state::NumEffectState& state, Player attacker) {
  DominanceTable& table = mainTable(attacker);
  PieceStand white(WHITE, state);
  if (keys.empty()) return;
  const hash::HashKey& last = keys.back();
  for (size_t i = 0; i < keys.size(); ++i) {
    const hash::HashKey& k = keys[keys.size() - 1 - i];
    // The current position is the one to be searched, so it must not be marked, not even where it
    // occurred earlier in the game.
    if (!(k == last)) {
      const search::MovePathHash p{k.playerBit() ? 1u : 0u, 0};
      CheckHashRecord* r = table.findOrCreate(k, white, p);
      // A record that an earlier search linked keeps its parent and distance; a new one hangs
      // directly below the root record.
      if (!r->parent) {
        r->parent = table.rootRecord();
        r->distance = static_cast<int16_t>(table.rootRecord()->distance + 1);
      }
      // The flag guards the counter: a position that occurs twice in the game adds 1, not 2.
      if (!r->visited) {
        r->visited = true;
        ++table.count;
      }
      // The record becomes its own loop target at this path; the test avoids a second twin for a
      // repeated position.
      if (!r->hasLoopAt(p, table)) r->addTwin(p, CheckMove(), r);
    }
    // The size test comes first because the unsigned subtraction would wrap below 2. With 5 moves,
    // the moves at indexes 4, 3 and 2 are undone and the walk ends at i = 3.
    if (moves.size() < 2 || i + 1 > moves.size() - 2) break;
    const Move m = moves[moves.size() - i - 1];
    // Only White's moves change White's hand. Undoing a capture takes the piece out again in its
    // unpromoted form, as it entered the hand; undoing a drop puts the piece back.
    if (m.player() == WHITE && !m.to().isPieceStand() && !m.isSpecial()) {
      if (m.isCapture()) white.sub(unpromote(m.capturePtype()));
      else if (m.isDrop()) white.add(m.ptype());
    }
  }
}

}  // namespace kiv::checkmate
