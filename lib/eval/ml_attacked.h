// Attacked pieces other than kings and unpromoted pawns: by kind, support,
// side to move and place against both kings, and by the kinds of their
// attackers. Each term is a pair: the value with BLACK to move, with WHITE
// to move.
#ifndef KIV_EVAL_ML_ATTACKED_H
#define KIV_EVAL_ML_ATTACKED_H

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

// Per player: the pieces on squares where that player has an effect,
// unpromoted pawns removed (kings may be in it).
using AttackedSets = PieceMask[2];
void computeAttackedSets(const state::NumEffectState& state, AttackedSets& out);

class NonPawnAttacked {
 public:
  static void setUp2(const Weights& w);  // 192 base weights
  static void setUp(const Weights& w);   // 58752, with the base folded in
  static void eval(const state::NumEffectState& state, StageValues out[2]);
  // `previous` holds the sets of the position before P's move.
  template <Player P>
  static void evalWithUpdate(const state::NumEffectState& after, Move moved, const AttackedSets& previous,
                             StageValues pair[2]);
};

// The opponent pieces that attacked each piece when it was last found attacked.
using AttackerRecord = PieceMask[40];

class NonPawnAttackedPtype {
 public:
  static void setUp(const Weights& w);  // 3072
  static void eval(const state::NumEffectState& state, AttackerRecord& attackers, StageValues out[2]);
  template <Player P>
  static void evalWithUpdate(const state::NumEffectState& after, Move moved, const AttackedSets& previous,
                             AttackerRecord& attackers, StageValues pair[2]);
};

}  // namespace kiv::eval::ml

#endif
