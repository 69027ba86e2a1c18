// Where a move lands: relative to the opponent's or the own king, and on
// the board (file folded about the centre, rank seen from the mover).
#ifndef KIV_RATING_POSITION_FEATURES_H
#define KIV_RATING_POSITION_FEATURES_H

#include "rating/feature.h"

namespace kiv::rating {

// Pairs four features with four groups that own the same measure. A feature holds one exact
// combination of distance or square with a piece type, and matches compares a move against it. A
// group creates the features for the whole range in its constructor and later computes the index
// of the fitting one directly, without calling matches.
class RelativeKingX : public Feature {
  int x, oldX;
  Ptype ptype;
  bool attack;

 public:
  RelativeKingX(int x, int oldX, Ptype ptype, bool attack);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class RelativeKingY : public Feature {
  // y runs from -8 to 8 as seen by the mover; oldY has the same range plus 9 for a drop.
  int y, oldY;
  Ptype ptype;
  bool attack;

 public:
  RelativeKingY(int y, int oldY, Ptype ptype, bool attack);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

// Shared part of PositionX and PositionY. The protected constructor allows it only as a base.
class DropPtype {
 protected:
  Ptype ptype;
  bool isDrop;
  DropPtype(Ptype t, bool drop) : ptype(t), isDrop(drop) {}
};
class PositionX : public Feature, private DropPtype {
  // Folded file, 1 at either edge to 5 in the centre.
  int x;

 public:
  PositionX(int x, Ptype ptype, bool isDrop);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class PositionY : public Feature, private DropPtype {
  int y;

 public:
  PositionY(int y, Ptype ptype, bool isDrop);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

class RelativeKingXGroup : public TopGroup {
  // Passed on to each feature the group creates, so index and matches refer to the same king.
  bool attack;

 public:
  explicit RelativeKingXGroup(bool attack);
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};
class RelativeKingYGroup : public TopGroup {
  bool attack;

 public:
  explicit RelativeKingYGroup(bool attack);
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};
class PositionXGroup : public TopGroup {
 public:
  PositionXGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};
class PositionYGroup : public TopGroup {
 public:
  PositionYGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

}  // namespace kiv::rating

#endif
