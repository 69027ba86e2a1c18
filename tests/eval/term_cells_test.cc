// The king-area, hand, pin and mobility terms against their index formulas,
// worked out here cell by cell from the weights (see cell_check.h), with
// effects counted on the board by brute force.
#include <gtest/gtest.h>

#include <array>

#include "cell_check.h"
#include "eval/ml_king25.h"
#include "eval/ml_king_relative.h"
#include "eval/ml_king_x_blocked.h"
#include "eval/ml_piece_pair_king.h"
#include "eval/ml_piece_stand.h"
#include "eval/ml_pin_mobility.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using test::attacked;
using test::attackers;
using test::cellWeights;
using test::effectFrom;
using test::folded;

StageValues thirds(int block, unsigned n, unsigned i) { return cellWeights().thirds(block, n, i); }
StageValues stages(int first, unsigned i) { return cellWeights().stageBlocks(first, i); }

class TermCells : public test::CellTest {};

// A king seen from its owner: file X, rank Y, and the board square of an
// owner-frame square (the board turned by 180 degrees for WHITE).
struct OwnKing {
  Player p;
  Position k;
  int X, Y;
  OwnKing(const NumEffectState& s, Player owner)
      : p(owner), k(s.kingSquare(owner)), X(test::ownX(owner, k)), Y(test::ownY(owner, k)) {}
  Position board(int x, int y) const { return p == BLACK ? Position(x, y) : Position(10 - x, 10 - y); }
  bool onBoard(int x, int y) const { return test::bruteOnBoard(x, y); }
};

std::array<StageValues, 2> bySign(const StageValues& black, const StageValues& white) { return {black, -white}; }

// ---------------------------------------------------------- king X blocked
// Neighbour (dx, dy) of the king in its owner's frame (dx > 0 to the left,
// dy < 0 up) is blocked: off the board, the owner's piece, or attacked.
bool blocked(const NumEffectState& s, const OwnKing& k, int dx, int dy) {
  const int x = k.X + dx, y = k.Y + dy;
  if (!k.onBoard(x, y)) return true;
  const Position sq = k.board(x, y);
  const Piece q = s.pieceAt(sq);
  return (q.isPiece() && q.owner() == k.p) || attacked(s, sq, alt(k.p));
}
bool leftClosed(const NumEffectState& s, const OwnKing& k) {
  return blocked(s, k, 1, -1) && blocked(s, k, 1, 0) && blocked(s, k, 1, 1);
}
bool rightClosed(const NumEffectState& s, const OwnKing& k) {
  return blocked(s, k, -1, -1) && blocked(s, k, -1, 0) && blocked(s, k, -1, 1);
}
int foldedFromZero(int X) { return std::min(X - 1, 9 - X); }

// KingXBlocked + KingXBlockedY + KingXBothBlocked of one king, its owner's view.
StageValues kingXPart(const NumEffectState& s, Player p) {
  const OwnKing k(s, p);
  const int f = foldedFromZero(k.X);
  const bool left = leftClosed(s, k), right = rightClosed(s, k);
  const bool centre = k.X <= 5 ? left : right, edge = k.X <= 5 ? right : left;
  StageValues v;
  if (centre) v += stages(17, f) + stages(18, 9 * f + k.Y - 1);
  if (edge) v += stages(17, 5 + f) + stages(18, 9 * (5 + f) + k.Y - 1);
  if (left && right) v += thirds(117, 5, f) + thirds(118, 45, 5 * (k.Y - 1) + f);
  return v;
}

StageValues blockedSidePart(const NumEffectState& s, Player p) {
  const OwnKing k(s, p);
  const int f = foldedFromZero(k.X);
  auto entry = [&](int case_) {
    return thirds(127, 720, 45 * case_ + 5 * (k.Y - 1) + f) + thirds(126, 80, 5 * case_ + f);
  };
  StageValues v;
  if (leftClosed(s, k))
    v += entry(8 * blocked(s, k, -1, 0) + 4 * blocked(s, k, -1, -1) + 2 * blocked(s, k, 0, -1) + (k.X <= 5));
  if (rightClosed(s, k))
    v += entry(8 * blocked(s, k, 1, 0) + 4 * blocked(s, k, 1, -1) + 2 * blocked(s, k, 0, -1) + (k.X >= 6));
  return v;
}

StageValues anagumaPart(const NumEffectState& s, Player p) {
  const OwnKing k(s, p);
  if (k.Y != 9 || (k.X != 1 && k.X != 9)) return {};
  const int inner = k.X == 1 ? 2 : 8;
  auto empty = [&](int x, int y) { return s.pieceAt(k.board(x, y)).isEmpty(); };
  StageValues v;
  if (empty(k.X, 8)) v += stages(22, 2);
  if (empty(inner, 8)) v += stages(22, 3);
  if (empty(inner, 9)) v += stages(22, 1);
  return v;
}

TEST_F(TermCells, KingXBlockedAndAnagumaTerms) {
  test::compareOverPositions(
      "KingXBlocked + KingXBlockedY + KingXBothBlocked",
      [](const NumEffectState& s) { return bySign(kingXPart(s, BLACK), kingXPart(s, WHITE)); },
      [](const NumEffectState& s) {
        std::array<StageValues, 2> both, blocked, y;
        KingXBothBlocked::eval(s, both.data());
        KingXBlocked::eval(s, blocked.data());
        KingXBlockedY::eval(s, y.data());
        return std::array<StageValues, 2>{both[0] + blocked[0] + y[0], both[1] + blocked[1] + y[1]};
      });
  test::compareOverPositions(
      "KingXBlockedSide",
      [](const NumEffectState& s) { return blockedSidePart(s, BLACK) - blockedSidePart(s, WHITE); },
      [](const NumEffectState& s) { return KingXBlockedSide::eval(s); });
  test::compareOverPositions(
      "AnagumaEmpty", [](const NumEffectState& s) { return anagumaPart(s, BLACK) - anagumaPart(s, WHITE); },
      [](const NumEffectState& s) { return AnagumaEmpty::eval(s); });
}

}  // namespace
}  // namespace kiv::eval::ml
