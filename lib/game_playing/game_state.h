// A game as the computer players see it: the starting position, the moves
// played since with one caller-supplied value each, the current position
// and the repetition record of every position reached. Positions are never
// undone: taking a move back marks the current position out of date and the
// next read replays the game from its start.
#ifndef KIV_GAME_PLAYING_GAME_STATE_H
#define KIV_GAME_PLAYING_GAME_STATE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "container/move_stack.h"
#include "core/basic_type.h"
#include "hash/hash_key.h"
#include "search/repetition_table.h"
#include "state/num_effect_state.h"

namespace kiv::game_playing {

class PositionHistory {
  state::NumEffectState initial;
  // Valid only while dirty is false.
  mutable state::NumEffectState current;
  mutable bool dirty = false;
  std::vector<Move> moves;

 public:
  PositionHistory();
  explicit PositionHistory(const state::SimpleState& start);

  void setRoot(const state::SimpleState& start);
  const state::NumEffectState& state() const {
    if (dirty) update();
    return current;
  }
  const state::NumEffectState& initialState() const { return initial; }
  const std::vector<Move>& playedMoves() const { return moves; }
  bool isDirty() const { return dirty; }
  void update() const;
  // The move must be legal in the current position (or a pass).
  void push(Move m);
  void pushPass();
  // Both throw std::logic_error when there is no move to remove.
  void pop();
  void popPass();
};

class GameState {
 public:
  enum MoveType { LEGAL = 0, PAWN_DROP_CHECKMATE = 1, KING_LEFT_IN_CHECK = 2, NOT_PLAYABLE = 3 };

  explicit GameState(const state::SimpleState& start);
  ~GameState();
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  std::shared_ptr<GameState> clone() const;

  const state::NumEffectState& state() const;
  // Plays a move of the side to move that classifyMove finds legal, or a
  // pass of the side to move that is not in check; anything else throws
  // std::invalid_argument and leaves the game as it was. A repetition is
  // only reported by the verdict: the move is played all the same.
  Sennichite playMove(Move move, int value = 0);
  // Throws std::logic_error when no move has been played.
  Move takeBackMove();
  // One of MoveType. Leaves the game unchanged but the current position out
  // of date.
  int classifyMove(Move move) const;

  const MoveStack& moveHistory() const;
  int movesPlayed() const;
  bool canTakeBack() const;
  const state::NumEffectState& initialState() const;
  const RepetitionTable& repetitionTable() const;
  const std::vector<hash::HashKey>& hashHistory() const;
  const std::vector<int32_t>& moveValues() const;

 private:
  struct Data;
  GameState();
  // NOT_PLAYABLE or PAWN_DROP_CHECKMATE when the move fails before being
  // made, else LEGAL.
  static int classifyBeforeMove(const state::NumEffectState& state, Move move);
  // After the history's push of a move of `mover`.
  bool kingLeftInCheck(Player mover) const;

  std::unique_ptr<Data> data;
};

}  // namespace kiv::game_playing

#endif
