// Whether every capture of a moved piece loses to a checkmate: the move is
// played, each capture of the piece on its destination is tried, and the
// fixed-depth search looks for the mover's mate after it.
#ifndef KIV_CHECKMATE_CAPTURE_CHECKMATE_H
#define KIV_CHECKMATE_CAPTURE_CHECKMATE_H

#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

struct CaptureCheckmateCall {
  state::NumEffectState* state;
  int depth;
  bool result;
  void operator()(Position to);
};

// move is a move of the side to move; the position is restored. False for
// a pass, for a move that leaves the mover's king attacked and for a
// destination the opponent cannot capture on.
bool everyCaptureLeadsToCheckmate(state::NumEffectState& state, Move move, int depth);
// The side to move captures the piece on `square` in every way it can;
// true when each capture allows the other side a mate within `depth`.
bool captureLeadsToCheckmate(state::NumEffectState& state, Position square, int depth);

}  // namespace kiv::checkmate

#endif
