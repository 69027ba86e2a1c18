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
  search::MovePathHash r;
  r.pushMove(h, m);
  return r;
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
  uint32_t cost = 0;  // added to an open check's proof number
  bool loop = false;  // its disproof rests on a repetition of the path
};

// A check that captures nothing onto a square the defender controls costs
// by the type of the moving piece; half when the defender has two or more
// effects there and the attacker's support (a dropped piece counting
// itself) matches them.
uint32_t checkCost(const state::NumEffectState& s, Move m, Player attacker) {
  if (m.isCapture()) return 0;
  const int a = s.countEffect(alt(attacker), m.to());
  const int support = s.countEffect(attacker, m.to()) + (m.isDrop() ? 1 : 0);
  if (a < support) return 0;
  static constexpr uint8_t table[PTYPE_SIZE] = {0, 0, 1, 2, 2, 2, 4, 4, 0, 4, 1, 2, 2, 2, 3, 3};
  const uint32_t cost = table[m.ptype()];
  return (a > 1 && a == support) ? cost / 2 : cost;
}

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
  MoveVector scratch;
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

// A few megabytes per searcher, allocated on its first search.
static_assert(sizeof(Dfpn::Work) < (size_t(8) << 20));

namespace {

// The proof pieces of a proven defense node from the merged pieces of its
// children: against a line check every kind the defender lacks takes the
// attacker's whole count.
template <Player P>
PieceStand defenseProofPieces(const state::NumEffectState& s, PieceStand merged, PieceStand attackerHand) {
  const Position king = s.kingSquare(alt(P));
  const PieceMask checkers = s.effectsOf(P, king);
  bool oneStep = checkers.countBit() >= 2;
  if (checkers.countBit() == 1) {
    const Piece c = s.pieceOf(checkers.lowestNumber());
    oneStep = (ptypeTable.getEffect(c.ptypeO(), c.square(), king) & 1) != 0;
  }
  return oneStep ? merged : addTypesDefenderLacks(merged, s, P, attackerHand);
}

// Over a node's children: the smallest and second-smallest of one number
// (the proof number at attack nodes, the disproof number at defense nodes),
// the child with the smallest, and the saturated sum of the other number.
struct ChildSummary {
  uint32_t min = INF, second = INF, sum = 0;
  size_t best = 0;
};
template <bool ByProof>
ChildSummary summarize(const DfpnChild* ch, size_t count) {
  ChildSummary r;
  for (size_t i = 0; i < count; ++i) {
    const PDP n = ch[i].entry.numbers;
    const uint32_t key = ByProof ? (n.isSolved() ? n.proof() : saturatingAdd(n.proof(), ch[i].cost)) : n.disproof();
    if (key < r.min) {
      r.second = r.min;
      r.min = key;
      r.best = i;
    } else if (key < r.second) {
      r.second = key;
    }
    r.sum = saturatingAdd(r.sum, ByProof ? n.disproof() : n.proof());
  }
  return r;
}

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
  // The oracle replay; Store writes proven attack nodes, disproven defense
  // nodes and (at the caller) the root.
  template <Player P, bool Store>
  void oracleAttack(const hash::HashKey& oracleKey, PieceStand oracleWhite);
  template <Player P, bool Store>
  void oracleDefense(const hash::HashKey& oracleKey, PieceStand oracleWhite);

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

  // The oracle's move adapted to the working position; MOVE_INVALID when it
  // does not fit.
  template <Player P>
  Move adapt(Move m) const;

  template <Player Mover, bool AttackChild, Player P>
  void descend(DfpnChild& c, uint32_t proofThreshold, uint32_t disproofThreshold) {
    descendWith<Mover>(c, proofThreshold, disproofThreshold, [this] {
      if constexpr (AttackChild) attack<P>();
      else defense<P>();
    });
  }

