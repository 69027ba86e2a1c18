/*
 * Chooses the home and test data directories from the environment, builds and caches data file
 * paths, and asks the system for processor and memory figures. The first call of home() fixes its
 * result for the process, and the book path and the fallback for test data build on it. The thread
 * count and the memory limit get their first values during static initialization.
 */
#include "misc/config.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace kiv {

int Config::concurrency_ = misc::cpuCount();
uint64_t Config::memoryUseLimit = Config::computeMemoryLimit();
uint64_t Config::noMemoryLimit = ~uint64_t(0);
bool Config::verbose_ = false;
bool Config::searchFlag_ = false;

// The error_code overloads make a path that cannot be examined count as no directory instead of
// throwing.
bool Config::isDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) && std::filesystem::is_directory(path, ec);
}

// Leaves target untouched when the candidate is refused, so callers can test for an empty target
// and go on to the next choice.
void Config::tryDirectory(std::string& target, const std::string& candidate) {
  if (isDirectory(candidate)) {
    target = candidate;
    return;
  }
  if (verbose_) std::cerr << "skipping " << candidate << "\n";
}

void Config::printHome(const std::string& home) {
  std::cerr << "using " << home << " as KIV_HOME, word size " << sizeof(void*) * 8 << "\n";
}

// A variable that is set but names no directory falls through to the next one; the built-in
// default is taken unchecked. Messages appear only if verbose_ is set before the first call of
// home().
std::string Config::findHome() {
  std::string result;
  if (const char* v = std::getenv("KAVREL_HOME")) tryDirectory(result, v);
  if (result.empty())
    if (const char* v = std::getenv("KIV_HOME")) tryDirectory(result, v);
  if (result.empty()) result = "/usr/local/share/kiv/";
  if (verbose_) printHome(result);
  return result;
}

// Reports its choice whatever verbose_ says, and calls home() only when KIV_TEST gives no
// directory.
std::string Config::findTestDataDirectory() {
  std::string result;
  if (const char* v = std::getenv("KIV_TEST")) tryDirectory(result, v);
  if (result.empty()) result = home() + "/data";
  std::cerr << "using " << result << " as KIV_TEST" << "\n";
  return result;
}

// The statics below are never destroyed: threads may still look up the home
// and the data files while the process ends.
const std::string& Config::home() {
  static const std::string& value = *new std::string(findHome());
  return value;
}

const char* Config::homeCString() { return home().c_str(); }

void Config::showHome() { printHome(home()); }

std::string Config::testDataDirectory() {
  static const std::string& value = *new std::string(findTestDataDirectory());
  return value;
}

namespace {
// The path counts only on the first request for a name. Map nodes stay in place when others are
// added, so earlier returned pointers remain valid.
const char* lookUp(Config::PathCache& cache, const std::string& name, const std::string& path) {
  auto it = cache.paths.find(name);
  if (it == cache.paths.end()) it = cache.paths.emplace(name, path).first;
  return it->second.c_str();
}
}  // namespace

const char* Config::openingBookFile(const std::string& filename) {
  static PathCache& cache = *new PathCache(home() + "/data" + "/");
  if (!filename.empty() && filename[0] == '/') return lookUp(cache, filename, filename);
  // With home "/usr/local/share/kiv/" an empty name gives "/usr/local/share/kiv//data/joseki.dat";
  // the doubled slash does not matter to the system.
  return lookUp(cache, filename, cache.prefix + (filename.empty() ? std::string("joseki.dat") : filename));
}

const char* Config::testRecordFile(const std::string& filename) {
  static PathCache& cache = *new PathCache(testDataDirectory() + "/kifdat" + "/");
  return lookUp(cache, filename, cache.prefix + filename);
}

const char* Config::testFile(const std::string& filename) {
  static PathCache& cache = *new PathCache(testDataDirectory() + "/");
  return lookUp(cache, filename, cache.prefix + filename);
}

int Config::concurrency() { return concurrency_; }

void Config::setConcurrency(int n) {
  if (n > MaxThreads) {
    std::cerr << "ncpu " << n << " > " << "MaxThreads " << MaxThreads << "\n";
    n = MaxThreads;
  }
  concurrency_ = n;
}

uint64_t Config::computeMemoryLimit() { return computeMemoryLimit("/proc/meminfo"); }

// Starts from all ones, meaning no limit, and lets each source only lower it; a source that cannot
// be read changes nothing.
uint64_t Config::computeMemoryLimit(const char* meminfoPath) {
  uint64_t limit = ~uint64_t(0);
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0) {
    limit = static_cast<uint64_t>(rl.rlim_cur);
    if (rl.rlim_cur != RLIM_INFINITY) std::cerr << "rlimit " << limit << "\n";
    else limit = ~uint64_t(0);
  }
  std::ifstream is(meminfoPath);
  std::string name, unit;
  uint64_t total = 0;
  // Only the first line is read, and it must look like "MemTotal: 16384 kB", which gives 16777216
  // bytes. A total whose product would overflow 64 bits becomes all ones.
  if (is && (is >> name >> total >> unit) && name == "MemTotal:" && unit == "kB") {
    const uint64_t bytes = total > (~uint64_t(0) >> 10) ? ~uint64_t(0) : total * 1024;
    if (bytes < limit) limit = bytes;
  }
  return limit;
}

uint64_t Config::memoryInUse() {
  std::ifstream is("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  // The second field of statm counts resident pages, so 25 pages of 4096 bytes give 102400.
  if (is && (is >> size >> resident)) return resident * static_cast<uint64_t>(getpagesize());
  return 0;
}

bool Config::verbose() { return verbose_; }
void Config::setVerbose(bool v) { verbose_ = v; }
bool Config::searchFlag() { return searchFlag_; }
void Config::setSearchFlag(bool v) { searchFlag_ = v; }

namespace misc {

int cpuCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n > Config::MaxThreads) {
    std::cerr << "cpuCount " << n << " > " << "MaxThreads " << Config::MaxThreads << "\n";
    return Config::MaxThreads;
  }
  return n < 1 ? 1 : static_cast<int>(n);  // the query failed
}

char* ctime(const std::time_t* t, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  // ctime_r writes at most 26 bytes for the years it accepts.
  char text[64];
  // A null time or a failed conversion yields an empty string.
  if (t == nullptr || ::ctime_r(t, text) == nullptr) text[0] = '\0';
  // strncpy adds no terminator when it cuts, hence the zero set below: a 4-byte buffer keeps just
  // the weekday, such as "Thu".
  std::strncpy(buffer, text, size - 1);
  buffer[size - 1] = '\0';
  return buffer;
}

}  // namespace misc

}  // namespace kiv
