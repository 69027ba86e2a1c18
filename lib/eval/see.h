// Static exchange evaluation: what a move wins or loses on its destination
// when both sides then capture there in turn, cheapest piece first, each
// free to stop. Values are in piece-value units (a pawn is 128).
//
// Two evaluations share the line walks and the exchange itself:
//  - see: x-ray pieces of the mover only (behind the moving piece, behind
//    its attackers and behind the opponent's attackers), pins given as a
//    mask of opponent pieces that take no part;
//  - seeWithXray: the line piece uncovered behind the moving piece for
//    either side, pinned capturers of both sides left out.
#ifndef KIV_EVAL_SEE_H
#define KIV_EVAL_SEE_H

#include "container/ptype_o_position_vector.h"
#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::eval {

class StaticExchange {
 public:
  // The mover's gain (negated for a WHITE move): see<BLACK> or -see<WHITE>.
  // myPins is not read; opponentPins are opponent pieces left out.
  static int see(const state::NumEffectState& state, Move move, const PieceMask& myPins,
                 const PieceMask& opponentPins);
  // BLACK's view, for a move of P.
  template <Player P>
  static int see(const state::NumEffectState& state, Move move, const PieceMask& myPins,
                 const PieceMask& opponentPins);
  // BLACK's view, for a legal move of P (the side to move).
  template <Player P>
  static int seeWithXray(const state::NumEffectState& state, Move move);

  // The capturers of both sides in exchange order (lists empty on entry).
  template <Player P>
  static void findAttackersOfMove(const state::NumEffectState& state, Move move, const PieceMask& myPins,
                                  const PieceMask& opponentPins, PtypeOPositionVector& mine,
                                  PtypeOPositionVector& theirs);
  template <Player P>
  static void findAttackersOfDrop(const state::NumEffectState& state, Position to, const PieceMask& myPins,
                                  const PieceMask& opponentPins, PtypeOPositionVector& mine,
                                  PtypeOPositionVector& theirs);
  // Every piece of P on the board attacking `square`, by piece number.
  template <Player P>
  static void collectAttackers(const state::NumEffectState& state, Position square, PtypeOPositionVector& out);

  // The line pieces of `player` standing one behind another behind the
  // piece on `from`, each of which would attack `target` once the pieces
  // in front of it are gone. Nothing when the two squares share no line;
  // stops when `out` is full.
  static void collectXraySupporters(const state::NumEffectState& state, Player player, Position target,
                                    Position from, PtypeOPositionVector& out);

  // Appends a piece to the direct list and the line pieces of its owner
  // behind it to the x-ray list.
  struct StoreAttackerWithXray {
    PtypeOPositionVector& direct;
    PtypeOPositionVector& xray;
    Position target;
    const state::NumEffectState& state;
    void operator()(Piece p) const;
  };

  // The exchange on `to` once `onTarget` stands there: the opponent of P
  // captures first. BLACK's view, without the move's own gain.
  template <Player P>
  static int exchange(const PtypeOPositionVector& mine, const PtypeOPositionVector& theirs, PtypeO onTarget,
                      Position to);
};

}  // namespace kiv::eval

#endif
