#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>

#include "checkmate/dual_dfpn.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/game_state.h"
#include "misc/config.h"
#include "misc/non_block_delete.h"
#include "misc/scope_exit.h"
#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "search/alpha_beta2_test_util.h"
#include "state/num_effect_state.h"

namespace kiv::search {
namespace {

using eval::ProgressEval;

state::NumEffectState position(const std::string& usi) {
  state::SimpleState s;
  record::usi::applyPosition(usi, s);
  return state::NumEffectState(s);
}

using test::Threads;

// Two searches of nearby positions share one table and one recorder, as
// the threads of one search do; a third thread stops both.
TEST(AlphaBeta2Thread, SearchesSharingATableStopOnRequest) {
  test::setUpSearchData();
  Threads threads(1);
  const state::NumEffectState a = position("startpos moves 2g2f 3c3d 2f2e 8c8d");
  const state::NumEffectState b = position("startpos moves 2g2f 3c3d 2f2e 8c8d 2e2d 2c2d");
  SimpleHashTable table(400000, 0, 0);
  CountRecorder recorder;
  checkmate::DualDfpn dfpnA, dfpnB;
  AlphaBeta2<ProgressEval> searchA(a, dfpnA, &table, recorder), searchB(b, dfpnB, &table, recorder);
  Move moveA = MOVE_INVALID, moveB = MOVE_INVALID;
  constexpr int64_t none = SearchTimerCommon::NO_TIME_LIMIT;
  testing::internal::CaptureStderr();
  std::thread ta([&] { moveA = searchA.searchIteratively(4000, 200, 400, ~0ull, none, none, nullptr); });
  std::thread tb([&] { moveB = searchB.searchIteratively(4000, 200, 400, ~0ull, none, none, nullptr); });
  std::thread stopper([&] {
    // Some way into both searches; whether a first iteration ended or not,
    // each plays a legal move.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    searchA.stopNow();
    searchB.stopNow();
  });
  ta.join();
  tb.join();
  stopper.join();
  testing::internal::GetCapturedStderr();
  MoveVector legalA, legalB;
  move_generator::listLegalMoves(a, legalA);
  move_generator::listLegalMoves(b, legalB);
  EXPECT_NE(std::find(legalA.begin(), legalA.end(), moveA), legalA.end());
  EXPECT_NE(std::find(legalB.begin(), legalB.end(), moveB), legalB.end());
  EXPECT_GT(table.size(), 0u);
}

// Four threads on the games where a search cut short by its time once
// answered a root move with another's line, on work clocks at which the
// line check of a single thread makes it answer a move it did not report in
// the first game: the answer comes with the value and line of its own root
// search, and every engine line the threads print plays from the root.
TEST(AlphaBeta2Thread, FourThreadsAnswerWithTheValueAndLineOfTheirOwnRootSearch) {
  test::setUpSearchData();
  const bool learned = eval::ml::OpenMidEndingEval::setUp();
  Threads threads(4);
  for (int g = 0; g < 2; ++g) {
    const std::unique_ptr<game_playing::GameState> game = test::usiGame(test::LINE_MISMATCH_GAMES[g]);
    const state::NumEffectState s(game->state());
    for (const int64_t perMs : {600, 1500})
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "game " << g << ", " << perMs << " nodes a millisecond");
        if (g == 0 && learned)
          test::expectOneRootSearch(
              s, test::searchPrinting<eval::ml::OpenMidEndingEval>(*game, 1200, 100, 600, 70, perMs));
        test::expectOneRootSearch(s, test::searchPrinting<ProgressEval>(*game, 1200, 100, 600, 70, perMs));
      }
  }
}

