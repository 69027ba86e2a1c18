// Shared helpers of the game-playing tests.
#ifndef KIV_TESTS_GAME_PLAYING_GAME_TEST_UTIL_H
#define KIV_TESTS_GAME_PLAYING_GAME_TEST_UTIL_H

#include <string>
#include <vector>

#include "game_playing/game_state.h"
#include "move_generator/move_test_util.h"
#include "record/csa_notation.h"

namespace kiv::test {

inline Move csaMove(const state::SimpleState& s, const std::string& text) { return record::csa::strToMove(text, s); }

// Plays CSA move texts ("+7776FU") into the game and returns the moves.
inline std::vector<Move> playCsa(game_playing::GameState& game, const std::vector<std::string>& texts) {
  std::vector<Move> moves;
  for (const std::string& t : texts) {
    const Move m = csaMove(game.state(), t);
    game.playMove(m, 0);
    moves.push_back(m);
  }
  return moves;
}

// The rook shuffle of both sides from the even-game start: every fourth
// position is the start again and nobody gives check.
inline const std::vector<std::string>& rookShuffle() {
  static const std::vector<std::string> moves = {"+2838HI", "-8272HI", "+3828HI", "-7282HI"};
  return moves;
}

// WHITE king 1a, BLACK rook 2i and king 9e, BLACK to move: the rook checks
// from files 1 and 2 in turn while the king steps between 1a and 2a.
inline const char* perpetualCheckStart() { return "8k/9/9/9/K8/9/9/9/7R1 b r2b4g4s4n4l18p 1"; }
inline const std::vector<std::string>& perpetualCheckCycle() {
  static const std::vector<std::string> moves = {"+2919HI", "-1121OU", "+1929HI", "-2111OU"};
  return moves;
}

}  // namespace kiv::test

#endif
