#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "checkmate/mate_oracle.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/computer_player.h"
#include "game_playing/game_state.h"
#include "game_playing/search_player.h"
#include "game_playing/search_players.h"
#include "misc/config.h"
#include "misc/milliseconds.h"
#include "misc/scope_exit.h"
#include "misc/text_encoding.h"
#include "move_generator/legal_moves.h"
#include "record/kanji.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "search/alpha_beta2_test_util.h"
#include "search/claim_games.h"
#include "search/mate_problems_util.h"
#include "search/quiescence_progress.h"
#include "search/quiescence_search.h"
#include "search/search_state2.h"
#include "support/claimed_outcome.h"
#include "support/legal_move.h"
#include "support/search_answer.h"
#include "support/record_games.h"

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
    // One thread unless a test asks for more: node counts are then exact.
    Config::setConcurrency(1);
    // The learned weights of the data home; without them the evaluation
    // is neutral, which leaves the search's own rules to test.
    eval::ml::OpenMidEndingEval::setUp();
  }

  struct Outcome {
    Move move = MOVE_INVALID;
    game_playing::SearchResult result;
    bool filled = false;
    int lastValue = 0;
    // The root searches that returned, the quiescence pass's included, the
    // value of the first of them, and the move of the last.
    size_t rootSearches = 0;
    int firstRootValue = 0;
    Move passMove = MOVE_INVALID;
    uint64_t nodes = 0;
    double seconds = 0;
    int splits = 0;
    int cancels = 0;
  };

  // A fresh table, recorder and checkmate searcher per search.
  template <class E = ProgressEval>
  static Outcome search(const state::NumEffectState& s, int limit, int step = 200, int initial = 600,
                        int64_t standardMs = NO_TIME, int64_t maxMs = NO_TIME, int verbose = 0) {
    return searchWith<E>(checkmate::DualDfpn::UNLIMITED, s, limit, step, initial, standardMs, maxMs, verbose);
  }
  // checkmateNodes caps the checkmate searches, so that the tree must find a mate itself.
  template <class E = ProgressEval>
  static Outcome searchWith(uint64_t checkmateNodes, const state::NumEffectState& s, int limit, int step = 200,
                            int initial = 600, int64_t standardMs = NO_TIME, int64_t maxMs = NO_TIME,
                            int verbose = 0, const std::function<void(AlphaBeta2<E>&)>& prepare = {}) {
    checkmate::DualDfpn dfpn(checkmateNodes);
    SimpleHashTable table(200000, 0, verbose);
    CountRecorder recorder;
    AlphaBeta2<E> searcher(s, dfpn, &table, recorder);
    if (prepare) prepare(searcher);
    Outcome o;
    o.result.move = Move::PASS(BLACK);  // marks "untouched"
    const auto start = std::chrono::steady_clock::now();
    o.move = searcher.searchIteratively(limit, step, initial, 100000000,
                                        game_playing::TimeAssigned{standardMs, maxMs}, &o.result);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.filled = o.result.move != Move::PASS(BLACK);
    // The answer is the move reported, and it replays with its line.
    if (o.filled) {
      EXPECT_EQ(o.result.move, o.move);
      EXPECT_TRUE(test::answerPlays(s, o.result));
    } else {
      EXPECT_TRUE(test::answerPlays(s, o.move, {}));
    }
    o.lastValue = searcher.root().lastValue;
    o.rootSearches = searcher.root().rootValues.size();
    if (o.rootSearches > 0) o.firstRootValue = searcher.root().rootValues.front();
    o.passMove = searcher.root().bestMove;
    o.nodes = recorder.nodeCount() + recorder.quiescenceCount();
    if (AlphaBeta2Parallel<E>* parallel = searcher.parallelSearch()) {
      std::lock_guard<std::mutex> lock(parallel->jobMutex);
      o.splits = parallel->splitCount;
      o.cancels = parallel->cancels();
    }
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
    EXPECT_TRUE(test::answerPlays(s, o.move, o.result.pv));
  }
}

