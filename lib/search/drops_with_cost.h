// The drops of the side to move onto one square, each with a search cost:
// pawn and lance cheaper than the other pieces.
#ifndef KIV_SEARCH_DROPS_WITH_COST_H
#define KIV_SEARCH_DROPS_WITH_COST_H

#include "container/log_prob_vector.h"
#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::search {

// Appends only while out has room.
inline void pushBounded(LogProbVector& out, Move m, int cost) {
  if (!out.full()) out.push_back(MoveLogProb(m, cost));
}

// The square must be empty; a pawn drop that mates is not looked for.
void generateDropsWithCost(int limit, const state::NumEffectState& state, Position square, int cost,
                           LogProbVector& out);

}  // namespace kiv::search

#endif
