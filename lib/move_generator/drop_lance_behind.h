// Lance drops of a player on the empty squares behind a target square,
// from which the lance attacks the target, while the opponent does not
// attack them.
#ifndef KIV_MOVE_GENERATOR_DROP_LANCE_BEHIND_H
#define KIV_MOVE_GENERATOR_DROP_LANCE_BEHIND_H

#include "move_generator/push_move.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

template <Player P>
class DropLanceBehind {
 public:
  // The hand is not looked at.
  static void generate(const state::NumEffectState& state, Position target, MoveVector& out) {
    constexpr Offset down = directionOffset<P>(D);
    for (Position s = target + down; state.pieceAt(s) == PIECE_EMPTY && !state.hasEffectAt<alt(P)>(s); s += down)
      out.push_back(detail::dropMove<P>(s, LANCE));
  }
  static void generateIfInHand(const state::NumEffectState& state, Position target, MoveVector& out) {
    if (state.hasPieceOnStand<P>(LANCE)) generate(state, target, out);
  }
};

}  // namespace kiv::move_generator

#endif
