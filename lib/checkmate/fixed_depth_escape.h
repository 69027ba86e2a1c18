// The defender's answers to a check in the fixed-depth checkmate search:
// king steps, the liberty flags counted at the search horizon, and the
// interpositions against a distant single checker that the defender
// supports.
#ifndef KIV_CHECKMATE_FIXED_DEPTH_ESCAPE_H
#define KIV_CHECKMATE_FIXED_DEPTH_ESCAPE_H

#include <cstdint>

#include "container/move_vector.h"
#include "move_generator/evasion.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

class FixedDepthCheckmateSearch;

// D's king steps out of check, order DR, D, DL, R, L, UR, U, UL of D's
// frame. A square on the line of any long checker behind the king (every
// checker of the kind, not only the lowest-numbered) is left out.
template <Player Def>
void kingEscapeMoves(const state::NumEffectState& state, Piece king, MoveVector& out) {
  move_generator::PushMove push(out);
  move_generator::Evasion<Def>::generateKingSteps(state, king.square(), push);
}

// Bit i (0-7, order of kingEscapeMoves) set for each neighbour of the
// king on `king` that the king may step to.
template <Player Def>
void kingLibertyFlags(uint32_t& out, const state::NumEffectState& state, Position king) {
  MoveVector steps;
  kingEscapeMoves<Def>(state, state.pieceAt(king), steps);
  static constexpr Direction order[8] = {DR, D, DL, R, L, UR, U, UL};
  uint32_t flags = 0;
  for (Move m : steps)
    for (int i = 0; i < 8; ++i)
      if (king + directionOffset<Def>(order[i]) == m.to()) flags |= 1u << i;
  out = flags;
}

// The interpositions against the single long checker on `checker` that D
// supports: drops onto a square D attacks, moves of a piece next to the
// king, and other board moves onto a square D attacks twice.
template <Player Def>
void blockingMoves(const state::NumEffectState& state, Piece king, Position checker, MoveVector& out) {
  MoveVector scratch;
  move_generator::PushMove push(scratch);
  move_generator::Evasion<Def>::generateBlocks(state, king, checker, push);
  const Position k = king.square();
  for (Move m : scratch) {
    const int defenders = state.countEffect<Def>(m.to());
    if (m.isDrop()) {
      if (defenders >= 1) out.push_back(m);
    } else if (m.from() != k && m.from() + unitStepOf(m.from(), k) == k) {
      out.push_back(m);
    } else if (defenders >= 2) {
      out.push_back(m);
    }
  }
}

}  // namespace kiv::checkmate

#endif
