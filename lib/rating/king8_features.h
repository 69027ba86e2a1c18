// Moves that bring a new effect next to the opponent king, and moves that
// take part in the defence of the squares around the own king.
#ifndef KIV_RATING_KING8_FEATURES_H
#define KIV_RATING_KING8_FEATURES_H

#include "rating/effect_features.h"

namespace kiv::rating {

class AttackKing8 : public Feature, private CountEffect2 {
  Ptype self, target;
  bool sameOwner;

 public:
  AttackKing8(int my, int opponent, Ptype self, Ptype target, bool sameOwner);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  // The square next to the opponent king that the move newly attacks, or
  // the stand square (0) for none.
  static Position targetSquare(const NumEffectState& state, Move move);
};
class AttackKing8Group : public TopGroup {
 public:
  AttackKing8Group();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

class DefenseKing8 : public Feature {
  Ptype self;
  bool isDrop;
  int attackedAroundKing;

 public:
  DefenseKing8(Ptype self, bool isDrop, int attackedAroundKing);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  static bool reachesKing8(const NumEffectState& state, PtypeO kind, Position square, Position king);
  static bool defendsByDrop(const NumEffectState& state, Move move);
  static bool defendsByMove(const NumEffectState& state, Move move);
};
class DefenseKing8Group : public TopGroup {
 public:
  DefenseKing8Group();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

}  // namespace kiv::rating

#endif
