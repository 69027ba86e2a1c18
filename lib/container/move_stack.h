// The moves played from a search root, below two MOVE_INVALID sentinels so
// that the last two moves can always be read.
#ifndef KIV_CONTAINER_MOVE_STACK_H
#define KIV_CONTAINER_MOVE_STACK_H

#include <cassert>
#include <cstddef>
#include <iosfwd>
#include <vector>

#include "core/basic_type.h"

namespace kiv {

class MoveStack {
  std::vector<Move> data;

 public:
  MoveStack() {
    data.reserve(16);
    clear();
  }
  void clear() {
    data.clear();
    data.push_back(MOVE_INVALID);
    data.push_back(MOVE_INVALID);
  }
  void reserve(size_t n) { data.reserve(n); }
  void push(Move m) { data.push_back(m); }
  void pop() {
    assert(data.size() > 2);
    data.pop_back();
  }
  // i = 1 is the last entry.
  Move lastMove(size_t i = 1) const {
    assert(i >= 1 && i <= data.size());
    return data[data.size() - i];
  }
  size_t size() const { return data.size(); }
  // The last n moves (with the entry before them), or everything when n is 0.
  void dump(std::ostream& os, size_t n = 0) const;
  void dump(size_t n = 0) const;
};

}  // namespace kiv

#endif
