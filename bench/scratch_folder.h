// A folder of the benchmark's own for its scratch files: made with mkdtemp
// under the temporary folder, so that no one else's file or link is met
// there, and removed with what it holds at the end.
#ifndef KIV_BENCH_SCRATCH_FOLDER_H
#define KIV_BENCH_SCRATCH_FOLDER_H

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace kiv::bench {

class ScratchFolder {
 public:
  ScratchFolder() {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    std::string pattern = (temporary / "kiv-bench.XXXXXX").string();
    if (mkdtemp(pattern.data()))
      path_ = pattern;
    else
      why_ = "cannot make a folder in " + temporary.string() + ": " + std::strerror(errno);
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }
  // Why the folder could not be made; empty when it was.
  const std::string& why() const { return why_; }

 private:
  std::string path_, why_;
};

}  // namespace kiv::bench

#endif
