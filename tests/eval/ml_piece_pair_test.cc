// The piece-pair term: its update against fresh evaluations and the
// colour-reversed position, its index tables against the rules applied to
// every pair on the board, and the example pair of the weights layout.
#include <gtest/gtest.h>

#include "eval/ml_piece_pair.h"
#include "eval/ml_weight_blocks.h"
#include "state/simple_state.h"
#include "term_harness.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using state::SimpleState;

// The weights are shared static tables, filled once for the suite with a fixed seed, so the
// expected figures are read back through w instead of being written out.
class PiecePairTerm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { applyWeights(makeWeights(WeightsMode::Random, 2222)); }
  static int w(int k) { return PiecePair::weights().value(k); }
};

// Tells the shared harness how to evaluate a position afresh, how to carry the old value over a
// move, and what the colour-reversed position should give. The sum is from BLACK's side, so
// reversal just changes its sign.
struct Pair {
  using Value = int;
  static Value full(const NumEffectState& s) { return PiecePair::eval(s); }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    return PiecePair::evalWithUpdate(after, m, v);
  }
  static std::vector<int> terms(Value v) { return {v}; }
  static std::vector<int> reversedTerms(Value v) { return {-v}; }
};

TEST_F(PiecePairTerm, UpdateEqualsFreshEvaluationAndReversalNegates) { EXPECT_GT(test::checkTerm<Pair>(), 1000); }

// ------------------------------------------- the rules, pair by pair
// Plain blocks in the order {2,2}, {2,3}, ..., {15,15}; slot s of a block at start + s.
int blockStart(int i, int j) {
  // A block of two equal kinds takes 11 places and one of different kinds 13. For example {2,3}
  // starts at 11, and {3,3} at 11 + 13 * 13 = 180.
  int start = 0;
  for (int a = 2; a < i; ++a) start += 11 + 13 * (15 - a);
  return start + (j == i ? 0 : 11 + 13 * (j - i - 1));
}

int signedWeight(int k) { return k >= 0 ? PiecePair::weights().value(k) : -PiecePair::weights().value(-k); }

// Sum of the three weights of two same-owner BLACK pieces (p on (px, py), q on (qx, qy)).
int sameOwner(Ptype p, int px, int py, Ptype q, int qx, int qy) {
  // Callers pass neighbours or a knight's jump, never anything farther. That is what lets the last
  // case mean one square apart on the same file.
  const int dx = std::abs(px - qx), dy = std::abs(py - qy);
  const int kind = dy == 2 ? 0 : dx == 1 && dy == 1 ? 1 : dy == 0 ? 2 : 3;  // knight, diagonal, side, vertical
  int plain;
  if (p == q) {
    plain = blockStart(p, p) + kind + 1;
  } else {
    // The block is found by the lower kind number, so the order of the arguments must not matter.
    // The slot then tells whether the higher kind stands below the lower one; side by side and
    // vertical pairs do not make that distinction.
    const bool pLow = p < q;
    const int lowY = pLow ? py : qy, highY = pLow ? qy : py;
    const bool below = highY > lowY;
    const int slots[4][2] = {{2, 1}, {4, 3}, {5, 5}, {6, 6}};
    plain = blockStart(std::min(p, q), std::max(p, q)) + slots[kind][below];
  }
  int file;
  if (px != qx) {
    // Files fold about the middle and the piece nearer file 5 is named first. Files 4 and 5 give m
    // = 5 with the piece on 5 inside; files 5 and 6 give the same, since 10 - 5 = 5.
    const bool innerIsP = std::max(px, qx) <= 5 ? px > qx : px < qx;
    const int m = std::max(px, qx) <= 5 ? std::max(px, qx) : 10 - std::min(px, qx);
    file = 1338 + 25 * (14 * ((innerIsP ? p : q) - 2) + ((innerIsP ? q : p) - 2)) + 5 * (m - 1) + kind + 1;
  } else {
    // On one file neither piece is the inner one, so the larger kind is named first. Slot 4 means
    // it stands above the smaller, slot 5 that it stands below or that the kinds are equal; pairs
    // on different files use slots 1 to 3.
    const Ptype big = std::max(p, q), small = std::min(p, q);
    const int bigY = p >= q ? py : qy, smallY = p >= q ? qy : py;
    const int m = std::min(px, 10 - px);
    file = 1338 + 25 * (14 * (big - 2) + (small - 2)) + 5 * (m - 1) + (p != q && bigY < smallY ? 4 : 5);
  }
  int rank;
  if (py != qy) {
    // The upper piece is named first and its rank picks the group of four. Ranks do not fold,
    // because up and down differ for a player; slot 3 is left for pairs on the same rank, where
    // the larger kind comes first.
    const bool pUpper = py < qy;
    const int c = kind == 0 ? 1 : kind == 1 ? 2 : 4;
    rank = 6239 + 36 * (14 * ((pUpper ? p : q) - 2) + ((pUpper ? q : p) - 2)) + 4 * (std::min(py, qy) - 1) + c;
  } else {
    rank = 6239 + 36 * (14 * (std::max(p, q) - 2) + (std::min(p, q) - 2)) + 4 * (py - 1) + 3;
  }
  return signedWeight(plain) + signedWeight(file) + signedWeight(rank);
}

