// The rating frame: how rate and rateWithLimit combine the groups, the
// early stop, the weight and statistics files with their faults, and the
// printed reports. Groups here answer fixed indexes, so the ratings are
// exactly the ones the weights give.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "rating/feature_set.h"
#include "state/num_effect_state.h"
#include "support/file_size_limit.h"

namespace kiv {
namespace {

using rating::Feature;
using rating::FeatureSet;
using rating::Group;
using rating::RatedMove;
using rating::RatingContext;
using state::NumEffectState;

// Builds small feature sets whose stub groups ignore position and move, gives them known weights
// and compares the ratings, messages or printed text with values worked out by hand. build and
// threeGroups fill a set; addFinished follows the last group and comes before weights are set,
// loaded or used. The file tests share a fixture that gives each test a directory of its own, into
// which they write files before calling tryLoad or save. Many compare the whole warning text, so a
// change of wording in the loader has to be repeated here.
class Always : public Feature {
  bool inCheck;

 public:
  explicit Always(std::string name, bool inCheck = true) : Feature(std::move(name)), inCheck(inCheck) {}
  bool matches(const NumEffectState&, Move, const RatingContext&) const override { return true; }
  bool usedInCheck() const override { return inCheck; }
};

// A group of n features that answers `answer` for every move.
class FixedGroup : public Group {
  int answer;
  bool inCheck;

