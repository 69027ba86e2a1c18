/*
 * Sorts moves by exchange value, by whether they drop what the mover has just captured, and by the
 * number of shadow effects on the destination. In the first two cases a static helper computes the
 * answer for both the single feature and its group. Those groups hold eight consecutive copies of
 * each feature, one per context bucket, so their index is the feature's number times eight plus
 * the bucket.
 */
#include "rating/capture_features.h"

#include <algorithm>

#include "effect/effect_query.h"
#include "eval/see.h"

namespace kiv::rating {

// ------------------------------------------------------------------ capture
Capture::Capture(int lo, int hi) : Feature(name(lo, hi)), min(lo), max(hi) {}

// Only the lower bound enters the name, which still tells the bands apart because no two share
// one.
std::string Capture::name(int lo, int) {
  std::string text = "(";
  text += lo == -999999 ? std::string("-inf") : std::to_string(lo);
  text += " <= )";
  return text;
}

int Capture::scaledValue(const NumEffectState& state, Move move, const RatingContext& context) {
  // Multiplying first keeps the precision, and the division cuts toward zero: 65 gives 50 and -65
  // gives -50, both still in the middle band.
  return eval::StaticExchange::see(state, move, context.myPins, context.opponentPins) * 100 / 128;
}

// Has to return the slot of CaptureGroup's bounds that contains v, so the two change together. For
// example 250 gives 7 + 199 / 200 = 7 and 251 gives 8, while -250 gives 1000 / 200 = 5 and -251
// gives 4. The clamps put everything beyond the outer bounds into bands 0 and 12.
int Capture::band(int v) {
  if (v > 50) return std::min(7 + (v - 51) / 200, 12);
  if (v < -50) return std::max((v + 1250) / 200, 0);
  return 6;
}

bool Capture::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  const int v = scaledValue(state, move, context);
  return min <= v && v < max;
}

CaptureGroup::CaptureGroup()
    : AllGroup("Capture"),
      bounds{-999999, -1050, -850, -650, -450, -250, -50, 51, 251, 451, 651, 851, 1051, 999999} {
  for (size_t b = 0; b + 1 < bounds.size(); ++b)
    for (int c = 0; c < 8; ++c) push_back(new Capture(bounds[b], bounds[b + 1]));
}

int CaptureGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  return Capture::band(Capture::scaledValue(state, move, context)) * 8 + context.bucket();
}

// ------------------------------------------------------------------ drop captured
DropCaptured::DropCaptured(Ptype t) : Feature(csaName(t)), ptype(t) {}

Ptype DropCaptured::droppedCapture(Move move, const RatingContext& context) {
  if (!move.isDrop() || context.history.size() < 4) return PTYPE_EMPTY;
  const Move previous = context.lastMove(2);
  if (previous.to().isPieceStand() || !previous.isCapture()) return PTYPE_EMPTY;
  // A captured piece is dropped as its basic type, so taking a promoted rook and then dropping a
  // rook counts.
  const Ptype t = unpromote(previous.capturePtype());
  return t == move.ptype() ? t : PTYPE_EMPTY;
}

bool DropCaptured::matches(const NumEffectState&, Move move, const RatingContext& context) const {
  return move.ptype() == ptype && droppedCapture(move, context) == ptype;
}

DropCapturedGroup::DropCapturedGroup() : TopGroup("DropCaptured") {
  for (int t = KING; t <= ROOK; ++t)
    for (int c = 0; c < 8; ++c) push_back(new DropCaptured(static_cast<Ptype>(t)));
}

int DropCapturedGroup::matchingFeature(const NumEffectState&, Move move, const RatingContext& context) const {
  const Ptype t = DropCaptured::droppedCapture(move, context);
  return t == PTYPE_EMPTY ? -1 : (t - KING) * 8 + context.bucket();
}

// ------------------------------------------------------------------ shadow
namespace {
int shadowCount(const NumEffectState& state, Move move) {
  return effect::countShadowEffects(state, move.to(), move.player());
}
}  // namespace

bool ShadowEffect1::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  return shadowCount(state, move) == 1;
}
bool ShadowEffect2::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  return shadowCount(state, move) == 2;
}
// A count of zero turns into -1, which means no match; counts of one and two give indices 0 and 1.
int ShadowEffectGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext&) const {
  return shadowCount(state, move) - 1;
}

}  // namespace kiv::rating
