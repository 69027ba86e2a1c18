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
// Bit 0 of value is the side to move (1 for WHITE); every move or pass
// adds 1 and its table entries of the row depth & 255.
struct MovePathHash {
  uint64_t value = 0;
  int32_t depth = 0;
  constexpr bool operator==(const MovePathHash&) const = default;

  void pushMove(Move m) {
    const MovePathHashTable& t = movePathHashTable();
    const int d = depth & 255;
    value += 1 + t.value(d, m.to().index(), m.ptype()) + t.value(d, m.from().index(), m.oldPtype());
    ++depth;
  }
  void pushPass() {
    value += 1 + 2 * movePathHashTable().value(depth & 255, 0u, 0);
    ++depth;
  }
  void popPass() {
    --depth;
    value -= 1 + 2 * movePathHashTable().value(depth & 255, 0u, 0);
  }
  // This path := source advanced by m.
  void pushMove(const MovePathHash& source, Move m) {
    *this = source;
    pushMove(m);
  }
};
std::ostream& operator<<(std::ostream& os, const MovePathHash& h);

}  // namespace kiv::search

#endif
