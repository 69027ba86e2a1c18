// Terms over the pieces in hand: per piece, per count, by side to move, by
// the kings' ranks, and over the whole content of a hand.
#ifndef KIV_EVAL_ML_PIECE_STAND_H
#define KIV_EVAL_ML_PIECE_STAND_H

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

class PieceStandValue {
  static StageValues table_[40];

 public:
  static void setUp(const Weights& w, int stage);
  static StageValues eval(const state::NumEffectState& state);
  // The kings' piece numbers have no entry.
  static bool unread(unsigned index) { return index % 40 == 30 || index % 40 == 31; }
  // The core's update of its slot after a move of P.
  template <Player P>
  static void evalWithUpdate(const state::NumEffectState& state, Move moved, StageValues& value);
};

class StandExceptPawn {
  static StageValues table_[21];

 public:
  static void setUp(const Weights& w, int stage);
  static StageValues eval(int blackCount, int whiteCount) { return table_[blackCount] - table_[whiteCount]; }
  // Rooks, bishops, golds, silvers, knights and lances in p's hand.
  static int count(const state::NumEffectState& state, Player p);
};

class PieceStandTurn {
  static StageValues notToMove_[22];
  static StageValues toMove_[22];

 public:
  static void setUp(const Weights& w);
  static bool unread(unsigned index) { return index % 22 == 12 || index % 22 == 13; }
  // out[0] for BLACK to move, out[1] for WHITE to move.
  static void eval(const state::NumEffectState& state, StageValues out[2]);
  template <Player P>
  static void evalWithUpdate(const state::NumEffectState& state, Move moved, StageValues out[2]);
};

class PieceStandY {
 public:
  static void setUp(const Weights& w);
  static bool unread(unsigned index) { return PieceStandValue::unread(index); }
  static StageValues eval(const state::NumEffectState& state);
  template <Player P>
  static StageValues evalWithUpdate(const state::NumEffectState& state, Move moved, const StageValues& old);
};

// Whether P's king counts as threatened for the combination term: drop or
// move targets next to it, or a knight check square it cannot cover.
bool kingThreatened(const state::NumEffectState& state, Player king);

class PieceStandCombination {
 public:
  static constexpr unsigned SIZE = 5625;
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static StageValues eval(const state::NumEffectState& state, bool blackThreatened, bool whiteThreatened);
  static StageValues evalWithUpdate(const state::NumEffectState& state, Move moved, const StageValues& old,
                                    const bool before[2], const bool after[2]);
  // ((((bishop*3 + rook)*5 + gold)*5 + silver)*5 + knight)*5 + lance.
  static int combinationIndex(const state::NumEffectState& state, Player p);
};

class PieceStandCombinationBoth {
  static StageValues table_[16384];

 public:
  static void setUp(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);
  // Entries whose WHITE mask is not below the BLACK mask come from elsewhere.
  static bool unread(unsigned index) {
    const unsigned e = index % 16384;
    return (e & 127) >= (e >> 7);
  }
};

}  // namespace kiv::eval::ml

#endif