int pairByRules(Piece a, Piece b) {
  const int ax = a.square().x(), ay = a.square().y(), bx = b.square().x(), by = b.square().y();
  if (a.owner() == BLACK && b.owner() == BLACK) return sameOwner(a.ptype(), ax, ay, b.ptype(), bx, by);
  // WHITE's pairs are turned by 180 degrees, read as BLACK's and negated, so one set of weights
  // serves both players.
  if (a.owner() == WHITE && b.owner() == WHITE)
    return -sameOwner(a.ptype(), 10 - ax, 10 - ay, b.ptype(), 10 - bx, 10 - by);
  const Piece black = a.owner() == BLACK ? a : b, white = a.owner() == BLACK ? b : a;
  // Reversing the colours of two equal kinds leads back to the same slot, so 0 is the one value
  // that can equal its own negation.
  if (black.ptype() == white.ptype()) return 0;  // cleared weights
  const int dx = std::abs(ax - bx), dy = std::abs(ay - by);
  const bool above = white.square().y() < black.square().y();
  // Pairs of different owners use slots 7 to 13, after the six of the same-owner pairs, and have
  // no file or rank weight.
  const int slot = dy == 2 ? (above ? 7 : 8) : dx == 1 && dy == 1 ? (above ? 9 : 10) : dy == 0 ? 11 : (above ? 12 : 13);
  const Ptype lo = std::min(black.ptype(), white.ptype()), hi = std::max(black.ptype(), white.ptype());
  const int k = blockStart(lo, hi) + slot;
  // Reversal keeps the slot but swaps which owner has the lower kind, so the sign carries the
  // change of side.
  return black.ptype() < white.ptype() ? signedWeight(k) : -signedWeight(k);
}

int pairsByRules(const NumEffectState& s) {
  int sum = 0;
  for (int i = 0; i < 40; ++i)
    for (int j = i + 1; j < 40; ++j) {
      const Piece a = s.pieceOf(i), b = s.pieceOf(j);
      if (!a.isOnBoard() || !b.isOnBoard()) continue;
      const int dx = std::abs(a.square().x() - b.square().x()), dy = std::abs(a.square().y() - b.square().y());
      // The eight surrounding squares and the knight's distance count. Two squares apart on one
      // file does not, although dy is 2 there as well.
      const bool near = (dx <= 1 && dy <= 1) || (dx == 1 && dy == 2);
      if (near) sum += pairByRules(a, b);
    }
  return sum;
}

