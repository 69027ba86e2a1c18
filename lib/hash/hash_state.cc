/*
 * Checks the key that HashState keeps through its moves against one summed afresh, and prints a
 * state with its key. The base state's own check runs first, then the key words are compared, then
 * BLACK's stand.
 */
#include "hash/hash_state.h"

#include <iostream>

namespace kiv::hash {

bool HashState<state::NumEffectState>::checkConsistency(bool showError) const {
  if (!state::NumEffectState::checkConsistency(showError)) {
    if (showError) std::cerr << "error before hash" << std::endl;
    return false;
  }
  // Summed from the position alone, so a wrong update in a move method shows up as a difference.
  const HashKey fresh(static_cast<const state::SimpleState&>(*this));
  static constexpr int order[6] = {4, 0, 1, 2, 3, 5};
  for (const int w : order) {
    if (fresh.word(w) != key.word(w)) {
      if (showError) std::cerr << "hash mismatch" << std::endl;
      return false;
    }
  }
  // A king in a hand (a mate problem's absent attacker) is not a hand piece.
  const PieceStand stand(BLACK, *this);
  if (stand.getFlags() != key.word(5)) {
    if (showError) std::cerr << "stand mismatch" << std::endl;
    return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& os, const HashState<state::NumEffectState>& s) {
  HashKey::print(os, s.hashKey());
  os << std::endl;
  return os << static_cast<const state::SimpleState&>(s);
}

}  // namespace kiv::hash
