// The store action of the move generators and the small helpers they share
// for building move words and reading ranks from the mover's side.
#ifndef KIV_MOVE_GENERATOR_PUSH_MOVE_H
#define KIV_MOVE_GENERATOR_PUSH_MOVE_H

#include "container/move_vector.h"
#include "core/basic_type.h"
#include "core/tables.h"

namespace kiv::move_generator {

// Appends every move it is given to the caller's vector, unfiltered.
class PushMove {
  MoveVector& out;

 public:
  explicit PushMove(MoveVector& v) : out(v) {}
  void store(Move m) { out.push_back(m); }
  void operator()(Move m) { out.push_back(m); }
  MoveVector& vector() { return out; }
};

namespace detail {

// Owner bits of P's move words.
template <Player P>
constexpr unsigned ownerBits() {
  return P == BLACK ? 0u : 0xf0000000u;
}

// A board move of P; the captured type is read from the target's word.
template <Player P>
constexpr Move boardMove(Position from, Position to, Ptype after, Piece target, bool promote) {
  return Move::makeDirect(from.uintValue() | (to.uintValue() << 8) |
                          ((static_cast<unsigned>(target.intValue()) << 4) & 0xf00000u) |
                          (static_cast<unsigned>(after) << 24) | (promote ? 0x80000u : 0u) | ownerBits<P>());
}
// A non-capturing board move of P.
template <Player P>
constexpr Move quietMove(Position from, Position to, Ptype after, bool promote) {
  return Move::makeDirect(from.uintValue() | (to.uintValue() << 8) | (static_cast<unsigned>(after) << 24) |
                          (promote ? 0x80000u : 0u) | ownerBits<P>());
}
template <Player P>
constexpr Move dropMove(Position to, Ptype t) {
  return Move::makeDirect((to.uintValue() << 8) | (static_cast<unsigned>(t) << 24) | ownerBits<P>());
}

// Rank counted from P's side: rank 1 is the far rank.
template <Player P>
constexpr int relativeRank(Position s) {
  return P == BLACK ? s.y() : 10 - s.y();
}
// The lowest relative rank on which an unpromoted piece of t may stand.
inline int unpromotedRankLimit(Ptype t) { return ptypeTable.minRank[t]; }

// A type that may still promote: pawn, lance, knight, silver, bishop, rook.
constexpr bool promotable(Ptype t) { return static_cast<int>(t) > GOLD; }

// The variants of P's move of a piece of type t from `from` to `to` that
// the rules allow, the promoting one first.
template <Player P, class Action>
inline void storeVariants(Action& action, Ptype t, Position from, Position to, Piece target) {
  if (promotable(t)) {
    if (to.inPromotionZone<P>()) {
      action.store(boardMove<P>(from, to, promote(t), target, true));
      if (relativeRank<P>(to) >= unpromotedRankLimit(t)) action.store(boardMove<P>(from, to, t, target, false));
      return;
    }
    if (from.inPromotionZone<P>()) {
      action.store(boardMove<P>(from, to, promote(t), target, true));
      action.store(boardMove<P>(from, to, t, target, false));
      return;
    }
  }
  action.store(boardMove<P>(from, to, t, target, false));
}

// Lowest piece number first over both words of a mask.
template <class F>
inline void forEachPiece(PieceMask m, F f) {
  while (m.any()) f(m.takeOneBit());
}

}  // namespace detail
}  // namespace kiv::move_generator

#endif
