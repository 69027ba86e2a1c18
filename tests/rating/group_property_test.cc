// For every group of the standard set, on positions of real games and on
// random ones: the feature a group names for a legal move has that
// feature's own property, a group that names none has no matching
// feature, and the progress copies of a feature differ only by the stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "rating_test_util.h"

namespace kiv {
namespace {

using rating::RatingContext;

const std::vector<test::RatedPosition>& positions() {
  static const std::vector<test::RatedPosition> all = [] {
    std::vector<test::RatedPosition> v = test::recordPositions(11);
    for (auto& p : test::randomPositions(40, 22)) v.push_back(p);
    // Positions for the rarer features: a pawn drop after a pawn capture,
    // a rook facing the opponent's rook, a king move beside a pinned gold.
    v.push_back(test::playedPosition("startpos", {"7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e", "2e2d", "2c2d", "2h2d"}));
    v.push_back(test::playedPosition("4k4/1r7/9/9/9/9/9/4R4/4K4 b - 1", {}));
    v.push_back(test::playedPosition("k3r4/9/9/9/9/9/4G4/9/4K4 b - 1", {}));
    return v;
  }();
  return all;
}

class GroupProperty : public ::testing::TestWithParam<int> {};

TEST_P(GroupProperty, NamedFeatureMatchesAndNoneMatchesOtherwise) {
  const rating::StandardFeatureSet& set = test::standardSet();
  const int g = GetParam();
  const rating::Group& group = set.group(g);
  int named = 0, moves = 0;
  for (size_t i = 0; i < positions().size(); ++i) {
    const test::RatedPosition& p = positions()[i];
    const int progress = static_cast<int>(i * 5 % 16);
    const int otherProgress = 15 - progress;
    std::vector<Move> legal = test::legalMoves(p.state);
    // A spread sample of the moves keeps the exhaustive checks short.
    const size_t stride = std::max<size_t>(1, legal.size() / 30);
    for (size_t k = 0; k < legal.size(); k += stride) {
      const Move m = legal[k];
      const state::NumEffectState before = p.state;
      const RatingContext context = test::contextFor(p, progress);
      const int index = group.matchingFeature(p.state, m, context);
      ++moves;
      if (index >= 0) {
        ++named;
        ASSERT_LT(index, static_cast<int>(group.size())) << p.origin << " " << m;
        EXPECT_TRUE(group[static_cast<size_t>(index)].matches(p.state, m, context))
            << group.name() << " " << group[static_cast<size_t>(index)].name() << " " << p.origin << " " << m;
        const RatingContext other = test::contextFor(p, otherProgress);
        const int otherIndex = group.matchingFeature(p.state, m, other);
        // Only RookDefense looks at the progress itself (and may drop out).
        if (otherIndex >= 0) {
          const int shift = otherIndex - index;
          EXPECT_TRUE(shift == 0 || shift == otherProgress / 2 - progress / 2) << group.name() << " " << shift;
          EXPECT_EQ(group[static_cast<size_t>(otherIndex)].name(), group[static_cast<size_t>(index)].name());
        } else {
          EXPECT_EQ(group.name(), "RookDefense");
        }
      } else {
        for (size_t f = 0; f < group.size(); ++f)
          ASSERT_FALSE(group[f].matches(p.state, m, context))
              << group.name() << " " << group[f].name() << " " << p.origin << " " << m;
      }
      EXPECT_TRUE(p.state == before) << "the rating changed the position: " << group.name();
      EXPECT_EQ(p.state.turn(), before.turn());
    }
  }
  EXPECT_GT(moves, 200);
  RecordProperty("named", named);
}

std::string groupTestName(const ::testing::TestParamInfo<int>& info) {
  std::string name = std::to_string(info.param) + "_" + test::standardGroupNames()[static_cast<size_t>(info.param)];
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(StandardSet, GroupProperty, ::testing::Range(0, 61), groupTestName);

}  // namespace
}  // namespace kiv
