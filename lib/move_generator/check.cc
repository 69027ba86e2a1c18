#include "move_generator/check.h"

namespace kiv::move_generator {

template class Check<BLACK, PushMove>;
template class Check<WHITE, PushMove>;
template class Check<BLACK, PushLegalMove>;
template class Check<WHITE, PushLegalMove>;

void generateCheck(Player player, const state::NumEffectState& state, Position target, PushMove& action) {
  PushLegalMove legal(state, action);
  if (player == WHITE)
    Check<WHITE, PushLegalMove>::generate(state, target, legal);
  else
    Check<BLACK, PushLegalMove>::generate(state, target, legal);
}

}  // namespace kiv::move_generator
