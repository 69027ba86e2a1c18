// Effects worked out on the board by brute force, for tests that hold a
// term or a feature against its rules: which pieces would reach a square,
// with lines empty strictly between. Only the pieces on the squares are
// read, never the state's effect records or the library's tables.
#ifndef KIV_TESTS_SUPPORT_BRUTE_EFFECTS_H
#define KIV_TESTS_SUPPORT_BRUTE_EFFECTS_H

#include <cstdlib>
#include <vector>

#include "state/simple_state.h"
#include "support/brute_force.h"

namespace kiv::test {

inline int sgn(int v) { return (v > 0) - (v < 0); }
inline bool onBoard(Position p) { return p.index() != 0 && p.index() < 172 && bruteOnBoard(p.x(), p.y()); }

// Whether a piece of kind o on a would have an effect on b: one of its
// steps, or one of its lines empty strictly between a and b.
inline bool effectFrom(const state::SimpleState& s, PtypeO o, Position a, Position b) {
  Step steps[8];
  const int n = brutePtypeSteps(getPtype(o), steps);
  const int f = getOwner(o) == BLACK ? 1 : -1;
  for (int i = 0; i < n; ++i) {
    const int dx = f * steps[i].dx, dy = f * steps[i].dy;
    for (int x = a.x() + dx, y = a.y() + dy; bruteOnBoard(x, y); x += dx, y += dy) {
      if (x == b.x() && y == b.y()) return true;
      if (!steps[i].slide || !s.pieceAt(Position(x, y)).isEmpty()) break;
    }
  }
  return false;
}

// The numbers of p's pieces on the board with an effect on sq, ascending.
inline std::vector<int> attackers(const state::SimpleState& s, Position sq, Player p) {
  std::vector<int> out;
  if (!onBoard(sq)) return out;
  for (int n = 0; n < 40; ++n) {
    const Piece q = s.pieceOf(n);
    if (s.usedMask().test(n) && q.isOnBoard() && q.owner() == p && effectFrom(s, q.ptypeO(), q.square(), sq))
      out.push_back(n);
  }
  return out;
}
inline bool attacked(const state::SimpleState& s, Position sq, Player by) { return !attackers(s, sq, by).empty(); }

// Whether a piece of kind o slides in the unit direction (dx, dy).
inline bool slidesTowards(PtypeO o, int dx, int dy) {
  Step steps[8];
  const int n = brutePtypeSteps(getPtype(o), steps);
  const int f = getOwner(o) == BLACK ? 1 : -1;
  for (int i = 0; i < n; ++i)
    if (steps[i].slide && f * steps[i].dx == dx && f * steps[i].dy == dy) return true;
  return false;
}

}  // namespace kiv::test

#endif
