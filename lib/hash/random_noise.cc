#include "hash/random_noise.h"

#include <ctime>

#include "misc/random.h"

namespace kiv::hash {

int32_t RandomNoiseTable[RANDOM_NOISE_SIZE];
uint32_t randomNoisePercent = 0;

namespace {
// The uniform source's engine takes as its state the first 351 outputs of
// a copy of the seed engine, which itself is not advanced.
misc::MT11213B engineFromOutputs(misc::MT11213B copy) {
  misc::MT11213B result;
  result.seedFromGenerator(copy);
  return result;
}
}  // namespace

void setUpRandomNoise(double deviation) {
  static misc::MT11213B seedEngine(static_cast<uint32_t>(std::time(nullptr)));
  static misc::UniformReal01<misc::MT11213B> uniform(engineFromOutputs(seedEngine));
  misc::NormalBoxMuller normal(0.0, deviation);
  for (int i = 0; i < RANDOM_NOISE_SIZE; ++i) {
    int v = static_cast<int>(normal(uniform));
    v -= v % 2;  // an odd value moves one step toward zero
    RandomNoiseTable[i] = v;
  }
}

}  // namespace kiv::hash
