/*
 * Checks the random generators against independent oracles: the standard library's Mersenne
 * Twister with the same parameters, fixed input values, and formulas worked out in the test. The
 * tests of random() and of the noise table depend on process-wide state, so earlier draws or
 * set-ups in the same process would change what they see.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "hash/random_noise.h"
#include "misc/random.h"

namespace kiv::misc {
namespace {

using StdMT11213B = std::mersenne_twister_engine<uint32_t, 32, 351, 175, 19, 0xccab8ee7u, 11, 0xffffffffu, 7,
                                                 0x31b6ab00u, 15, 0xffe50000u, 17, 1812433253u>;

// Discarding 9,999 outputs makes the compared value the 10,000th of the default seed.
TEST(MT11213B, PublishedCheckValue) {
  MT11213B e;
  e.discard(9999);
  EXPECT_EQ(e(), 3809585648u);
}

TEST(MT11213B, SameSequenceAsTheStandardEngine) {
  for (uint32_t seed : {5489u, 0u, 1u, 0xdeadbeefu}) {
    MT11213B mine(seed);
    StdMT11213B theirs(seed);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(mine(), theirs()) << seed << " " << i;
  }
}

TEST(MT11213B, StateFromAnotherGeneratorsOutputs) {
  // The state words are taken as they are; the first draw regenerates them.
  StdMT11213B source(77);
  // There are 351 words because that is the engine's state size. source and copy share seed 77, so
  // these are the same words that seedFromGenerator draws from copy.
  std::vector<uint32_t> words(351);
  for (auto& w : words) w = source();
  StdMT11213B copy(77);
  MT11213B e;
  e.seedFromGenerator(copy);
  // Oracle: a standard engine whose state text holds the same words.
  StdMT11213B expected;
  {
    std::stringstream ss;
    for (uint32_t w : words) ss << w << ' ';
    // The state text ends with the read position; 351 means that every word is used up, so the
    // next draw regenerates the state.
    ss << 351;
    ss >> expected;
    ASSERT_FALSE(ss.fail());
  }
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(e(), expected());
}

TEST(Random, FixedSeedSequenceAfterTheStartUpTables) {
  // The position-hash table takes the first 40,800 outputs and the
  // move-path table the next 2,097,152; nothing else draws at start-up.
  MT11213B fresh;
  fresh.discard(40800 + 2097152);
  EXPECT_EQ(random(), fresh());
  EXPECT_EQ(random(), fresh());
}

TEST(Random, TimeSeededDiffersFromTheFixedSequence) {
  MT11213B fixed;
  bool differs = false;
  // The |= does not short-circuit, so both generators advance on each of the eight rounds and one
  // difference is enough.
  for (int i = 0; i < 8; ++i) differs |= timeSeededRandom() != fixed();
  EXPECT_TRUE(differs);
}

// The output is divided by 2 to the 32nd: 0x80000000 gives 0.5, and the largest output stays just
// below 1. A double holds these quotients exactly.
TEST(UniformReal01, ScalesOneOutput) {
  struct Fixed {
    uint32_t v;
    uint32_t operator()() { return v; }
  };
  UniformReal01<Fixed> zero(Fixed{0}), top(Fixed{0xffffffffu}), half(Fixed{0x80000000u});
  EXPECT_EQ(zero(), 0.0);
  EXPECT_EQ(half(), 0.5);
  EXPECT_LT(top(), 1.0);
  EXPECT_EQ(top(), 4294967295.0 / 4294967296.0);
}

// The first draw of a pair sets the angle and the second the radius. The second call returns the
// stored sine value without drawing, so next stays at 2 until the third call takes 0.75 and 0.25.
// Using 1 - u keeps the logarithm finite for u = 0.
TEST(NormalBoxMuller, PairsUseCosineThenSineOfOneDraw) {
  const double draws[] = {0.125, 0.5, 0.75, 0.25};
  int next = 0;
  auto uniform = [&] { return draws[next++]; };
  NormalBoxMuller n(1.0, 3.0);
  const double pi = std::acos(-1.0);
  const double rho1 = std::sqrt(-2 * std::log(1 - 0.5)), rho2 = std::sqrt(-2 * std::log(1 - 0.25));
  EXPECT_DOUBLE_EQ(n(uniform), rho1 * std::cos(2 * pi * 0.125) * 3 + 1);
  EXPECT_DOUBLE_EQ(n(uniform), rho1 * std::sin(2 * pi * 0.125) * 3 + 1);
  EXPECT_EQ(next, 2);
  EXPECT_DOUBLE_EQ(n(uniform), rho2 * std::cos(2 * pi * 0.75) * 3 + 1);
  EXPECT_EQ(next, 4);
}

TEST(RandomNoise, EvenValuesOfTheGivenDeviation) {
  // The table must still be untouched here, so this has to come before the first set-up.
  EXPECT_EQ(hash::randomNoisePercent, 0u);
  for (int i = 0; i < hash::RANDOM_NOISE_SIZE; ++i) ASSERT_EQ(hash::RandomNoiseTable[i], 0);
  hash::setUpRandomNoise(0.0);
  for (int i = 0; i < hash::RANDOM_NOISE_SIZE; ++i) ASSERT_EQ(hash::RandomNoiseTable[i], 0);

  hash::setUpRandomNoise(100.0);
  std::vector<int> first(hash::RandomNoiseTable, hash::RandomNoiseTable + hash::RANDOM_NOISE_SIZE);
  double sum = 0, squares = 0;
  for (int v : first) {
    ASSERT_EQ(v % 2, 0) << v;
    sum += v;
    squares += double(v) * v;
  }
  const double mean = sum / first.size(), sd = std::sqrt(squares / first.size() - mean * mean);
  EXPECT_NEAR(mean, 0.0, 10.0);
  EXPECT_NEAR(sd, 100.0, 10.0);
  hash::setUpRandomNoise(100.0);
  // A second set-up with the same deviation goes on drawing instead of repeating the first table.
  EXPECT_NE(first, std::vector<int>(hash::RandomNoiseTable, hash::RandomNoiseTable + hash::RANDOM_NOISE_SIZE));
  // Small deviations: truncation toward zero, then odd values one step
  // toward zero, so |v| < 2 always gives 0.
  hash::setUpRandomNoise(0.3);
  for (int i = 0; i < hash::RANDOM_NOISE_SIZE; ++i) ASSERT_EQ(hash::RandomNoiseTable[i], 0);
}

}  // namespace
}  // namespace kiv::misc
