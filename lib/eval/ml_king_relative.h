// Pieces valued by where they stand relative to the two kings, and the
// pairs of opposite squares next to each king.
#ifndef KIV_EVAL_ML_KING_RELATIVE_H
#define KIV_EVAL_ML_KING_RELATIVE_H

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

class KingTableValue {
 public:
  static void setUp(const Weights& w, int stage);
  static StageValues eval(const state::NumEffectState& state);
  template <Player P>
  static StageValues evalWithUpdate(const state::NumEffectState& state, Move moved, const StageValues& old);
};

class NoSupport {
 public:
  static void setUp(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);
  // previous: both sides' attacked-piece masks before the move, BLACK first.
  static StageValues evalWithUpdate(const state::NumEffectState& state, Move moved, const PieceMask previous[2],
                                    const StageValues& old);
};

class PtypeYY {
 public:
  static void setUp(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);
  static StageValues evalWithUpdate(const state::NumEffectState& state, Move moved, const StageValues& old);
};

class King3Pieces {
 public:
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);
  static StageValues evalWithUpdate(const state::NumEffectState& state, Move moved, const StageValues& old);
};

}  // namespace kiv::eval::ml

#endif
