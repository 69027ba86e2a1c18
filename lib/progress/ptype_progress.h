#ifndef KIV_PROGRESS_PTYPE_PROGRESS_H
#define KIV_PROGRESS_PTYPE_PROGRESS_H

#include <iosfwd>

#include "core/basic_type.h"

namespace kiv::state {
class NumEffectState;
}

namespace kiv::progress {

// Progress value of each piece type, and of each piece by where it stands:
// more the farther it has advanced, twice its type's value in hand.
struct PtypeProgressTable {
  int progress[PTYPE_SIZE];
  int placement[PTYPEO_SIZE][Position::SIZE];  // by PtypeO + 16 and square (0: in hand)
  void build();
  int get(Ptype t) const { return progress[t]; }
};
extern PtypeProgressTable ptypeProgressTable;

// The sum of the placement values of the 40 pieces.
class PtypeProgress {
  int value_;

 public:
  explicit PtypeProgress(const state::NumEffectState& state);
  int value() const { return value_; }
};
// "progress " and the value.
std::ostream& operator<<(std::ostream& os, const PtypeProgress& p);

}  // namespace kiv::progress

#endif