// The reported value is the root value in hundredths of a pawn, truncated
// toward zero, whatever the pawn is worth: with a pawn worth nothing (weights
// that give it no value) any value but 0 is beyond every scale, and so is a
// mate over a tiny pawn; both saturate at the largest int.
TEST(AlphaBeta2ResultTest, TheValueIsDefinedForAnyPawnValue) {
  constexpr int32_t MOST = std::numeric_limits<int32_t>::max();
  struct Case {
    int root, pawn;
    int32_t expected;
  };
  const Case cases[] = {{1000, 256, 781},         {-1000, 256, -781},         {1000, -256, -781},
                        {0, 256, 0},              {0, 0, 0},                  {5000, 0, MOST},
                        {-5000, 0, -MOST},        {199999998, 2, MOST},       {-199999998, 2, -MOST},
                        {199999998, 4096, 9765624}, {-199999998, 4096, -9765624}};
  for (const Case& c : cases) {
    AlphaBeta2Result r;
    PvVector line;
    line.push_back(MOVE_INVALID);
    r.fill(MOVE_INVALID, c.root, c.pawn, line);
    EXPECT_EQ(r.value, c.expected) << c.root << " / " << c.pawn;
    EXPECT_TRUE(r.filled);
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

// BLACK's king boxed in by a gold and a silver, nothing else to move:
// a loss for BLACK, whether at the root or one move deep.
template <class E>
void expectNoLegalMoveLoses() {
  const state::NumEffectState root(test::fromSfen("9/8k/9/9/9/9/g8/2s6/K8 b p 1"));
  ASSERT_FALSE(move_generator::hasLegalMove(root));
  AlphaBeta2Test::Outcome o = AlphaBeta2Test::search<E>(root, 1000);
  EXPECT_EQ(o.move, MOVE_INVALID);
  EXPECT_EQ(o.lastValue, -199999998);
  EXPECT_LT(o.result.value, 0);
  const state::NumEffectState mirrored(test::fromSfen("8k/6S2/8G/9/9/9/9/K8/9 w P 1"));
  o = AlphaBeta2Test::search<E>(mirrored, 1000);
  EXPECT_EQ(o.move, MOVE_INVALID);
  EXPECT_EQ(o.lastValue, 199999998);
  // WHITE, in check by the pawn, has three king moves; taking the pawn wins.
  const state::NumEffectState before(test::fromSfen("8k/8P/9/9/9/9/g8/2s6/K8 w - 1"));
  o = AlphaBeta2Test::search<E>(before, 1000);
  EXPECT_EQ(record::usi::moveToUsi(o.move), "1a1b");
  EXPECT_LE(o.lastValue, -199999997);
}

TEST_F(AlphaBeta2Test, ASideWithoutALegalMoveHasLost) {
  expectNoLegalMoveLoses<ProgressEval>();
  expectNoLegalMoveLoses<eval::ml::OpenMidEndingEval>();
}

// A resignation comes with the loss as its value and no line, also from a
// search stopped before it started (which ends in its quiescence pass):
// the value a search to its depth gives the lost position.
TEST_F(AlphaBeta2Test, AResignationComesWithTheValueOfTheLoss) {
  const std::function<void(Search&)> stop = [](Search& searcher) { searcher.stopNow(); };
  for (const char* sfen :
       {"lr6k/9/9/9/9/9/9/r8/K8 b - 1", "9/8k/9/9/9/9/g8/2s6/K8 b p 1", "8k/6S2/8G/9/9/9/9/K8/9 w P 1"}) {
    SCOPED_TRACE(sfen);
    const state::NumEffectState s(test::fromSfen(sfen));
    const Outcome searched = search(s, 800);
    ASSERT_EQ(searched.move, MOVE_INVALID);
    ASSERT_TRUE(searched.filled);
    EXPECT_EQ(searched.result.value < 0, s.turn() == BLACK);
    testing::internal::CaptureStderr();
    const Outcome stopped = searchWith(checkmate::DualDfpn::UNLIMITED, s, 800, 200, 600, NO_TIME, NO_TIME, 0, stop);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(stopped.move, MOVE_INVALID);
    ASSERT_TRUE(stopped.filled);
    EXPECT_EQ(stopped.result.value, searched.result.value);
    EXPECT_TRUE(stopped.result.pv.empty());
  }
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
  // Each line plays from the root, and the answer is one of them.
  EXPECT_TRUE(test::engineLinesPlay(s, out));
  EXPECT_TRUE(test::answerIsAnEngineLine(s, o.result, out));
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

// The side to move has many checks and no mate the root's checkmate test
// can prove: that test spends its whole budget.
const char* const kManyChecks = "1n1l1g1s1/l+B7/pp1sp1gp1/9/3k3r1/PP2P3P/N3GS3/L4G3/S+p3K2L b BN6Prn3p 1";
constexpr int64_t AN_HOUR = 3600000;

// The search's node limit, reached inside the root's checkmate search,
// ends that search within a few nodes: no checkmate search run from inside
// the search goes on past the search's end. The answer pass that follows
// (no root move had a value) keeps to its own allowance of nodes.
TEST_F(AlphaBeta2Test, ANodeLimitReachedInsideTheRootsCheckmateSearchEndsIt) {
  const state::NumEffectState s(test::fromSfen(kManyChecks));
  for (const uint64_t limit : {5000u, 20000u}) {
    SCOPED_TRACE(limit);
    checkmate::DualDfpn dfpn;
    SimpleHashTable table(200000, 0, 0);
    CountRecorder recorder;
    Search searcher(s, dfpn, &table, recorder);
    searcher.setNodeLimit(limit);
    testing::internal::CaptureStderr();
    const Move m = searcher.searchIteratively(2000, 200, 600, ~0ull, AN_HOUR, AN_HOUR, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(test::isLegalMove(s, m)) << m;
    const uint64_t checkmate = static_cast<uint64_t>(dfpn.nodeCountWithOracles());
    // Most of the nodes went into the checkmate search, and it stopped
    // within a few polls of the limit.
    EXPECT_GT(checkmate, limit / 2);
    const uint64_t pass = limit / 4 + AnswerPassLimits::NODES + QuiescenceSearch<ProgressEval>::STOP_INTERVAL;
    EXPECT_LE(recorder.nodeCount() + recorder.quiescenceCount() + checkmate,
              limit + 4 * checkmate::Dfpn::POLL_INTERVAL + pass);
  }
}

// A hard limit holds over the checkmate budgets: the root's budget of this
// limit (400,000 nodes, twice) shrinks to what the time allows, and a
// search of at most 20 ms returns within 300 ms (the margin holds on a
// machine many times slower; the sanitizer build runs some times slower
// still, so it gets four times the bound).
TEST_F(AlphaBeta2Test, AHardLimitHoldsOverTheCheckmateBudgets) {
#ifdef __SANITIZE_ADDRESS__
  constexpr double bound = 1.2;
#else
  constexpr double bound = 0.3;
#endif
  const state::NumEffectState s(test::fromSfen(kManyChecks));
  for (const int64_t ms : {1, 20}) {
    SCOPED_TRACE(ms);
    testing::internal::CaptureStderr();
    const Outcome o = search(s, 2000, 200, 2000, ms, ms);
    testing::internal::GetCapturedStderr();
    EXPECT_LT(o.seconds, bound);
    EXPECT_TRUE(test::isLegalMove(s, o.move)) << o.move;
  }
}

// Nearly every piece in hand, on a board with two kings, a gold, a lance
// and a pawn: the quiescence search of the root's quiescence pass alone runs
// to thousands of nodes (8,000 to 14,000 with the evaluations of the test
// data).
const char* const kHandsFull = "8k/9/9/2g2p3/1L7/9/6K2/9/9 w BG2S2NL8P2rb2g2s2n2l9p 1";

// A clock that moves on 5 ms with every read, however fast the machine.
struct TickingClock {
  static inline int64_t now = 0;
  static SearchTimerEnvironment make() {
    SearchTimerEnvironment e = SearchTimerEnvironment::standard();
    e.now = [] { return now += 5; };
    return e;
  }
};

// The answer pass's free part (its first moves' nodes, free of the clock
// and of the node limit) ends once the searching thread's own time passes
// its mark, at the first look, however few of its free nodes are gone: in
// a slow build the free nodes took 50-80 ms of a 1 ms search. Below that
// mark nothing else ends it; past its free nodes the clock and the node
// limit do. The mark is the allowance's time from the search's start on
// the thread, FREE_MS at least, and none without a time limit.
TEST(AnswerPassLimitsTest, TheFreePartEndsOnTheThreadsTime) {
  SearchTimer timer;
  AnswerPassLimits pass;
  pass.deadline = timer.now() - 1;
  pass.lastNode = 0;
  pass.freeUntil = AnswerPassLimits::FREE_NODES;
  constexpr int64_t HOUR = int64_t{3600} * 1000 * 1000;
  pass.freeMicroseconds = misc::threadMicroseconds() + HOUR;
  EXPECT_FALSE(pass.over(timer, 1));
  EXPECT_FALSE(pass.over(timer, AnswerPassLimits::FREE_NODES - 1));
  EXPECT_TRUE(pass.over(timer, AnswerPassLimits::FREE_NODES));
  AnswerPassLimits spent;
  spent.freeUntil = AnswerPassLimits::FREE_NODES;
  spent.freeMicroseconds = misc::threadMicroseconds() - 1;
  EXPECT_TRUE(spent.over(timer, 1));
  EXPECT_TRUE(spent.over(timer, 2));

  constexpr int64_t start = 123456789;
  EXPECT_EQ(AnswerPassLimits::freeTimeEnd(SearchTimerCommon::NO_TIME_LIMIT, 1000, start),
            std::numeric_limits<int64_t>::max());
  EXPECT_EQ(AnswerPassLimits::freeTimeEnd(1003, 1000, start), start + AnswerPassLimits::FREE_MS * 1000);
  EXPECT_EQ(AnswerPassLimits::freeTimeEnd(990, 1000, start), start + AnswerPassLimits::FREE_MS * 1000);
  EXPECT_EQ(AnswerPassLimits::freeTimeEnd(1050, 1000, start), start + 50 * 1000);
}

// The search's node limit and its hard limit, reached inside a long
// quiescence search, end that search within a few hundred nodes: it tests
// them as it goes, as the alpha-beta nodes do. The hard limit of 60 ms is
// passed after some twelve reads of the ticking clock, so the search may
// count at most a stop interval of quiescence nodes per read. The answer
// pass that follows (no root move had a value) keeps to its own allowance:
// a quarter of the limit and 4,096 nodes more, or a quarter of the time and
// 10 ms more (five reads), besides its first moves, which it searches
// whatever the clock within 1,000 nodes (and 1,000 more to search a first
// move that those cut short again less deep), and the near-free values it
// gives the moves that no prior points to (a few nodes of take-backs each,
// and no clock read).
TEST_F(AlphaBeta2Test, TheLimitsEndALongQuiescenceSearch) {
  const state::NumEffectState s(test::fromSfen(kHandsFull));
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  const auto check = [&]<class E>(E*) {
    constexpr uint64_t interval = QuiescenceSearch<E>::STOP_INTERVAL;
    for (const uint64_t limit : {1000u, 4000u}) {
      SCOPED_TRACE(limit);
      testing::internal::CaptureStderr();
      const Outcome o = searchWith<E>(checkmate::DualDfpn::UNLIMITED, s, 2000, 200, 600, AN_HOUR, AN_HOUR, 0,
                                      [&](AlphaBeta2<E>& searcher) { searcher.setNodeLimit(limit); });
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(test::isLegalMove(s, o.move)) << o.move;
      EXPECT_GT(o.nodes, limit / 2);
      EXPECT_LE(o.nodes, limit + interval +
                             std::max(limit / 4 + AnswerPassLimits::NODES, 2 * AnswerPassLimits::FREE_NODES) +
                             2 * interval + 3 * legal.size());
    }
    TickingClock::now = 0;
    testing::internal::CaptureStderr();
    const Outcome o = searchWith<E>(checkmate::DualDfpn::UNLIMITED, s, 2000, 200, 600, 60, 60, 0,
                                    [&](AlphaBeta2<E>& searcher) { searcher.setEnvironment(TickingClock::make()); });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(test::isLegalMove(s, o.move)) << o.move;
    EXPECT_LE(o.nodes, (60 / 5 + 1 + (60 / 4 + AnswerPassLimits::MS) / 5 + 1) * interval +
                           2 * (AnswerPassLimits::FREE_NODES + interval) + 3 * legal.size());
  };
  {
    SCOPED_TRACE("progress");
    check(static_cast<ProgressEval*>(nullptr));
  }
  {
    SCOPED_TRACE("learned");
    check(static_cast<eval::ml::OpenMidEndingEval*>(nullptr));
  }
}

// A time limit too far off to matter (as a limit less a set-up time can
// be): the time left is worked out without overflow, so two searches
// bounded by their depth count the same nodes, checkmate nodes included.
// The side to move is in check in these positions, so that the budgets
// after the move loops, which the time left caps, are large from the
// first ply on.
TEST_F(AlphaBeta2Test, AFarOffTimeLimitGivesTheSameCountsEveryTime) {
  constexpr int64_t FAR = std::numeric_limits<int64_t>::max() - 1;
  const test::RecordGame game = test::recordGames(std::string(KIV_TEST_DATA) + "/record").front();
  state::NumEffectState s(game.initial);
  int checked = 0;
  for (size_t ply = 0; ply < game.moves.size() && checked < 2; ++ply) {
    s.makeMove(game.moves[ply]);
    if (!s.inCheck() || ply < 60) continue;
    ++checked;
    SCOPED_TRACE(ply);
    uint64_t counts[2][3];
    for (auto& c : counts) {
      checkmate::DualDfpn dfpn;
      SimpleHashTable table(200000, 0, 0);
      CountRecorder recorder;
      Search searcher(s, dfpn, &table, recorder);
      testing::internal::CaptureStderr();
      searcher.searchIteratively(600, 200, 600, 100000000, FAR, FAR, nullptr);
      testing::internal::GetCapturedStderr();
      c[0] = recorder.nodeCount();
      c[1] = recorder.quiescenceCount();
      c[2] = static_cast<uint64_t>(dfpn.nodeCountWithOracles());
    }
    EXPECT_GT(counts[0][2], 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(counts[0][i], counts[1][i]) << i;
  }
  EXPECT_EQ(checked, 2);
}

using test::Threads;

// Ends the process when a test hangs, so that the run reports it.
struct Watchdog {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread thread;
  explicit Watchdog(int seconds, const char* what)
      : thread([this, seconds, what] {
          std::unique_lock<std::mutex> lock(mutex);
          if (!done.wait_for(lock, std::chrono::seconds(seconds), [&] { return finished; })) {
            std::fprintf(stderr, "hang: %s\n", what);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = true;
    }
    done.notify_all();
    thread.join();
  }
};

// A win or loss by rule, checkmate or graded loss, and for which side.
int outcomeClass(int value) { return value >= 140000000 ? 1 : value <= -140000000 ? -1 : 0; }

TEST_F(AlphaBeta2Test, ShortMatesGetTheSameAnswersWithOneThreadAndWithEight) {
  Watchdog watchdog(240, "mates with eight threads");
  auto problems = shortMates();
  ASSERT_GE(problems.size(), 12u);
  int splits = 0;
  for (const test::MateProblem& p : problems) {
    SCOPED_TRACE(p.sfen);
    const state::NumEffectState s = withBothKings(p.sfen);
    // Without checkmate nodes the tree itself must find the mates, so the
    // threads split it.
    const int limit = p.plies >= 7 ? 800 : 1000;
    Outcome one, eight;
    {
      Threads threads(1);
      one = searchWith(1, s, limit);
    }
    {
      Threads threads(8);
      eight = searchWith(1, s, limit);
    }
    splits += eight.splits;
    EXPECT_EQ(one.splits, 0);
    // The threads share the once-per-record probes and the checkmate budgets
    // of the table's records, so a mate at the edge of the limit (seven
    // plies at 800) may be missed by either; a mate is never invented.
    if (p.plies <= 5) {
      EXPECT_EQ(outcomeClass(one.lastValue), outcomeClass(eight.lastValue)) << one.lastValue << " " << eight.lastValue;
      EXPECT_NE(outcomeClass(eight.lastValue), 0) << eight.lastValue;
    } else if (outcomeClass(eight.lastValue) != 0) {
      EXPECT_EQ(outcomeClass(eight.lastValue), s.turn() == BLACK ? 1 : -1) << eight.lastValue;
    }
    ASSERT_TRUE(eight.filled);
    EXPECT_EQ(eight.result.move, eight.move);
    state::NumEffectState probe(s);
    if (one.move != eight.move && p.plies <= 5) {
      EXPECT_TRUE(test::bruteMoveMates(probe, eight.move, p.plies)) << record::usi::moveToString(eight.move);
    }
  }
  EXPECT_GT(splits, 0);
  // With the checkmate searches too, and the expected lines replay.
  Threads threads(8);
  expectShortMates<ProgressEval>(problems, &search<ProgressEval>);
}

// The statistics line of the last iteration, at verbose level 3.
int splitsReported(const std::string& err) {
  const std::regex line(" split ([0-9]+) cancel ([0-9]+) abort ([0-9]+)");
  int splits = -1;
  for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it)
    splits = std::stoi((*it)[1]);
  return splits;
}

TEST_F(AlphaBeta2Test, ASearchWithEightThreadsSplitsAndReportsIt) {
  Watchdog watchdog(120, "split statistics");
  state::NumEffectState s(test::fromSfen(kMiddleGame));
  Outcome serial, parallel;
  std::string serialErr, parallelErr;
  {
    testing::internal::CaptureStderr();
    serial = search(s, 1200, 200, 600, NO_TIME, NO_TIME, 3);
    serialErr = testing::internal::GetCapturedStderr();
  }
  {
    Threads threads(8);
    testing::internal::CaptureStderr();
    parallel = search(s, 1200, 200, 600, NO_TIME, NO_TIME, 3);
    parallelErr = testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(splitsReported(serialErr), 0) << serialErr;
  EXPECT_GT(splitsReported(parallelErr), 0) << parallelErr;
  EXPECT_EQ(parallelErr.find("caught"), std::string::npos) << parallelErr;
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  EXPECT_NE(std::find(legal.begin(), legal.end(), parallel.move), legal.end());
  EXPECT_GT(parallel.nodes, 0u);
}

TEST_F(AlphaBeta2Test, RepeatedParallelSearchesWithStopsNeverHang) {
  Watchdog watchdog(150, "repeated stopped searches");
  Threads threads(8);
  const state::NumEffectState positions[] = {state::NumEffectState(test::fromSfen(kMiddleGame)),
                                             state::NumEffectState(state::SimpleState(state::HIRATE))};
  MoveVector legal[2];
  for (int i = 0; i < 2; ++i) move_generator::listLegalMoves(positions[i], legal[i]);
  checkmate::DualDfpn dfpn;
  SimpleHashTable table(400000, 0, 0);
  int splits = 0;
  testing::internal::CaptureStderr();
  for (int round = 0; round < 200; ++round) {
    const state::NumEffectState& s = positions[round % 2];
    CountRecorder recorder;
    Search searcher(s, dfpn, &table, recorder);
    Move move = MOVE_INVALID;
    std::thread worker([&] { move = searcher.searchIteratively(4000, 200, 600, ~0ull, NO_TIME, NO_TIME, nullptr); });
    // Stops at any moment, also before the search starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 8 * 6));
    searcher.stopNow();
    worker.join();
    {
      std::lock_guard<std::mutex> lock(searcher.parallelSearch()->jobMutex);
      splits += searcher.parallelSearch()->splitCount;
    }
    EXPECT_NE(std::find(legal[round % 2].begin(), legal[round % 2].end(), move), legal[round % 2].end())
        << round << " " << move;
    if (round % 50 == 49) table.clear();
  }
  testing::internal::GetCapturedStderr();
  // Some of the stops came while threads were splitting the tree.
  EXPECT_GT(splits, 0);
}

// Promptly: well within the minutes the search would take, with a margin
// for a machine several times slower.
TEST_F(AlphaBeta2Test, AStopFromAnotherThreadEndsAParallelSearchPromptly) {
  Watchdog watchdog(60, "stop of a parallel search");
  Threads threads(8);
  state::NumEffectState s(test::fromSfen(kMiddleGame));
  for (int delay : {150, 500, 1200}) {
    checkmate::DualDfpn dfpn;
    SimpleHashTable table(2000000, 0, 0);
    CountRecorder recorder;
    Search searcher(s, dfpn, &table, recorder);
    testing::internal::CaptureStderr();
    std::chrono::steady_clock::time_point ended;
    std::thread worker([&] {
      searcher.searchIteratively(8000, 200, 600, ~0ull, NO_TIME, NO_TIME, nullptr);
      ended = std::chrono::steady_clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    const auto asked = std::chrono::steady_clock::now();
    searcher.stopNow();
    worker.join();
    testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::duration<double>(ended - asked).count(), 3.0) << "after " << delay << " ms";
    EXPECT_GT(searcher.nodeCount(), 0u);
  }
}

// A job that ends by an exception no job loop knows.
struct UnknownFailure {};

TEST_F(AlphaBeta2Test, AJobEndingByAnUnknownExceptionEndsTheSearchInsteadOfHanging) {
  Watchdog watchdog(60, "a failed job");
  Threads threads(8);
  static std::atomic<int> jobs{0};
  jobs = 0;
  AlphaBeta2ParallelCommon::beforeJob = [](int) {
    if (++jobs % 5 == 3) throw UnknownFailure();
  };
  misc::ScopeExit restore([] { AlphaBeta2ParallelCommon::beforeJob = nullptr; });
  state::NumEffectState s(test::fromSfen(kMiddleGame));
  for (int round = 0; round < 3; ++round) {
    checkmate::DualDfpn dfpn;
    SimpleHashTable table(400000, 0, 0);
    CountRecorder recorder;
    Search searcher(s, dfpn, &table, recorder);
    testing::internal::CaptureStderr();
    searcher.searchIteratively(4000, 200, 600, ~0ull, NO_TIME, NO_TIME, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    // The failure stopped the whole search.
    EXPECT_TRUE(searcher.stopping());
    EXPECT_NE(err.find("unknown exception"), std::string::npos) << err;
  }
  EXPECT_GE(jobs.load(), 3);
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
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 3.0);
  EXPECT_TRUE(test::isLegalMove(s, move)) << move;
}

// The searcher's blocks from..to (job blocks, 1 and up) are taken by
// splits that never end.
std::function<void(Search&)> blocksTaken(int from, int to) {
  return [from, to](Search& searcher) {
    AlphaBeta2Parallel<ProgressEval>& parallel = *searcher.parallelSearch();
    for (int b = from; b <= to; ++b) parallel.blocks[b].inUse = true;
  };
}

TEST_F(AlphaBeta2Test, WithoutFreeSmpBlocksSplitsAreRefusedAndTheSearchStaysSerial) {
  Watchdog watchdog(120, "a search short of blocks");
  const state::NumEffectState s(test::fromSfen(kMiddleGame));
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  const Outcome serial = search(s, 1000);
  Threads threads(8);
  const int last = AlphaBeta2ParallelCommon::BLOCKS - 1;
  const std::string warning = "WARNING.  optimal SMP block cannot be allocated, thread ";
  const std::string none = "ERROR.  no SMP block can be allocated";
  {
    SCOPED_TRACE("no block free");
    AlphaBeta2Parallel<ProgressEval>::blockFallbacks = 0;
    testing::internal::CaptureStderr();
    const Outcome o = searchWith<ProgressEval>(checkmate::DualDfpn::UNLIMITED, s, 1000, 200, 600, NO_TIME, NO_TIME,
                                               0, blocksTaken(1, last));
    const std::string err = testing::internal::GetCapturedStderr();
    // Splits were tried and every one was given up, so the search is the
    // serial one, node for node.
    EXPECT_GT(o.splits, 5);
    EXPECT_GE(o.cancels, o.splits);
    EXPECT_EQ(o.move, serial.move);
    EXPECT_EQ(o.result.value, serial.result.value);
    EXPECT_EQ(o.nodes, serial.nodes);
    // The warnings stop after the fifth shortage.
    EXPECT_GT(AlphaBeta2Parallel<ProgressEval>::blockFallbacks.load(), 5);
    EXPECT_EQ(test::linesEqual(err, warning, true), 5) << err;
    EXPECT_EQ(test::linesEqual(err, none), 5) << err;
    // The other evaluation counts its own shortages.
    AlphaBeta2Parallel<eval::ml::OpenMidEndingEval>::blockFallbacks = 0;
    testing::internal::CaptureStderr();
    searchWith<eval::ml::OpenMidEndingEval>(checkmate::DualDfpn::UNLIMITED, s, 800, 200, 600, NO_TIME, NO_TIME, 0,
                                            [&](AlphaBeta2<eval::ml::OpenMidEndingEval>& searcher) {
                                              for (int b = 1; b <= last; ++b)
                                                searcher.parallelSearch()->blocks[b].inUse = true;
                                            });
    const std::string learnedErr = testing::internal::GetCapturedStderr();
    const int learnedFallbacks = AlphaBeta2Parallel<eval::ml::OpenMidEndingEval>::blockFallbacks;
    EXPECT_GT(learnedFallbacks, 0);
    EXPECT_EQ(test::linesEqual(learnedErr, none), std::min(5, learnedFallbacks)) << learnedErr;
  }
  {
    SCOPED_TRACE("the first thread's own blocks taken");
    AlphaBeta2Parallel<ProgressEval>::blockFallbacks = 0;
    testing::internal::CaptureStderr();
    const Outcome o = searchWith<ProgressEval>(checkmate::DualDfpn::UNLIMITED, s, 1000, 200, 600, NO_TIME, NO_TIME,
                                               0, blocksTaken(1, 16));
    const std::string err = testing::internal::GetCapturedStderr();
    // Thread 0 takes blocks of the others, and the splits are made.
    EXPECT_GT(o.splits, o.cancels);
    EXPECT_NE(std::find(legal.begin(), legal.end(), o.move), legal.end());
    const int fallbacks = AlphaBeta2Parallel<ProgressEval>::blockFallbacks;
    EXPECT_GT(fallbacks, 0);
    EXPECT_EQ(test::linesEqual(err, warning + "0"), std::min(5, fallbacks)) << err;
    EXPECT_EQ(err.find(none), std::string::npos) << err;
    EXPECT_EQ(err.find("caught"), std::string::npos) << err;
  }
  {
    SCOPED_TRACE("a single block free");
    // Each split gets one job at most: the splitting thread searches the
    // rest of its node in a copy, and the splits below it are refused.
    testing::internal::CaptureStderr();
    const Outcome o = searchWith<ProgressEval>(checkmate::DualDfpn::UNLIMITED, s, 1000, 200, 600, NO_TIME, NO_TIME,
                                               0, [&](Search& searcher) {
                                                 blocksTaken(1, last)(searcher);
                                                 searcher.parallelSearch()->blocks[100].inUse = false;
                                               });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GT(o.splits, o.cancels);
    EXPECT_NE(std::find(legal.begin(), legal.end(), o.move), legal.end());
    EXPECT_EQ(err.find("caught"), std::string::npos) << err;
  }
  // Mates are still found by the tree alone, with blocks short.
  for (const test::MateProblem& p : shortMates()) {
    if (p.plies > 3) continue;
    SCOPED_TRACE(p.sfen);
    const state::NumEffectState m = withBothKings(p.sfen);
    testing::internal::CaptureStderr();
    const Outcome o = searchWith<ProgressEval>(1, m, 1000, 200, 600, NO_TIME, NO_TIME, 0, [&](Search& searcher) {
      blocksTaken(1, last)(searcher);
      searcher.parallelSearch()->blocks[100].inUse = p.plies % 2 == 0;
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcomeClass(o.lastValue), m.turn() == BLACK ? 1 : -1) << o.lastValue;
    state::NumEffectState probe(m);
    EXPECT_TRUE(test::bruteMoveMates(probe, o.move, p.plies)) << record::usi::moveToString(o.move);
  }
}

// Builds the parallel-search object, or fails to, for the next trees.
struct ParallelAllocation {
  static inline std::atomic<int> attempts{0}, failures{0};
  const decltype(AlphaBeta2Tree<ProgressEval>::parallelAllocator) saved =
      AlphaBeta2Tree<ProgressEval>::parallelAllocator;
  explicit ParallelAllocation(int failing) {
    attempts = 0;
    failures = failing;
    AlphaBeta2Tree<ProgressEval>::parallelAllocator = [](AlphaBeta2Tree<ProgressEval>* root) {
      ++attempts;
      if (failures > 0) {
        --failures;
        throw std::bad_alloc();
      }
      return std::make_shared<AlphaBeta2Parallel<ProgressEval>>(root);
    };
  }
  ~ParallelAllocation() { AlphaBeta2Tree<ProgressEval>::parallelAllocator = saved; }
};

std::string panicLines(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "panic " + std::to_string(i) + " allocation of AlphaBeta2Parallel failed\n";
  return out;
}

TEST_F(AlphaBeta2Test, AParallelSearchThatCannotBeAllocatedLeavesASerialSearch) {
  const state::NumEffectState s(test::fromSfen(kMiddleGame));
  checkmate::DualDfpn dfpn;
  SimpleHashTable table(200000, 0, 0);
  CountRecorder recorder;
  const Outcome serial = search(s, 1000);
  Threads threads(8);
  {
    // Given up after the fourth attempt: no worker threads at all.
    ParallelAllocation failing(100);
    testing::internal::CaptureStderr();
    Search searcher(s, dfpn, &table, recorder);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), panicLines(4));
    EXPECT_EQ(ParallelAllocation::attempts.load(), 4);
    EXPECT_EQ(searcher.parallelSearch(), nullptr);
    // The search is the one-thread search, node for node.
    game_playing::SearchResult result;
    const Move move = searcher.searchIteratively(1000, 200, 600, 100000000,
                                                 game_playing::TimeAssigned{NO_TIME, NO_TIME}, &result);
    EXPECT_EQ(move, serial.move);
    EXPECT_EQ(result.value, serial.result.value);
    EXPECT_EQ(recorder.nodeCount() + recorder.quiescenceCount(), serial.nodes);
  }
  {
    // The third attempt succeeds.
    ParallelAllocation failing(2);
    testing::internal::CaptureStderr();
    Search searcher(s, dfpn, &table, recorder);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), panicLines(2));
    ASSERT_NE(searcher.parallelSearch(), nullptr);
    EXPECT_EQ(searcher.parallelSearch()->numThreads, 8);
  }
}

TEST_F(AlphaBeta2Test, APlayerWhoseSearchHasNoParallelObjectStillPlaysALegalMove) {
  Threads threads(8);
  auto game = std::make_unique<game_playing::GameState>(test::fromSfen(kMiddleGame));
  game_playing::AlphaBeta2ProgressEvalPlayer player;
  player.setTableLimit(100000, 0);
  player.setDepthLimit(1000, 400, 200);
  ParallelAllocation failing(100);
  testing::internal::CaptureStderr();
  const game_playing::SearchResult r = player.searchForSeconds(*game, game_playing::TimeAssigned{2000, 4000});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(test::linesEqual(err, "panic 3 allocation of AlphaBeta2Parallel failed"), 1) << err;
  EXPECT_EQ(err.find("panic. allocation of AlphaBeta2 failed"), std::string::npos) << err;
  MoveVector legal;
  move_generator::listLegalMoves(game->state(), legal);
  EXPECT_NE(std::find(legal.begin(), legal.end(), r.move), legal.end());
}


// A search that ends before its first iteration does (no time left, a
// stop asked for before the start) still answers with the best move it
// knows. With no time left the root's quiescence pass still runs its
// first nodes, and then the answer pass values the root moves (the
// positions after them by the quiescence search, to depth 3): the answer
// is the move an earlier search chose where it holds (its value within a
// first move's threshold of the
// quiescence pass's value), else the best of them, with the value and line
// that pass printed for it, and it is the best by an independent count of
// the same values. The clock stands still there, so that the pass's
// allowance (the time's end, and 10 ms) never passes and the answer is the
// same on any machine, however busy. A stop asked for before the start
// holds: nothing is searched, and the answer is the table's move, else a
// legal move of the root's order. Each side to move in turn: the windows
// of WHITE's searches are the mirror of BLACK's (once, WHITE's pass
// searched its moves in a window turned inside out).
TEST_F(AlphaBeta2Test, ASearchCutShortBeforeItsFirstIterationPlaysTheBestMoveItKnows) {
  // The same board with each side to move.
  for (const Player turn : {BLACK, WHITE}) {
    SCOPED_TRACE(turn == BLACK ? "black to move" : "white to move");
    std::string sfen = kMiddleGame;
    sfen.replace(sfen.find(" b "), 3, turn == BLACK ? " b " : " w ");
    const state::NumEffectState s(test::fromSfen(sfen));
    MoveVector legal;
    move_generator::listLegalMoves(s, legal);
    ASSERT_GT(legal.size(), 2u);
    const Move tableMove = legal[legal.size() / 2];
    // Another side's move in the record, as after a key collision.
    const Move foreign = turn == BLACK ? Move(Position(3, 3), Position(3, 4), PAWN, PTYPE_EMPTY, false, WHITE)
                                       : Move(Position(3, 7), Position(3, 6), PAWN, PTYPE_EMPTY, false, BLACK);
    const auto seed = [&](Move m) {
      return [&s, m, turn](Search& searcher) {
        searcher.hashTable()->findOrAllocate(hash::HashKey(s), 1000)->setLowerBound(turn, 1000, MoveLogProb(m, 100), 0);
      };
    };
    const auto stop = [](Search& searcher) { searcher.stopNow(); };
    const auto still = [](const std::function<void(Search&)>& then) {
      return [then](Search& searcher) {
        SearchTimerEnvironment e = SearchTimerEnvironment::standard();
        e.now = [] { return int64_t{1000}; };
        searcher.setEnvironment(e);
        if (then) then(searcher);
      };
    };
    struct Case {
      const char* name;
      int64_t ms;  // standard and maximum time; below 0 the first test of the clock ends the search
      std::function<void(Search&)> prepare;
      Move expected;  // MOVE_INVALID: any legal move
    };
    const Case cases[] = {
        {"no time", -1, still({}), MOVE_INVALID},
        {"no time, the table's move", -1, still(seed(tableMove)), MOVE_INVALID},
        {"no time, a foreign move in the table", -1, still(seed(foreign)), MOVE_INVALID},
        {"stopped before the start", NO_TIME, stop, MOVE_INVALID},
        {"stopped before the start, the table's move", NO_TIME,
         [&](Search& searcher) {
           seed(tableMove)(searcher);
           stop(searcher);
         },
         tableMove},
    };
    // The oracle: each move's position valued by a quiescence search of its
    // own, to the depth the answer pass gives them.
    std::map<uint32_t, int> quiet;
    {
      checkmate::DualDfpn dfpn;
      for (const Move m : legal) {
        SimpleHashTable table(200000, 0, 0);
        state::NumEffectState after(s);
        after.makeMove(m);
        SearchState2 state(after, dfpn);
        ProgressEval eval(after);
        QuiescenceSearch<ProgressEval> q(state, table);
        quiet[m.intValue()] = q.searchFullWindow(alt(turn), eval, m, AnswerPassLimits::QUIESCENCE_DEPTH);
      }
    }
    // Values from BLACK's view; the side to move's best.
    int bestQuiet = turn == BLACK ? -199999998 : 199999998;
    for (const auto& [move, value] : quiet)
      bestQuiet = turn == BLACK ? std::max(bestQuiet, value) : std::min(bestQuiet, value);
    const int pawn = ProgressEval::captureValue(newPtypeO(WHITE, PAWN));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      testing::internal::CaptureStderr();
      Config::setSearchFlag(true);
      testing::internal::CaptureStdout();
      const Outcome o = searchWith(checkmate::DualDfpn::UNLIMITED, s, 800, 200, 600, c.ms, c.ms, 0, c.prepare);
      const std::string out = testing::internal::GetCapturedStdout();
      Config::setSearchFlag(false);
      testing::internal::GetCapturedStderr();
      EXPECT_NE(std::find(legal.begin(), legal.end(), o.move), legal.end()) << o.move;
      if (c.expected != MOVE_INVALID) {
        EXPECT_EQ(o.move, c.expected);
      }
      // No iteration ended: no line after the move.
      ASSERT_TRUE(o.filled);
      EXPECT_TRUE(o.result.pv.empty());
      if (c.ms < 0) {
        // The quiescence pass ran no further than its first test of the
        // limits; no iteration ended; the answer pass printed the answer.
        EXPECT_EQ(o.rootSearches, 1u);
        EXPECT_GT(o.nodes, 0u);
        EXPECT_TRUE(tools::isPrinted(test::engineLines(out), o.move, o.result.value, o.result.pv, turn)) << out;
        // A move an earlier search chose (the table's, else the quiescence
        // pass's) stands when its value keeps within what a first move may
        // lose of the quiescence pass's value; else the best by the oracle's
        // count, within a tenth of a pawn. Either with its value.
        const Move prior = c.name == std::string("no time, the table's move") ? tableMove : o.passMove;
        const int threshold = Search::firstMoveThreshold(turn, o.firstRootValue, ProgressEval(s).progressStage());
        if (legal.isMember(prior) && betterThan(turn, quiet[prior.intValue()], threshold))
          EXPECT_EQ(o.move, prior);
        else if (turn == BLACK)
          EXPECT_GE(quiet[o.move.intValue()], bestQuiet - pawn / 20) << o.move;
        else
          EXPECT_LE(quiet[o.move.intValue()], bestQuiet + pawn / 20) << o.move;
        EXPECT_NEAR(o.result.value, pawnHundredths(quiet[o.move.intValue()], pawn), 10);
      } else {
        // Nothing was searched: the value the search has for the move, the
        // table's bound for the table's move, else the root's own evaluation.
        EXPECT_EQ(o.nodes, 0u);
        EXPECT_EQ(o.result.value, pawnHundredths(c.expected == tableMove ? 0 : ProgressEval(s).value(), pawn));
      }
    }
    // A table that can hold no record (below 16 records not one of its 16
    // parts has room for one): the search goes on without storing.
    for (const uint32_t capacity : {0u, 1u, 15u}) {
      SCOPED_TRACE(capacity);
      checkmate::DualDfpn dfpn;
      SimpleHashTable table(capacity, 0, 0);
      CountRecorder recorder;
      Search searcher(s, dfpn, &table, recorder);
      testing::internal::CaptureStderr();
      const Move m = searcher.searchIteratively(800, 200, 600, 100000000, 500, 500, nullptr);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << m;
      EXPECT_GT(recorder.nodeCount(), 0u);
    }
  }
}

// The root's record holds a move that is not one of the root's (the other
// side's, as a record of another position under the same key may): the
// root searches only its own legal moves. Before, the root search played
// that move on the board, and the position fell apart.
TEST_F(AlphaBeta2Test, ARootRecordsMoveOfAnotherPositionIsNoRootMove) {
  const state::NumEffectState s(test::fromSfen(kMiddleGame));
  const Move foreign(Position(3, 3), Position(3, 4), PAWN, PTYPE_EMPTY, false, WHITE);
  ASSERT_FALSE(test::isLegalMove(s, foreign));
  const std::function<void(Search&)> seed = [&](Search& searcher) {
    searcher.hashTable()->findOrAllocate(hash::HashKey(s), 1000)->setLowerBound(BLACK, 1000,
                                                                               MoveLogProb(foreign, 100), 0);
  };
  for (const int limit : {600, 800}) {
    SCOPED_TRACE(limit);
    testing::internal::CaptureStderr();
    const Outcome o = searchWith(checkmate::DualDfpn::UNLIMITED, s, limit, 200, 600, NO_TIME, NO_TIME, 0, seed);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(test::isLegalMove(s, o.move)) << o.move;
    EXPECT_GE(o.rootSearches, 2u);
  }
}

// The timer's node limit cuts the search at every point of its first
// iteration in turn. The root record holds a move from an earlier search
// (as the players' tables do) and the quiescence pass leaves no move (a
// quiet position): cut short, the search plays a move it valued, with the
// value and line it printed for it: the table's move, which it searches
// first, or a move it found better, or, where no root move had ended, the
// best of the answer pass, which searches the table's move first too;
// never "no move".
TEST_F(AlphaBeta2Test, ACutAnywhereInTheFirstIterationPlaysAMoveItValued) {
  const state::NumEffectState s{state::SimpleState(state::HIRATE)};
  const Move tableMove = record::usi::strToMove("2g2f", s);
  int cut = 0;
  for (uint64_t nodes = 0; nodes < 600; nodes += 3) {
    SCOPED_TRACE(nodes);
    testing::internal::CaptureStderr();
    // A checkmate search of one node keeps the root's checkmate test from
    // spending the limit; a standard time lets the timer test the nodes.
    const std::function<void(Search&)> prepare = [&](Search& searcher) {
      SimpleHashRecord* root = searcher.hashTable()->findOrAllocate(hash::HashKey(s), 1000);
      root->setLowerBound(BLACK, 100, MoveLogProb(tableMove, 100), 0);
      searcher.setNodeLimit(nodes);
    };
    const int64_t ms = int64_t{1} << 40;
    Config::setSearchFlag(true);
    testing::internal::CaptureStdout();
    const Outcome o = searchWith(1, s, 1000, 200, 600, ms, ms, 0, prepare);
    const std::string out = testing::internal::GetCapturedStdout();
    Config::setSearchFlag(false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(test::isLegalMove(s, o.move)) << o.move;
    if (o.rootSearches < 2) {
      ++cut;
      EXPECT_TRUE(tools::isPrinted(test::engineLines(out), o.move, o.result.value, o.result.pv, BLACK)) << out;
    }
  }
  // Most limits cut the first iteration.
  EXPECT_GT(cut, 50);
}

// WHITE to move with 104 legal moves, well ahead, in a real game with its
// history. Searches of 0 to 5 ms on clocks that the search's own work
// drives (a millisecond for every 1 to 256 nodes: a machine that slow or
// that busy, as the same on every machine), with one thread and four, with
// no table and a large one: whatever the search answers is a legal move
// and one of the engine lines it printed, value and line. Before, a search
// whose time was gone as it started let the one move its answer pass had
// searched stand, or answered the quiescence pass's value, and printed no
// line for it.
TEST_F(AlphaBeta2Test, EveryAnswerIsAnEngineLineHoweverLittleTimeTheSearchHas) {
  const auto game = test::usiGame(test::namedPosition("players.usi", "printed-answer"));
  const state::NumEffectState s(game->state());
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  ASSERT_EQ(legal.size(), 104u);
  const auto check = [&]<class E>(E*) {
    for (const int threads : {1, 4}) {
      Threads scope(threads);
      for (const uint32_t table : {0u, 200000u})
        for (const int64_t perMs : {1, 4, 16, 64, 256})
          for (const int64_t ms : {0, 1, 3, 5}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, table " << table << ", " << perMs
                                            << " nodes a millisecond, " << ms << " ms");
            testing::internal::CaptureStderr();
            const test::PrintedSearch p = test::searchPrinting<E>(*game, 1200, 100, 600, ms, perMs, {}, table);
            testing::internal::GetCapturedStderr();
            ASSERT_TRUE(test::isLegalMove(s, p.move)) << p.move;
            EXPECT_TRUE(tools::isPrinted(test::engineLines(p.out), p.move, p.result.value, p.result.pv, WHITE))
                << record::usi::moveToString(p.move) << " " << p.result.value << "\n"
                << p.out;
          }
    }
  };
  {
    SCOPED_TRACE("progress");
    check(static_cast<ProgressEval*>(nullptr));
  }
  {
    SCOPED_TRACE("learned");
    check(static_cast<eval::ml::OpenMidEndingEval*>(nullptr));
  }
}

// Searches that end before any root move has a value: no time at all, or a
// stop asked for before the start. Where the side to move mates at once it
// still does, with the value of the mate, and a search ended by its time
// writes nothing on standard error.
template <class E>
void expectCutShortSearchesToMate(const std::vector<state::NumEffectState>& positions) {
  for (const int threads : {1, 4}) {
    Threads scope(threads);
    for (const state::NumEffectState& s : positions) {
      for (const bool stopped : {false, true}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << (stopped ? "stopped" : "no time") << "\n"
                                        << s.simpleState());
        const std::vector<Move> mates = test::matesInOne(s);
        ASSERT_FALSE(mates.empty());
        const int64_t ms = stopped ? NO_TIME : -1;
        const std::function<void(AlphaBeta2<E>&)> prepare = [stopped](AlphaBeta2<E>& searcher) {
          if (stopped) searcher.stopNow();
        };
        testing::internal::CaptureStderr();
        const AlphaBeta2Test::Outcome o =
            AlphaBeta2Test::searchWith<E>(checkmate::DualDfpn::UNLIMITED, s, 800, 200, 600, ms, ms, 0, prepare);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::find(mates.begin(), mates.end(), o.move), mates.end()) << record::usi::moveToString(o.move);
        ASSERT_TRUE(o.filled);
        EXPECT_EQ(o.result.value, pawnHundredths(s.turn() == BLACK ? 199999998 : -199999998,
                                                 E::captureValue(newPtypeO(WHITE, PAWN))));
        EXPECT_TRUE(test::claimHolds<E>(s, o.move, o.result.value));
        EXPECT_EQ(err, "");
      }
    }
  }
}

TEST_F(AlphaBeta2Test, ASearchCutShortBeforeAnyRootValueStillTakesAMateInOne) {
  std::vector<state::NumEffectState> positions{state::NumEffectState(test::usiGame(test::MATE_IN_ONE_GAME)->state())};
  for (const test::MateProblem& p : shortMates())
    if (p.plies == 1) positions.push_back(withBothKings(p.sfen));
  ASSERT_GE(positions.size(), 3u);
  expectCutShortSearchesToMate<ProgressEval>(positions);
  expectCutShortSearchesToMate<eval::ml::OpenMidEndingEval>(positions);
}

// Searches of positions where the side to move mates at once, on a clock
// the search's own work drives (1 to 1,000 nodes a millisecond, budgets of
// 1 to 10 ms), with tables of 0, 16 and 1,000,000 records and one or four
// threads: the mate is the root's first step, played with the value of a
// mate whatever the budget, and no other root move is reported.
template <class E>
void expectAMateInOneFirst(const std::vector<std::string>& games) {
  for (const std::string& text : games) {
    const std::unique_ptr<game_playing::GameState> game = test::usiGame(text);
    const state::NumEffectState s(game->state());
    std::vector<std::string> mates;
    for (Move m : test::matesInOne(s)) mates.push_back(record::usi::moveToString(m));
    ASSERT_FALSE(mates.empty()) << text;
    const int mate =
        pawnHundredths(s.turn() == BLACK ? 199999998 : -199999998, E::captureValue(newPtypeO(WHITE, PAWN)));
    for (const int threads : {1, 4})
      for (const uint32_t tableSize : {0u, 16u, 1000000u})
        for (const int64_t perMs : {1, 10, 100, 1000})
          for (const int64_t ms : {1, 3, 10}) {
            SCOPED_TRACE(testing::Message() << mates[0] << ", " << threads << " threads, table " << tableSize << ", "
                                            << perMs << " nodes a millisecond, " << ms << " ms");
            Threads scope(threads);
            testing::internal::CaptureStderr();
            const test::PrintedSearch p = test::searchPrinting<E>(*game, 1200, 100, 600, ms, perMs, {}, tableSize);
            testing::internal::GetCapturedStderr();
            test::expectOneRootSearch(s, p);
            const std::string move = record::usi::moveToString(p.move);
            EXPECT_NE(std::find(mates.begin(), mates.end(), move), mates.end()) << move << " " << p.result.value;
            EXPECT_EQ(p.result.value, mate) << move;
            std::istringstream lines(p.out);
            for (std::string l; std::getline(lines, l);)
              if (const size_t at = l.find(" pv "); at != std::string::npos) {
                std::istringstream rest(l.substr(at + 4));
                std::string first;
                rest >> first;
                EXPECT_NE(std::find(mates.begin(), mates.end(), first), mates.end()) << l;
              }
          }
  }
}

TEST_F(AlphaBeta2Test, AMateInOneIsPlayedWhateverTheBudgetTheThreadsOrTheTable) {
  const std::vector<std::string> games{test::MATE_IN_ONE_GAME, test::namedPosition("players.usi", "mate-in-one")};
  expectAMateInOneFirst<ProgressEval>(games);
  expectAMateInOneFirst<eval::ml::OpenMidEndingEval>(games);
}

// WHITE to move is mated in eight plies (MATED_IN_EIGHT_GAME). At these
// work rates the line check finds mates after the lines reported, and the
// table comes to hold every root move but 9d9e as lost: 9d9e is then the
// only move left to search, and is searched, not answered at once with a
// value of 0 (a game even) and no line. An answer without a line carries
// a value the search has, the loss it proved or, cut short while it
// searches 9d9e, the root's quiescence value: WHITE worse off either way;
// every claim of a loss holds.
template <class E>
void expectNoMadeUpValueForALostPosition() {
  const std::unique_ptr<game_playing::GameState> game = test::usiGame(test::MATED_IN_EIGHT_GAME);
  const state::NumEffectState s(game->state());
  for (const int threads : {1, 4})
    for (const int64_t perMs : {30, 40, 50, 60, 70, 300, 1000}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << perMs << " nodes a millisecond");
      Threads scope(threads);
      const test::PrintedSearch p = test::searchPrinting<E>(*game, 1200, 100, 600, 149, perMs);
      test::expectOneRootSearch(s, p);
      EXPECT_TRUE(test::claimHolds<E>(s, p.move, p.result.value));
      if (p.result.pv.empty() && p.move != MOVE_INVALID) {
        EXPECT_LT(s.turn() == BLACK ? p.result.value : -p.result.value, 0)
            << record::usi::moveToString(p.move) << " without a line";
      }
    }
}

