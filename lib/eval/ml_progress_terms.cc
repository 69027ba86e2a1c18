#include "eval/ml_progress_terms.h"

namespace kiv::eval::ml {

int ProgressPair::table_[256];
int ProgressGroupPair::table_[256];
int ProgressGroupAll::table_[65536];

void ProgressPair::setUp(const Weights& w) {
  assert(w.dimension() == 256);
  for (unsigned k = 0; k < 256; ++k) table_[k] = w.value(k);
  // The diagonal is cleared: a value equal to its own negation is 0.
  for (int x = 0; x < 16; ++x) {
    table_[x * 16 + x] = 0;
    for (int y = x + 1; y < 16; ++y) table_[x * 16 + y] = -table_[y * 16 + x];
  }
}

void ProgressGroupPair::setUp(const Weights& w) {
  assert(w.dimension() == 256);
  for (unsigned k = 0; k < 256; ++k) table_[k] = w.value(k);
}

namespace {
// The cells taken from their mirror (i, m, c, d) -> (d, c, m, i).
bool mirrored(int i, int m, int c, int d) { return c + d > i + m || (c + d == i + m && d >= i); }
int groupIndex(int i, int m, int c, int d) { return ((i * 16 + m) * 16 + c) * 16 + d; }
}  // namespace

bool ProgressGroupAll::unread(unsigned index) {
  return mirrored(index >> 12, (index >> 8) & 15, (index >> 4) & 15, index & 15);
}

void ProgressGroupAll::setUp(const Weights& w) {
  assert(w.dimension() == 65536);
  for (unsigned k = 0; k < 65536; ++k) table_[k] = w.value(k);
  for (int i = 0; i < 16; ++i)
    for (int m = 0; m < 16; ++m)
      for (int c = 0; c < 16; ++c)
        for (int d = 0; d < 16; ++d) {
          if (!mirrored(i, m, c, d)) continue;
          // (i, m) = (d, c) pairs a cell with itself: it must be 0.
          table_[groupIndex(i, m, c, d)] = (i == d && m == c) ? 0 : -table_[groupIndex(d, c, m, i)];
        }
}

}  // namespace kiv::eval::ml
