// The store actions of the attack and line-opening generators. A generator
// hands every board move it finds to an action, which composes the move word
// and appends it to the caller's MoveVector:
//  - PushMove (move_generator/push_move.h) appends every move; here it gets
//    the six-argument form of the store as the free function storeMove;
//  - PushLegalMove drops a king move onto a square the opponent attacks and a
//    move that takes a pinned piece off its pin line, and hands every other
//    move to its inner PushMove.
// PushLegalMove is exact only when the mover is not in check; its callers
// generate check evasions instead (asserted in checked builds).
#ifndef KIV_MOVE_GENERATOR_MOVE_ACTION_H
#define KIV_MOVE_GENERATOR_MOVE_ACTION_H

#include <cassert>

#include "core/basic_type.h"
#include "core/tables.h"
#include "move_generator/pin_rule.h"
#include "move_generator/push_move.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

// P's move word: from, to << 8, promotion flag in bit 19, the captured type
// (bits 16-19 of the word found on `to`, 0 for an empty square) << 20, the
// type after the move << 24 and the owner (0 or 0xf) << 28.
template <Player P>
constexpr Move composeMove(Position from, Position to, Piece captured, Ptype after, bool promote) {
  return detail::boardMove<P>(from, to, after, captured, promote);
}

// PushMove's store with the six arguments of the generators.
template <Player P>
inline void storeMove(PushMove& action, Position from, Position to, Piece captured, Ptype after, bool promote) {
  action.store(composeMove<P>(from, to, captured, after, promote));
}
inline void storeMove(PushMove& action, Position from, Position to, Piece captured, Ptype after, bool promote,
                      Player p) {
  forPlayer(p, [&]<Player Q>() { storeMove<Q>(action, from, to, captured, after, promote); });
}

// The filter of PushLegalMove, for generators that test in place.
// A king move: the opponent has no effect on `to` (before the move).
template <Player P>
inline bool kingMoveIsSafe(const state::NumEffectState& state, Position to) {
  return state.countEffect<alt(P)>(to) == 0;
}
// Any other move: it is refused only when an opponent long piece reaches
// `from` along a line, the piece there is in the pin-or-open mask of P's
// king, and `to` leaves the line from the king through `from`.
template <Player P>
inline bool pinnedMoveIsSafe(const state::NumEffectState& state, Position from, Position to) {
  return keepsPinLine<P>(state, from, to);
}
template <Player P>
inline bool isSafeMove(const state::NumEffectState& state, Position from, Position to, Ptype after) {
  return after == KING ? kingMoveIsSafe<P>(state, to) : pinnedMoveIsSafe<P>(state, from, to);
}

class PushLegalMove {
  const state::NumEffectState& state_;
  PushMove& push_;

 public:
  PushLegalMove(const state::NumEffectState& state, PushMove& push) : state_(state), push_(push) {}
  const state::NumEffectState& state() const { return state_; }
  PushMove& inner() { return push_; }

  // Appends the move through the inner PushMove unless the filter drops it.
  // `p` always equals P. P must not be in check.
  template <Player P>
  void store(Position from, Position to, Piece captured, Ptype after, bool promote, Player p = P) {
    assert(p == P);
    (void)p;
    assert(!state_.inCheck(P));
    if (isSafeMove<P>(state_, from, to, after)) storeMove<P>(push_, from, to, captured, after, promote);
  }
};

// Either action through one call, for templates over the action.
template <Player P>
inline void storeThrough(PushMove& action, Position from, Position to, Piece captured, Ptype after, bool promote) {
  storeMove<P>(action, from, to, captured, after, promote);
}
template <Player P>
inline void storeThrough(PushLegalMove& action, Position from, Position to, Piece captured, Ptype after,
                         bool promote) {
  action.store<P>(from, to, captured, after, promote);
}

}  // namespace kiv::move_generator

#endif
