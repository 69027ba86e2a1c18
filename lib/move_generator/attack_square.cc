/*
 * Compiles the AttackSquare templates for both players and both actions, matching the extern
 * declarations in the header, and turns a run-time Player into the template argument that the
 * generators need.
 */
#include "move_generator/attack_square.h"

namespace kiv::move_generator {

template class AttackSquare<BLACK, PushMove>;
template class AttackSquare<WHITE, PushMove>;
template class AttackSquare<BLACK, PushLegalMove>;
template class AttackSquare<WHITE, PushLegalMove>;

void generateAttackSquare(Player player, const state::NumEffectState& state, Position target, PushMove& action) {
  attack_detail::generateLegalFor<AttackSquare>(player, state, target, action);
}

void generateAttackPinned(Player player, const state::NumEffectState& state, PushMove& action) {
  forPlayer(player, [&]<Player Q>() { AttackPinned<Q>::generate(state, action); });
}

}  // namespace kiv::move_generator
