// The Kisen fuzz target hands each input to the readers through a file of
// its own in a folder of its own, and leaves nothing behind: a link that
// anyone could plant under a name in the shared temporary folder is never
// written through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/unprivileged.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

TEST(KisenFuzzTarget, WritesItsInputWhereNoOneElseCanAndRemovesIt) {
  const kiv::test::TempFolder folder;
  const fs::path victim = folder / "victim", temporary = folder / "tmp";
  folder.write("victim", "precious");
  fs::create_directory(temporary);
  // In a child: the target silences standard error for good.
  const kiv::test::UnprivilegedRun r = kiv::test::runInChild(
      [&](std::string& message) {
        setenv("TMPDIR", temporary.c_str(), 1);
        std::vector<fs::path> planted;
        for (const fs::path& dir : {fs::path("/tmp"), temporary})
          for (const char* suffix : {".kif", ".kpf"}) {
            const fs::path at = dir / ("kisen_fuzz_" + std::to_string(getpid()) + suffix);
            if (::symlink(victim.c_str(), at.c_str()) == 0) planted.push_back(at);
          }
        std::vector<uint8_t> input(2048);
        for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 7 + 1);
        for (size_t size : {size_t(0), size_t(100), input.size()}) LLVMFuzzerTestOneInput(input.data(), size);
        for (const fs::path& p : planted) fs::remove(p);
        if (planted.empty()) message = "no link could be planted";
        return planted.empty() ? 1 : 0;
      },
      false);
  EXPECT_EQ(r.status, 0) << r.message;
  EXPECT_TRUE(kiv::test::readAll(victim) == "precious") << "the planted link was written through";
  EXPECT_TRUE(fs::is_empty(temporary));
}

}  // namespace
