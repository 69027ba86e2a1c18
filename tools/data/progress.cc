// kiv_data progress [FILE]: the progress estimator's weights, set by hand
// from what each block measures, and the progress maximum.
//
// Progress rises with the attack on the kings and the material in hand:
// each effect of the opponent near a king (more the nearer its file), the
// opponent's effect majority on the king's 5x5 area, the attacking material
// (major pieces count double), every piece in hand (a pawn 1, a minor piece
// 3, a major piece 5) and every piece within three squares of the opponent's
// king. Defence, the king's file and rank and the own king's surroundings
// are left at 0. All weights are then multiplied by 3. The maximum (block
// 15) was calibrated on the project's game records with these weights: a
// long game (256 moves) ends with totals of 250 to 310, so 256 (16 times
// 16, the largest maximum whose stages reach 15 for a total at the maximum
// less 16) puts its last moves in stage 15, its middle (move 100) near
// stage 11 and its opening in stages 0 to 2.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "generator.h"
#include "support/program_input.h"

namespace kiv::data {
namespace {
constexpr const char* FILE_NAME = "test-progress.txt";
constexpr int MAX_PROGRESS = 256;
constexpr int SCALE = 3;

std::vector<int> progressValues() {
  std::vector<int> v;
  auto block = [&](int n, auto value) {
    for (int i = 0; i < n; ++i) v.push_back(SCALE * value(i));
  };
  auto zero = [](int) { return 0; };
  block(25, [](int r) { return std::max(0, 4 - r / 5); });  // 1: per attacking effect, by file distance
  block(225, zero);                                          // 2
  block(225, zero);                                          // 3
  block(25, zero);                                           // 4: defence per effect
  block(225, zero);                                          // 5
  block(225, zero);                                          // 6
  block(2025, zero);                                         // 7
  block(2025, zero);                                         // 8
  block(40, [](int n) {                                      // 9: pieces in hand by number
    if (n < 18) return 1;
    if (n >= 30 && n < 32) return 0;
    if (n >= 36) return 5;
    return 3;
  });
  block(1125, [](int m) {  // 10: attacking material
    const int p = m % 5, s = m / 5 % 5, g = m / 25 % 5, b = m / 125 % 3, r = m / 375;
    return 4 * (r + b) + 2 * (g + s + p);
  });
  block(75, [](int i) { return 2 * std::max(0, i % 5 - 2); });  // 11: opponent's effect majority
  block(5625, zero);                                            // 12
  block(10125, zero);                                           // 13
  block(4284, [](int i) {                                       // 14: pieces near the opponent's king
    if (i >= 2142) return 0;
    const int dx = i % 153 / 17, dy = std::abs(i % 17 - 8);
    return std::max(0, 3 - std::max(dx, dy));
  });
  v.push_back(MAX_PROGRESS);  // 15
  return v;
}

int write(const std::string& path) {
  std::string text;
  const std::vector<int> values = progressValues();
  for (size_t i = 0; i < values.size(); ++i)
    text += std::to_string(values[i]) + (i % 16 == 15 || i + 1 == values.size() ? "\n" : " ");
  return writeFileInPlace(path, text, "progress");
}

int run(int argc, char** argv) {
  if (argc > 2) throw tools::UsageError(std::string("progress: unexpected argument ") + argv[2]);
  return write(argc > 1 ? argv[1] : FILE_NAME);
}

int writeDefault(const std::string& dataDirectory) { return write(dataDirectory + "/" + FILE_NAME); }

const bool registered = registerSubcommand({"progress", "[FILE]", &run, &writeDefault});
}  // namespace
}  // namespace kiv::data
