/*
 * Scans P's long pieces for those aimed at the opponent king and passes the square before the king
 * to AttackSquare, once per piece, without removing duplicates between calls.
 */
#include "move_generator/support_line.h"

#include <cstdlib>

#include "move_generator/attack_square.h"

namespace kiv::move_generator {

template <Player P>
void SupportLineNextToKing<P>::generate(const state::NumEffectState& state, PushMove& action) {
  constexpr Player O = alt(P);
  const Position king = state.kingSquare(O);
  if (!king.isOnBoard()) return;
  constexpr uint64_t LONGS = 0xffull << 32;  // lances, bishops, rooks
  PieceMask longs = state.piecesOnBoardOf(P) & PieceMask(LONGS);
  while (longs.any()) {
    const Piece p = state.pieceOf(longs.takeOneBit());
    const Position f = p.square();
    const int dx = king.x() - f.x(), dy = king.y() - f.y();
    if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) continue;
    // With the king on (5,1) and a rook on (5,8), the signs are (0,-1) and next is (5,2).
    const Position next = king - Offset((dx > 0) - (dx < 0), (dy > 0) - (dy < 0));
    // Alignment alone proves nothing: the line may be blocked, or the piece may not move that way.
    if (next == f || !state.hasEffectByPiece(p, next)) continue;
    const Piece on = state.pieceAt(next);
    if (!on.isEmpty() && !on.isOwnerOf(O)) continue;
    AttackSquare<P, PushMove>::generate(state, next, action);
  }
}

template struct SupportLineNextToKing<BLACK>;
template struct SupportLineNextToKing<WHITE>;

}  // namespace kiv::move_generator
