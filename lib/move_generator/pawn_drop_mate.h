// The last step of the pawn-drop mate test: P drops a pawn on S right in
// front of the opponent's king on K; the pawn is supported, the king has no
// free neighbour now and no other piece can take the pawn. True when none
// of the king's seven other neighbours becomes an escape once the pawn
// stands on S (the drop would mate).
#ifndef KIV_MOVE_GENERATOR_PAWN_DROP_MATE_H
#define KIV_MOVE_GENERATOR_PAWN_DROP_MATE_H

#include "core/basic_type.h"
#include "core/tables.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

namespace detail {
// Whether the king may escape to x once P's pawn stands on s.
template <Player P>
inline bool isEscapeAfterPawnDrop(const state::NumEffectState& state, Position x, Position s) {
  const Piece p = state.pieceAt(x);
  if (p == PIECE_EDGE || (p.isPiece() && p.owner() == alt(P))) return false;
  const PieceMask attackers = state.effectSetAt(x) & state.piecesOnBoardOf<P>();
  if (attackers.none()) return true;
  const int n = attackers.lowestNumber();
  if (attackers.value() != (uint64_t(1) << n)) return false;
  // A single attacker whose line runs through s is cut by the pawn.
  const Offset step = unitStepOf(s, x);
  return !step.zero() && step == unitStepOf(state.pieceOf(n).square(), s);
}
}  // namespace detail

template <Player P>
inline bool pawnDropMateNoEvasion(const state::NumEffectState& state, Position king, Position s) {
  constexpr Player O = alt(P);
  // The neighbours in O's directions UL, UR, L, R, DL, D, DR (S is O's U).
  auto n = [king](Direction d) { return king + directionOffset<O>(d); };
  if (detail::isEscapeAfterPawnDrop<P>(state, n(UL), s)) return false;
  if (detail::isEscapeAfterPawnDrop<P>(state, n(UR), s)) return false;
  if (detail::isEscapeAfterPawnDrop<P>(state, n(L), s)) return false;
  if (detail::isEscapeAfterPawnDrop<P>(state, n(R), s)) return false;
  if (detail::isEscapeAfterPawnDrop<P>(state, n(DL), s)) return false;
  if (detail::isEscapeAfterPawnDrop<P>(state, n(D), s)) return false;
  if (detail::isEscapeAfterPawnDrop<P>(state, n(DR), s)) return false;
  return true;
}

}  // namespace kiv::move_generator

#endif
