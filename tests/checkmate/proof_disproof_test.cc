/*
 * Pins down exact values that the mate solvers build on: how a proof/disproof pair prints,
 * classifies and packs itself, how sums of such numbers saturate, how the hand pieces a proof
 * needs are carried back over a move or merged, and a few cells of the estimate table. Each test
 * builds its own small inputs and shares no state with the others, so they can run in any order.
 */
#include "checkmate/proof_disproof.h"

#include <gtest/gtest.h>

#include <sstream>

#include "checkmate/proof_number_estimate_table.h"
#include "checkmate/proof_pieces.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;

std::string text(PDP p) {
  std::ostringstream os;
  os << p;
  return os.str();
}

TEST(ProofDisproofPair, PrintedFormAndPredicates) {
  const struct {
    PDP pair;
    const char* printed;
    bool proven, disproven;
  } cases[] = {
      {PDP::Initial(), "pdp-1,1", false, false},
      {PDP(0, 5), "pdp-0,5", true, false},
      {PDP(0, 0xffffffd), "Checkmate", true, false},
      {PDP::NoEscape(), "NoEscape", true, false},
      {PDP::NoCheckmate(), "NoCheckmate", false, true},
      {PDP(0xffffffd, 0), "PawnCheckmate", false, true},
      {PDP::LoopDetection(), "LoopDetection", false, true},
      {PDP::AttackBack(), "AttackBack", false, true},
      {PDP(0xfffffff, 0), "pdp-268435455,0", false, true},
      {PDP(7, 9), "pdp-7,9", false, false},
  };
  // Solved must mean exactly proven or disproven, and a pair must survive the trip through its
  // 64-bit form.
  for (const auto& c : cases) {
    EXPECT_EQ(text(c.pair), c.printed);
    EXPECT_EQ(c.pair.isProven(), c.proven) << c.printed;
    EXPECT_EQ(c.pair.isDisproven(), c.disproven) << c.printed;
    EXPECT_EQ(c.pair.isSolved(), c.proven || c.disproven) << c.printed;
    EXPECT_EQ(PDP::makeDirect(c.pair.ulonglongValue()), c.pair);
  }
  // The proof number sits in the high 32 bits and the disproof number in the low ones.
  EXPECT_EQ(PDP(3, 4).ulonglongValue(), (uint64_t(3) << 32) | 4);
}

TEST(ProofDisproofPair, KindOrderKeepsLoopsAndCheckmates) {
  // Solvers take minima over children, so the special kinds need a fixed order. The smallest of
  // these three lies one below the 0xffffffd that prints as PawnCheckmate.
  EXPECT_EQ(std::min({PDP::NoCheckmate().proof(), PDP::PawnCheckmate().proof(), PDP::LoopDetection().proof()}),
            0xffffffcu);
  EXPECT_EQ(std::min(PDP::Checkmate().disproof(), PDP::NoEscape().disproof()), 0xffffffdu);
  EXPECT_LT(PDP::NoEscape().disproof(), PDP::INFINITE_NUMBER);
}

TEST(ProofDisproofPair, SumsSaturateInsteadOfWrapping) {
  const uint32_t inf = PDP::INFINITE_NUMBER;
  EXPECT_EQ(saturatingAdd(1, 2), 3u);
  EXPECT_EQ(saturatingAdd(inf, 1), inf);
  EXPECT_EQ(saturatingAdd(0xfffffffeu, 0xfffffffeu), inf);
  // Neither operand is infinite and the 32-bit sum does not wrap, yet it must still be clamped.
  EXPECT_EQ(saturatingAdd(PDP::NoEscape().disproof(), PDP::Checkmate().disproof()), inf);
  // A wrapped sum would be 0, which reads as solved.
  EXPECT_NE(saturatingAdd(0x80000000u, 0x80000000u), 0u);
}

TEST(ProofPieces, CarriedBackOverTheAttackingMove) {
  PieceStand hand;
  hand.add(SILVER, 2);
  PieceStand child;
  child.add(SILVER, 2);
  const Move silverDrop(Position(5, 2), SILVER, BLACK);
  // A drop adds the dropped piece to the child's needs, but not beyond the hand: 2 + 1 silvers
  // stay at 2. With one silver needed below, 1 + 1 gives 2.
  EXPECT_EQ(proofPiecesBeforeAttack(child, silverDrop, hand), child);
  child.sub(SILVER);
  EXPECT_EQ(proofPiecesBeforeAttack(child, silverDrop, hand).count(SILVER), 2u);
  const Move takeDragon(Position(5, 5), Position(5, 2), ROOK, PROOK, false, BLACK);
  PieceStand rook;
  rook.add(ROOK);
  // The capture supplies a rook, since a taken dragon goes to hand unpromoted, so the need falls
  // from 1 to 0. An empty need stays empty.
  EXPECT_EQ(proofPiecesBeforeAttack(rook, takeDragon, hand).count(ROOK), 0u);
  EXPECT_EQ(proofPiecesBeforeAttack(PieceStand(), takeDragon, hand), PieceStand());
  const Move quiet(Position(5, 5), Position(5, 2), PROOK, PTYPE_EMPTY, true, BLACK);
  EXPECT_EQ(proofPiecesBeforeAttack(rook, quiet, hand), rook);
}

TEST(ProofPieces, PerTypeMaximumAndCover) {
  PieceStand a, b;
  a.add(PAWN, 3);
  a.add(GOLD, 1);
  b.add(PAWN, 1);
  b.add(GOLD, 2);
  b.add(ROOK, 1);
  const PieceStand m = pieceStandMax(a, b);
  for (Ptype t : PieceStandOrder) EXPECT_EQ(m.count(t), std::max(a.count(t), b.count(t))) << t;
  EXPECT_TRUE(pieceStandCovers(m, a));
  EXPECT_TRUE(pieceStandCovers(m, b));
  // Three pawns do not make up for the missing gold and rook: cover is judged per type.
  EXPECT_FALSE(pieceStandCovers(a, b));
  EXPECT_TRUE(pieceStandCovers(a, PieceStand()));
}

TEST(ProofNumberEstimateTable, CheckTableEntries) {
  const ProofNumberEstimateTable& t = proofNumberEstimateTable();
  EXPECT_EQ(t.check(255, GOLD, U).uncovered, 3);
  EXPECT_EQ(t.check(255, GOLD, U).checks, 1);
  // The only liberty is the checker's own square: counted 0, stored 1.
  EXPECT_EQ(t.check(1u << U, PAWN, U).uncovered, 1);
  EXPECT_EQ(t.check(1u << U, PAWN, U).checks, 1);
  EXPECT_EQ(t.check(255, KING, U).uncovered, 0);
  EXPECT_EQ(t.check(255, KNIGHT, UUL).uncovered, 0);
  EXPECT_EQ(t.tables().pieceTable[0][0], 1);
  EXPECT_EQ(t.tables().pieceTable[0x3][0], 1);
  EXPECT_EQ(t.tables().pieceTable[0x7][0], 2);
}

}  // namespace
}  // namespace kiv::checkmate
