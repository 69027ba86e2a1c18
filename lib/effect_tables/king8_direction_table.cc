/*
 * Precomputes, for each set of a king's neighbours, the union of the neighbours that do not touch
 * one of them. Adjacency comes from the king's effects, so ptypeTable must be built first.
 */
#include "effect_tables/king8_direction_table.h"

#include "core/startup.h"
#include "core/tables.h"

namespace kiv::effect {

StaticTableHolder<King8DirectionTable> king8DirectionTableHolder;

King8DirectionTable::King8DirectionTable() {
  static constexpr int values[8] = {17, 16, 15, 1, -1, -15, -16, -17};
  for (int i = 0; i < 8; ++i) offsets[i] = Offset(values[i]);
  const PtypeO king = newPtypeO(BLACK, KING);
  for (int i = 0; i < 8; ++i) {
    nonAdjacent[i].clear();
    for (int j = 0; j < 8; ++j) {
      // The king has no effect at difference zero, so i would otherwise be listed itself. Offset
      // 17 gets 15, -1, -15, -16 and -17.
      if (j == i) continue;
      // Difference of the two squares as file and rank steps.
      const int dx = offsets[i].dx() - offsets[j].dx(), dy = offsets[i].dy() - offsets[j].dy();
      if (ptypeTable.getEffect(king, relativeIndex(dx, dy)) == 0) nonAdjacent[i].push_back(offsets[j]);
    }
  }
  for (int pattern = 0; pattern < 256; ++pattern) {
    OffsetList& list = patternOffsets[pattern];
    list.clear();
    for (int i = 0; i < 8; ++i) {
      if (!((pattern >> i) & 1)) continue;
      // Each offset enters once, so eight slots suffice.
      for (const Offset o : nonAdjacent[i])
        if (!list.isMember(o)) list.push_back(o);
    }
  }
}

}  // namespace kiv::effect

KIV_STARTUP_STEP(KING8_DIRECTION_TABLE, [] { kiv::effect::king8DirectionTableHolder.build(); });