// Four threads share a table that fills long before the first iteration
// ends: every thread's refusals are quiet, and the search goes on without
// storing until it has an answer, which it gives with its value and line;
// then the full table ends it.
TEST(AlphaBeta2Thread, FourThreadsGoOnWithoutStoringInATableFullBeforeTheFirstAnswer) {
  test::setUpSearchData();
  Threads threads(4);
  const state::NumEffectState s =
      position("sfen lnsgk1snl/1r4gb1/p1pppp1pp/1p4p2/9/2P4P1/PP1PPPP1P/1BG4R1/LNS1KGSNL b - 1");
  for (const uint32_t capacity : {16u, 64u, 1000u}) {
    SCOPED_TRACE(capacity);
    SimpleHashTable table(capacity, 0, 0);
    CountRecorder recorder;
    checkmate::DualDfpn dfpn;
    AlphaBeta2<ProgressEval> searcher(s, dfpn, &table, recorder);
    AlphaBeta2Result result;
    constexpr int64_t none = SearchTimerCommon::NO_TIME_LIMIT;
    testing::internal::CaptureStderr();
    const Move move = searcher.searchIteratively(1000, 200, 800, ~0ull, none, none, &result);
    testing::internal::GetCapturedStderr();
    MoveVector legal;
    move_generator::listLegalMoves(s, legal);
    EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end());
    ASSERT_TRUE(result.filled);
    EXPECT_EQ(result.move, move);
    EXPECT_GT(recorder.nodeCount(), 100u);
    EXPECT_GT(table.tableFull(), 0u);
    EXPECT_LE(table.size(), capacity);
  }
}

// Eight threads split one search; another thread stops it.
TEST(AlphaBeta2Thread, EightThreadsSplitOneSearchUntilStopped) {
  test::setUpSearchData();
  Threads threads(8);
  const state::NumEffectState s =
      position("sfen lnsgk1snl/1r4gb1/p1pppp1pp/1p4p2/9/2P4P1/PP1PPPP1P/1BG4R1/LNS1KGSNL b - 1");
  SimpleHashTable table(400000, 0, 0);
  CountRecorder recorder;
  checkmate::DualDfpn dfpn;
  AlphaBeta2<ProgressEval> searcher(s, dfpn, &table, recorder);
  ASSERT_NE(searcher.parallelSearch(), nullptr);
  Move move = MOVE_INVALID;
  constexpr int64_t none = SearchTimerCommon::NO_TIME_LIMIT;
  testing::internal::CaptureStderr();
  std::thread search([&] { move = searcher.searchIteratively(4000, 200, 600, ~0ull, none, none, nullptr); });
  // Until some splits were made, at most a few seconds.
  AlphaBeta2Parallel<ProgressEval>& parallel = *searcher.parallelSearch();
  for (int i = 0; i < 300; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> lock(parallel.jobMutex);
    if (parallel.splitCount >= 1) break;
  }
  searcher.stopNow();
  search.join();
  testing::internal::GetCapturedStderr();
  {
    std::lock_guard<std::mutex> lock(parallel.jobMutex);
    EXPECT_GT(parallel.splitCount, 0);
  }
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end());
  EXPECT_GT(recorder.nodeCount(), 0u);
}

// The checkmate searches and the quiescence searches of every thread poll
// the search's limits, so a parallel search keeps its hard limit however
// large the checkmate budgets are (the root's, in a position with many
// checks and no quick mate, and those of the nodes the workers search) and
// however long the quiescence searches run (nearly every piece in hand).
// Within five times the limit and a second and a half more, for a slow
// machine under ThreadSanitizer.
TEST(AlphaBeta2Thread, AParallelSearchKeepsItsHardLimitOverTheCheckmateSearches) {
  test::setUpSearchData();
  Threads threads(4);
  const struct {
    const char* usi;
    int limit, initial;
    int64_t ms;
  } cases[] = {
      {"sfen 1n1l1g1s1/l+B7/pp1sp1gp1/9/3k3r1/PP2P3P/N3GS3/L4G3/S+p3K2L b BN6Prn3p 1", 2000, 2000, 20},
      {"sfen lnsgk1snl/1r4gb1/p1pppp1pp/1p4p2/9/2P4P1/PP1PPPP1P/1BG4R1/LNS1KGSNL b - 1", 4000, 600, 300},
      {"sfen 8k/9/9/2g2p3/1L7/9/6K2/9/9 w BG2S2NL8P2rb2g2s2n2l9p 1", 4000, 600, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usi);
    const state::NumEffectState s = position(c.usi);
    SimpleHashTable table(400000, 0, 0);
    CountRecorder recorder;
    checkmate::DualDfpn dfpn;
    AlphaBeta2<ProgressEval> searcher(s, dfpn, &table, recorder);
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const Move move = searcher.searchIteratively(c.limit, 200, c.initial, ~0ull, c.ms, c.ms, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    testing::internal::GetCapturedStderr();
    EXPECT_LT(seconds, 5 * c.ms / 1000.0 + 1.5);
    MoveVector legal;
    move_generator::listLegalMoves(s, legal);
    EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end());
  }
}

