/*
 * Turns the fight around the moving piece into feature indices for move rating. Each group's
 * constructor pushes its features in nested-loop order, and its matchingFeature computes the index
 * of the one match by arithmetic, so the loops, the formula and the features' own matches() must
 * change together. Where a formula ends in * 8 + context.bucket(), eight copies of one feature
 * stand side by side, one for each bucket. Effect classes go through a cache in the RatingContext,
 * which therefore has to belong to the position being rated.
 */
#include "rating/effect_features.h"

#include <algorithm>
#include <sstream>

#include "core/tables.h"
#include "effect/effect_query.h"

namespace kiv::rating {

// ------------------------------------------------------------------ classes
std::pair<int, int> CountEffect2::count(const NumEffectState& state, Position square, const RatingContext& context) {
  if (!square.isOnBoard()) return {0, 0};
  const Player me = state.turn(), other = alt(me);
  const EffectSet e = state.effectSetAt(square);
  // Pinned attackers are taken off before the cap, so three effects with two pinned give 1, while
  // four with one pinned give 3 and are capped to 2.
  int my = std::min(e.countEffect(me) - (e & context.myPins).countBit(), 2);
  int opponent = std::min(e.countEffect(other) - (e & context.opponentPins).countBit(), 2);
  // The backing test matters only for a class of exactly 1: 0 has no attacker to back, and 2 is
  // already the top class.
  if (my == 1 && effect::hasBackedAttacker(state, square, me)) my = 2;
  if (opponent == 1 && effect::hasBackedAttacker(state, square, other)) opponent = 2;
  return {my, opponent};
}

int CountEffect2::cachedIndex(const NumEffectState& state, Position square, const RatingContext& context) {
  if (!square.isOnBoard()) return 0;
  uint8_t& cached = context.countEffect2Cache[square.index()];
  // NOT_COMPUTED must stay outside 0 to 8, the values stored here; my 2 and opponent 1 give 2 * 3
  // + 1 = 7.
  if (cached == RatingContext::NOT_COMPUTED) {
    const auto [my, opponent] = count(state, square, context);
    cached = static_cast<uint8_t>(my * 3 + opponent);
  }
  return cached;
}

bool CountEffect2::match(const NumEffectState& state, Position square, const RatingContext& context) const {
  return count(state, square, context) == std::make_pair(myEffect, opponentEffect);
}

std::string CountEffect2::effectName() const { return std::to_string(myEffect) + std::to_string(opponentEffect); }

// ------------------------------------------------------------------ from effect
FromEffect::FromEffect(int my, int opponent) : Feature("FE" + std::to_string(my) + std::to_string(opponent)),
                                               CountEffect2(my, opponent) {}

bool FromEffect::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  return !move.isDrop() && match(state, move.from(), context);
}

FromEffectGroup::FromEffectGroup() : TopGroup("FromEffect") {
  for (int my = 0; my <= 2; ++my)
    for (int opponent = 0; opponent <= 2; ++opponent)
      for (int c = 0; c < 8; ++c) push_back(new FromEffect(my, opponent));
}

int FromEffectGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  if (move.isDrop()) return -1;
  // Classes 2 and 1 with bucket 3 give 7 * 8 + 3 = 59, the place where the constructor's loops
  // push that copy.
  return CountEffect2::cachedIndex(state, move.from(), context) * 8 + context.bucket();
}

// ------------------------------------------------------------------ attacked
namespace {
std::string pairName(Ptype a, Ptype b) {
  std::ostringstream os;
  os << a << "<" << b;
  return os.str();
}
}  // namespace

PtypeAttacked::PtypeAttacked(Ptype s, Ptype a) : Feature(pairName(s, a)), self(s), attacker(a) {}

Ptype PtypeAttacked::attackerOf(const NumEffectState& state, Move move) {
  return state.selectCheapestPiece(state.effectsOf(alt(move.player()), move.from())).ptype();
}

bool PtypeAttacked::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  return !move.isDrop() && move.oldPtype() == self && attackerOf(state, move) == attacker;
}

PtypeAttackedGroup::PtypeAttackedGroup() : TopGroup("PtypeAttacked") {
  // Attackers run from PTYPE_EMPTY and not from PPAWN, so each own type takes 16 * 8 slots, the
  // factors matchingFeature uses.
  for (int s = PPAWN; s <= ROOK; ++s)
    for (int a = PTYPE_EMPTY; a <= ROOK; ++a)
      for (int c = 0; c < 8; ++c) push_back(new PtypeAttacked(static_cast<Ptype>(s), static_cast<Ptype>(a)));
}

int PtypeAttackedGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  if (move.isDrop()) return -1;
  return ((move.oldPtype() - 2) * 16 + PtypeAttacked::attackerOf(state, move)) * 8 + context.bucket();
}

// ------------------------------------------------------------------ escape
ImmediateEscape::ImmediateEscape(Ptype s, Ptype a) : Feature(pairName(s, a)), self(s), attacker(a) {}

bool ImmediateEscape::escapes(const NumEffectState& state, Move move, Move last) {
  if (move.isDrop() || last.to().isPieceStand()) return false;
  const Position q = last.to(), from = move.from();
  const int e = ptypeTable.getEffect(last.ptypeO(), q, from);
  if (e == 0) return false;
  // An odd value is a direct effect that no piece can block; an even one holds twice the step of a
  // sliding effect.
  if (e & 1) return true;
  const Offset step(e / 2);
  // The walk ends at the latest on the origin, which the moving piece still occupies; stopping
  // earlier means another piece stands between and blocks the attack.
  Position s = q + step;
  while (state.pieceAt(s).isEmpty()) s += step;
  return s == from;
}

bool ImmediateEscape::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  const Move last = context.lastMove(1);
  return move.ptype() == self && last.ptype() == attacker && escapes(state, move, last);
}

ImmediateEscapeGroup::ImmediateEscapeGroup() : TopGroup("ImmediateEscape") {
  for (int s = PPAWN; s <= ROOK; ++s)
    for (int a = PPAWN; a <= ROOK; ++a)
      for (int c = 0; c < 8; ++c) push_back(new ImmediateEscape(static_cast<Ptype>(s), static_cast<Ptype>(a)));
}

int ImmediateEscapeGroup::matchingFeature(const NumEffectState& state, Move move,
                                          const RatingContext& context) const {
  const Move last = context.lastMove(1);
  if (!ImmediateEscape::escapes(state, move, last)) return -1;
  // Both type loops start at PPAWN, hence 14 attackers for each own type, against 16 in
  // PtypeAttackedGroup.
  return ((move.ptype() - 2) * 14 + (last.ptype() - 2)) * 8 + context.bucket();
}

// ------------------------------------------------------------------ king escape
namespace {
std::string typeName(Ptype t) {
  std::ostringstream os;
  os << t;
  return os.str();
}
}  // namespace

KingEscape::KingEscape(Ptype t) : Feature(typeName(t)), ptype(t) {}

bool KingEscape::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  return state.inCheck() && move.ptype() == ptype;
}

KingEscapeGroup::KingEscapeGroup() : AllGroup("KingEscape") {
  for (int t = PPAWN; t <= ROOK; ++t) push_back(new KingEscape(static_cast<Ptype>(t)));
}

int KingEscapeGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext&) const {
  // Drops are not turned away here, unlike in the other groups: a drop in check is indexed by its
  // type as well.
  return state.inCheck() ? move.ptype() - 2 : -1;
}

}  // namespace kiv::rating
