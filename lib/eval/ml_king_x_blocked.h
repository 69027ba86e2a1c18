// How hemmed in each king is sideways, and the open squares next to a king
// in its back-rank corner.
#ifndef KIV_EVAL_ML_KING_X_BLOCKED_H
#define KIV_EVAL_ML_KING_X_BLOCKED_H

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

// A column next to the king is closed.
class KingXBlocked {
  static StageValues table_[10];
  friend class KingXBlockedSlots;

 public:
  static void setUp(const Weights& w, int stage);
  // BLACK's king's part, then WHITE's king's part (negated).
  static void eval(const state::NumEffectState& state, StageValues out[2]);
  // Refreshes the per-king slots (KingXBlocked + KingXBlockedY +
  // KingXBothBlocked) of the kings near which the move changed something.
  static void evalWithUpdate(const state::NumEffectState& state, Move moved, StageValues values[2]);
};

class KingXBlockedY {
  static StageValues table_[90];
  friend class KingXBlockedSlots;

 public:
  static void setUp(const Weights& w, int stage);
  static void eval(const state::NumEffectState& state, StageValues out[2]);
};

class KingXBothBlocked {
  static StageValues first_[5];
  static StageValues second_[45];
  friend class KingXBlockedSlots;

 public:
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static void eval(const state::NumEffectState& state, StageValues out[2]);
};

class KingXBlockedSide {
  static StageValues first_[80];
  static StageValues second_[720];

 public:
  static void setUp(const Weights& w);
  // Copies its block and folds the first table into it.
  static void setUp2(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);
};

class AnagumaEmpty {
  static StageValues table_[4];

 public:
  static void setUp(const Weights& w, int stage);
  static StageValues eval(const state::NumEffectState& state);
  static bool unread(unsigned index) { return index == 0; }
};

}  // namespace kiv::eval::ml

#endif
