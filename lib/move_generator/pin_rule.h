// The pin rule of the legal-move filters: whether a move of P's piece keeps
// P's king covered against the long pieces of alt(P).
#ifndef KIV_MOVE_GENERATOR_PIN_RULE_H
#define KIV_MOVE_GENERATOR_PIN_RULE_H

#include <cstdint>

#include "core/basic_type.h"
#include "core/tables.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

// P's piece on `from` may go to `to` unless a long piece of alt(P) reaches
// `from` along a line, the piece is in the pin-or-open set of P's king, and
// `to` leaves the line from the king through `from`. king, opponentLong
// (alt(P)'s lances, bishops and rooks on the board, word 1) and pinOrOpen
// are the state's; a loop over many moves reads them once.
template <Player P>
inline bool keepsPinLine(const state::NumEffectState& state, Position from, Position to, Position king,
                         uint32_t opponentLong, PieceMask pinOrOpen) {
  if ((state.effectSetAt(from).longMarks() & opponentLong) == 0) return true;
  if (!pinOrOpen.test(state.pieceAt(from).number())) return true;
  // Without a king the set is empty; never index the tables with square 0.
  if (king.isPieceStand()) return true;
  return unitStepOf(from, king) == unitStepOf(to, king);
}
template <Player P>
inline bool keepsPinLine(const state::NumEffectState& state, Position from, Position to) {
  return keepsPinLine<P>(state, from, to, state.kingSquare<P>(), state.piecesOnBoardOf<alt(P)>().getWord(1),
                         state.pinOrOpenOf(P));
}

}  // namespace kiv::move_generator

#endif
