#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "checkmate/mate_oracle.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/computer_player.h"
#include "game_playing/search_player.h"
#include "misc/config.h"
#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "search/alpha_beta2_test_util.h"
#include "search/mate_problems_util.h"

namespace kiv::search {
namespace {

using eval::ProgressEval;
using test::shortMates;
using test::withBothKings;
using Search = AlphaBeta2<ProgressEval>;
constexpr int64_t NO_TIME = SearchTimerCommon::NO_TIME_LIMIT;

class AlphaBeta2Test : public testing::Test {
 public:
  static void SetUpTestSuite() {
    test::setUpSearchData();
    // The learned weights of the data home; without them the evaluation
    // is neutral, which leaves the search's own rules to test.
    eval::ml::OpenMidEndingEval::setUp();
  }

  struct Outcome {
    Move move = MOVE_INVALID;
    game_playing::SearchResult result;
    bool filled = false;
    int lastValue = 0;
    uint64_t nodes = 0;
    double seconds = 0;
  };

  // A fresh table, recorder and checkmate searcher per search.
  template <class E = ProgressEval>
  static Outcome search(const state::NumEffectState& s, int limit, int step = 200, int initial = 600,
                        int64_t standardMs = NO_TIME, int64_t maxMs = NO_TIME, int verbose = 0) {
    checkmate::DualDfpn dfpn;
    SimpleHashTable table(200000, 0, verbose);
    CountRecorder recorder;
    AlphaBeta2<E> searcher(s, dfpn, &table, recorder);
    Outcome o;
    o.result.move = Move::PASS(BLACK);  // marks "untouched"
    const auto start = std::chrono::steady_clock::now();
    o.move = searcher.searchIteratively(limit, step, initial, 100000000,
                                        game_playing::TimeAssigned{standardMs, maxMs}, &o.result);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.filled = o.result.move != Move::PASS(BLACK);
    o.lastValue = searcher.root().lastValue;
    o.nodes = recorder.nodeCount() + recorder.quiescenceCount();
    return o;
  }
};

template <class E>
void expectShortMates(const std::vector<test::MateProblem>& problems,
                      AlphaBeta2Test::Outcome (*search)(const state::NumEffectState&, int, int, int, int64_t, int64_t,
                                                        int)) {
  for (const test::MateProblem& p : problems) {
    SCOPED_TRACE(p.sfen);
    state::NumEffectState s = withBothKings(p.sfen);
    ASSERT_TRUE(s.kingSquare(BLACK).isOnBoard() && s.kingSquare(WHITE).isOnBoard());
    const AlphaBeta2Test::Outcome o = search(s, 1000, 200, 600, NO_TIME, NO_TIME, 0);
    ASSERT_TRUE(o.filled);
    EXPECT_EQ(o.lastValue, s.turn() == BLACK ? 199999998 : -199999998);
    EXPECT_EQ(o.result.move, o.move);
    // The answer mates (some problems have more than one mating move).
    state::NumEffectState probe(s);
    if (p.plies <= 5)
      EXPECT_TRUE(test::bruteMoveMates(probe, o.move, p.plies)) << record::usi::moveToString(o.move);
    else
      EXPECT_TRUE(record::usi::moveToString(o.move) == p.first || test::bruteMoveMates(probe, o.move, p.plies))
          << record::usi::moveToString(o.move);
    // The expected line replays legally after the move.
    state::NumEffectState line(s);
    line.makeMove(o.move);
    for (Move m : o.result.pv) {
      MoveVector legal;
      move_generator::listLegalMoves(line, legal);
      ASSERT_TRUE(m.isPass() || std::find(legal.begin(), legal.end(), m) != legal.end()) << m;
      if (m.isPass())
        line.changeTurn();
      else
        line.makeMove(m);
    }
  }
}

TEST_F(AlphaBeta2Test, ShortMatesAreFoundWithTheMateValueAndALegalLine) {
  const auto problems = shortMates();
  ASSERT_GE(problems.size(), 12u);
  expectShortMates<ProgressEval>(problems, &search<ProgressEval>);
}

TEST_F(AlphaBeta2Test, TheLearnedEvaluationSearchFindsMatesAndIsDeterministic) {
  auto problems = shortMates();
  problems.resize(std::min<size_t>(problems.size(), 8));
  expectShortMates<eval::ml::OpenMidEndingEval>(problems, &search<eval::ml::OpenMidEndingEval>);
  state::NumEffectState s(test::fromSfen(
      "lnsgk1snl/1r4gb1/p1pppp1pp/1p4p2/9/2P4P1/PP1PPPP1P/1BG4R1/LNS1KGSNL b - 1"));
  const Outcome a = search<eval::ml::OpenMidEndingEval>(s, 800);
  const Outcome b = search<eval::ml::OpenMidEndingEval>(s, 800);
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_EQ(a.move, b.move);
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  EXPECT_NE(std::find(legal.begin(), legal.end(), a.move), legal.end());
}

TEST_F(AlphaBeta2Test, APawnDropMateIsNeverScoredAsAMate) {
  // P*5b would mate at once; it is not a legal move.
  state::NumEffectState s(test::fromSfen("3nkn3/9/3P1P3/9/9/B8/9/9/4K4 b P 1"));
  const Outcome o = search(s, 1000);
  EXPECT_FALSE(o.move.isDrop() && o.move.ptype() == PAWN && o.move.to() == Position(5, 2));
  ASSERT_NE(o.move, MOVE_INVALID);
  if (std::abs(o.lastValue) == 199999998) {
    state::NumEffectState probe(s);
    EXPECT_TRUE(test::bruteMoveMates(probe, o.move, 7)) << o.move;
  }
}

TEST_F(AlphaBeta2Test, ASingleLegalMoveIsAnsweredWithoutSearch) {
  state::NumEffectState s(test::fromSfen("l7k/9/9/9/9/9/9/8r/K8 b - 1"));
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  ASSERT_EQ(legal.size(), 1u);
  checkmate::DualDfpn dfpn;
  SimpleHashTable table(1000, 0, 0);
  CountRecorder recorder;
  Search searcher(s, dfpn, &table, recorder);
  for (int limit : {200, 1000}) {
    MoveLogProb best;
    EXPECT_EQ(searcher.searchRoot(best, limit), 0);
    EXPECT_EQ(best.move, legal[0]);
  }
  EXPECT_EQ(recorder.nodeCount(), 0u);
  EXPECT_EQ(searcher.nodeCount(), 0u);
}

TEST_F(AlphaBeta2Test, AMatedRootGivesTheLossAndExtendsTheLimit) {
  state::NumEffectState s(test::fromSfen("lr6k/9/9/9/9/9/9/r8/K8 b - 1"));
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  ASSERT_TRUE(legal.empty());
  testing::internal::CaptureStderr();
  const Outcome o = search(s, 1200, 200, 600, NO_TIME, NO_TIME, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.move, MOVE_INVALID);
  EXPECT_EQ(o.lastValue, -199999998);
  for (int limit : {1400, 1600, 1800, 2000})
    EXPECT_NE(err.find("  extend limit to " + std::to_string(limit) + " before resign"), std::string::npos) << err;
  EXPECT_EQ(err.find("extend limit to 2200"), std::string::npos);
}

const char* const kMiddleGame = "lnsgk1snl/1r4gb1/p1pppp1pp/1p4p2/9/2P4P1/PP1PPPP1P/1BG4R1/LNS1KGSNL b - 1";

TEST_F(AlphaBeta2Test, SerialNodeCountsAreDeterministic) {
  state::NumEffectState s(test::fromSfen(kMiddleGame));
  const Outcome a = search(s, 800);
  const Outcome b = search(s, 800);
  EXPECT_GT(a.nodes, 0u);
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_EQ(a.move, b.move);
  EXPECT_EQ(a.result.value, b.result.value);
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  EXPECT_NE(std::find(legal.begin(), legal.end(), a.move), legal.end());
}

TEST_F(AlphaBeta2Test, EngineLinesParseAsUsiInfo) {
  state::NumEffectState s(test::fromSfen(kMiddleGame));
  Config::setSearchFlag(true);
  testing::internal::CaptureStdout();
  const Outcome o = search(s, 800);
  const std::string out = testing::internal::GetCapturedStdout();
  Config::setSearchFlag(false);
  const std::string move = "([1-9][a-i][1-9][a-i]\\+?|[PLNSGBR]\\*[1-9][a-i])";
  const std::regex depth("info depth -?[0-9]+"), currmove("info currmove " + move),
      pvLine("info depth [0-9]+ seldepth [0-9]+ time [0-9]+ score cp -?[0-9]+ nodes [0-9]+ nps [0-9]+ pv " + move +
             "( " + move + ")*");
  std::istringstream lines(out);
  std::string line;
  int pvLines = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("info", 0) != 0) continue;
    const bool ok = std::regex_match(line, depth) || std::regex_match(line, currmove) ||
                    std::regex_match(line, pvLine) || line.rfind("info time ", 0) == 0 ||
                    line.rfind("info hashfull ", 0) == 0;
    EXPECT_TRUE(ok) << line;
    pvLines += std::regex_match(line, pvLine);
  }
  EXPECT_GT(pvLines, 0);
  EXPECT_NE(o.move, MOVE_INVALID);
}

