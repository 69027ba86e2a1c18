/*
 * Derives three arrays at start-up from one list of BLACK values. WHITE's values are the
 * negatives, so gains for WHITE are negative too.
 */
#include "core/piece_value_table.h"

#include "core/startup.h"

namespace kiv::eval {

PieceValueTable pieceValueTable;

void PieceValueTable::build() {
  static const int black[PTYPE_SIZE] = {0, 0, 768, 768, 768, 768, 1472, 1664,
                                        12800, 768, 128, 512, 512, 704, 1024, 1216};
  for (int i = 0; i < PTYPEO_SIZE; ++i) value[i] = promoteValue[i] = captureValue[i] = 0;
  for (int t = 0; t < PTYPE_SIZE; ++t) {
    value[ptypeOIndex(newPtypeO(BLACK, Ptype(t)))] = black[t];
    value[ptypeOIndex(newPtypeO(WHITE, Ptype(t)))] = -black[t];
  }
  // Needs value complete for both sides. A promoted BLACK pawn gains 768 - 128 = 640; capturing a
  // promoted WHITE pawn gives BLACK 128 - (-768) = 896, as it changes sides unpromoted.
  for (int t = PTYPE_PIECE_MIN; t < PTYPE_SIZE; ++t) {
    for (Player p : {BLACK, WHITE}) {
      const PtypeO o = newPtypeO(p, Ptype(t));
      const PtypeO basic = newPtypeO(p, unpromote(Ptype(t)));
      promoteValue[ptypeOIndex(o)] = value[ptypeOIndex(o)] - value[ptypeOIndex(basic)];
      captureValue[ptypeOIndex(o)] = value[ptypeOIndex(newPtypeO(alt(p), unpromote(Ptype(t))))] - value[ptypeOIndex(o)];
    }
  }
}

}  // namespace kiv::eval

KIV_STARTUP_STEP(PIECE_VALUE_TABLE, [] { kiv::eval::pieceValueTable.build(); });
