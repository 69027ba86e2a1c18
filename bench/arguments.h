// Command-line options of the measuring programs.
#ifndef KIV_BENCH_ARGUMENTS_H
#define KIV_BENCH_ARGUMENTS_H

#include <stdexcept>
#include <string>

namespace kiv::bench {

// The value that follows the option argv[i]; i moves past it.
inline std::string optionValue(int argc, char** argv, int& i) {
  if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a value");
  return argv[++i];
}

}  // namespace kiv::bench

#endif