// BLACK has walked its king between 5i and 4h and on to 3h while WHITE's
// stepped between 5a and 4b: 3h4h makes a position the fourth time, a draw.
// A rook down, BLACK takes it; a rook up, it plays on. So it does with the
// time cut short anywhere in the first iterations, on a clock the search's
// own nodes drive: a search stopped before it reached the draw, or before
// it reached the other moves, still weighs the draw's value against what
// it knows of them, and answers the draw with that value.
template <class E>
void expectTheDrawByItsValueWhenCutShort() {
  const char* const games[] = {
      "sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B7/LNSGKGSNL b r 1 moves 5i4h 5a4b 4h5i 4b5a 5i4h 5a4b 4h5i "
      "4b5a 5i4h 5a4b 4h3h 4b5a",
      "sfen lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b R 1 moves 5i4h 5a4b 4h5i 4b5a 5i4h 5a4b 4h5i "
      "4b5a 5i4h 5a4b 4h3h 4b5a"};
  for (const char* text : games) {
    const bool rookDown = text == games[0];
    const std::unique_ptr<game_playing::GameState> game = test::usiGame(text);
    const state::NumEffectState s(game->state());
    const Move draw = record::usi::strToMove("3h4h", s);
    for (const int threads : {1, 4})
      for (const int64_t perMs : {20, 50, 200, 1000})
        for (const int64_t ms : {1, 4, 10, 25}) {
          SCOPED_TRACE(testing::Message() << (rookDown ? "a rook down, " : "a rook up, ") << threads << " threads, "
                                          << perMs << " nodes a millisecond, " << ms << " ms");
          Threads scope(threads);
          const test::PrintedSearch p = test::searchPrinting<E>(*game, 1200, 100, 600, ms, perMs);
          if (rookDown) {
            EXPECT_EQ(p.move, draw) << record::usi::moveToString(p.move);
            EXPECT_EQ(p.result.value, -300);
          } else {
            EXPECT_NE(p.move, draw);
            EXPECT_GT(p.result.value, 500);
          }
        }
  }
}

