/*
 * Adds up per-piece values and prints them laid out like the position, using the piece number to
 * match squares and stands with values.
 */
#include "eval/board_value_table.h"

#include <iomanip>
#include <ostream>

namespace kiv::eval {

// Adds all forty slots without asking a position, so numbers not in use must hold 0 for the total
// to fit the board.
int BoardValueTable::total() const {
  int sum = 0;
  for (int v : values) sum += v;
  return sum;
}

std::ostream& BoardValueTable::print(std::ostream& os, const state::SimpleState& state) const {
  for (int y = 1; y <= 9; ++y) {
    os << y;
    for (int x = 9; x >= 1; --x) {
      const Piece p = state.pieceAt(Position(x, y));
      os << std::setw(7) << (p.isPiece() ? values[p.number()] : 0);
    }
    os << std::endl;
  }
  for (Player player : {BLACK, WHITE}) {
    os << (player == BLACK ? "black stand: " : "white stand: ");
    const PieceMask stand = state.standMask(player);
    for (int n = 0; n < 40; ++n)
      if (stand.test(n)) os << unpromote(state.pieceOf(n).ptype()) << " " << values[n] << " ";
    os << "\n";
  }
  return os << "total: " << total() << "\n";
}

}  // namespace kiv::eval
