// The fight around the moving piece: the effects on the square it leaves,
// the cheapest enemy piece attacking it, escaping from the piece just
// moved, and the piece that moves in check. Also the effect classes of a
// square that the king-neighbourhood and pattern groups share.
#ifndef KIV_RATING_EFFECT_FEATURES_H
#define KIV_RATING_EFFECT_FEATURES_H

#include <string>
#include <utility>

#include "rating/feature.h"

namespace kiv::rating {

// Expected effect classes (0 to 2) of the side to move and its opponent.
class CountEffect2 {
 protected:
  int myEffect, opponentEffect;

 public:
  CountEffect2(int my, int opponent) : myEffect(my), opponentEffect(opponent) {}
  // The effect classes on a square: effects minus pinned attackers, capped
  // at 2, a single effect backed by a long piece behind counting 2; (0, 0)
  // off the board.
  static std::pair<int, int> count(const NumEffectState& state, Position square, const RatingContext& context);
  // my class * 3 + opponent class through the context's cache; 0 off the board.
  static int cachedIndex(const NumEffectState& state, Position square, const RatingContext& context);
  bool match(const NumEffectState& state, Position square, const RatingContext& context) const;
  // The two classes as digits, my first.
  std::string effectName() const;
};

class FromEffect : public Feature, private CountEffect2 {
 public:
  FromEffect(int my, int opponent);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class FromEffectGroup : public TopGroup {
 public:
  FromEffectGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

class PtypeAttacked : public Feature {
  Ptype self, attacker;

 public:
  PtypeAttacked(Ptype self, Ptype attacker);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  // The type of the cheapest opponent piece attacking the origin.
  static Ptype attackerOf(const NumEffectState& state, Move move);
};
class PtypeAttackedGroup : public TopGroup {
 public:
  PtypeAttackedGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

class ImmediateEscape : public Feature {
  Ptype self, attacker;

 public:
  ImmediateEscape(Ptype self, Ptype attacker);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  // The piece moved last attacks the origin of the move.
  static bool escapes(const NumEffectState& state, Move move, Move last);
};
class ImmediateEscapeGroup : public TopGroup {
 public:
  ImmediateEscapeGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

class KingEscape : public Feature {
  Ptype ptype;

 public:
  explicit KingEscape(Ptype ptype);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};
class KingEscapeGroup : public AllGroup {
 public:
  KingEscapeGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

}  // namespace kiv::rating

#endif
