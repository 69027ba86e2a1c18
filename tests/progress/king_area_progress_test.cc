// King-area progress, bonus and defence: the effect sums against brute
// attack counts, the stand parts and expectations by move, the bonus rules
// on small positions, and the incremental update against a fresh object at
// every ply of random games and real records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "move_generator/move_test_util.h"
#include "progress/king_area_progress.h"
#include "progress/ptype_progress.h"
#include "record/csa_notation.h"
#include "state/num_effect_state.h"
#include "support/brute_force.h"
#include "support/placed_position.h"
#include "support/record_games.h"

namespace kiv {
namespace {

using progress::KingAreaDefense;
using progress::KingAreaProgress;
using progress::KingAreaProgressWithBonus;
using state::NumEffectState;
using test::Placed;

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Σ count × (16 − |dx|) / 2 over the 5 x 3 area, counts by brute force.
int bruteArea(const state::SimpleState& s, Position king, Player counted) {
  const test::BruteBoard b(s);
  const int cx = clampInt(king.x(), 3, 7), cy = clampInt(king.y(), 2, 8);
  int sum = 0;
  for (int x = cx - 2; x <= cx + 2; ++x)
    for (int y = cy - 1; y <= cy + 1; ++y)
      sum += test::bruteAttackCount(b, Position(x, y), counted) * (16 - std::abs(x - king.x()));
  return sum / 2;
}

TEST(KingAreaProgress, InitialPositionHasNoProgress) {
  const NumEffectState s{state::SimpleState(state::HIRATE)};
  const KingAreaProgressWithBonus p(s);
  EXPECT_EQ(p.progress[0], 0);
  EXPECT_EQ(p.progress[1], 0);
  EXPECT_EQ(p.stage(), 0);
  EXPECT_EQ(progress::PtypeProgress(s).value(), 0);
}

TEST(KingAreaProgress, AreaOfCornerKings) {
  int minX = 9, maxX = 1, minY = 9, maxY = 1;
  for (int n = 0; n < 15; ++n) {
    const Position q = progress::KingAreaProgressTable::areaSquare(Position(1, 9), n);
    minX = std::min(minX, q.x()), maxX = std::max(maxX, q.x()), minY = std::min(minY, q.y()), maxY = std::max(maxY, q.y());
  }
  EXPECT_EQ(minX, 1);
  EXPECT_EQ(maxX, 5);
  EXPECT_EQ(minY, 7);
  EXPECT_EQ(maxY, 9);
  const Position first = progress::KingAreaProgressTable::areaSquare(Position(9, 1), 0);
  const Position last = progress::KingAreaProgressTable::areaSquare(Position(9, 1), 14);
  EXPECT_EQ(first, Position(5, 1));
  EXPECT_EQ(last, Position(9, 3));
}

TEST(KingAreaProgress, EffectAndDefenceSumsMatchBruteCounts) {
  for (unsigned seed : {11u, 12u}) {
    for (const state::SimpleState& s : test::randomGamePositions(seed, 120)) {
      const NumEffectState state(s);
      const KingAreaProgress p(state);
      const KingAreaDefense d(state);
      const Position bk = s.kingSquare(BLACK), wk = s.kingSquare(WHITE);
      ASSERT_EQ(p.effectPart[0], bruteArea(s, bk, WHITE)) << s;
      ASSERT_EQ(p.effectPart[1], bruteArea(s, wk, BLACK)) << s;
      ASSERT_EQ(d[0], bruteArea(s, bk, BLACK)) << s;
      ASSERT_EQ(d[1], bruteArea(s, wk, WHITE)) << s;
      int blackHand = 0, whiteHand = 0;
      const int weights[] = {12, 12, 8, 8, 8, 4, 1};  // in PieceStandOrder
      for (int i = 0; i < 7; ++i) {
        blackHand += s.countPiecesOnStand(BLACK, PieceStandOrder[i]) * weights[i];
        whiteHand += s.countPiecesOnStand(WHITE, PieceStandOrder[i]) * weights[i];
      }
      ASSERT_EQ(p.standPart[1], blackHand);
      ASSERT_EQ(p.standPart[0], whiteHand);
      ASSERT_EQ(p.progress[0], p.standPart[0] + p.effectPart[0]);
    }
  }
}

TEST(KingAreaProgress, StandPartsFollowDropsAndCaptures) {
  // BLACK holds a gold; WHITE's promoted rook and promoted silver stand
  // where BLACK's rook and gold take them.
  state::SimpleState s = test::placedPosition({{BLACK, KING, 5, 9}, {WHITE, KING, 5, 1}, {BLACK, GOLD, 0, 0},
                                               {BLACK, ROOK, 2, 8}, {WHITE, PROOK, 2, 4}, {BLACK, SILVER, 8, 6},
                                               {WHITE, PSILVER, 8, 5}});
  NumEffectState state(s);
  const KingAreaProgressWithBonus start(state);
  EXPECT_EQ(start.standPart[1], 8);

  const Move drop(Position(5, 5), GOLD, BLACK);
  EXPECT_EQ(start.expect(state, drop).standPart[1], start.standPart[1]);
  EXPECT_EQ(start.expect(state, drop).progress[1], start.progress[1]);
  NumEffectState afterDrop = state;
  afterDrop.makeMove(drop);
  KingAreaProgressWithBonus p = start;
  p.update(afterDrop, drop);
  EXPECT_EQ(p.standPart[1], 0);
  EXPECT_EQ(p, KingAreaProgressWithBonus(afterDrop));

  const Move takeRook(Position(2, 8), Position(2, 4), ROOK, PROOK, false, BLACK);
  const KingAreaProgressWithBonus e = start.expect(state, takeRook);
  EXPECT_EQ(e.standPart[1], start.standPart[1] + 12);
  EXPECT_EQ(e.progress[1], start.progress[1] + 12);
  EXPECT_EQ(e.bonus[1], start.bonus[1]);
  NumEffectState afterCapture = state;
  afterCapture.makeMove(takeRook);
  p = start;
  p.update(afterCapture, takeRook);
  EXPECT_EQ(p.standPart[1], start.standPart[1] + 12);
  EXPECT_EQ(p, KingAreaProgressWithBonus(afterCapture));

  const Move takeSilver(Position(8, 6), Position(8, 5), SILVER, PSILVER, false, BLACK);
  EXPECT_EQ(start.expect(state, takeSilver).standPart[1], start.standPart[1] + 8);

  const Move quiet(Position(5, 9), Position(4, 9), KING, PTYPE_EMPTY, false, BLACK);
  NumEffectState afterQuiet = state;
  afterQuiet.makeMove(quiet);
  p = start;
  p.update(afterQuiet, quiet);
  EXPECT_EQ(p.standPart[0], start.standPart[0]);
  EXPECT_EQ(p.standPart[1], start.standPart[1]);
}

// WHITE's king on 5,1: its area is files 3-7, ranks 1-3, none of it in the
// front zone. BLACK's silver on 4,4 and gold on 6,4 attack 5,3 twice and
// 3,3, 4,3, 6,3, 7,3 once.
TEST(KingAreaProgress, AttackBonusMultipliers) {
  std::vector<Placed> pieces = {{WHITE, KING, 5, 1}, {BLACK, KING, 9, 9}, {BLACK, SILVER, 4, 4},
                                {BLACK, GOLD, 6, 4}};
  {
    const NumEffectState s(test::placedPosition(pieces));
    // 5,3: 4 × 16 / 2; files 4 and 3: 15 + 14 on each side; halved.
    EXPECT_EQ(KingAreaProgressWithBonus::attackBonus(WHITE, s, Position(5, 1)), (32 + 29 + 29) / 2);
    // Two BLACK pieces attack the area: capped at 4 × 2².
    EXPECT_EQ(KingAreaProgressWithBonus(s).bonus[1], 16);
  }
  pieces.push_back({WHITE, GOLD, 4, 2});  // defends 5,3: multiplier 2 there
  {
    const NumEffectState s(test::placedPosition(pieces));
    EXPECT_EQ(KingAreaProgressWithBonus::attackBonus(WHITE, s, Position(5, 1)), (16 + 29 + 29) / 2);
  }
}

// WHITE's king on 5,4: ranks 4 and 5 of its area lie in its front zone.
TEST(KingAreaProgress, FrontZoneSquareBehindAPawn) {
  struct Row {
    Ptype attacker;
    int bonus;
  } rows[] = {
      {PAWN, 8 / 2},   // the pawn stands in front of 5,5: (2 − 1) × 16 / 2
      {GOLD, 16 / 2},  // not a pawn or lance: 2 × 16 / 2
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.attacker);
    const NumEffectState s(
        test::placedPosition({{WHITE, KING, 5, 4}, {BLACK, KING, 9, 9}, {BLACK, r.attacker, 5, 6}}));
    const int gold = r.attacker == GOLD ? 1 : 0;
    // A gold on 5,6 also attacks 4,5 and 6,5: front zone, next file, no
    // pawn ahead: 2 × 15 / 2 each.
    EXPECT_EQ(KingAreaProgressWithBonus::attackBonus(WHITE, s, Position(5, 4)), (r.bonus * 2 + gold * 30) / 2);
    // One attacking piece: at most 4.
    EXPECT_LE(KingAreaProgressWithBonus(s).bonus[1], 4);
  }
}

template <typename F>
void forEveryPly(F check) {
  for (const test::RecordGame& g : test::testGames(KIV_TEST_DATA "/record")) {
    SCOPED_TRACE(g.name);
    NumEffectState state(g.initial);
    KingAreaProgressWithBonus p(state);
    KingAreaDefense d(state);
    for (Move m : g.moves) {
      state.makeMove(m);
      p.update(state, m);
      d.update(state);
      check(state, p, d, m);
    }
  }
}

TEST(KingAreaProgress, UpdateEqualsAFreshObjectAtEveryPly) {
  int plies = 0;
  forEveryPly([&](const NumEffectState& state, const KingAreaProgressWithBonus& p, const KingAreaDefense& d, Move m) {
    ASSERT_EQ(p, KingAreaProgressWithBonus(state)) << m << "\n" << state;
    ASSERT_EQ(d, KingAreaDefense(state)) << m;
    ++plies;
  });
  EXPECT_GT(plies, 300);
}

TEST(PtypeProgress, PlacementByRankAndHand) {
  const state::SimpleState s = test::placedPosition(
      {{BLACK, KING, 5, 9}, {WHITE, KING, 5, 1}, {BLACK, ROOK, 0, 0}, {BLACK, PAWN, 5, 4}, {WHITE, SILVER, 2, 6}});
  // Rook in hand 2 × 10, pawn three ranks from BLACK's far edge 2 × 3,
  // WHITE silver on its own rank 4 (rank 6) 7 × 3.
  const progress::PtypeProgress p{NumEffectState(s)};
  EXPECT_EQ(p.value(), 20 + 6 + 21);
  std::ostringstream os;
  os << p;
  EXPECT_EQ(os.str(), "progress 47");
}

}  // namespace
}  // namespace kiv
