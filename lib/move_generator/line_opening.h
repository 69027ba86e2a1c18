// Line-opening moves (discovered attacks): a piece of P, the blocker, stands
// alone between a long piece of P and a target square; its moves that leave
// the line uncover the long piece's effect on the target. Moves along the
// line, and moves after which the moved piece itself attacks the target,
// are not generated (the direct-attack generators list the latter).
//
// The entries switch on the axis of the line and on the blocker's type and
// call the leaves of that case in a fixed order; every leaf is compiled for
// one player, action, piece type, direction or axis and zone case.
#ifndef KIV_MOVE_GENERATOR_LINE_OPENING_H
#define KIV_MOVE_GENERATOR_LINE_OPENING_H

#include <cassert>
#include <type_traits>

#include "core/basic_type.h"
#include "core/tables.h"
#include "move_generator/move_action.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

// The four lines through a square; the direction indices d and 7 - d (UL..DR)
// belong to one axis.
enum LineAxis {
  LINE_UL_DR = 0,
  LINE_U_D = 1,
  LINE_UR_DL = 2,
  LINE_L_R = 3,
};

// Whether the blocker stands in P's promotion zone.
enum ZoneVariant {
  OUT_OF_ZONE = 0,
  IN_ZONE = 1,
};

namespace line_opening_detail {

template <Direction... Ds>
struct Dirs {};

// The ranks on which an unpromoted piece of type T could never move again.
template <Player P, Ptype T>
constexpr bool onDeadRank(Position s) {
  const int y = P == BLACK ? s.y() : 10 - s.y();
  if constexpr (T == PAWN || T == LANCE) return y == 1;
  if constexpr (T == KNIGHT) return y <= 2;
  return false;
}

// Whether P's piece of type T standing on `to` has an effect on `target`,
// read on the board before the move.
template <Player P, Ptype T>
inline bool reaches(const state::NumEffectState& state, Position to, Position target) {
  const int r = ptypeTable.effect[ptypeOIndex(newPtypeO(P, T))][relativeIndex(to, target)];
  if (r == 0) return false;
  if (r & 1) return true;
  const Offset step(r >> 1);
  for (Position q = to + step;; q += step) {
    if (q == target) return true;
    if (!state.pieceAt(q).isEmpty()) return false;
  }
}

}  // namespace line_opening_detail

template <Player P>
class LineOpening {
 public:
  // The three words a slide works with.
  template <class Action>
  struct SlideContext {
    const state::NumEffectState& state;
    Action& action;
    Position target;

    // The store step of every leaf: unless P's T on `to` would attack the
    // target, the move goes to the action (which may still drop it).
    template <Ptype T, bool PROMOTE>
    void storeUnlessReaching(Position from, Position to, Piece onTo) {
      if (line_opening_detail::reaches<P, T>(state, to, target)) return;
      storeThrough<P>(action, from, to, onTo, T, PROMOTE);
    }
  };

  // The entries. `direction` is 0..7 (UL..DR) along the line, in either
  // sense; any other value gives no move.
  static void generateUnfiltered(const state::NumEffectState& state, Piece blocker, PushMove& action,
                                 Position target, int direction) {
    dispatch(state, blocker, action, target, direction);
  }
  // P must not be in check.
  static void generate(const state::NumEffectState& state, Piece blocker, PushLegalMove& action,
                       Position target, int direction) {
    assert(!state.inCheck(P));
    dispatch(state, blocker, action, target, direction);
  }

  template <LineAxis AXIS, class Action>
  static void generateOnLine(const state::NumEffectState& state, Piece blocker, Action& action,
                             Position target);

