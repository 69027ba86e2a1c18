// A move together with one earlier move: where both landed relative to the
// opponent king, and roughly where that king stands.
#ifndef KIV_RATING_BIGRAM_FEATURES_H
#define KIV_RATING_BIGRAM_FEATURES_H

#include <string>

#include "rating/feature.h"

namespace kiv::rating {

class BigramAttack : public Feature {
  int featureIndex;
  bool sameSide, byFile;

 public:
  BigramAttack(int dx1, int dy1, int dx2, int dy2, int kingIndex, bool sameSide, bool byFile);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  static std::string name(int dx1, int dy1, int dx2, int dy2, int kingIndex, bool sameSide, bool byFile);
  using Feature::name;
  // 0 to 3124, or -1.
  static int index(const NumEffectState& state, Move move, const RatingContext& context, bool sameSide, bool byFile);
};

class BigramAttackGroup : public TopGroup {
  bool sameSide, byFile;

 public:
  BigramAttackGroup(bool sameSide, bool byFile);
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  static std::string name(bool sameSide, bool byFile);
  using Group::name;
};

}  // namespace kiv::rating

#endif
