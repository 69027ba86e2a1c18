/*
 * Supplies the base player's default behaviour and two players that answer without searching: one
 * hands back an untouched result, which means resigning, the other picks among the legal moves.
 */
#include "game_playing/computer_player.h"

#include "container/move_vector.h"
#include "game_playing/game_state.h"
#include "misc/random.h"
#include "move_generator/legal_moves.h"

namespace kiv::game_playing {

ComputerPlayer::~ComputerPlayer() = default;
bool ComputerPlayer::approveMove(const GameState&, Move, int) { return true; }
void ComputerPlayer::emptyHook() {}
void ComputerPlayer::setFlagWord(bool value) { flag = value; }

// The copy is a new object that the caller must delete, with its flag word back at false.
ResignPlayer* ResignPlayer::clone() const { return new ResignPlayer(); }
void ResignPlayer::notifyMovePlayed() {}
void ResignPlayer::notifyMoveTakenBack() {}
SearchResult ResignPlayer::chooseMove(const GameState&, int, int, int) { return SearchResult(); }

RandomPlayer* RandomPlayer::clone() const { return new RandomPlayer(); }
void RandomPlayer::notifyMovePlayed() {}
void RandomPlayer::notifyMoveTakenBack() {}
SearchResult RandomPlayer::chooseMove(const GameState& game, int, int, int) {
  SearchResult result;
  MoveVector moves;
  move_generator::listLegalMoves(game.state(), moves);
  // Returning here also keeps the modulo below from dividing by zero.
  if (moves.empty()) return result;
  const unsigned int n = misc::timeSeededRandom();
  result.move = moves[n % static_cast<unsigned int>(moves.size())];
  return result;
}

}  // namespace kiv::game_playing
