// Whether a player has a piece, other than one excluded piece, that attacks
// a square and may move there without leaving the line that pins it to its
// own king. Used by the pawn-drop mate tests.
#ifndef KIV_EVAL_LEGAL_ATTACKER_H
#define KIV_EVAL_LEGAL_ATTACKER_H

#include "core/basic_type.h"
#include "core/tables.h"
#include "state/num_effect_state.h"

namespace kiv::eval {

// Whether P's piece standing on `square` (number `number`) would leave the
// line that pins it to P's king by moving to `target`: an opponent long
// piece reaches the square, the piece is in the pin-or-open set of P's king
// and `target` lies on another ray from that king.
template <Player P>
inline bool leavesPinLine(const state::NumEffectState& state, Position square, int number, Position target) {
  const uint32_t opponentLong = state.piecesOnBoardOf(alt(P)).getWord(1);
  if ((state.effectSetAt(square).longMarks() & opponentLong) == 0) return false;
  if (!state.pinOrOpenOf(P).test(number)) return false;
  const Position king = state.kingSquare<P>();
  return unitStepOf(square, king) != unitStepOf(target, king);
}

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
  Piece result = PIECE_EMPTY;
  while (pinned.any()) {
    const Piece candidate = state.pieceOf(pinned.takeOneBit());
    if (leavesPinLine<P>(state, candidate.square(), candidate.number(), target)) continue;
    result = candidate;
  }
  return result;
}

inline Piece findLegalAttacker(Player p, const state::NumEffectState& state, Position target, Piece excluded) {
  return p == BLACK ? findLegalAttacker<BLACK>(state, target, excluded)
                    : findLegalAttacker<WHITE>(state, target, excluded);
}

}  // namespace kiv::eval

#endif
