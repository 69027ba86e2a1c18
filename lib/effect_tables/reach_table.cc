/*
 * Builds at startup a table telling whether a piece can get into the 3x3 block around a target, by
 * one step or along a line. The constructor zeroes the entries and fills BLACK's and WHITE's rows
 * from the same move directions, turned by the player's sign. No board is consulted, so pieces
 * standing in between do not count.
 */
#include "effect_tables/reach_table.h"

#include <cstdlib>
#include <cstring>

#include "core/startup.h"
#include "core/tables.h"

namespace kiv::effect {

StaticTableHolder<ReachTable> reachTableHolder;

namespace {
constexpr bool within3x3(int dx, int dy) { return std::abs(dx) <= 1 && std::abs(dy) <= 1; }
}  // namespace

ReachTable::ReachTable() {
  std::memset(static_cast<void*>(entries), 0, sizeof(entries));
  fill(BLACK);
  fill(WHITE);
}

void ReachTable::fill(Player player) {
  const int s = sign(player);
  for (int t = PPAWN; t <= ROOK; ++t) {
    const Ptype p = static_cast<Ptype>(t);
    const uint32_t dirs = ptypeTable.moveDirections[p];
    ReachEntry* row = entries[ptypeOIndex(newPtypeO(player, p))];
    for (int dx = -8; dx <= 8; ++dx) {
      for (int dy = -8; dy <= 8; ++dy) {
        ReachEntry& e = row[relativeIndex(dx, dy)];
        e.direct = false;
        e.longOffset = Offset_ZERO;
        for (int j = 0; j < DIRECTION_SIZE; ++j) {
          if (!((dirs >> j) & 1)) continue;
          const Direction d = static_cast<Direction>(j);
          if (within3x3(s * directionDx(d) - dx, s * directionDy(d) - dy)) {
            e.direct = true;
            break;
          }
        }
        // The first long direction whose ray meets the block ends the search, and k rises from 1,
        // so the square nearest the piece is kept. A rook with the target at (3, 1) misses with k
        // = 1 and stores (2, 0).
        for (int j = LONG_DIRECTION_MIN; j <= LONG_DIRECTION_MAX && e.longOffset.zero(); ++j) {
          if (!((dirs >> j) & 1)) continue;
          const Direction d = static_cast<Direction>(j);
          const int ux = s * directionDx(d), uy = s * directionDy(d);
          for (int k = 1; k <= 8; ++k) {
            if (within3x3(k * ux - dx, k * uy - dy)) {
              e.longOffset = Offset(k * ux, k * uy);
              break;
            }
          }
        }
      }
    }
  }
}

}  // namespace kiv::effect

KIV_STARTUP_STEP(REACH_TABLE, [] { kiv::effect::reachTableHolder.build(); });
