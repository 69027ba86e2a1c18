// Checks, by kind (direct from a square a long piece of the mover covers or
// not, discovered, double), and moves that add a defender to a piece the
// opponent's last move attacked.
#ifndef KIV_RATING_CHECK_FEATURES_H
#define KIV_RATING_CHECK_FEATURES_H

#include "core/tables.h"
#include "rating/feature.h"

namespace kiv::rating {

class Check : public Feature {
  int kind;

 public:
  explicit Check(int kind);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
  static bool isOpenCheck(const NumEffectState& state, Move move);
  // 0 to 3, -1 for a move that gives no check.
  static int checkKind(const NumEffectState& state, Move move);
};
class CheckGroup : public AllGroup {
 public:
  CheckGroup() : AllGroup("Check") {}
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

class ImmediateAddSupport : public Feature {
  int ptype, lastPtype;

 public:
  // The effect walk's action: sets found when the moved piece would
  // cover a piece of the mover on the square.
  struct SupportTest {
    bool& found;
    const NumEffectState& state;
    Move move;
    void operator()(Position square) const;
  };
  ImmediateAddSupport(int ptype, int lastPtype);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
  static int index(const NumEffectState& state, Move move, const RatingContext& context);
};
class ImmediateAddSupportGroup : public TopGroup {
 public:
  ImmediateAddSupportGroup();
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

// Calls action with every square the piece has an effect on: one-step
// directions pass their square whatever it holds, lines run up to and
// including the first square that is not empty.
template <class Action>
void forEachEffectOfPiece(const NumEffectState& state, Piece piece, Action&& action) {
  const Ptype t = piece.ptype();
  const Player owner = piece.owner();
  const Position from = piece.square();
  uint32_t directions = ptypeTable.moveDirections[t];
  while (directions) {
    const Direction d = static_cast<Direction>(__builtin_ctz(directions));
    directions &= directions - 1;
    const Offset step = directionOffset(owner, d);
    if (isShort(d)) {
      action(from + step);
      continue;
    }
    Position q = from + step;
    for (; state.pieceAt(q).isEmpty(); q += step) action(q);
    action(q);
  }
}

}  // namespace kiv::rating

#endif
