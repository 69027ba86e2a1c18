// Process-wide settings: the home and test data directories chosen from
// the environment, the thread count, the memory limit and use, and two
// output switches.
#ifndef KIV_MISC_CONFIG_H
#define KIV_MISC_CONFIG_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>

namespace kiv {

class Config {
 public:
  static constexpr int MaxThreads = 16;

  // Full paths built once per name under a fixed prefix; entries live
  // until exit, so returned characters stay valid.
  struct PathCache {
    std::string prefix;
    std::map<std::string, std::string> paths;
    explicit PathCache(std::string p) : prefix(std::move(p)) {}
  };

  // KAVREL_HOME, else KIV_HOME, else the default; computed once.
  static const std::string& home();
  static const char* homeCString();
  static void showHome();
  // KIV_TEST, else home + "/data"; computed once.
  static std::string testDataDirectory();
  static const char* openingBookFile(const std::string& filename = "");
  static const char* testRecordFile(const std::string& filename);
  static const char* testFile(const std::string& filename);

  static int concurrency();
  static void setConcurrency(int n);

  // The smaller of the address-space soft limit and the machine's memory.
  static uint64_t computeMemoryLimit();
  // The same, reading the total memory from another file.
  static uint64_t computeMemoryLimit(const char* meminfoPath);
  static uint64_t memoryUseLimit;
  static uint64_t noMemoryLimit;
  // Bytes resident for this process now; 0 when they cannot be read.
  static uint64_t memoryInUse();

  static bool verbose();
  static void setVerbose(bool v);
  static bool searchFlag();
  static void setSearchFlag(bool v);

  // The choices themselves, evaluated afresh on every call.
  static std::string findHome();
  static std::string findTestDataDirectory();
  static bool isDirectory(const std::string& path);
  static void tryDirectory(std::string& target, const std::string& candidate);
  static void printHome(const std::string& home);

 private:
  static int concurrency_;
  static bool verbose_;
  static bool searchFlag_;
};

namespace misc {
// Online processors, at most Config::MaxThreads.
int cpuCount();
// The time as ctime_r writes it, copied into the caller's buffer of
// `size` bytes (cut short and terminated when it does not fit).
char* ctime(const std::time_t* t, char* buffer, std::size_t size);
template <std::size_t N>
char* ctime(const std::time_t* t, char (&buffer)[N]) {
  return ctime(t, buffer, N);
}
}  // namespace misc

}  // namespace kiv

#endif
