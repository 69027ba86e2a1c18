/*
 * Tests the entering-king declaration on positions built from lists of Placed pieces. The helpers
 * take a list by value and return a changed copy, so the cases can all start from zone() without
 * affecting each other. Each case is checked for BLACK and, turned round, for WHITE, because the
 * two sides need different totals. A piece at 0, 0 is in hand.
 */
#include "game_playing/entering_king.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/placed_position.h"

namespace kiv::game_playing {
namespace {

using test::Placed;

// BLACK's declaration with the king on 5c: rook 2b, bishop 8b and eight
// pawns on rank 3 (ten pieces, 18 points), WHITE's king on 5i.
std::vector<Placed> zone(int kingRank = 3) {
  std::vector<Placed> p = {{BLACK, KING, 5, kingRank}, {BLACK, ROOK, 2, 2}, {BLACK, BISHOP, 8, 2}, {WHITE, KING, 5, 9}};
  // File 5 is left out because the king stands on 5c by default.
  for (int x : {1, 2, 3, 4, 6, 7, 8, 9}) p.push_back({BLACK, PAWN, x, 3});
  return p;
}

std::vector<Placed> with(std::vector<Placed> p, const std::vector<Placed>& more) {
  p.insert(p.end(), more.begin(), more.end());
  return p;
}

std::vector<Placed> without(std::vector<Placed> p, Player owner, Ptype t, int x, int y) {
  for (auto it = p.begin(); it != p.end(); ++it)
    if (it->owner == owner && it->ptype == t && it->x == x && it->y == y) {
      // erase() invalidates the iterator, so the loop must stop here. Only the first match goes,
      // and a list without one comes back unchanged.
      p.erase(it);
      break;
    }
  return p;
}

// Keeps the owner and changes every entry at (x, y); 0, 0 would change all pieces in hand.
std::vector<Placed> replaced(std::vector<Placed> p, int x, int y, Ptype t) {
  for (Placed& q : p)
    if (q.x == x && q.y == y) q.ptype = t;
  return p;
}

// Hands worth 10, 9 and 8 points.
const std::vector<Placed> hand10 = {{BLACK, ROOK, 0, 0}, {BLACK, BISHOP, 0, 0}};
// 5 for the rook and 1 for each gold: 5 + 4 = 9, or 27 with the 18 of zone().
const std::vector<Placed> hand9 = {
    {BLACK, ROOK, 0, 0}, {BLACK, GOLD, 0, 0}, {BLACK, GOLD, 0, 0}, {BLACK, GOLD, 0, 0}, {BLACK, GOLD, 0, 0}};
const std::vector<Placed> hand8 = {{BLACK, ROOK, 0, 0}, {BLACK, GOLD, 0, 0}, {BLACK, GOLD, 0, 0}, {BLACK, GOLD, 0, 0}};
// Worth 5 + 5 + 4 + 2 + 1 = 17, so 35 with zone() and 34 with one pawn less. Points are then never
// the reason a case is refused.
const std::vector<Placed> everything = {{BLACK, ROOK, 0, 0},   {BLACK, BISHOP, 0, 0}, {BLACK, GOLD, 0, 0},
                                        {BLACK, GOLD, 0, 0},   {BLACK, GOLD, 0, 0},   {BLACK, GOLD, 0, 0},
                                        {BLACK, SILVER, 0, 0}, {BLACK, SILVER, 0, 0}, {BLACK, KNIGHT, 0, 0}};

// The same position turned round with the colours swapped, WHITE to move.
state::SimpleState mirrored(const std::vector<Placed>& p) {
  std::vector<Placed> m;
  // Square 2b becomes 8h. The 0 of a piece in hand must stay 0, since 10 - 0 would be off the
  // board.
  for (const Placed& q : p) m.push_back({alt(q.owner), q.ptype, q.x == 0 ? 0 : 10 - q.x, q.y == 0 ? 0 : 10 - q.y});
  return test::placedPosition(m, WHITE);
}

TEST(EnteringKingTest, PublishedRuleForBothSides) {
  // In the check case the lance on 5a reaches the king on 5c through the empty 5b. The promoted
  // pawn with hand9 must stay at 27 points: any higher value would let BLACK declare.
  struct Case {
    const char* name;
    std::vector<Placed> pieces;
    bool black;  // 28 points needed
    bool white;  // 27 points needed
  } cases[] = {
      {"28 points", with(zone(), hand10), true, true},
      {"27 points", with(zone(), hand9), false, true},
      {"26 points", with(zone(), hand8), false, false},
      {"nine pieces besides the king", with(without(zone(), BLACK, PAWN, 1, 3), everything), false, false},
      {"nine own pieces and opponent pieces in the zone",
       with(without(zone(), BLACK, PAWN, 1, 3), with(everything, {{WHITE, SILVER, 1, 1}, {WHITE, LANCE, 1, 2}})), false,
       false},
      {"king in check", with(with(zone(), everything), {{WHITE, LANCE, 5, 1}}), false, false},
      {"king on rank 4", with(zone(4), everything), false, false},
      {"promoted rook counts 5", replaced(with(zone(), hand10), 2, 2, PROOK), true, true},
      {"promoted bishop counts 5", replaced(with(zone(), hand10), 8, 2, PBISHOP), true, true},
      {"promoted pawn counts 1", replaced(with(zone(), hand9), 1, 3, PPAWN), false, true},
      {"promoted pawn counts 1, 28 points", replaced(with(zone(), hand10), 1, 3, PPAWN), true, true},
      {"opponent pieces in the zone count nothing",
       with(zone(), with(hand9, {{WHITE, SILVER, 9, 1}, {WHITE, BISHOP, 1, 1}})), false, true},
      {"no king", without(with(zone(), everything), BLACK, KING, 5, 3), false, false},
  };
  for (const Case& c : cases) {
    const state::NumEffectState black(test::placedPosition(c.pieces, BLACK));
    EXPECT_EQ(isWinningByEnteringKing(black), c.black) << c.name;
    EXPECT_EQ(isWinningByEnteringKing<BLACK>(black), c.black) << c.name;
    const state::NumEffectState white(mirrored(c.pieces));
    EXPECT_EQ(isWinningByEnteringKing(white), c.white) << c.name << " (WHITE)";
  }
}

TEST(EnteringKingTest, OnlyTheSideToMoveDeclares) {
  // The board wins for BLACK, but the plain call judges the side to move, and WHITE has only its
  // king on the board. The <BLACK> call ignores the turn.
  const state::NumEffectState whiteToMove(test::placedPosition(with(zone(), hand10), WHITE));
  EXPECT_FALSE(isWinningByEnteringKing(whiteToMove));
  EXPECT_TRUE(isWinningByEnteringKing<BLACK>(whiteToMove));
}

}  // namespace
}  // namespace kiv::game_playing
