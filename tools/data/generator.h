// The project's data generator: one program, one subcommand per data file.
// Each subcommand lives in its own file and registers itself at start-up:
//
//   static const bool registered = kiv::data::registerSubcommand(
//       {"eval", "zero|material|random SEED [FILE]", &run, &writeDefault});
//
// `run` takes the subcommand's own arguments (argv[0] is its name);
// `writeDefault` writes the file(s) the data home holds into the given
// data directory (home + "/data"), as `kiv_data home DIR` does for all.
#ifndef KIV_TOOLS_DATA_GENERATOR_H
#define KIV_TOOLS_DATA_GENERATOR_H

#include <cstdint>
#include <string>

namespace kiv::data {

struct Subcommand {
  const char* name;
  const char* usage;
  int (*run)(int argc, char** argv);
  // Writes the data home's file(s) into `dataDirectory`; 0 on success.
  int (*writeDefault)(const std::string& dataDirectory);
};

bool registerSubcommand(const Subcommand& subcommand);

// Writes `text` beside `path` and renames it into place, so a reader never
// sees half a file; on failure says so on standard error (naming the
// subcommand) and returns 1, else 0.
int writeFileInPlace(const std::string& path, const std::string& text, const char* subcommand);

// A random generator's seed, 0 to 4294967295; tools::UsageError otherwise.
uint32_t parseSeed(const char* text);

}  // namespace kiv::data

#endif
