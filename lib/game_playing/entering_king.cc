/*
 * Tests the rule by cheap refusals on the king first, then scans the 27 camp squares once for
 * pieces and points together, then adds the hand. The search reaches the same test through a
 * function pointer stored here.
 */
#include "game_playing/entering_king.h"

#include "search/alpha_beta2.h"

namespace kiv::game_playing {

namespace {
constexpr int points(Ptype t) { return t == BISHOP || t == ROOK || t == PBISHOP || t == PROOK ? 5 : 1; }
}  // namespace

template <Player P>
bool isWinningByEnteringKing(const state::NumEffectState& state) {
  const Position king = state.kingSquare<P>();
  if (king.isPieceStand()) return false;
  if (state.hasEffectAt<alt(P)>(king)) return false;
  const int firstRank = P == BLACK ? 1 : 7;
  const int y = king.y();
  if (y < firstRank || y > firstRank + 2) return false;

  int pieces = 0;
  int total = -1;  // the king's own point
  for (int rank = firstRank; rank < firstRank + 3; ++rank) {
    for (int file = 1; file <= 9; ++file) {
      const Piece piece = state.pieceAt(Position(file, rank));
      if (!piece.isOnBoardByOwner<P>()) continue;
      ++pieces;
      total += points(piece.ptype());
    }
  }
  // The scan counts the king too, so eleven pieces are needed. King, rook, bishop and eight small
  // pieces give a total of 18, and BLACK then needs 10 more from the hand.
  if (pieces <= 10) return false;
  for (Ptype t : {ROOK, BISHOP}) total += 5 * state.countPiecesOnStand<P>(t);
  for (Ptype t : {GOLD, SILVER, KNIGHT, LANCE, PAWN}) total += state.countPiecesOnStand<P>(t);
  return total > (P == BLACK ? 27 : 26);
}

template bool isWinningByEnteringKing<BLACK>(const state::NumEffectState&);
template bool isWinningByEnteringKing<WHITE>(const state::NumEffectState&);

bool isWinningByEnteringKing(const state::NumEffectState& state) {
  return state.turn() == BLACK ? isWinningByEnteringKing<BLACK>(state) : isWinningByEnteringKing<WHITE>(state);
}

}  // namespace kiv::game_playing

// The search tests the rule at its nodes through its hook.
namespace kiv::game_playing {
namespace {
bool winningForSideToMove(const state::NumEffectState& state) { return isWinningByEnteringKing(state); }
// Initialising this bool sets the hook as a side effect, so the search has it only if this object
// file is linked in.
[[maybe_unused]] const bool searchHookInstalled =
    (search::AlphaBeta2Hooks::winningByEnteringKing = &winningForSideToMove, true);
}  // namespace
}  // namespace kiv::game_playing
