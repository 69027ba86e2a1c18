// Pairs of a side's own unpromoted pieces around its own king in its camp.
#ifndef KIV_EVAL_ML_PIECE_PAIR_KING_H
#define KIV_EVAL_ML_PIECE_PAIR_KING_H

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

class PiecePairKing {
 public:
  static constexpr unsigned KINGS = 15, PIECES = 315, SIZE = KINGS * PIECES * PIECES;
  static void setUp(const Weights& w);
  // values[0] BLACK's value, values[1] WHITE's (the negated sum).
  static void eval(const state::NumEffectState& state, int values[2]);
  template <Player P>
  static void evalWithUpdate(const state::NumEffectState& state, Move moved, int values[2]);
  // The cells the setter overwrites (i > j) and the diagonal: never read.
  static bool unread(unsigned index) {
    const unsigned ij = index % (PIECES * PIECES);
    return ij / PIECES >= ij % PIECES;
  }
};

}  // namespace kiv::eval::ml

#endif
