// Random values behind the hash of the sequence of moves played from a
// search root (as opposed to the position reached).
#ifndef KIV_SEARCH_MOVE_PATH_HASH_H
#define KIV_SEARCH_MOVE_PATH_HASH_H

#include <cstdint>
#include <iosfwd>

#include "core/basic_type.h"
#include "core/static_table.h"

namespace kiv::search {

class MovePathHashTable {
 public:
  static constexpr int DEPTH_SIZE = 256;
  // Indexed by path depth (0-255), square (0 for none) and Ptype; every
  // value has bit 0 clear.
  uint64_t values[DEPTH_SIZE][Position::SIZE][PTYPE_SIZE];

  // Draws 2 x 2,097,152 values from kiv::misc::random.
  MovePathHashTable();
  uint64_t value(int depth, Position square, Ptype t) const { return values[depth][square.index()][t]; }
  uint64_t value(int depth, unsigned square, int t) const { return values[depth][square][t]; }
};

extern StaticTableHolder<MovePathHashTable> movePathHashTableHolder;
inline const MovePathHashTable& movePathHashTable() { return movePathHashTableHolder.table; }

// The path value and the number of moves from the root.
struct MovePathHash {
  uint64_t value = 0;
  int32_t depth = 0;
  constexpr bool operator==(const MovePathHash&) const = default;
  // This path := source advanced by m (the table row of depth mod 256).
  void pushMove(const MovePathHash& source, Move m) {
    const MovePathHashTable& t = movePathHashTable();
    const int d = source.depth & (MovePathHashTable::DEPTH_SIZE - 1);
    const Ptype before = m.isPromotion() ? unpromote(m.ptype()) : m.ptype();
    value = source.value + 1 + t.value(d, m.to(), m.ptype()) + t.value(d, m.from(), before);
    depth = source.depth + 1;
  }
};
std::ostream& operator<<(std::ostream& os, const MovePathHash& h);

}  // namespace kiv::search

#endif
