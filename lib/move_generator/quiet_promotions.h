// Non-capturing promotions of a player: every promoting move of an
// unpromoted pawn, rook, bishop, lance, knight or silver onto an empty
// square. The long pieces read where their lines stop from the position's
// mobility table instead of walking them.
#ifndef KIV_MOVE_GENERATOR_QUIET_PROMOTIONS_H
#define KIV_MOVE_GENERATOR_QUIET_PROMOTIONS_H

#include "move_generator/push_move.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

// Each kind's method takes P's unpromoted pieces, decides from the relative rank or the zone which
// directions can promote, and leaves the storing to quietStep or one of the two line walkers. A
// piece standing in the zone may promote on any move, one outside only by entering it, so the two
// cases try different directions. The mover's king safety is not tested here.
template <Player P>
class QuietPromotions {
 public:
  template <class Action>
  static void generate(const state::NumEffectState& state, Action& action) {
    generatePawn(state, action);
    generateRook(state, action);
    generateBishop(state, action);
    generateLance(state, action);
    generateKnight(state, action);
    generateSilver(state, action);
  }

  template <class Action>
  static void generatePawn(const state::NumEffectState& state, Action& action) {
    PieceMask m = unpromoted(state, PieceNumber::PAWN_BITS, 0);
    while (m.any()) {
      const Position from = state.pieceOf(m.takeOneBit()).square();
      const int r = detail::relativeRank<P>(from);
      // Relative ranks 2 to 4 step onto 1 to 3, which is the zone. From rank 5 the pawn would land
      // on 4 and could not promote; from rank 1 it would leave the board.
      if (r < 2 || r > 4) continue;
      const Position to = from + directionOffset<P>(U);
      if (state.pieceAt(to) == PIECE_EMPTY) action.store(detail::quietMove<P>(from, to, PPAWN, true));
    }
  }

  template <class Action>
  static void generateRook(const state::NumEffectState& state, Action& action) {
    PieceMask m = unpromoted(state, 0, PieceNumber::ROOK_BITS);
    while (m.any()) {
      const int num = m.takeOneBit();
      const Position from = state.pieceOf(num).square();
      if (from.inPromotionZone<P>()) {
        lineOutward<U, PROOK>(state, num, from, action);
        lineOutward<L, PROOK>(state, num, from, action);
        lineOutward<R, PROOK>(state, num, from, action);
        lineOutward<D, PROOK>(state, num, from, action);
      } else {
        // From outside, only the forward line can enter the zone; a sideways or backward move
        // keeps the rook out of it.
        lineBackFromEnd<U, PROOK>(state, num, from, action);
      }
    }
  }

  template <class Action>
  static void generateBishop(const state::NumEffectState& state, Action& action) {
    PieceMask m = unpromoted(state, 0, PieceNumber::BISHOP_BITS);
    while (m.any()) {
      const int num = m.takeOneBit();
      const Position from = state.pieceOf(num).square();
      if (from.inPromotionZone<P>()) {
        lineOutward<UL, PBISHOP>(state, num, from, action);
        lineOutward<UR, PBISHOP>(state, num, from, action);
        lineOutward<DL, PBISHOP>(state, num, from, action);
        lineOutward<DR, PBISHOP>(state, num, from, action);
      } else {
        // The backward diagonals lead away from the zone, so a bishop outside it needs just these
        // two.
        lineBackFromEnd<UL, PBISHOP>(state, num, from, action);
        lineBackFromEnd<UR, PBISHOP>(state, num, from, action);
      }
    }
  }

  template <class Action>
  static void generateLance(const state::NumEffectState& state, Action& action) {
    PieceMask m = unpromoted(state, 0, PieceNumber::LANCE_BITS);
    while (m.any()) {
      const int num = m.takeOneBit();
      const Position from = state.pieceOf(num).square();
      if (from.inPromotionZone<P>())
        lineOutward<U, PLANCE>(state, num, from, action);
      else
        lineBackFromEnd<U, PLANCE>(state, num, from, action);
    }
  }

