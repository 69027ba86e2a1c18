// The eight squares around one king in one word, seen by the attacker:
// bits 0-7 drop targets, 8-15 liberties, 16-23 open squares, 24-31 move
// targets; bit d of each byte is the neighbour in direction d (UL, U, UR, L,
// R, DL, D, DR seen from the king's owner).
#ifndef KIV_STATE_KING_NEIGHBOUR_INFO_H
#define KIV_STATE_KING_NEIGHBOUR_INFO_H

#include <cstdint>
#include <iosfwd>

#include "core/basic_type.h"

namespace kiv {

namespace state {
class NumEffectState;
}

class KingNeighbourInfo {
  uint32_t value_;

 public:
  constexpr KingNeighbourInfo() : value_(0) {}
  constexpr explicit KingNeighbourInfo(uint32_t v) : value_(v) {}
  constexpr uint32_t uint32Value() const { return value_; }
  // Empty, attacked, and defended by nothing of the king's side but the king.
  constexpr unsigned dropTargets() const { return value_ & 0xff; }
  // Empty or an attacker's piece, and not attacked.
  constexpr unsigned liberties() const { return (value_ >> 8) & 0xff; }
  // Empty or an attacker's piece.
  constexpr unsigned openSquares() const { return (value_ >> 16) & 0xff; }
  // Empty or a defender's piece, defended only by the king, attacked twice
  // or by a backed attacker.
  constexpr unsigned moveTargets() const { return value_ >> 24; }
  constexpr int countLiberties() const { return __builtin_popcount(liberties()); }
  constexpr bool operator==(const KingNeighbourInfo&) const = default;

  // For the king of alt(attacker), with that king's pinned pieces from the
  // state. A king that is not on the board gives the empty word.
  static KingNeighbourInfo make(Player attacker, const state::NumEffectState& state);
  static KingNeighbourInfo make(Player attacker, const state::NumEffectState& state, PieceMask pinned);
  // A = attacker; kingSquare is the square of alt(A)'s king (on the board).
  template <Player A>
  static KingNeighbourInfo make(const state::NumEffectState& state, Position kingSquare);
  template <Player A>
  static KingNeighbourInfo makeWithPinned(const state::NumEffectState& state, Position kingSquare,
                                          uint32_t pinned0, uint32_t pinned1);
};
// The four bytes from the highest down, 8 binary digits each, blank-separated.
std::ostream& operator<<(std::ostream& os, KingNeighbourInfo info);

}  // namespace kiv

#endif