 public:
  FixedGroup(std::string name, int n, int answer, bool inCheck = true)
      : Group(std::move(name)), answer(answer), inCheck(inCheck) {
    // this->name() is needed because the parameter of the same name has been moved from by now.
    // The features of group A are called A0, A1 and so on.
    for (int i = 0; i < n; ++i) push_back(new Always(this->name() + std::to_string(i)));
  }
  int matchingFeature(const NumEffectState&, Move, const RatingContext&) const override { return answer; }
  bool usedInCheck() const override { return inCheck; }
};

// A weight whose rating is exactly r (400 * log10, truncated toward zero).
double weightFor(int r) { return std::pow(10.0, (r + (r < 0 ? -0.5 : r > 0 ? 0.5 : 0.0)) / 400.0); }

enum Kind { NORMAL, CAPTURE, CHECKMATE, SEND_OFF };
struct Spec {
  Kind kind;
  int rating;
  bool inCheck = true;
};

// One single-feature group per case, in order, each rated as given.
void build(FeatureSet& set, const std::vector<Spec>& specs) {
  // Each group holds one feature, so group i owns feature i and its weight has the same index.
  for (size_t i = 0; i < specs.size(); ++i) {
    Group* g = new FixedGroup("G" + std::to_string(i), 1, 0, specs[i].inCheck);
    switch (specs[i].kind) {
      case NORMAL: set.add(g); break;
      case CAPTURE: set.addCaptureGroup(g); break;
      case CHECKMATE: set.addCheckmateIfCaptureGroup(g); break;
      case SEND_OFF: set.addSendOffGroup(g); break;
    }
  }
  set.addFinished();
  // The weight lies half a step beyond the rating wanted, so that rounding errors cannot tip it
  // over: for -7 it is 10^(-7.5 / 400), which rates -7.5 and is cut to -7.
  for (size_t i = 0; i < specs.size(); ++i) set.setWeight(static_cast<int>(i), weightFor(specs[i].rating));
}

// Built on the first call and shared by the tests, which only read it.
const NumEffectState& evenGame() {
  static const NumEffectState s{state::SimpleState(state::HIRATE)};
  return s;
}
const Move pawnMove(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK);

// Both piece masks are empty. The stub groups never read the context, so only the code of the set
// itself could react to progress.
RatingContext contextWithProgress(int progress) {
  RatingContext c;
  c.makeWithMasks(evenGame(), PieceMask(), PieceMask(), progress);
  return c;
}

TEST(FeatureSet, EmptySetRatesZero) {
  FeatureSet set;
  set.addFinished();
  const RatingContext c = contextWithProgress(0);
  for (int limit : {0, 400, 799, 800}) {
    const RatedMove r = set.rateWithLimit(evenGame(), false, c, limit, pawnMove);
    EXPECT_EQ(r.rating, 0);
    EXPECT_EQ(r.optimisticRating, 0);
  }
  EXPECT_EQ(set.rate(evenGame(), false, c, pawnMove).rating, 0);
}

// rate keeps the three special groups apart and halves a negative capture
// term beside a positive send-off; rateWithLimit sums them in order and
// halves nothing. Both behaviours are intended: this pins them.
TEST(FeatureSet, RateAndRateWithLimitCombineTheSpecialGroupsDifferently) {
  // With the normal group at 10, the first row gives 10 + 5 - 3 = 12 for rate, and 15 as the
  // optimistic rating, which leaves the negative capture out. rateWithLimit takes the full -7 and
  // gets 8 for both. In the second row the positive 4 drops the capture term in both methods: 10 +
  // 4 = 14. Without a positive send-off or checkmate term nothing is halved, so the fifth row
  // gives 10 - 7 = 3.
  struct Case {
    int capture, checkmate, sendOff;
    int rating, optimistic, limitedRating, limitedOptimistic;
  } cases[] = {
      {-7, 0, 5, 12, 15, 8, 8},    // rate halves -7 to -3
      {-7, 4, 0, 14, 14, 14, 14},  // a positive checkmate-if-capture cancels it
      {-7, 4, 5, 19, 19, 19, 19},
      {6, 0, 5, 21, 21, 21, 27},   // rateWithLimit counts a positive capture once more
      {-7, 0, 0, 3, 10, 3, 3},
      {0, -3, -2, 5, 5, 5, 5},
  };
  for (const Case& k : cases) {
    FeatureSet set;
    build(set, {{CAPTURE, k.capture}, {NORMAL, 10}, {CHECKMATE, k.checkmate}, {SEND_OFF, k.sendOff}});
    const RatingContext c = contextWithProgress(0);
    const RatedMove r = set.rate(evenGame(), false, c, pawnMove);
    const RatedMove l = set.rateWithLimit(evenGame(), false, c, 0, pawnMove);
    SCOPED_TRACE(::testing::Message() << k.capture << " " << k.checkmate << " " << k.sendOff);
    EXPECT_EQ(r.rating, k.rating);
    EXPECT_EQ(r.optimisticRating, k.optimistic);
    EXPECT_EQ(l.rating, k.limitedRating);
    EXPECT_EQ(l.optimisticRating, k.limitedOptimistic);
    // With limit 0 the two methods may differ; with 800 they have to agree, optimistic rating
    // included.
    const RatedMove at800 = set.rateWithLimit(evenGame(), false, c, 800, pawnMove);
    EXPECT_EQ(at800.rating, r.rating);
    EXPECT_EQ(at800.optimisticRating, r.optimisticRating);
  }
}

TEST(FeatureSet, InCheckGroupsNotUsedInCheckAreSkipped) {
  FeatureSet set;
  // In check the capture term is still halved, as the send-off 5 is positive: rate gives 20 + 5 -
  // 3 = 22 without the normal 10. rateWithLimit is left with the 20 alone. Out of check the 10
  // comes back and rate gives 32.
  build(set, {{CAPTURE, -7, false}, {NORMAL, 10, false}, {NORMAL, 20}, {SEND_OFF, 5, false}});
  const RatingContext c = contextWithProgress(0);
  // rate: the special groups count in check all the same.
  EXPECT_EQ(set.rate(evenGame(), true, c, pawnMove).rating, 20 + 5 - 3);
  // rateWithLimit: only what counts in check.
  EXPECT_EQ(set.rateWithLimit(evenGame(), true, c, 0, pawnMove).rating, 20);
  EXPECT_EQ(set.rate(evenGame(), false, c, pawnMove).rating, 10 + 20 + 5 - 3);
}

TEST(FeatureSet, RatingsSaturateToSixteenBits) {
  FeatureSet set;
  build(set, {{NORMAL, 0}, {NORMAL, 0}, {CAPTURE, 0}});
  // The sum 120000 would turn into -11072 if it were merely cut to 16 bits, and the best move
  // would look bad.
  for (int i = 0; i < 3; ++i) set.setWeight(i, 1e100);  // 40000 each
  const RatingContext c = contextWithProgress(0);
  const RatedMove r = set.rate(evenGame(), false, c, pawnMove);
  EXPECT_EQ(r.rating, 32767);
  EXPECT_EQ(r.optimisticRating, 32767);
  for (int i = 0; i < 3; ++i) set.setWeight(i, 1e-100);
  EXPECT_EQ(set.rateWithLimit(evenGame(), false, c, 799, pawnMove).rating, -32768);
  EXPECT_EQ(rating::saturateRating(-4000), -4000);
}

TEST(FeatureSet, AddFeatureWrapsItInAPlainGroup) {
  FeatureSet set;
  // The new group takes the feature's name, and the feature becomes number 0 in it.
  set.addFeature(new Always("Lonely"));
  set.addFinished();
  EXPECT_EQ(set.group(0).name(), "Lonely");
  EXPECT_EQ(set.group(0).size(), 1u);
  EXPECT_TRUE(set.isNormalGroup(0));
  EXPECT_EQ(set.group(0).matchingFeature(evenGame(), pawnMove, contextWithProgress(0)), 0);
  EXPECT_THROW(set.addFeature(nullptr), std::invalid_argument);
  Group g("G");
  EXPECT_THROW(g.push_back(static_cast<Feature*>(nullptr)), std::invalid_argument);
}

// ------------------------------------------------------------------ files
class RatingFiles : public ::testing::Test {
 protected:
  // Holds the process id and the test's name, so tests that run at the same time in several
  // processes do not share files.
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kiv_rating_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left under the same process id.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The stream is a temporary, closed at the end of the statement, so the text is in the file
  // before the test goes on to load it.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // Three groups of 2, 3 and 1 features.
  static void threeGroups(FeatureSet& set) {
    // The features are numbered through the whole set: A has 0 and 1, B has 2 to 4, C has 5.
    set.add(new FixedGroup("A", 2, 0));
    set.add(new FixedGroup("B", 3, 1));
    set.add(new FixedGroup("C", 1, 0));
    set.addFinished();
  }
  // A record is a group's name and five numbers. The tests below show the use of three of them:
  // the first is the average, the square of the second is the variance (20 gives 400 for B), and
  // the last is the factor both get in the sums for the groups before.
  void writeStatistics() { write("statistics.txt", "A 1 2 0 0 0.5\nB 10 20 0 0 0.5\nC 100 10 0 0 1\n"); }
};

TEST_F(RatingFiles, LoadsWeightsAndDerivesRatingsAndBounds) {
  // The ratings follow as 400 * log10(weight): 10 gives 400, 100 gives 800, 0.1 gives -400. Spaces
  // and line ends separate the numbers alike.
  write("A.txt", "1 10\n");
  write("B.txt", "100\n0.1   1000 7 8 9\n");  // extra numbers are ignored
  write("C.txt", "1e-1");
  writeStatistics();
  FeatureSet set;
  threeGroups(set);
  EXPECT_TRUE(set.tryLoad(dir.string()));
  EXPECT_EQ(set.rating(0), 0);
  EXPECT_EQ(set.rating(1), 400);
  EXPECT_EQ(set.rating(2), 800);
  EXPECT_EQ(set.rating(3), -400);
  EXPECT_EQ(set.rating(5), -400);
  // Group 0's rest: B and C, 0.5 * 10 + 1 * 100 = 105, 3 * sqrt(0.5 * 400 + 100) = 51.
  EXPECT_EQ(set.groupStatistics(0).restAverage, 105);
  // 3 * sqrt(300) is 51.96 and is cut, not rounded. For group 1 only C remains: 3 * sqrt(100) =
  // 30.
  EXPECT_EQ(set.groupStatistics(0).restSpread, 51);
  EXPECT_EQ(set.groupStatistics(1).restAverage, 100);
  EXPECT_EQ(set.groupStatistics(1).restSpread, 30);
  EXPECT_EQ(set.groupStatistics(2).restAverage, 0);
  EXPECT_DOUBLE_EQ(set.groupStatistics(1).variance, 400);
}

TEST_F(RatingFiles, ShortAndMissingFilesWarnOnceAndKeepWhatWasRead) {
  // A.txt and C.txt do not exist. The load still goes on to B after A has failed, keeps its two
  // numbers and leaves feature 4 at weight 1.0, rating 0.
  write("B.txt", "100 100");  // one number short
  writeStatistics();
  FeatureSet set;
  threeGroups(set);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(set.tryLoad(dir.string()));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "warning: rating load failed A 0 in " + dir.string() + ": cannot read " + (dir / "A.txt").string() +
                     ": No such file or directory\n");
  EXPECT_EQ(set.rating(2), 800);
  EXPECT_EQ(set.rating(4), 0);
}

TEST_F(RatingFiles, WeightWithoutLogarithmFailsNamingFileLineAndValue) {
  write("A.txt", "2 1\n");
  write("B.txt", "1\n0 -3\n");
  write("C.txt", "nan\n");
  writeStatistics();
  FeatureSet set;
  threeGroups(set);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(set.tryLoad(dir.string()));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The first failing group only, as for every other failure.
  EXPECT_EQ(err, "warning: rating load failed B 1 in " + dir.string() + ": " + (dir / "B.txt").string() +
                     ":2: weight 2 is not a positive finite number: 0\n");
  // The unusable weights keep the weight they had, 1.0.
  for (int i = 2; i < 6; ++i) EXPECT_EQ(set.rating(i), 0) << i;
  // A comes before the faulty file and is fully used: 400 * log10(2) = 120.4, cut to 120.
  EXPECT_EQ(set.rating(0), 120);
}

TEST_F(RatingFiles, MissingStatisticsRecordWarnsOnceNamingTheGroup) {
  for (const char* g : {"A", "B", "C"}) write(std::string(g) + ".txt", "1 1 1");
  // The bounds are built from the last group back to the first. Group 1 needs only C, 50 with
  // spread 30; group 0 needs B, which has no record, so the work ends there and A's missing record
  // is not reported. Z belongs to no group and is passed over.
  write("statistics.txt", "C 100 10 0 0 1\nC 50 10 0 0 1\nZ 1 1 1 1 1\n");  // the later C wins
  FeatureSet set;
  threeGroups(set);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(set.tryLoad(dir.string()));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "warning: rating statistics missing for B in " + dir.string() + "/statistics.txt\n");
  EXPECT_EQ(set.groupStatistics(0).restAverage, 0);  // stops at once at B
  EXPECT_EQ(set.groupStatistics(1).restAverage, 50);
  EXPECT_EQ(set.groupStatistics(1).restSpread, 30);
}

