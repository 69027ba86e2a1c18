// Several threads take the shared standard set at once, the first use
// among them building it, and rate moves with contexts of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "misc/config.h"
#include "move_generator/legal_moves.h"
#include "rating/standard_feature_set.h"

namespace kiv {
namespace {

// Runs four threads that each play six plies from the start position with moves the shared set has
// rated; afterwards the main thread compares what they saw.
TEST(StandardFeatureSetThreads, OneSharedSetRatesInEveryThread) {
  ::setenv("KAVREL_HOME", KIV_DATA_HOME, 1);
  if (Config::home() != KIV_DATA_HOME) GTEST_SKIP() << "the home directory was fixed before this test";
  const state::NumEffectState start{state::SimpleState(state::HIRATE)};
  std::vector<int> sums(4, 0);
  // Each thread writes only its own slot and the slots are read after join, so no lock is needed.
  std::vector<const rating::StandardFeatureSet*> seen(4, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const rating::StandardFeatureSet& set = rating::StandardFeatureSet::instance();
      seen[static_cast<size_t>(t)] = &set;
      state::NumEffectState s = start;
      for (int ply = 0; ply < 6; ++ply) {
        rating::RatingContext context;
        context.make(s);
        rating::RatedMoves moves;
        set.generateRatedMoves(s, context, 800, moves, true);
        sums[static_cast<size_t>(t)] += static_cast<int>(moves.size());
        // Thread t plays the move at place t, so the threads follow different games; the remainder
        // keeps the place inside the list.
        s.makeMove(moves[static_cast<size_t>(t) % moves.size()].move);
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(seen[static_cast<size_t>(t)], seen[0]);
    EXPECT_GT(sums[static_cast<size_t>(t)], 100);
  }
}

}  // namespace
}  // namespace kiv
