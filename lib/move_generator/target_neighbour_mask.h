// The building blocks shared by the check and add-effect generators: the
// ten squares from which a piece of P steps onto a target, the store and
// drop helpers of the attack generators, and the promoting steps of an
// unpromoted lance, bishop or rook onto the target's neighbours.
#ifndef KIV_MOVE_GENERATOR_TARGET_NEIGHBOUR_MASK_H
#define KIV_MOVE_GENERATOR_TARGET_NEIGHBOUR_MASK_H

#include <cstdint>

#include "container/move_vector.h"
#include "core/basic_type.h"
#include "core/tables.h"
#include "move_generator/attack_square_table.h"
#include "move_generator/line_opening.h"
#include "move_generator/move_action.h"
#include "move_generator/push_move.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

// Bit k (0-9): N(k), the square from which P's step k lands on the target,
// is empty or holds an opponent piece; bit 16 + k: N(k) is empty.
class TargetNeighbourMask {
  uint32_t value_;

 public:
  constexpr explicit TargetNeighbourMask(uint32_t v = 0) : value_(v) {}
  constexpr uint32_t value() const { return value_; }
  template <Player P>
  static Position square(Position target, int k) {
    return target - directionOffset<P>(static_cast<Direction>(k));
  }
  // target must be on the board.
  template <Player P>
  static TargetNeighbourMask make(const state::NumEffectState& state, Position target) {
    uint32_t v = 0;
    for (int k = 0; k <= SHORT_DIRECTION_MAX; ++k) {
      const Piece w = state.pieceAt(square<P>(target, k));
      if (w.canMoveOn<P>()) v |= 1u << k;
      if (w.isEmpty()) v |= 1u << (16 + k);
    }
    return TargetNeighbourMask(v);
  }
};