  // ------------------------------------------------------------ leaves
  // One step of a piece that never promotes here (gold movers).
  template <class Action, Ptype PTYPE, Direction DIR>
  static void stepOff(const state::NumEffectState& state, Piece blocker, Action& action, Position target) {
    static_assert(isPromoted(PTYPE) || PTYPE == GOLD || PTYPE == KING);
    const Position from = blocker.square();
    const Position to = from + directionOffset<P>(DIR);
    const Piece w = state.pieceAt(to);
    if (!w.canMoveOn<P>()) return;
    SlideContext<Action> context{state, action, target};
    context.template storeUnlessReaching<PTYPE, false>(from, to, w);
  }
  // The pawn's step and the knight's jumps, with their promotions.
  template <class Action, Ptype PTYPE, Direction DIR, ZoneVariant ZONE>
  static void stepOff(const state::NumEffectState& state, Piece blocker, Action& action, Position target) {
    static_assert(PTYPE == PAWN || PTYPE == KNIGHT);
    const Position from = blocker.square();
    const Position to = from + directionOffset<P>(DIR);
    const Piece w = state.pieceAt(to);
    if (!w.canMoveOn<P>()) return;
    SlideContext<Action> context{state, action, target};
    destination<Action, PTYPE, ZONE>(context, from, to, w);
  }
  // A long slide of a bishop, rook or lance, square by square outward, the
  // capture of the opponent piece that ends it last.
  template <class Action, Ptype PTYPE, Direction DIR, ZoneVariant ZONE>
  static void slideOff(const state::NumEffectState& state, Position from, SlideContext<Action>& context) {
    static_assert(PTYPE == BISHOP || PTYPE == ROOK || PTYPE == LANCE);
    constexpr Offset step = directionOffset<P>(DIR);
    Position to = from + step;
    Piece w = state.pieceAt(to);
    for (; w.isEmpty(); w = state.pieceAt(to += step)) destination<Action, PTYPE, ZONE>(context, from, to, w);
    if (w.canMoveOn<P>()) destination<Action, PTYPE, ZONE>(context, from, to, w);
  }
  // Bundles: several steps or slides for one axis.
  template <class Action, Ptype PTYPE, LineAxis LINE>
  static void movesOff(const state::NumEffectState& state, Piece blocker, Action& action, Position target);

  template <LineAxis AXIS, class Action>
  static void silverMoves(const state::NumEffectState& state, Piece blocker, Action& action, Position target);
  template <LineAxis AXIS, class Action>
  static void horseMoves(const state::NumEffectState& state, Position from, Action& action, Position target);
  template <LineAxis AXIS, class Action>
  static void dragonMoves(const state::NumEffectState& state, Piece blocker, Action& action, Position target);

 private:
  template <class Action>
  static void dispatch(const state::NumEffectState& state, Piece blocker, Action& action, Position target,
                       int direction) {
    assert(target.isOnBoard() && blocker.isOnBoard());
    switch (static_cast<unsigned>(direction)) {
      case 0: case 7: return generateOnLine<LINE_UL_DR>(state, blocker, action, target);
      case 1: case 6: return generateOnLine<LINE_U_D>(state, blocker, action, target);
      case 2: case 5: return generateOnLine<LINE_UR_DL>(state, blocker, action, target);
      case 3: case 4: return generateOnLine<LINE_L_R>(state, blocker, action, target);
      default: return;
    }
  }

