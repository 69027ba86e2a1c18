#include "checkmate/dfpn.h"

#include <algorithm>

#include "checkmate/fixed_depth.h"
#include "checkmate/one_move_mate_table.h"
#include "checkmate/proof_number_estimate_table.h"
#include "checkmate/proof_pieces.h"
#include "core/tables.h"
#include "move_generator/check.h"
#include "move_generator/evasion.h"
#include "move_generator/legal_moves.h"
#include "move_generator/move_action.h"

namespace kiv::checkmate {

using PDP = ProofDisproofPair;

search::MovePathHash advancePathHash(search::MovePathHash h, Move m) {
  const search::MovePathHashTable& t = search::movePathHashTable();
  const int d = h.depth & 255;
  const Ptype before = m.isPromotion() ? unpromote(m.ptype()) : m.ptype();
  h.value += 1 + t.value(d, m.to(), m.ptype()) + t.value(d, m.from(), before);
  ++h.depth;
  return h;
}

namespace {

constexpr int MAX_DEPTH = 1024;
constexpr int DEPTH_LIMIT = 1021;
constexpr size_t CHILD_CAPACITY = size_t(1) << 15;
constexpr uint32_t INF = PDP::INFINITE_NUMBER;

// Thrown when the node stack or the child storage is exhausted; every
// entry answers (1, 1) then.
struct OutOfWorkArea {};

PieceStand whiteHandAfter(PieceStand white, Move m) {
  if (m.player() != WHITE) return white;
  if (m.isDrop()) white.sub(m.ptype());
  else if (m.isCapture()) white.add(unpromote(m.capturePtype()));
  return white;
}

bool isPawnDrop(Move m) { return m.isNormal() && m.isDrop() && m.ptype() == PAWN; }

uint32_t thresholdFor(uint32_t parentThreshold, uint32_t parentSum, uint32_t childNumber) {
  // parentThreshold - parentSum + childNumber, kept within [1, INF].
  const uint64_t v = uint64_t(parentThreshold) + childNumber - std::min(parentSum, parentThreshold);
  return static_cast<uint32_t>(std::clamp<uint64_t>(v, 1, INF));
}

}  // namespace

struct DfpnChild {
  Move move;
  hash::HashKey key;
  PieceStand whiteHand;
  DfpnTableEntry entry;
  bool loop = false;  // its disproof rests on a repetition of the path
};

struct DfpnNode {
  hash::HashKey key;
  PieceStand whiteHand;
  search::MovePathHash path;
  Move enteringMove = MOVE_INVALID;
  uint32_t proofThreshold = PDP::ROOT_THRESHOLD, disproofThreshold = PDP::ROOT_THRESHOLD;
  DfpnTableEntry entry;
  bool loop = false;
};

struct Dfpn::Work {
  state::NumEffectState position;
  DfpnNode nodes[MAX_DEPTH];
  DfpnChild children[CHILD_CAPACITY];
  size_t childTop = 0;
  int depth = 0;
  int rootDistance = 0;

  DfpnChild* allocate(size_t n) {
    if (childTop + n > CHILD_CAPACITY) throw OutOfWorkArea();
    DfpnChild* c = children + childTop;
    childTop += n;
    return c;
  }
  // The position (board, hands) repeats one on the path from the root
  // down to node `upTo`, with the attacker no better off.
  bool onPath(const hash::HashKey& key, PieceStand white, Player attacker, int upTo) const {
    for (int i = upTo; i >= 0; --i) {
      const DfpnNode& n = nodes[i];
      if (!n.key.isSameBoard(key)) continue;
      const PieceStand black = key.blackStand(), oldBlack = n.key.blackStand();
      if (black == oldBlack && white == n.whiteHand) return true;
      const PieceStand att = attacker == BLACK ? black : white, oldAtt = attacker == BLACK ? oldBlack : n.whiteHand;
      const PieceStand def = attacker == BLACK ? white : black, oldDef = attacker == BLACK ? n.whiteHand : oldBlack;
      if (pieceStandCovers(oldAtt, att) && pieceStandCovers(def, oldDef)) return true;
    }
    return false;
  }
};

namespace {

// The search proper, on one searcher's work area.
class Search {
  Dfpn& dfpn;
  Dfpn::Work& w;
  DfpnTable& table;

 public:
  Search(Dfpn& d, Dfpn::Work& work) : dfpn(d), w(work), table(*d.table) {}

  template <Player P>
  void attack();
  template <Player P>
  void defense();

 private:
  // Scope of one node's children in the arena.
  struct ChildScope {
    Dfpn::Work& w;
    size_t base;
    explicit ChildScope(Dfpn::Work& work) : w(work), base(work.childTop) {}
    ~ChildScope() { w.childTop = base; }
  };

