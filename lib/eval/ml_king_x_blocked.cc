/*
 * Scores how closed the columns beside each king are, and the empty squares around a king in its
 * back-rank corner. KingView puts a king in its owner's frame, and KingXBlockedSlots turns that
 * view into lookups for three terms. Their eval functions write one value per king, WHITE's
 * negated, while KingXBlocked::evalWithUpdate keeps the sum of all three in such a pair. The
 * remaining two terms return one total, computed afresh from the position.
 */
#include "eval/ml_king_x_blocked.h"

#include "state/num_effect_state.h"

namespace kiv::eval::ml {

StageValues KingXBlocked::table_[10];
StageValues KingXBlockedY::table_[90];
StageValues KingXBothBlocked::first_[5];
StageValues KingXBothBlocked::second_[45];
StageValues KingXBlockedSide::first_[80];
StageValues KingXBlockedSide::second_[720];
StageValues AnagumaEmpty::table_[4];

namespace {
// 0x29 contains UL and L, 0x94 contains UR and R, and their union 0xbd leaves out U, so the square
// straight ahead has no say in whether a column is closed.
constexpr unsigned LEFT_COLUMN = 0x29, RIGHT_COLUMN = 0x94, BOTH_COLUMNS = 0xbd;
constexpr unsigned UL = 1, U = 2, UR = 4, L = 8, R = 16;

// The king of P in its owner's frame: file X, rank Y, folded file f and the
// liberty bits of its neighbours.
struct KingView {
  int X, Y, f;
  unsigned liberties;
  KingView(const state::NumEffectState& state, Player p) {
    const Position k = state.kingSquare(p).forBlack(p);
    X = k.x();
    Y = k.y();
    // The fold gives 0 on either edge file and 4 on file 5; file 7 becomes min(6, 2) = 2.
    f = std::min(X - 1, 9 - X);
    liberties = state.kingNeighbourInfo(p).liberties();
  }
  bool leftClosed() const { return (liberties & LEFT_COLUMN) == 0; }
  bool rightClosed() const { return (liberties & RIGHT_COLUMN) == 0; }
  // File 5 goes with the low files, so its left column counts as the centre one and the two tests
  // never pick the same column.
  bool centreClosed() const { return X <= 5 ? leftClosed() : rightClosed(); }
  bool edgeClosed() const { return X <= 5 ? rightClosed() : leftClosed(); }
};

template <class Part>
void perKing(const state::NumEffectState& state, StageValues out[2], Part part) {
  out[0] = part(KingView(state, BLACK));
  out[1] = -part(KingView(state, WHITE));
}
}  // namespace

class KingXBlockedSlots {
 public:
  static StageValues blocked(const KingView& k) {
    StageValues v;
    if (k.centreClosed()) v += KingXBlocked::table_[k.f];
    if (k.edgeClosed()) v += KingXBlocked::table_[5 + k.f];
    return v;
  }
  static StageValues blockedY(const KingView& k) {
    StageValues v;
    // A king on file 3, rank 9 has f = 2, so a closed centre column reads 9 * 2 + 8 = 26 and a
    // closed edge column 9 * 7 + 8 = 71. Both can apply at once.
    if (k.centreClosed()) v += KingXBlockedY::table_[9 * k.f + (k.Y - 1)];
    if (k.edgeClosed()) v += KingXBlockedY::table_[9 * (5 + k.f) + (k.Y - 1)];
    return v;
  }
  static StageValues both(const KingView& k) {
    if (k.liberties & BOTH_COLUMNS) return StageValues();
    // Here the rank is the outer index, unlike in blockedY: file 3, rank 9 reads 5 * 8 + 2 = 42.
    return KingXBothBlocked::first_[k.f] + KingXBothBlocked::second_[5 * (k.Y - 1) + k.f];
  }
  static StageValues slot(const KingView& k) { return blocked(k) + blockedY(k) + both(k); }
};

void KingXBlocked::setUp(const Weights& w, int stage) { setStageLane(table_, 10, w, stage); }
void KingXBlockedY::setUp(const Weights& w, int stage) { setStageLane(table_, 90, w, stage); }
void KingXBothBlocked::setUp(const Weights& w) { setAllStages(first_, 5, w); }
void KingXBothBlocked::setUp2(const Weights& w) { setAllStages(second_, 45, w); }
void KingXBlockedSide::setUp(const Weights& w) { setAllStages(first_, 80, w); }
void KingXBlockedSide::setUp2(const Weights& w) {
  setAllStages(second_, 720, w);
  // Folding first_ in saves eval a lookup per closed column, and it requires setUp to have run
  // before. For k = 3, y = 8 and f = 2, second_[177] takes first_[17].
  for (int k = 0; k < 16; ++k)
    for (int f = 0; f < 5; ++f)
      for (int y = 0; y < 9; ++y) second_[45 * k + 5 * y + f] += first_[5 * k + f];
}
void AnagumaEmpty::setUp(const Weights& w, int stage) { setStageLane(table_, 4, w, stage); }

void KingXBlocked::eval(const state::NumEffectState& state, StageValues out[2]) {
  perKing(state, out, KingXBlockedSlots::blocked);
}
void KingXBlockedY::eval(const state::NumEffectState& state, StageValues out[2]) {
  perKing(state, out, KingXBlockedSlots::blockedY);
}
void KingXBothBlocked::eval(const state::NumEffectState& state, StageValues out[2]) {
  perKing(state, out, KingXBlockedSlots::both);
}

void KingXBlocked::evalWithUpdate(const state::NumEffectState& state, Move moved, StageValues slots[2]) {
  BoardMask changed = state.changedEffectsOf(BLACK);
  changed.merge(state.changedEffectsOf(WHITE));
  if (!moved.from().isPieceStand()) changed.set(moved.from());
  changed.set(moved.to());
  for (Player p : {BLACK, WHITE}) {
    // A king whose 3x3 area saw no changed effect and neither end of the move keeps its slot. The
    // slots must therefore already hold the three-term sum for the position before the move.
    if (!changed.intersects(boardMaskTable3x3().mask(state.kingSquare(p)))) continue;
    const StageValues v = KingXBlockedSlots::slot(KingView(state, p));
    slots[playerToIndex(p)] = p == BLACK ? v : -v;
  }
}

StageValues KingXBlockedSide::eval(const state::NumEffectState& state) {
  StageValues result;
  for (Player p : {BLACK, WHITE}) {
    const KingView k(state, p);
    const unsigned b = k.liberties;
    StageValues v;
    const int base = 5 * (k.Y - 1) + k.f;
    if (k.leftClosed()) {
      // The low bit says whether the closed column faces the centre, and the others mark squares
      // that are not liberties; the right column below uses the mirrored squares. On file 3 with R
      // free but UR and U not, c is 0 + 4 + 2 + 1 = 7.
      const int c = 8 * !(b & R) + 4 * !(b & UR) + 2 * !(b & U) + (k.X <= 5);
      v += second_[45 * c + base];
    }
    if (k.rightClosed()) {
      const int c = 8 * !(b & L) + 4 * !(b & UL) + 2 * !(b & U) + (k.X >= 6);
      v += second_[45 * c + base];
    }
    result += signedFor(p, v);
  }
  return result;
}

StageValues AnagumaEmpty::eval(const state::NumEffectState& state) {
  StageValues result;
  for (Player p : {BLACK, WHITE}) {
    const Position k = state.kingSquare(p).forBlack(p);
    if (k.y() != 9 || (k.x() != 1 && k.x() != 9)) continue;
    const int inner = k.x() == 1 ? 2 : 8;
    // Squares are named in the owner's frame and turned back to board coordinates here, so one set
    // of corner tests serves both players.
    auto empty = [&](int x, int y) { return state.pieceAt(Position(x, y).forBlack(p)).isEmpty(); };
    StageValues v;
    if (empty(k.x(), 8)) v += table_[2];
    if (empty(inner, 8)) v += table_[3];
    if (empty(inner, 9)) v += table_[1];
    result += signedFor(p, v);
  }
  return result;
}

}  // namespace kiv::eval::ml
