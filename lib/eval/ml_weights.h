// Weight containers of the learned evaluation, the four-lane stage values
// its terms add up, and the learned piece values.
#ifndef KIV_EVAL_ML_WEIGHTS_H
#define KIV_EVAL_ML_WEIGHTS_H

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/basic_type.h"

namespace kiv::state {
class NumEffectState;
}

namespace kiv::eval::ml {

// Opening, midgame and endgame values in lanes 0, 1, 2; lane 3 stays 0.
struct alignas(16) StageValues {
  int v[4] = {0, 0, 0, 0};

  constexpr StageValues() = default;
  constexpr StageValues(int a, int b, int c) : v{a, b, c, 0} {}
  constexpr int operator[](int i) const { return v[i]; }
  constexpr int& operator[](int i) { return v[i]; }
  constexpr StageValues& operator+=(const StageValues& o) {
    for (int i = 0; i < 4; ++i) v[i] += o.v[i];
    return *this;
  }
  constexpr StageValues& operator-=(const StageValues& o) {
    for (int i = 0; i < 4; ++i) v[i] -= o.v[i];
    return *this;
  }
  constexpr StageValues operator+(const StageValues& o) const { return StageValues(*this) += o; }
  constexpr StageValues operator-(const StageValues& o) const { return StageValues(*this) -= o; }
  constexpr StageValues operator-() const { return StageValues() - *this; }
  constexpr bool operator==(const StageValues&) const = default;
  constexpr void clear() { v[0] = v[1] = v[2] = v[3] = 0; }
};

// A side's part of a term: added for BLACK, subtracted for WHITE.
constexpr StageValues signedFor(Player p, const StageValues& v) { return p == BLACK ? v : -v; }

// One block of the weights file: signed 16-bit values.
class Weights {
  uint32_t capacity_ = 0;
  std::unique_ptr<int16_t[]> values_;
  uint32_t dimension_ = 0;

 public:
  explicit Weights(unsigned dimension = 0);
  virtual ~Weights();
  Weights(const Weights&) = delete;
  Weights& operator=(const Weights&) = delete;
  unsigned dimension() const { return dimension_; }
  int value(unsigned i) const { return values_[i]; }
  // Keeps the low 16 bits of v.
  void setValue(unsigned i, int v) { values_[i] = static_cast<int16_t>(v); }
  void resetDimension(unsigned n);
  // Value i = (r & 255) - 128 for the next number r of misc::random.
  void setRandom();
};

class MultiWeights {
  std::vector<StageValues> values_;
  uint32_t dimension_ = 0;

 public:
  explicit MultiWeights(unsigned dimension = 0);
  virtual ~MultiWeights();
  unsigned dimension() const { return dimension_; }
  const StageValues& value(unsigned i) const { return values_[i]; }
  void resetDimension(unsigned n);
  // Lanes 0, 1, 2 of every entry from three numbers of misc::random.
  void setRandom();
};

// Lane `stage` of table[i] = w.value(i), for i < n.
void setStageLane(StageValues* table, unsigned n, const Weights& w, int stage);
// Lane s of table[i] = w.value(offset + s * n + i) for the three stages.
void setAllStages(StageValues* table, unsigned n, const Weights& w, unsigned offset = 0);

class LearnedPieceValues {
  static int table_[PTYPEO_SIZE];

 public:
  // Block 1: value i for Ptype i; KING always 12800.
  static void setUp(const Weights& w);
  static int eval(const state::NumEffectState& state);
  static int value(PtypeO o) { return table_[ptypeOIndex(o)]; }
};

}  // namespace kiv::eval::ml

#endif
