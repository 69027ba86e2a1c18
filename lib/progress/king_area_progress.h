// How far the attack on each king has come: the attacker's pieces in hand
// plus its effects on the 5 x 3 area around the king. Index 0 is BLACK's
// king, index 1 WHITE's; the attacker is the other player.
#ifndef KIV_PROGRESS_KING_AREA_PROGRESS_H
#define KIV_PROGRESS_KING_AREA_PROGRESS_H

#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::progress {

// Weights of the pieces in hand and of the 15 area squares, by king square.
// Area square f * 3 + r: file cx - 2 + f, rank cy - 1 + r around the
// square's 5 x 3 centre (cx, cy).
struct KingAreaProgressTable {
  int standWeight[PTYPE_SIZE];
  int attackWeight[2][Position::SIZE][15];   // by the owner of the king
  int defenseWeight[2][Position::SIZE][15];  // by the owner of the king
  // Square number n of the area of king square k.
  static Position areaSquare(Position king, int n);
};
extern KingAreaProgressTable kingAreaProgressTable;

class KingAreaProgress {
 public:
  int progress[2];
  int standPart[2];   // [0] WHITE's hand, [1] BLACK's hand
  int effectPart[2];  // the attacker's effects on king i's area

  KingAreaProgress() : progress{0, 0}, standPart{0, 0}, effectPart{0, 0} {}
  explicit KingAreaProgress(const state::NumEffectState& state);

  // 0 when the king is not on the board.
  static int effectProgress(Player attacker, const state::NumEffectState& state, Position king);
  static int standProgress(Player player, const state::NumEffectState& state);
  static int makeProgress(Player defender, const state::NumEffectState& state, Position king);
  // The state after the move.
  void update(const state::NumEffectState& after, Move move);
  // A copy adjusted for the material the move captures; the state is not read.
  KingAreaProgress expect(const state::NumEffectState& state, Move move) const;
  // (progress[0] + progress[1]) / 8, at most 15.
  int stage() const {
    const int s = (progress[0] + progress[1]) / 8;
    return s > 15 ? 15 : s;
  }
  static void setUpTables();
  bool operator==(const KingAreaProgress&) const = default;

 protected:
  void updateBase(const state::NumEffectState& after, Move move);
};

// With the capped attack bonus around each king and the pieces that attack
// each king's area.
class KingAreaProgressWithBonus : public KingAreaProgress {
 public:
  int bonus[2];
  PieceMask areaPieces[2];

  KingAreaProgressWithBonus() : bonus{0, 0} {}
  explicit KingAreaProgressWithBonus(const state::NumEffectState& state);
  void update(const state::NumEffectState& after, Move move);
  KingAreaProgressWithBonus expect(const state::NumEffectState& state, Move move) const;
  // Before the cap; 0 when the king is not on the board.
  static int attackBonus(Player defender, const state::NumEffectState& state, Position king);
  // The attacker's pieces on the board among the pieces attacking the
  // area of the other player's king.
  int countAreaAttackers(const state::NumEffectState& state, Player attacker) const;
  void capBonus(const state::NumEffectState& state, bool black, bool white);
  bool operator==(const KingAreaProgressWithBonus&) const = default;

 private:
  void computeKing(const state::NumEffectState& state, int index);
};

// Each player's own effects on its own king's area, weighted and halved.
class KingAreaDefense {
 public:
  int value[2];
  KingAreaDefense() : value{0, 0} {}
  explicit KingAreaDefense(const state::NumEffectState& state);
  // 0 when the king is not on the board.
  static int defenseEffect(Player player, const state::NumEffectState& state, Position king);
  void update(const state::NumEffectState& after);
  int operator[](int i) const { return value[i]; }
  bool operator==(const KingAreaDefense&) const = default;
};

}  // namespace kiv::progress

#endif
