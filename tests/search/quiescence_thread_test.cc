// Quiescence searches on four threads sharing one table, and the bound
// snapshot read while another thread writes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "search/quiescence_test_util.h"

namespace kiv::search {
namespace {

// The base fixture loads the evaluation's data in its suite set-up, so loading is over before a
// test starts its threads.
template <class E>
class QuiescenceThreads : public test::EvaluationTest<E> {};
using test::Evaluations;
TYPED_TEST_SUITE(QuiescenceThreads, Evaluations);

TYPED_TEST(QuiescenceThreads, FourSearchesOnOneTable) {
  std::vector<state::NumEffectState> positions;
  const auto games = test::recordGames(std::string(KIV_TEST_DATA) + "/record");
  int n = 0;
  test::forEachPly(games, [&](const state::SimpleState& s, Move) {
    // The increment comes first, so every ply of all games counts: plies 29, 58, 87 and so on are
    // candidates until eight positions are held.
    if (++n % 29 == 0 && positions.size() < 8) {
      const state::NumEffectState e(s);
      // Leaves out positions where the side not to move stands in check, as the mover could take
      // the king there.
      if (!e.inCheck(alt(e.turn()))) positions.push_back(e);
    }
  });
  ASSERT_FALSE(positions.empty());
  SimpleHashTable table(200000, -16);
  // Each thread appends only to its own values[t], so no lock is needed; the main thread reads
  // them after the joins.
  std::vector<int> first(positions.size()), values[4];
  const checkmate::DualDfpn shared;
  auto run = [&](int t) {
    // Copies share the checkmate tables; each has its own searchers.
    checkmate::DualDfpn dfpn(shared);
    for (const state::NumEffectState& p : positions) {
      // The thread's own copy: a position fills caches on reading.
      SearchState2 state(p, dfpn);
      TypeParam eval(state.state);
      QuiescenceSearch<TypeParam> q(state, table);
      values[t].push_back(q.searchFullWindow(p.turn(), eval, Move::PASS(alt(p.turn())), 4));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(run, t);
  for (auto& t : threads) t.join();
  // Checks that each thread finished every position; the scores are not compared between threads.
  for (int t = 0; t < 4; ++t) ASSERT_EQ(values[t].size(), positions.size());
  EXPECT_GT(table.size(), 0u);
}

TEST(QuiescenceBounds, SnapshotPairsEachBoundWithItsDepth) {
  QuiescenceRecord record;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Each value follows from its depth, so a mixed pair shows: depth 5 goes with lower 5000 and
    // upper -5000. Depths stay above -128, which the reader skips.
    for (int d = -100; d <= 126; ++d) {
      record.setLowerBound(d, d * 1000, MOVE_INVALID);
      record.setUpperBound(d, -d * 1000);
    }
    done = true;
  });
  int mismatches = 0;
  while (!done) {
    const auto b = QuiescenceSearch<eval::ProgressEval>::readBounds(record);
    // Each bound is checked against its own depth only, since the writer sets them in two calls
    // and a snapshot may fall between.
    if (b.lowerDepth != -128 && b.lower != b.lowerDepth * 1000) ++mismatches;
    if (b.upperDepth != -128 && b.upper != -b.upperDepth * 1000) ++mismatches;
  }
  writer.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace kiv::search
