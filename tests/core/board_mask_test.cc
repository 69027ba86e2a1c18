/*
 * Tests the board bit mask, the precomputed area tables made of such masks, and the per-piece move
 * classes. Masks are first checked for layout, set operations and printing. The table tests then
 * rebuild each expected entry from a simple rule and compare it square by square or type by type,
 * with a few literal values as a cross-check on the rule itself. Squares are scanned over 0..10 in
 * both directions, so that the edge ring around the board is covered as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/board_mask.h"
#include "core/tables.h"

namespace kiv {
namespace {

int countSquares(const BoardMask& m) {
  int n = 0;
  for (int x = 0; x <= 10; ++x)
    for (int y = 0; y <= 10; ++y) n += m.test(Position(x, y));
  return n;
}

// A default-constructed mask is not empty: its first word is all ones. Code that builds up a set
// has to call clear() first, as the tests here do.
bool isDefault(const BoardMask& m) { return m.word(0) == ~uint64_t(0) && m.word(1) == 0 && m.word(2) == 0; }

TEST(BoardMask, SquareIndices) {
  EXPECT_EQ(BoardMask::index(Position(1, 1)), 14u);
  EXPECT_EQ(BoardMask::index(Position(9, 9)), 118u);
  EXPECT_EQ(BoardMask::index(Position(10, 10)), 131u);
  // Every square of the board and its edge has its own bit.
  for (int x = 0; x <= 10; ++x)
    for (int y = 0; y <= 10; ++y) {
      BoardMask m;
      m.clear();
      m.set(Position(x, y));
      ASSERT_EQ(countSquares(m), 1) << x << " " << y;
      // Each file takes 12 bits, so (9,9) is 108 + 9 + 1 = 118 and (10,10) is 131, which is bit 3
      // of the third 64-bit word.
      ASSERT_EQ(BoardMask::index(Position(x, y)), unsigned(12 * x + y + 1));
    }
  BoardMask corner;
  corner.clear();
  corner.set(Position(10, 10));
  EXPECT_EQ(corner.word(0), 0u);
  EXPECT_EQ(corner.word(1), 0u);
  EXPECT_EQ(corner.word(2), uint64_t(1) << (131 - 128));
}

TEST(BoardMask, SetOperations) {
  BoardMask d;
  EXPECT_TRUE(isDefault(d));
  BoardMask a, b;
  a.clear(), b.clear();
  EXPECT_FALSE(a.intersects(b));
  a.set(Position(1, 1));
  b.set(Position(9, 9));
  EXPECT_FALSE(a.intersects(b));
  // (1,1), (9,9) and (10,10) have indices 14, 118 and 131, one in each word, so merge and
  // intersects are exercised on all three.
  b.set(Position(10, 10));
  a.merge(b);
  EXPECT_TRUE(a.test(Position(1, 1)) && a.test(Position(9, 9)) && a.test(Position(10, 10)));
  EXPECT_TRUE(a.intersects(b));
  BoardMask c;
  c.clear();
  c.set(Position(10, 10));
  EXPECT_TRUE(c.intersects(a));
}

TEST(BoardMask, Print) {
  BoardMask m;
  m.clear();
  // Rows run from rank 1 down and columns from file 9 to file 1, so (9,1) is the first character
  // and (1,9) the last.
  m.set(Position(9, 1));
  m.set(Position(1, 9));
  m.set(Position(10, 5));  // edge squares are not shown
  std::ostringstream os;
  BoardMask::print(os, m);
  EXPECT_EQ(os.str(),
            "100000000\n000000000\n000000000\n000000000\n000000000\n000000000\n000000000\n000000000\n000000001\n");
}

// Oracle: the rectangle of the table's rule, square by square.
template <typename Table>
void expectAreas(const Table& table, int fileLow, int fileHigh, int rankLow, int rankHigh, bool shiftInward) {
  // Entries for off-board squares must keep the default mask, so they are compared as such and
  // skipped.
  for (unsigned i = 0; i < Position::SIZE; ++i) {
    const Position p = Position::makeDirect(i);
    if (!p.isOnBoard()) {
      ASSERT_TRUE(isDefault(table.masks[i])) << i;
      continue;
    }
    int cx = p.x(), cy = p.y();
    // Clamping keeps the full rectangle on the board. For files -2..2 the centre is held to 3..7,
    // and for ranks -1..1 to 2..8. Without the shift, the part beyond the border is cut off
    // instead.
    if (shiftInward) cx = std::clamp(cx, 1 - fileLow, 9 - fileHigh), cy = std::clamp(cy, 1 - rankLow, 9 - rankHigh);
    for (int x = 0; x <= 10; ++x)
      for (int y = 0; y <= 10; ++y) {
        const bool in = x >= 1 && x <= 9 && y >= 1 && y <= 9 && x - cx >= fileLow && x - cx <= fileHigh &&
                        y - cy >= rankLow && y - cy <= rankHigh;
        ASSERT_EQ(table.masks[i].test(Position(x, y)), in) << p << " " << x << " " << y;
      }
  }
}

TEST(BoardMaskTables, Areas) {
  expectAreas(boardMaskTable5x5(), -2, 2, -2, 2, false);
  expectAreas(boardMaskTable3x3(), -1, 1, -1, 1, false);
  expectAreas(boardMaskTable5x3(), -2, 2, -1, 1, true);
  // At the corner, 5x5 is cut to files 1-3 and ranks 1-3, or 9 squares. The shifted 5x3 area keeps
  // its 15 squares because (1,1) uses the centre (3,2).
  EXPECT_EQ(countSquares(boardMaskTable5x5().mask(Position(1, 1))), 9);
  EXPECT_EQ(countSquares(boardMaskTable5x5().mask(Position(5, 5))), 25);
  EXPECT_EQ(countSquares(boardMaskTable3x3().mask(Position(9, 5))), 6);
  EXPECT_EQ(boardMaskTable5x3().mask(Position(1, 1)), boardMaskTable5x3().mask(Position(3, 2)));
  EXPECT_EQ(countSquares(boardMaskTable5x3().mask(Position(1, 1))), 15);
}

TEST(PtypeOMoveClasses, Values) {
  const PtypeOMoveClasses& c = ptypeOMoveClasses();
  // Oracle: the classes from the piece-type table's move directions.
  for (int t = PPAWN; t <= ROOK; ++t) {
    const Ptype p = static_cast<Ptype>(t);
    auto can = [&](Direction d) { return ptypeTable.canMove(p, d); };
    // Directions are seen from the owner's side, so both colours share the low bits and WHITE adds
    // 0x80. A bishop's long diagonal sets the forward and backward diagonal bits together. SILVER,
    // for example, is 0x10 + 0x08 + 0x02 = 0x1A.
    uint8_t v = 0;
    if (can(UUL) || can(UUR)) v |= 0x01;
    if (can(DL) || can(DR)) v |= 0x02;
    if (can(L) || can(R) || can(D) || can(LONG_L) || can(LONG_D)) v |= 0x04;
    if (can(UL) || can(UR)) v |= 0x08;
    if (can(U) || can(LONG_U)) v |= 0x10;
    if (can(LONG_U)) v |= 0x20;
    if (can(LONG_UL)) v |= 0x08 | 0x02;
    EXPECT_EQ(c[newPtypeO(BLACK, p)], v) << p;
    EXPECT_EQ(c[newPtypeO(WHITE, p)], v | 0x80) << p;
  }
  EXPECT_EQ(c[PTYPEO_EMPTY], 0);
  EXPECT_EQ(c[PTYPEO_EDGE], 0x80);
  EXPECT_EQ(c.classes[0], 0);
  EXPECT_EQ(c.classes[17], 0);
  EXPECT_EQ(c[newPtypeO(BLACK, ROOK)], 0x34);
  EXPECT_EQ(c[newPtypeO(BLACK, PROOK)], 0x3E);
  EXPECT_EQ(c[newPtypeO(BLACK, PBISHOP)], 0x1E);
  EXPECT_EQ(c[newPtypeO(BLACK, SILVER)], 0x1A);
  EXPECT_EQ(c[newPtypeO(WHITE, KNIGHT)], 0x81);
}

}  // namespace
}  // namespace kiv
