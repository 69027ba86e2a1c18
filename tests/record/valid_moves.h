// Brute-force move lists for the record tests: every move of the side to
// move that follows piece movement, minus dead pieces, a second pawn on a
// file and king captures (moves that leave the king in check stay).
#ifndef KIV_TESTS_RECORD_KISEN_VALID_MOVES_H
#define KIV_TESTS_RECORD_KISEN_VALID_MOVES_H

#include <random>
#include <vector>

#include "core/basic_type.h"
#include "record/record.h"
#include "state/simple_state.h"
#include "support/brute_force.h"

namespace kiv::test {

inline std::vector<Move> allValidMoves(const state::SimpleState& s) {
  const BruteBoard b(s);
  std::vector<Move> pseudo, result;
  brutePseudoMoves(b, pseudo);
  for (const Move m : pseudo) {
    if (m.capturePtype() == KING || bruteDeadPiece(b.turn, m.ptype(), m.to().y())) continue;
    if (m.isDrop() && m.ptype() == PAWN && bruteHasUnpromotedPawnOnFile(b, b.turn, m.to().x())) continue;
    result.push_back(m);
  }
  return result;
}

// A random game of up to `plies` valid moves from the even game; drops
// are preferred now and then so that hands get used.
inline std::vector<Move> randomGame(unsigned seed, int plies) {
  std::mt19937 rng(seed);
  state::SimpleState s(state::HIRATE);
  std::vector<Move> game;
  for (int i = 0; i < plies; ++i) {
    const std::vector<Move> moves = allValidMoves(s);
    if (moves.empty()) break;
    std::vector<Move> drops;
    for (const Move m : moves)
      if (m.isDrop()) drops.push_back(m);
    const Move m = (!drops.empty() && rng() % 3 == 0) ? drops[rng() % drops.size()] : moves[rng() % moves.size()];
    game.push_back(m);
    record::applyRecordMove(s, m);
  }
  return game;
}

}  // namespace kiv::test

#endif
