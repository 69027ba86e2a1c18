// Moves that attack the piece the opponent has just moved, non-capturing
// promotions of a rook or bishop already in the promotion zone, and moves
// after which the mover would mate in one were the opponent to pass.
#ifndef KIV_RATING_CHASE_FEATURES_H
#define KIV_RATING_CHASE_FEATURES_H

#include "rating/feature.h"

namespace kiv::rating {

class Chase : public Feature {
  Ptype moverPtype, targetPtype;
  bool isDrop;
  int lastMoveKind;

 public:
  Chase(Ptype moverPtype, Ptype targetPtype, bool isDrop, int lastMoveKind);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  // 0 the last move captured, 1 it was a drop, 2 it left a square the
  // mover attacks, 3 another board move.
  static int lastMoveKindOf(const NumEffectState& state, Move last);
  // The moved piece on its destination would attack the piece just moved.
  static bool chases(const NumEffectState& state, Move move, Move last);
};
class ChaseGroup : public TopGroup {
 public:
  ChaseGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

class Karanari : public Feature {
  bool bishop, inZone;

 public:
  Karanari(bool bishop, bool inZone);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  // The group's index: -1, or 0 to 3.
  static int index(const NumEffectState& state, Move move);
};
class KaranariGroup : public AllGroup {
 public:
  KaranariGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

// The move is played on a copy of the position, so the caller's position
// is never changed.
class Threatmate : public Feature {
 public:
  Threatmate() : Feature("Tm") {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class ThreatmateGroup : public BucketGroup {
 public:
  ThreatmateGroup() : BucketGroup("Threatmate") {}
};

// Whether a piece of kind p on s reaches the block around king: by one
// step, or along a line over empty squares to a square next to it.
bool reachesKingBlock(const NumEffectState& state, PtypeO p, Position s, Position king);

}  // namespace kiv::rating

#endif
