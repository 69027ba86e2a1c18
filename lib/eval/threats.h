// The opponent's pieces that a piece of a given kind attacks from a square,
// most promising target first: undefended targets, and defended ones worth
// more than the attacker, ordered by material value. The evaluations differ
// only in the value function that measures a piece.
#ifndef KIV_EVAL_THREATS_H
#define KIV_EVAL_THREATS_H

#include <cstdlib>

#include "container/piece_vector.h"
#include "core/tables.h"
#include "core/piece_value_table.h"
#include "state/num_effect_state.h"

namespace kiv::eval {

// Appends the targets of a piece of `attacker` (owner P) on `square` to the
// two lists; v measures a piece by its PtypeO.
template <Player P, typename Value>
void collectThreats(const state::NumEffectState& state, Position square, PtypeO attacker, Value v,
                    PieceVector& defended, PieceVector& undefended) {
  const int threshold = v(attacker);
  const uint32_t directions = ptypeTable.moveDirections[getPtype(attacker)];
  for (int d = 0; d < DIRECTION_SIZE; ++d) {
    if (((directions >> d) & 1) == 0) continue;
    const Offset step = directionOffset<P>(static_cast<Direction>(d));
    Position q = square + step;
    if (isLong(static_cast<Direction>(d)))
      while (state.pieceAt(q).isEmpty()) q += step;
    const Piece target = state.pieceAt(q);
    if (!target.isOwnerOf(alt(P))) continue;
    if (state.countEffect(alt(P), q) > 0) {
      if (v(target.ptypeO()) > threshold) defended.push_back(target);
    } else {
      undefended.push_back(target);
    }
  }
}

// The shared finder: both lists sorted by material, defended targets worth
// more than the best undefended one by more than the attacker first.
template <typename Value>
void findThreatsWith(const state::NumEffectState& state, Position square, PtypeO attacker, PieceVector& out,
                     Value v) {
  PieceVector defended, undefended;
  if (getOwner(attacker) == BLACK)
    collectThreats<BLACK>(state, square, attacker, v, defended, undefended);
  else
    collectThreats<WHITE>(state, square, attacker, v, defended, undefended);
  undefended.sortByPieceValue();
  defended.sortByPieceValue();
  const int threshold = v(attacker);
  size_t i = 0;
  if (!undefended.empty())
    for (; i < defended.size() && v(defended[i].ptypeO()) - threshold > v(undefended[0].ptypeO()); ++i)
      out.push_back(defended[i]);
  for (Piece p : undefended) out.push_back(p);
  for (; i < defended.size(); ++i) out.push_back(defended[i]);
}

}  // namespace kiv::eval

#endif
