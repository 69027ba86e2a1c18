#include "progress/ptype_progress.h"

#include "core/startup.h"

namespace kiv::progress {

PtypeProgressTable ptypeProgressTable;

void PtypeProgressTable::build() {
  static const int values[PTYPE_SIZE] = {0, 0, 2, 5, 5, 7, 7, 10, 15, 8, 2, 5, 5, 7, 7, 10};
  for (int t = 0; t < PTYPE_SIZE; ++t) progress[t] = values[t];
}

}  // namespace kiv::progress

KIV_STARTUP_STEP(PTYPE_PROGRESS_TABLE, [] { kiv::progress::ptypeProgressTable.build(); });