  // One destination of a piece that may promote: the promoting move first
  // when the blocker or the destination lies in the zone, then the plain
  // move unless the piece could never move again there.
  template <class Action, Ptype PTYPE, ZoneVariant ZONE>
  static void destination(SlideContext<Action>& context, Position from, Position to, Piece w) {
    if (ZONE == IN_ZONE || to.inPromotionZone<P>())
      context.template storeUnlessReaching<promote(PTYPE), true>(from, to, w);
    if (!line_opening_detail::onDeadRank<P, PTYPE>(to)) context.template storeUnlessReaching<PTYPE, false>(from, to, w);
  }
  // A step or slide of a piece that keeps its type.
  template <class Action, Ptype PTYPE, Direction DIR>
  static void plainStep(SlideContext<Action>& context, Position from) {
    const Position to = from + directionOffset<P>(DIR);
    const Piece w = context.state.pieceAt(to);
    if (w.canMoveOn<P>()) context.template storeUnlessReaching<PTYPE, false>(from, to, w);
  }
  template <class Action, Ptype PTYPE, Direction DIR>
  static void plainSlide(SlideContext<Action>& context, Position from) {
    constexpr Offset step = directionOffset<P>(DIR);
    Position to = from + step;
    Piece w = context.state.pieceAt(to);
    for (; w.isEmpty(); w = context.state.pieceAt(to += step))
      context.template storeUnlessReaching<PTYPE, false>(from, to, w);
    if (w.canMoveOn<P>()) context.template storeUnlessReaching<PTYPE, false>(from, to, w);
  }
  template <class Action, Ptype PTYPE, Direction... Ds>
  static void plainSteps(SlideContext<Action>& context, Position from, line_opening_detail::Dirs<Ds...>) {
    (plainStep<Action, PTYPE, Ds>(context, from), ...);
  }
  template <class Action, Ptype PTYPE, Direction... Ds>
  static void plainSlides(SlideContext<Action>& context, Position from, line_opening_detail::Dirs<Ds...>) {
    (plainSlide<Action, PTYPE, Ds>(context, from), ...);
  }
  template <class Action, Ptype PTYPE, ZoneVariant ZONE, Direction... Ds>
  static void slides(const state::NumEffectState& state, Position from, SlideContext<Action>& context,
                     line_opening_detail::Dirs<Ds...>) {
    (slideOff<Action, PTYPE, Ds, ZONE>(state, from, context), ...);
  }
  template <class Action, ZoneVariant ZONE, Direction DIR>
  static void silverStep(SlideContext<Action>& context, Position from) {
    const Position to = from + directionOffset<P>(DIR);
    const Piece w = context.state.pieceAt(to);
    if (!w.canMoveOn<P>()) return;
    // A backward step from outside the zone never reaches it.
    constexpr bool backward = DIR == DL || DIR == DR;
    if (ZONE == IN_ZONE || (!backward && to.inPromotionZone<P>()))
      context.template storeUnlessReaching<PSILVER, true>(from, to, w);
    context.template storeUnlessReaching<SILVER, false>(from, to, w);
  }
  template <class Action, ZoneVariant ZONE, Direction... Ds>
  static void silverSteps(SlideContext<Action>& context, Position from, line_opening_detail::Dirs<Ds...>) {
    (silverStep<Action, ZONE, Ds>(context, from), ...);
  }
};

// The gold's, king's, silver's, horse's and dragon's directions off each axis.
namespace line_opening_detail {
template <LineAxis AXIS>
struct AxisDirections;
template <>
struct AxisDirections<LINE_UL_DR> {
  using Gold = Dirs<U, UR, L, R, D>;
  using King = Dirs<U, UR, L, R, DL, D>;
  using Silver = Dirs<U, UR, DL>;
  using Diagonal = Dirs<UR, DL>;
  using Orthogonal = Dirs<U, L, R, D>;
};
template <>
struct AxisDirections<LINE_U_D> {
  using Gold = Dirs<UL, UR, L, R>;
  using King = Dirs<UL, UR, L, R, DL, DR>;
  using Silver = Dirs<UL, UR, DL, DR>;
  using Diagonal = Dirs<UL, UR, DL, DR>;
  using Orthogonal = Dirs<L, R>;
};
template <>
struct AxisDirections<LINE_UR_DL> {
  using Gold = Dirs<UL, U, L, R, D>;
  using King = Dirs<UL, U, L, R, D, DR>;
  using Silver = Dirs<UL, U, DR>;
  using Diagonal = Dirs<UL, DR>;
  using Orthogonal = Dirs<U, L, R, D>;
};
template <>
struct AxisDirections<LINE_L_R> {
  using Gold = Dirs<UL, U, UR, D>;
  using King = Dirs<UL, U, UR, DL, D, DR>;
  using Silver = Dirs<UL, U, UR, DL, DR>;
  using Diagonal = Dirs<UL, UR, DL, DR>;
  using Orthogonal = Dirs<U, D>;
};
}  // namespace line_opening_detail

