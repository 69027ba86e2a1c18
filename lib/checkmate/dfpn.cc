#include "checkmate/dfpn.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <new>
#include <type_traits>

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

// A defence node proven by answering each of its escapes. An attack node
// that mates in one takes its child's NoEscape, so the smallest disproof
// number of the children may be NoEscape's own; it stops at Checkmate's, or
// the node would read as a king without a legal move and a pawn drop that
// led to it as a pawn-drop mate.
PDP provenByEscapes(uint32_t minDisproof) { return PDP(0, std::min(minDisproof, PDP::Checkmate().disproof())); }

uint32_t thresholdFor(uint32_t parentThreshold, uint32_t parentSum, uint32_t childNumber) {
  // parentThreshold - parentSum + childNumber, kept within [1, INF].
  const uint64_t v = uint64_t(parentThreshold) + childNumber - std::min(parentSum, parentThreshold);
  return static_cast<uint32_t>(std::clamp<uint64_t>(v, 1, INF));
}

}  // namespace

// A position's record in the map of the current search path.
struct DfpnPathEntry {
  bool onPath = false;
  // The smallest distance from the root at which the position was entered.
  int32_t distance = 0;
  uint32_t loopHead = 0;  // loop cell index plus 1
};

struct DfpnChild {
  Move move;
  hash::HashKey key;
  PieceStand whiteHand;
  DfpnTableEntry entry;
  DfpnPathEntry* record = nullptr;
  uint32_t cost = 0;   // added to an open check's proof number
  uint16_t index = 0;  // place in the node's move list
  bool settled = false;
  bool loop = false;   // the child's result rests on a repetition of the path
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
  DfpnPathEntry* record = nullptr;
  // The node's distance when the path map had no room for its record.
  int32_t distance = 0;
  DfpnChild* children = nullptr;
  size_t childCount = 0;
  bool loop = false;
};

// Room for N objects of an aggregate type that the search writes before it
// reads them: nothing is written at construction, so that a new work area
// costs only the pages a search comes to use.
template <class T, size_t N>
class UnwrittenArray {
  static_assert(std::is_aggregate_v<T> && std::is_trivially_destructible_v<T>);
  alignas(T) std::byte bytes[N * sizeof(T)];

 public:
  T* data() { return std::launder(reinterpret_cast<T*>(bytes)); }
  const T* data() const { return std::launder(reinterpret_cast<const T*>(bytes)); }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
};

struct Dfpn::Work {
  // The positions of the current search: per board a list of hands.
  static constexpr size_t PATH_ELEMENTS = size_t(1) << 15, PATH_SLOTS = PATH_ELEMENTS * 2,
                          LOOP_CELLS = size_t(1) << 14;
  struct PathElement {
    uint32_t board[5];
    PieceStand blackHand;
    uint32_t next;  // element index plus 1
    DfpnPathEntry record;
  };
  struct LoopCell {
    uint64_t value;
    uint32_t next;
  };

  state::NumEffectState position;
  DfpnNode nodes[MAX_DEPTH];
  UnwrittenArray<DfpnChild, CHILD_CAPACITY> children;
  size_t childTop = 0;
  MoveVector scratch;
  int depth = 0;
  int rootDistance = 0;
  // The node count at which the run next asks its stop.
  uint64_t nextPoll = 0;
  uint32_t pathSlots[PATH_SLOTS];  // list head element index plus 1
  uint32_t usedSlots[PATH_ELEMENTS];
  UnwrittenArray<PathElement, PATH_ELEMENTS> elements;
  LoopCell loopCells[LOOP_CELLS];
  size_t usedSlotCount = 0, elementCount = 0, loopCellCount = 0;

  // Only the board slots need clearing; the rest is written before it is read.
  Work() { std::fill(std::begin(pathSlots), std::end(pathSlots), 0u); }

