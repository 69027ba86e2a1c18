// kiv_data pair zero|random SEED [FILE]: the piece-pair table
// "sibling-attack.pair" (6,885,376 signed bytes, symmetric, entries of a
// piece in hand 0).
//
// The data home gets the zero table: without learned pair values the term
// is then exactly the material with the fixed gold and silver corrections,
// a neutral evaluation that adds no noise to the searches. `random` makes a
// symmetric table of small values for tests and measurements.
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "eval/piece_pair_eval.h"
#include "generator.h"
#include "support/program_input.h"

namespace kiv::data {
namespace {

constexpr const char* FILE_NAME = "sibling-attack.pair";

// Square index 0 (in hand) stays 0; every pair gets the same byte both ways.
void fillRandom(eval::PiecePairRawTable& table, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-100, 100);
  constexpr int N = eval::PIECE_PAIR_DIMENSION;
  for (int a = 0; a < N; ++a) {
    if (a % 82 == 0) continue;
    for (int b = a; b < N; ++b) {
      if (b % 82 == 0) continue;
      table.values[a][b] = table.values[b][a] = static_cast<int8_t>(value(rng));
    }
  }
}

int write(const eval::PiecePairRawTable& table, const std::string& file) {
  std::string error;
  if (eval::PiecePairRawTable::writeFile(table, file.c_str(), &error)) return 0;
  std::cerr << "kiv_data pair: " << error << '\n';
  return 1;
}

// Both tables take SEED, as the usage says; zero does not use it.
int run(int argc, char** argv) {
  auto table = std::make_unique<eval::PiecePairRawTable>();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "random" && mode != "zero")
    throw tools::UsageError(mode.empty() ? "pair needs zero or random, and SEED"
                                         : "pair: unknown table " + mode + " (zero, random)");
  if (argc < 3) throw tools::UsageError("pair " + mode + " needs SEED");
  const uint32_t seed = parseSeed(argv[2]);
  if (mode == "random") fillRandom(*table, seed);
  if (argc > 4) throw tools::UsageError(std::string("pair: unexpected argument ") + argv[4]);
  return write(*table, argc > 3 ? argv[3] : FILE_NAME);
}

int writeDefault(const std::string& dataDirectory) {
  auto table = std::make_unique<eval::PiecePairRawTable>();
  return write(*table, dataDirectory + "/" + FILE_NAME);
}

const bool registered = registerSubcommand({"pair", "zero|random SEED [FILE]", &run, &writeDefault});

}  // namespace
}  // namespace kiv::data
