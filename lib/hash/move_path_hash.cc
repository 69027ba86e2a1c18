/*
 * Fills the table whose entries MovePathHash adds for each move, and prints a path hash. The
 * startup step at the end builds the table, so it must run before paths are pushed.
 */
#include "hash/move_path_hash.h"

#include <ios>
#include <ostream>

#include "core/startup.h"
#include "misc/random.h"

namespace kiv::search {

StaticTableHolder<MovePathHashTable> movePathHashTableHolder;

MovePathHashTable::MovePathHashTable() {
  for (int depth = 0; depth < DEPTH_SIZE; ++depth)
    for (unsigned square = 0; square < Position::SIZE; ++square)
      for (int t = 0; t < PTYPE_SIZE; ++t) {
        const uint64_t high = static_cast<uint32_t>(misc::random());
        const uint64_t low = static_cast<uint32_t>(misc::random());
        // With even entries, each push flips bit 0 through its added 1.
        values[depth][square][t] = (high << 32) | (low & ~uint64_t(1));
      }
}

std::ostream& operator<<(std::ostream& os, const MovePathHash& h) {
  return os << std::hex << h.value << std::dec << " " << h.depth;
}

}  // namespace kiv::search

KIV_STARTUP_STEP(MOVE_PATH_HASH_TABLE, [] { kiv::search::movePathHashTableHolder.build(); });
