// How likely the move just played threatens checkmate against the side now
// to move, estimated without search from what the move captured, whether
// the moved piece bears on the king's area, the king's neighbourhood
// summary and the mover's progress level. The progress figures come from
// the progress estimator (the sum of the mover's parts 0-3 and 10 and the
// estimator's scale); without them, or with a scale below 16, both
// probabilities are 0 and the yes-or-no rule says no.
#ifndef KIV_CHECKMATE_THREATMATE_H
#define KIV_CHECKMATE_THREATMATE_H

#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::threatmate {

struct MoverProgress {
  int sum = 0;          // the mover's parts 0, 1, 2, 3 and 10
  int maxProgress = 0;  // the estimator's scale M
};

// The mover's level, about 8; false (level untouched) when M is below 16.
bool progressLevel(const MoverProgress& progress, int& level);

// state: the position after `move` (a real move), both kings on the board.
double threatmateScore(const state::NumEffectState& state, Move move, int row, const MoverProgress& progress);
double threatmateProbability(const state::NumEffectState& state, Move move, int row, const MoverProgress& progress);
double threatmateProbabilityByRule(const state::NumEffectState& state, Move move, const MoverProgress& progress);
bool isThreatmateByRule(const state::NumEffectState& state, Move move, const MoverProgress& progress);

// The moved piece, on the move's destination, bears on the king's square
// of the side to move or a square next to it.
bool reachesKingArea(const state::NumEffectState& state, Move move);

}  // namespace kiv::threatmate

#endif
