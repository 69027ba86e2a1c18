#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "checkmate/dual_dfpn.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "misc/config.h"
#include "misc/non_block_delete.h"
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

// The thread count of the searchers built in a scope.
struct Threads {
  const int saved = Config::concurrency();
  explicit Threads(int n) { Config::setConcurrency(n); }
  ~Threads() { Config::setConcurrency(saved); }
};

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
    // Late enough for both to have ended a first iteration, also under ThreadSanitizer.
#ifdef __SANITIZE_THREAD__
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
#endif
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
  if (move != MOVE_INVALID) EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end());
  EXPECT_GT(recorder.nodeCount(), 0u);
}

size_t threadsOfProcess() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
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
    EXPECT_EQ(threadsOfProcess(), before + 7);
    parallel.stopThreads();
    EXPECT_EQ(threadsOfProcess(), before) << round;
    if (round % 2 == 0) {
      // Started again, then left to the destructor.
      parallel.startThreads();
      EXPECT_EQ(threadsOfProcess(), before + 7);
    }
    searcher.reset();
    misc::NonBlockDelete::deleteAllNow();
  }
}

}  // namespace
}  // namespace kiv::search
