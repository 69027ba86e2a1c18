#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "checkmate/dual_dfpn.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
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

// Two searches of nearby positions share one table and one recorder, as
// the threads of one search do; a third thread stops both.
TEST(AlphaBeta2Thread, SearchesSharingATableStopOnRequest) {
  test::setUpSearchData();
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

}  // namespace
}  // namespace kiv::search