template <Player P>
template <class Action, Ptype PTYPE, LineAxis LINE>
void LineOpening<P>::movesOff(const state::NumEffectState& state, Piece blocker, Action& action,
                              Position target) {
  using A = line_opening_detail::AxisDirections<LINE>;
  const Position from = blocker.square();
  SlideContext<Action> context{state, action, target};
  if constexpr (PTYPE == KING) {
    plainSteps<Action, KING>(context, from, typename A::King{});
  } else if constexpr (PTYPE == BISHOP) {
    static_assert(LINE == LINE_U_D || LINE == LINE_L_R);
    if (from.inPromotionZone<P>())
      slides<Action, BISHOP, IN_ZONE>(state, from, context, line_opening_detail::Dirs<UL, UR, DL, DR>{});
    else
      slides<Action, BISHOP, OUT_OF_ZONE>(state, from, context, line_opening_detail::Dirs<UL, UR, DL, DR>{});
  } else if constexpr (PTYPE == ROOK) {
    static_assert(LINE == LINE_UL_DR || LINE == LINE_UR_DL);
    if (from.inPromotionZone<P>())
      slides<Action, ROOK, IN_ZONE>(state, from, context, line_opening_detail::Dirs<U, L, R, D>{});
    else
      slides<Action, ROOK, OUT_OF_ZONE>(state, from, context, line_opening_detail::Dirs<U, L, R, D>{});
  } else if constexpr (PTYPE == PROOK) {
    // The promoted rook off the file is one of the dragon's routines.
    dragonMoves<LINE>(state, blocker, action, target);
  } else {
    // Gold movers on the diagonal axes.
    static_assert(PTYPE == GOLD || PTYPE == PPAWN || PTYPE == PLANCE || PTYPE == PKNIGHT || PTYPE == PSILVER);
    plainSteps<Action, PTYPE>(context, from, typename A::Gold{});
  }
}

template <Player P>
template <LineAxis AXIS, class Action>
void LineOpening<P>::silverMoves(const state::NumEffectState& state, Piece blocker, Action& action,
                                 Position target) {
  using A = line_opening_detail::AxisDirections<AXIS>;
  const Position from = blocker.square();
  SlideContext<Action> context{state, action, target};
  if (from.inPromotionZone<P>())
    silverSteps<Action, IN_ZONE>(context, from, typename A::Silver{});
  else
    silverSteps<Action, OUT_OF_ZONE>(context, from, typename A::Silver{});
}

template <Player P>
template <LineAxis AXIS, class Action>
void LineOpening<P>::horseMoves(const state::NumEffectState& state, Position from, Action& action,
                                Position target) {
  using A = line_opening_detail::AxisDirections<AXIS>;
  SlideContext<Action> context{state, action, target};
  plainSteps<Action, PBISHOP>(context, from, typename A::Orthogonal{});
  plainSlides<Action, PBISHOP>(context, from, typename A::Diagonal{});
}

template <Player P>
template <LineAxis AXIS, class Action>
void LineOpening<P>::dragonMoves(const state::NumEffectState& state, Piece blocker, Action& action,
                                 Position target) {
  using A = line_opening_detail::AxisDirections<AXIS>;
  const Position from = blocker.square();
  SlideContext<Action> context{state, action, target};
  plainSteps<Action, PROOK>(context, from, typename A::Diagonal{});
  plainSlides<Action, PROOK>(context, from, typename A::Orthogonal{});
}

