// Checkmate problems of tests/data/checkmate as positions the searches take.
#ifndef KIV_TESTS_SEARCH_MATE_PROBLEMS_UTIL_H
#define KIV_TESTS_SEARCH_MATE_PROBLEMS_UTIL_H

#include <map>
#include <string>
#include <vector>

#include "checkmate/mate_oracle.h"
#include "state/num_effect_state.h"
#include "state/simple_state.h"

namespace kiv::test {

// Problems leave out the attacker's king; the search wants both on the
// board, so it goes to a corner square out of the defender's reach.
inline state::NumEffectState withBothKings(const std::string& sfen) {
  state::SimpleState s = test::fromSfen(sfen);
  for (Player p : {BLACK, WHITE}) {
    if (state::NumEffectState(s).kingSquare(p).isOnBoard()) continue;
    const int home = p == BLACK ? 9 : 1, next = p == BLACK ? 8 : 2;
    for (Position sq : {Position(9, home), Position(1, home), Position(9, next), Position(1, next)}) {
      if (s.pieceAt(sq) != PIECE_EMPTY) continue;
      state::SimpleState t = s;
      t.setPiece(p, sq, KING);
      if (state::NumEffectState(t).inCheck(p)) continue;
      s = t;
      break;
    }
  }
  return state::NumEffectState(s);
}

// Four mates of each length from 1 to 7 plies.
inline std::vector<test::MateProblem> shortMates() {
  std::map<int, int> taken;
  std::vector<test::MateProblem> out;
  for (const test::MateProblem& p : test::loadMateProblems())
    if (p.kind == "mate" && p.plies >= 1 && p.plies <= 7 && taken[p.plies]++ < 4) out.push_back(p);
  return out;
}

}  // namespace kiv::test

#endif
