/*
 * Adds up signed piece values once, in the constructor, and gives the shared threat search a plain
 * capture value as its measure.
 */
#include "eval/material_eval.h"

#include <cstdlib>

#include "core/piece_value_table.h"
#include "eval/threats.h"

namespace kiv::eval {

MaterialEval::MaterialEval(const state::SimpleState& state) : value_(0) {
  // A piece in hand takes its type from its number and its side from the stand; one on the board
  // counts with its current type and owner.
  for (int n = 0; n < 40; ++n) {
    if (!state.usedMask().test(n)) continue;
    if (state.standMask(BLACK).test(n))
      value_ += pieceValue(newPtypeO(BLACK, PieceNumberPtypeTable[n]));
    else if (state.standMask(WHITE).test(n))
      value_ += pieceValue(newPtypeO(WHITE, PieceNumberPtypeTable[n]));
    else
      value_ += pieceValue(state.pieceOf(n).ptypeO());
  }
}

void MaterialEval::findThreats(const state::NumEffectState& state, Position square, PtypeO attacker,
                               PieceVector& out) {
  findThreatsWith(state, square, attacker, out, [](PtypeO o) { return std::abs(captureValue(o)); });
}

}  // namespace kiv::eval
