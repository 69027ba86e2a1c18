/*
 * Decides whether a move checks the opposing king without playing it: first by the moved piece's
 * own effect from its target square, then by a line that its departure opens.
 */
#include "core/tables.h"
#include "state/num_effect_state.h"

namespace kiv::state {

bool NumEffectState::moveGivesCheck(Move m) const {
  if (m.isPass() || m.isSpecial()) return false;
  const Player mover = m.player();
  const Position king = kingSquare(alt(mover));
  if (!king.isOnBoard()) return false;
  const Position from = m.from(), to = m.to();
  const int e = ptypeTable.getEffect(m.ptypeO(), to, king);
  if (e & 1) return true;
  if (e != 0) {
    // The squares between are empty, counting the square the piece leaves.
    const Offset step(e / 2);
    Position sq = to + step;
    for (; sq != king; sq += step)
      if (pieceAt(sq) != PIECE_EMPTY && sq != from) break;
    if (sq == king) return true;
  }
  if (from.isPieceStand()) return false;
  const Piece moving = pieceAt(from);
  if (!pinOrOpenOf(alt(mover)).test(moving.number())) return false;
  // The piece screens the king from a slider of the mover; only leaving that line uncovers it.
  return longDirectionOf(king, to) != longDirectionOf(king, from);
}

}  // namespace kiv::state