  // Plays c's move (of Mover) on the working position and runs the child
  // node below it; c takes the child's result.
  template <Player Mover, class Child>
  void descendWith(DfpnChild& c, uint32_t proofThreshold, uint32_t disproofThreshold, Child run) {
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
    auto call = [&run](Position) { run(); };
    w.position.callWithMove<Mover>(c.move, call);
    --w.depth;
    c.entry = child.entry;
    c.loop = child.loop;
  }

  // The depth-2 fixed-depth search at node n; on a proof n takes it (and
  // stores it with doStore).
  template <Player P>
  bool fixedDepthProof(DfpnNode& n, bool doStore) {
    FixedDepthCheckmateSearch fixed(w.position);
    Move best = n.entry.bestMove;
    PieceStand pieces;
    const PDP r = fixed.attackWithProofPieces<P>(2, best, pieces);
    ++dfpn.nodeCount;
    if (!r.isProven()) return false;
    n.entry.spentNodes += 1;
    n.entry.numbers = PDP(0, r.disproof());
    n.entry.solutionKind = 1;
    n.entry.pieces = pieces;
    n.entry.bestMove = best;
    n.entry.enteringMove = n.enteringMove;
    if (doStore) store(n);
    return true;
  }

  // Child slot c of node n for move m, probed in the table or left initial.
  static void initChild(DfpnChild& c, const DfpnNode& n, Move m) {
    c.move = m;
    c.key = n.key.afterMove(m);
    c.whiteHand = whiteHandAfter(n.whiteHand, m);
    c.loop = false;
    c.cost = 0;
    c.entry = DfpnTableEntry();
  }

  // A mate in one after the defence of child c proves it (stored with doStore).
  template <Player P>
  PDP mateAfterDefence(DfpnChild& c, bool doStore) {
    FixedDepthCheckmateSearch fixed(w.position);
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
      if (doStore) table.store(c.key, c.entry);
    }
    return r;
  }

  // Node entry: the node is counted (an attack node checks the stack depth)
  // and takes what the table knows of its position.
  DfpnNode& enter(bool checkDepth) {
    DfpnNode& n = w.nodes[w.depth];
    n.loop = false;
    ++dfpn.nodeCount;
    if (checkDepth && w.depth > DEPTH_LIMIT) throw OutOfWorkArea();
    n.entry = table.probe(n.key, n.whiteHand);
    return n;
  }

  // The escapes at node n (none: n is NoEscape with its proof pieces). They
  // go to the child slots before any descent, so one list in the work area
  // serves every depth and the node frames stay small.
  template <Player P>
  const MoveVector& defences(DfpnNode& n) {
    MoveVector& moves = w.scratch;
    moves.clear();
    Dfpn::generateDefenseMoves<P>(w.position, true, Position(), moves);
    if (moves.empty()) {
      n.entry.numbers = PDP::NoEscape();
      n.entry.solutionKind = 1;
      n.entry.pieces = proofPiecesAtCheckmate(w.position, P, attackerHand<P>(n.entry));
    }
    return moves;
  }

  // Node n solved through child c: its numbers and move, with the pieces
  // and kind given.
  void settleBy(DfpnNode& n, const DfpnChild& c, PieceStand pieces, uint32_t kind, uint64_t spent, bool doStore) {
    n.entry.numbers = c.entry.numbers;
    n.entry.bestMove = c.move;
    n.entry.pieces = pieces;
    n.entry.solutionKind = kind;
    n.loop = kind == 2 && c.loop;
    if (kind == 1) n.entry.enteringMove = n.enteringMove;
    n.entry.spentNodes += static_cast<uint32_t>(spent);
    if (doStore) store(n);
  }

  void store(DfpnNode& n) {
    if (n.loop && n.entry.numbers.isDisproven()) return;
    if (n.entry.isSolved() || n.entry.spentNodes != 0) table.store(n.key, n.entry);
  }
};

