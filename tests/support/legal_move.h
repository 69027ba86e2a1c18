// Whether a move is one of a position's legal moves, by the full legal-move
// list, and whether a line of moves plays.
#ifndef KIV_TESTS_SUPPORT_LEGAL_MOVE_H
#define KIV_TESTS_SUPPORT_LEGAL_MOVE_H

#include "container/move_vector.h"
#include "move_generator/legal_moves.h"
#include "state/num_effect_state.h"
#include "support/engine_lines.h"

#include <algorithm>
#include <vector>

namespace kiv::test {

inline bool isLegalMove(const state::NumEffectState& s, Move m) { return move_generator::isLegalMove(s, m); }

// How many moves of a line play (a pass only changes the side to move).
using tools::playableLength;

}  // namespace kiv::test

#endif
