/*
 * Works out which pieces in hand a mate depends on and carries that set up the proof tree. A mate
 * supplies the first set, each attacking move changes it by at most one piece, and pieceStandMax
 * can merge the sets of several children. The code works on the packed count fields of PieceStand.
 */
#include "checkmate/proof_pieces.h"

#include "core/tables.h"

namespace kiv::checkmate {

namespace {
constexpr unsigned fieldMask(Ptype t) { return unsigned(PieceStand::mask(t)) << PieceStand::shift(t); }
}  // namespace

PieceStand addTypesDefenderLacks(PieceStand pieces, const state::NumEffectState& state, Player attacker,
                                 PieceStand attackerHand) {
  unsigned flags = pieces.getFlags();
  const Player defender = alt(attacker);
  for (Ptype t : PieceStandOrder) {
    if (state.hasPieceOnStand(defender, t)) continue;
    // The field is replaced, not added to: 1 pawn in pieces and 3 in the attacker's hand give 3.
    flags = (flags & ~fieldMask(t)) | (attackerHand.getFlags() & fieldMask(t));
  }
  return PieceStand(flags);
}

PieceStand proofPiecesAtCheckmate(const state::NumEffectState& state, Player attacker, PieceStand attackerHand) {
  const Position king = state.kingSquare(alt(attacker));
  if (king.isPieceStand()) return PieceStand();
  const PieceMask checkers = state.effectsOf(attacker, king);
  // Nothing dropped in between can stop two checkers at once, so the mate does not depend on what
  // the defender lacks in hand.
  if (checkers.countBit() >= 2) return PieceStand();
  if (checkers.countBit() == 1) {
    const Piece checker = state.pieceOf(checkers.lowestNumber());
    if ((ptypeTable.getEffect(checker.ptypeO(), checker.square(), king) & 1) != 0) return PieceStand();
  }
  return addTypesDefenderLacks(PieceStand(), state, attacker, attackerHand);
}

PieceStand proofPiecesBeforeAttack(PieceStand childProofPieces, Move move, PieceStand attackerHand) {
  PieceStand result = childProofPieces;
  if (move.isDrop()) {
    const Ptype t = move.ptype();
    // The dropped piece was still in hand before the move. The cap keeps the set within the real
    // hand: 1 needed and 2 held give 2, but 2 and 2 stay 2.
    if (result.count(t) < attackerHand.count(t)) result.add(t);
    return result;
  }
  const Ptype captured = move.capturePtype();
  // The capture itself supplies this piece, so the hand before the move needs one fewer.
  if (isPiece(captured)) {
    const Ptype b = unpromote(captured);
    if (b != KING && result.count(b) > 0) result.sub(b);
  }
  return result;
}

PieceStand pieceStandMax(PieceStand a, PieceStand b) {
  // Per field: the carry of (a | carry) - b tells a >= b.
  const unsigned fa = a.getFlags(), fb = b.getFlags();
  const unsigned diff = ((fa | PieceStand::CARRY_MASK) - (fb & ~PieceStand::CARRY_MASK)) & PieceStand::CARRY_MASK;
  // A field where a >= b keeps its carry bit set; spread it over the field.
  unsigned takeA = 0;
  for (Ptype t : {ROOK, BISHOP, SILVER, KNIGHT, LANCE, PAWN, GOLD}) {
    // The carry bit sits just above the count. In a three-bit field 8 + 2 - 3 = 7 clears it and
    // picks b, while 8 + 3 - 2 = 9 keeps it and picks a.
    const unsigned carry = 1u << (PieceStand::shift(t) + (t == PAWN ? 5 : (t == ROOK || t == BISHOP) ? 2 : 3));
    if (diff & carry) takeA |= fieldMask(t);
  }
  return PieceStand((fa & takeA) | (fb & ~takeA & ~PieceStand::CARRY_MASK));
}

}  // namespace kiv::checkmate
