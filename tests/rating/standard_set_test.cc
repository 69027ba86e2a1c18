// The standard set's catalogue, the shared instance with its failure and
// retry, and the capture set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "misc/config.h"
#include "rating_test_util.h"

namespace kiv {
namespace {

// Pins down the layout of the weight vector. Features are addressed by a running index over all
// groups, so reordering groups or changing a size shifts every later feature onto another weight.
TEST(StandardFeatureSet, CatalogueOrderNamesSizesAndCheckFlags) {
  const rating::StandardFeatureSet& set = test::standardSet();
  ASSERT_EQ(set.groupCount(), 61u);
  const int sizes[61] = {104,  1512, 10080, 840,  2,    34272, 72,   3780, 10080, 3780, 2615, 32,   16,
                         1792, 3780, 1568,  3780, 34272, 1120, 3780, 3780, 8,     3780, 7308, 29232, 3780,
                         3780, 3780, 2092,  3780, 3780, 3780, 2092, 16,   7308,  1232, 2092, 116,  7308,
                         3780, 145,  3780,  1568, 116,  116,  4,    3125, 3125,  3125, 3125, 64,   8,
                         8,    8,    2,     8,    1,    16,   3136, 14,   56};
  // Indexes of the groups that are left out when the side to move is in check; the loop expects
  // the flag to be true for all others.
  const std::vector<int> notInCheck = {18, 23, 34, 35, 38, 42, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60};
  size_t total = 0;
  for (int g = 0; g < 61; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(set.group(g).name(), test::standardGroupNames()[static_cast<size_t>(g)]);
    EXPECT_EQ(static_cast<int>(set.group(g).size()), sizes[g]);
    const bool counted = std::find(notInCheck.begin(), notInCheck.end(), g) == notInCheck.end();
    EXPECT_EQ(set.groupUsedInCheck(g), counted);
    // Groups 0, 55 and 57 are the exceptions, the same three that the set reports below as its
    // capture, checkmate-if-capture and send-off groups.
    EXPECT_EQ(set.isNormalGroup(g), g != 0 && g != 55 && g != 57);
    EXPECT_EQ(set.featureRange(g).size(), sizes[g]);
    // A group begins where the one before it ends: group 0 at 0, group 1 at 104, group 2 at 104 +
    // 1512 = 1616.
    EXPECT_EQ(set.featureRange(g).begin, static_cast<int>(total));
    total += static_cast<size_t>(sizes[g]);
  }
  EXPECT_EQ(total, 231651u);
  EXPECT_EQ(set.featureCount(), 231651u);
  EXPECT_EQ(set.captureGroup(), 0);
  EXPECT_EQ(set.checkmateIfCaptureGroup(), 55);
  EXPECT_EQ(set.sendOffGroup(), 57);
  // A few feature names the weight files' order rests on.
  auto name = [&](int g, int i) { return set.group(g).operator[](static_cast<size_t>(i)).name(); };
  EXPECT_EQ(name(58, 0), "TO>TO!");
  EXPECT_EQ(name(58, 8), "TO>TO=");
  // The group has 3136 features, so 3135 is its last; checking both ends of a group catches a
  // changed loop order as well as a changed count.
  EXPECT_EQ(name(58, 3135), "HI>HI=");
  EXPECT_EQ(name(12, 1), "B01");
  EXPECT_EQ(name(33, 15), "Open33");
  EXPECT_EQ(name(35, 0), "TOm>TOc");
  EXPECT_EQ(name(35, 1231), "HId>HIe");
  EXPECT_EQ(name(46, 0), "BA(-2,-2)(-2,-2)=X0");
  // Four offsets from -2 to 2 and a last digit from 0 to 4 give 5 * 5 * 5 * 5 * 5 = 3125 features,
  // hence index 3124 for the last.
  EXPECT_EQ(name(46, 3124), "BA(2,2)(2,2)=X4");
  EXPECT_EQ(name(0, 0), "(-inf <= )");
  EXPECT_EQ(name(0, 103), "(1051 <= )");
  // Here each pair of distance and piece type takes eight entries, with 14 types to a distance; 2
  // is subtracted because the piece types proper start at that value.
  EXPECT_EQ(name(2, 8 * (3 * 14 + SILVER - 2)), "X3->0SILVER");
  // The first piece type advances the index by 30 and the second by 2, so swapping the two types
  // would read another feature's weight.
  EXPECT_EQ(name(7, 30 * (PAWN - 2) + 2 * (GOLD - 2)), "U-FU-KI=00");
  EXPECT_EQ(name(39, 29), "URR-TO-XX=00");
  EXPECT_EQ(name(10, 0), "U-HI-TO=p00");
  EXPECT_EQ(name(40, 58), "UL-KA--TO=");
  EXPECT_EQ(name(23, 1), "TOTO!p00");
  EXPECT_EQ(name(24, 8 * 28), "PPAWN-PTYPE_EMPTY=00");
  EXPECT_EQ(name(18, 0), "PPAWN-d0");
  EXPECT_EQ(name(13, 8), "PPAWN<PTYPE_EDGE");
  EXPECT_EQ(name(3, 8 * 7 + 8), "PX1-GOLDd");
  EXPECT_EQ(name(15, 0), "TO:TO");
  EXPECT_EQ(name(11, 24), "Bo");
  EXPECT_EQ(name(60, 8), "FU");
}

TEST(StandardFeatureSet, MissingDirectoryToleratedKeepsNeutralWeights) {
  ::testing::internal::CaptureStderr();
  // The first argument, true, makes a failed load tolerable: it gives warnings and a usable set
  // where the shared instance below throws.
  const rating::StandardFeatureSet set(true, "/nonexistent/rating");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("error:"), std::string::npos);
  EXPECT_NE(err.find("warning: rating load failed Capture 0 in /nonexistent/rating"), std::string::npos);
  // A stride of 997 samples 233 of the 231651 features, spread over small and large groups alike.
  for (size_t i = 0; i < set.featureCount(); i += 997) {
    EXPECT_EQ(set.weights()[i], 1.0);
    EXPECT_EQ(set.rating(static_cast<int>(i)), 0);
  }
}

TEST(CaptureSet, TwoGroups) {
  ::testing::internal::CaptureStderr();
  const rating::CaptureSet set(true, test::dataRatingDirectory());
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(set.groupCount(), 2u);
  EXPECT_EQ(set.group(0).name(), "Capture");
  EXPECT_EQ(set.group(1).name(), "ShadowEffect");
  EXPECT_EQ(set.group(1)[1].name(), "ShadowEffect2");
  EXPECT_EQ(set.captureGroup(), 0);
  // -1 says that the set has no such group, so these accessors' results must be tested before they
  // are used as an index.
  EXPECT_EQ(set.checkmateIfCaptureGroup(), -1);
  EXPECT_EQ(set.sendOffGroup(), -1);
  EXPECT_FALSE(set.groupUsedInCheck(1));
}

// The shared set reads the home directory, which is fixed on first use:
// an empty rating directory fails with the error, a later call retries.
TEST(StandardFeatureSetInstance, FailsOnAnEmptyDirectoryThenRetriesAndLoads) {
  // The process id keeps test programs running side by side out of each other's directory;
  // clearing it first removes what an aborted run with the same id left behind.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("kiv_rating_home_" + std::to_string(::getpid()));
  const std::filesystem::path rating = home / "data" / "rating";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(rating);
  ::setenv("KAVREL_HOME", home.c_str(), 1);
  // The environment variable has no effect once the home directory is fixed, so the test is
  // skipped if something else in the process asked for it earlier.
  if (Config::home() != home.string()) GTEST_SKIP() << "the home directory was fixed before this test";
  ::testing::internal::CaptureStderr();
  try {
    rating::StandardFeatureSet::instance();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    // The failure is reported twice, as a short exception text for the caller and as an error line
    // on stderr, and both name the directory.
    EXPECT_EQ(std::string(e.what()), "load failed " + rating.string());
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error: unable to load rating from " + rating.string()), std::string::npos) << err;
  // The same directory is now filled with the generated files, so the next call can succeed only
  // if the failed one left no half-built set behind.
  for (const auto& entry : std::filesystem::directory_iterator(test::dataRatingDirectory()))
    std::filesystem::copy_file(entry.path(), rating / entry.path().filename());
  const rating::StandardFeatureSet& set = rating::StandardFeatureSet::instance();
  EXPECT_EQ(set.groupCount(), 61u);
  // Once loaded, the set is one object for the whole process: a second call returns the same
  // address.
  EXPECT_EQ(&set, &rating::StandardFeatureSet::instance());
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace kiv
