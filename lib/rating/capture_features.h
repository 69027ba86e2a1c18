// What a move does to material: the exchange value on the destination in
// 13 bands, dropping the piece type the mover's previous move captured,
// and the mover's long effects hidden behind enemy attackers.
#ifndef KIV_RATING_CAPTURE_FEATURES_H
#define KIV_RATING_CAPTURE_FEATURES_H

#include <string>
#include <vector>

#include "rating/feature.h"

namespace kiv::rating {

class Capture : public Feature {
  int min, max;

 public:
  Capture(int min, int max);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  static std::string name(int min, int max);
  using Feature::name;
  // The exchange value scaled so that a pawn is 100.
  static int scaledValue(const NumEffectState& state, Move move, const RatingContext& context);
  // The band, 0 to 12, of a scaled value.
  static int band(int value);
};
class CaptureGroup : public AllGroup {
  std::vector<int> bounds;

 public:
  CaptureGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

class DropCaptured : public Feature {
  Ptype ptype;

 public:
  explicit DropCaptured(Ptype ptype);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  // The basic type captured by the mover's previous move when the move
  // drops that type, else PTYPE_EMPTY.
  static Ptype droppedCapture(Move move, const RatingContext& context);
};
class DropCapturedGroup : public TopGroup {
 public:
  DropCapturedGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

class ShadowEffect1 : public Feature {
 public:
  explicit ShadowEffect1(std::string name = "ShadowEffect1") : Feature(std::move(name)) {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class ShadowEffect2 : public Feature {
 public:
  explicit ShadowEffect2(std::string name = "ShadowEffect2") : Feature(std::move(name)) {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class ShadowEffectGroup : public AllGroup {
 public:
  using AllGroup::AllGroup;
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

}  // namespace kiv::rating

#endif
