// Rated legal moves against the brute-force legal moves, their order, the
// log-probability lists for every limit, and the rating context.
#include <gtest/gtest.h>

#include <sstream>

#include "effect/effect_query.h"
#include "progress/king_area_progress.h"
#include "rating_test_util.h"

namespace kiv {
namespace {

using rating::RatedMove;
using rating::RatedMoves;
using rating::RatingContext;
using state::NumEffectState;

// Each call makes its own context, so nothing cached for one position reaches the next. The
// ratings are dropped but the generator's order is kept, so callers that compare with another list
// have to sort first.
std::vector<Move> ratedMoves(const NumEffectState& s, bool full, int limit = 1000) {
  RatingContext c;
  c.make(s);
  RatedMoves out;
  test::standardSet().generateRatedMoves(s, c, limit, out, full);
  std::vector<Move> moves;
  for (const RatedMove& m : out) moves.push_back(m.move);
  return moves;
}

// Both lists are sorted before they are compared because a rated list comes in another order than
// a brute-force one. Duplicates are looked for separately, so a move listed twice is named as such
// and not just as a length mismatch.
void expectLegalMovesOnce(const NumEffectState& s, const std::string& why) {
  const std::vector<Move> rated = ratedMoves(s, true);
  EXPECT_FALSE(test::hasDuplicates(rated)) << why;
  const std::vector<Move> legal = test::bruteLegalMoves(state::SimpleState(s));
  EXPECT_EQ(test::sorted(rated), test::sorted(legal)) << why << "\n" << test::difference(rated, legal);
}

TEST(RatedMoves, FullRatingListsExactlyTheLegalMoves) {
  const NumEffectState even{state::SimpleState(state::HIRATE)};
  // The 30 moves are 9 by pawns, 2 by lances, 4 by silvers, 6 by golds, 3 by the king and 6 by the
  // rook; knights and bishop are blocked.
  EXPECT_EQ(ratedMoves(even, true).size(), 30u);
  expectLegalMovesOnce(even, "even game");
  // 593 is the well-known maximum of legal moves in a shogi position, most of them drops, so it
  // strains list capacity as well as drop generation.
  const NumEffectState many(test::fromSfen("R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1"));
  EXPECT_EQ(ratedMoves(many, true).size(), 593u);
  expectLegalMovesOnce(many, "593 moves");
  // In check with a pinned silver next to the checking knight, and a
  // pawn drop that would mate.
  expectLegalMovesOnce(NumEffectState(test::fromSfen("8k/9/9/9/9/7b1/5n3/5S3/4K4 b - 1")), "pinned evasion");
  expectLegalMovesOnce(NumEffectState(test::fromSfen("k8/2S6/1G7/9/9/9/9/9/8K b P 1")), "pawn drop mate");
  // Counts the sampled positions with the side to move in check; without any, the loop would pass
  // without testing evasions on random boards.
  int inCheck = 0;
  for (const test::RatedPosition& p : test::randomPositions(60, 7)) {
    expectLegalMovesOnce(p.state, p.origin);
    inCheck += p.state.inCheck();
  }
  EXPECT_GT(inCheck, 0);
}

TEST(RatedMoves, WithoutFullRatingNoMoveIsLostOnTheGeneratedFiles) {
  // The generated statistics never stop early, so every limit lists all.
  for (const test::RatedPosition& p : test::recordPositions(40))
    for (int limit : {0, 299, 300, 650, 799})
      EXPECT_EQ(test::sorted(ratedMoves(p.state, false, limit)), test::sorted(test::legalMoves(p.state))) << p.origin;
}

// Six entries cover three sort keys in turn: 20/0 leads by rating although its second value is
// lowest, 10/30 follows by the second value, and the three entries rated 10/10 are left to the
// move word.
TEST(RatedMoves, SortOrdersByRatingThenOptimisticThenSignedMoveWord) {
  const Move black(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK);
  const Move black2(Position(2, 7), Position(2, 6), PAWN, PTYPE_EMPTY, false, BLACK);
  const Move white(Position(3, 3), Position(3, 4), PAWN, PTYPE_EMPTY, false, WHITE);
  RatedMoves v;
  v.push_back(RatedMove(black, 10, 10));
  v.push_back(RatedMove(black2, 10, 10));
  v.push_back(RatedMove(white, 10, 10));
  v.push_back(RatedMove(black, 10, 30));
  v.push_back(RatedMove(black, 20, 0));
  v.sort();
  EXPECT_EQ(v[0].rating, 20);
  EXPECT_EQ(v[1].optimisticRating, 30);
  EXPECT_EQ(v[2].move, white);  // a negative word comes first
  // The expected order of the two BLACK moves is computed from their words, smaller first, so the
  // test does not depend on how a move is packed into its integer.
  EXPECT_EQ(v[3].move, black2.intValue() < black.intValue() ? black2 : black);
  ASSERT_NE(v.find(black2), nullptr);
  EXPECT_EQ(v.find(black2)->move, black2);
  // A search by move gives a null pointer when no entry holds that move, so callers must test the
  // result before using it.
  EXPECT_EQ(v.find(Move::PASS(BLACK)), nullptr);
  std::ostringstream os;
  os << RatedMoves();
  EXPECT_EQ(os.str(), "RatedMoves\n\n");
  std::ostringstream one;
  one << RatedMove(black, 5, -3);
  EXPECT_EQ(one.str(), "Move(+,PAWN,Position(77)->Position(76))+rate 5 -3");
}

TEST(RatedMoves, LogProbListsEveryMoveForEveryLimit) {
  const std::vector<test::RatedPosition> positions = test::recordPositions(60);
  // Guards against a pass on nothing: with no record files found, the loop below would run zero
  // times.
  ASSERT_GE(positions.size(), 4u);
  for (const test::RatedPosition& p : positions) {
    RatingContext c;
    // One context serves all 2002 calls for a position (1001 limits, each with and without full
    // rating), so whatever a call leaves in it must not alter a later list.
    c.make(p.state);
    const size_t legal = test::legalMoves(p.state).size();
    for (int limit = 0; limit <= 1000; limit += 1) {
      for (bool full : {false, true}) {
        LogProbVector out;
        test::standardSet().generateLogProb(p.state, c, limit, out, full);
        // ASSERT ends the test at the first bad list; EXPECT could print thousands of lines for a
        // single fault.
        ASSERT_FALSE(out.empty()) << p.origin << " limit " << limit;
        ASSERT_EQ(out.size(), legal) << p.origin << " limit " << limit;
        // A value may pass the limit by one at most: with limit 0 the largest allowed is 1, with
        // limit 1000 it is 1001.
        for (const MoveLogProb& m : out) ASSERT_LE(m.logProb, limit + 1);
      }
    }
  }
}

TEST(RatingContext, MakeFillsThePositionsData) {
  RatingContext fresh;
  // A new history already has two entries, the last one invalid, so a lookup of the last move
  // works before any move is pushed.
  EXPECT_EQ(fresh.history.size(), 2u);
  EXPECT_TRUE(fresh.history.lastMove().isInvalid());
  struct Case {
    const char* sfen;
    int attacked;
  } cases[] = {
      {"4k4/9/9/9/9/9/9/9/K8 b - 1", 1},          // edge file, nothing attacked
      {"4k4/9/9/9/9/9/9/1r7/K8 b - 1", 3},        // rook covers two neighbours, edge file
      {"4k4/9/9/9/9/9/9/3g1g3/4K4 b - 1", 3},     // five attacked, capped
      {"4k4/9/9/9/9/9/9/9/4K4 b - 1", 0},
      {"4k4/9/9/9/9/9/9/9/4K4 w - 1", 0},
  };
  // In the second case the rook on 88 covers 98 and 89 next to the king on 99, which gives 2, and
  // the edge file adds 1, making 3. The last two cases differ in the side to move alone and both
  // give 0.
  for (const Case& k : cases) {
    const NumEffectState s(test::fromSfen(k.sfen));
    RatingContext c;
    c.make(s);
    EXPECT_EQ(c.attackedAroundKing, k.attacked) << k.sfen;
  }
  for (const test::RatedPosition& p : test::recordPositions(15)) {
    RatingContext c;
    c.make(p.state);
    const progress::KingAreaProgress kap(p.state);
    // The two sides' values are added, divided by 8 and capped at 15: a sum of 100 gives 12, while
    // 130 would give 16 and becomes 15.
    EXPECT_EQ(c.progress, std::min((kap.progress[0] + kap.progress[1]) / 8, 15));
    const Player turn = p.state.turn();
    // The intersection keeps the side's own pieces; whatever else the pin-or-open mask holds must
    // not reach the context.
    EXPECT_EQ(c.myPins, p.state.pinOrOpenOf(turn) & p.state.piecesOnBoardOf(turn));
    EXPECT_EQ(c.opponentPins, p.state.pinOrOpenOf(alt(turn)) & p.state.piecesOnBoardOf(alt(turn)));
    effect::SendOffSquareVector sendOffs;
    effect::sendOffSquares(turn, p.state, p.state.kingSquare(alt(turn)), sendOffs);
    EXPECT_EQ(c.sendOffs.size(), sendOffs.size());
    // 255 and -1 mark entries not computed yet. Making a context has to leave all 256 of them in
    // that state, or values of another position would be taken for this one's.
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(c.countEffect2Cache[i], 255);
      EXPECT_EQ(c.squareValueCache[i], -1);
    }
  }
  // Everything in hand: far into the game.
  RatingContext late;
  late.make(NumEffectState(test::fromSfen("4k4/9/9/9/9/9/9/9/4K4 b RBGGSSNNLLPPPPPPPPP2g2s2n2l9p 1")));
  EXPECT_EQ(late.progress, 15);
  RatingContext updated;
  const NumEffectState even{state::SimpleState(state::HIRATE)};
  updated.update(even, Move::PASS(WHITE));
  // Updating with a move pushes it onto the history: two initial entries and the pass make three.
  EXPECT_EQ(updated.history.size(), 3u);
}

}  // namespace
}  // namespace kiv
