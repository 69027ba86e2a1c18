// Whether an attacker of a square has a long piece of the same side right
// behind it. The king-neighbour summary of the effect state needs it; the
// effect queries build their chain questions on the same helpers.
#ifndef KIV_STATE_BACKED_ATTACKER_H
#define KIV_STATE_BACKED_ATTACKER_H

#include <cstdint>

#include "core/basic_type.h"
#include "core/tables.h"
#include "state/num_effect_state.h"

namespace kiv::effect {

namespace detail {
using state::NumEffectState;
constexpr uint8_t NO_SOURCE = 0xFF;

// The attackers of sq that belong to P, as piece numbers.
template <Player P>
inline PieceMask attackerMask(const NumEffectState& s, Position sq) {
  return PieceMask(s.effectSetAt(sq).value() & s.piecesOnBoardOf(P).value());
}
inline uint8_t sourceOf(const NumEffectState& s, int num, int d) { return static_cast<uint8_t>(s.longEffectSourceOf(num, d)); }
// Long direction 10-17 from `from` toward `to`, or a value below 10.
inline int lineDirection(Position from, Position to) { return relativeTables.longDirection[relativeIndex(from, to)]; }
}  // namespace detail

// One of P's attackers of sq has a long piece of P right behind it.
template <Player P>
inline bool hasBackedAttacker(const state::NumEffectState& s, Position sq) {
  PieceMask m = detail::attackerMask<P>(s, sq);
  while (m.any()) {
    const int g = m.takeOneBit();
    const int v = detail::lineDirection(s.pieceOf(g).square(), sq);
    if (v < LONG_DIRECTION_MIN) continue;
    const uint8_t b = detail::sourceOf(s, g, v - LONG_DIRECTION_MIN);
    if (b != detail::NO_SOURCE && s.pieceOf(b).owner() == P) return true;
  }
  return false;
}
inline bool hasBackedAttacker(const state::NumEffectState& s, Position sq, Player p) {
  return forPlayer(p, [&]<Player Q>() { return hasBackedAttacker<Q>(s, sq); });
}

}  // namespace kiv::effect

#endif
