#include <gtest/gtest.h>

#include "move_generator/legal_moves.h"
#include "search/search_test_util.h"
#include "support/brute_force.h"

namespace kiv {
namespace {

// Over every legal move of random-game and real-game positions, the answer
// agrees with playing the move and asking the brute-force rules.
TEST(MoveGivesCheck, AgreesWithPlayingTheMove) {
  std::vector<state::SimpleState> positions = test::randomGamePositions(7, 120);
  for (const auto& p : test::randomGamePositions(8, 120)) positions.push_back(p);
  state::SimpleState real(state::HIRATE);
  for (Move m : test::recordMoves("floodgate-2017.csa")) {
    real.makeMove(m);
    positions.push_back(real);
  }
  int checks = 0;
  for (const state::SimpleState& p : positions) {
    const state::NumEffectState s(p);
    MoveVector moves;
    move_generator::listLegalMoves(s, moves);
    for (Move m : moves) {
      test::BruteBoard b(p);
      test::brutePlay(b, m);
      const bool expected = test::bruteInCheck(b, alt(m.player()));
      checks += expected;
      ASSERT_EQ(s.moveGivesCheck(m), expected) << s << m;
    }
  }
  EXPECT_GT(checks, 100);
  const state::NumEffectState hirate;
  EXPECT_FALSE(hirate.moveGivesCheck(Move::PASS(BLACK)));
}

}  // namespace
}  // namespace kiv
