// Rejects a candidate move that leads back to a position dominated by an
// earlier position of the search path with the same side to move: one move
// turns one board into the other and the pieces in hand are no better for
// the mover. The path is replayed backwards two plies at a time, keeping
// the exact board and hand difference; nothing is allocated.
#ifndef KIV_SEARCH_MOVE_STACK_REJECTIONS_H
#define KIV_SEARCH_MOVE_STACK_REJECTIONS_H

#include <cstdint>
#include <iosfwd>

#include "container/move_stack.h"
#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::search {

// One piece on one square.
struct OnboardElement {
  uint8_t square = 0;
  int8_t ptypeO = 0;
  OnboardElement() = default;
  OnboardElement(Position sq, PtypeO o) : square(static_cast<uint8_t>(sq.uintValue())), ptypeO(static_cast<int8_t>(o)) {}
  Position position() const { return Position::makeDirect(square); }
  PtypeO ptypeo() const { return static_cast<PtypeO>(ptypeO); }
  bool operator==(const OnboardElement&) const = default;
};
std::ostream& operator<<(std::ostream& os, const OnboardElement& e);

// Per basic type minus 8 (king, gold, pawn, lance, knight, silver, bishop,
// rook): 128 + the opponent's gain in hand minus the mover's.
class StandDifference {
  uint8_t bytes[8];

 public:
  StandDifference() {
    for (auto& b : bytes) b = 128;
  }
  void add(Ptype basic, int d) { bytes[basic - KING] = static_cast<uint8_t>(bytes[basic - KING] + d); }
  int byte(int i) const { return bytes[i]; }
  // Every byte at least 128: the opponent gained at least as much of every type.
  bool weak() const;
  // weak, and some byte differs from 128.
  bool strict() const;
};
std::ostream& operator<<(std::ostream& os, const StandDifference& s);

template <unsigned N>
class OnboardElementList {
  OnboardElement items[N];
  uint32_t count = 0;

 public:
  unsigned size() const { return count; }
  bool empty() const { return count == 0; }
  const OnboardElement& operator[](unsigned i) const { return items[i]; }
  const OnboardElement* begin() const { return items; }
  const OnboardElement* end() const { return items + count; }
  bool remove(const OnboardElement& e) {
    for (uint32_t i = 0; i < count; ++i)
      if (items[i] == e) {
        items[i] = items[--count];
        return true;
      }
    return false;
  }
  // False when the list is full.
  bool add(const OnboardElement& e) {
    if (count >= N) return false;
    items[count++] = e;
    return true;
  }
};

// The difference between the position after the candidate and an earlier
// position of the path with the mover P to move.
class PositionDifference {
 public:
  OnboardElementList<32> myOnboardPlus;
  OnboardElementList<32> opOnboardPlus;
  OnboardElementList<64> myOnboardMinus;
  OnboardElementList<64> opOnboardMinus;
  StandDifference stand;

  void addMyMove(Move m) { addMove(m, true); }
  void addOpponentMove(Move m) { addMove(m, false); }
  bool allEmpty() const {
    return myOnboardPlus.empty() && opOnboardPlus.empty() && myOnboardMinus.empty() && opOnboardMinus.empty();
  }
  // A list would have passed its capacity: the difference is no longer exact.
  bool overflowed() const { return overflow; }
  template <Player P>
  bool isDominated(const state::NumEffectState& state, bool repetitionAcceptable, bool notRoot,
                   Move candidate) const;
  // A piece of Z on mover's square, of result's PtypeO, takes the occupant
  // standing on result's square in one move on the state's board.
  template <Player Z>
  static bool canCaptureInOneMove(const state::NumEffectState& state, OnboardElement mover, OnboardElement result,
                                  OnboardElement occupant);

 private:
  void addMove(Move m, bool mine);
  bool overflow = false;
};
std::ostream& operator<<(std::ostream& os, const PositionDifference& d);

struct MoveStackRejections {
  // depth: moves made since the search root; alpha: the caller's bound for
  // P (BLACK's view); checkRun: the opponent's current consecutive checks.
  template <Player P>
  static bool shouldReject(const state::NumEffectState& state, const MoveStack& moveStack, int depth,
                           const Move& move, int alpha, int checkRun);
};

}  // namespace kiv::search

#endif