  template <class Action>
  static void generateKnight(const state::NumEffectState& state, Action& action) {
    PieceMask m = unpromoted(state, PieceNumber::KNIGHT_BITS, 0);
    while (m.any()) {
      const Position from = state.pieceOf(m.takeOneBit()).square();
      const int r = detail::relativeRank<P>(from);
      // The jump covers two ranks, so ranks 3 to 5 land on 1 to 3. From rank 6 the knight reaches
      // only 4, and from rank 2 it would leave the board.
      if (r < 3 || r > 5) continue;
      quietStep<UUL, PKNIGHT>(state, from, action);
      quietStep<UUR, PKNIGHT>(state, from, action);
    }
  }

  template <class Action>
  static void generateSilver(const state::NumEffectState& state, Action& action) {
    PieceMask m = unpromoted(state, PieceNumber::SILVER_BITS, 0);
    while (m.any()) {
      const Position from = state.pieceOf(m.takeOneBit()).square();
      const int r = detail::relativeRank<P>(from);
      if (r > 4) continue;
      quietStep<UL, PSILVER>(state, from, action);
      quietStep<U, PSILVER>(state, from, action);
      quietStep<UR, PSILVER>(state, from, action);
      // A backward step from rank 4 ends on 5, with neither square in the zone. From ranks 1 to 3
      // the start is in the zone, so even a step out of it, such as 3 to 4, promotes.
      if (r == 4) continue;
      quietStep<DL, PSILVER>(state, from, action);
      quietStep<DR, PSILVER>(state, from, action);
    }
  }

 private:
  // w0 and w1 select one kind by its piece-number bits in the two mask words. Pieces in hand are
  // masked out, so the callers can use square() as a board square.
  static PieceMask unpromoted(const state::NumEffectState& state, uint32_t w0, uint32_t w1) {
    return PieceMask(state.piecesOnBoardOf<P>().value() & ~state.promotedPieceMask().value() &
                     PieceMask(w0, w1).value());
  }
  // The mobility-table direction of P's direction d.
  static constexpr int boardDirection(Direction d) { return P == BLACK ? d : inverse(d); }

  // Checks just that the destination is empty; the caller's rank test must already ensure that the
  // move may promote.
  template <Direction D, Ptype After, class Action>
  static void quietStep(const state::NumEffectState& state, Position from, Action& action) {
    const Position to = from + directionOffset<P>(D);
    if (state.pieceAt(to) == PIECE_EMPTY) action.store(detail::quietMove<P>(from, to, After, true));
  }
  // Every empty square of the line, nearest first.
  template <Direction D, Ptype After, class Action>
  static void lineOutward(const state::NumEffectState& state, int num, Position from, Action& action) {
    constexpr Offset off = directionOffset<P>(D);
    // The table is indexed by board direction while off is already turned to P's side, so WHITE's
    // U looks up D. Both must describe the same line, or the loop would never meet end.
    const Position end = state.mobilityOf(num, boardDirection(D));
    // No zone test is needed because from is in the zone; end itself is excluded, being the first
    // square that is not empty.
    for (Position to = from + off; to != end; to += off) action.store(detail::quietMove<P>(from, to, After, true));
  }
  // The empty squares of the line that lie in the zone, from the one next
  // to the line's end back towards the piece.
  template <Direction D, Ptype After, class Action>
  static void lineBackFromEnd(const state::NumEffectState& state, int num, Position from, Action& action) {
    constexpr Offset off = directionOffset<P>(D);
    const Position end = state.mobilityOf(num, boardDirection(D));
    // For a rook on relative rank 7 with an open file, end lies just past rank 1, so ranks 1, 2
    // and 3 are stored and 4 stops the loop. With a blocker on rank 3 the walk starts on 4 and
    // stores nothing.
    for (Position to = end - off; to != from && to.inPromotionZone<P>(); to -= off)
      action.store(detail::quietMove<P>(from, to, After, true));
  }
};

}  // namespace kiv::move_generator

#endif