TEST_F(RatingFiles, SaveWritesEightDigitsAndReportsFailure) {
  FeatureSet set;
  threeGroups(set);
  set.setWeight(2, 1.0 / 3);
  // The second argument is the group to write. The directory out does not exist yet, so save has
  // to create it.
  EXPECT_TRUE(set.save((dir / "out").string(), 1));
  std::ifstream is(dir / "out" / "B.txt");
  std::stringstream text;
  text << is.rdbuf();
  EXPECT_EQ(text.str(), "0.33333333\n1\n1\n");
  // A directory in the place of the file: nothing can be written.
  std::filesystem::create_directories(dir / "out" / "A.txt");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(set.save((dir / "out").string(), 0));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("error: rating file not written: cannot write " +
                                                           (dir / "out" / "A.txt").string() + ": it is a directory"),
            std::string::npos);
}

TEST_F(RatingFiles, AFailedSaveKeepsTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FeatureSet set;
  set.add(new FixedGroup("Big", 100000, 0));
  set.addFinished();
  for (int i = 0; i < 100000; ++i) set.setWeight(i, 2.0);
  ASSERT_TRUE(set.save(dir.string(), 0));
  const std::string path = (dir / "Big.txt").string();
  const uintmax_t size = std::filesystem::file_size(path);
  // A weight of 2 takes two bytes with its line end, 200000 for the file; 1/3 takes eleven,
  // 1100000 in all, so these weights need far more room than size.
  for (int i = 0; i < 100000; ++i) set.setWeight(i, 1.0 / 3);
  EXPECT_EXIT(test::writeUnderFileSizeLimit(size, [&] { return set.save(dir.string(), 0); }),
              testing::ExitedWithCode(1), "rating file not written");
  EXPECT_EQ(std::filesystem::file_size(path), size);
  FeatureSet read;
  read.add(new FixedGroup("Big", 100000, 0));
  read.addFinished();
  writeStatistics();
  // The statistics have no record for Big, so the answer says nothing about the weights and is
  // left unchecked.
  read.tryLoad(dir.string());
  EXPECT_EQ(read.weights()[99999], 2.0);
}

