// What surrounds the destination of a move: one square at a fixed step or
// two from it, what a long piece sees along its lines, and what lies
// behind the destination on the line an enemy long piece attacks it on.
#ifndef KIV_RATING_PATTERN_FEATURES_H
#define KIV_RATING_PATTERN_FEATURES_H

#include <cstdint>
#include <string>

#include "rating/effect_features.h"

namespace kiv::rating {

// Describes a move's surroundings through features paired with groups. A feature such as Pattern
// or PatternBlock stands for one fixed combination of pieces and directions or line kind, and its
// matches tells whether a move shows it. The group beside it works from the other end:
// matchingFeature goes from the move to the index of the fitting member. Groups are built from a
// direction pair, a line index or a line piece, so one class serves several groups of the standard
// set.
struct PatternTarget {
  Ptype target;
  bool sameOwner;
  std::string name() const;
};

// A PatternTarget widened by two effect counts and a promotable flag. PatternLong and PatternBlock
// key on this form, PatternLong2 on the plain one.
struct PatternEffectTarget {
  int myEffect, opponentEffect;
  Ptype target;
  bool promotable;
  bool sameOwner;
  std::string name() const;
};

// The private base keeps the effect-count part internal: outside code can use a Pattern as a
// Feature but not as a CountEffect2.
class Pattern : public Feature, private CountEffect2 {
  Direction direction, direction2;
  Ptype self, target;
  bool sameOwner;

 public:
  Pattern(int my, int opponent, Direction direction, Direction direction2, Ptype self, Ptype target, bool sameOwner);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  // This overload would hide the inherited name, so the using-declaration below brings that one
  // back.
  static std::string name(Direction direction, Direction direction2, Ptype self, Ptype target, bool sameOwner,
                          int my, int opponent);
  using Feature::name;
  // The square looked at from a destination; LONG_UL as direction2 is no second step.
  static Position targetSquare(Player mover, Position to, Direction direction, Direction direction2);
};
class PatternGroup : public TopGroup {
  Direction direction, direction2;
  // With both directions fixed per group, targetSquare has two inputs left, the mover and the
  // destination, which is the shape of this table.
  uint8_t targetSquares[2][Position::SIZE];

 public:
  PatternGroup(Direction direction, Direction direction2);
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
  static std::string name(Direction direction, Direction direction2);
  using Group::name;
};

class PatternLong : public Feature {
  Direction direction;
  Ptype self;
  PatternEffectTarget target;

 public:
  PatternLong(Direction direction, Ptype self, PatternEffectTarget target);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  static std::string name(Direction direction, Ptype self);
  using Feature::name;
};
class PatternLongGroup : public TopGroup {
  // The standard set builds one group for each value from 0 to 3.
  int lineIndex;

 public:
  explicit PatternLongGroup(int lineIndex);
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
  static std::string name(int lineIndex);
  using Group::name;
};

class PatternLong2 : public Feature {
  Direction direction;
  Ptype self;
  PatternTarget target;

 public:
  PatternLong2(Direction direction, Ptype self, PatternTarget target);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  static std::string name(Direction direction, Ptype self);
  using Feature::name;
};
class PatternLongGroup2 : public TopGroup {
  int lineIndex;

 public:
  explicit PatternLongGroup2(int lineIndex);
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
  static std::string name(int lineIndex);
  using Group::name;
};

class PatternBlock : public Feature {
  Ptype self, lineType;
  PatternEffectTarget target;

 public:
  PatternBlock(Ptype self, Ptype lineType, PatternEffectTarget target);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
// The standard set builds this for ROOK, LANCE and BISHOP. Unlike the other groups here it does
// not override usedInCheck, so the base class decides.
class PatternBlockGroup : public TopGroup {
  Ptype lineType;

 public:
  explicit PatternBlockGroup(Ptype lineType);
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

}  // namespace kiv::rating

#endif
