// Set-up shared by the search-player tests.
#ifndef KIV_TESTS_GAME_PLAYING_SEARCH_PLAYERS_TEST_UTIL_H
#define KIV_TESTS_GAME_PLAYING_SEARCH_PLAYERS_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/game_state.h"
#include "record/csa_record.h"
#include "search/move_generator.h"

namespace kiv::test {

// The data home's progress tables and the search's move generator.
inline void setUpProgressSearch() {
  setenv("KAVREL_HOME", KIV_DATA_HOME, 1);
  const std::string file = std::string(KIV_DATA_HOME) + "/data/sibling-attack.pair";
  ASSERT_TRUE(eval::ProgressEval::setUp(file.c_str()));
  ASSERT_TRUE(eval::PiecePairRawTable::readFile(eval::piecePairRawTable, file.c_str()));
  eval::PiecePairEval::convertTable(eval::piecePairRawTable, eval::PiecePairEval::table);
  search::MoveGenerator::initOnce();
}

// The game of a record file of tests/data/record played up to `plies` moves.
inline std::unique_ptr<game_playing::GameState> recordGameState(const std::string& file, int plies) {
  const record::csa::CsaFile csa(std::string(KIV_TEST_DATA) + "/record/" + file);
  auto game = std::make_unique<game_playing::GameState>(csa.record().getInitialState());
  const std::vector<Move> moves = csa.record().mainLineMoves();
  for (int i = 0; i < plies && i < static_cast<int>(moves.size()); ++i) game->playMove(moves[static_cast<size_t>(i)]);
  return game;
}

}  // namespace kiv::test

#endif
