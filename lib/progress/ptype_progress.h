#ifndef KIV_PROGRESS_PTYPE_PROGRESS_H
#define KIV_PROGRESS_PTYPE_PROGRESS_H

#include "core/basic_type.h"

namespace kiv::progress {

// Progress value of each piece type.
struct PtypeProgressTable {
  int progress[PTYPE_SIZE];
  void build();
  int get(Ptype t) const { return progress[t]; }
};
extern PtypeProgressTable ptypeProgressTable;

}  // namespace kiv::progress

#endif
