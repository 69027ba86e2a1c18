// Whether a move of P's piece would open a line from an opponent long piece
// onto P's own king: the piece is pinned for that move.
#ifndef KIV_MOVE_GENERATOR_UNCOVERS_KING_H
#define KIV_MOVE_GENERATOR_UNCOVERS_KING_H

#include "core/basic_type.h"
#include "core/tables.h"
#include "state/num_effect_state.h"

namespace kiv::effect {

// P's piece moves from `from` to `to`; the walk away from the king treats
// `ignored` (a square another piece has just left) as empty. `ptype` is not
// used: a king simply shares no line with itself.
template <Player P>
bool uncoversKing(const state::NumEffectState& state, Ptype ptype, Position from, Position to,
                  Position ignored) {
  (void)ptype;
  const Position king = state.kingSquare<P>();
  if (king.isPieceStand()) return false;
  // Only board squares index the relation tables (a drop has no line).
  if (!from.isOnBoard() || !to.isOnBoard()) return false;
  const Offset step = unitStepOf(from, king);
  if (step.zero()) return false;
  // Still on the same half-line from the king.
  if (unitStepOf(to, king) == step) return false;
  Position q = from + step;
  while (state.pieceAt(q).isEmpty()) q += step;
  if (q != king) return false;
  q = from - step;
  Piece w = state.pieceAt(q);
  // `ignored` only counts when it is a board square: the walk never passes
  // the edge.
  while (w.isEmpty() || (q == ignored && w.isPiece())) w = state.pieceAt(q -= step);
  if (!w.isOwnerOf(alt(P))) return false;
  return ptypeTable.getEffect(w.ptypeO(), q, king) != 0;
}

template <Player P>
bool uncoversKing(const state::NumEffectState& state, Ptype ptype, Position from, Position to) {
  return uncoversKing<P>(state, ptype, from, to, Position::STAND());
}

}  // namespace kiv::effect

#endif
