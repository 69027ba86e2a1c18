// All drops of one player that the placement rules allow: no pawn or lance
// on the far rank, no knight on the far two ranks, no second unpromoted
// pawn on a file. Files 9 to 1, each from the player's far rank back, types
// on a square in the order rook, bishop, gold, silver, knight, lance, pawn.
// The code for every set of hand types is compiled separately, so nothing
// about the hand or the ranks is tested per square.
#ifndef KIV_MOVE_GENERATOR_DROP_H
#define KIV_MOVE_GENERATOR_DROP_H

#include <utility>

#include "move_generator/push_move.h"
#include "state/simple_state.h"

namespace kiv::move_generator {

template <Player P>
class Drop {
 public:
  // Bits of a hand set.
  static constexpr unsigned R_ = 1, B_ = 2, G_ = 4, S_ = 8, N_ = 16, L_ = 32, P_ = 64;

  // Appends P's drops behind whatever the action's vector holds. The caller
  // leaves room for up to 531 of them.
  template <class Action>
  static void generate(const state::SimpleState& state, Action& action) {
    dispatch<0, 0>(state, action);
  }

  // The drops of hand set Set on the nine files, 9 to 1.
  template <unsigned Set, class Action>
  static void generateForHand(const state::SimpleState& state, Action& action) {
    for (int x = 9; x >= 1; --x) {
      if constexpr ((Set & P_) != 0) {
        if (state.isPawnMaskSet<P>(x)) {
          generateOnFile<Set & ~P_>(state, action, x);
          continue;
        }
      }
      generateOnFile<Set>(state, action, x);
    }
  }

  // The drops of hand set Set on file x, from P's far rank back.
  template <unsigned Set, class Action>
  static void generateOnFile(const state::SimpleState& state, Action& action, int x) {
    if constexpr (Set != 0) onRanks<Set>(state, action, x, std::make_integer_sequence<int, 9>());
  }

 private:
  static constexpr Ptype dispatchOrder[7] = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};
  static constexpr unsigned bitOf(Ptype t) {
    switch (t) {
      case ROOK: return R_;
      case BISHOP: return B_;
      case GOLD: return G_;
      case SILVER: return S_;
      case KNIGHT: return N_;
      case LANCE: return L_;
      case PAWN: return P_;
      default: return 0;
    }
  }

  // One test per hand type, each count read once on any path.
  template <unsigned Acc, int Level, class Action>
  static void dispatch(const state::SimpleState& state, Action& action) {
    if constexpr (Level == 7) {
      if constexpr (Acc != 0) generateForHand<Acc>(state, action);
    } else {
      constexpr Ptype t = dispatchOrder[Level];
      if (state.hasPieceOnStand<P>(t))
        dispatch<Acc | bitOf(t), Level + 1>(state, action);
      else
        dispatch<Acc, Level + 1>(state, action);
    }
  }

  template <unsigned Set, class Action, int... I>
  static void onRanks(const state::SimpleState& state, Action& action, int x, std::integer_sequence<int, I...>) {
    (onSquare<Set, I + 1>(state, action, x), ...);
  }

  // RelativeRank 1 is P's far rank.
  template <unsigned Set, int RelativeRank, class Action>
  static void onSquare(const state::SimpleState& state, Action& action, int x) {
    constexpr unsigned allowed = RelativeRank == 1   ? (Set & (R_ | B_ | G_ | S_))
                                 : RelativeRank == 2 ? (Set & ~N_)
                                                     : Set;
    if constexpr (allowed != 0) {
      constexpr int y = P == BLACK ? RelativeRank : 10 - RelativeRank;
      const Position sq(x, y);
      if (state.pieceAt(sq) != PIECE_EMPTY) return;
      if constexpr ((allowed & R_) != 0) action.store(detail::dropMove<P>(sq, ROOK));
      if constexpr ((allowed & B_) != 0) action.store(detail::dropMove<P>(sq, BISHOP));
      if constexpr ((allowed & G_) != 0) action.store(detail::dropMove<P>(sq, GOLD));
      if constexpr ((allowed & S_) != 0) action.store(detail::dropMove<P>(sq, SILVER));
      if constexpr ((allowed & N_) != 0) action.store(detail::dropMove<P>(sq, KNIGHT));
      if constexpr ((allowed & L_) != 0) action.store(detail::dropMove<P>(sq, LANCE));
      if constexpr ((allowed & P_) != 0) action.store(detail::dropMove<P>(sq, PAWN));
    }
  }
};

}  // namespace kiv::move_generator

#endif