namespace attack_detail {

// The table index of a piece of P on `from` against `target`.
template <Player P>
inline int tableIndex(Position from, Position target) {
  return P == BLACK ? relativeIndex(from, target) : relativeIndex(target, from);
}
// A destination stored as an offset from the target in BLACK's geometry.
template <Player P>
inline Position fromTarget(Position target, int offset) {
  return P == BLACK ? target + Offset(offset) : target - Offset(offset);
}
// The relation of P's piece of type T on `from` to `target` on an empty board.
template <Player P, Ptype T>
inline int relation(Position from, Position target) {
  return ptypeTable.effect[ptypeOIndex(newPtypeO(P, T))][relativeIndex(from, target)];
}

inline MoveVector& outputOf(PushMove& a) { return a.vector(); }
inline MoveVector& outputOf(PushLegalMove& a) { return a.inner().vector(); }

// A full vector takes no more moves: the callers may pour several lists
// into one vector.
inline void append(MoveVector& out, Move m) {
  if (!out.full()) out.push_back(m);
}

template <Player P>
inline void store(PushMove& a, Position from, Position to, Piece captured, Ptype after, bool promote) {
  append(a.vector(), composeMove<P>(from, to, captured, after, promote));
}
template <Player P>
inline void store(PushLegalMove& a, Position from, Position to, Piece captured, Ptype after, bool promote) {
  if (isSafeMove<P>(a.state(), from, to, after))
    append(a.inner().vector(), composeMove<P>(from, to, captured, after, promote));
}
template <Player P, class Action>
inline void drop(Action& a, Position to, Ptype t) {
  append(outputOf(a), detail::dropMove<P>(to, t));
}

// The discovered attacks of the blocker. Near the end of the vector they
// go through a scratch vector, so that the vector is filled but never
// overrun.
template <Player P>
inline void lineOpening(const state::NumEffectState& state, Piece blocker, PushMove& a, Position target, int d) {
  MoveVector& out = a.vector();
  if (out.room() >= 64) return LineOpening<P>::generateUnfiltered(state, blocker, a, target, d);
  MoveVector scratch;
  PushMove push(scratch);
  LineOpening<P>::generateUnfiltered(state, blocker, push, target, d);
  for (Move m : scratch) append(out, m);
}
template <Player P>
inline void lineOpening(const state::NumEffectState& state, Piece blocker, PushLegalMove& a, Position target,
                        int d) {
  MoveVector& out = a.inner().vector();
  if (out.room() >= 64) return LineOpening<P>::generate(state, blocker, a, target, d);
  MoveVector scratch;
  PushMove push(scratch);
  PushLegalMove legal(state, push);
  LineOpening<P>::generate(state, blocker, legal, target, d);
  for (Move m : scratch) append(out, m);
}

// Moves of the piece on `from` to N(k) for every bit k of `bits`.
template <Player P, class Action>
inline void stepMoves(const state::NumEffectState& state, Position from, Position target, uint32_t bits,
                      Ptype after, Action& a) {
  for (; bits; bits &= bits - 1) {
    const Position to = TargetNeighbourMask::square<P>(target, __builtin_ctz(bits));
    store<P>(a, from, to, state.pieceAt(to), after, false);
  }
}
// Promoting moves to N(k), when `from` or N(k) lies in P's zone.
template <Player P, class Action>
inline void promotingStepMoves(const state::NumEffectState& state, Position from, Position target,
                               uint32_t bits, Ptype after, Action& a) {
  const bool fromInZone = from.inPromotionZone<P>();
  for (; bits; bits &= bits - 1) {
    const Position to = TargetNeighbourMask::square<P>(target, __builtin_ctz(bits));
    if (fromInZone || to.inPromotionZone<P>()) store<P>(a, from, to, state.pieceAt(to), after, true);
  }
}

// The moves of P's pieces of basic type T (PAWN, KNIGHT, SILVER, GOLD or
// KING) numbered in `pieces` (word 0 of a PieceMask) onto the target's
// neighbours N(k) that the target-neighbour mask `m` allows.
template <Player P, Ptype T, class Action>
inline void shortPieceMoves(const state::NumEffectState& state, Position target, uint32_t m, uint32_t pieces,
                            Action& a) {
  static_assert(T == PAWN || T == KNIGHT || T == SILVER || T == GOLD || T == KING);
  const AttackSquareTable& table = attackSquareTable();
  for (; pieces; pieces &= pieces - 1) {
    const Piece p = state.pieceOf(__builtin_ctz(pieces));
    const Position from = p.square();
    const int r = tableIndex<P>(from, target);
    if constexpr (T == GOLD || T == KING) {
      stepMoves<P>(state, from, target, m & table.shortMask[T][r], T, a);
    } else if (p.isPromoted()) {
      stepMoves<P>(state, from, target, m & table.shortMask[GOLD][r], promote(T), a);
    } else {
      promotingStepMoves<P>(state, from, target, m & table.shortPromoteMask[T][r], promote(T), a);
      stepMoves<P>(state, from, target, m & table.shortMask[T][r], T, a);
    }
  }
}
// The drops of T (PAWN, KNIGHT, SILVER or GOLD) from P's stand onto the
// empty neighbours N(k) from which T steps onto the target; no pawn on a
// file that holds P's unpromoted pawn.
template <Player P, Ptype T, class Action>
inline void neighbourDrops(const state::NumEffectState& state, Position target, uint32_t m, Action& a) {
  constexpr uint32_t steps = T == PAWN     ? 1u << U
                             : T == KNIGHT ? 1u << UUL | 1u << UUR
                             : T == SILVER ? 1u << UL | 1u << U | 1u << UR | 1u << DL | 1u << DR
                                           : 1u << UL | 1u << U | 1u << UR | 1u << L | 1u << R | 1u << D;
  static_assert(T == PAWN || T == KNIGHT || T == SILVER || T == GOLD);
  if (!state.template hasPieceOnStand<P>(T)) return;
  for (uint32_t bits = (m >> 16) & steps; bits; bits &= bits - 1) {
    const Position to = TargetNeighbourMask::square<P>(target, __builtin_ctz(bits));
    if (T == PAWN && state.template isPawnMaskSet<P>(to.x())) continue;
    drop<P>(a, to, T);
  }
}

// Whether every square strictly between q and target is empty.
inline bool emptyBetween(const state::NumEffectState& state, Position q, Position target) {
  const Offset step = shortStepOf(q, target);
  for (Position s = q + step; s != target; s += step)
    if (!state.pieceAt(s).isEmpty()) return false;
  return true;
}

// The player dispatcher of a legality-filtering target generator
// (Check, AttackSquare).
template <template <Player, class> class Generator>
inline void generateLegalFor(Player player, const state::NumEffectState& state, Position target,
                             PushMove& action) {
  PushLegalMove legal(state, action);
  forPlayer(player, [&]<Player Q>() { Generator<Q, PushLegalMove>::generate(state, target, legal); });
}

}  // namespace attack_detail

