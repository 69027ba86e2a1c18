/*
 * Drives a search timer and the two search recorders with made-up clocks, memory figures and
 * counts, and checks when a search is stopped and what is printed. The fixture puts a settable
 * clock behind the timer and starts a search, so each timer test moves the time by hand and then
 * hands in a node count. A count below the timer's next test point returns at once; a count at or
 * above it is held against the limits, and a stop arrives as an exception. Later tests cover the
 * limit arithmetic and compare printed lines character by character, through captured output or a
 * trace file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "misc/config.h"
#include "search/count_recorder.h"
#include "search/search_timer.h"
#include "search/search_test_util.h"

namespace kiv::search {
namespace {

// A clock and memory figures the test sets.
struct FakeEnvironment {
  // These are static, so a value set by one test would still hold in the next; SetUp has to put
  // all three back.
  static inline int64_t now = 0;
  static inline uint64_t inUse = 0;
  static inline uint64_t limit = 1000;
  static SearchTimerEnvironment make() {
    // The lambdas capture nothing and read the statics at each call, so a test can move the clock
    // after the timer has received its environment.
    return {[] { return now; }, [] { return inUse; }, [] { return limit; }};
  }
};

class SearchTimerTest : public testing::Test {
 protected:
  SearchTimer timer;
  void SetUp() override {
    FakeEnvironment::now = 1'000'000;
    FakeEnvironment::inUse = 0;
    FakeEnvironment::limit = 1000;
    timer.setEnvironment(FakeEnvironment::make());
    // The search starts after the fake clock is installed and set, so that elapsed time is counted
    // from 1'000'000 on the same clock the tests advance.
    timer.startSearch();
  }
};

TEST_F(SearchTimerTest, NoLimitsNeverStop) {
  EXPECT_EQ(timer.nextNodeCount(), 0u);
  for (int i = 0; i < 20; ++i) {
    FakeEnvironment::now += 100000;
    // Adding to nextNodeCount puts the count past the test point each time, so the limits really
    // are looked at in all 20 rounds.
    EXPECT_NO_THROW(timer.testNodeCount(timer.nextNodeCount() + 1000));
  }
  EXPECT_FALSE(timer.stopping());
}

TEST_F(SearchTimerTest, NodeRateSetsTheNextTest) {
  FakeEnvironment::now += 1900;
  timer.testNodeCount(10000);
  // The rate is taken over the elapsed time plus a tenth of a second: 10000 / (1.9 + 0.1) = 5000.
  // The next test point lies a quarter of a second's worth of nodes further on, 10000 + 5000 *
  // 0.25 = 11250.
  EXPECT_DOUBLE_EQ(timer.nodesPerSecond(), 5000.0);
  EXPECT_EQ(timer.nextNodeCount(), 11250u);
  // Below the next test point nothing is tested, even past every limit.
  timer.setTimeLimits(0, 0);
  EXPECT_NO_THROW(timer.testNodeCount(11249));
  EXPECT_THROW(timer.testNodeCount(11250), misc::NoMoreTime);
}

TEST_F(SearchTimerTest, NodeLimit) {
  timer.setNodeLimit(1000);
  // The limit itself is still allowed; only a count above it stops the search. No time has passed
  // here, so the rate is 1000 / 0.1 = 10000 a second and the next test falls at 1100, the first
  // count that throws.
  EXPECT_NO_THROW(timer.testNodeCount(1000));
  // With a node limit the tests come every hundredth of a second's worth.
  EXPECT_EQ(timer.nextNodeCount(), 1000u + static_cast<uint64_t>(1000 / 0.1 * 0.01));
  try {
    timer.testNodeCount(1100);
    FAIL();
  } catch (const misc::NoMoreTime& e) {
    EXPECT_STREQ(e.what(), "time limit over");
  }
  EXPECT_TRUE(timer.stopping());
  // The test point is not advanced: every later test throws again.
  EXPECT_THROW(timer.testNodeCount(1100), misc::NoMoreTime);
  // A new search clears the stop flag that the exception left set.
  timer.startSearch();
  EXPECT_FALSE(timer.stopping());
}

TEST_F(SearchTimerTest, CountsPastThirtyTwoBits) {
  // The first count is 2^32 - 90, below the limit of 2^32 + 10. A hundredth of a second's worth at
  // that rate is tens of millions of nodes, so the next test point passes 2^32 and would come out
  // small if it were cut to 32 bits.
  const uint64_t big = (uint64_t(1) << 32) + 10;
  timer.setNodeLimit(big);
  FakeEnvironment::now += 1000;
  EXPECT_NO_THROW(timer.testNodeCount(big - 100));
  EXPECT_GT(timer.nextNodeCount(), uint64_t(1) << 32);
  // This count is already above the node limit but one short of the test point, so nothing is
  // examined; the following call, exactly on the point, throws.
  EXPECT_NO_THROW(timer.testNodeCount(timer.nextNodeCount() - 1));
  EXPECT_THROW(timer.testNodeCount(timer.nextNodeCount()), misc::NoMoreTime);
}

TEST_F(SearchTimerTest, StandardLimitOnlyWhileStable) {
  timer.setTimeLimits(1000, 5000);
  FakeEnvironment::now += 2000;
  // With 2000 ms gone the standard limit of 1000 is passed and the hard limit of 5000 is not, so
  // the stable flag alone decides between going on and stopping.
  timer.setStable(false);
  EXPECT_NO_THROW(timer.testNodeCount(timer.nextNodeCount()));
  timer.setStable(true);
  EXPECT_THROW(timer.testNodeCount(timer.nextNodeCount()), misc::NoMoreTime);
  timer.startSearch();
  timer.setStable(false);
  // The limits outlive startSearch, so 5001 ms in the new search is past the hard limit, which
  // stops it although it is not stable.
  FakeEnvironment::now += 5001;
  EXPECT_THROW(timer.testNodeCount(0), misc::NoMoreTime);
  // A set stop flag alone does not throw.
  timer.startSearch();
  timer.stopNow();
  EXPECT_NO_THROW(timer.testNodeCount(0));
}

// Every fifth test (counted over all timers) reads the memory use.
TEST_F(SearchTimerTest, MemoryUse) {
  // 950 of 1000 units in use is enough to count as exhausted, while the 250 used in
  // ProgressLinesOfTheTest is not.
  FakeEnvironment::inUse = 950;
  int thrown = 0;
  // Since the count runs over all timers, this test cannot know which of its calls reads the
  // memory. Five calls in a row contain exactly one such reading wherever the count stands, hence
  // the single expected exception.
  for (int i = 0; i < 5; ++i) {
    try {
      timer.testNodeCount(timer.nextNodeCount());
    } catch (const NoMoreMemory& e) {
      EXPECT_STREQ(e.what(), "memory exhausted");
      ++thrown;
      EXPECT_TRUE(timer.stopping());
      timer.startSearch();
    }
  }
  EXPECT_EQ(thrown, 1);
  // Without a memory limit the test is skipped.
  FakeEnvironment::limit = 0;
  // Ten calls cover two memory readings, again whatever the starting phase.
  for (int i = 0; i < 10; ++i) EXPECT_NO_THROW(timer.testNodeCount(timer.nextNodeCount()));
}

// A search at a steady node rate, testing the clock whenever its count
// reaches the next test point, is stopped by the first test past the hard
// limit: within a millisecond or two of it, after a few dozen tests at
// most, whatever the rate and the limit.
TEST_F(SearchTimerTest, TheTestThatEndsASearchComesSoonAfterTheHardLimit) {
  for (const int64_t perMs : {30, 1000, 20000}) {
    for (const int64_t hard : {1, 20, 100, 500, 3000}) {
      SCOPED_TRACE(std::to_string(perMs) + " nodes a millisecond, hard limit " + std::to_string(hard));
      // Equal standard and hard limits take the stable flag out of the question: the same moment
      // ends the search either way.
      timer.setTimeLimits(hard, hard);
      timer.startSearch();
      const int64_t start = FakeEnvironment::now;
      int tests = 0;
      int64_t stoppedAt = -1;
      // The loop runs well past the limit, so a timer that never stops leaves stoppedAt at -1 and
      // fails the first check below instead of looping for ever.
      for (int64_t ms = 0; ms <= 2 * hard + 1000 && stoppedAt < 0; ++ms) {
        FakeEnvironment::now = start + ms;
        const uint64_t nodes = static_cast<uint64_t>(ms * perMs);
        // This is the search's side of the agreement: it compares its count with the test point
        // and calls the timer only once that is reached. The number of calls therefore measures
        // how well the points are spaced.
        if (nodes < timer.nextNodeCount()) continue;
        ++tests;
        try {
          timer.testNodeCount(nodes);
        } catch (const misc::NoMoreTime&) {
          stoppedAt = ms;
        }
      }
      // Being exactly on the limit does not stop a search. With a hard limit of 1 the stop must
      // come at 2 or 3 ms.
      EXPECT_GT(stoppedAt, hard);
      EXPECT_LE(stoppedAt, hard + 2);
      EXPECT_LE(tests, 60);
    }
  }
}

// limitsPassed stops for what the test stops for (time, node count), at
// any node count, and never without a standard time limit (the searches
// then do not test the clock either); when it says so, the stop flag is set.
TEST_F(SearchTimerTest, LimitsPassedStopsForWhatTheTestStopsFor) {
  constexpr int64_t NONE = SearchTimerCommon::NO_TIME_LIMIT;
  constexpr uint64_t ANY = SearchTimerCommon::NO_NODE_LIMIT;
  struct Case {
    int64_t standard, hard;
    bool stable;
    uint64_t nodeLimit;
    int64_t elapsed;
    uint64_t nodes;
    bool passed;
  };
  // The rows sit on both sides of each border: 4999 and 5001 ms around the hard limit, 1000 and
  // 1001 ms around the standard one, 1000 and 1001 nodes around the node limit. The first three
  // have no standard limit and so never pass, and the last, with limits of -1, has passed at 0 ms.
  const Case cases[] = {
      {NONE, NONE, true, ANY, 100000, 5, false},  {NONE, NONE, true, 10, 0, 11, false},
      {NONE, 50, false, ANY, 100, 5, false},       {1000, 5000, false, ANY, 4999, 5, false},
      {1000, 5000, false, ANY, 5001, 5, true},     {1000, 5000, true, ANY, 1001, 5, true},
      {1000, 5000, true, ANY, 1000, 5, false},     {1000, 5000, false, 1000, 10, 1000, false},
      {1000, 5000, false, 1000, 10, 1001, true},   {-1, -1, false, ANY, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    timer.setTimeLimits(c.standard, c.hard);
    timer.setNodeLimit(c.nodeLimit);
    timer.startSearch();
    timer.setStable(c.stable);
    // A test moves the next test point on (not for a limit already past at
    // the start); limitsPassed is not spaced by it.
    if (c.hard > 1) {
      FakeEnvironment::now += 1;
      // The count is capped at the node limit, which is still allowed, so this call moves the test
      // point without throwing. The clock is then set back so that c.elapsed counts from the
      // start.
      timer.testNodeCount(std::min<uint64_t>(1000, c.nodeLimit));
      FakeEnvironment::now -= 1;
    }
    FakeEnvironment::now += c.elapsed;
    EXPECT_EQ(timer.limitsPassed(c.nodes), c.passed);
    EXPECT_EQ(timer.stopping(), c.passed);
    // Rows without a standard limit are left out because the two calls differ there: testNodeCount
    // still stops for a node limit, as the NodeLimit test shows, while limitsPassed does not.
    if (c.standard != NONE) {
      timer.startSearch();
      FakeEnvironment::now += c.elapsed;
      timer.setStable(c.stable);
      bool thrown = false;
      try {
        timer.testNodeCount(c.nodes);
      } catch (const misc::NoMoreTime&) {
        thrown = true;
      }
      EXPECT_EQ(thrown, c.passed) << "as the test does";
    }
  }
}

// A limit less spent milliseconds, at the ends of the range: no limit
// stays none, a limit never becomes none, nothing wraps around.
TEST(SearchTimer, ALimitLessSpentTime) {
  constexpr int64_t NONE = SearchTimerCommon::NO_TIME_LIMIT;
  constexpr int64_t LOWEST = std::numeric_limits<int64_t>::min();
  // The last three rows meet the ends: LOWEST + 1 less 5 stays at LOWEST, NONE - 1 less -5 stays
  // one below NONE, and NONE - 3 less -2 lands exactly on that highest real limit.
  const struct {
    int64_t limit, ms, expected;
  } cases[] = {{NONE, 5, NONE},         {NONE, -5, NONE},          {100, 30, 70},
               {0, 30, -30},            {-1000, 0, -1000},         {NONE - 1, 5, NONE - 6},
               {LOWEST + 1, 5, LOWEST}, {NONE - 1, -5, NONE - 1},  {NONE - 3, -2, NONE - 1}};
  for (const auto& c : cases) EXPECT_EQ(timeLimitLess(c.limit, c.ms), c.expected) << c.limit << " " << c.ms;
}

TEST_F(SearchTimerTest, ProgressLinesOfTheTest) {
  Config::setSearchFlag(true);
  FakeEnvironment::inUse = 250;
  testing::internal::CaptureStdout();
  // Five tests are needed for the hashfull line, as only one in five reads the memory; 250 of 1000
  // is printed in thousandths.
  for (int i = 0; i < 5; ++i) {
    FakeEnvironment::now += 1000;
    timer.testNodeCount(timer.nextNodeCount() + 1000);
  }
  // The flag is set through Config and not through the fixture, so it is switched off here, before
  // a failing check could matter to later tests.
  Config::setSearchFlag(false);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("info time "), std::string::npos) << out;
  EXPECT_NE(out.find("\ninfo hashfull 250\n"), std::string::npos) << out;
}

TEST(SearchTimer, CopiesShareTheirBlock) {
  SearchTimer a;
  const SearchTimer b(a);
  EXPECT_TRUE(a.sharesWith(b));
  a.setTimeFactor(2.5);
  // The factor was set through a and is read through b, so the copy refers to the same block and
  // not to a snapshot of it.
  EXPECT_EQ(b.timeFactor(), 2.5);
  EXPECT_FALSE(a.sharesWith(SearchTimer()));
}

TEST(SearchTimer, ProgressLines) {
  const state::NumEffectState s;
  const Move m = test::csaMove(s, "+7776FU"), a = Move(Position(3, 3), Position(3, 4), PAWN, PTYPE_EMPTY, false, WHITE),
             b = Move(Position(2, 8), Position(2, 4), ROOK, PTYPE_EMPTY, false, BLACK);
  MoveVector pv;
  for (Move x : {m, a, b}) pv.push_back(x);
  testing::internal::CaptureStdout();
  // Seldepth is the length of the line and the rate is cut, not rounded: 1234567 / 2.0 gives
  // 617283. In the next call the line is empty, so the move passed beside it is printed alone, and
  // zero seconds give a rate of 0 instead of a division by zero.
  SearchTimer::printInfoPV(4, 1234567, 2.0, -31, m, pv);
  SearchTimer::printInfoPV(1, 10, 0.0, 5, m, MoveVector());
  SearchTimer::printInfoTime(5000, 0.0);
  SearchTimer::printInfoTime(5000, 2.5);
  SearchTimer::printInfoDepth(7);
  SearchTimer::printInfoCurrmove(MOVE_DECLARE_WIN);
  SearchTimer::printInfoHashfull(0.1234);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "info depth 4 seldepth 3 time 2000 score cp -31 nodes 1234567 nps 617283 pv 7g7f 3c3d 2h2d\n"
            "info depth 1 seldepth 0 time 0 score cp 5 nodes 10 nps 0 pv 7g7f\n"
            "info time 0 nodes 5000 nps 0\n"
            "info time 2500 nodes 5000 nps 2000\n"
            "info depth 7\n"
            "info currmove win\n"
            "info hashfull 123\n");
}

TEST(SearchTimer, SecondsForThisMove) {
  // Most pairs sit on the two sides of a step, such as 89 and 90 or 1499 and 1500. A negative
  // remainder still yields one second.
  const std::pair<int, int> cases[] = {{-5, 1},    {89, 1},   {90, 4},     {119, 4},    {120, 8},    {180, 15},
                                       {240, 22},  {360, 30}, {480, 42},   {600, 55},   {720, 67},   {1499, 67},
                                       {1500, 135}, {3599, 135}, {3600, 270}, {7199, 270}, {7200, 600}, {100000, 600}};
  for (const auto& [remaining, seconds] : cases) EXPECT_EQ(secondsForThisMove(remaining), seconds) << remaining;
}

TEST(CountRecorder, CountsAndSummary) {
  CountRecorder r;
  // The fourth count stands apart: the total below is 10 + 30 + 60 = 100 without it, and
  // resetNodeCount leaves it at 9.
  r.setFourthCount(9);
  r.addNodeCount(10);
  r.addQuiescenceCount(30);
  r.addCheckmateCount(60);
  std::ostringstream os;
  r.reportCount(os, 2.0);
  EXPECT_EQ(os.str(), "#total : 100 in 2 sec., 50 nodes/sec. (quiesce 30%, checkmate 60%)\n");
  os.str("");
  r.printCounts(os);
  EXPECT_EQ(os.str(), "#normal : 10, #quiescence: 30, #checkmate : 60\n");
  r.resetNodeCount();
  EXPECT_EQ(r.allNodeCount(), 0u);
  EXPECT_EQ(r.fourthCount(), 9u);
  // An empty or instant search shows zero rates.
  os.str("");
  r.reportCount(os, 0.0);
  EXPECT_EQ(os.str(), "#total : 0 in 0 sec., 0 nodes/sec. (quiesce 0%, checkmate 0%)\n");
  // Counts pass 2^32 without wrapping.
  r.addNodeCount(uint64_t(1) << 32);
  r.addNodeCount(5);
  EXPECT_EQ(r.allNodeCount(), (uint64_t(1) << 32) + 5);
  testing::internal::CaptureStderr();
  r.reportFinish(MOVE_INVALID, 1.0, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  // Searching with rfind from position 0 tests only the beginning of the output: the message line,
  // followed directly by the board.
  r.recordInvalidMoveInTable(state::SimpleState(state::HIRATE), MoveLogProb(MOVE_DECLARE_WIN, 40), 300);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("?? invalid move in table MOVE_DECLARE_WIN 40 limit 300\nP1-KY", 0),
            0u);
}

TEST(SearchRecorder, TraceLinesAndWindow) {
  const std::string file = testing::TempDir() + "search_recorder_trace.txt";
  const state::NumEffectState s;
  const Move m = test::csaMove(s, "+7776FU");
  {
    // The inner scope ends the recorder before the file is read back, so that everything it wrote
    // has reached the file.
    SearchRecorder r(file);
    r.newSearch(1000);
    r.addMove(MoveLogProb(m, 80), 5, 1000);
    r.tableHitUpperBound(BLACK, 12, 5, 900);
    // The window reaches 100 below the search limit of 1000: the table hit at 900 above is logged,
    // and this one at 899 leaves no line.
    r.tableHitUpperBound(WHITE, 12, 5, 899);
    r.tableHitLowerBound(WHITE, -3, 5, 950);
    r.tableStoreLowerBound(BLACK, m, 7, 1000);
    r.recordValue(m, 42, true, 1000);
    r.addMove(MoveLogProb(m, 80), 5, 1100);
    // A value recorded with false leaves no line either, which is why 1 is missing from the
    // expected text.
    r.recordValue(m, 1, false, 1000);
    r.addMove(MoveLogProb(m, 80), 5, 999);
    r.recordValue(m, 2, true, 999);
    r.addMoveEx(MoveLogProb(m, 80), 5, 1000, 3);
    r.recordValue(m, 3, true, 1000);
    r.recordLowFail(-7);
    r.setLogMargin(0);
    r.tableStoreUpperBound(WHITE, m, 9, 1100);
    r.recordHighFail(MoveLogProb(m, 80), 9);
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "* \nnew search: limit 1000, log 100\n"
            "** ==> +7776FU 80\tlast_f: 5 limit: 1000\n"
            "** ==| table answered B (ub)<12 for + last_f 5\n"
            "** ==| table answered W (lb)<-3 for - last_f 5\n"
            "** |== table store B (lb)>7 +7776FU limit 1000\n"
            "** <== 42\t+7776FU\n"
            "** ==> +7776FU 80\tlast_f: 5 limit: 1100\n"
            "** <== 2\t+7776FU\n"
            "** ex3> +7776FU 80\tlast_f: 5 limit: 1000\n"
            "** <== 3\t+7776FU\n"
            "* low fail,  last_f=-7\n"
            "* #normal : 0, #quiescence: 0, #checkmate : 0\n"
            "* |== table store W (ub)>9 +7776FU limit 1100\n"
            "* high fail, last_f=9 MoveLogProb(Move(+,PAWN,Position(77)->Position(76)),80)\n"
            "* #normal : 0, #quiescence: 0, #checkmate : 0\n");
  std::remove(file.c_str());
}

}  // namespace
}  // namespace kiv::search
