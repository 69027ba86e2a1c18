// Weights with a different value in (nearly) every cell, for tests that work
// a term's value out from its index formulas, written in the test, and
// compare it with what the term computes. A wrong index then reads a wrong
// cell and shows, even where an update and a fresh evaluation share it.
#ifndef KIV_TESTS_EVAL_CELL_CHECK_H
#define KIV_TESTS_EVAL_CELL_CHECK_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/ml_weight_blocks.h"
#include "term_harness.h"

namespace kiv::test {

// Distinct within any 32003 consecutive cells of a block, and between
// neighbouring blocks; small enough that sums of many stay exact.
inline int cellValue(int block, unsigned i) {
  return static_cast<int>((i * 7919u + static_cast<unsigned>(block) * 31337u) % 32003u) - 16001;
}

inline const RawWeights& cellWeights() {
  static const RawWeights w(eval::ml::makeWeights(
      [](const eval::ml::WeightBlock& b, unsigned i) { return cellValue(b.number, i); }));
  return w;
}

class CellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { eval::ml::applyWeights(cellWeights().values()); }
  static int cell(int block, unsigned i) { return cellWeights().cell(block, i); }
  // Lane s from value s × n + i of one block.
  static eval::ml::StageValues thirds(int block, unsigned n, unsigned i) { return cellWeights().thirds(block, n, i); }
  // Lane s from the stage blocks first, first + 25, first + 50.
  static eval::ml::StageValues stages(int first, unsigned i) { return cellWeights().stageBlocks(first, i); }
};

// Coordinates as the owner sees the board (turned by 180 degrees for WHITE).
inline int ownX(Player owner, Position sq) { return owner == BLACK ? sq.x() : 10 - sq.x(); }
inline int ownY(Player owner, Position sq) { return owner == BLACK ? sq.y() : 10 - sq.y(); }
// Files 6 to 9 folded onto 4 to 1.
inline int folded(int x) { return x <= 5 ? x : 10 - x; }
inline int signOf(Player p) { return p == BLACK ? 1 : -1; }

// One small position of a term's table: pieces (Position() for a piece in
// hand) and the two kings; pieces not named stay out of the game.
struct CellCase {
  std::string name;
  std::vector<Placed> pieces;
  Position blackKing, whiteKing;
  state::NumEffectState state() const { return placedPosition(pieces, blackKing, whiteKing); }
};

}  // namespace kiv::test

#endif