template <Player P>
template <LineAxis AXIS, class Action>
void LineOpening<P>::generateOnLine(const state::NumEffectState& state, Piece blocker, Action& action,
                                    Position target) {
  using line_opening_detail::Dirs;
  const Position from = blocker.square();
  switch (blocker.ptype()) {
    case GOLD: case PPAWN: case PLANCE: case PKNIGHT: case PSILVER: {
      // Gold movers: one bundle on the diagonals, four steps on file and rank.
      auto gold = [&]<Ptype T>() {
        if constexpr (AXIS == LINE_UL_DR || AXIS == LINE_UR_DL) {
          movesOff<Action, T, AXIS>(state, blocker, action, target);
        } else if constexpr (AXIS == LINE_U_D) {
          stepOff<Action, T, UL>(state, blocker, action, target);
          stepOff<Action, T, UR>(state, blocker, action, target);
          stepOff<Action, T, L>(state, blocker, action, target);
          stepOff<Action, T, R>(state, blocker, action, target);
        } else {
          stepOff<Action, T, UL>(state, blocker, action, target);
          stepOff<Action, T, U>(state, blocker, action, target);
          stepOff<Action, T, UR>(state, blocker, action, target);
          stepOff<Action, T, D>(state, blocker, action, target);
        }
      };
      switch (blocker.ptype()) {
        case GOLD: gold.template operator()<GOLD>(); return;
        case PPAWN: gold.template operator()<PPAWN>(); return;
        case PLANCE: gold.template operator()<PLANCE>(); return;
        case PKNIGHT: gold.template operator()<PKNIGHT>(); return;
        default: gold.template operator()<PSILVER>(); return;
      }
    }
    case KING:
      movesOff<Action, KING, AXIS>(state, blocker, action, target);
      return;
    case SILVER:
      silverMoves<AXIS>(state, blocker, action, target);
      return;
    case PAWN:
      // On the file a pawn's only move stays on the line.
      if constexpr (AXIS != LINE_U_D) {
        if (from.inPromotionZone<P>())
          stepOff<Action, PAWN, U, IN_ZONE>(state, blocker, action, target);
        else
          stepOff<Action, PAWN, U, OUT_OF_ZONE>(state, blocker, action, target);
      }
      return;
    case LANCE:
      if constexpr (AXIS != LINE_U_D) {
        SlideContext<Action> context{state, action, target};
        if (from.inPromotionZone<P>())
          slideOff<Action, LANCE, U, IN_ZONE>(state, from, context);
        else
          slideOff<Action, LANCE, U, OUT_OF_ZONE>(state, from, context);
      }
      return;
    case KNIGHT:
      if (from.inPromotionZone<P>()) {
        stepOff<Action, KNIGHT, UUL, IN_ZONE>(state, blocker, action, target);
        stepOff<Action, KNIGHT, UUR, IN_ZONE>(state, blocker, action, target);
      } else {
        stepOff<Action, KNIGHT, UUL, OUT_OF_ZONE>(state, blocker, action, target);
        stepOff<Action, KNIGHT, UUR, OUT_OF_ZONE>(state, blocker, action, target);
      }
      return;
    case BISHOP:
      if constexpr (AXIS == LINE_UL_DR || AXIS == LINE_UR_DL) {
        using Ds = std::conditional_t<AXIS == LINE_UL_DR, Dirs<UR, DL>, Dirs<UL, DR>>;
        SlideContext<Action> context{state, action, target};
        if (from.inPromotionZone<P>())
          slides<Action, BISHOP, IN_ZONE>(state, from, context, Ds{});
        else
          slides<Action, BISHOP, OUT_OF_ZONE>(state, from, context, Ds{});
      } else {
        movesOff<Action, BISHOP, AXIS>(state, blocker, action, target);
      }
      return;
    case ROOK:
      if constexpr (AXIS == LINE_U_D || AXIS == LINE_L_R) {
        using Ds = std::conditional_t<AXIS == LINE_U_D, Dirs<L, R>, Dirs<U, D>>;
        SlideContext<Action> context{state, action, target};
        if (from.inPromotionZone<P>())
          slides<Action, ROOK, IN_ZONE>(state, from, context, Ds{});
        else
          slides<Action, ROOK, OUT_OF_ZONE>(state, from, context, Ds{});
      } else {
        movesOff<Action, ROOK, AXIS>(state, blocker, action, target);
      }
      return;
    case PBISHOP:
      horseMoves<AXIS>(state, from, action, target);
      return;
    case PROOK:
      if constexpr (AXIS == LINE_U_D)
        movesOff<Action, PROOK, LINE_U_D>(state, blocker, action, target);
      else
        dragonMoves<AXIS>(state, blocker, action, target);
      return;
    default:
      // An empty or edge word is not a blocker: a caller error.
      assert(false && "line opening without a blocker");
      return;
  }
}

// Calls the WHITE entry for WHITE and the BLACK entry otherwise.
inline void generateLineOpeningUnfiltered(Player player, const state::NumEffectState& state, Piece blocker,
                                          PushMove& action, Position target, int direction) {
  forPlayer(player, [&]<Player Q>() { LineOpening<Q>::generateUnfiltered(state, blocker, action, target, direction); });
}

extern template class LineOpening<BLACK>;
extern template class LineOpening<WHITE>;

}  // namespace kiv::move_generator

#endif
