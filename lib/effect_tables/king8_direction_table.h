// The eight neighbours of a king, for each the neighbours not next to it,
// and for each pattern of neighbours the union of those lists. Read by the
// send-off square query.
#ifndef KIV_EFFECT_TABLES_KING8_DIRECTION_TABLE_H
#define KIV_EFFECT_TABLES_KING8_DIRECTION_TABLE_H

#include "container/bounded_vector.h"
#include "core/basic_type.h"
#include "core/static_table.h"

namespace kiv::effect {

class King8DirectionTable {
 public:
  using OffsetList = container::BoundedVector<Offset, 8>;
  // +17 (DL), +16 (L), +15 (UL), +1 (D), -1 (U), -15 (DR), -16 (R), -17 (UR).
  Offset offsets[8];
  OffsetList nonAdjacent[8];
  // Bit i of a pattern stands for offsets[i].
  OffsetList patternOffsets[256];

  King8DirectionTable();
};

extern StaticTableHolder<King8DirectionTable> king8DirectionTableHolder;
inline const King8DirectionTable& king8DirectionTable() { return king8DirectionTableHolder.table; }

}  // namespace kiv::effect

#endif