TEST_F(AlphaBeta2Test, ADeepeningStepOfZeroGoesToTheFinalIteration) {
  state::NumEffectState s(test::fromSfen(kMiddleGame));
  testing::internal::CaptureStderr();
  const Outcome o = search(s, 800, 0, 600, NO_TIME, NO_TIME, 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(o.move, MOVE_INVALID);
  EXPECT_EQ(err.find("=> iteration 600"), std::string::npos) << err;
  EXPECT_NE(err.find("=> final iteration 800"), std::string::npos) << err;
}

TEST_F(AlphaBeta2Test, AHugeLimitEndsCleanlyAtItsTime) {
  // Limits far beyond the per-depth tables: the search ends by its time.
  state::NumEffectState s(test::fromSfen(kMiddleGame));
  testing::internal::CaptureStderr();
  const Outcome o = search(s, 100000, 50000, 100000, 300, 300);
  testing::internal::GetCapturedStderr();
  EXPECT_LT(o.seconds, 5.0);
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  EXPECT_NE(std::find(legal.begin(), legal.end(), o.move), legal.end());
}

TEST_F(AlphaBeta2Test, AStandardTimeLimitEndsBeforeTheMaximum) {
  state::NumEffectState s(test::fromSfen(kMiddleGame));
  testing::internal::CaptureStderr();
  const Outcome o = search(s, 6000, 200, 600, 2000, 20000);
  testing::internal::GetCapturedStderr();
  EXPECT_LT(o.seconds, 15.0);
  EXPECT_NE(o.move, MOVE_INVALID);
}

TEST_F(AlphaBeta2Test, AStopRequestReturnsPromptly) {
  state::NumEffectState s(test::fromSfen(kMiddleGame));
  checkmate::DualDfpn dfpn;
  SimpleHashTable table(2000000, 0, 0);
  CountRecorder recorder;
  Search searcher(s, dfpn, &table, recorder);
  testing::internal::CaptureStderr();
  Move move = MOVE_INVALID;
  std::thread worker([&] { move = searcher.searchIteratively(6000, 200, 600, ~0ull, NO_TIME, NO_TIME, nullptr); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto asked = std::chrono::steady_clock::now();
  searcher.stopNow();
  worker.join();
  testing::internal::GetCapturedStderr();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 2.0);
}

}  // namespace
}  // namespace kiv::search