template <Player P>
Move Search::adapt(Move m) const {
  const state::NumEffectState& s = w.position;
  if (!m.isNormal() || m.player() != P) return MOVE_INVALID;
  if (m.isDrop()) return m;
  const Piece target = s.pieceAt(m.to());
  if (target.isPiece() && target.ptype() == KING) return MOVE_INVALID;
  const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
  m = Move::makeDirect((m.intValue() & ~0xf00000u) | (static_cast<unsigned>(captured) << 20));
  const Ptype before = m.oldPtype();
  const Piece mover = s.pieceAt(m.from());
  if (mover.isOwnerOf(P) && mover.ptype() == before) return m;
  const Ptype kind = unpromote(m.ptype());
  if (kind != LANCE && kind != BISHOP && kind != ROOK) return m;
  // Another long piece of the kind that reaches the destination.
  const Offset wanted = unitStepOf(m.from(), m.to());
  Piece chosen = PIECE_EMPTY;
  PieceMask movers = s.effectsOf(P, m.to());
  while (movers.any()) {
    const Piece p = s.pieceOf(movers.takeOneBit());
    if (unpromote(p.ptype()) != kind) continue;
    chosen = p;
    if (kind == LANCE || unitStepOf(p.square(), m.to()) == wanted) break;
  }
  if (!chosen.isPiece()) return m;
  Move r = m;
  if (chosen.ptype() == before)
    r = Move(chosen.square(), m.to(), m.ptype(), captured, m.isPromotion(), P);
  else if (chosen.ptype() == m.ptype())
    r = Move(chosen.square(), m.to(), m.ptype(), captured, false, P);
  return s.checkMoveShape(r, false) ? r : MOVE_INVALID;
}

template <Player P, bool Store>
void Search::oracleAttack(const hash::HashKey& oracleKey, PieceStand oracleWhite) {
  DfpnNode& n = enter(true);
  const uint64_t start = dfpn.nodeCount;
  if (n.entry.isSolved()) return;
  state::NumEffectState& s = w.position;
  if (s.kingSquare<alt(P)>().isPieceStand()) return;
  if (n.entry.spentNodes == 0 && fixedDepthProof<P>(n, Store)) return;
  const DfpnTableEntry proved = table.findProvenEntry(oracleKey, oracleWhite, n.enteringMove);
  if (!proved.numbers.isProven() || !proved.bestMove.to().isOnBoard()) return;
  const Move m = adapt<P>(proved.bestMove);
  if (m.isInvalid() || !s.isPossibleMove(m)) return;
  const PieceStand oracleAttacker = P == BLACK ? oracleKey.blackStand() : oracleWhite;
  if (m.isDrop() && oracleAttacker.count(m.ptype()) == 0) return;
  ChildScope scope(w);
  DfpnChild& c = *w.allocate(1);
  initChild(c, n, m);
  if (Store) c.entry = table.probe(c.key, c.whiteHand);
  if (w.onPath(c.key, c.whiteHand, P, w.depth)) return;
  if (!c.entry.numbers.isProven()) {
    if (c.entry.numbers.isDisproven()) return;
    const hash::HashKey nextKey = oracleKey.afterMove(proved.bestMove);
    const PieceStand nextWhite = whiteHandAfter(oracleWhite, proved.bestMove);
    descendWith<P>(c, PDP::ROOT_THRESHOLD, PDP::ROOT_THRESHOLD,
                             [&] { oracleDefense<P, Store>(nextKey, nextWhite); });
    if (c.entry.numbers == PDP::NoEscape() && isPawnDrop(m)) return;
    if (!c.entry.numbers.isProven()) return;
  }
  settleBy(n, c, proofPiecesBeforeAttack(c.entry.pieces, m, attackerHand<P>(n.entry)), 1, dfpn.nodeCount - start + 1,
           Store);
}

