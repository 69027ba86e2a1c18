/*
 * Compares generated checking moves with lists built by playing each move and asking whether the
 * opposing king is attacked. Moves go either straight into a vector or first through a filter that
 * drops illegal ones. Wrappers pick the template for the side to move, and the target is the other
 * side's king. One test holds the filtered list against the legal moves; the other holds the
 * unfiltered list, less its king-exposing moves, against the filtered one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "attack_test_util.h"
#include "move_generator/check.h"

namespace kiv::test {
namespace {

using move_generator::Check;
using move_generator::PushLegalMove;
using move_generator::PushMove;

template <Player P>
std::vector<Move> legalChecks(const state::NumEffectState& s) {
  MoveVector v;
  PushMove push(v);
  PushLegalMove legal(s, push);
  Check<P, PushLegalMove>::generate(s, s.kingSquare(alt(P)), legal);
  return toVector(v);
}
template <Player P>
std::vector<Move> plainChecks(const state::NumEffectState& s) {
  MoveVector v;
  PushMove push(v);
  Check<P, PushMove>::generate(s, s.kingSquare(alt(P)), push);
  return toVector(v);
}
std::vector<Move> legalChecks(const state::NumEffectState& s) {
  return s.turn() == BLACK ? legalChecks<BLACK>(s) : legalChecks<WHITE>(s);
}
std::vector<Move> plainChecks(const state::NumEffectState& s) {
  return s.turn() == BLACK ? plainChecks<BLACK>(s) : plainChecks<WHITE>(s);
}

// The legal moves that give check; a pawn drop that mates is a check too.
std::vector<Move> expectedChecks(const state::NumEffectState& s, const std::vector<Move>& generated) {
  std::vector<Move> out;
  for (Move m : legalMoves(s))
    if (after(s, m).inCheck(alt(s.turn()))) out.push_back(m);
  // Mating pawn drops are taken from the generated list only when the predicate confirms them, so
  // any other illegal move still shows up as a mismatch.
  for (Move m : generated) {
    const bool pawnDropMate = m.isDrop() && m.ptype() == PAWN &&
                              (s.turn() == BLACK ? move_generator::isPawnDropCheckmate<BLACK>(s, m.to())
                                                 : move_generator::isPawnDropCheckmate<WHITE>(s, m.to()));
    if (pawnDropMate) out.push_back(m);
  }
  return out;
}

TEST(Check, LegalChecksEqualTheLegalMovesThatCheck) {
  int positions = 0, checks = 0;
  for (const state::SimpleState& simple : attackPositions(11, 4, 120, 300)) {
    const state::NumEffectState s(simple);
    // Generation aims at a king square, so positions whose target king is off the board are passed
    // over.
    if (s.inCheck() || s.kingSquare(alt(s.turn())).isPieceStand()) continue;
    const std::vector<Move> got = legalChecks(s);
    EXPECT_FALSE(hasDuplicates(got)) << s << show(got);
    const std::vector<Move> want = expectedChecks(s, got);
    ASSERT_EQ(sorted(got), sorted(want)) << s << difference(got, want);
    ++positions;
    checks += static_cast<int>(got.size());
  }
  EXPECT_GT(positions, 500);
  EXPECT_GT(checks, 5000);
}

// The plain build lists the legal build's moves in the same order, plus
// pseudo-legal checks that leave the mover's king attacked.
TEST(Check, PlainBuildAddsExactlyTheMovesTheFilterDrops) {
  int extra = 0;
  for (const state::SimpleState& simple : attackPositions(23, 3, 120, 300)) {
    const state::NumEffectState s(simple);
    if (s.kingSquare(alt(s.turn())).isPieceStand()) continue;
    const std::vector<Move> plain = plainChecks(s);
    EXPECT_FALSE(hasDuplicates(plain)) << s << show(plain);
    std::vector<Move> kept;
    for (Move m : plain) {
      ASSERT_TRUE(s.isPossibleMove(m)) << s << m;
      ASSERT_TRUE(after(s, m).inCheck(alt(s.turn()))) << s << m;
      // A drop vacates no square and cannot uncover an attack on the mover's king, so drops count
      // as kept without that test.
      if (keepsKingSafe(s, m) || m.isDrop())
        kept.push_back(m);
      else
        ++extra;
    }
    // In check the kept drops may ignore the check, so only the assertions on single moves apply
    // there.
    if (s.inCheck()) continue;
    EXPECT_EQ(kept, legalChecks(s)) << s;
  }
  EXPECT_GT(extra, 0);
}

}  // namespace
}  // namespace kiv::test
