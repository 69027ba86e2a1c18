// What the rating features need to know about a position besides the
// position itself: the moves that led to it, the send-off squares next to
// the opponent king, the pinned pieces of both sides, how exposed the own
// king is, a coarse game stage, and two per-square caches that the groups
// fill while the moves of this position are rated.
#ifndef KIV_RATING_RATING_CONTEXT_H
#define KIV_RATING_RATING_CONTEXT_H

#include <cstdint>

#include "container/move_stack.h"
#include "core/basic_type.h"
#include "effect/effect_query.h"
#include "state/num_effect_state.h"

namespace kiv::rating {

class RatingContext {
 public:
  static constexpr uint8_t NOT_COMPUTED = 255;

  MoveStack history;
  effect::SendOffSquareVector sendOffs;
  PieceMask myPins;
  PieceMask opponentPins;
  int attackedAroundKing = 0;  // 0 to 3
  int progress = 0;            // 0 to 15
  // Effect-count class of a square (my class * 3 + opponent class), or
  // NOT_COMPUTED; filled by the groups while rating.
  mutable uint8_t countEffect2Cache[Position::SIZE];
  // The pattern groups' square term, negative until computed.
  mutable int32_t squareValueCache[Position::SIZE];

  RatingContext();

  void make(const state::NumEffectState& state);
  // As make, with the two masks and the progress given by the caller.
  void makeWithMasks(const state::NumEffectState& state, PieceMask myPins, PieceMask opponentPins, int progress);
  // Appends move to the history, then make.
  void update(const state::NumEffectState& state, Move move);

  // The progress bucket the features split their copies by, 0 to 7.
  int bucket() const { return progress / 2; }
  // The entry i from the end of the history (1 = the last move).
  Move lastMove(size_t i = 1) const { return history.lastMove(i); }

 private:
  void makeCommon(const state::NumEffectState& state);
};

// The squares next to the side-to-move's king that the opponent attacks,
// plus one on an edge file, capped at 3.
int countAttackedAroundKing(const state::NumEffectState& state);

// The 16-step stage of a position from its king-area progress.
int ratingProgress(const state::NumEffectState& state);

}  // namespace kiv::rating

#endif