template <Player P, bool Store>
void Search::oracleDefense(const hash::HashKey& oracleKey, PieceStand oracleWhite) {
  constexpr Player D = alt(P);
  DfpnNode& n = w.nodes[w.depth];
  n.loop = false;
  ++dfpn.nodeCount;
  const uint64_t start = dfpn.nodeCount;
  state::NumEffectState& s = w.position;
  const Position king = s.kingSquare<D>(), attackerKing = s.kingSquare<P>();
  if (king.isPieceStand() || !s.hasEffectAt<P>(king) ||
      (!attackerKing.isPieceStand() && s.hasEffectAt<D>(attackerKing))) {
    n.entry = DfpnTableEntry();
    n.entry.numbers = PDP::NoCheckmate();
    return;
  }
  n.entry = table.probe(n.key, n.whiteHand);
  if (n.entry.isSolved()) return;
  ChildScope scope(w);
  const MoveVector& moves = defences<P>(n);
  if (moves.empty()) return;
  if (!table.findProvenEntry(oracleKey, oracleWhite, MOVE_INVALID).numbers.isProven()) return;
  const size_t count = moves.size();
  DfpnChild* ch = w.allocate(count);
  const PieceStand oracleDefender = P == BLACK ? oracleWhite : oracleKey.blackStand();
  auto disproveBy = [&](const DfpnChild& c) {
    settleBy(n, c, defenderHand<P>(n.entry), 2, dfpn.nodeCount - start + 1, Store);
  };
  for (size_t i = 0; i < count; ++i) {
    DfpnChild& c = ch[i];
    initChild(c, n, moves[i]);
    if (Store) c.entry = table.probe(c.key, c.whiteHand);
    if (!c.entry.numbers.isProven() && c.entry.spentNodes == 0 && n.entry.spentNodes == 0)
      mateAfterDefence<P>(c, Store);
    if (c.entry.numbers.isDisproven()) {
      disproveBy(c);
      return;
    }
  }
  uint32_t minDisproof = INF;
  bool failed = false;
  PieceStand merged;
  for (size_t i = 0; i < count; ++i) {
    DfpnChild& c = ch[i];
    if (!c.entry.numbers.isProven()) {
      if (c.move.isDrop() && oracleDefender.count(c.move.ptype()) == 0) {
        failed = true;
        if constexpr (!Store) return;
        continue;
      }
      if (w.onPath(c.key, c.whiteHand, P, w.depth)) return;
      const hash::HashKey nextKey = oracleKey.afterMove(c.move);
      const PieceStand nextWhite = whiteHandAfter(oracleWhite, c.move);
      descendWith<D>(c, PDP::ROOT_THRESHOLD, PDP::ROOT_THRESHOLD,
                              [&] { oracleAttack<P, Store>(nextKey, nextWhite); });
      if (c.entry.numbers.isDisproven()) {
        disproveBy(c);
        return;
      }
      if (!c.entry.numbers.isProven()) {
        failed = true;
        if constexpr (!Store) return;
        continue;
      }
    }
    minDisproof = std::min(minDisproof, c.entry.numbers.disproof());
    merged = pieceStandMax(merged, c.entry.pieces);
  }
  if (failed) return;
  n.entry.numbers = PDP(0, std::min(minDisproof, PDP::NoEscape().disproof()));
  n.entry.pieces = defenseProofPieces<P>(s, merged, P == BLACK ? n.entry.blackHand : n.entry.whiteHand);
  n.entry.solutionKind = 1;
}

