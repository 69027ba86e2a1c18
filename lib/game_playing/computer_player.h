// The interface through which the system asks an engine for a move, the
// result every player returns, and the two players that need no search.
#ifndef KIV_GAME_PLAYING_COMPUTER_PLAYER_H
#define KIV_GAME_PLAYING_COMPUTER_PLAYER_H

#include <cstdint>
#include <vector>

#include "core/basic_type.h"
#include "hash/hash_key.h"

namespace kiv::game_playing {

class GameState;

struct SearchResult {
  // MOVE_INVALID: resigns or has no move; MOVE_DECLARE_WIN: declares a win
  // by the entering-king rule.
  Move move = MOVE_INVALID;
  int32_t value = 0;
  // The expected continuation after move.
  std::vector<Move> pv;
  // The position the search started from; all zero when none ran.
  hash::HashKey key;
};

class ComputerPlayer {
  bool flag = false;

 public:
  ComputerPlayer() = default;
  virtual ~ComputerPlayer();
  virtual ComputerPlayer* clone() const = 0;
  virtual void notifyMovePlayed() = 0;
  virtual void notifyMoveTakenBack() = 0;
  virtual bool approveMove(const GameState& game, Move move, int n);
  // The times in seconds: the whole game's thinking time, the part used,
  // and the time per move once the total is used up (0 for none).
  virtual SearchResult chooseMove(const GameState& game, int totalSeconds, int elapsedSeconds, int byoyomiSeconds) = 0;
  virtual void emptyHook();
  virtual void setFlagWord(bool value);
  bool flagWord() const { return flag; }
};

class ResignPlayer : public ComputerPlayer {
 public:
  ResignPlayer* clone() const override;
  void notifyMovePlayed() override;
  void notifyMoveTakenBack() override;
  SearchResult chooseMove(const GameState& game, int totalSeconds, int elapsedSeconds, int byoyomiSeconds) override;
};

// A legal move drawn at random; MOVE_INVALID when there is none.
class RandomPlayer : public ComputerPlayer {
 public:
  RandomPlayer* clone() const override;
  void notifyMovePlayed() override;
  void notifyMoveTakenBack() override;
  SearchResult chooseMove(const GameState& game, int totalSeconds, int elapsedSeconds, int byoyomiSeconds) override;
};

}  // namespace kiv::game_playing

#endif
