/*
 * Compiles the four Check instances that the header declares extern, and forwards a player known
 * only at run time to generateLegalFor.
 */
#include "move_generator/check.h"

namespace kiv::move_generator {

template class Check<BLACK, PushMove>;
template class Check<WHITE, PushMove>;
template class Check<BLACK, PushLegalMove>;
template class Check<WHITE, PushLegalMove>;

void generateCheck(Player player, const state::NumEffectState& state, Position target, PushMove& action) {
  attack_detail::generateLegalFor<Check>(player, state, target, action);
}

}  // namespace kiv::move_generator