TEST_F(PiecePairTerm, IndexTablesFollowTheRulesOnEveryPair) {
  int positions = 0;
  for (const test::Game& game : test::randomGames(5, 160, 41)) {
    NumEffectState s(game.initial);
    for (Move m : game.moves) {
      s.makeMove(m);
      ++positions;
      ASSERT_EQ(PiecePair::eval(s), pairsByRules(s)) << game.name << " ply " << positions;
    }
  }
  EXPECT_GT(positions, 400);
}

// The kings count as pieces in the pairs, so by default they stand in far corners where they touch
// none of the pieces placed in the middle.
NumEffectState position(const std::vector<test::Placed>& pieces, Position blackKing = Position(9, 1),
                        Position whiteKing = Position(1, 9)) {
  return test::placedPosition(pieces, blackKing, whiteKing, BLACK);
}

TEST_F(PiecePairTerm, GoldAboveSilverExample) {
  // A BLACK gold on 5 8 with a BLACK silver below it: the anchor silver sees the gold one rank up (direction 5).
  EXPECT_EQ(PiecePair::plainIndex(5, newPtypeO(BLACK, SILVER), newPtypeO(BLACK, GOLD)), 1043);
  // By the rules above, with gold 9 and silver 13: 1338 + 25 * (14 * 11 + 7) + 5 * 4 + 5 = 5388.
  // The silver is the larger kind and stands below, hence slot 5.
  EXPECT_EQ(PiecePair::xIndex(5, 5, newPtypeO(BLACK, SILVER), newPtypeO(BLACK, GOLD)), 5388);
  // The first argument is the silver's rank 9, but the weight belongs to the upper piece's rank 8:
  // 6239 + 36 * (14 * 7 + 11) + 4 * 7 + 4 = 10195.
  EXPECT_EQ(PiecePair::yIndex(9, 5, newPtypeO(BLACK, SILVER), newPtypeO(BLACK, GOLD)), 10195);
  const NumEffectState black = position({{BLACK, Position(5, 8), GOLD}, {BLACK, Position(5, 9), SILVER}});
  EXPECT_EQ(PiecePair::eval(black), w(1043) + w(5388) + w(10195));
  const NumEffectState white = position({{WHITE, Position(5, 2), GOLD}, {WHITE, Position(5, 1), SILVER}});
  EXPECT_EQ(PiecePair::eval(white), -(w(1043) + w(5388) + w(10195)));
  const NumEffectState both = position({{BLACK, Position(5, 8), GOLD}, {BLACK, Position(5, 9), SILVER},
                                        {WHITE, Position(5, 2), GOLD}, {WHITE, Position(5, 1), SILVER}});
  EXPECT_EQ(PiecePair::eval(both), 0);
}

TEST_F(PiecePairTerm, FacingPawnsAndDistantPiecesGiveNothing) {
  EXPECT_EQ(PiecePair::eval(position({})), 0);
  EXPECT_EQ(PiecePair::eval(position({{BLACK, Position(5, 6), PAWN}, {WHITE, Position(5, 5), PAWN}})), 0);
  EXPECT_EQ(PiecePair::eval(position({{BLACK, Position(5, 7), PAWN}, {BLACK, Position(5, 5), GOLD}})), 0);
  // Mirrored left to right the value stays (the white king touches the rook).
  const NumEffectState a = position({{BLACK, Position(2, 7), SILVER}, {BLACK, Position(3, 8), GOLD},
                                     {WHITE, Position(3, 6), KNIGHT}, {BLACK, Position(2, 8), ROOK}},
                                    Position(9, 1), Position(1, 9));
  const NumEffectState b = position({{BLACK, Position(8, 7), SILVER}, {BLACK, Position(7, 8), GOLD},
                                     {WHITE, Position(7, 6), KNIGHT}, {BLACK, Position(8, 8), ROOK}},
                                    Position(1, 1), Position(9, 9));
  // Without this check two zeros would pass as a successful mirror.
  EXPECT_NE(PiecePair::eval(a), 0);
  EXPECT_EQ(PiecePair::eval(a), PiecePair::eval(b));
}

}  // namespace
}  // namespace kiv::eval::ml
