/*
 * Tests the players that choose a move for a GameState: one that resigns, one that plays at
 * random, and what a clone of either keeps. The largest test lets one RandomPlayer play both sides
 * of whole games from HIRATE. Two boards follow each game, the GameState and a BruteBoard with its
 * own rules, so a move has to be played on both before the next one is checked.
 */
#include "game_playing/computer_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "container/move_vector.h"
#include "game_playing/entering_king.h"
#include "game_playing/game_state.h"
#include "game_test_util.h"
#include "move_generator/legal_moves.h"
#include "support/brute_force.h"

namespace kiv::game_playing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer slows every game down, so this build plays a tenth as many.
constexpr int RANDOM_GAMES = 100;
#else
constexpr int RANDOM_GAMES = 1000;
#endif
// Games still going after this many moves end as drawn by the move limit.
constexpr int MOVE_LIMIT = 256;

TEST(ResignPlayerTest, ResignsWhateverTheClock) {
  ResignPlayer player;
  GameState game(state::SimpleState(state::HIRATE));
  for (int byoyomi : {0, 30, -1}) {
    const SearchResult r = player.chooseMove(game, 600, 0, byoyomi);
    EXPECT_EQ(r.move, MOVE_INVALID);
    EXPECT_EQ(r.value, 0);
    EXPECT_TRUE(r.pv.empty());
    EXPECT_EQ(r.key, hash::HashKey());
  }
}

TEST(ComputerPlayerTest, ClonesStartWithTheFlagClear) {
  ResignPlayer resign;
  RandomPlayer random;
  for (ComputerPlayer* p : {static_cast<ComputerPlayer*>(&resign), static_cast<ComputerPlayer*>(&random)}) {
    // Set before cloning, so that a clone which copied the flag would fail below.
    p->setFlagWord(true);
    EXPECT_TRUE(p->flagWord());
    std::unique_ptr<ComputerPlayer> copy(p->clone());
    EXPECT_FALSE(copy->flagWord());
    EXPECT_TRUE(copy->approveMove(GameState(state::SimpleState(state::HIRATE)), MOVE_INVALID, 0));
  }
  std::unique_ptr<ComputerPlayer> copy(random.clone());
  EXPECT_NE(dynamic_cast<RandomPlayer*>(copy.get()), nullptr);
}

TEST(RandomPlayerTest, CheckmatedSideHasNoMove) {
  // WHITE king 1a mated by the gold on 1b, supported by the gold on 1c.
  GameState game(test::fromSfen("8k/8G/8G/9/9/9/9/9/4K4 w 2r2b2g4s4n4l18p 1"));
  RandomPlayer player;
  EXPECT_EQ(player.chooseMove(game, 0, 0, 0).move, MOVE_INVALID);
}

enum class Ending { CHECKMATE, REPETITION, DECLARATION, MOVE_LIMIT };

// Plays one game of two random players, checking every move against the
// slow rules and the legal-move list, and how the game ends.
Ending playRandomGame(RandomPlayer& player) {
  GameState game(state::SimpleState(state::HIRATE));
  test::BruteBoard board{state::SimpleState(state::HIRATE)};
  for (int ply = 0; ply < MOVE_LIMIT; ++ply) {
    // Asked before the player moves, so a won declaration ends the game even when legal moves
    // remain.
    if (isWinningByEnteringKing(game.state())) return Ending::DECLARATION;
    const SearchResult r = player.chooseMove(game, 0, 0, 0);
    EXPECT_EQ(r.key, hash::HashKey());
    EXPECT_TRUE(r.pv.empty());
    if (r.move == MOVE_INVALID) {
      // No legal move: the side to move has lost.
      EXPECT_TRUE(test::bruteLegalMoves(board).empty());
      return Ending::CHECKMATE;
    }
    if (!test::bruteIsLegal(board, r.move)) {
      ADD_FAILURE() << "illegal move " << r.move << " at ply " << ply << "\n" << game.state();
      // The value only leaves the game; the failure just recorded stops the caller's loop through
      // HasFailure().
      return Ending::CHECKMATE;
    }
    // Listed before playMove, which changes the position the list is made from.
    MoveVector legal;
    move_generator::listLegalMoves(game.state(), legal);
    EXPECT_NE(std::find(legal.begin(), legal.end(), r.move), legal.end());
    const Sennichite verdict = game.playMove(r.move, 0);
    test::brutePlay(board, r.move);
    if (!verdict.isNormal()) {
      const auto& keys = game.hashHistory();
      // The last key counts itself, so 4 means at least three earlier equal entries in the
      // history.
      EXPECT_GE(std::count(keys.begin(), keys.end(), keys.back()), 4);
      return Ending::REPETITION;
    }
  }
  return Ending::MOVE_LIMIT;
}

TEST(RandomPlayerTest, RandomGamesStayLegalAndEndByTheRules) {
  RandomPlayer player;
  std::map<Ending, int> endings;
  for (int i = 0; i < RANDOM_GAMES && !HasFailure(); ++i) ++endings[playRandomGame(player)];
  // operator[] adds a zero entry when no game ended in checkmate, so this check fails cleanly and
  // the total is unchanged.
  EXPECT_GT(endings[Ending::CHECKMATE], 0);
  int total = 0;
  for (const auto& [ending, count] : endings) total += count;
  EXPECT_EQ(total, RANDOM_GAMES);
}

}  // namespace
}  // namespace kiv::game_playing
