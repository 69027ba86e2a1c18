// kiv_data SUBCOMMAND ARGS...: writes one of the data files the library reads.
// kiv_data home DIR: writes every data file of the data home DIR (into DIR/data).
#include <cstring>
#include <filesystem>
#include <string>
#include <iostream>
#include <vector>

#include "generator.h"
#include "misc/data_file.h"
#include "support/program_input.h"

namespace kiv::data {
namespace {
// Initializers in the subcommands' files fill one shared list at start-up; the usage text, the
// home command and the dispatch in main then read it. It is a local static, built on first use,
// because initializers of different files run in no fixed order and a global vector could be used
// before its constructor ran.
std::vector<Subcommand>& subcommands() {
  static std::vector<Subcommand> all;
  return all;
}

std::string usageText() {
  std::string text = "usage: kiv_data home DIR\n";
  for (const Subcommand& s : subcommands()) text += std::string("       kiv_data ") + s.name + ' ' + s.usage + '\n';
  return text;
}


// Stops at the first subcommand that fails and returns its code; files already written stay.
int writeHome(const std::filesystem::path& home) {
  const std::filesystem::path data = home / "data";
  if (std::string error; !misc::makeWritableFolder(data.string(), error)) {
    std::cerr << "kiv_data: " << error << '\n';
    return 1;
  }
  for (const Subcommand& s : subcommands()) {
    if (!s.writeDefault) continue;
    if (int rc = s.writeDefault(data.string()); rc != 0) {
      std::cerr << "kiv_data: " << s.name << " failed\n";
      return rc;
    }
  }
  return 0;
}
}  // namespace

// Returns a value so that a constant's initializer can make the call. A repeated name is not
// rejected: main runs the first match.
bool registerSubcommand(const Subcommand& subcommand) {
  subcommands().push_back(subcommand);
  return true;
}

int writeFileInPlace(const std::string& path, const std::string& text, const char* subcommand) {
  std::string error;
  if (misc::replaceDataFile(path, text, error)) return 0;
  std::cerr << "kiv_data " << subcommand << ": " << error << '\n';
  return 1;
}

uint32_t parseSeed(const char* text) {
  // The upper bound is the largest uint32_t, so the cast loses nothing.
  return static_cast<uint32_t>(tools::parseInteger("SEED", text, 0, 0xffffffff));
}

}  // namespace kiv::data

int main(int argc, char** argv) {
  using namespace kiv::data;
  // Held in a variable so that the c_str() pointer stays valid throughout runProgram.
  const std::string usageLines = usageText();
  return kiv::tools::runProgram("kiv_data", usageLines.c_str(), argc, argv, [&] {
    if (argc < 2) throw kiv::tools::UsageError("needs a subcommand");
    if (std::strcmp(argv[1], "home") == 0) {
      if (argc < 3) throw kiv::tools::UsageError("home needs DIR");
      if (argc > 3) throw kiv::tools::UsageError(std::string("home: unexpected argument ") + argv[3]);
      return writeHome(argv[2]);
    }
    // Arguments shift by one: for "kiv_data eval zero 7", run gets argc 3 and argv[0] "eval".
    for (const Subcommand& s : subcommands())
      if (std::strcmp(argv[1], s.name) == 0) return s.run(argc - 1, argv + 1);
    throw kiv::tools::UsageError(std::string("unknown subcommand ") + argv[1]);
  });
}
