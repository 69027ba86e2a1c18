// Whether a move is one of a position's legal moves, by the full legal-move
// list, and whether a line of moves plays.
#ifndef KIV_TESTS_SUPPORT_LEGAL_MOVE_H
#define KIV_TESTS_SUPPORT_LEGAL_MOVE_H

#include "container/move_vector.h"
#include "move_generator/legal_moves.h"
#include "state/num_effect_state.h"

#include <algorithm>
#include <vector>

namespace kiv::test {

inline bool isLegalMove(const state::NumEffectState& s, Move m) { return move_generator::isLegalMove(s, m); }

// How many moves of `line` play from `s` one after the other, each a legal
// move where it stands; a pass of the side to move counts and only changes
// the side. The whole line plays when this is line.size().
inline size_t playableLength(state::NumEffectState s, const std::vector<Move>& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    const Move m = line[i];
    if (m == Move::PASS(s.turn())) {
      s.changeTurn();
      continue;
    }
    if (!isLegalMove(s, m)) return i;
    s.makeMove(m);
  }
  return line.size();
}

// The same for `first` followed by `rest`.
inline size_t playableLength(const state::NumEffectState& s, Move first, const std::vector<Move>& rest) {
  std::vector<Move> line{first};
  line.insert(line.end(), rest.begin(), rest.end());
  return playableLength(s, line);
}

}  // namespace kiv::test

#endif