  template <Player P>
  static PieceStand attackerHand(const DfpnTableEntry& e) {
    return P == BLACK ? e.blackHand : e.whiteHand;
  }
  template <Player P>
  static PieceStand defenderHand(const DfpnTableEntry& e) {
    return P == BLACK ? e.whiteHand : e.blackHand;
  }

  template <Player Mover, bool AttackChild, Player P>
  void descend(DfpnChild& c, uint32_t proofThreshold, uint32_t disproofThreshold) {
    DfpnNode& parent = w.nodes[w.depth];
    if (w.depth + 1 >= MAX_DEPTH) throw OutOfWorkArea();
    DfpnNode& child = w.nodes[w.depth + 1];
    child.key = c.key;
    child.whiteHand = c.whiteHand;
    child.path = advancePathHash(parent.path, c.move);
    child.enteringMove = c.move;
    child.proofThreshold = proofThreshold;
    child.disproofThreshold = disproofThreshold;
    ++w.depth;
    auto call = [this](Position) {
      if constexpr (AttackChild) attack<P>();
      else defense<P>();
    };
    w.position.callWithMove<Mover>(c.move, call);
    --w.depth;
    c.entry = child.entry;
    c.loop = child.loop;
  }

  void store(DfpnNode& n) {
    if (n.loop && n.entry.numbers.isDisproven()) return;
    if (n.entry.isSolved() || n.entry.spentNodes != 0) table.store(n.key, n.entry);
  }
};

template <Player P>
void Search::attack() {
  constexpr Player D = alt(P);
  DfpnNode& n = w.nodes[w.depth];
  n.loop = false;
  ++dfpn.nodeCount;
  if (w.depth > DEPTH_LIMIT) throw OutOfWorkArea();
  n.entry = table.probe(n.key, n.whiteHand);
  if (n.entry.isSolved()) return;
  const uint64_t start = dfpn.nodeCount;
  state::NumEffectState& s = w.position;
  const Position king = s.kingSquare<D>();
  if (king.isPieceStand()) {
    n.entry.numbers = PDP::NoCheckmate();
    return;
  }
  if (w.depth == 0 && dfpn.nodeLimit <= 50 && dfpn.nodeLimit <= n.entry.spentNodes) return;
  const int kx = king.x(), ky = king.yForBlack(D);
  const bool probe = w.depth == 0 || (n.entry.numbers == PDP(1, 1) && s.hasPieceOnStand<P>(GOLD) &&
                                      (kx <= 3 || kx >= 7 || ky >= 7));
  if (probe) {
    FixedDepthCheckmateSearch fixed(s);
    Move best = n.entry.bestMove;
    PieceStand pieces;
    const PDP r = fixed.attackWithProofPieces<P>(2, best, pieces);
    ++dfpn.nodeCount;
    if (r.isProven()) {
      n.entry.spentNodes += 1;
      n.entry.numbers = PDP(0, r.disproof());
      n.entry.solutionKind = 1;
      n.entry.pieces = pieces;
      n.entry.bestMove = best;
      n.entry.enteringMove = n.enteringMove;
      store(n);
      return;
    }
  }
  ChildScope scope(w);
  MoveVector moves;
  Dfpn::generateAttackMoves<P>(s, moves);
  if (moves.empty()) {
    n.entry.numbers = PDP::NoCheckmate();
    n.entry.solutionKind = 2;
    n.entry.pieces = defenderHand<P>(n.entry);
    store(n);
    return;
  }
  DfpnChild* ch = w.allocate(moves.size());
  const size_t count = moves.size();
  const KingNeighbourInfo info(s.kingNeighbourInfo<D>().uint32Value() &
                               kingNeighbourBoardMask().mask[playerToIndex(D)][king.index()]);
  const PieceStand hand = attackerHand<P>(n.entry);
  auto proveBy = [&](const DfpnChild& c) {
    n.entry.numbers = c.entry.numbers;
    n.entry.bestMove = c.move;
    n.entry.pieces = proofPiecesBeforeAttack(c.entry.pieces, c.move, hand);
    n.entry.solutionKind = 1;
    n.entry.enteringMove = n.enteringMove;
    n.entry.spentNodes += static_cast<uint32_t>(dfpn.nodeCount - start);
    store(n);
  };
  for (size_t i = 0; i < count; ++i) {
    DfpnChild& c = ch[i];
    c.move = moves[i];
    c.key = n.key.afterMove(c.move);
    c.whiteHand = whiteHandAfter(n.whiteHand, c.move);
    c.loop = false;
    c.entry = table.probe(c.key, c.whiteHand);
    if (c.entry.numbers == PDP(1, 1)) {
      uint32_t p, d;
      estimateCheckMove(P, s, info, c.move, p, d);
      c.entry.numbers = PDP(p, d);
    }
    if (c.entry.numbers.isProven() && isPawnDrop(c.move) && c.entry.numbers == PDP::NoEscape())
      c.entry.numbers = PDP::PawnCheckmate();
    if (c.entry.numbers.isProven()) {
      proveBy(c);
      return;
    }
  }
  while (true) {
    uint32_t minProof = INF, second = INF, sumDisproof = 0;
    size_t best = 0;
    bool loop = false;
    for (size_t i = 0; i < count; ++i) {
      const PDP r = ch[i].entry.numbers;
      if (r.proof() < minProof) {
        second = minProof;
        minProof = r.proof();
        best = i;
      } else if (r.proof() < second) {
        second = r.proof();
      }
      sumDisproof = saturatingAdd(sumDisproof, r.disproof());
      loop |= r.isDisproven() && ch[i].loop;
    }
    n.entry.numbers = PDP(minProof, sumDisproof);
    if (minProof == 0) {
      proveBy(ch[best]);
      return;
    }
    if (sumDisproof == 0) {
      n.loop = loop;
      n.entry.numbers = PDP(std::min(minProof, PDP::NoCheckmate().proof()), 0);
      n.entry.solutionKind = 2;
      n.entry.pieces = defenderHand<P>(n.entry);
      break;
    }
    if (minProof >= n.proofThreshold || sumDisproof >= n.disproofThreshold || dfpn.nodeCount >= dfpn.nodeLimit) break;
    DfpnChild& c = ch[best];
    if (w.onPath(c.key, c.whiteHand, P, w.depth)) {
      c.entry.numbers = PDP::LoopDetection();
      c.loop = true;
      continue;
    }
    descend<P, false, P>(c, std::min(n.proofThreshold, second == INF ? INF : second + 1),
                         thresholdFor(n.disproofThreshold, sumDisproof, c.entry.numbers.disproof()));
    if (c.entry.numbers == PDP::NoEscape() && isPawnDrop(c.move)) {
      c.entry.numbers = PDP::PawnCheckmate();
      c.loop = false;
    }
  }
  n.entry.spentNodes += static_cast<uint32_t>(dfpn.nodeCount - start);
  store(n);
}

template <Player P>
void Search::defense() {
  constexpr Player D = alt(P);
  DfpnNode& n = w.nodes[w.depth];
  n.loop = false;
  ++dfpn.nodeCount;
  n.entry = table.probe(n.key, n.whiteHand);
  if (n.entry.isSolved()) return;
  const uint64_t start = dfpn.nodeCount;
  state::NumEffectState& s = w.position;
  ChildScope scope(w);
  MoveVector moves;
  Dfpn::generateDefenseMoves<P>(s, moves);
  if (moves.empty()) {
    n.entry.numbers = PDP::NoEscape();
    n.entry.solutionKind = 1;
    n.entry.pieces = proofPiecesAtCheckmate(s, P, attackerHand<P>(n.entry));
    store(n);
    return;
  }
  const size_t count = moves.size();
  DfpnChild* ch = w.allocate(count);
  auto disproveBy = [&](const DfpnChild& c) {
    n.entry.numbers = c.entry.numbers;
    n.entry.bestMove = c.move;
    n.entry.pieces = defenderHand<P>(n.entry);
    n.entry.solutionKind = 2;
    n.loop = c.loop;
    n.entry.spentNodes += static_cast<uint32_t>(dfpn.nodeCount - start);
    store(n);
  };
  for (size_t i = 0; i < count; ++i) {
    DfpnChild& c = ch[i];
    c.move = moves[i];
    c.key = n.key.afterMove(c.move);
    c.whiteHand = whiteHandAfter(n.whiteHand, c.move);
    c.loop = false;
    c.entry = table.probe(c.key, c.whiteHand);
    if (c.entry.numbers == PDP(1, 1)) {
      // A mate in one after this defence settles it at once.
      FixedDepthCheckmateSearch fixed(s);
      Move best;
      PieceStand pieces;
      const PDP r = fixed.searchAfterDefenseMoveWithProofPieces<P>(c.move, 0, best, pieces);
      ++dfpn.nodeCount;
      if (r.isProven()) {
        c.entry.numbers = PDP::Checkmate();
        c.entry.bestMove = best;
        c.entry.pieces = pieces;
        c.entry.solutionKind = 1;
        c.entry.enteringMove = c.move;
        table.store(c.key, c.entry);
      } else if (!r.isDisproven()) {
        c.entry.numbers = r;
      }
    }
    if (c.entry.numbers.isDisproven()) {
      disproveBy(c);
      return;
    }
  }
  while (true) {
    uint32_t minDisproof = INF, second = INF, sumProof = 0;
    size_t best = 0;
    PieceStand merged;
    for (size_t i = 0; i < count; ++i) {
      const PDP r = ch[i].entry.numbers;
      if (r.disproof() < minDisproof) {
        second = minDisproof;
        minDisproof = r.disproof();
        best = i;
      } else if (r.disproof() < second) {
        second = r.disproof();
      }
      sumProof = saturatingAdd(sumProof, r.proof());
      if (r.isProven()) merged = pieceStandMax(merged, ch[i].entry.pieces);
    }
    if (minDisproof == 0) {
      disproveBy(ch[best]);
      return;
    }
    n.entry.numbers = PDP(sumProof, minDisproof);
    if (sumProof == 0) {
      n.entry.numbers = PDP(0, std::min(minDisproof, PDP::NoEscape().disproof()));
      const Position king = s.kingSquare<D>();
      const PieceMask checkers = s.effectsOf(P, king);
      bool oneStep = checkers.countBit() >= 2;
      if (checkers.countBit() == 1) {
        const Piece c = s.pieceOf(checkers.lowestNumber());
        oneStep = (ptypeTable.getEffect(c.ptypeO(), c.square(), king) & 1) != 0;
      }
      n.entry.pieces = oneStep ? merged : addTypesDefenderLacks(merged, s, P, attackerHand<P>(n.entry));
      n.entry.solutionKind = 1;
      break;
    }
    if (minDisproof >= n.disproofThreshold || sumProof >= n.proofThreshold || dfpn.nodeCount >= dfpn.nodeLimit)
      break;
    DfpnChild& c = ch[best];
    if (w.onPath(c.key, c.whiteHand, P, w.depth)) {
      c.entry.numbers = PDP::LoopDetection();
      c.loop = true;
      continue;
    }
    descend<D, true, P>(c, thresholdFor(n.proofThreshold, sumProof, c.entry.numbers.proof()),
                        std::min(n.disproofThreshold, second == INF ? INF : second + 1));
  }
  n.entry.spentNodes += static_cast<uint32_t>(dfpn.nodeCount - start);
  store(n);
}

}  // namespace

Dfpn::Dfpn() = default;
Dfpn::~Dfpn() = default;

void Dfpn::setUp(const state::NumEffectState& state, const hash::HashKey& key, search::MovePathHash path,
                 uint64_t limit, Move lastMove) {
  if (!work) work = std::make_unique<Work>();
  work->position = state;
  work->depth = 0;
  work->childTop = 0;
  work->rootDistance = path.depth;
  nodeCount = 0;
  nodeLimit = limit;
  DfpnNode& root = work->nodes[0];
  root.key = key;
  root.whiteHand = PieceStand(WHITE, state);
  root.path = path;
  root.enteringMove = lastMove;
  root.proofThreshold = root.disproofThreshold = PDP::ROOT_THRESHOLD;
  root.loop = false;
}

ProofDisproofPair Dfpn::hasNoEscape(const state::NumEffectState& state, const hash::HashKey& key,
                                    search::MovePathHash path, uint64_t limit, Move lastMove) {
  nodeCount = 0;
  const Player defender = state.turn();
  const Position king = state.kingSquare(defender);
  if (king.isPieceStand() || !state.hasEffectAt(alt(defender), king)) return PDP::NoCheckmate();
  if (!table) return PDP(1, 1);
  setUp(state, key, path, limit, lastMove);
  try {
    Search search(*this, *work);
    if (defender == WHITE) search.defense<BLACK>();
    else search.defense<WHITE>();
  } catch (const OutOfWorkArea&) {
    return PDP(1, 1);
  }
  const DfpnNode& root = work->nodes[0];
  const PDP r = root.entry.numbers;
  if (r == PDP::NoEscape() && isPawnDrop(lastMove)) return PDP::PawnCheckmate();
  if (r.isDisproven() && root.loop) return PDP::LoopDetection();
  return r;
}

ProofDisproofPair Dfpn::findCheckmateMove(const state::NumEffectState& state, const hash::HashKey& key,
                                          search::MovePathHash path, uint64_t limit, Move& bestMove,
                                          PieceStand& proofPieces, Move lastMove) {
  nodeCount = 0;
  if (!table) return PDP(1, 1);
  if (state.kingSquare(alt(state.turn())).isPieceStand()) return PDP::NoCheckmate();
  setUp(state, key, path, limit, lastMove);
  try {
    Search search(*this, *work);
    if (state.turn() == BLACK) search.attack<BLACK>();
    else search.attack<WHITE>();
  } catch (const OutOfWorkArea&) {
    return PDP(1, 1);
  }
  const DfpnNode& root = work->nodes[0];
  const PDP r = root.entry.numbers;
  if (r.isDisproven() && root.loop) return PDP::LoopDetection();
  bestMove = root.entry.bestMove;
  if (r.isProven()) proofPieces = root.entry.pieces;
  return r;
}

ProofDisproofPair Dfpn::findCheckmateMove(const state::NumEffectState& state, const hash::HashKey& key,
                                          search::MovePathHash path, uint64_t limit, Move& bestMove,
                                          Move lastMove) {
  PieceStand unused;
  return findCheckmateMove(state, key, path, limit, bestMove, unused, lastMove);
}

void Dfpn::registerHistoryPosition(const hash::HashKey& key, PieceStand whiteHand) {
  if (table) table->storeHistoryPosition(key, whiteHand);
}

int Dfpn::pathDistance(const hash::HashKey& key) const {
  if (!work) return -1;
  for (int i = 0; i <= work->depth; ++i)
    if (work->nodes[i].key == key) return work->rootDistance + i;
  return -1;
}

template <Player P>
void Dfpn::generateAttackMoves(const state::NumEffectState& state, MoveVector& out) {
  constexpr Player D = alt(P);
  const Position king = state.kingSquare<D>();
  if (king.isPieceStand()) return;
  if (state.inCheck(P)) {
    MoveVector escapes;
    move_generator::PushMove push(escapes);
    move_generator::Evasion<P>::generateForKing(state, push);
    for (Move m : escapes)
      if (moveGivesCheck<P>(state, m, king)) out.push_back(m);
  } else {
    move_generator::PushMove push(out);
    move_generator::PushLegalMove legal(state, push);
    move_generator::Check<P, move_generator::PushLegalMove>::generate(state, king, legal);
  }
  sortMoves<P>(state, out);
}

template <Player P>
void Dfpn::generateDefenseMoves(const state::NumEffectState& state, MoveVector& out) {
  constexpr Player D = alt(P);
  MoveVector all;
  move_generator::PushMove push(all);
  move_generator::Evasion<D>::generateForKing(state, push);
  for (Move m : all) {
    // An interposing pawn drop that mates the attacker's king is illegal.
    if (isPawnDrop(m) && !state.kingSquare<P>().isPieceStand() &&
        move_generator::isPawnDropCheckmate<D>(state, m.to()))
      continue;
    out.push_back(m);
  }
  sortMoves<D>(state, out);
}

template <Player Q>
void Dfpn::sortMoves(const state::NumEffectState& state, MoveVector& moves) {
  constexpr Player O = alt(Q);
  auto safe = [&](Move m) {
    return state.countEffect<O>(m.to()) < state.countEffect<Q>(m.to()) + (m.isDrop() ? 1 : 0);
  };
  auto before = [&](Move a, Move b) {
    const bool sa = safe(a), sb = safe(b);
    if (sa != sb) return sa;
    if (a.isPromotion() != b.isPromotion()) return a.isPromotion();
    if (a.to() != b.to()) return a.to().uintValue() > b.to().uintValue();
    return a.from().uintValue() > b.from().uintValue();
  };
  size_t begin = 0;
  Ptype current = PTYPE_EMPTY;
  for (size_t i = 0; i <= moves.size(); ++i) {
    bool end = i == moves.size();
    if (!end && !moves[i].isDrop()) {
      const Ptype t = moves[i].oldPtype();
      if (t != current) {
        end = true;
        current = t;
      }
    }
    if (end) {
      std::sort(moves.begin() + begin, moves.begin() + i, before);
      begin = i;
    }
  }
}

template void Dfpn::generateAttackMoves<BLACK>(const state::NumEffectState&, MoveVector&);
template void Dfpn::generateAttackMoves<WHITE>(const state::NumEffectState&, MoveVector&);
template void Dfpn::generateDefenseMoves<BLACK>(const state::NumEffectState&, MoveVector&);
template void Dfpn::generateDefenseMoves<WHITE>(const state::NumEffectState&, MoveVector&);
template void Dfpn::sortMoves<BLACK>(const state::NumEffectState&, MoveVector&);
template void Dfpn::sortMoves<WHITE>(const state::NumEffectState&, MoveVector&);

}  // namespace kiv::checkmate
