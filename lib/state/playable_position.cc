/*
 * Decides whether a position can be searched and words the first obstacle it finds as a phrase for
 * a message. The kings are tested first, then check against the waiting side, then the squares one
 * by one, and the order matters because the check test needs a king on the board.
 */
#include "state/playable_position.h"

#include "core/tables.h"

namespace kiv::state {

namespace {

const char* sideName(Player p) { return p == BLACK ? "black" : "white"; }

// The kinds that a rank can leave without a move.
const char* kindName(Ptype t) { return t == PAWN ? "pawn" : t == LANCE ? "lance" : "knight"; }

std::string square(Position p) { return "file " + std::to_string(p.x()) + ", rank " + std::to_string(p.y()); }

}  // namespace

std::string unplayableReason(const NumEffectState& state, KingsRequired kings) {
  for (Player p : {BLACK, WHITE}) {
    if (state.kingSquare(p).isOnBoard()) continue;
    // Only the side to move is excused: in a DEFENDER position with BLACK to move, WHITE's king is
    // still required.
    if (kings == KingsRequired::DEFENDER && p == state.turn()) continue;
    return std::string("the ") + sideName(p) + " king is not on the board";
  }
  const Player waiting = alt(state.turn());
  // The waiting side's king is known to be on the board here, since the loop above excuses no king
  // but that of the side to move.
  if (state.inCheck(waiting))
    return std::string("the side not to move (") + sideName(waiting) + ") is in check";
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Position sq(x, y);
      const Piece piece = state.pieceAt(sq);
      if (!piece.isPiece()) continue;
      const Player owner = piece.owner();
      const Ptype t = piece.ptype();
      const bool restricted = t == PAWN || t == LANCE || t == KNIGHT;
      // BLACK advances towards rank 1 and so has a lowest rank, while WHITE has a highest one.
      // Promoted pieces have other types and are not restricted.
      if (restricted && (owner == BLACK ? y < ptypeTable.minRank[t] : y > ptypeTable.maxRank[t]))
        return std::string("a ") + sideName(owner) + " " + kindName(t) + " on " + square(sq) +
               " can never move";
    }
  return "";
}

}  // namespace kiv::state
