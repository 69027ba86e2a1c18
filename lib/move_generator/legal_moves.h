// The legal moves of the side to move.
#ifndef KIV_MOVE_GENERATOR_LEGAL_MOVES_H
#define KIV_MOVE_GENERATOR_LEGAL_MOVES_H

#include "container/move_vector.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

// Appends every legal move of the side to move: board moves by kind, then
// drops; in check, the king's escapes. May fill the position's cached
// king-neighbourhood summary, so the position must not be shared with
// another thread during the call.
void listLegalMoves(const state::NumEffectState& state, MoveVector& out);
// Whether m is one of those moves (by the list: for checks outside the
// search's inner loops).
bool isLegalMove(const state::NumEffectState& state, Move m);

// Whether P, to move, has a legal move. Out of check the cheap signs of one
// come first (a gold, silver, bishop or rook in hand, a king step to a square
// the opponent does not attack, an unpinned piece with a square to go to),
// so only a position that shows none of them is listed in full.
template <Player P>
bool hasLegalMove(const state::NumEffectState& state);
bool hasLegalMove(const state::NumEffectState& state);

// Whether P's pawn drop on sq would mate the opponent's king (an illegal
// move). sq must be empty.
template <Player P>
bool isPawnDropCheckmate(const state::NumEffectState& state, Position sq);
// Whether m is a pawn drop of P that would mate (cheap for any other move).
template <Player P>
inline bool isPawnDropCheckmate(const state::NumEffectState& state, Move m) {
  return m.isDrop() && m.ptype() == PAWN && isPawnDropCheckmate<P>(state, m.to());
}
// The same for the side that makes m.
bool isPawnDropCheckmate(const state::NumEffectState& state, Move m);

}  // namespace kiv::move_generator

#endif
