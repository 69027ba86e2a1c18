/*
 * Numbers the board squares 1 to 81, file by file; index 0 gives 0 and other indices 255.
 */
#include "core/tables.h"

namespace kiv {

unsigned char SquareIndex81[Position::SIZE];

namespace {
struct SquareIndex81Builder {
  SquareIndex81Builder() {
    for (unsigned i = 0; i < Position::SIZE; ++i) SquareIndex81[i] = 255;
    SquareIndex81[0] = 0;
    // (7, 6) gets 6 * 9 + 6 = 60.
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) SquareIndex81[Position(x, y).index()] = static_cast<unsigned char>((x - 1) * 9 + y);
  }
} squareIndex81Builder __attribute__((init_priority(150)));
}  // namespace

}  // namespace kiv
