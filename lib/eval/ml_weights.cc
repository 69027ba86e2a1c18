/*
 * Stores blocks of 16-bit weights, spreads them over the stage lanes of evaluation tables, and
 * keeps one signed value per piece kind and owner. A block is sized with resetDimension, which
 * also zeroes it, then filled and handed to a setter that copies from it. LearnedPieceValues::eval
 * depends on setUp having filled the static table.
 */
#include "eval/ml_weights.h"

#include <algorithm>

#include "core/piece_value_table.h"
#include "misc/random.h"
#include "state/num_effect_state.h"

namespace kiv::eval::ml {

Weights::Weights(unsigned dimension)
    : capacity_(dimension), values_(new int16_t[dimension]()), dimension_(dimension) {}
Weights::~Weights() = default;

void Weights::resetDimension(unsigned n) {
  if (n != capacity_) {
    // Frees the old array before allocating the new one, so the two do not exist together; if the
    // allocation throws, the object is left empty with dimension 0.
    values_.reset();
    capacity_ = 0;
    dimension_ = 0;
    values_.reset(new int16_t[n]);
    capacity_ = n;
  }
  dimension_ = n;
  std::fill_n(values_.get(), n, int16_t(0));
}

void Weights::setRandom() {
  for (unsigned i = 0; i < dimension_; ++i) setValue(i, static_cast<int>(misc::random() & 255) - 128);
}

MultiWeights::MultiWeights(unsigned dimension) : values_(dimension), dimension_(dimension) {}
MultiWeights::~MultiWeights() = default;

void MultiWeights::resetDimension(unsigned n) {
  dimension_ = n;
  values_.resize(n);
  for (StageValues& v : values_) v.clear();
}

void MultiWeights::setRandom() {
  for (unsigned i = 0; i < dimension_; ++i)
    for (int s = 0; s < 3; ++s) values_[i][s] = static_cast<int>(misc::random() & 255) - 128;
}

void setStageLane(StageValues* table, unsigned n, const Weights& w, int stage) {
  assert(w.dimension() >= n && stage >= 0 && stage < 3);
  for (unsigned i = 0; i < n; ++i) table[i][stage] = w.value(i);
}

void setAllStages(StageValues* table, unsigned n, const Weights& w, unsigned offset) {
  assert(w.dimension() >= offset + 3 * n);
  // The block holds all of stage 0, then stage 1, then stage 2: with n = 100 and offset 0, entry 5
  // takes values 5, 105 and 205.
  for (int s = 0; s < 3; ++s)
    for (unsigned i = 0; i < n; ++i) table[i][s] = w.value(offset + s * n + i);
}

int LearnedPieceValues::table_[PTYPEO_SIZE];

void LearnedPieceValues::setUp(const Weights& w) {
  assert(w.dimension() <= PTYPE_SIZE);
  std::fill_n(table_, PTYPEO_SIZE, 0);
  const unsigned n = std::min<unsigned>(w.dimension(), PTYPE_SIZE);
  for (unsigned i = 0; i < n; ++i) {
    table_[i + 16] = w.value(i);
    table_[i] = -w.value(i);
  }
  // Must follow the loop, since it replaces whatever the block gave for the king.
  const int king = pieceValue(KING);
  table_[ptypeOIndex(newPtypeO(BLACK, KING))] = king;
  table_[ptypeOIndex(newPtypeO(WHITE, KING))] = -king;
}

int LearnedPieceValues::eval(const state::NumEffectState& state) {
  int sum = 0;
  for (int num = 0; num < 40; ++num) sum += value(state.pieceOf(num).ptypeO());
  return sum;
}

}  // namespace kiv::eval::ml
