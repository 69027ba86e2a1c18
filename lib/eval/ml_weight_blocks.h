// The layout of the learned evaluation's weights file: one row per block
// (number, size, stage, receiver), read by the loader, the generator and the
// tests alike. A block without a receiver is read and checked but kept
// nowhere.
#ifndef KIV_EVAL_ML_WEIGHT_BLOCKS_H
#define KIV_EVAL_ML_WEIGHT_BLOCKS_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

struct WeightBlock {
  using Receiver = void (*)(const Weights& w, int stage);
  int number;           // 1 to 171, in file order
  unsigned size;        // values in the block
  int stage;            // 0, 1, 2 for the blocks of a stage group, -1 for single blocks
  unsigned offset;      // index of the block's first value in the file
  Receiver receiver;    // null until the term that stores the block exists
  bool (*unread)(unsigned index);  // cells the receiver never reads (0 in the generated file)
  const char* name;     // the receiving setter
};

constexpr int WEIGHT_BLOCK_COUNT = 171;
constexpr unsigned WEIGHT_VALUE_COUNT = 4716593;

std::span<const WeightBlock> weightBlocks();
const WeightBlock& weightBlock(int number);

// "/data/test-eval.txt" under the home directory.
std::string weightsFilePath();

// Parses WEIGHT_VALUE_COUNT integers in -32768 .. 32767 separated by white
// space; anything after them is not read, and `restIgnored`, when given,
// says whether there was any. On failure `error` says what and where.
// `failedIndex`, when given, receives the index of the first value that
// could not be read.
bool parseWeights(std::string_view text, std::vector<int16_t>& values, std::string& error,
                  unsigned* failedIndex = nullptr, bool* restIgnored = nullptr);
bool readWeightsFile(const std::string& path, std::vector<int16_t>& values, std::string& error,
                     unsigned* failedIndex = nullptr, bool* restIgnored = nullptr);
// Hands every block of a complete set of values to its receiver, in order.
void applyWeights(const std::vector<int16_t>& values);
// Reads, checks and applies the file; text after the last block gets one
// warning line on standard error. On failure prints the reason and
// "Failed to load OpenMidEndingEval data " with the index of the first
// value that could not be read on standard error, calls no receiver and
// returns false.
bool loadWeights(const std::string& path);

// A complete set of values with value(block, index) in every cell that is
// read and 0 in the others.
using WeightValueFunction = std::function<int(const WeightBlock& block, unsigned index)>;
std::vector<int16_t> makeWeights(const WeightValueFunction& value);
// Material: the piece values (a pawn 128) as the learned piece values, every
// other weight 0. The score is these times the progress maximum / 16, the
// unit the viewer divides out again, so it shows a pawn as 128.
enum class WeightsMode { Zero, Material, Random };
std::vector<int16_t> makeWeights(WeightsMode mode, uint32_t seed = 0);
// Whitespace-separated text of a set of values, 16 per line.
std::string formatWeights(const std::vector<int16_t>& values);

}  // namespace kiv::eval::ml

#endif
