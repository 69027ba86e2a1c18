// kiv_data eval zero|material|random SEED [FILE]: the learned evaluation's
// weights file, every block in the loader's layout.
#include <filesystem>
#include <iostream>
#include <string>

#include "eval/ml_weight_blocks.h"
#include "generator.h"
#include "support/program_input.h"

namespace kiv::data {
namespace {
using eval::ml::WeightsMode;

constexpr const char* FILE_NAME = "test-eval.txt";

int writeWeights(WeightsMode mode, uint32_t seed, const std::string& path) {
  return writeFileInPlace(path, eval::ml::formatWeights(eval::ml::makeWeights(mode, seed)), "eval");
}

int run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  int next = 2;
  WeightsMode m;
  uint32_t seed = 0;
  if (mode == "zero") {
    m = WeightsMode::Zero;
  } else if (mode == "material") {
    m = WeightsMode::Material;
  } else if (mode == "random") {
    if (argc < 3) throw tools::UsageError("eval random needs SEED");
    m = WeightsMode::Random;
    seed = parseSeed(argv[2]);
    next = 3;
  } else {
    throw tools::UsageError(mode.empty() ? "eval needs zero, material or random SEED"
                                         : "eval: unknown weights " + mode + " (zero, material, random SEED)");
  }
  if (argc > next + 1) throw tools::UsageError(std::string("eval: unexpected argument ") + argv[next + 1]);
  return writeWeights(m, seed, argc > next ? argv[next] : FILE_NAME);
}

// The data home's evaluation: learned piece values only.
int writeDefault(const std::string& dataDirectory) {
  return writeWeights(WeightsMode::Material, 0, dataDirectory + "/" + FILE_NAME);
}

const bool registered = registerSubcommand({"eval", "zero|material|random SEED [FILE]", &run, &writeDefault});
}  // namespace
}  // namespace kiv::data
