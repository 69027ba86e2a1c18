// A child process whose files may not grow beyond a size, for the tests
// that a failed write keeps the old file: run it inside EXPECT_EXIT.
#ifndef KIV_TESTS_SUPPORT_FILE_SIZE_LIMIT_H
#define KIV_TESTS_SUPPORT_FILE_SIZE_LIMIT_H

#include <csignal>
#include <cstdint>
#include <cstdlib>

#include <sys/resource.h>

namespace kiv::test {

// With SIGXFSZ ignored, a write past the limit fails instead of ending the
// process. Exits 0 when `write` returns true, 1 when it returns false.
template <class Write>
[[noreturn]] void writeUnderFileSizeLimit(std::uintmax_t bytes, Write write) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
  std::_Exit(write() ? 0 : 1);
}

// While it lives, no file of this process may grow beyond `bytes`: a write
// past them fails (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
  rlimit old{};

 public:
  explicit FileSizeLimit(std::uintmax_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    const rlimit limit{static_cast<rlim_t>(bytes), old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

}  // namespace kiv::test

#endif