size_t threadsOfProcess() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The thread count once it reaches `expected`, or whatever it is after 30 s:
// a joined thread can stay listed in /proc for a moment after its join, and
// longer on a loaded machine.
size_t threadsOfProcessSettlingAt(size_t expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  size_t n = threadsOfProcess();
  while (n != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    n = threadsOfProcess();
  }
  return n;
}

// Stopping the workers joins them: none is left running when the search
// object, which their bodies use, goes away.
TEST(AlphaBeta2Thread, StoppedWorkersHaveEndedBeforeTheSearchGoes) {
  test::setUpSearchData();
  Threads threads(8);
  misc::NonBlockDelete::deleteAllNow();
  const state::NumEffectState s = position("startpos");
  SimpleHashTable table(1000, 0, 0);
  CountRecorder recorder;
  checkmate::DualDfpn dfpn;
  const size_t before = threadsOfProcess();
  for (int round = 0; round < 6; ++round) {
    auto searcher = std::make_unique<AlphaBeta2<ProgressEval>>(s, dfpn, &table, recorder);
    AlphaBeta2Parallel<ProgressEval>& parallel = *searcher->parallelSearch();
    parallel.startThreads();
    parallel.startThreads();  // started already: nothing more
    {
      std::lock_guard<std::mutex> lock(parallel.livingMutex);
      EXPECT_EQ(parallel.livingThreads, 7);
    }
    EXPECT_EQ(threadsOfProcessSettlingAt(before + 7), before + 7);
    parallel.stopThreads();
    EXPECT_EQ(threadsOfProcessSettlingAt(before), before) << round;
    if (round % 2 == 0) {
      // Started again, then left to the destructor.
      parallel.startThreads();
      EXPECT_EQ(threadsOfProcessSettlingAt(before + 7), before + 7);
    }
    searcher.reset();
    misc::NonBlockDelete::deleteAllNow();
  }
}

// Worker starts that fail: the thread that fails and how often in a row.
std::atomic<int> failingThread{0}, failuresLeft{0}, startAttempts[AlphaBeta2ParallelCommon::MAX_THREADS];
std::system_error startError() {
  return std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
}

void failingStart(int t) {
  ++startAttempts[t];
  if (t == failingThread && failuresLeft > 0) {
    --failuresLeft;
    throw startError();
  }
}

