// The plain material sum of a position, BLACK's view.
#ifndef KIV_EVAL_MATERIAL_EVAL_H
#define KIV_EVAL_MATERIAL_EVAL_H

#include "container/piece_vector.h"
#include "state/num_effect_state.h"

namespace kiv::eval {

class MaterialEval {
  int value_;

 public:
  explicit MaterialEval(const state::SimpleState& state);
  int value() const { return value_; }
  // Targets measured by the absolute capture value.
  static void findThreats(const state::NumEffectState& state, Position square, PtypeO attacker, PieceVector& out);
};

}  // namespace kiv::eval

#endif