template <Player P>
void Search::attack() {
  constexpr Player D = alt(P);
  DfpnNode& n = enter(true);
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
  if (probe && fixedDepthProof<P>(n, true)) return;
  ChildScope scope(w);
  // The moves go to the child slots before any descent, so one list serves
  // every depth and the node frames stay small.
  MoveVector& moves = w.scratch;
  moves.clear();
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
  uint64_t unsearched = 0, proofSum = 0;
  auto proveBy = [&](const DfpnChild& c) {
    settleBy(n, c, proofPiecesBeforeAttack(c.entry.pieces, c.move, hand), 1, dfpn.nodeCount - start, true);
  };
  for (size_t i = 0; i < count; ++i) {
    DfpnChild& c = ch[i];
    initChild(c, n, moves[i]);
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
    c.cost = checkCost(s, c.move, P);
    if (c.entry.spentNodes == 0) {
      ++unsearched;
      proofSum += c.entry.numbers.proof();
    }
  }
  // The chosen check's proof threshold is widened by the mean estimate of
  // the checks not searched yet.
  const uint32_t average = unsearched > 0 ? static_cast<uint32_t>(std::min<uint64_t>(proofSum / unsearched, INF)) : 1;
  while (true) {
    const ChildSummary sum = summarize<true>(ch, count);
    const uint32_t minProof = sum.min, second = sum.second, sumDisproof = sum.sum;
    const size_t best = sum.best;
    bool loop = false;
    for (size_t i = 0; i < count; ++i) loop |= ch[i].entry.numbers.isDisproven() && ch[i].loop;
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
    if (minProof >= n.proofThreshold || sumDisproof >= n.disproofThreshold ||
        minProof + dfpn.nodeCount >= dfpn.nodeLimit)
      break;
    DfpnChild& c = ch[best];
    if (w.onPath(c.key, c.whiteHand, P, w.depth)) {
      c.entry.numbers = PDP::LoopDetection();
      c.loop = true;
      continue;
    }
    const uint32_t widened = std::min(n.proofThreshold, saturatingAdd(second, average));
    descend<P, false, P>(c, widened > c.cost ? widened - c.cost : 1,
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
  DfpnNode& n = enter(false);
  if (n.entry.isSolved()) return;
  const uint64_t start = dfpn.nodeCount;
  state::NumEffectState& s = w.position;
  ChildScope scope(w);
  const MoveVector& moves = defences<P>(n);
  if (moves.empty()) {
    store(n);
    return;
  }
  const size_t count = moves.size();
  DfpnChild* ch = w.allocate(count);
  auto disproveBy = [&](const DfpnChild& c) {
    settleBy(n, c, defenderHand<P>(n.entry), 2, dfpn.nodeCount - start, true);
  };
  for (size_t i = 0; i < count; ++i) {
    DfpnChild& c = ch[i];
    initChild(c, n, moves[i]);
    c.entry = table.probe(c.key, c.whiteHand);
    if (c.entry.numbers == PDP(1, 1)) {
      const PDP r = mateAfterDefence<P>(c, true);
      if (!r.isSolved()) c.entry.numbers = r;
    }
    if (c.entry.numbers.isDisproven()) {
      disproveBy(c);
      return;
    }
  }
  while (true) {
    const ChildSummary sum = summarize<false>(ch, count);
    const uint32_t minDisproof = sum.min, second = sum.second, sumProof = sum.sum;
    const size_t best = sum.best;
    PieceStand merged;
    for (size_t i = 0; i < count; ++i)
      if (ch[i].entry.numbers.isProven()) merged = pieceStandMax(merged, ch[i].entry.pieces);
    if (minDisproof == 0) {
      disproveBy(ch[best]);
      return;
    }
    n.entry.numbers = PDP(sumProof, minDisproof);
    if (sumProof == 0) {
      n.entry.numbers = PDP(0, std::min(minDisproof, PDP::NoEscape().disproof()));
      n.entry.pieces = defenseProofPieces<P>(s, merged, attackerHand<P>(n.entry));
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

template <bool Store>
ProofDisproofPair Dfpn::replayOracle(const state::NumEffectState& state, const hash::HashKey& key,
                                     search::MovePathHash path, const DfpnOracle& oracle, uint32_t serial,
                                     Move& bestMove, Move lastMove) {
  nodeCount = 0;
  if (!table) return PDP(1, 1);
  if (state.kingSquare(alt(state.turn())).isPieceStand()) return PDP::NoCheckmate();
  setUp(state, key, path, 1000000, lastMove);
  DfpnNode& root = work->nodes[0];
  root.entry = table->probe(key, root.whiteHand);
  if (root.entry.isSolved() || root.entry.nextOracleSerial > serial) {
    bestMove = root.entry.bestMove;
    return root.entry.numbers;
  }
  try {
    Search search(*this, *work);
    if (state.turn() == BLACK) search.oracleAttack<BLACK, Store>(oracle.provedKey, oracle.whiteStand);
    else search.oracleAttack<WHITE, Store>(oracle.provedKey, oracle.whiteStand);
  } catch (const OutOfWorkArea&) {
    return PDP(1, 1);
  }
  bestMove = root.entry.bestMove;
  if constexpr (Store) {
    root.entry.nextOracleSerial = serial + 1;
    root.entry.enteringMove = lastMove;
    table->store(key, root.entry);
  }
  return root.entry.numbers;
}

ProofDisproofPair Dfpn::proveByOracle(const state::NumEffectState& state, const hash::HashKey& key,
                                      search::MovePathHash path, const DfpnOracle& oracle, uint32_t serial,
                                      Move& bestMove, Move lastMove) {
  return replayOracle<true>(state, key, path, oracle, serial, bestMove, lastMove);
}

ProofDisproofPair Dfpn::proveByOracleReadOnly(const state::NumEffectState& state, const hash::HashKey& key,
                                              search::MovePathHash path, const DfpnOracle& oracle,
                                              uint32_t serial, Move& bestMove, Move lastMove) {
  return replayOracle<false>(state, key, path, oracle, serial, bestMove, lastMove);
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
void Dfpn::generateDefenseMoves(const state::NumEffectState& state, bool complete, Position recapture,
                                MoveVector& out) {
  constexpr Player D = alt(P);
  const bool restricted =
      !recapture.isPieceStand() && state.hasEffectAt<D>(recapture) &&
      ((state.effectsOf(D, recapture) & ~PieceMask(uint64_t(1) << state::SimpleState::kingNumber(D))).any() ||
       !state.hasEffectAt<P>(recapture));
  // An interposing pawn drop that mates the attacker's king is illegal.
  auto legal = [&](Move m) {
    return !(isPawnDrop(m) && !state.kingSquare<P>().isPieceStand() &&
             move_generator::isPawnDropCheckmate<D>(state, m.to()));
  };
  MoveVector cheap;
  move_generator::PushMove push(cheap);
  move_generator::Evasion<D>::generateForKingCheap(state, push);
  for (Move m : cheap)
    if (legal(m) && (!restricted || m.to() == recapture)) out.push_back(m);
  sortMoves<D>(state, out);
  if (!complete) return;
  const size_t first = out.size();
  MoveVector all;
  move_generator::PushMove pushAll(all);
  move_generator::Evasion<D>::generateForKing(state, pushAll);
  sortMoves<D>(state, all);
  for (Move m : all)
    if (legal(m) && std::find(out.begin(), out.begin() + first, m) == out.begin() + first) out.push_back(m);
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
    // Squares as the mover sees the board, so that both colours order alike.
    const unsigned ta = a.to().forBlack(Q).uintValue(), tb = b.to().forBlack(Q).uintValue();
    if (ta != tb) return ta > tb;
    const unsigned fa = a.isDrop() ? 0 : a.from().forBlack(Q).uintValue();
    const unsigned fb = b.isDrop() ? 0 : b.from().forBlack(Q).uintValue();
    if (fa != fb) return fa > fb;
    return a.ptype() < b.ptype();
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
template void Dfpn::generateDefenseMoves<BLACK>(const state::NumEffectState&, bool, Position, MoveVector&);
template void Dfpn::generateDefenseMoves<WHITE>(const state::NumEffectState&, bool, Position, MoveVector&);
template void Dfpn::sortMoves<BLACK>(const state::NumEffectState&, MoveVector&);
template void Dfpn::sortMoves<WHITE>(const state::NumEffectState&, MoveVector&);

}  // namespace kiv::checkmate
