// Pseudo-random numbers: the fixed-seed generator behind the start-up
// tables (the same sequence in every run), a clock-seeded one, and the
// uniform and normal distributions drawn from such engines.
#ifndef KIV_MISC_RANDOM_H
#define KIV_MISC_RANDOM_H

#include <cmath>
#include <cstdint>
#include <cstddef>

namespace kiv::misc {

// Mersenne Twister with the MT11213B parameters (32-bit words, 351 of
// state, middle distance 175, separation point 19); default seed 5489.
// Its outputs equal those of std::mersenne_twister_engine with the same
// parameters; unlike that, it can also take its state from another
// generator's outputs.
class MT11213B {
 public:
  using result_type = uint32_t;
  static constexpr std::size_t state_size = 351;
  static constexpr uint32_t default_seed = 5489u;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }

  MT11213B() { seed(default_seed); }
  explicit MT11213B(uint32_t s) { seed(s); }
  void seed(uint32_t s) {
    x_[0] = s;
    for (uint32_t i = 1; i < N; ++i) x_[i] = 1812433253u * (x_[i - 1] ^ (x_[i - 1] >> 30)) + i;
    index_ = N;
  }
  // The state becomes the next 351 outputs of gen; the next draw
  // regenerates it.
  template <typename Generator>
  void seedFromGenerator(Generator& gen) {
    for (uint32_t i = 0; i < N; ++i) x_[i] = static_cast<uint32_t>(gen());
    index_ = N;
  }
  result_type operator()() {
    if (index_ >= N) twist();
    uint32_t z = x_[index_++];
    z ^= z >> 11;
    z ^= (z << 7) & 0x31b6ab00u;
    z ^= (z << 15) & 0xffe50000u;
    z ^= z >> 17;
    return z;
  }
  void discard(unsigned long long n) {
    for (; n; --n) (*this)();
  }

 private:
  static constexpr uint32_t N = 351, M = 175;
  static constexpr uint32_t UPPER = 0xfff80000u, LOWER = 0x0007ffffu, A = 0xccab8ee7u;
  void twist() {
    for (uint32_t i = 0; i < N; ++i) {
      const uint32_t y = (x_[i] & UPPER) | (x_[(i + 1) % N] & LOWER);
      x_[i] = x_[(i + M) % N] ^ (y >> 1) ^ ((y & 1u) ? A : 0u);
    }
    index_ = 0;
  }
  uint32_t x_[N];
  uint32_t index_;
};

// Next output of the process-wide fixed-seed engine. The start-up tables
// draw from it in a fixed order, so their contents never change.
unsigned int random();
// Next output of an engine seeded from the calendar time at the first call.
unsigned int timeSeededRandom();

// Uniform over [0, 1): one 32-bit output x gives x * 2^-32.
template <typename Engine>
class UniformReal01 {
  Engine engine_;

 public:
  UniformReal01() = default;
  explicit UniformReal01(const Engine& e) : engine_(e) {}
  Engine& engine() { return engine_; }
  double operator()() {
    for (;;) {
      const double r = static_cast<double>(engine_()) * (1.0 / 4294967296.0);
      if (r < 1.0) return r;
    }
  }
};

// Normal distribution by the Box-Muller method, two values per pair of
// uniform draws; the first of a pair uses the cosine, the second the sine.
class NormalBoxMuller {
  double mean_, sigma_;
  double r1_ = 0, cachedRho_ = 0;
  bool valid_ = false;

 public:
  explicit NormalBoxMuller(double mean = 0.0, double sigma = 1.0) : mean_(mean), sigma_(sigma) {}
  void reset() { valid_ = false; }
  template <typename Uniform01>
  double operator()(Uniform01& uniform) {
    constexpr double twoPi = 6.283185307179586476925286766559;
    if (!valid_) {
      r1_ = uniform();
      const double r2 = uniform();
      cachedRho_ = std::sqrt(-2.0 * std::log(1.0 - r2));
      valid_ = true;
    } else {
      valid_ = false;
    }
    return cachedRho_ * (valid_ ? std::cos(twoPi * r1_) : std::sin(twoPi * r1_)) * sigma_ + mean_;
  }
};

}  // namespace kiv::misc

#endif
