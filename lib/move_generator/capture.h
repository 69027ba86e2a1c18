// Moves of a player's pieces onto one square, normally captures. Neither
// pins nor the safety of the king are looked at; the king is among the
// movers when it attacks the square.
#ifndef KIV_MOVE_GENERATOR_CAPTURE_H
#define KIV_MOVE_GENERATOR_CAPTURE_H

#include "move_generator/push_move.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

// Wraps a store action and leaves out the plain moves that throw away a
// promotion for nothing: pawn, bishop and rook moves that could promote,
// and lance moves onto the two far ranks.
template <Player P, class Action>
class PushPreferPromotion {
  Action& action;

 public:
  explicit PushPreferPromotion(Action& a) : action(a) {}
  static bool keep(Position from, Position to, Ptype after, bool promote) {
    if (promote) return true;
    if (after == PAWN || after == BISHOP || after == ROOK) return !from.inPromotionZone<P>() && !to.inPromotionZone<P>();
    if (after == LANCE) return detail::relativeRank<P>(to) > 2;
    return true;
  }
  void operator()(Position from, Position to, Piece target, Ptype after, bool promote) {
    if (keep(from, to, after, promote)) action.store(detail::boardMove<P>(from, to, after, target, promote));
  }
  void store(Move m) {
    if (keep(m.from(), m.to(), m.ptype(), m.isPromotion())) action.store(m);
  }
};

template <Player P>
class Capture {
 public:
  // Every move onto target by P's pieces other than `except`, with every
  // variant the rules allow.
  template <class Action>
  static void generateExcept(const state::NumEffectState& state, Position target, Piece except, Action& action) {
    const Piece captured = state.pieceAt(target);
    PieceMask movers = state.effectSetAt(target) & state.piecesOnBoardOf<P>();
    if (except.isPiece()) movers.reset(except.number());
    while (movers.any()) {
      const Piece p = state.pieceOf(movers.takeOneBit());
      detail::storeVariants<P>(action, p.ptype(), p.square(), target, captured);
    }
  }
};

template <Player P>
class CaptureOnSquare {
 public:
  // Every move onto target by P's pieces that attack it, without the plain
  // variants PushPreferPromotion leaves out.
  template <class Action>
  static void generate(const state::NumEffectState& state, Position target, Action& action) {
    PushPreferPromotion<P, Action> filter(action);
    generateAllVariants(state, target, filter);
  }
  // Every variant the rules allow, the promoting one first.
  template <class Action>
  static void generateAllVariants(const state::NumEffectState& state, Position target, Action& action) {
    Capture<P>::generateExcept(state, target, PIECE_EMPTY, action);
  }
};

template <Player P>
void captureToSquareWithAction(const state::NumEffectState& state, Position target, MoveVector& out) {
  PushMove action(out);
  CaptureOnSquare<P>::generate(state, target, action);
}

// Player dispatchers of CaptureOnSquare<P>::generateAllVariants and
// Capture<P>::generateExcept.
template <class Action>
void generateCaptureOnSquareAllVariants(Player p, const state::NumEffectState& state, Position target,
                                        Action& action) {
  forPlayer(p, [&]<Player Q>() { CaptureOnSquare<Q>::generateAllVariants(state, target, action); });
}
template <class Action>
void generateCaptureExcept(Player p, const state::NumEffectState& state, Position target, Piece except,
                           Action& action) {
  forPlayer(p, [&]<Player Q>() { Capture<Q>::generateExcept(state, target, except, action); });
}

}  // namespace kiv::move_generator

#endif
