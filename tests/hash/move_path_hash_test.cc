/*
 * Pins the move-path random table to its place in the generator's sequence and checks the printed
 * form of a path hash.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "misc/random.h"
#include "hash/move_path_hash.h"

namespace kiv::search {
namespace {

TEST(MovePathHashTable, DrawsFollowThePositionHashTable) {
  // The position-hash random table takes the first 40,800 draws.
  misc::MT11213B engine;
  engine.discard(40800);
  const auto& table = movePathHashTable();
  for (int t = 0; t < 4; ++t) {
    // Each value takes two draws, high half first; declarators are initialised in order.
    const uint64_t high = engine(), low = engine();
    EXPECT_EQ(table.value(0, 0u, t), (high << 32) | (low & ~uint64_t(1))) << t;
  }
  bool allEven = true;
  for (int d = 0; d < MovePathHashTable::DEPTH_SIZE; ++d)
    for (unsigned s = 0; s < Position::SIZE; ++s)
      for (int t = 0; t < PTYPE_SIZE; ++t) allEven &= (table.values[d][s][t] & 1) == 0;
  EXPECT_TRUE(allEven);
  EXPECT_NE(table.value(255, 255u, 15), 0u);
}

TEST(MovePathHash, Printer) {
  std::ostringstream os;
  // The depth prints as ff, yet the following 10 must stay decimal.
  os << MovePathHash{255, 3} << " " << 10;
  EXPECT_EQ(os.str(), "ff 3 10");
}

}  // namespace
}  // namespace kiv::search