TEST_F(AlphaBeta2Test, ADrawByRepetitionIsWeighedByItsValueWhenCutShort) {
  expectTheDrawByItsValueWhenCutShort<ProgressEval>();
  expectTheDrawByItsValueWhenCutShort<eval::ml::OpenMidEndingEval>();
}

TEST_F(AlphaBeta2Test, TheLastMoveLeftOfALostPositionIsSearchedNotValuedAtZero) {
  expectNoMadeUpValueForALostPosition<ProgressEval>();
  expectNoMadeUpValueForALostPosition<eval::ml::OpenMidEndingEval>();
}

// The tree after `line` from the root, one move below the other, as deep
// as the search itself goes.
struct DeepTree : Search {
  using Search::Search;
  template <Player P>
  void descend(const std::vector<Move>& line, size_t i, const std::function<void()>& atBottom) {
    if (i == line.size()) return atBottom();
    this->template doUndoMove<P>(line[i], [&] { descend<alt(P)>(line, i + 1, atBottom); });
  }
  template <Player P>
  int searchAtDepth(Move m) {
    this->eval = ProgressEval(this->state);
    return this->template searchMove<P>(MoveLogProb(m, 100), -199999997, 199999997, true);
  }
};

TEST_F(AlphaBeta2Test, ANodeAtTheDeepestPlyIsValuedAtItsHorizon) {
  // A real game's first 62 moves, then each legal move: the position after
  // it, 63 plies below the root, leaves no room on the path for the moves
  // of a quiescence search and takes its static value.
  const test::RecordGame game = test::recordGames(std::string(KIV_TEST_DATA) + "/record")[0];
  ASSERT_GE(game.moves.size(), 62u);
  ASSERT_EQ(game.initial.turn(), BLACK);
  const std::vector<Move> line(game.moves.begin(), game.moves.begin() + 62);
  state::NumEffectState deepest(game.initial);
  for (Move m : line) deepest.makeMove(m);
  checkmate::DualDfpn dfpn;
  SimpleHashTable table(100000, 0, 0);
  CountRecorder recorder;
  DeepTree tree(state::NumEffectState(game.initial), dfpn, &table, recorder);
  tree.setRootLimit(1000);
  int searched = 0;
  tree.descend<BLACK>(line, 0, [&] {
    ASSERT_EQ(tree.curDepth(), 62);
    MoveVector legal;
    move_generator::listLegalMoves(deepest, legal);
    for (Move m : legal) {
      SCOPED_TRACE(record::usi::moveToString(m));
      state::NumEffectState after(deepest);
      after.makeMove(m);
      int v = 0;
      EXPECT_NO_THROW(v = tree.searchAtDepth<BLACK>(m));
      EXPECT_EQ(v, ProgressEval(after).value());
      ++searched;
    }
  });
  EXPECT_GT(searched, 20);
  EXPECT_EQ(tree.curDepth(), 0);
}

