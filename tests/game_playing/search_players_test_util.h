// Set-up shared by the search-player tests.
#ifndef KIV_TESTS_GAME_PLAYING_SEARCH_PLAYERS_TEST_UTIL_H
#define KIV_TESTS_GAME_PLAYING_SEARCH_PLAYERS_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game_playing/game_state.h"
#include "game_playing/search_player.h"
#include "record/csa_record.h"
#include "search/alpha_beta2_test_util.h"
#include "support/search_answer.h"

namespace kiv::test {

// The game of a record file of tests/data/record played up to `plies` moves.
inline std::unique_ptr<game_playing::GameState> recordGameState(const std::string& file, int plies) {
  const record::csa::CsaFile csa(std::string(KIV_TEST_DATA) + "/record/" + file);
  auto game = std::make_unique<game_playing::GameState>(csa.record().getInitialState());
  const std::vector<Move> moves = csa.record().mainLineMoves();
  for (int i = 0; i < plies && i < static_cast<int>(moves.size()); ++i) game->playMove(moves[static_cast<size_t>(i)]);
  return game;
}


// A player's search or choice of a move in the game, its answer replayed
// with its line from the game's position.
inline game_playing::SearchResult searchReplayed(game_playing::SearchPlayer& player,
                                                 const game_playing::GameState& game,
                                                 const game_playing::TimeAssigned& time) {
  const game_playing::SearchResult r = player.searchForSeconds(game, time);
  EXPECT_TRUE(answerPlays(game.state(), r));
  return r;
}
inline game_playing::SearchResult chooseReplayed(game_playing::SearchPlayer& player,
                                                 const game_playing::GameState& game, int totalSeconds,
                                                 int elapsedSeconds, int byoyomiSeconds) {
  const game_playing::SearchResult r = player.chooseMove(game, totalSeconds, elapsedSeconds, byoyomiSeconds);
  EXPECT_TRUE(answerPlays(game.state(), r));
  return r;
}

}  // namespace kiv::test

#endif
