// Whether a move is one of a position's legal moves, by the full legal-move
// list (slow, for tests only).
#ifndef KIV_TESTS_SUPPORT_LEGAL_MOVE_H
#define KIV_TESTS_SUPPORT_LEGAL_MOVE_H

#include "container/move_vector.h"
#include "move_generator/legal_moves.h"
#include "state/num_effect_state.h"

#include <algorithm>

namespace kiv::test {

inline bool isLegalMove(const state::NumEffectState& s, Move m) {
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  return std::find(legal.begin(), legal.end(), m) != legal.end();
}

}  // namespace kiv::test

#endif
