// For a BLACK piece standing at a given offset from a king: which of the
// king's eight neighbours it surely covers, and how its long lines run
// through the king's neighbourhood. Read by the king-liberty count of the
// fixed-depth checkmate search.
#ifndef KIV_EFFECT_TABLES_LONG_EFFECT_TABLE_H
#define KIV_EFFECT_TABLES_LONG_EFFECT_TABLE_H

#include <cstdint>
#include <iosfwd>

#include "core/basic_type.h"
#include "core/static_table.h"

namespace kiv {

// Byte 0: direction (seen from the king) of the nearest neighbour on the
// piece's line, 0 for none; bytes 1-3: one-bit neighbour masks of the
// neighbours on that line, nearest to the piece first.
struct LongEffect {
  int8_t offsetValue = 0;
  uint8_t masks[3] = {0, 0, 0};

  constexpr Offset offset() const { return Offset(offsetValue); }
  constexpr uint8_t mask(int i) const { return masks[i]; }
  constexpr bool empty() const { return offsetValue == 0; }
  constexpr bool operator==(const LongEffect&) const = default;
};
std::ostream& operator<<(std::ostream& os, const LongEffect& e);

class LongEffectTable {
 public:
  // Index: ptype, relative index of (king minus piece).
  uint8_t neighbourMask[PTYPE_SIZE][RELATIVE_INDEX_SIZE];
  LongEffect longEffects[PTYPE_SIZE][RELATIVE_INDEX_SIZE];
  // Second entry for a rook standing diagonally next to the king.
  LongEffect rookDiagonalEffects[RELATIVE_INDEX_SIZE];

  LongEffectTable();
  // Whether a BLACK piece of ptype p surely covers the neighbour n (neighbour
  // minus piece) of a king at k (king minus piece).
  static bool coversNeighbour(Ptype p, int ndx, int ndy, int kdx, int kdy);
  static LongEffect makeLongEffect(Ptype p, int kdx, int kdy);
};

namespace effect {
extern StaticTableHolder<LongEffectTable> longEffectTableHolder;
}
inline const LongEffectTable& longEffectTable() { return effect::longEffectTableHolder.table; }

}  // namespace kiv

#endif
