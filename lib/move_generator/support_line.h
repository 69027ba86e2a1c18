// The moves of P that back up one of its long pieces bearing on the opponent
// king: for each lance, bishop and rook of P (promoted or not) that stands
// on a line with the opponent king and reaches the square next to the king
// on that line, that square being empty or holding an opponent piece, every
// move of P that adds an effect to that square (AttackSquare). The moves are
// stored without a legality test: a pinned piece may leave its line and the
// king may step onto an attacked square.
#ifndef KIV_MOVE_GENERATOR_SUPPORT_LINE_H
#define KIV_MOVE_GENERATOR_SUPPORT_LINE_H

#include "core/basic_type.h"
#include "move_generator/push_move.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

template <Player P>
struct SupportLineNextToKing {
  // Nothing when the opponent king is not on the board.
  static void generate(const state::NumEffectState& state, PushMove& action);
};

extern template struct SupportLineNextToKing<BLACK>;
extern template struct SupportLineNextToKing<WHITE>;

}  // namespace kiv::move_generator

#endif
