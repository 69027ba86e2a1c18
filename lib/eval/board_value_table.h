// One value per piece number, for the boards that show what the evaluation
// gives every piece.
#ifndef KIV_EVAL_BOARD_VALUE_TABLE_H
#define KIV_EVAL_BOARD_VALUE_TABLE_H

#include <iosfwd>

#include "state/simple_state.h"

namespace kiv::eval {

struct BoardValueTable {
  int values[40] = {};
  int& operator[](int n) { return values[n]; }
  int operator[](int n) const { return values[n]; }
  int total() const;
  // Nine ranks of nine fields of width 7 (files 9 to 1, 0 for an empty
  // square), the two stands and the total.
  std::ostream& print(std::ostream& os, const state::SimpleState& state) const;
};

}  // namespace kiv::eval

#endif
