// The first expansion of a record of the dominance checkmate searcher: the
// check list with proof costs and estimates, or the escape list probed one
// by one with a shallow fixed-depth search. Either may solve the record.
#ifndef KIV_CHECKMATE_CHECK_MOVE_SETUP_H
#define KIV_CHECKMATE_CHECK_MOVE_SETUP_H

#include <cstdint>

#include "checkmate/dominance_table.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

// Extra proof cost of a checking piece that can be taken, by its type
// after the move.
struct PieceCost {
  static constexpr int8_t values[PTYPE_SIZE] = {0, 0, 1, 2, 2, 2, 4, 4, 0, 4, 1, 2, 2, 2, 3, 3};
  static int8_t cost(Ptype t) { return values[t]; }
};

// Starting numbers of a check from the defending king's surroundings.
struct LibertyEstimator {
  static void estimate(Player attacker, const state::NumEffectState& state, KingNeighbourInfo info, Move move,
                       uint16_t& proof, uint16_t& disproof);
};

class CheckMoveSetUp {
 public:
  state::NumEffectState* state = nullptr;
  DominanceTable* table = nullptr;
  int fixedDepthNodes = 0;

  // P to move. True when the record is solved by the set-up.
  template <Player P>
  bool setUpCheckMoves(CheckHashRecord* record);
  // alt(P) to move, in check; key and path of the record's position.
  template <Player P>
  bool setUpEscapeMoves(CheckHashRecord* record, const hash::HashKey& key, const search::MovePathHash& path);
};

}  // namespace kiv::checkmate

#endif
