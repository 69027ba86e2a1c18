// Whether a player has a piece, other than one excluded piece, that attacks
// a square and may move there without leaving the line that pins it to its
// own king. Used by the pawn-drop mate tests.
#ifndef KIV_MOVE_GENERATOR_LEGAL_ATTACKER_H
#define KIV_MOVE_GENERATOR_LEGAL_ATTACKER_H

#include "core/basic_type.h"
#include "core/tables.h"
#include "move_generator/pin_rule.h"
#include "state/num_effect_state.h"

namespace kiv::eval {

// A piece of P other than `excluded` that attacks `target` and may go there
// (the lowest-numbered unpinned one if any), or PIECE_EMPTY.
template <Player P>
inline Piece findLegalAttacker(const state::NumEffectState& state, Position target, Piece excluded) {
  const PieceMask own = state.piecesOnBoardOf<P>();
  const PieceMask pinOrOpen = state.pinOrOpenOf(P);
  PieceMask ignored = own & pinOrOpen;
  ignored.set(excluded.number());
  const EffectSet effect = state.effectSetAt(target);
  const PieceMask attackers = effect & own;
  const PieceMask direct(attackers.value() & ~ignored.value());
  if (direct.any()) return state.pieceOf(direct.lowestNumber());

  PieceMask pinned = attackers;
  pinned.reset(excluded.number());
  const uint32_t opponentLong = state.piecesOnBoardOf(alt(P)).getWord(1);
  const Position king = state.kingSquare<P>();
  Piece result = PIECE_EMPTY;
  while (pinned.any()) {
    const Piece candidate = state.pieceOf(pinned.takeOneBit());
    const Position from = candidate.square();
    if (!move_generator::keepsPinLine<P>(state, from, target, king, opponentLong, pinOrOpen)) continue;
    result = candidate;
  }
  return result;
}

inline Piece findLegalAttacker(Player p, const state::NumEffectState& state, Position target, Piece excluded) {
  return forPlayer(p, [&]<Player Q>() { return findLegalAttacker<Q>(state, target, excluded); });
}

}  // namespace kiv::eval

#endif
