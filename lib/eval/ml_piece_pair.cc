/*
 * Scores pairs of neighbouring or knight-distance pieces, either from scratch or by correcting the
 * previous score after a move. A pair becomes up to three signed weight numbers (plain, file and
 * rank), tabulated once per process; the sign carries the side, so one weight serves both players.
 * setUp copies the weights, clears the forbidden ones and folds the rest into two value tables for
 * the incremental update, while the full evaluation looks weights up through the index tables. The
 * value tables are shared and written without a lock, so setUp has to finish before any thread
 * evaluates.
 */
#include "eval/ml_piece_pair.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "state/num_effect_state.h"

namespace kiv::eval::ml {

// One file is 16 and one rank is 1, so 14 means a file up and two ranks back, a knight's jump.
const int PiecePair::offsets[DIRECTIONS] = {14, 15, 16, 17, 18, 1, -14, -15, -16, -17, -18, -1};

namespace {
int8_t directionTable[512];
PiecePair::IndexTable plainTable;
PiecePair::IndexTable xTables[9], yTables[9];
int32_t xValues[9][32][PiecePair::DIRECTIONS][32], yValues[9][32][PiecePair::DIRECTIONS][32];
std::once_flag built;

// Start of the plain block {i, j}, i <= j (slot s is start + s).
int plainStart(int i, int j) {
  // Slots count from 1: the first block uses 1 to 11, and the next starts at 11, so its slot 1 is
  // weight 12. Weight 0 thus stays free to mean nothing.
  int start = 0;
  for (int a = PPAWN; a <= ROOK; ++a)
    for (int b = a; b <= ROOK; ++b) {
      if (a == i && b == j) return start;
      start += a == b ? 11 : 13;
    }
  return -1;
}
// Five folded files times five relations give 25 slots for an ordered pair of kinds.
int fileIndex(int a, int b, int slot) { return 1338 + 25 * (14 * (a - 2) + (b - 2)) + slot; }
int rankIndex(int a, int b, int slot) { return 6239 + 36 * (14 * (a - 2) + (b - 2)) + slot; }

struct Placed {
  Player owner;
  Ptype type;
  int x, y;
};
enum Relation { KNIGHT_JUMP, DIAGONAL, SIDE, VERTICAL };
// Holds only for squares that are one of the twelve directions apart: a rank difference of 2 is
// then a knight's jump, and whatever is left over is vertical.
Relation relationOf(const Placed& a, const Placed& b) {
  const int dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
  if (dy == 2) return KNIGHT_JUMP;
  if (dx == 1) return dy == 1 ? DIAGONAL : SIDE;
  return VERTICAL;
}

struct Indexes {
  int plain = 0, file = 0, rank = 0;
};

// The three signed indexes of two placed pieces next to each other.
Indexes indexesOf(Placed a, Placed b) {
  Indexes out;
  if (a.owner != b.owner) {
    const Placed& bl = a.owner == BLACK ? a : b;
    const Placed& wh = a.owner == BLACK ? b : a;
    const Relation r = relationOf(a, b);
    const bool above = wh.y < bl.y;
    int slot = r == KNIGHT_JUMP ? (above ? 7 : 8)
             : r == DIAGONAL    ? (above ? 9 : 10)
             : r == SIDE        ? 11
                                : (above ? 12 : 13);
    if (bl.type == wh.type) {
      // Turning the board and swapping colours maps such a pair onto the same slot, so a score
      // that must change sign there can only be 0.
      out.plain = plainStart(bl.type, bl.type) + slot - 2;  // slots 5-11, cleared by sanitize
    } else if (bl.type < wh.type) {
      out.plain = plainStart(bl.type, wh.type) + slot;
    } else {
      // The same slot as for the colour-swapped pair, negated, which keeps the score antisymmetric
      // between the players.
      out.plain = -(plainStart(wh.type, bl.type) + slot);
    }
    // Opposite owners have no file or rank weight; both indexes stay 0.
    return out;
  }
  const bool white = a.owner == WHITE;
  // WHITE's pair is turned to BLACK's view on the local copies; the three indexes are negated at
  // the end to make up for it.
  if (white)
    for (Placed* p : {&a, &b}) {
      p->x = 10 - p->x;
      p->y = 10 - p->y;
    }
  const Relation r = relationOf(a, b);
  if (a.type == b.type) {
    out.plain = plainStart(a.type, a.type) + 1 + r;
  } else {
    const Placed& lo = a.type < b.type ? a : b;
    const Placed& hi = a.type < b.type ? b : a;
    const bool below = hi.y > lo.y;
    const int slot = r == KNIGHT_JUMP ? (below ? 1 : 2) : r == DIAGONAL ? (below ? 3 : 4) : r == SIDE ? 5 : 6;
    out.plain = plainStart(lo.type, hi.type) + slot;
  }
  const int c = r == KNIGHT_JUMP ? 1 : r == DIAGONAL ? 2 : 3;
  if (a.x != b.x) {
    const Placed *inner, *other;
    int m;
    // The file is folded at the centre and taken from the piece nearer to it: files 4 and 5 give m
    // = 5 with file 5 as inner, and files 6 and 7 give m = 10 - 6 = 4 with file 6 as inner.
    if (std::max(a.x, b.x) <= 5) {
      m = std::max(a.x, b.x);
      inner = a.x == m ? &a : &b;
    } else {
      m = 10 - std::min(a.x, b.x);
      inner = a.x < b.x ? &a : &b;
    }
    other = inner == &a ? &b : &a;
    out.file = fileIndex(inner->type, other->type, 5 * (m - 1) + c);
  } else {
    const int m = std::min(a.x, 10 - a.x);
    const Placed& larger = a.type >= b.type ? a : b;
    const Placed& smaller = a.type >= b.type ? b : a;
    // Two pieces of one kind on a file have no larger one, so they share slot 5.
    const bool largerAbove = a.type != b.type && larger.y < smaller.y;
    out.file = fileIndex(larger.type, smaller.type, 5 * (m - 1) + (largerAbove ? 4 : 5));
  }
  if (a.y != b.y) {
    const Placed& upper = a.y < b.y ? a : b;
    const Placed& lower = a.y < b.y ? b : a;
    out.rank = rankIndex(upper.type, lower.type, 4 * (upper.y - 1) + (r == KNIGHT_JUMP ? 1 : r == DIAGONAL ? 2 : 4));
  } else {
    const int larger = std::max(a.type, b.type), smaller = std::min(a.type, b.type);
    out.rank = rankIndex(larger, smaller, 4 * (a.y - 1) + 3);
  }
  if (white) {
    out.plain = -out.plain;
    out.file = -out.file;
    out.rank = -out.rank;
  }
  return out;
}

int weightOf(const Weights& w, int k) { return k > 0 ? w.value(k) : k < 0 ? -w.value(-k) : 0; }

void build() {
  std::fill(std::begin(directionTable), std::end(directionTable), int8_t(-1));
  for (int d = 0; d < PiecePair::DIRECTIONS; ++d) directionTable[PiecePair::offsets[d] + 256] = static_cast<int8_t>(d);
  for (int d = 0; d < PiecePair::DIRECTIONS; ++d) {
    // Adding 8 rounds to the nearest file: 14 gives 22 >> 4 = 1 and dy = -2, while -14 gives -6 >>
    // 4 = -1 and dy = 2.
    const int dx = (PiecePair::offsets[d] + 8) >> 4, dy = PiecePair::offsets[d] - 16 * dx;
    for (int a = 0; a < 32; ++a)
      for (int b = 0; b < 32; ++b) {
        const PtypeO oa = PtypeO(a - 16), ob = PtypeO(b - 16);
        if (!isPiece(getPtype(oa)) || !isPiece(getPtype(ob)) || !isValidPtypeO(a - 16) || !isValidPtypeO(b - 16))
          continue;
        auto at = [&](int x, int y) -> Indexes {
          // The partner stands at the anchor minus the offset. A partner off the board yields
          // index 0, which adds nothing.
          const int px = x - dx, py = y - dy;
          if (px < 1 || px > 9 || py < 1 || py > 9) return {};
          return indexesOf({getOwner(oa), getPtype(oa), x, y}, {getOwner(ob), getPtype(ob), px, py});
        };
        // From the centre square every direction stays on the board. File indexes do not depend on
        // the anchor's rank, nor rank indexes on its file, so one line through the centre covers
        // each.
        plainTable[d][a][b] = static_cast<int16_t>(at(5, 5).plain);
        for (int i = 1; i <= 9; ++i) {
          xTables[i - 1][d][a][b] = static_cast<int16_t>(at(i, 5).file);
          yTables[i - 1][d][a][b] = static_cast<int16_t>(at(5, i).rank);
        }
      }
  }
}

// Never destroyed, as search threads may still evaluate while the process
// ends.
Weights& keptWeights() {
  static Weights& w = *new Weights(PiecePair::DIMENSION);
  return w;
}

int pairValue(Position t, int anchor, int d, int partner) {
  return xValues[t.x() - 1][anchor][d][partner] + yValues[t.y() - 1][anchor][d][partner];
}
int around(const state::NumEffectState& state, Position t, int anchor) {
  int sum = 0;
  // Empty squares index the rows of non-pieces, which are 0, so no test for a piece is needed.
  for (int d = 0; d < PiecePair::DIRECTIONS; ++d)
    sum += pairValue(t, anchor, d, ptypeOIndex(state.pieceAt(t - Offset(PiecePair::offsets[d])).ptypeO()));
  return sum;
}
}  // namespace

void PiecePair::init() { std::call_once(built, build); }

int PiecePair::directionOf(int difference) {
  init();
  return difference < -256 || difference > 255 ? -1 : directionTable[difference + 256];
}
int PiecePair::plainIndex(int d, PtypeO a, PtypeO b) {
  init();
  return plainTable[d][ptypeOIndex(a)][ptypeOIndex(b)];
}
int PiecePair::xIndex(int x, int d, PtypeO a, PtypeO b) {
  init();
  return xTables[x - 1][d][ptypeOIndex(a)][ptypeOIndex(b)];
}
int PiecePair::yIndex(int y, int d, PtypeO a, PtypeO b) {
  init();
  return yTables[y - 1][d][ptypeOIndex(a)][ptypeOIndex(b)];
}

void PiecePair::sanitize(Weights& w) {
  init();
  w.setValue(0, 0);
  for (int d = 0; d < DIRECTIONS; ++d)
    for (int k = PPAWN; k <= ROOK; ++k) {
      const int b = ptypeOIndex(newPtypeO(BLACK, Ptype(k))), wh = ptypeOIndex(newPtypeO(WHITE, Ptype(k)));
      w.setValue(std::abs(plainTable[d][b][wh]), 0);
      w.setValue(std::abs(plainTable[d][wh][b]), 0);
    }
}

void PiecePair::compile(const Weights& w) {
  init();
  for (int d = 0; d < DIRECTIONS; ++d)
    for (int a = 0; a < 32; ++a)
      for (int b = 0; b < 32; ++b)
        for (int i = 0; i < 9; ++i) {
          // The plain weight is folded into the file table, so a pair costs two lookups instead of
          // three.
          xValues[i][a][d][b] = weightOf(w, plainTable[d][a][b]) + weightOf(w, xTables[i][d][a][b]);
          yValues[i][a][d][b] = weightOf(w, yTables[i][d][a][b]);
        }
}

void PiecePair::setUp(const Weights& w) {
  init();
  Weights& kept = keptWeights();
  for (unsigned i = 0; i < DIMENSION; ++i) kept.setValue(i, w.value(i));
  // Has to come before compile, or the forbidden weights would end up in the value tables.
  sanitize(kept);
  compile(kept);
}

const Weights& PiecePair::weights() { return keptWeights(); }

int PiecePair::eval(const state::NumEffectState& state, const Weights& w) {
  init();
  int total = 0;
  for (int num = 0; num < 40; ++num) {
    const Piece p = state.pieceOf(num);
    if (!p.isOnBoard()) continue;
    const int partner = ptypeOIndex(p.ptypeO());
    for (int d = 0; d < DIRECTIONS; ++d) {
      const Position t = p.square() + Offset(offsets[d]);
      const Piece q = state.pieceAt(t);
      if (!q.isPiece()) continue;
      const int anchor = ptypeOIndex(q.ptypeO());
      total += weightOf(w, plainTable[d][anchor][partner]) + weightOf(w, xTables[t.x() - 1][d][anchor][partner]) +
               weightOf(w, yTables[t.y() - 1][d][anchor][partner]);
    }
  }
  // Each pair was met from both ends with the same indexes, so the total is even and the division
  // exact.
  return total / 2;
}

int PiecePair::evalWithUpdate(const state::NumEffectState& after, Move m, int value) {
  const Position from = m.from(), to = m.to();
  const int moved = ptypeOIndex(m.ptypeO()), old = ptypeOIndex(m.oldPtypeO());
  const int captured = m.isCapture() ? ptypeOIndex(m.capturePtypeO()) : 0;
  // The board is already the one after the move, so this also takes off a pair of the old piece
  // with the moved piece on `to`, which never existed; it is added back below.
  if (!m.isDrop()) value -= around(after, from, old);
  value += around(after, to, moved);
  if (captured) value -= around(after, to, captured);
  if (!m.isDrop()) {
    const int e = directionTable[to.index() - from.index() + 256];
    // When `from` and `to` are neighbours, the first line restores that false pair. The second
    // removes the real pair of mover and captured piece, which the sums above missed because
    // `from` is now empty.
    if (e >= 0) {
      value += pairValue(to, moved, e, old);
      if (captured) value -= pairValue(to, captured, e, old);
    }
  }
  return value;
}

}  // namespace kiv::eval::ml
