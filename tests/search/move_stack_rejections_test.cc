#include <gtest/gtest.h>

#include <sstream>

#include "search/move_stack_rejections.h"
#include "search/search_test_util.h"

namespace kiv::search {
namespace {

const char* const HIRATE_SFEN = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

struct PathCase {
  const char* name;
  const char* sfen;
  std::vector<std::string> path;  // CSA moves from the root, "PASS" for a pass
  std::string candidate;
  int alpha;
  int checkRun;
  bool expected;
  int depth = -1;  // the path's length unless given
};

bool reject(const PathCase& c) {
  state::NumEffectState s = test::effectFromSfen(c.sfen);
  MoveStack stack;
  for (const std::string& text : c.path) {
    const Move m = text == "PASS" ? Move::PASS(s.turn()) : test::csaMove(s, text);
    stack.push(m);
    if (m.isPass())
      s.makeMovePass();
    else
      s.makeMove(m);
  }
  const Move candidate = test::csaMove(s, c.candidate);
  const int depth = c.depth < 0 ? static_cast<int>(c.path.size()) : c.depth;
  return s.turn() == BLACK
             ? MoveStackRejections::shouldReject<BLACK>(s, stack, depth, candidate, c.alpha, c.checkRun)
             : MoveStackRejections::shouldReject<WHITE>(s, stack, depth, candidate, c.alpha, c.checkRun);
}

TEST(MoveStackRejections, Paths) {
  const char* kings = "4k4/9/9/9/9/9/9/9/4K4 b - 1";
  const char* rook = "8k/9/9/r2G5/9/9/9/9/K8 b - 1";
  const std::vector<std::string> kingWalk = {"+5958OU", "-5152OU", "+5859OU", "-5251OU"};
  const std::vector<PathCase> cases = {
      {"too short", HIRATE_SFEN, {"+5958OU"}, "-5152OU", 0, 0, false},
      {"depth 0", HIRATE_SFEN, {"+5958OU", "-5152OU"}, "+5859OU", 0, 0, false, 0},
      // The candidate returns while the opponent's king can step back.
      {"return", HIRATE_SFEN, {"+5958OU", "-5152OU"}, "+5859OU", 0, 0, true},
      {"return, draw welcome", HIRATE_SFEN, {"+5958OU", "-5152OU"}, "+5859OU", -1, 0, false},
      {"return, inside a check run", HIRATE_SFEN, {"+5958OU", "-5152OU"}, "+5859OU", 0, 1, false},
      {"return, WHITE", HIRATE_SFEN, {"+2726FU", "-5142OU", "+5958OU"}, "-4251OU", 0, 0, true},
      {"return, WHITE welcomes a draw", HIRATE_SFEN, {"+2726FU", "-5142OU", "+5958OU"}, "-4251OU", 5, 0, false},
      // The rook's way back crosses the square the gold returns to.
      {"return blocked", rook, {"+6465KI", "-9444HI"}, "+6564KI", 0, 0, false},
      {"return not blocked", rook, {"+6465KI", "-9474HI"}, "+6564KI", 0, 0, true},
      // A full cycle: rejected at the first comparison unless a draw is welcome,
      // and then the equal board two comparisons back ends the replay.
      {"cycle", HIRATE_SFEN, {"+2726FU", "-5142OU", "+5948OU", "-4251OU"}, "+4859OU", 0, 0, true},
      {"cycle, draw welcome", HIRATE_SFEN, {"+2726FU", "-5142OU", "+5948OU", "-4251OU"}, "+4859OU", -5, 0, false},
      {"passes only", kings, {"PASS", "PASS"}, "+5958OU", 0, 0, false},
      // A drop with nothing else changed.
      {"lone drop", "4k4/9/9/9/9/9/9/9/4K4 b G 1", kingWalk, "+0055KI", 0, 0, true},
      // Equal boards: at the root an equal hand is dominated, elsewhere not.
      {"equal at root", kings, {"+5958OU", "PASS"}, "+5859OU", 0, 0, true},
      {"equal elsewhere", kings, {"+5958OU", "PASS", "+5859OU", "PASS"}, "+5958OU", 0, 0, false},
      // Captures: the gold could have taken the pawn earlier; the opponent's
      // gold can take the dropped pawn and stand where it stood.
      {"capture earlier", "4k4/9/9/9/4p4/4G4/9/9/4K4 b - 1", kingWalk, "+5655KI", 0, 0, true},
      {"taken back", "4k4/9/9/9/4g4/9/9/9/4K4 b P 1", {"PASS", "-5554KI"}, "+0055FU", -3, 0, true},
  };
  for (const PathCase& c : cases) EXPECT_EQ(reject(c), c.expected) << c.name;
}

// With an odd depth the oldest move of the path is never read: any word there
// gives the same answer.
TEST(MoveStackRejections, OddDepthSkipsTheOldestMove) {
  state::NumEffectState s;
  MoveStack base;
  for (const char* text : {"+5958OU", "-5152OU"}) {
    const Move m = test::csaMove(s, text);
    base.push(m);
    s.makeMove(m);
  }
  const Move candidate = test::csaMove(s, "+5859OU");
  for (Move oldest : {MOVE_INVALID, Move(Position(5, 5), ROOK, WHITE), Move(Position(1, 1), Position(9, 9), PROOK,
                                                                             KING, true, WHITE)}) {
    MoveStack stack;
    stack.push(oldest);
    stack.push(base.lastMove(2));
    stack.push(base.lastMove(1));
    EXPECT_TRUE(MoveStackRejections::shouldReject<BLACK>(s, stack, 3, candidate, 0, 0));
  }
}

TEST(MoveStackRejections, DifferenceText) {
  PositionDifference d;
  d.addMyMove(Move(Position(5, 5), GOLD, BLACK));
  std::ostringstream os;
  os << d;
  EXPECT_EQ(os.str(),
            "[ MyOnboardPlus([Position(55),PtypeO(+,GOLD)],\n),[ MyOnboardMinus(),[ OpOnboardPlus(),"
            "[ OpOnboardMinus(),Stand([-128,-127,-128,-128,-128,-128,-128,-128,]) ]\n\n");
  EXPECT_TRUE(d.stand.weak());
  EXPECT_TRUE(d.stand.strict());
  EXPECT_TRUE(StandDifference().weak());
  EXPECT_FALSE(StandDifference().strict());
  d.addOpponentMove(Move(Position(5, 4), PAWN, WHITE));
  d.addOpponentMove(Move(Position(5, 3), PAWN, WHITE));
  EXPECT_FALSE(d.stand.weak());
}

}  // namespace
}  // namespace kiv::search
