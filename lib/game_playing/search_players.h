// The concrete search players: the alpha-beta search over the progress
// evaluation and over the learned evaluation, and the simpler search over
// the learned evaluation.
#ifndef KIV_GAME_PLAYING_SEARCH_PLAYERS_H
#define KIV_GAME_PLAYING_SEARCH_PLAYERS_H

#include "game_playing/search_player.h"

namespace kiv::game_playing {

class AlphaBeta2ProgressEvalPlayer : public SearchPlayer {
 public:
  AlphaBeta2ProgressEvalPlayer() = default;
  ~AlphaBeta2ProgressEvalPlayer() override;
  AlphaBeta2ProgressEvalPlayer* clone() const override;
  // Always true.
  bool approveMove(const GameState& game, Move move, int n) override;
  // Throws std::runtime_error when the evaluation's tables are not loaded.
  SearchResult searchForSeconds(const GameState& game, const TimeAssigned& time) override;
  // One pawn in the evaluation's scale, signed for the side to move.
  static int pawnValue(Player turn);

 private:
  AlphaBeta2ProgressEvalPlayer(const AlphaBeta2ProgressEvalPlayer&) = default;
};

class AlphaBeta2OpenMidEndingEvalPlayer : public SearchPlayer {
 public:
  AlphaBeta2OpenMidEndingEvalPlayer() = default;
  ~AlphaBeta2OpenMidEndingEvalPlayer() override;
  AlphaBeta2OpenMidEndingEvalPlayer* clone() const override;
  bool approveMove(const GameState& game, Move move, int n) override;
  SearchResult searchForSeconds(const GameState& game, const TimeAssigned& time) override;
  static int pawnValue(Player turn);

 private:
  AlphaBeta2OpenMidEndingEvalPlayer(const AlphaBeta2OpenMidEndingEvalPlayer&) = default;
};

// The simpler search over the learned evaluation; one search at a time in
// the process.
class AlphaBeta3OpenMidEndingEvalPlayer : public SearchPlayer {
 public:
  AlphaBeta3OpenMidEndingEvalPlayer() = default;
  ~AlphaBeta3OpenMidEndingEvalPlayer() override;
  AlphaBeta3OpenMidEndingEvalPlayer* clone() const override;
  bool approveMove(const GameState& game, Move move, int n) override;
  SearchResult searchForSeconds(const GameState& game, const TimeAssigned& time) override;
  static int pawnValue(Player turn) { return AlphaBeta2OpenMidEndingEvalPlayer::pawnValue(turn); }

 private:
  AlphaBeta3OpenMidEndingEvalPlayer(const AlphaBeta3OpenMidEndingEvalPlayer&) = default;
};

}  // namespace kiv::game_playing

#endif
