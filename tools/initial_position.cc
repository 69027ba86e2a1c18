// Prints the even-game position in CSA form, its consistency and its hash key.
#include <iostream>

#include "hash/hash_key.h"
#include "state/simple_state.h"

int main() {
  const kiv::state::SimpleState state(kiv::state::HIRATE);
  std::cout << state;
  if (!state.checkConsistency(true)) {
    std::cout << "inconsistent position" << std::endl;
    return 1;
  }
  std::cout << "hash key " << kiv::hash::HashKey(state) << std::endl;
  return 0;
}