// The walk over P's pieces by kind that the target generators (AttackSquare,
// Check) share: pawns, lances, knights, silvers, golds, the king when the
// leaf asks for it, bishops and rooks, each kind followed by its drops.
// Short pieces, promoted lances and the drops next to the target are the
// same for every generator; the leaf policy decides the rest:
//   static constexpr bool KING_MOVES;
//   template <Ptype PT> static void onLongPiece(state, from, target, mask, action, num);
//     one of P's pieces of type PT: LANCE, BISHOP, ROOK, PBISHOP or PROOK;
//   template <Ptype PT> static void onLineDrops(state, target, mask, action);
//     PT LANCE, BISHOP or ROOK, when P has one in hand.
template <Player P, class Leaf>
struct TargetWalk {
  using State = state::NumEffectState;

  template <class Action>
  static void generate(const State& state, Position target, Action& action) {
    using namespace attack_detail;
    if (!target.isOnBoard()) return;
    const TargetNeighbourMask mask = TargetNeighbourMask::make<P>(state, target);
    const uint32_t m = mask.value();
    const uint32_t word0 = state.piecesOnBoardOf<P>().getWord(0);
    shortPieceMoves<P, PAWN>(state, target, m, word0 & PieceNumber::PAWN_BITS, action);
    neighbourDrops<P, PAWN>(state, target, m, action);
    longPieces<LANCE>(state, target, mask, action);
    shortPieceMoves<P, KNIGHT>(state, target, m, word0 & PieceNumber::KNIGHT_BITS, action);
    neighbourDrops<P, KNIGHT>(state, target, m, action);
    shortPieceMoves<P, SILVER>(state, target, m, word0 & PieceNumber::SILVER_BITS, action);
    neighbourDrops<P, SILVER>(state, target, m, action);
    shortPieceMoves<P, GOLD>(state, target, m, word0 & PieceNumber::GOLD_BITS, action);
    neighbourDrops<P, GOLD>(state, target, m, action);
    if constexpr (Leaf::KING_MOVES)
      shortPieceMoves<P, KING>(state, target, m, word0 & PieceNumber::kingBits(P), action);
    longPieces<BISHOP>(state, target, mask, action);
    longPieces<ROOK>(state, target, mask, action);
  }

  // P's lances, bishops or rooks (PT) on the board, promoted or not, then
  // the drops of PT.
  template <Ptype PT, class Action>
  static void longPieces(const State& state, Position target, TargetNeighbourMask mask, Action& action) {
    static_assert(PT == LANCE || PT == BISHOP || PT == ROOK);
    constexpr uint32_t kind = PT == LANCE    ? PieceNumber::LANCE_BITS
                              : PT == BISHOP ? PieceNumber::BISHOP_BITS
                                             : PieceNumber::ROOK_BITS;
    for (uint32_t bits = state.piecesOnBoardOf<P>().getWord(1) & kind; bits; bits &= bits - 1) {
      const int num = PieceNumber::LANCE_MIN + __builtin_ctz(bits);
      const Piece p = state.pieceOf(num);
      const Position from = p.square();
      if (!p.isPromoted()) {
        Leaf::template onLongPiece<PT>(state, from, target, mask, action, num);
      } else if constexpr (PT == LANCE) {
        // A promoted lance steps like a gold.
        const int r = attack_detail::tableIndex<P>(from, target);
        attack_detail::stepMoves<P>(state, from, target, mask.value() & attackSquareTable().shortMask[GOLD][r],
                                    PLANCE, action);
      } else {
        Leaf::template onLongPiece<promote(PT)>(state, from, target, mask, action, num);
      }
    }
    if (state.template hasPieceOnStand<P>(PT)) Leaf::template onLineDrops<PT>(state, target, mask, action);
  }
};

// The promoting moves of P's unpromoted PT (LANCE, BISHOP or ROOK) on
// `from`, which is on none of its lines through the target, to the target's
// neighbours from which the promoted piece touches the target.
template <Player P, Ptype PT>
struct PromotedNeighbourAttack {
  static_assert(PT == LANCE || PT == BISHOP || PT == ROOK);
  template <class Action>
  static void generate(const state::NumEffectState& state, Position from, Position target,
                       TargetNeighbourMask mask, Action& action) {
    const int r = attack_detail::tableIndex<P>(from, target);
    uint32_t bits = mask.value() & attackSquareTable().shortPromoteMask[PT][r];
    if (bits == 0) return;
    const int num = state.pieceAt(from).number();
    const bool fromInZone = from.inPromotionZone<P>();
    for (; bits; bits &= bits - 1) {
      const Position to = TargetNeighbourMask::square<P>(target, __builtin_ctz(bits));
      if (!state.effectSetAt(to).test(num)) continue;
      if (fromInZone || to.inPromotionZone<P>())
        attack_detail::store<P>(action, from, to, state.pieceAt(to), promote(PT), true);
    }
  }
};

}  // namespace kiv::move_generator

#endif
