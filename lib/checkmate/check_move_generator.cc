/*
 * Builds the move lists a record is expanded with, one method for each side. Each gathers its
 * moves in a local vector, then sizes the record's list from the pool and copies them over with
 * their flags. A flagged entry stays in the list, so the search can put it off and still come back
 * to it.
 */
#include "checkmate/check_move_generator.h"

#include "checkmate/fixed_depth.h"
#include "container/move_vector.h"
#include "move_generator/check.h"
#include "move_generator/evasion.h"
#include "move_generator/legal_moves.h"
#include "move_generator/move_action.h"

namespace kiv::checkmate {

template <Player P>
void CheckMoveGenerator<P>::generateAttack(const state::NumEffectState& state, CheckMovePool& pool,
                                           CheckMoveList& list) {
  constexpr Player D = alt(P);
  const Position king = state.kingSquare<D>();
  // Without a defending king on the board nothing can give check, so the list stays empty.
  if (king.isPieceStand()) return;
  MoveVector moves;
  if (state.hasEffectAt<D>(state.kingSquare<P>())) {
    MoveVector escapes;
    move_generator::PushMove push(escapes);
    move_generator::Evasion<P>::generateForKing(state, push);
    // Each evasion must answer the attack on P's own king, so the checks are picked out of the
    // evasions.
    for (Move m : escapes)
      if (moveGivesCheck<P>(state, m, king)) moves.push_back(m);
  } else {
    move_generator::PushMove push(moves);
    move_generator::PushLegalMove legal(state, push);
    move_generator::Check<P, move_generator::PushLegalMove>::generate(state, king, legal);
  }
  list.assign(moves.size(), pool);
  CheckMove* e = list.begin();
  for (Move m : moves) {
    *e = CheckMove(m, isNoPromoteCheck<P>(m) ? CheckMove::NO_PROMOTE : 0);
    ++e;
  }
}

template <Player P>
int CheckMoveGenerator<P>::generateEscape(const state::NumEffectState& state, CheckMovePool& pool,
                                          CheckMoveList& list) {
  constexpr Player D = alt(P);
  MoveVector moves;
  move_generator::PushMove push(moves);
  move_generator::Evasion<D>::generateForKing(state, push);
  list.assign(moves.size(), pool);
  // Finds the cheapest piece in hand, and the next one only if the first is a pawn. Pawn, silver
  // and gold give PAWN and SILVER; lance and gold give LANCE alone.
  Ptype cheap1 = PTYPE_EMPTY, cheap2 = PTYPE_EMPTY;
  for (Ptype t : {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK}) {
    if (!state.hasPieceOnStand(D, t)) continue;
    if (cheap1 == PTYPE_EMPTY) {
      cheap1 = t;
      if (t != PAWN) break;
    } else {
      cheap2 = t;
      break;
    }
  }
  const bool attackerKing = !state.kingSquare<P>().isPieceStand();
  int kingMoves = 0;
  size_t n = 0;
  for (Move m : moves) {
    uint8_t flag = 0;
    if (m.isDrop()) {
      const Ptype t = m.ptype();
      if (t == PAWN && attackerKing && move_generator::isPawnDropCheckmate<D>(state, m.to())) continue;
      // Drops of dearer types are put aside wherever they land, while a cheap one is put aside
      // only on a square without defender support and with at most one attacking effect.
      if (t != cheap1 && t != cheap2) flag = CheckMove::BLOCK;
      else if (!state.hasEffectAt<D>(m.to()) && state.countEffect<P>(m.to()) <= 1) flag = CheckMove::BLOCK;
    } else if (m.ptype() == KING) {
      if (!m.isCapture()) ++kingMoves;
    } else if (!m.isCapture() && state.countEffect<D>(m.to()) <= 1) {
      // The moving piece itself has an effect on its target, so a count of 1 means no other piece
      // supports it there.
      flag = CheckMove::BLOCK;
    }
    list[n++] = CheckMove(m, flag);
  }
  // Skipped pawn drops leave fewer entries than were assigned.
  list.shrink(n);
  return kingMoves;
}

template struct CheckMoveGenerator<BLACK>;
template struct CheckMoveGenerator<WHITE>;

}  // namespace kiv::checkmate