TEST_F(AlphaBeta2Test, TheCheckmateCountHoldsTheReplaysOfStoredProofsToo) {
  // The checkmate searches of a search reuse the proofs they stored.
  bool replayed = false;
  for (const test::MateProblem& p : shortMates()) {
    SCOPED_TRACE(p.sfen);
    const state::NumEffectState s = withBothKings(p.sfen);
    checkmate::DualDfpn dfpn;
    SimpleHashTable table(100000, 0, 0);
    CountRecorder recorder;
    Search searcher(s, dfpn, &table, recorder);
    searcher.searchIteratively(800, 200, 600, 100000000, NO_TIME, NO_TIME, nullptr);
    EXPECT_EQ(recorder.checkmateCount(), static_cast<uint64_t>(dfpn.nodeCountWithOracles()));
    replayed = replayed || dfpn.nodeCountWithOracles() > dfpn.searchNodeCount();
  }
  EXPECT_TRUE(replayed);
}

TEST_F(AlphaBeta2Test, TheKanjiLineOfANewBestMoveIsInTheTerminalsEncoding) {
  // The encoding is read from LANG once per process.
  setenv("LANG", "ja_JP.UTF-8", 1);
  const std::string probe = misc::eucToLang(record::kanji::BLACK_MARK);
  if (probe != "\u25b2") GTEST_SKIP() << "the terminal's encoding was read before the test";
  testing::internal::CaptureStderr();
  search(state::NumEffectState(test::fromSfen(kMiddleGame)), 800, 200, 600, NO_TIME, NO_TIME, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  int lines = 0;
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);) {
    if (!l.starts_with("        ")) continue;
    ++lines;
    uint32_t code = 0;
    for (size_t i = 0; i < l.size();) {
      const size_t n = misc::utf8Sequence(l, i, code);
      ASSERT_GT(n, 0u) << "not UTF-8 at " << i << ": " << l;
      i += n;
    }
    EXPECT_TRUE(l.find("\u25b2") != std::string::npos || l.find("\u25b3") != std::string::npos) << l;
  }
  EXPECT_GT(lines, 0) << err;
}

