// The endgame attack and defence tables: the worked entries, the mirror
// between the halves, and the sums kept move by move against a fresh
// evaluation at every ply of real and random games.
#include <gtest/gtest.h>

#include "eval/endgame_eval.h"
#include "state/num_effect_state.h"
#include "support/placed_position.h"
#include "support/record_games.h"

namespace kiv {
namespace {

using eval::EndgameEval;
using state::NumEffectState;

// The owner is the king's side, so the piece being weighed belongs to the other player. With a
// WHITE king the entries are BLACK's gains and come out positive.
int attack(Position king, Player owner, Position square, Ptype t) {
  return EndgameEval::attackTable[king.index()][playerToIndex(owner)][square.index()][t];
}
// Here king and piece share the owner: BLACK's entries are positive, and WHITE's are the same
// figures turned round and negated.
int defense(Position king, Player owner, Position square, Ptype t) {
  return EndgameEval::defenseTable[king.index()][playerToIndex(owner)][square.index()][t];
}

TEST(EndgameEval, InitialPosition) {
  const NumEffectState s{state::SimpleState(state::HIRATE)};
  const EndgameEval e(s);
  // The total is the sum of the single values checked below: pawns 1002, silvers 1312, golds 1456,
  // bishop 768, rook 962 and king 12800 make 18300, while lances and knights add 0.
  EXPECT_EQ(e.values[0], 18300);
  EXPECT_EQ(e.values[1], -18300);
  int out[40];
  EndgameEval::valuesBySquare(s, out);
  const int pawns[] = {102, 106, 116, 118, 118, 118, 116, 106, 102};
  for (int x = 1; x <= 9; ++x) EXPECT_EQ(out[s.pieceAt(Position(x, 7)).number()], pawns[x - 1]) << x;
  struct { int x, y, value; } rows[] = {{1, 9, 0}, {9, 9, 0}, {2, 9, 0}, {8, 9, 0}, {3, 9, 656}, {7, 9, 656},
                                        {4, 9, 728}, {6, 9, 728}, {8, 8, 768}, {2, 8, 962}, {5, 9, 12800}};
  for (const auto& r : rows) EXPECT_EQ(out[s.pieceAt(Position(r.x, r.y)).number()], r.value) << r.x << r.y;
  // WHITE's pieces mirror BLACK's.
  EXPECT_EQ(out[s.pieceAt(Position(5, 1)).number()], -12800);
  EXPECT_EQ(out[s.pieceAt(Position(9, 3)).number()], -102);
}

TEST(EndgameEval, WorkedEntries) {
  const Position stand = Position::STAND();
  const Position k51(5, 1), k59(5, 9);
  // Pieces in hand have their own entries under the stand's index. With these king squares attack
  // and defence agree except for silver (774 against 704) and gold (844 against 768).
  struct { Ptype t; int attack, defense; } hand[] = {
      {PAWN, 128, 128}, {LANCE, 434, 434}, {KNIGHT, 434, 434}, {SILVER, 774, 704},
      {GOLD, 844, 768}, {BISHOP, 1152, 1152}, {ROOK, 1344, 1344}};
  for (const auto& h : hand) {
    EXPECT_EQ(attack(k51, WHITE, stand, h.t), h.attack) << h.t;
    EXPECT_EQ(defense(k59, BLACK, stand, h.t), h.defense) << h.t;
  }
  EXPECT_EQ(attack(Position(1, 1), WHITE, stand, BISHOP), 1094);
  EXPECT_EQ(attack(Position(9, 1), WHITE, stand, BISHOP), 1094);
  // BLACK pieces against the WHITE king on 5,1.
  EXPECT_EQ(attack(k51, WHITE, Position(5, 2), GOLD), 1088);
  EXPECT_EQ(attack(k51, WHITE, Position(5, 3), GOLD), 1360);
  EXPECT_EQ(attack(k51, WHITE, Position(5, 3), PAWN), 280);
  EXPECT_EQ(attack(k51, WHITE, Position(5, 2), ROOK), 1722);
  EXPECT_EQ(attack(k51, WHITE, Position(5, 4), ROOK), 912);
  // Golds defending the BLACK king on 8,8.
  const Position k88(8, 8);
  EXPECT_EQ(defense(k88, BLACK, Position(8, 7), GOLD), 1116);
  EXPECT_EQ(defense(k88, BLACK, Position(7, 7), GOLD), 916);
  EXPECT_EQ(defense(k88, BLACK, Position(9, 8), GOLD), 640);
  EXPECT_EQ(defense(k88, BLACK, Position(1, 8), GOLD), 0);
  // Kings by rank; the WHITE half mirrors the BLACK one.
  const Position wk(5, 1), bk(5, 9);
  // The arguments are BLACK's king, WHITE's king, the piece and its square; for a king, the
  // piece's square repeats that king's own.
  EXPECT_EQ(EndgameEval::valueOf(Position(5, 1), Position(9, 9), newPtypeO(BLACK, KING), Position(5, 1)), 14400);
  EXPECT_EQ(EndgameEval::valueOf(Position(5, 5), Position(9, 1), newPtypeO(BLACK, KING), Position(5, 5)), 13250);
  EXPECT_EQ(EndgameEval::valueOf(Position(5, 8), Position(9, 1), newPtypeO(BLACK, KING), Position(5, 8)), 12800);
  EXPECT_EQ(EndgameEval::valueOf(Position(1, 1), Position(5, 9), newPtypeO(WHITE, KING), Position(5, 9)), -14400);
  // A WHITE gold on 5,8 before the king on 5,9 is the half turn of the BLACK gold on 5,2 before
  // the king on 5,1, hence 1088 negated.
  EXPECT_EQ(EndgameEval::valueOf(bk, wk, newPtypeO(WHITE, GOLD), Position(5, 8)), -1088);
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y)
      for (int t = PPAWN; t <= ROOK; ++t) {
        const Position k(x, y);
        // A half turn maps a square (x, y) to (10 - x, 10 - y), so 3,4 becomes 7,6. The stand has
        // no such image, which is why the defence check uses it unchanged on both sides.
        ASSERT_EQ(attack(k, BLACK, Position(3, 4), Ptype(t)), -attack(k.rotate180(), WHITE, Position(7, 6), Ptype(t)));
        ASSERT_EQ(defense(k, WHITE, stand, Ptype(t)), -defense(k.rotate180(), BLACK, stand, Ptype(t)));
        ASSERT_EQ(attack(k, WHITE, Position(2, 3), Ptype(t)) % 2, 0);
      }
}

// A position without a king evaluates its pieces against nothing there.
TEST(EndgameEval, MissingKingCountsNothingAgainstIt) {
  const state::SimpleState s = test::placedPosition({{BLACK, KING, 5, 9}, {BLACK, GOLD, 5, 8}});
  const EndgameEval e{NumEffectState(s)};
  EXPECT_EQ(e.values[1], 0);
  // The king on 5,9 alone is worth 12800, as in the initial position, so anything above that is
  // the gold's defence of it.
  EXPECT_GT(e.values[0], 12800);
}

TEST(EndgameEval, UpdateAndValueAfterMoveEqualAFreshEvaluation) {
  int plies = 0;
  for (const test::RecordGame& g : test::testGames(KIV_TEST_DATA "/record")) {
    SCOPED_TRACE(g.name);
    NumEffectState state(g.initial);
    EndgameEval e(state);
    for (Move m : g.moves) {
      // The prediction needs the position before the move, while update needs the one after it;
      // makeMove has to stand between the two calls.
      const int expected = e.valueAfterMove(state, m);
      state.makeMove(m);
      e.update(state, m);
      // The same object is carried through the whole game, so an error at one ply would spoil the
      // later ones; the assertion stops at the first.
      ASSERT_EQ(e, EndgameEval(state)) << m;
      ASSERT_EQ(e.value(), expected) << m;
      ++plies;
    }
  }
  // Guards against a run that passes because no games were found.
  EXPECT_GT(plies, 300);
}

}  // namespace
}  // namespace kiv
