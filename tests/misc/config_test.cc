/*
 * Checks how directories are chosen from environment variables, how data file paths are built, and
 * how the thread count, memory limit and time text are bounded. Tests on the fixture start with
 * its three variables unset, while the plain tests take the environment as it is and compare with
 * Config::home(). Verbosity and concurrency outlive a single test, so whoever changes them puts
 * them back. Messages go to stderr, and every capture must be ended before the next begins, since
 * googletest allows one at a time.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "misc/config.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Sets or clears the three directory variables for one test and puts
// them back afterwards.
class ConfigEnvironment : public ::testing::Test {
 protected:
  const char* const names[3] = {"KAVREL_HOME", "KIV_HOME", "KIV_TEST"};
  std::string saved[3];
  // Tells a variable that was set to empty text from one that was not set; the saved string is
  // empty in both cases.
  bool wasSet[3] = {};
  fs::path dir;

  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. The
      // comma keeps both assignments under the if.
      if (const char* v = std::getenv(names[i])) saved[i] = v, wasSet[i] = true;
      unsetenv(names[i]);
    }
    // The process id keeps simultaneous runs apart. The folder offers two directories and one
    // regular file as candidates.
    dir = fs::temp_directory_path() / ("kiv_config_test_" + std::to_string(getpid()));
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    std::ofstream(dir / "file") << "x";
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      if (wasSet[i]) setenv(names[i], saved[i].c_str(), 1);
      else unsetenv(names[i]);
    }
    // TearDown runs even after a failed assertion, so the verbose setting cannot leak into later
    // tests.
    Config::setVerbose(false);
    fs::remove_all(dir);
  }
  std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(ConfigEnvironment, HomePrecedence) {
  struct Case {
    const char* kavrel;  // nullptr: unset
    const char* kiv;
    const char* expected;  // nullptr: the default
  };
  // KAVREL_HOME comes first and KIV_HOME second, but a candidate counts only if it is a directory:
  // with "file" and "b" the regular file is passed over and "b" is chosen.
  const Case cases[] = {
      {"a", "b", "a"},          {"a", nullptr, "a"},     {"a", "file", "a"},     {nullptr, "b", "b"},
      {"file", "b", "b"},       {"missing", "b", "b"},   {"file", nullptr, nullptr},
      {nullptr, nullptr, nullptr}, {"", "b", "b"},         {"", "", nullptr},
  };
  for (const Case& c : cases) {
    auto set = [&](const char* name, const char* v) {
      if (v == nullptr) unsetenv(name);
      else setenv(name, *v ? path(v).c_str() : "", 1);
    };
    set("KAVREL_HOME", c.kavrel);
    set("KIV_HOME", c.kiv);
    const std::string expected = c.expected ? path(c.expected) : std::string("/usr/local/share/kiv/");
    EXPECT_EQ(Config::findHome(), expected) << (c.kavrel ? c.kavrel : "-") << " " << (c.kiv ? c.kiv : "-");
  }
}

TEST_F(ConfigEnvironment, SkippedCandidatesAreReportedOnlyWhenVerbose) {
  setenv("KAVREL_HOME", path("file").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Config::findHome(), "/usr/local/share/kiv/");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  Config::setVerbose(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Config::findHome(), "/usr/local/share/kiv/");
  // The skipped candidate is reported before the choice. The unset KIV_HOME gives no line, and
  // 8-byte pointers give word size 64.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "skipping " + path("file") + "\n" + "using /usr/local/share/kiv/ as KIV_HOME, word size " +
                std::to_string(sizeof(void*) * 8) + "\n");
}

TEST_F(ConfigEnvironment, TestDataDirectory) {
  setenv("KIV_TEST", path("b").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Config::findTestDataDirectory(), path("b"));
  // Unlike the home directory, this choice is reported without the verbose setting.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "using " + path("b") + " as KIV_TEST\n");
  setenv("KIV_TEST", path("file").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Config::findTestDataDirectory(), Config::home() + "/data");
  testing::internal::GetCapturedStderr();
}

TEST(Config, PathBuildersKeepTheirPaths) {
  const std::string prefix = Config::home() + "/data/";
  const char* book = Config::openingBookFile();
  EXPECT_EQ(std::string(book), prefix + "joseki.dat");
  // Two const char pointers are compared by address here, so both calls must return the same
  // stored text; contents are compared through std::string.
  EXPECT_EQ(Config::openingBookFile(""), book);
  EXPECT_EQ(std::string(Config::openingBookFile("/abs/book.dat")), "/abs/book.dat");
  const char* other = Config::openingBookFile("other.dat");
  EXPECT_EQ(std::string(other), prefix + "other.dat");
  // Callers keep the returned pointers. A hundred more paths would expose storage that moves its
  // strings as it grows.
  for (int i = 0; i < 100; ++i) Config::openingBookFile("filler" + std::to_string(i));
  EXPECT_EQ(Config::openingBookFile("other.dat"), other);
  EXPECT_EQ(std::string(other), prefix + "other.dat");

  testing::internal::CaptureStderr();
  const std::string test = Config::testDataDirectory();
  EXPECT_EQ(std::string(Config::testFile("x.csa")), test + "/x.csa");
  EXPECT_EQ(std::string(Config::testRecordFile("y.csa")), test + "/kifdat/y.csa");
  testing::internal::GetCapturedStderr();
}

TEST(Config, ConcurrencyIsCappedAt16) {
  const int before = Config::concurrency();
  EXPECT_GE(before, 1);
  EXPECT_LE(before, 16);
  EXPECT_EQ(misc::cpuCount(), before);
  testing::internal::CaptureStderr();
  Config::setConcurrency(16);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Config::concurrency(), 16);
  testing::internal::CaptureStderr();
  // The limit itself passes silently; one more is reported and cut to 16.
  Config::setConcurrency(17);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ncpu 17 > MaxThreads 16\n");
  EXPECT_EQ(Config::concurrency(), 16);
  Config::setConcurrency(before);
}

TEST(Config, MemoryLimitFromMeminfo) {
  const fs::path file = fs::temp_directory_path() / ("kiv_meminfo_" + std::to_string(getpid()));
  struct rlimit rl;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &rl), 0);
  // No limit becomes the largest 64-bit value, so the std::min below then leaves the figure from
  // the file alone.
  const uint64_t soft = rl.rlim_cur == RLIM_INFINITY ? ~uint64_t(0) : uint64_t(rl.rlim_cur);
  struct Case {
    const char* text;
    uint64_t limit;  // before the address-space limit is applied
  };
  // Figures in kB are multiplied by 1024: 2048 gives 2097152. Another unit, a missing MemTotal or
  // a line cut short counts as no limit.
  const Case cases[] = {
      {"MemTotal:        2048 kB\nMemFree: 1 kB\n", 2097152},
      // Above 4 GiB: the figure is 64-bit.
      {"MemTotal: 67108864 kB\n", uint64_t(67108864) * 1024},
      {"MemTotal: 2048 MB\n", ~uint64_t(0)},
      {"MemFree: 2048 kB\n", ~uint64_t(0)},
      {"MemTotal:", ~uint64_t(0)},
      {"", ~uint64_t(0)},
  };
  for (const Case& c : cases) {
    // The temporary stream truncates the old text and closes at the end of the statement, so the
    // text is in the file before it is read.
    std::ofstream(file) << c.text;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Config::computeMemoryLimit(file.c_str()), std::min(c.limit, soft)) << c.text;
    testing::internal::GetCapturedStderr();
  }
  fs::remove(file);
  testing::internal::CaptureStderr();
  // With no file to read, the address-space limit alone remains.
  EXPECT_EQ(Config::computeMemoryLimit("/nonexistent/meminfo"), soft);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Config::noMemoryLimit, ~uint64_t(0));
  EXPECT_GT(Config::memoryUseLimit, uint64_t(0));
  EXPECT_GT(Config::memoryInUse(), uint64_t(0));
}

TEST(Config, CtimeStaysInsideTheCallersBuffer) {
  const std::time_t t = 0;
  char full[64];
  misc::ctime(&t, full);
  EXPECT_EQ(std::strlen(full), 25u);  // "Thu Jan  1 ..:..:.. 1970\n" in any time zone
  EXPECT_EQ(full[24], '\n');
  char small[8];
  std::memset(small, 'z', sizeof small);
  char guard[8];
  std::memset(guard, 'g', sizeof guard);
  // Size 5 leaves room for four characters and the terminator, so index 5 must keep its 'z'.
  EXPECT_EQ(misc::ctime(&t, small, 5), small);
  EXPECT_EQ(std::string(small), std::string(full, 4));
  EXPECT_EQ(small[5], 'z');
  EXPECT_EQ(guard[0], 'g');
  // A year ctime_r cannot write gives empty text.
  const std::time_t far = std::time_t(1) << 60;
  // 2^60 seconds is over 36 billion years, more than the int year of struct tm can hold.
  char buffer[32];
  misc::ctime(&far, buffer);
  EXPECT_EQ(std::string(buffer), "");
}

}  // namespace
}  // namespace kiv
