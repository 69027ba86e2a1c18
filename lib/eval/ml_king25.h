// Terms over the 5 by 5 area around each king and the king's lines.
#ifndef KIV_EVAL_ML_KING25_H
#define KIV_EVAL_ML_KING25_H

#include <cstdint>

#include "core/board_mask.h"
#include "eval/ml_weights.h"

namespace kiv::eval::ml {

// What the king-area terms read of one king's area.
struct King25Info {
  PieceMask effectPieces;  // union of the area's effect sets (masked by readers)
  PieceMask supportedAttackers;
  int attackEffect = 0, attackPieces = 0;
  int defenseEffect = 0, defensePieces = 0;
  int supportedAttackPieces = 0;
  int attackedMasks[5] = {31, 31, 31, 31, 31};
  int freeMasks[5] = {0, 0, 0, 0, 0};
  bool operator==(const King25Info&) const = default;
};

// The squares whose pieces or effects the move just made changed: the
// changed effects of both players, the destination and the origin.
BoardMask changedSquares(const state::NumEffectState& after, Move moved);

class King25Effect {
 public:
  // Fills `out` for the king of P (attacker alt(P)).
  template <Player P>
  static void countEffectAndPieces(const state::NumEffectState& state, King25Info& out);
  // Refills the records whose area or support relation the move changed
  // (changed: as changedSquares gives it); refreshed[i] tells which (BLACK first).
  static void updateInfo(const state::NumEffectState& state, const BoardMask& changed, King25Info info[2],
                         bool refreshed[2]);

  static void setUp(const Weights& w);
  static void setUpY(const Weights& w);
  static void setUpDefense(const Weights& w, int stage);
  static void setUpDefenseY(const Weights& w, int stage);
  static void setUp2(const Weights& w);
  static void setUp2Y(const Weights& w);
  static void setUp3(const Weights& w);
  static void setUp3Y(const Weights& w);
  struct Value {
    int integer = 0;
    StageValues stages;
    bool operator==(const Value&) const = default;
  };
  static Value eval(const state::NumEffectState& state, const King25Info& black, const King25Info& white);
};

class King25EffectEach {
 public:
  // The table entry each square of a king's area added, by its place in
  // the area ((dx + 2) * 5 + dy + 2 from the king), with the king's square:
  // a move then replaces the entries of the squares it changed only.
  struct Cells {
    Position king;
    uint16_t cells[25];
  };
  template <int Stage>
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static void setUp3(const Weights& w);
  // out[0] BLACK's king, out[1] minus WHITE's king.
  static void eval(const state::NumEffectState& state, StageValues out[2], Cells cells[2]);
  static void eval(const state::NumEffectState& state, StageValues out[2]);
  // changed: as changedSquares gives it.
  static void evalWithUpdate(const state::NumEffectState& state, const BoardMask& changed, StageValues out[2],
                             Cells cells[2]);
};

class KingMobility {
 public:
  static void setUp(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);
  // Step sums below 8 or above 40 (less 8) cannot occur.
  static bool unread(unsigned index) {
    const unsigned d = index % 2925 / 45;
    return d < 8 || d > 40;
  }
};

class KingMobilityWithRookBishop {
 public:
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static void setUp3(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);
};

class King25EffectFilePair {
 public:
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static void setUp3(const Weights& w);
  template <Player P>
  static StageValues eval(const state::NumEffectState& state, const King25Info& info);
};

class King25EffectCountCombination {
 public:
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static void setUp3(const Weights& w);
  static StageValues eval(const state::NumEffectState& state, const King25Info& black, const King25Info& white);
};

class King25PieceCount {
 public:
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static StageValues eval(const state::NumEffectState& state, const King25Info& black, const King25Info& white);
};

class King25PieceEffect {
 public:
  static void setUp(const Weights& w);
  static void setUp2(const Weights& w);
  static StageValues eval(const state::NumEffectState& state, const King25Info& black, const King25Info& white);
};

}  // namespace kiv::eval::ml

#endif
