/*
 * Checks the ordering, printed form and bottom-of-stack behaviour of the move and piece
 * containers. The sort tests push entries out of order and then compare by index, which fixes the
 * direction of each sort. Printed text is compared byte for byte through string streams, newlines
 * included. The moves at the top are shared constants, while the MoveStack test builds up one
 * stack step by step, so its later expectations depend on the pushes and pops before them.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "container/log_prob_vector.h"
#include "container/move_stack.h"
#include "container/move_vector.h"
#include "container/piece_vector.h"
#include "container/ptype_o_position_vector.h"
#include "core/piece_value_table.h"

using namespace kiv;

namespace {

const Move m1(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK);
const Move m2(Position(3, 3), Position(3, 4), PAWN, PTYPE_EMPTY, false, WHITE);
// Built from a target square with no origin, this is a drop and prints as
// Drop(+,BISHOP,Position(55)).
const Move m3(Position(5, 5), BISHOP, BLACK);

std::string dumpOf(const MoveStack& s, size_t n) {
  std::ostringstream os;
  s.dump(os, n);
  return os.str();
}

}  // namespace

TEST(LogProbVector, SortsByCostAndPrints) {
  LogProbVector v;
  v.sortByProbability();
  EXPECT_TRUE(v.empty());
  std::ostringstream empty;
  empty << v;
  EXPECT_EQ(empty.str(), "LogProbVector\n\n");

  v.push_back(MoveLogProb(m1, 300));
  v.sortByProbabilityReverse();
  EXPECT_EQ(v[0].move, m1);
  v.push_back(MoveLogProb(m2, 100));
  v.push_back(MoveLogProb(m3, 200));
  // The lowest logProb comes first here: 100, 200, 300. The reverse sort then gives m1 (300), m3
  // (200), m2 (100).
  v.sortByProbability();
  EXPECT_EQ(v[0].logProb, 100);
  EXPECT_EQ(v[1].logProb, 200);
  EXPECT_EQ(v[2].logProb, 300);
  v.sortByProbabilityReverse();
  EXPECT_EQ(v[0].move, m1);
  EXPECT_EQ(v[1].move, m3);
  EXPECT_EQ(v[2].move, m2);

  std::ostringstream os;
  LogProbVector w;
  w.push_back(MoveLogProb(m3, -7));
  os << w;
  EXPECT_EQ(os.str(), "LogProbVector\nMoveLogProb(Drop(+,BISHOP,Position(55)),-7)\n\n");
}

TEST(PieceVector, SortsByValue) {
  const Piece blackDragon(BLACK, PROOK, 38, Position(5, 5));
  const Piece whiteRook(WHITE, ROOK, 39, Position(5, 1));
  const Piece whitePawn(WHITE, PAWN, 1, Position(1, 3));
  const Piece blackPawn(BLACK, PAWN, 0, Position(1, 7));
  const Piece blackHorse(BLACK, PBISHOP, 36, Position(4, 4));
  PieceVector v;
  for (Piece p : {whitePawn, whiteRook, blackPawn, blackDragon}) v.push_back(p);
  v.sortByPieceValue();
  EXPECT_EQ(v[0], blackDragon);
  EXPECT_EQ(v[1], whiteRook);
  // Equal values keep their order in short lists.
  EXPECT_EQ(v[2], whitePawn);
  EXPECT_EQ(v[3], blackPawn);

  v.push_back(blackHorse);
  // Runs from low to high, the opposite of sortByPieceValue, and ranks a piece by its unpromoted
  // type. PROOK and ROOK therefore tie, so the check on v[3] unpromotes the type and accepts
  // either of them.
  v.sortByBasicPieceValue();
  EXPECT_EQ(v[0].ptype(), PAWN);
  EXPECT_EQ(v[1].ptype(), PAWN);
  EXPECT_EQ(v[2], blackHorse);
  EXPECT_EQ(unpromote(v[3].ptype()), ROOK);

  PieceVector one;
  one.push_back(whiteRook);
  one.sortByPieceValue();
  EXPECT_EQ(one[0], whiteRook);

  std::ostringstream os;
  os << one;
  EXPECT_EQ(os.str(), "PieceVector Piece(-,ROOK,num=39,Position(51))\n");

  // A long list: still ordered by value.
  PieceVector many;
  for (int i = 0; i < 18; ++i) many.push_back(Piece(i % 2 ? WHITE : BLACK, i % 3 ? PAWN : GOLD, i, Position(1, 1)));
  many.push_back(whiteRook);
  many.sortByPieceValue();
  // With 19 pieces and many ties, the check asks for non-increasing values and leaves the order of
  // equal pieces open. std::abs keeps the owner out of the comparison.
  for (size_t i = 1; i < many.size(); ++i)
    EXPECT_GE(std::abs(eval::captureValue(many[i - 1].ptypeO())), std::abs(eval::captureValue(many[i].ptypeO())));
}

TEST(PtypeOPositionVector, SortsByValueThenSquare) {
  PtypeOPositionVector v;
  v.push_back({newPtypeO(WHITE, ROOK), Position(1, 1)});
  v.push_back({newPtypeO(BLACK, PAWN), Position(9, 9)});
  v.push_back({newPtypeO(WHITE, PAWN), Position(2, 2)});
  v.push_back({newPtypeO(BLACK, GOLD), Position(1, 1)});
  // The two pawns tie although their owners differ, and (2,2) then precedes (9,9) despite being
  // pushed later.
  v.sortByPieceValue();
  EXPECT_EQ(v[0].second, Position(2, 2));
  EXPECT_EQ(v[1].second, Position(9, 9));
  EXPECT_EQ(v[2].first, newPtypeO(BLACK, GOLD));
  EXPECT_EQ(v[3].first, newPtypeO(WHITE, ROOK));
  PtypeOPositionVector e;
  e.sortByPieceValue();
  EXPECT_TRUE(e.empty());
}

TEST(MoveStack, SentinelsAndDump) {
  MoveStack s;
  // Two MOVE_INVALID entries sit at the bottom, so lastMove(1) and lastMove(2) can be read before
  // the first push; size() counts them.
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(s.lastMove(1), MOVE_INVALID);
  EXPECT_EQ(s.lastMove(2), MOVE_INVALID);
  EXPECT_EQ(dumpOf(s, 0), "move stack %TORYO\n");
  EXPECT_EQ(dumpOf(s, 1), "move stack\n");

  s.push(m1);
  s.push(m2);
  s.push(Move::PASS(BLACK));
  EXPECT_EQ(s.lastMove(), Move::PASS(BLACK));
  EXPECT_EQ(s.lastMove(3), m1);
  // A nonzero n prints the last n + 1 entries. With five entries, n = 1 gives the last two and n =
  // 3 the last four, while n = 4 would reach the lowest sentinel and prints the heading alone. n =
  // 0 starts just above that sentinel.
  EXPECT_EQ(dumpOf(s, 0), "move stack %TORYO +7776FU -3334FU %PASS\n");
  EXPECT_EQ(dumpOf(s, 1), "move stack -3334FU %PASS\n");
  EXPECT_EQ(dumpOf(s, 3), "move stack %TORYO +7776FU -3334FU %PASS\n");
  EXPECT_EQ(dumpOf(s, 4), "move stack\n");
  EXPECT_EQ(dumpOf(s, 1000), "move stack\n");
  s.pop();
  EXPECT_EQ(s.lastMove(), m2);

  testing::internal::CaptureStderr();
  s.dump(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "move stack %TORYO +7776FU -3334FU\n");

  s.clear();
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(s.lastMove(2), MOVE_INVALID);
  MoveStack copy = s;
  copy.push(m3);
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(copy.size(), 3u);
}
