// Sets of squares in three 64-bit words (square index p - 4 * (p / 16)),
// the fixed areas around each square, and a byte of move classes per
// PtypeO.
#ifndef KIV_CORE_BOARD_MASK_H
#define KIV_CORE_BOARD_MASK_H

#include <bit>
#include <cstdint>
#include <iosfwd>

#include "core/basic_type.h"
#include "core/static_table.h"

namespace kiv {

class BoardMask {
  uint64_t words_[3];

 public:
  // Word 0 all ones: "not a board square" in the area tables, and
  // "everything changed" for the effect state.
  constexpr BoardMask() : words_{~uint64_t(0), 0, 0} {}
  static constexpr unsigned index(Position p) { return p.uintValue() - 4 * (p.uintValue() >> 4); }
  constexpr uint64_t word(int i) const { return words_[i]; }
  constexpr void clear() { words_[0] = words_[1] = words_[2] = 0; }
  constexpr void set(Position p) {
    const unsigned i = index(p);
    words_[i >> 6] |= uint64_t(1) << (i & 63);
  }
  constexpr bool test(Position p) const {
    const unsigned i = index(p);
    return (words_[i >> 6] >> (i & 63)) & 1;
  }
  constexpr void merge(const BoardMask& o) {
    words_[0] |= o.words_[0];
    words_[1] |= o.words_[1];
    words_[2] |= o.words_[2];
  }
  constexpr bool intersects(const BoardMask& o) const {
    return ((words_[0] & o.words_[0]) | (words_[1] & o.words_[1]) | (words_[2] & o.words_[2])) != 0;
  }
  constexpr BoardMask operator&(const BoardMask& o) const {
    BoardMask r;
    for (int i = 0; i < 3; ++i) r.words_[i] = words_[i] & o.words_[i];
    return r;
  }
  constexpr bool any() const { return (words_[0] | words_[1] | words_[2]) != 0; }
  // Calls f with each square of a set of board squares, in index order.
  template <class F>
  constexpr void forEachSquare(F&& f) const {
    for (int w = 0; w < 3; ++w)
      for (uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        // Square (x, y) has index 12 x + y + 1.
        const int i = 64 * w + std::countr_zero(bits);
        const int x = (i - 2) / 12;
        f(Position(x, i - 12 * x - 1));
      }
  }
  constexpr bool operator==(const BoardMask&) const = default;
  // Nine lines, rank 1 first, files 9 to 1 as 0/1 digits.
  static std::ostream& print(std::ostream& os, const BoardMask& mask);
};
std::ostream& operator<<(std::ostream& os, const BoardMask& mask);

// The area around each board square, indexed by Position; every other
// index holds the default mask.
struct BoardMaskTable5x5 {
  BoardMask masks[Position::SIZE];
  BoardMaskTable5x5();
  const BoardMask& mask(Position p) const { return masks[p.index()]; }
};
struct BoardMaskTable3x3 {
  BoardMask masks[Position::SIZE];
  BoardMaskTable3x3();
  const BoardMask& mask(Position p) const { return masks[p.index()]; }
};
// Five files by three ranks, moved inward at the board's sides.
struct BoardMaskTable5x3 {
  BoardMask masks[Position::SIZE];
  BoardMaskTable5x3();
  const BoardMask& mask(Position p) const { return masks[p.index()]; }
};

// Per PtypeO + 16: bit 0 knight jump, 1 diagonal back, 2 sideways or
// straight back, 3 diagonal forward, 4 straight forward, 5 long forward,
// 7 WHITE pieces and the edge.
struct PtypeOMoveClasses {
  uint8_t classes[PTYPEO_SIZE];
  PtypeOMoveClasses();
  uint8_t operator[](PtypeO o) const { return classes[ptypeOIndex(o)]; }
};

extern StaticTableHolder<BoardMaskTable5x5> boardMaskTable5x5Holder;
extern StaticTableHolder<BoardMaskTable3x3> boardMaskTable3x3Holder;
extern StaticTableHolder<BoardMaskTable5x3> boardMaskTable5x3Holder;
extern StaticTableHolder<PtypeOMoveClasses> ptypeOMoveClassesHolder;
inline const BoardMaskTable5x5& boardMaskTable5x5() { return boardMaskTable5x5Holder.table; }
inline const BoardMaskTable3x3& boardMaskTable3x3() { return boardMaskTable3x3Holder.table; }
inline const BoardMaskTable5x3& boardMaskTable5x3() { return boardMaskTable5x3Holder.table; }
inline const PtypeOMoveClasses& ptypeOMoveClasses() { return ptypeOMoveClassesHolder.table; }

}  // namespace kiv

#endif
