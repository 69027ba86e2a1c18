// The endgame term: every piece valued by its square against the enemy
// king (attack table) and against its own king (defence table), counting
// the better of the two for its owner. Two sums, BLACK's pieces then
// WHITE's (negative).
#ifndef KIV_EVAL_ENDGAME_EVAL_H
#define KIV_EVAL_ENDGAME_EVAL_H

#include <cstdint>

#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::eval {

class EndgameEval {
 public:
  // [king square][king owner index][piece square, 0 in hand][Ptype]
  using Table = int32_t[Position::SIZE][2][Position::SIZE][PTYPE_SIZE];
  static Table attackTable;
  static Table defenseTable;
  static const int attackWeights[19][9];
  static const int defenseWeights[19][9];
  static const int kingRankBonus[10];  // by the rank of a BLACK king, 1 to 9

  int values[2];

  EndgameEval() : values{0, 0} {}
  explicit EndgameEval(const state::NumEffectState& state);

  static void setUpAttackTable(Table& table);
  static void setUpDefenseTable(Table& table);
  static void scaleGoldLike(Table& table, Player kingOwner, Position king, Position square);
  static void scaleAllButKing(Table& table, Player kingOwner, Position king, Position square);

  int value() const { return values[0] + values[1]; }
  // One piece of `o` on `square` (0: in hand) with the kings on their
  // squares; a lookup against a king that is not on the board counts 0.
  static int valueOf(Position blackKing, Position whiteKing, PtypeO o, Position square);
  static int valueOf(Piece blackKing, Piece whiteKing, PtypeO o, Position square) {
    return valueOf(blackKing.square(), whiteKing.square(), o, square);
  }
  // On the state after the move.
  void update(const state::NumEffectState& after, Move move);
  // On the state before the move: the total after it.
  int valueAfterMove(const state::NumEffectState& state, Move move) const;
  static void valuesAfterKingMove(int out[2], const state::NumEffectState& state, Position from, Position to);
  static void valuesAfterKingCapture(int out[2], const state::NumEffectState& state, Position from, Position to,
                                     Piece captured);
  // out[n]: the value of piece n; unused numbers 0.
  static void valuesBySquare(const state::SimpleState& state, int out[40]);
  bool operator==(const EndgameEval&) const = default;

 private:
  static void sums(int out[2], const state::SimpleState& state, Position blackKing, Position whiteKing,
                   int movedNumber, Position movedTo, int capturedNumber);
};

}  // namespace kiv::eval

#endif
