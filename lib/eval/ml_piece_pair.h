// Pairs of pieces next to each other (the eight neighbours and the knight's
// jumps), weighted by the two kinds, their owners, how they stand and the
// file and rank where they stand. One int, the same in every stage.
#ifndef KIV_EVAL_ML_PIECE_PAIR_H
#define KIV_EVAL_ML_PIECE_PAIR_H

#include <cstdint>

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

class PiecePair {
 public:
  static constexpr int DIMENSION = 13296, DIRECTIONS = 12;
  // Square offsets of the twelve directions; direction d + 6 is the opposite of d.
  static const int offsets[DIRECTIONS];
  // [direction][anchor PtypeO + 16][partner PtypeO + 16]: +k for +w[k], -k for -w[k], 0 for nothing.
  using IndexTable = int16_t[DIRECTIONS][32][32];

  // Builds the direction map and the index tables, once per process.
  static void init();
  // Clears the weights no pair may use (w[0] and the pairs of one kind
  // with opposite owners).
  static void sanitize(Weights& w);
  // Folds the weights into the value tables used by the update.
  static void compile(const Weights& w);
  // Block 2: keeps a sanitized copy (weights()) and compiles it.
  static void setUp(const Weights& w);
  static const Weights& weights();

  static int eval(const state::NumEffectState& state, const Weights& w);
  static int eval(const state::NumEffectState& state) { return eval(state, weights()); }
  // The value after the move from the value before it.
  static int evalWithUpdate(const state::NumEffectState& after, Move moved, int previous);

  // Direction number of a square difference, -1 when it is none of the twelve.
  static int directionOf(int difference);
  // The signed plain, file and rank indexes of an anchor on file x, rank y
  // and a partner in direction d from it.
  static int plainIndex(int d, PtypeO anchor, PtypeO partner);
  static int xIndex(int x, int d, PtypeO anchor, PtypeO partner);
  static int yIndex(int y, int d, PtypeO anchor, PtypeO partner);
};

}  // namespace kiv::eval::ml

#endif
