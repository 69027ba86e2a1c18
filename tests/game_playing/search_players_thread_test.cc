// Stop requests from another thread at any moment of a player's search, and
// players searching with four threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/piece_value_table.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/see.h"
#include "game_playing/search_players.h"
#include "misc/config.h"
#include "record/kakinoki.h"
#include "record/usi.h"
#include "support/claimed_outcome.h"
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

// Four threads cut short by their node limit (their time far off) on the
// games where a search cut short once played a draw, or went back into a
// position of the game, far ahead, and on one where the side to move mates
// at once: the answer that the searching thread makes of what its workers
// reported plays, plays on with a lead, and takes the mate.
TEST(SearchPlayersThreadTest, FourThreadsCutShortAnswerFromWhatTheyReported) {
  test::setUpSearchData();
  const int saved = Config::concurrency();
  Config::setConcurrency(4);
  const std::pair<const char*, const char*> cases[] = {
      {"cut-short-value", "2f1f"}, {"cut-short-repetition", "2c1c"}, {"mate-in-one", nullptr}};
  for (const auto& [name, back] : cases) {
    const auto game = test::usiGame(test::namedPosition("players.usi", name));
    const state::NumEffectState s(game->state());
    const std::vector<Move> mates = test::matesInOne(s);
    for (const unsigned nodes : {3000u, 20000u, 60000u}) {
      SCOPED_TRACE(testing::Message() << name << ", node limit " << nodes);
      AlphaBeta2ProgressEvalPlayer player;
      player.setTableLimit(1000000, 0);
      player.setNodeCountHardLimit(nodes);
      testing::internal::CaptureStderr();
      const SearchResult r = player.searchForSeconds(*game, TimeAssigned{int64_t{1} << 40, int64_t{1} << 40});
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(test::answerPlays(s, r));
      const std::string answer = record::usi::moveToString(r.move) + " " + std::to_string(r.value);
      if (back) {
        EXPECT_NE(record::usi::moveToString(r.move), back) << answer;
        EXPECT_GT(s.turn() == BLACK ? r.value : -r.value, 0) << answer;
      } else {
        EXPECT_NE(std::find(mates.begin(), mates.end(), r.move), mates.end()) << answer;
      }
    }
  }
  Config::setConcurrency(saved);
}

// Four threads cut short by their node limit at points of their first
// iteration, where the first move of the root's order gives a piece away:
// the root moves the workers searched to their end and the best they
// reported are read by the searching thread, which answers a move that a
// search valued (one of the engine lines printed, value and all) and gives
// no piece away.
TEST(SearchPlayersThreadTest, FourThreadsCutShortInTheirFirstIterationPlayAValuedMove) {
  test::setUpSearchData();
  const int saved = Config::concurrency();
  Config::setConcurrency(4);
  for (const char* name : {"unvalued-answer-a", "unvalued-answer-b"}) {
    const auto game = test::usiGame(test::namedPosition("players.usi", name));
    const state::NumEffectState s(game->state());
    for (const unsigned nodes : {300u, 1000u, 3000u, 10000u}) {
      SCOPED_TRACE(testing::Message() << name << ", node limit " << nodes);
      AlphaBeta2ProgressEvalPlayer player;
      player.setTableLimit(1000000, 0);
      player.setNodeCountHardLimit(nodes);
      testing::internal::CaptureStderr();
      Config::setSearchFlag(true);
      testing::internal::CaptureStdout();
      const SearchResult r = player.searchForSeconds(*game, TimeAssigned{int64_t{1} << 40, int64_t{1} << 40});
      const std::string out = testing::internal::GetCapturedStdout();
      Config::setSearchFlag(false);
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(test::answerPlays(s, r));
      EXPECT_TRUE(tools::isPrinted(test::engineLines(out), r.move, r.value, r.pv, s.turn())) << out;
      const PieceMask none;
      EXPECT_GT(eval::StaticExchange::see(s, r.move, none, none), -eval::pieceValue(newPtypeO(BLACK, KNIGHT)))
          << record::usi::moveToString(r.move);
    }
  }
  Config::setConcurrency(saved);
}

// Four threads on games that come back to their positions, so that every
// tree a split copies carries the game's positions with its path: a real
// game of 272 plies with WHITE checking, and BLACK a rook up where 3h4h
// repeats a position the fourth time. Every answer plays, claims nothing
// that neither a mate nor the repetition rules give, and is no such draw.
TEST(SearchPlayersThreadTest, FourThreadsCountRepetitionsOverTheGame) {
  test::setUpSearchData();
  const int saved = Config::concurrency();
  Config::setConcurrency(4);
  const record::kakinoki::KakinokiFile kif(std::string(KIV_TEST_DATA) + "/record/gui-export-sjis.kif");
  std::vector<Move> real = kif.record().mainLineMoves();
  real.resize(272);
  state::SimpleState rookUp;
  MoveVector walk;
  record::usi::parsePosition(
      "sfen lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b R 1 moves 5i4h 5a4b 4h5i 4b5a 5i4h 5a4b 4h5i "
      "4b5a 5i4h 5a4b 4h3h 4b5a",
      rookUp, walk);
  const std::pair<state::SimpleState, std::vector<Move>> games[] = {
      {kif.record().getInitialState(), real}, {rookUp, std::vector<Move>(walk.begin(), walk.end())}};
  for (const auto& [start, moves] : games) {
    GameState game(start);
    for (Move m : moves) game.playMove(m);
    for (int run = 0; run < 2; ++run) {
      AlphaBeta2ProgressEvalPlayer player;
      player.setTableLimit(200000, 0);
      player.setDepthLimit(1000, 600, 200);
      player.setNodeLimit(400000);
      player.setNodeCountHardLimit(300000);
      constexpr int64_t NONE = search::SearchTimerCommon::NO_TIME_LIMIT;
      testing::internal::CaptureStderr();
      const SearchResult r = test::searchReplayed(player, game, TimeAssigned{NONE, NONE});
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(test::claimHoldsInGame<eval::ProgressEval>(start, moves, r.move, r.value));
      EXPECT_NE(test::bruteRepetitionEndAfter(start, moves, r.move), test::BruteRepetitionEnd::DRAW)
          << record::usi::moveToString(r.move);
    }
  }
  Config::setConcurrency(saved);
}

}  // namespace
}  // namespace kiv::game_playing