// A worker that cannot be started is tried four times; then the search goes
// on with the threads below it, or alone.
TEST(AlphaBeta2Thread, AWorkerThatCannotStartLeavesTheSearchToTheThreadsBelowIt) {
  test::setUpSearchData();
  Threads threads(8);
  AlphaBeta2ParallelCommon::beforeThreadStart = failingStart;
  misc::ScopeExit restore([] { AlphaBeta2ParallelCommon::beforeThreadStart = nullptr; });
  const state::NumEffectState s =
      position("sfen lnsgk1snl/1r4gb1/p1pppp1pp/1p4p2/9/2P4P1/PP1PPPP1P/1BG4R1/LNS1KGSNL b - 1");
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  struct Case {
    int thread, failures, threadsLeft;
  };
  for (const Case c : {Case{3, 4, 3}, Case{2, 2, 8}, Case{1, 4, 1}}) {
    SCOPED_TRACE(c.thread);
    SCOPED_TRACE(c.failures);
    failingThread = c.thread;
    failuresLeft = c.failures;
    for (auto& a : startAttempts) a = 0;
    SimpleHashTable table(100000, 0, 0);
    CountRecorder recorder;
    checkmate::DualDfpn dfpn;
    AlphaBeta2<ProgressEval> searcher(s, dfpn, &table, recorder);
    AlphaBeta2Parallel<ProgressEval>& parallel = *searcher.parallelSearch();
    testing::internal::CaptureStderr();
    parallel.startThreads();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string wait = "wait for thread " + std::to_string(c.thread) + " started";
    EXPECT_EQ(test::linesEqual(err, wait), c.failures) << err;
    EXPECT_EQ(test::linesEqual(err, startError().what()), c.failures) << err;
    const bool gaveUp = c.failures == 4;
    EXPECT_EQ(test::linesEqual(err, "error in start thread #" + std::to_string(c.thread)), gaveUp ? 1 : 0) << err;
    EXPECT_EQ(parallel.numThreads, c.threadsLeft);
    {
      std::lock_guard<std::mutex> lock(parallel.livingMutex);
      EXPECT_EQ(parallel.livingThreads, c.threadsLeft - 1);
    }
    // The checkmate searchers made for threads that never ran are gone.
    for (int t = 1; t < 8; ++t) EXPECT_EQ(parallel.checkmateSearcher[t] != nullptr, t < c.threadsLeft) << t;
    EXPECT_EQ(startAttempts[c.thread].load(), c.failures + (gaveUp ? 0 : 1));
    // Every iteration starts the threads again: only those that are left.
    testing::internal::CaptureStderr();
    const Move move = searcher.searchIteratively(400, 200, 400, ~0ull, SearchTimerCommon::NO_TIME_LIMIT,
                                                 SearchTimerCommon::NO_TIME_LIMIT, nullptr);
    const std::string searchErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(searchErr.find("wait for thread"), std::string::npos) << searchErr;
    EXPECT_EQ(searchErr.find("caught"), std::string::npos) << searchErr;
    EXPECT_EQ(parallel.numThreads, c.threadsLeft);
    if (gaveUp) {
      EXPECT_EQ(startAttempts[c.thread].load(), 4);
    }
    for (int t = c.threadsLeft + 1; t < 8; ++t) EXPECT_EQ(startAttempts[t].load(), 0) << t;
    EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end());
    if (c.threadsLeft == 1) {
      // Alone: nothing to split with.
      std::lock_guard<std::mutex> lock(parallel.jobMutex);
      EXPECT_EQ(parallel.splitCount, 0);
    }
  }
}

long virtualKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return 0;
}

// Starts the workers under an address-space limit that leaves no room for
// a thread's stack, then searches without the limit; exits 0 when no worker
// started and the search went on alone to a legal move.
[[noreturn]] void startThreadsWithoutRoom() {
  test::setUpSearchData();
  Threads threads(4);
  const state::NumEffectState s =
      position("sfen lnsgk1snl/1r4gb1/p1pppp1pp/1p4p2/9/2P4P1/PP1PPPP1P/1BG4R1/LNS1KGSNL b - 1");
  SimpleHashTable table(10000, 0, 0);
  CountRecorder recorder;
  checkmate::DualDfpn dfpn;
  AlphaBeta2<ProgressEval> searcher(s, dfpn, &table, recorder);
  AlphaBeta2Parallel<ProgressEval>& parallel = *searcher.parallelSearch();
  pthread_attr_t attributes;
  size_t stack = 0;
  if (pthread_getattr_default_np(&attributes) != 0 || pthread_attr_getstacksize(&attributes, &stack) != 0) std::exit(2);
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
  const rlim_t unlimited = limit.rlim_cur;
  limit.rlim_cur = static_cast<rlim_t>(virtualKilobytes()) * 1024 + stack / 2;
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
  parallel.startThreads();
  limit.rlim_cur = unlimited;
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
  parallel.stopThreads();
  const Move move = searcher.searchIteratively(400, 200, 400, ~0ull, SearchTimerCommon::NO_TIME_LIMIT,
                                               SearchTimerCommon::NO_TIME_LIMIT, nullptr);
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  const bool played = std::find(legal.begin(), legal.end(), move) != legal.end();
  std::exit(played && parallel.numThreads == 1 ? 0 : 1);
}

// No worker starts, nor the background deleter, whose first use in the
// retries starts a thread of its own: the search goes on alone.
TEST(AlphaBeta2Thread, WithoutRoomForAThreadTheSearchGoesOnAlone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers map memory of their own";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(startThreadsWithoutRoom(), testing::ExitedWithCode(0), "error in start thread #1");
}

}  // namespace
}  // namespace kiv::search