  DfpnChild* allocate(size_t n) {
    if (childTop + n > CHILD_CAPACITY) throw OutOfWorkArea();
    DfpnChild* c = children.data() + childTop;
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

  void clearPath() {
    for (size_t i = 0; i < usedSlotCount; ++i) pathSlots[usedSlots[i]] = 0;
    usedSlotCount = elementCount = loopCellCount = 0;
  }
  static bool sameBoard(const PathElement& e, const hash::HashKey& k) {
    for (int i = 0; i < 5; ++i)
      if (e.board[i] != k.word(i)) return false;
    return true;
  }
  // The slot of the key's board; with insert a free slot for a new board
  // (null when the map is full).
  uint32_t* boardSlot(const hash::HashKey& k, bool insert) {
    const uint64_t h = (uint64_t(k.signature()) << 32 ^ k.word(0) ^ (uint64_t(k.word(2)) << 17)) * 0x9E3779B97F4A7C15ull;
    for (size_t i = h >> 40 & (PATH_SLOTS - 1);; i = (i + 1) & (PATH_SLOTS - 1)) {
      uint32_t& s = pathSlots[i];
      if (s == 0) {
        if (!insert || usedSlotCount >= PATH_ELEMENTS) return nullptr;
        usedSlots[usedSlotCount++] = static_cast<uint32_t>(i);
        return &s;
      }
      if (sameBoard(elements[s - 1], k)) return &s;
    }
  }
  DfpnPathEntry* findRecord(const hash::HashKey& k) {
    const uint32_t* s = boardSlot(k, false);
    if (!s) return nullptr;
    const PieceStand h = k.blackStand();
    for (uint32_t e = *s; e != 0; e = elements[e - 1].next)
      if (elements[e - 1].blackHand == h) return &elements[e - 1].record;
    return nullptr;
  }
  // A new record for the key's hand at the head of its board list; null
  // when the map is full.
  DfpnPathEntry* addRecord(uint32_t& slot, const hash::HashKey& k, int distance) {
    if (elementCount >= PATH_ELEMENTS) return nullptr;
    PathElement& e = elements[elementCount++];
    for (int i = 0; i < 5; ++i) e.board[i] = k.word(i);
    e.blackHand = k.blackStand();
    e.next = slot;
    e.record = DfpnPathEntry{false, distance, 0};
    slot = static_cast<uint32_t>(elementCount);
    return &e.record;
  }
  void addLoopPath(DfpnPathEntry* r, uint64_t value) {
    if (!r || loopCellCount >= LOOP_CELLS) return;
    loopCells[loopCellCount] = LoopCell{value, r->loopHead};
    r->loopHead = static_cast<uint32_t>(++loopCellCount);
  }
  bool hasLoopPath(const DfpnPathEntry* r, uint64_t value) const {
    if (!r) return false;
    for (uint32_t c = r->loopHead; c != 0; c = loopCells[c - 1].next)
      if (loopCells[c - 1].value == value) return true;
    return false;
  }
  // Finds or makes the record of node n's position and reports a loop:
  // the position is on the path with the attacker no better off.
  template <Player P>
  bool enterPath(DfpnNode& n, int distance) {
    n.record = nullptr;
    n.distance = distance;
    bool loop = false;
    const PieceStand h = n.key.blackStand();
    uint32_t* slot = boardSlot(n.key, true);
    if (slot) {
      for (uint32_t e = *slot; e != 0; e = elements[e - 1].next) {
        PathElement& el = elements[e - 1];
        if (el.blackHand == h) {
          n.record = &el.record;
          if (el.record.onPath) loop = true;
          if (loop) break;
          continue;
        }
        if (el.record.onPath &&
            (P == BLACK ? pieceStandCovers(el.blackHand, h) : pieceStandCovers(h, el.blackHand))) {
          loop = true;
          if (n.record) break;
        }
      }
      if (!n.record) n.record = addRecord(*slot, n.key, distance);
      else n.record->distance = std::min(n.record->distance, distance);
    }
    // Without room in the map the node stack itself is scanned.
    if (!n.record || elementCount >= PATH_ELEMENTS) loop = loop || onPath(n.key, n.whiteHand, P, depth - 1);
    return loop;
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

// The disproof pieces of a disproven attack node: every kind the attacker
// lacks in hand takes the defender's whole count, so that the attacker
// still has none of it; the other kinds keep the children's counts.
template <Player P>
PieceStand disproofPieces(const state::NumEffectState& s, PieceStand merged, PieceStand defenderHand) {
  return addTypesDefenderLacks(merged, s, alt(P), defenderHand);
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
  // Keeps a node's record on the path while the node runs.
  struct OnPath {
    DfpnPathEntry* record;
    explicit OnPath(DfpnPathEntry* r) : record(r) {
      if (record) record->onPath = true;
    }
    ~OnPath() {
      if (record) record->onPath = false;
    }
  };

  template <Player P>
  static PieceStand attackerHand(const DfpnTableEntry& e) {
    return P == BLACK ? e.blackHand : e.whiteHand;
  }
  template <Player P>
  static PieceStand defenderHand(const DfpnTableEntry& e) {
    return P == BLACK ? e.whiteHand : e.blackHand;
  }
  static int& distanceOf(DfpnNode& n) { return n.record ? n.record->distance : n.distance; }

  // Every POLL_INTERVAL nodes the search this run serves may end it: the
  // node limit drops to the nodes spent, so that every node on the path
  // settles and stores as it does at its limit.
  void poll() {
    if (dfpn.nodeCount < w.nextPoll) return;
    w.nextPoll = dfpn.nodeCount + Dfpn::POLL_INTERVAL;
    if (!dfpn.stopped && dfpn.stop && dfpn.stop->stopRun(dfpn.nodeCount)) {
      dfpn.stopped = true;
      dfpn.nodeLimit = dfpn.nodeCount;
    }
  }

  // Node entry of the main search: the node's path record, and a loop when
  // its position is already on the path with the attacker no better off
  // (the node then gives no verdict on this path).
  template <Player P>
  bool enterNode(DfpnNode& n) {
    poll();
    n.loop = false;
    n.children = nullptr;
    n.childCount = 0;
    const int distance = w.depth == 0 ? w.rootDistance : distanceOf(w.nodes[w.depth - 1]) + 1;
    if (!w.enterPath<P>(n, distance)) return false;
    n.entry = DfpnTableEntry();
    w.addLoopPath(n.record, n.path.value);
    n.loop = true;
    return true;
  }
  void markLoop(DfpnNode& n) {
    n.entry.numbers = PDP(1, 1);
    w.addLoopPath(n.record, n.path.value);
    n.loop = true;
  }
  // The open child c of node n is on the path, or was found to close a
  // loop when entered along this path.
  bool childOnLoopPath(const DfpnNode& n, const DfpnChild& c) const {
    if (c.loop) return true;
    if (!c.record || c.entry.isSolved()) return false;
    if (c.record->onPath) return true;
    return c.record->loopHead != 0 && w.hasLoopPath(c.record, advancePathHash(n.path, c.move).value);
  }
  // Child c is settled against the side to move at node n; Proof says
  // whether its proof number (attack nodes) or disproof number (defense
  // nodes) is kept.
  template <bool Proof>
  static void settle(DfpnNode& n, DfpnChild& c, PieceStand pieces) {
    if (c.index < 64) {
      n.entry.failedChildren |= uint64_t(1) << c.index;
      c.settled = true;
    }
    const uint32_t v = Proof ? c.entry.numbers.proof() : c.entry.numbers.disproof();
    n.entry.settledMinimum = std::min(n.entry.settledMinimum, v);
    n.entry.childPiecesMax = pieceStandMax(n.entry.childPiecesMax, pieces);
  }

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
    child.record = nullptr;
    ++w.depth;
    auto call = [&run](Position) { run(); };
    w.position.callWithMove<Mover>(c.move, call);
    --w.depth;
    c.entry = child.entry;
    c.loop = child.loop;
    c.record = child.record;
  }

  // Replays a proof on the defence of child c: the oracle is the proven
  // position that corresponds to the one after c's move.
  template <Player P>
  void replayDefence(DfpnChild& c, const hash::HashKey& oracleKey, PieceStand oracleWhite) {
    descendWith<alt(P)>(c, PDP::ROOT_THRESHOLD, PDP::ROOT_THRESHOLD,
                        [&] { oracleAttack<P, true>(oracleKey, oracleWhite); });
  }
  // After the proven drop a at node n: the other open defences onto its
  // square replay its proof.
  template <Player P>
  void replaySameSquareDefenses(DfpnNode& n, DfpnChild* ch, size_t count, const DfpnChild& a) {
    const PieceStand oracleDefender = P == BLACK ? a.whiteHand : a.key.blackStand();
    for (size_t j = 0; j < count; ++j) {
      DfpnChild& c = ch[j];
      if (c.settled || &c == &a) continue;
      if (childOnLoopPath(n, c)) return;
      if (c.entry.isSolved() || c.move.to() != a.move.to()) continue;
      if (c.move.isDrop() && oracleDefender.count(c.move.ptype()) == 0) continue;
      replayDefence<P>(c, a.key, a.whiteHand);
      if (c.entry.numbers.isProven()) settle<false>(n, c, c.entry.pieces);
    }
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

  // Child slot c of node n for move m, left initial.
  static void initChild(DfpnChild& c, const DfpnNode& n, Move m, size_t index) {
    c.move = m;
    c.key = n.key.afterMove(m);
    c.whiteHand = whiteHandAfter(n.whiteHand, m);
    c.loop = false;
    c.settled = false;
    c.record = nullptr;
    c.cost = 0;
    c.index = static_cast<uint16_t>(index);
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
      c.entry.spentNodes += 1;
      if (doStore) table.store(c.key, c.entry);
    }
    return r;
  }

  // Node entry of the oracle replays: the node is counted (an attack node
  // checks the stack depth) and takes what the table knows of its position.
  DfpnNode& enter(bool checkDepth) {
    poll();
    DfpnNode& n = w.nodes[w.depth];
    n.loop = false;
    n.record = nullptr;
    n.children = nullptr;
    n.childCount = 0;
    ++dfpn.nodeCount;
    if (checkDepth && w.depth > DEPTH_LIMIT) throw OutOfWorkArea();
    n.entry = table.probe(n.key, n.whiteHand);
    return n;
  }

  // The escapes at node n (none: n is NoEscape with its proof pieces). They
  // go to the child slots before any descent, so one list in the work area
  // serves every depth and the node frames stay small.
  template <Player P>
  const MoveVector& defences(DfpnNode& n, bool complete = true, Position recapture = Position()) {
    MoveVector& moves = w.scratch;
    moves.clear();
    Dfpn::generateDefenseMoves<P>(w.position, complete, recapture, moves);
    if (moves.empty() && complete) {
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
  if (n.entry.isSolved() || dfpn.stopped) return;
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
  initChild(c, n, m, 0);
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
    initChild(c, n, moves[i], i);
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
  n.entry.numbers = provenByEscapes(minDisproof);
  n.entry.pieces = defenseProofPieces<P>(s, merged, P == BLACK ? n.entry.blackHand : n.entry.whiteHand);
  n.entry.solutionKind = 1;
}

template <Player P>
void Search::attack() {
  constexpr Player D = alt(P);
  DfpnNode& n = w.nodes[w.depth];
  if (enterNode<P>(n)) return;
  OnPath onPath(n.record);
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
    n.entry.pieces = disproofPieces<P>(s, PieceStand(), defenderHand<P>(n.entry));
    return;
  }
  const size_t count = moves.size();
  DfpnChild* ch = w.allocate(count);
  n.children = ch;
  n.childCount = count;
  const KingNeighbourInfo info(s.kingNeighbourInfo<D>().uint32Value() &
                               kingNeighbourBoardMask().mask[playerToIndex(D)][king.index()]);
  const PieceStand hand = attackerHand<P>(n.entry);
  uint64_t unsearched = 0, proofSum = 0;
  auto proveBy = [&](const DfpnChild& c) {
    settleBy(n, c, proofPiecesBeforeAttack(c.entry.pieces, c.move, hand), 1, dfpn.nodeCount - start, true);
  };
  // A pawn drop that leaves no escape is no mate; its refutation needs no
  // piece of the defender.
  auto refusePawnMate = [&](DfpnChild& c) {
    c.entry.numbers = PDP::PawnCheckmate();
    settle<true>(n, c, PieceStand());
  };
  for (size_t i = 0; i < count; ++i) {
    DfpnChild& c = ch[i];
    initChild(c, n, moves[i], i);
    if (i < 64 && (n.entry.failedChildren >> i & 1)) {
      c.settled = true;
      continue;
    }
    c.entry = table.probe(c.key, c.whiteHand);
    if (c.entry.numbers == PDP(1, 1)) {
      uint32_t p, d;
      estimateCheckMove(P, s, info, c.move, p, d);
      c.entry.numbers = PDP(p, d);
    }
    if (c.entry.spentNodes == 0) {
      ++unsearched;
      proofSum += c.entry.numbers.proof();
    }
    if (c.entry.numbers == PDP::NoEscape() && isPawnDrop(c.move)) {
      refusePawnMate(c);
    } else if (c.entry.numbers.isDisproven()) {
      settle<true>(n, c, c.entry.pieces);
    } else if (c.entry.numbers.isProven()) {
      proveBy(c);
      return;
    }
    c.record = w.findRecord(c.key);
    c.cost = checkCost(s, c.move, P);
  }
  // The chosen check's proof threshold is widened by the mean estimate of
  // the checks not searched yet.
  const uint32_t average = unsearched > 0 ? static_cast<uint32_t>(std::min<uint64_t>(proofSum / unsearched, INF)) : 1;
  const Position kingSquare = king;
  uint32_t minProof, disproof;
  bool anyLoop;
  while (true) {
    // One pass: the smallest proof number (with the costs), the sum of
    // disproof numbers, in which drops at a distance into positions first
    // met deeper count once per kind and positions first met no deeper than
    // this node count 2 but make the sum at least their largest number.
    minProof = n.entry.settledMinimum;
    uint32_t second = minProof, sum = 0, groups[3] = {0, 0, 0}, backMax = 0, backCount = 0;
    DfpnChild* best = nullptr;
    int farthest = 0;
    anyLoop = false;
    const int own = distanceOf(n);
    for (size_t i = 0; i < count; ++i) {
      DfpnChild& c = ch[i];
      if (c.settled) continue;
      const uint32_t d = c.entry.numbers.disproof(), p = c.entry.numbers.proof();
      uint32_t contribution = d, value;
      if (!c.entry.isSolved() && childOnLoopPath(n, c)) {
        c.entry.numbers = PDP::LoopDetection();
        c.loop = true;
        anyLoop = true;
        contribution = 0;
        value = PDP::LoopDetection().proof();
      } else {
        if (c.entry.numbers == PDP::LoopDetection()) anyLoop = true;
        if (!c.record) {
          farthest = std::max(farthest, own + 1);
        } else if (!c.entry.isSolved()) {
          farthest = std::max(farthest, c.record->distance);
          if (own < c.record->distance) {
            const Ptype t = c.move.ptype();
            if (c.move.isDrop() && (t == LANCE || t == BISHOP || t == ROOK) &&
                (ptypeTable.getEffect(newPtypeO(P, t), c.move.to(), kingSquare) & 1) == 0) {
              uint32_t& g = groups[t == ROOK ? 0 : t == BISHOP ? 1 : 2];
              g = std::max(g, d);
              contribution = 1;
            }
          } else {
            backMax = std::max(backMax, d);
            ++backCount;
            contribution = 2;
          }
        }
        value = (p != 0 && contribution != 0) ? saturatingAdd(p, c.cost) : p;
      }
      if (value < minProof) {
        second = minProof;
        best = &c;
        minProof = value;
      } else if (value == minProof && best && contribution != 0 && contribution < best->entry.numbers.disproof()) {
        best = &c;
        second = minProof;
      } else {
        second = std::min(second, value);
      }
      sum = saturatingAdd(sum, contribution);
    }
    disproof = sum;
    for (uint32_t g : groups)
      if (g > 0) disproof = saturatingAdd(disproof, g - 1);
    if (backCount > 0) disproof = std::max(disproof, backMax);
    if (farthest > 0 && own >= farthest) distanceOf(n) = farthest - 1;
    if (minProof >= n.proofThreshold || disproof >= n.disproofThreshold || !best ||
        minProof + dfpn.nodeCount >= dfpn.nodeLimit)
      break;
    DfpnChild& c = *best;
    n.entry.bestMove = c.move;
    const uint32_t widened = std::min(n.proofThreshold, saturatingAdd(second, average));
    descend<P, false, P>(c, widened > c.cost ? widened - c.cost : 1,
                         thresholdFor(n.disproofThreshold, disproof, c.entry.numbers.disproof()));
    const PDP result = c.entry.numbers;
    if (result == PDP::NoEscape() && isPawnDrop(c.move)) {
      refusePawnMate(c);
      continue;
    }
    if (result.isProven()) {
      proveBy(c);
      return;
    }
    if (result.isDisproven() && !c.loop) settle<true>(n, c, c.entry.pieces);
    const uint32_t y = std::min(second, result.proof());
    if (y <= PDP::MAX_ORDINARY && y + dfpn.nodeCount >= dfpn.nodeLimit) {
      n.entry.numbers = PDP(y, disproof);
      n.entry.spentNodes += static_cast<uint32_t>(dfpn.nodeCount - start);
      store(n);
      return;
    }
  }
  n.entry.numbers = PDP(minProof, disproof);
  if (disproof == 0) {
    if (anyLoop) {
      markLoop(n);
    } else {
      n.entry.numbers = PDP(std::clamp(minProof, PDP::PawnCheckmate().proof(), PDP::NoCheckmate().proof()), 0);
      n.entry.solutionKind = 2;
      n.entry.pieces = disproofPieces<P>(s, n.entry.childPiecesMax, defenderHand<P>(n.entry));
    }
  }
  n.entry.spentNodes += static_cast<uint32_t>(dfpn.nodeCount - start);
  store(n);
}

template <Player P>
void Search::defense() {
  constexpr Player D = alt(P);
  DfpnNode& n = w.nodes[w.depth];
  if (enterNode<P>(n)) return;
  OnPath onPath(n.record);
  ++dfpn.nodeCount;
  n.entry = table.probe(n.key, n.whiteHand);
  if (n.entry.isSolved()) return;
  const uint64_t start = dfpn.nodeCount;
  state::NumEffectState& s = w.position;
  const Position king = s.kingSquare<D>();
  // The check took, with the piece of the previous check, a piece just
  // put in its way: the defender's recaptures there come first.
  bool recapture = false;
  if (w.depth >= 2) {
    const Move e0 = n.enteringMove, e1 = w.nodes[w.depth - 1].enteringMove, e2 = w.nodes[w.depth - 2].enteringMove;
    recapture = e1.isNormal() && e0.isNormal() && e2.isNormal() && e1.to() == e0.to() && !e1.isCapture() &&
                !e0.isDrop() && e0.from() == e2.to();
  }
  if (n.entry.defenseSquare == 0) n.entry.defenseSquare = recapture ? n.enteringMove.to().uintValue() : king.uintValue();
  const Position square = n.entry.defenseSquare == king.uintValue() ? Position()
                                                                    : Position::makeDirect(n.entry.defenseSquare);
  ChildScope scope(w);
  const MoveVector* list = &defences<P>(n, n.entry.allDefenses != 0, square);
  if (list->empty() && n.entry.allDefenses == 0) {
    n.entry.allDefenses = 1;
    list = &defences<P>(n, true, square);
  }
  const MoveVector& moves = *list;
  if (moves.empty()) return;
  size_t count = moves.size();
  DfpnChild* ch = w.allocate(count);
  n.children = ch;
  n.childCount = count;
  const PieceStand defHand = defenderHand<P>(n.entry);
  auto disproveBy = [&](const DfpnChild& c) {
    settleBy(n, c, proofPiecesBeforeAttack(c.entry.pieces, c.move, defHand), 2, dfpn.nodeCount - start, true);
  };
  for (size_t i = 0; i < count; ++i) initChild(ch[i], n, moves[i], i);
  // First pass: table, mate-in-one probes, loops, replays of the same
  // defence two plies up.
  uint64_t probedCount = 0, probedSum = 0;
  bool alone = false;  // one defence that stops the attack at once is searched alone
  const DfpnNode* grand = w.depth >= 2 ? &w.nodes[w.depth - 2] : nullptr;
  for (size_t i = 0; i < count; ++i) {
    DfpnChild& c = ch[i];
    if (i < 64 && (n.entry.failedChildren >> i & 1)) {
      c.settled = true;
      continue;
    }
    c.entry = table.probe(c.key, c.whiteHand);
    if (c.entry.numbers.isProven()) {
      settle<false>(n, c, c.entry.pieces);
    } else if (c.entry.numbers == PDP(1, 1)) {
      const PDP r = mateAfterDefence<P>(c, false);
      if (r.isProven()) {
        settle<false>(n, c, c.entry.pieces);
      } else if (r.isDisproven()) {
        if (i != 0) ch[0] = c;
        count = 1;
        alone = true;
        ch[0].record = w.findRecord(ch[0].key);
        if (childOnLoopPath(n, ch[0])) {
          markLoop(n);
          return;
        }
        break;
      } else {
        c.entry.numbers = r;
        ++probedCount;
        probedSum += r.disproof();
      }
    }
    if (c.entry.numbers.isDisproven()) {
      disproveBy(c);
      return;
    }
    c.record = w.findRecord(c.key);
    if (childOnLoopPath(n, c)) {
      markLoop(n);
      return;
    }
    if (recapture && grand && grand->children && c.entry.numbers == PDP(1, 1)) {
      for (size_t b = 0; b < grand->childCount; ++b) {
        const DfpnChild& g = grand->children[b];
        if (g.move != c.move) continue;
        if (g.settled || g.entry.numbers.isProven()) {
          replayDefence<P>(c, g.key, g.whiteHand);
          if (c.entry.numbers.isProven()) settle<false>(n, c, c.entry.pieces);
          else if (c.entry.numbers.isDisproven() && !c.loop) {
            disproveBy(c);
            return;
          }
        }
        break;
      }
    }
  }
  if (!alone && n.entry.allDefenses == 1) {
    n.entry.allDefenses = 2;
    for (size_t j = 0; j < count; ++j)
      if (ch[j].move.isDrop() && (ch[j].settled || ch[j].entry.numbers.isProven()))
        replaySameSquareDefenses<P>(n, ch, count, ch[j]);
  }
  // The chosen defence's disproof threshold is widened by the mean of the
  // probed ones.
  const uint32_t increment =
      probedCount > 0 ? static_cast<uint32_t>(std::min<uint64_t>(probedSum / probedCount, INF)) : 1;
  uint32_t minDisproof, proof;
  while (true) {
    // The smallest disproof number and the proof number: the sum, in which
    // drops onto squares the defender does not cover into positions first
    // met deeper count by their largest number, positions first met no
    // deeper than this node count 2 but make the number at least their
    // largest, and king escapes whose answers meet in one position count
    // by their largest number.
    minDisproof = n.entry.settledMinimum;
    uint32_t second = minDisproof, sum = 0, largest = 0, undefended = 0, back = 0, backCount = 0;
    DfpnChild* chosen = nullptr;
    int farthest = 0;
    bool converging = n.entry.convergingDefenses == 0;
    const int own = distanceOf(n);
    for (size_t j = 0; j < count; ++j) {
      DfpnChild& c = ch[j];
      if (c.settled) continue;
      const uint32_t d = c.entry.numbers.disproof(), p = c.entry.numbers.proof();
      uint32_t q = p;
      const bool open = !c.entry.isSolved();
      if (!c.record) {
        farthest = std::max(farthest, own + 1);
      } else if (open) {
        if (childOnLoopPath(n, c)) {
          markLoop(n);
          return;
        }
        farthest = std::max(farthest, c.record->distance);
        if (c.record->distance > own) {
          if (c.move.isDrop() && s.countEffect<D>(c.move.to()) == 0) {
            undefended = std::max(undefended, p);
            q = 0;
          }
        } else {
          back = std::max(back, p);
          ++backCount;
          q = 2;
        }
      }
      if (open && c.loop) {
        markLoop(n);
        return;
      }
      if (d < minDisproof) {
        second = minDisproof;
        minDisproof = d;
        chosen = &c;
      } else if (d == minDisproof && chosen && q != 0 && q < chosen->entry.numbers.proof()) {
        second = minDisproof;
        chosen = &c;
      } else {
        second = std::min(second, d);
      }
      if (converging && open &&
          !(c.entry.spentNodes != 0 && c.entry.bestMove.isNormal() && c.move.ptype() == KING && !c.move.isCapture()))
        converging = false;
      largest = std::max(largest, q);
      sum = saturatingAdd(sum, q);
    }
    if (converging) {
      n.entry.convergingDefenses = 1;
      const hash::HashKey* reference = nullptr;
      hash::HashKey answer;
      for (size_t j = 0; j < count && n.entry.convergingDefenses; ++j) {
        const DfpnChild& c = ch[j];
        if (c.settled || c.entry.isSolved()) continue;
        const hash::HashKey k = c.key.afterMove(c.entry.bestMove);
        if (!reference) {
          answer = k;
          reference = &answer;
        } else if (!(k == answer)) {
          n.entry.convergingDefenses = 0;
        }
      }
    }
    proof = saturatingAdd(n.entry.convergingDefenses ? largest : sum, undefended);
    if (backCount > 0) proof = std::max(proof, back);
    if (farthest > 0 && own >= farthest) distanceOf(n) = farthest - 1;
    if (minDisproof >= n.disproofThreshold || proof >= n.proofThreshold || !chosen ||
        proof + dfpn.nodeCount >= dfpn.nodeLimit)
      break;
    DfpnChild& c = *chosen;
    descend<D, true, P>(c, thresholdFor(n.proofThreshold, proof, c.entry.numbers.proof()),
                        std::min(n.disproofThreshold, saturatingAdd(second, increment)));
    if (c.entry.numbers.isDisproven() && !c.loop) {
      disproveBy(c);
      return;
    }
    if (c.entry.numbers.isProven()) settle<false>(n, c, c.entry.pieces);
    if (dfpn.nodeCount >= dfpn.nodeLimit) {
      n.entry.numbers = PDP(proof, minDisproof);
      n.entry.spentNodes += static_cast<uint32_t>(dfpn.nodeCount - start);
      store(n);
      return;
    }
    if (c.move.isDrop() && c.entry.numbers.isProven()) replaySameSquareDefenses<P>(n, ch, count, c);
  }
  n.entry.numbers = PDP(proof, minDisproof);
  if (proof == 0) {
    if (alone || (dfpn.recheckWithAllDefenses && n.entry.allDefenses == 0)) {
      // Proven on part of the defences only: the next visit looks at all.
      if (!alone) n.entry.allDefenses = 1;
      n.entry.numbers = PDP(1, 1);
      n.entry.spentNodes += static_cast<uint32_t>(dfpn.nodeCount - start);
      table.store(n.key, n.entry);
      return;
    }
    n.entry.numbers = provenByEscapes(minDisproof);
    n.entry.pieces = defenseProofPieces<P>(s, n.entry.childPiecesMax, attackerHand<P>(n.entry));
    n.entry.solutionKind = 1;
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
  work->clearPath();
  work->nextPoll = POLL_INTERVAL;
  nodeCount = 0;
  stopped = false;
  nodeLimit = limit;
  DfpnNode& root = work->nodes[0];
  root.key = key;
  root.whiteHand = PieceStand(WHITE, state);
  root.path = path;
  root.enteringMove = lastMove;
  root.proofThreshold = root.disproofThreshold = PDP::ROOT_THRESHOLD;
  root.loop = false;
  root.record = nullptr;
}

bool Dfpn::rootOnLoop(search::MovePathHash path) const {
  const DfpnNode& root = work->nodes[0];
  return root.loop || work->hasLoopPath(root.record, path.value);
}

ProofDisproofPair Dfpn::hasNoEscape(const state::NumEffectState& state, const hash::HashKey& key,
                                    search::MovePathHash path, uint64_t limit, Move lastMove) {
  nodeCount = 0;
  stopped = false;
  const Player defender = state.turn();
  const Position king = state.kingSquare(defender);
  if (king.isPieceStand() || !state.hasEffectAt(alt(defender), king)) return PDP::NoCheckmate();
  if (!table) return PDP(1, 1);
  setUp(state, key, path, limit, lastMove);
  try {
    Search search(*this, *work);
    for (int run = 0; run < 2; ++run) {
      if (defender == WHITE) search.defense<BLACK>();
      else search.defense<WHITE>();
      // Proven on part of the escapes: once more with all of them.
      const DfpnTableEntry& e = work->nodes[0].entry;
      if (e.isSolved() || e.allDefenses == 0 || work->nodes[0].loop) break;
    }
  } catch (const OutOfWorkArea&) {
    return PDP(1, 1);
  }
  const DfpnNode& root = work->nodes[0];
  const PDP r = root.entry.numbers;
  if (r == PDP::NoEscape() && isPawnDrop(lastMove)) return PDP::PawnCheckmate();
  if (rootOnLoop(path)) return PDP::LoopDetection();
  return r;
}

ProofDisproofPair Dfpn::findCheckmateMove(const state::NumEffectState& state, const hash::HashKey& key,
                                          search::MovePathHash path, uint64_t limit, Move& bestMove,
                                          PieceStand& proofPieces, Move lastMove) {
  nodeCount = 0;
  stopped = false;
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
  if (rootOnLoop(path)) return PDP::LoopDetection();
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
  stopped = false;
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
  // A replay cut short by the stop may be tried again.
  if (Store && !stopped) {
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
  // The path map knows it until the next search empties the map; the
  // table keeps it.
  if (work) {
    if (uint32_t* slot = work->boardSlot(key, true)) {
      DfpnPathEntry* r = work->findRecord(key);
      if (!r) r = work->addRecord(*slot, key, 0);
      if (r) {
        r->distance = std::min(r->distance, 0);
        r->onPath = true;
      }
    }
  }
  if (table) table->storeHistoryPosition(key, whiteHand);
}

int Dfpn::pathDistance(const hash::HashKey& key) const {
  if (!work) return -1;
  const DfpnPathEntry* r = work->findRecord(key);
  return r ? r->distance : -1;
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