// Every weight or statistics file that cannot be read: the warning names the
// file and why, and the load fails.
TEST_F(RatingFiles, DamagedFilesAreNamedWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;  // of A.txt
    std::string reason;
  };
  const std::string a = (dir / "A.txt").string();
  const Case cases[] = {
      {"missing", [](const auto& p) { std::filesystem::remove(p); }, "cannot read " + a + ": No such file or directory"},
      {"empty", [](const auto& p) { std::ofstream(p).close(); }, a + ": only 0 of 2 numbers"},
      {"truncated", [](const auto& p) { std::ofstream(p) << "1.5"; }, a + ": only 1 of 2 numbers"},
      {"not numbers", [](const auto& p) { std::ofstream(p) << "1 x"; }, a + ":1: weight 2 is not a number: x"},
      {"overflow", [](const auto& p) { std::ofstream(p) << "1\n\n  1e400\n"; }, a + ":3: weight 2 is out of range: 1e400"},
      {"underflow", [](const auto& p) { std::ofstream(p) << "1e-400 1"; }, a + ":1: weight 1 is out of range: 1e-400"},
      {"infinite", [](const auto& p) { std::ofstream(p) << "1 -inf"; },
       a + ":1: weight 2 is not a positive finite number: -inf"},
      {"a directory", [](const auto& p) { std::filesystem::remove(p), std::filesystem::create_directory(p); },
       a + " is a directory"},
      {"a link to itself",
       [](const auto& p) { std::filesystem::remove(p), std::filesystem::create_symlink(p, p); },
       "cannot read " + a + ": Too many levels of symbolic links"},
      {"UTF-16", [](const auto& p) { std::ofstream(p) << std::string("\xff\xfe" "1\0 \0" "1\0", 8); },
       a + ": it is UTF-16 text"},
      {"a NUL", [](const auto& p) { std::ofstream(p) << std::string("1\r\n1\r\0", 6); },
       a + ": it is no text: a NUL byte at line 3"},
      {"a byte order mark", [](const auto& p) { std::ofstream(p) << "\xef\xbb\xbf" "1 1\n"; },
       a + ": it is no plain text: a byte order mark at line 1"},
  };
  for (const Case& c : cases) {
    for (const char* g : {"A", "B", "C"}) {
      // Plain writing would not do: the case before may have left a directory or a link to itself
      // at A.txt, which a stream cannot open for writing.
      std::filesystem::remove_all(dir / (std::string(g) + ".txt"));
      write(std::string(g) + ".txt", "1 1 1");
    }
    writeStatistics();
    c.damage(dir / "A.txt");
    FeatureSet set;
    threeGroups(set);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(set.tryLoad(dir.string())) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "warning: rating load failed A 0 in " + dir.string() + ": " + c.reason + "\n")
        << c.name;
  }
  // The statistics file.
  for (const char* g : {"A", "B", "C"}) {
    std::filesystem::remove_all(dir / (std::string(g) + ".txt"));
    write(std::string(g) + ".txt", "1 1 1");
  }
  const std::string statistics = (dir / "statistics.txt").string();
  const std::string notRead = "warning: rating statistics not read: " + statistics;
  const std::pair<std::string, std::string> damaged[] = {
      {"A 1 2 0 0 0.5\nB nan 20 0 0 0.5\nC 100 10 0 0 1\n", notRead + ":2: record 2 (B): nan is not a number\n"},
      {"A 1 2 0 0 0.5\nB 1e300 20 0 0 0.5\nC 100 10 0 0 1\n", notRead + ":2: record 2 (B): 1e300 is out of range\n"},
      {"A 1 2 0 0 0.5\nB 1 -1e300 0 0 0.5\nC 100 10 0 0 1\n", notRead + ":2: record 2 (B): -1e300 is out of range\n"},
      {"A 1 2 0 0 0.5\nB 1 20 0 0 7\nC 100 10 0 0 1\n", notRead + ":2: record 2 (B): 7 is out of range\n"},
      {"A x 2 0 0 0.5\nB 10 20 0 0 0.5\nC 100 10 0 0 1\n", notRead + ":1: record 1 (A): x is not a number\n"},
      {"A 1 2 0 0\nB 10 20 0 0 0.5\nC 100 10 0 0 1\n", notRead + ":2: record 1 (A): B is not a number\n"},
      {"A 1 2 0 0 0.5\nB 10 20\n0 0\n", notRead + ":3: record 2 (B) ends after 4 of its 5 numbers\n"},
      // The first group's record is needed as much as the others'.
      {"B 10 20 0 0 0.5\nC 100 10 0 0 1\n",
       "warning: rating statistics missing for A in " + dir.string() + "/statistics.txt\n"},
      {"\xef\xbb\xbf" "A 1 2 0 0 0.5\nB 10 20 0 0 0.5\nC 100 10 0 0 1\n",
       notRead + ": it is no plain text: a byte order mark at line 1\n"},
      {std::string("\0A 1 2 0 0 0.5\nB 10 20 0 0 0.5\nC 100 10 0 0 1\n", 46),
       notRead + ": it is no text: a NUL byte at line 1\n"},
  };
  for (const auto& [text, warning] : damaged) {
    write("statistics.txt", text);
    FeatureSet set;
    threeGroups(set);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(set.tryLoad(dir.string())) << text;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning) << text;
  }
  std::filesystem::remove(statistics);
  FeatureSet set;
  threeGroups(set);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(set.tryLoad(dir.string()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "warning: rating statistics not read: cannot read " + statistics + ": No such file or directory\n");
}

