// Stop requests from another thread at any moment of a player's search.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "eval/ml_open_mid_ending_eval.h"
#include "game_playing/search_players.h"
#include "search_players_test_util.h"

namespace kiv::game_playing {
namespace {

template <class Player>
void expectStopsAtAnyMomentEndTheSearch(const GameState& game) {
  for (int i = 0; i < 6; ++i) {
    Player player;
    player.setTableLimit(20000, 0);
    SearchResult r;
    // Without the stop the search would take the whole second.
    std::thread t([&] { r = test::searchReplayed(player, game, TimeAssigned{1000, 1000}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(i * 5));
    testing::internal::CaptureStderr();
    player.stopSearchNow();
    testing::internal::GetCapturedStderr();
    t.join();
    EXPECT_FALSE(player.isSearching());
    EXPECT_EQ(r.key, hash::HashKey(game.state()));
  }
}

TEST(SearchPlayersThreadTest, StopsAtAnyMomentEndEverySearch) {
  test::setUpSearchData();
  const auto owned = test::recordGameState("floodgate-2017.csa", 30);
  expectStopsAtAnyMomentEndTheSearch<AlphaBeta2ProgressEvalPlayer>(*owned);
}

TEST(SearchPlayersThreadTest, StopsAtAnyMomentEndEveryAlphaBeta3Search) {
  test::setUpSearchData();
  if (!eval::ml::OpenMidEndingEval::setUp()) GTEST_SKIP() << "learned weights missing from the data home";
  const auto owned = test::recordGameState("floodgate-2017.csa", 30);
  expectStopsAtAnyMomentEndTheSearch<AlphaBeta3OpenMidEndingEvalPlayer>(*owned);
}

}  // namespace
}  // namespace kiv::game_playing
