// The attacker's pieces in hand that a proof of checkmate relies on: at a
// mate, and carried back over the attacking move that led to a proved
// child.
#ifndef KIV_CHECKMATE_PROOF_PIECES_H
#define KIV_CHECKMATE_PROOF_PIECES_H

#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

// The defender (alt(attacker)), to move, has no answer to the check.
// attackerHand is the attacker's hand in that position.
PieceStand proofPiecesAtCheckmate(const state::NumEffectState& state, Player attacker, PieceStand attackerHand);
// The proof pieces of the node before `move`, whose attacker holds
// attackerHand, from those of the child after it.
PieceStand proofPiecesBeforeAttack(PieceStand childProofPieces, Move move, PieceStand attackerHand);

// Per hand type the larger count of the two stands.
PieceStand pieceStandMax(PieceStand a, PieceStand b);
// a holds at least as many pieces of every type as b.
constexpr bool pieceStandCovers(PieceStand a, PieceStand b) {
  return (((a.getFlags() | PieceStand::CARRY_MASK) - (b.getFlags() & ~PieceStand::CARRY_MASK)) &
          PieceStand::CARRY_MASK) == PieceStand::CARRY_MASK;
}
// Every hand type the defender lacks gets the attacker's whole count of it;
// the other types keep their counts in `pieces`.
PieceStand addTypesDefenderLacks(PieceStand pieces, const state::NumEffectState& state, Player attacker,
                                 PieceStand attackerHand);

}  // namespace kiv::checkmate

#endif
