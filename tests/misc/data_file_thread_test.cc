// Two writers of one data file at once: each succeeds, and the file always
// holds exactly one writer's bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "misc/data_file.h"
#include "support/temp_folder.h"

namespace kiv::misc {
namespace {

namespace fs = std::filesystem;

using test::readAll;

TEST(ReplaceDataFileThreads, TwoWritersNeverMixTheirBytes) {
  const fs::path dir = fs::temp_directory_path() / ("kiv-data-file-threads-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "two.txt").string();
  // Of different lengths, so that the head of one and the tail of the other
  // cannot pass for either.
  const std::string first(3 << 20, '1'), second(2 << 20, '2');
  for (int round = 0; round < 8; ++round) {
    std::string errorFirst, errorSecond;
    bool firstWritten = false, secondWritten = false;
    std::thread a([&] { firstWritten = replaceDataFile(path, first, errorFirst); });
    std::thread b([&] { secondWritten = replaceDataFile(path, second, errorSecond); });
    a.join();
    b.join();
    EXPECT_TRUE(firstWritten) << errorFirst;
    EXPECT_TRUE(secondWritten) << errorSecond;
    const std::string bytes = readAll(path);
    EXPECT_TRUE(bytes == first || bytes == second) << "round " << round << ": " << bytes.size() << " bytes";
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, 1u) << "round " << round;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kiv::misc
