// Whether a piece of a given PtypeO reaches a target square or one of its
// eight neighbours from a given offset: by a step, or along a line whose
// first square in the target's 3x3 block is given.
#ifndef KIV_EFFECT_TABLES_REACH_TABLE_H
#define KIV_EFFECT_TABLES_REACH_TABLE_H

#include "core/basic_type.h"
#include "core/static_table.h"

namespace kiv::effect {

struct ReachEntry {
  bool direct;          // a step lands in the target's 3x3 block
  Offset longOffset;    // piece to the first square of a line in that block, 0 for none
};

class ReachTable {
 public:
  // Row PtypeO + 16 (WHITE rows first), relative index of (target minus piece).
  ReachEntry entries[PTYPEO_SIZE][RELATIVE_INDEX_SIZE];

  ReachTable();
  void fill(Player p);
  const ReachEntry& entry(PtypeO o, int relative) const { return entries[ptypeOIndex(o)][relative]; }
  const ReachEntry& entry(PtypeO o, Position from, Position target) const {
    return entries[ptypeOIndex(o)][relativeIndex(from, target)];
  }
};

extern StaticTableHolder<ReachTable> reachTableHolder;
inline const ReachTable& reachTable() { return reachTableHolder.table; }

}  // namespace kiv::effect

#endif