// Whether the answer heads the last line the search printed.
bool headsTheLastEngineLine(Move answer, const std::string& out) {
  const std::vector<test::EngineLine> lines = test::engineLines(out);
  return !lines.empty() && lines.back().moves.front() == record::usi::moveToString(answer);
}

// The answer, its value and its line come from one root search. In the
// first game, at the work rates below, the line check finds mates after
// the lines the iterations report; in the second, the table learns, once
// the first line is out, that every move but 7i8h loses (as a search of the
// game with a 70 ms budget finds), so that the next root search has 7i8h
// alone to search, and finds that it loses too. The answer then carries
// the loss that search proved, without a line, and the search reports it
// so as its last engine line (the lines before had no loss). Every engine
// line plays from the root too.
TEST_F(AlphaBeta2Test, TheAnswerComesWithTheValueAndLineOfItsOwnRootSearch) {
  const auto check = [](const game_playing::GameState& game, const test::PrintedSearch& p) {
    EXPECT_EQ(p.result.move, p.move);
    test::expectOneRootSearch(state::NumEffectState(game.state()), p);
  };
  const std::unique_ptr<game_playing::GameState> first = test::usiGame(test::LINE_MISMATCH_GAMES[0]);
  for (const int64_t perMs : {600, 1000, 1500})
    for (const int64_t ms : {70, 100}) {
      SCOPED_TRACE(testing::Message() << "first game, " << perMs << " nodes a millisecond, " << ms << " ms");
      check(*first, test::searchPrinting<eval::ml::OpenMidEndingEval>(*first, 1200, 100, 600, ms, perMs));
    }

  const std::unique_ptr<game_playing::GameState> second = test::usiGame(test::LINE_MISMATCH_GAMES[1]);
  const state::NumEffectState s(second->state());
  const Move kept = record::usi::strToMove("7i8h", s);
  const misc::ScopeExit clear([] { test::WorkClock::onRead = nullptr; });
  for (const int64_t ms : {70, 150}) {
    SCOPED_TRACE(testing::Message() << "second game, " << ms << " ms");
    const test::PrintedSearch p = test::searchPrinting<ProgressEval>(
        *second, 1200, 100, 600, ms, 600, [&](Search& searcher) {
          test::WorkClock::onRead = [&searcher, &s, kept, done = false]() mutable {
            if (done || searcher.root().rootHistory.empty()) return;
            done = true;
            MoveVector legal;
            move_generator::listLegalMoves(s, legal);
            for (Move m : legal)
              if (m != kept)
                searcher.hashTable()
                    ->allocate(hash::HashKey(s).afterMove(m))
                    ->setAbsoluteValue(MOVE_INVALID, -199999998, SimpleHashRecord::FINAL_LIMIT);
          };
        });
    check(*second, p);
    EXPECT_TRUE(p.result.pv.empty());
    EXPECT_EQ(p.result.value, pawnHundredths(-199999998, ProgressEval::captureValue(newPtypeO(WHITE, PAWN))));
    // BLACK to move: the engine lines' scores are BLACK's view too.
    const std::vector<test::EngineLine> lines = test::engineLines(p.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(headsTheLastEngineLine(p.move, p.out));
    EXPECT_EQ(lines.back().score, p.result.value);
    EXPECT_EQ(lines.back().moves.size(), 1u);
    EXPECT_NE(lines[lines.size() - 2].score, p.result.value);
    EXPECT_TRUE(test::claimHolds<ProgressEval>(s, p.move, p.result.value));
  }
}

}  // namespace
}  // namespace kiv::search
