/*
 * Prints a move list on one line, a space before each move.
 */
#include "container/move_vector.h"

#include <ostream>

namespace kiv {

std::ostream& operator<<(std::ostream& os, const MoveVector& moves) {
  os << "MoveVector";
  for (Move m : moves) os << " " << m;
  return os << std::endl;
}

}  // namespace kiv
