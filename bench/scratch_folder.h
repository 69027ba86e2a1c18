// A folder of the benchmark's own for its scratch files: made with mkdtemp
// under the temporary folder, so that no one else's file or link is met
// there, and removed with what it holds at the end.
#ifndef KIV_BENCH_SCRATCH_FOLDER_H
#define KIV_BENCH_SCRATCH_FOLDER_H

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kiv::bench {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-bench.XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kiv::bench

#endif
