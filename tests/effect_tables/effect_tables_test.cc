/*
 * Checks the precomputed effect tables with hand-worked entries, against freshly built copies and
 * against ptypeTable. Entries are keyed by (dx, dy), the step from a piece to the centre of a 3x3
 * block, with negative dy forward for BLACK. The masks lose a bit for a block square the piece
 * covers, the long-effect tables hold lines running through the block, and the reach table tells
 * whether the piece gets to the block at all. The tests only read the global tables, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

#include "core/tables.h"
#include "effect_tables/king8_direction_table.h"
#include "effect_tables/long_effect_table.h"
#include "effect_tables/reach_table.h"

namespace kiv {
namespace {

const LongEffectTable& let() { return longEffectTable(); }
int idx(int dx, int dy) { return relativeIndex(dx, dy); }
std::string text(const LongEffect& e) {
  std::ostringstream os;
  os << e;
  return os.str();
}

TEST(LongEffectTable, NeighbourMaskRows) {
  struct Case { Ptype p; int dx, dy; unsigned mask; };
  // PAWN with the centre two ahead covers only the near middle square, so 0xFF loses 0x40 and
  // gives 0xBF; GOLD covers the whole near row and loses 0xE0. LANCE next to the centre loses
  // 0x02, the square behind the centre, but from two away its mask stays 0xFF because longEffects
  // holds that line.
  const Case cases[] = {
      {GOLD, 0, -2, 0x1F},  {PAWN, 0, -2, 0xBF}, {KNIGHT, 0, -3, 0x5F}, {LANCE, 0, -1, 0xFD},
      {ROOK, 0, -1, 0x5D},  {ROOK, 0, -2, 0xFF}, {BISHOP, 1, -1, 0xFE}, {LANCE, 0, -2, 0xFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(let().neighbourMask[c.p][idx(c.dx, c.dy)], c.mask) << c.p << " " << c.dx << "," << c.dy;
  for (int t = PPAWN; t <= ROOK; ++t) EXPECT_EQ(let().neighbourMask[t][idx(0, 0)], 0xFF) << t;
  // Non-pieces have 0 everywhere, unlike a piece that covers nothing, whose mask is 0xFF.
  for (int i = 0; i < RELATIVE_INDEX_SIZE; ++i) {
    EXPECT_EQ(let().neighbourMask[PTYPE_EMPTY][i], 0);
    EXPECT_EQ(let().neighbourMask[PTYPE_EDGE][i], 0);
  }
}

TEST(LongEffectTable, LongEntries) {
  // The offset is dx * 16 + dy from the centre to the first block square on the line, and the
  // bytes are the mask bits along the line, ended by a zero byte that is not printed.
  EXPECT_EQ(text(let().longEffects[ROOK][idx(0, -3)]), "LongEffect(offset(1),[0x40,0x2,])");
  EXPECT_EQ(text(let().longEffects[LANCE][idx(0, -2)]), "LongEffect(offset(1),[0x40,0x2,])");
  EXPECT_EQ(text(let().longEffects[BISHOP][idx(2, -2)]), "LongEffect(offset(-15),[0x80,0x1,])");
  EXPECT_EQ(text(let().longEffects[BISHOP][idx(1, -2)]), "LongEffect(offset(1),[0x40,0x8,])");
  EXPECT_EQ(text(LongEffect{}), "LongEffect(offset(0),[])");

  // A rook diagonally next to the centre runs along two sides of the block, so one entry is not
  // enough. From (1, 1) the first line enters at (-1, 0) from the centre, offset -16, and the
  // second goes to rookDiagonalEffects with a zero offset.
  const LongEffect first = let().longEffects[ROOK][idx(1, 1)];
  const LongEffect second = let().rookDiagonalEffects[idx(1, 1)];
  EXPECT_EQ(first, (LongEffect{-16, {0x10, 0x80, 0}}));
  EXPECT_EQ(second, (LongEffect{0, {0x02, 0x01, 0}}));
  EXPECT_EQ(let().longEffects[PROOK][idx(1, 1)], first);

  for (Ptype p : {PAWN, KNIGHT, SILVER, GOLD, KING, PPAWN, PLANCE, PKNIGHT, PSILVER})
    for (int i = 0; i < RELATIVE_INDEX_SIZE; ++i) EXPECT_EQ(let().longEffects[p][i], LongEffect{}) << p << " " << i;
  int nonZero = 0;
  for (int dx = -8; dx <= 8; ++dx)
    for (int dy = -8; dy <= 8; ++dy) {
      const bool diagonal = std::abs(dx) == 1 && std::abs(dy) == 1;
      EXPECT_EQ(!(let().rookDiagonalEffects[idx(dx, dy)] == LongEffect{}), diagonal) << dx << "," << dy;
      // Counts the expected entries, not the stored ones; the check above ties the two together.
      nonZero += diagonal;
    }
  EXPECT_EQ(nonZero, 4);
}

// Every entry must be what a fresh build computes (no later static
// initialisation may have touched the global tables).
TEST(LongEffectTable, GlobalEqualsFreshBuild) {
  auto fresh = std::make_unique<LongEffectTable>();
  EXPECT_EQ(std::memcmp(fresh.get(), &let(), sizeof(LongEffectTable)), 0);
  auto reach = std::make_unique<effect::ReachTable>();
  EXPECT_EQ(std::memcmp(reach.get(), &effect::reachTable(), sizeof(effect::ReachTable)), 0);
}

TEST(ReachTable, TellingEntries) {
  const auto& rt = effect::reachTable();
  const PtypeO bp = newPtypeO(BLACK, PAWN);
  for (int dx = -8; dx <= 8; ++dx)
    for (int dy = -8; dy <= 8; ++dy) {
      // The pawn covers only (0, -1). A block holds that square when its centre is at most one
      // away on both axes, hence dy from -2 to 0.
      const bool expected = std::abs(dx) <= 1 && dy >= -2 && dy <= 0;
      EXPECT_EQ(rt.entry(bp, idx(dx, dy)).direct, expected) << dx << "," << dy;
      EXPECT_TRUE(rt.entry(bp, idx(dx, dy)).longOffset.zero());
    }
  struct Case { Ptype p; int dx, dy; bool direct; int longOffset; };
  // longOffset is the nearest block square on the line, as dx * 16 + dy. For ROOK at (8, -1) that
  // is (7, 0), or 112; for BISHOP at (6, -8) it is (7, -7), or 112 - 7 = 105.
  const Case cases[] = {
      {LANCE, 0, -5, false, -4}, {LANCE, 1, -8, false, -7}, {ROOK, 8, -1, false, 112},
      {ROOK, 1, 1, true, 16},    {BISHOP, 6, -8, false, 105}, {BISHOP, 0, -2, true, 15},
  };
  for (const Case& c : cases) {
    const auto& e = rt.entry(newPtypeO(BLACK, c.p), idx(c.dx, c.dy));
    EXPECT_EQ(e.direct, c.direct) << c.p;
    EXPECT_EQ(e.longOffset.intValue(), c.longOffset) << c.p;
  }
}

TEST(ReachTable, WhiteMirrorsBlackAndMatchesEffects) {
  const auto& rt = effect::reachTable();
  for (int t = 0; t < PTYPE_SIZE; ++t) {
    const Ptype p = static_cast<Ptype>(t);
    for (int dx = -8; dx <= 8; ++dx)
      for (int dy = -8; dy <= 8; ++dy) {
        const auto& b = rt.entry(newPtypeO(BLACK, p), idx(dx, dy));
        // Turning the board by 180 degrees negates both coordinates, and so the long offset as
        // well; a zero offset stays zero.
        const auto& w = rt.entry(newPtypeO(WHITE, p), idx(-dx, -dy));
        ASSERT_EQ(b.direct, w.direct);
        ASSERT_EQ(b.longOffset.intValue(), -w.longOffset.intValue());
        // On an empty board the piece reaches the 3x3 block around d exactly
        // when one of its squares is in the piece's effect.
        bool reaches = false, step = false;
        for (int ex = -1; ex <= 1; ++ex)
          for (int ey = -1; ey <= 1; ++ey) {
            // dx + ex can reach 9, so hasEffect is asked with plain coordinates before an index is
            // formed for getEffect.
            const int e = ptypeTable.hasEffect(newPtypeO(BLACK, p), dx + ex, dy + ey)
                              ? ptypeTable.getEffect(newPtypeO(BLACK, p), idx(dx + ex, dy + ey))
                              : 0;
            reaches |= e != 0;
            // The low bit marks a square reached by a single step, which long pieces also have on
            // adjacent squares.
            step |= (e & 1) != 0;
          }
        ASSERT_EQ(b.direct || !b.longOffset.zero(), reaches) << p << " " << dx << "," << dy;
        ASSERT_EQ(b.direct, step) << p << " " << dx << "," << dy;
        if (!isPiece(p)) {
          ASSERT_FALSE(reaches);
        }
      }
  }
}

TEST(King8DirectionTable, Lists) {
  const auto& k8 = effect::king8DirectionTable();
  // Entry 7 - i is the negation of entry i, so opposite directions mirror in the index.
  const int offsets[8] = {17, 16, 15, 1, -1, -15, -16, -17};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(k8.offsets[i].intValue(), offsets[i]);
  // A corner touches two other ring squares and leaves 5; a side square touches four and leaves 3.
  const size_t counts[8] = {5, 3, 5, 3, 3, 5, 3, 5};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(k8.nonAdjacent[i].size(), counts[i]) << i;
  auto values = [](const effect::King8DirectionTable::OffsetList& l) {
    std::vector<int> v;
    for (Offset o : l) v.push_back(o.intValue());
    return v;
  };
  EXPECT_EQ(values(k8.nonAdjacent[0]), (std::vector<int>{15, -1, -15, -16, -17}));
  EXPECT_EQ(values(k8.nonAdjacent[1]), (std::vector<int>{-15, -16, -17}));
  EXPECT_TRUE(k8.patternOffsets[0].empty());
  EXPECT_EQ(values(k8.patternOffsets[1]), values(k8.nonAdjacent[0]));
  // Bits 5, 6 and 7 join their nonAdjacent lists in bit order, keeping first appearances. Only -16
  // is missing, since it touches or equals all three.
  EXPECT_EQ(values(k8.patternOffsets[0xE0]), (std::vector<int>{17, 16, 15, -1, -17, 1, -15}));
  for (int pattern = 0; pattern < 256; ++pattern) {
    const auto v = values(k8.patternOffsets[pattern]);
    EXPECT_EQ(std::set<int>(v.begin(), v.end()).size(), v.size()) << pattern;
    EXPECT_LE(v.size(), 8u);
    // Two opposite corners together exclude nothing: each one's list supplies what the other
    // lacks.
    if (((pattern & 0x01) && (pattern & 0x80)) || ((pattern & 0x04) && (pattern & 0x20))) {
      EXPECT_EQ(v.size(), 8u) << pattern;
    }
  }
}

}  // namespace
}  // namespace kiv
