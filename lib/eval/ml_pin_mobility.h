// Pinned pieces and the mobility of the long pieces.
#ifndef KIV_EVAL_ML_PIN_MOBILITY_H
#define KIV_EVAL_ML_PIN_MOBILITY_H

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

// Defended pinned pieces by line kind, kind, distance and the square in front.
class LongPieceToKing {
 public:
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static void setUp3(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);
};

// Pinned pieces by kind and offset from their king; filled only by the
// random set-up (the weights file has no block for it).
class Pin {
 public:
  static void setUp(const Weights& w, int stage);
  static StageValues eval(const state::NumEffectState& state, PieceMask blackPinned, PieceMask whitePinned);
};

class RookMobility {
 public:
  static void setUp(const Weights& w, int stage);
  static void setUpSum(const Weights& w);
  static void setUpX(const Weights& w);
  static void setUpY(const Weights& w);
  static void eval(const state::NumEffectState& state, StageValues& out);
  // File entries from 20 and rank entries from 36 of each stage are never read.
  static bool unreadX(unsigned index) { return index % 180 >= 20; }
  static bool unreadY(unsigned index) { return index % 324 >= 36; }
};

class BishopMobility {
 public:
  static void setUp(const Weights& w, int stage);
  static void setUp2(const Weights& w);
  static void eval(const state::NumEffectState& state, StageValues& out);
};

class LanceMobility {
 public:
  static void setUp(const Weights& w, int stage);
  static void eval(const state::NumEffectState& state, StageValues& out);
};

// Squares a long piece (32-39) may move to along direction slot `slot`
// of the state's mobility table, a capture included.
int longPieceReach(const state::NumEffectState& state, int num, int slot);

}  // namespace kiv::eval::ml

#endif
