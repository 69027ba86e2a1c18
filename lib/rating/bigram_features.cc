/*
 * Pairs a move with one earlier move by where both land within two squares of the opponent king,
 * plus a coarse band for that king's file or rank. The static index() does the work: a feature
 * compares the result with its own number, and the group returns it as the position of the
 * matching feature. The nested loops of the group's constructor therefore have to push in the
 * order index() counts.
 */
#include "rating/bigram_features.h"

#include <cstdlib>

namespace kiv::rating {

BigramAttack::BigramAttack(int dx1, int dy1, int dx2, int dy2, int kingIndex, bool same, bool file)
    : Feature(name(dx1, dy1, dx2, dy2, kingIndex, same, file)),
      featureIndex((dx1 + 2) * 625 + (dy1 + 2) * 125 + (dx2 + 2) * 25 + (dy2 + 2) * 5 + kingIndex),
      sameSide(same),
      byFile(file) {}

std::string BigramAttack::name(int dx1, int dy1, int dx2, int dy2, int kingIndex, bool same, bool file) {
  return "BA(" + std::to_string(dx1) + "," + std::to_string(dy1) + ")(" + std::to_string(dx2) + "," +
         std::to_string(dy2) + ")" + (same ? "=" : "!") + (file ? "X" : "Y") + std::to_string(kingIndex);
}

int BigramAttack::index(const NumEffectState& state, Move move, const RatingContext& context, bool same, bool file) {
  const int b = same ? 1 : 0;
  // Needs three history entries, or four for the mover's own earlier move. The cast to int keeps a
  // short history from wrapping around below zero.
  if (static_cast<int>(context.history.size()) - 2 < b + 1) return -1;
  const Move earlier = context.lastMove(static_cast<size_t>(1 + b));
  if (earlier.to().isPieceStand()) return -1;
  const Position king = state.kingSquare(alt(state.turn()));
  if (!king.isOnBoard()) return -1;
  const Position e = earlier.to(), t = move.to();
  const int dx1 = e.x() - king.x();
  int dy1 = e.y() - king.y();
  if (std::abs(dx1) > 2 || std::abs(dy1) > 2) return -1;
  // Each rank distance is turned to the view of the player who made that move, so the two signs
  // are flipped independently.
  if (earlier.player() == WHITE) dy1 = -dy1;
  const int dx2 = t.x() - king.x();
  int dy2 = t.y() - king.y();
  if (std::abs(dx2) > 2 || std::abs(dy2) > 2) return -1;
  if (move.player() == WHITE) dy2 = -dy2;
  const int v = file ? king.x() : king.yForBlack(move.player());
  // Five bands: 1 and 2 give 0 and 1, 3 to 7 share 2, 8 and 9 give 3 and 4.
  const int kingIndex = v <= 3 ? v - 1 : v <= 7 ? 2 : v - 5;
  // Same number as in the constructor: distances (1,0) and (0,-1) with band 2 give (25 * 17 + 11)
  // * 5 + 2 = 2182.
  return (25 * (5 * dx1 + dy1 + 12) + 5 * dx2 + dy2 + 12) * 5 + kingIndex;
}

bool BigramAttack::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  return index(state, move, context, sameSide, byFile) == featureIndex;
}

std::string BigramAttackGroup::name(bool same, bool file) {
  return std::string("BigramA") + (same ? "=" : "!") + (file ? "X" : "Y");
}

BigramAttackGroup::BigramAttackGroup(bool same, bool file) : TopGroup(name(same, file)), sameSide(same), byFile(file) {
  for (int dx1 = -2; dx1 <= 2; ++dx1)
    for (int dy1 = -2; dy1 <= 2; ++dy1)
      for (int dx2 = -2; dx2 <= 2; ++dx2)
        for (int dy2 = -2; dy2 <= 2; ++dy2)
          for (int k = 0; k < 5; ++k) push_back(new BigramAttack(dx1, dy1, dx2, dy2, k, same, file));
}

int BigramAttackGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  return BigramAttack::index(state, move, context, sameSide, byFile);
}

}  // namespace kiv::rating
