// Stop requests from another thread at any moment of a player's search.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "record/csa_record.h"
#include "search/move_generator.h"

namespace kiv::game_playing {
namespace {

TEST(SearchPlayersThreadTest, StopsAtAnyMomentEndEverySearch) {
  setenv("KAVREL_HOME", KIV_DATA_HOME, 1);
  const std::string file = std::string(KIV_DATA_HOME) + "/data/sibling-attack.pair";
  ASSERT_TRUE(eval::ProgressEval::setUp(file.c_str()));
  ASSERT_TRUE(eval::PiecePairRawTable::readFile(eval::piecePairRawTable, file.c_str()));
  eval::PiecePairEval::convertTable(eval::piecePairRawTable, eval::PiecePairEval::table);
  search::MoveGenerator::initOnce();

  const record::csa::CsaFile csa(std::string(KIV_TEST_DATA) + "/record/floodgate-2017.csa");
  GameState game(csa.record().getInitialState());
  const std::vector<Move> moves = csa.record().mainLineMoves();
  for (size_t i = 0; i < 30 && i < moves.size(); ++i) game.playMove(moves[i]);

  for (int i = 0; i < 12; ++i) {
    AlphaBeta2ProgressEvalPlayer player;
    player.setTableLimit(20000, 0);
    SearchResult r;
    // Without the stop the search would take the whole second.
    std::thread t([&] { r = player.searchForSeconds(game, TimeAssigned{1000, 1000}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(i * 3));
    testing::internal::CaptureStderr();
    player.stopSearchNow();
    testing::internal::GetCapturedStderr();
    t.join();
    EXPECT_FALSE(player.isSearching());
    EXPECT_EQ(r.key, hash::HashKey(game.state()));
  }
}

}  // namespace
}  // namespace kiv::game_playing
