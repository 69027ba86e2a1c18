// The early-stop thresholds and the move costs, as one table of the
// examples: each case sets the ratings, rates and reads one number.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "rating_test_util.h"

namespace kiv {
namespace {

using rating::FeatureSet;
using rating::RatingContext;
using state::NumEffectState;

// The half step goes away from zero, so 400 × log10 of the weight lands between r and the next
// integer outward and truncation gives back r despite rounding in pow. For r = 99 the exponent is
// 99.5 / 400, for r = -201 it is -201.5 / 400, and r = 0 gives exactly 1.
double weightFor(int r) { return std::pow(10.0, (r + (r < 0 ? -0.5 : r > 0 ? 0.5 : 0.0)) / 400.0); }

// Matches whatever the move, so the weight of its one feature enters the sum regardless of
// position, move or context.
class AnyMove : public rating::Feature {
 public:
  AnyMove() : Feature("Any") {}
  bool matches(const NumEffectState&, Move, const RatingContext&) const override { return true; }
};
// A group of one feature, which makes the group number and the feature number the same when such
// groups are added in a row.
class OneFeature : public rating::Group {
  bool inCheck;

 public:
  // The parameter shadows the member: inCheck(inCheck) initialises the member from the argument.
  OneFeature(std::string name, bool inCheck) : Group(std::move(name)), inCheck(inCheck) { push_back(new AnyMove()); }
  bool usedInCheck() const override { return inCheck; }
};

// Eight groups; the first rated `sum`, the others 0; all statistics zero,
// so the checkpoint after the eighth group compares the sum itself.
struct EightGroups {
  FeatureSet set;
  // With lastUsedInCheck false, G7 alone answers false to usedInCheck; the other seven still
  // answer true. That isolates the group at which the checkpoint falls.
  explicit EightGroups(bool lastUsedInCheck = true) {
    for (int i = 0; i < 8; ++i) set.add(new OneFeature("G" + std::to_string(i), i != 7 || lastUsedInCheck));
    set.addFinished();
    for (int i = 0; i < 8; ++i) set.setWeight(i, 1.0);  // rating 0, not the 1 before loading
  }
};

// Built once, on the first call, and shared as a constant by the cases that don't depend on a long
// move list.
const NumEffectState& evenGame() {
  static const NumEffectState s{state::SimpleState(state::HIRATE)};
  return s;
}
// Needs more than 76 moves in its generated list, because the last rank cases read out[75] and
// out[76].
const NumEffectState& manyMoves() {
  static const NumEffectState s(test::fromSfen("R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1"));
  return s;
}
const Move pawnMove(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK);

// The pins of the side to move go first and those of the opponent second. The progress is the
// caller's number and isn't worked out from the position, so a case can pair any progress with the
// same board.
RatingContext contextAt(const NumEffectState& s, int progress) {
  RatingContext c;
  c.makeWithMasks(s, s.pinnedOf(s.turn()), s.pinnedOf(alt(s.turn())), progress);
  return c;
}

TEST(CostTable, EarlyStopAndCostExamples) {
  // Shared by the cases through the lambdas below, and its weights persist from one case to the
  // next. That is harmless as long as each use goes through rateAll first, as cost and single do.
  rating::StandardFeatureSet standard(false, test::dataRatingDirectory());
  const int positionY = standard.findGroup("PositionY");
  ASSERT_GE(positionY, 0);
  // Every move of the standard set rated r (PositionY always answers).
  auto rateAll = [&](int r) {
    // A half-open range of feature numbers. Giving all its cells the same weight makes the rating
    // independent of which cell a move falls in.
    const rating::FeatureRange range = standard.featureRange(positionY);
    for (int i = range.begin; i < range.end; ++i) standard.setWeight(i, weightFor(r));
  };
  auto limited = [](int sum, int progress, int limit, bool inCheck = false, bool lastUsedInCheck = true) {
    // A new set per call, so no weight is left over from another case. For sum 99 at progress 0
    // and limit 300, the sum after G7 is 99, below 100, and the expected result is -4000.
    EightGroups g(lastUsedInCheck);
    g.set.setWeight(0, weightFor(sum));
    return static_cast<int>(g.set.rateWithLimit(evenGame(), inCheck, contextAt(evenGame(), progress), limit, pawnMove).rating);
  };
  // The cost at rank i of the list for a limit, every move rated r.
  auto cost = [&](int r, int progress, int limit, bool full, size_t rank) {
    rateAll(r);
    LogProbVector out;
    standard.generateLogProb(manyMoves(), contextAt(manyMoves(), progress), limit, out, full);
    // A rank beyond the list gives -1, which no case expects, so a list that turns out too short
    // fails the case instead of reading out of bounds.
    return rank < out.size() ? out[rank].logProb : -1;
  };
  // Selects the cost function by number: 0 for king escape, 1 for take-back, anything else for
  // tactical.
  auto single = [&](int r, int which) {
    rateAll(r);
    const RatingContext c = contextAt(evenGame(), 0);
    return which == 0   ? standard.logProbKingEscape(evenGame(), c, pawnMove)
           : which == 1 ? standard.logProbTakeBack(evenGame(), c, pawnMove)
                        : standard.logProbTactical(evenGame(), c, pawnMove);
  };
  // The value is a function so that the ratings are set when the case runs, not while the table is
  // being built; otherwise the cases would share whichever weights were set last.
  struct Case {
    const char* what;
    std::function<int()> value;
    int expected;
  } cases[] = {
      {"stop below the threshold 100 (progress 0, limit 300)", [&] { return limited(99, 0, 300); }, -4000},
      {"no stop at the threshold", [&] { return limited(100, 0, 300); }, 100},
      {"limit 799 uses column 15 (-200)", [&] { return limited(-201, 1, 799); }, -4000},
      {"limit 799 at the threshold", [&] { return limited(-200, 1, 799); }, -200},
      {"progress 15, limit 350: row 7, column 7 (200)", [&] { return limited(199, 15, 350); }, -4000},
      {"limits below 300 stop only below 0", [&] { return limited(-1, 9, 299); }, -4000},
      {"limit 800 never stops", [&] { return limited(-1000, 0, 800); }, -1000},
      {"in check, a checkpoint group not used in check tests nothing", [&] { return limited(-1000, 0, 300, true, false); }, -1000},
      {"best move below rank threshold 262: limit + 1", [&] { return cost(0, 0, 261, false, 0); }, 262},
      {"best move at rank threshold: 100", [&] { return cost(0, 0, 262, false, 0); }, 100},
      {"ranks 1 to 3 use rank cost 0", [&] { return cost(0, 0, 600, false, 1); }, 186},
      {"rank 4: column 1", [&] { return cost(0, 0, 600, false, 4); }, 213},
      {"rank 12 above limit 600: limit + 1", [&] { return cost(0, 0, 600, false, 12); }, 601},
      {"limit 601 adds the rating cost", [&] { return cost(0, 0, 601, false, 12); }, 278},
      {"limit 701 without full rating: no gap cost", [&] { return cost(0, 0, 701, false, 12); }, 247},
      {"limit 701 with full rating: gap cost", [&] { return cost(0, 0, 701, true, 12); }, 193},
      {"the best move never gets a gap cost", [&] { return cost(0, 0, 701, true, 0); }, 100},
      {"limit 700 with full rating: no gap cost", [&] { return cost(0, 0, 700, true, 1); }, 186},
      {"rank 75 uses column 18", [&] { return cost(-400, 6, 1240, false, 75); }, 411},
      {"rank 76 and later use column 19", [&] { return cost(-400, 6, 1240, false, 76); }, 415},
      {"king escape, rating 0", [&] { return single(0, 0); }, 203},
      {"take-back, rating 0", [&] { return single(0, 1); }, 223},
      {"tactical, rating 0", [&] { return single(0, 2); }, 356},
      {"king escape, rating 999: phase entry 9", [&] { return single(999, 0); }, 122},
      {"take-back, rating 999", [&] { return single(999, 1); }, 89},
      {"tactical, rating 1000: rating-cost column 14", [&] { return single(1000, 2); }, 78},
      {"negative rating: phase entry 0", [&] { return single(-5, 2); }, 356},
  };
  // Continues after a mismatch, and names the case, so one run shows all the entries that differ.
  for (const Case& c : cases) EXPECT_EQ(c.value(), c.expected) << c.what;
}

}  // namespace
}  // namespace kiv