// A weight or statistics file far larger than its numbers take is refused
// with its size, before it is read.
TEST_F(RatingFiles, AFileFarLargerThanItsNumbersIsRefusedWithItsSize) {
  for (const char* damaged : {"B.txt", "statistics.txt"}) {
    // Also puts back the small B.txt after the first round.
    for (const char* g : {"A", "B", "C"}) write(std::string(g) + ".txt", "1 1 1");
    writeStatistics();
    // 64 << 20 is 67108864. The added bytes are NULs, so a reader that looked at the contents
    // first would complain of a NUL byte; the message about the size shows the order of the
    // checks.
    std::filesystem::resize_file(dir / damaged, std::uintmax_t(64) << 20);
    FeatureSet set;
    threeGroups(set);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(set.tryLoad(dir.string())) << damaged;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find((dir / damaged).string() + " holds 67108864 bytes, more than the "), std::string::npos)
        << err;
    EXPECT_NE(err.find(" bytes expected\n"), std::string::npos) << err;
  }
}

// ------------------------------------------------------------------ reports
TEST(FeatureSetReports, PrintTopListsTheBestAndWorstOfLargeGroups) {
  // With 3 asked for at each end, 6 features fit completely and the output equals printAll. With 7
  // one is left over, G3, and the dots stand for it.
  for (int n : {6, 7}) {
    FeatureSet set;
    set.add(new FixedGroup("G", n, 0));
    set.addFinished();
    // Weights 1, 10, 100 and so on rate 0, 400, 800, up to 2400 for G6.
    for (int i = 0; i < n; ++i) set.setWeight(i, std::pow(10.0, i));
    std::ostringstream top, all;
    set.group(0).printTop(top, 4, set.featureRange(0), set.weights(), 3);
    set.group(0).printAll(all, 4, set.featureRange(0), set.weights());
    if (n == 6) {
      EXPECT_EQ(top.str(), all.str());
    } else {
      EXPECT_EQ(top.str(), "   G  [0 -- 2400]  G6 2400 G5 2000 G4 1600 ...  G2 800 G1 400 G0 0\n");
    }
  }
  FeatureSet empty;
  empty.add(new FixedGroup("E", 0, -1));
  empty.addFinished();
  std::ostringstream os;
  // With no feature to narrow it, the range shows a low end above its high end.
  empty.group(0).printRange(os, 2, empty.featureRange(0), empty.weights());
  EXPECT_EQ(os.str(), " E  [1e+10 -- -1e+10] ");
}

TEST(FeatureSetReports, DescribeRatingListsHighestFirstAndGreaterNameOnTies) {
  FeatureSet set;
  set.add(new FixedGroup("Check", 1, 0));
  set.add(new FixedGroup("TakeBack", 1, 0));
  // Answers -1 and is therefore missing from the text.
  set.add(new FixedGroup("Quiet", 1, -1));
  set.add(new FixedGroup("Low", 1, 0));
  set.addFinished();
  set.setWeight(0, weightFor(50));
  set.setWeight(1, weightFor(50));
  set.setWeight(3, weightFor(-20));
  EXPECT_EQ(set.describeRating(evenGame(), contextWithProgress(0), pawnMove), "TakeBack 50  Check 50  Low -20");
}

}  // namespace
}  // namespace kiv
