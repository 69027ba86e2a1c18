// Prints the even-game position in CSA form, its consistency and its hash key.
#include <iostream>
#include <string>

#include "hash/hash_key.h"
#include "state/simple_state.h"
#include "support/program_input.h"

// Prints the position before checking it, so an inconsistent one can still be looked at; that case
// ends with status 1 and without the hash key. The program takes no arguments, and one given is a
// usage error.
int main(int argc, char** argv) {
  return kiv::tools::runProgram("initial_position", "usage: initial_position\n", argc, argv, [&] {
    if (argc > 1) throw kiv::tools::UsageError(std::string("unexpected argument ") + argv[1]);
    const kiv::state::SimpleState state(kiv::state::HIRATE);
    std::cout << state;
    if (!state.checkConsistency(true)) {
      std::cout << "inconsistent position" << std::endl;
      return 1;
    }
    std::cout << "hash key " << kiv::hash::HashKey(state) << std::endl;
    return 0;
  });
}
