// The attacked-piece terms: updates, with the attacked sets and attacker
// records refreshed after each move as the evaluation does, against fresh
// evaluations and the colour-reversed position; the counting of attackers.
#include <gtest/gtest.h>

#include <algorithm>

#include "eval/ml_attacked.h"
#include "eval/ml_weight_blocks.h"
#include "state/simple_state.h"
#include "term_harness.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using state::SimpleState;

const test::RawWeights& weights() {
  static const test::RawWeights w(makeWeights(WeightsMode::Random, 2323));
  return w;
}
StageValues thirds(int block, unsigned n, unsigned i) { return weights().thirds(block, n, i); }

class AttackedTerms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { applyWeights(weights().values()); }
};

struct Attacked {
  struct Value {
    StageValues byKing[2], byAttacker[2];
    AttackedSets sets;
    AttackerRecord attackers;
    PieceMask attacked;  // pieces on squares the opponent attacks
    // The attacker records of attacked pieces only; the others may be stale.
    bool operator==(const Value& o) const {
      if (!std::equal(byKing, byKing + 2, o.byKing) || !std::equal(byAttacker, byAttacker + 2, o.byAttacker) ||
          !std::equal(sets, sets + 2, o.sets) || attacked != o.attacked)
        return false;
      PieceMask m = attacked;
      while (m.any()) {
        const int n = m.takeOneBit();
        if (attackers[n] != o.attackers[n]) return false;
      }
      return true;
    }
  };
  static PieceMask attackedNonPawns(const NumEffectState& s, const AttackedSets& sets) {
    return ((s.piecesOnBoardOf(BLACK) & sets[1]) | (s.piecesOnBoardOf(WHITE) & sets[0])) &
           ~PieceMask(uint64_t(3) << 30);
  }
  static Value full(const NumEffectState& s) {
    Value v{};
    computeAttackedSets(s, v.sets);
    v.attacked = attackedNonPawns(s, v.sets);
    NonPawnAttacked::eval(s, v.byKing);
    NonPawnAttackedPtype::eval(s, v.attackers, v.byAttacker);
    return v;
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    if (m.player() == BLACK) {
      NonPawnAttacked::evalWithUpdate<BLACK>(after, m, v.sets, v.byKing);
      NonPawnAttackedPtype::evalWithUpdate<BLACK>(after, m, v.sets, v.attackers, v.byAttacker);
    } else {
      NonPawnAttacked::evalWithUpdate<WHITE>(after, m, v.sets, v.byKing);
      NonPawnAttackedPtype::evalWithUpdate<WHITE>(after, m, v.sets, v.attackers, v.byAttacker);
    }
    computeAttackedSets(after, v.sets);
    v.attacked = attackedNonPawns(after, v.sets);
    return v;
  }
  static std::vector<int> terms(const Value& v) {
    std::vector<int> out;
    for (const StageValues* pair : {v.byKing, v.byAttacker})
      for (int e = 0; e < 2; ++e) test::appendLanes(out, pair[e]);
    return out;
  }
  // Reversing the colours also exchanges the side to move of the two elements.
  static std::vector<int> reversedTerms(const Value& v) {
    std::vector<int> out;
    for (const StageValues* pair : {v.byKing, v.byAttacker})
      for (int e = 0; e < 2; ++e) test::appendLanes(out, -pair[1 - e]);
    return out;
  }
};

TEST_F(AttackedTerms, UpdatesEqualFreshEvaluationsAndReversalSwapsAndNegates) {
  EXPECT_GT(test::checkTerm<Attacked>(), 1000);
}

TEST_F(AttackedTerms, EveryAttackerCountsOnceByItsKind) {
  // A BLACK gold on 5 5 attacked by a WHITE pawn, knight and king, supported by nothing.
  const NumEffectState state = test::placedPosition(
      {{BLACK, Position(5, 5), GOLD}, {WHITE, Position(5, 4), PAWN}, {WHITE, Position(6, 3), KNIGHT}}, Position(9, 9),
      Position(4, 4), BLACK);
  AttackerRecord record{};
  StageValues pair[2];
  NonPawnAttackedPtype::eval(state, record, pair);
  // Unsupported (2), BLACK to move gives situation 2, WHITE to move 3.
  StageValues expected[2];
  for (int e = 0; e < 2; ++e)
    for (Ptype a : {PAWN, KNIGHT, KING}) expected[e] += thirds(124, 1024, ((2 + e) * 16 + GOLD) * 16 + a);
  EXPECT_EQ(pair[0], expected[0]);
  EXPECT_EQ(pair[1], expected[1]);
  EXPECT_EQ(record[state.pieceAt(Position(5, 5)).number()].countBit(), 3);
  // The king-relative term scores it once: base plus both king entries.
  StageValues byKing[2];
  NonPawnAttacked::eval(state, byKing);
  for (int e = 0; e < 2; ++e) {
    const int sit = 2 + e;
    const StageValues want = thirds(99, 64, sit * 16 + GOLD) +
                             thirds(123, 19584, (((0 * 4 + sit) * 16 + GOLD) * 9 + 1) * 17 + 1 + 8) +
                             thirds(123, 19584, (((1 * 4 + sit) * 16 + GOLD) * 9 + 4) * 17 - 4 + 8);
    EXPECT_EQ(byKing[e], want) << e;
  }
}

}  // namespace
}  // namespace kiv::eval::ml
