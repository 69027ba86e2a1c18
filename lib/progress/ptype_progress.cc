/*
 * Fills a table of piece values weighted by how far a piece has advanced, then sums its entries
 * over the pieces of a position. The startup step at the end runs build() and the constructor only
 * reads the table, so a sum taken before that step is zero.
 */
#include "progress/ptype_progress.h"

#include <ostream>

#include "core/startup.h"
#include "state/num_effect_state.h"

namespace kiv::progress {

PtypeProgressTable ptypeProgressTable;

void PtypeProgressTable::build() {
  static const int values[PTYPE_SIZE] = {0, 0, 2, 5, 5, 7, 7, 10, 15, 8, 2, 5, 5, 7, 7, 10};
  static const int rankWeight[10] = {0, 4, 4, 4, 3, 2, 1, 0, 0, 0};
  for (int t = 0; t < PTYPE_SIZE; ++t) progress[t] = values[t];
  for (auto& row : placement)
    for (int& v : row) v = 0;
  for (int t = PTYPE_PIECE_MIN; t < PTYPE_SIZE; ++t)
    for (Player p : {BLACK, WHITE}) {
      int* row = placement[ptypeOIndex(newPtypeO(p, Ptype(t)))];
      row[0] = 2 * values[t];
      // White's rank is mirrored: a type worth 5 scores 5 * 4 = 20 for Black on rank 3 and for
      // White on rank 7.
      for (int x = 1; x <= 9; ++x)
        for (int y = 1; y <= 9; ++y) row[Position(x, y).index()] = values[t] * rankWeight[p == BLACK ? y : 10 - y];
    }
}

PtypeProgress::PtypeProgress(const state::NumEffectState& state) : value_(0) {
  for (PieceMask used = state.usedMask(); used.any();) {
    const Piece p = state.pieceOf(used.takeOneBit());
    const Ptype t = p.isOnBoard() ? p.ptype() : unpromote(p.ptype());
    value_ += ptypeProgressTable.placement[ptypeOIndex(newPtypeO(p.owner(), t))][p.square().index()];
  }
}

std::ostream& operator<<(std::ostream& os, const PtypeProgress& p) { return os << "progress " << p.value(); }

}  // namespace kiv::progress

KIV_STARTUP_STEP(PTYPE_PROGRESS_TABLE, [] { kiv::progress::ptypeProgressTable.build(); });
