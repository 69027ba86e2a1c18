// Stop requests from another thread at any moment of a player's search, and
// players searching with four threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "eval/ml_open_mid_ending_eval.h"
#include "game_playing/search_players.h"
#include "misc/config.h"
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

// The players with four threads and 70 ms a move, on the games where
// their searches once answered a root move with another's line: every answer
// comes with the value and line of its own root search, and every engine
// line plays from the root, however far the time lets the searches go.
template <class Player>
void expectAnswersOfOneRootSearch(const GameState& game) {
  Player player;
  player.setTableLimit(1000000, 0);
  for (int i = 0; i < 4; ++i) {
    Config::setSearchFlag(true);
    testing::internal::CaptureStdout();
    const SearchResult r = player.searchForSeconds(game, TimeAssigned{70, 70});
    const std::string out = testing::internal::GetCapturedStdout();
    Config::setSearchFlag(false);
    EXPECT_TRUE(test::answerPlays(game.state(), r));
    EXPECT_TRUE(test::answerIsAnEngineLine(game.state(), r, out));
    EXPECT_TRUE(test::engineLinesPlay(game.state(), out));
  }
}

TEST(SearchPlayersThreadTest, FourThreadsAnswerWithTheValueAndLineOfTheirOwnRootSearch) {
  test::setUpSearchData();
  const int saved = Config::concurrency();
  Config::setConcurrency(4);
  expectAnswersOfOneRootSearch<AlphaBeta2ProgressEvalPlayer>(*test::usiGame(test::LINE_MISMATCH_GAMES[1]));
  if (eval::ml::OpenMidEndingEval::setUp())
    expectAnswersOfOneRootSearch<AlphaBeta2OpenMidEndingEvalPlayer>(*test::usiGame(test::LINE_MISMATCH_GAMES[0]));
  Config::setConcurrency(saved);
}

}  // namespace
}  // namespace kiv::game_playing
