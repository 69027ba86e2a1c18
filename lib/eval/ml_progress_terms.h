// Stage-independent terms over the progress estimator's totals and groups.
#ifndef KIV_EVAL_ML_PROGRESS_TERMS_H
#define KIV_EVAL_ML_PROGRESS_TERMS_H

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

// T[x][y], antisymmetric: T[y][x] = -T[x][y], T[x][x] = 0.
class ProgressPair {
  static int table_[256];

 public:
  static void setUp(const Weights& w);
  static int eval(int x, int y) { return table_[x * 16 + y]; }
  // Cells the setter overwrites or clears (x <= y): never read.
  static bool unread(unsigned index) { return index / 16 <= index % 16; }
};

class ProgressGroupPair {
  static int table_[256];

 public:
  static void setUp(const Weights& w);
  static int eval(int a, int b, int c, int d) { return table_[a * 16 + b] - table_[c * 16 + d]; }
};

// U[i][m][c][d] with U[i][m][c][d] = -U[d][c][m][i]; self-paired cells 0.
class ProgressGroupAll {
  static int table_[65536];

 public:
  static void setUp(const Weights& w);
  static int eval(int a, int b, int c, int d) { return table_[((a * 16 + b) * 16 + d) * 16 + c]; }
  static bool unread(unsigned index);
};

}  // namespace kiv::eval::ml

#endif
