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

// Every kind takes SEED, as the usage says; zero and material do not use it.
int run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  WeightsMode m;
  if (mode == "zero") {
    m = WeightsMode::Zero;
  } else if (mode == "material") {
    m = WeightsMode::Material;
  } else if (mode == "random") {
    m = WeightsMode::Random;
  } else {
    throw tools::UsageError(mode.empty() ? "eval needs zero, material or random, and SEED"
                                         : "eval: unknown weights " + mode + " (zero, material, random)");
  }
  if (argc < 3) throw tools::UsageError("eval " + mode + " needs SEED");
  const uint32_t seed = parseSeed(argv[2]);
  if (argc > 4) throw tools::UsageError(std::string("eval: unexpected argument ") + argv[4]);
  return writeWeights(m, seed, argc > 3 ? argv[3] : FILE_NAME);
}

// The data home's evaluation: learned piece values only.
int writeDefault(const std::string& dataDirectory) {
  return writeWeights(WeightsMode::Material, 0, dataDirectory + "/" + FILE_NAME);
}

const bool registered = registerSubcommand({"eval", "zero|material|random SEED [FILE]", &run, &writeDefault});
}  // namespace
}  // namespace kiv::data
