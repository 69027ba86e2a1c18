// Positions written as a list of pieces, for tests that need a few pieces
// on an otherwise empty board.
#ifndef KIV_TESTS_SUPPORT_PLACED_POSITION_H
#define KIV_TESTS_SUPPORT_PLACED_POSITION_H

#include <vector>

#include "state/simple_state.h"

namespace kiv::test {

struct Placed {
  Player owner;
  Ptype ptype;
  int x, y;  // 0, 0: in hand
};

// Exactly these pieces; unused piece numbers stay off the board and out of
// both hands.
inline state::SimpleState placedPosition(const std::vector<Placed>& placed, Player turn = BLACK) {
  state::SimpleState s;
  s.resetToEmpty();
  for (const Placed& p : placed) s.setPiece(p.owner, p.x == 0 ? Position::STAND() : Position(p.x, p.y), p.ptype);
  s.recountHandsAndPawnFiles();
  s.setTurn(turn);
  return s;
}

}  // namespace kiv::test

#endif
