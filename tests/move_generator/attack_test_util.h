// Shared helpers of the attack-generator tests: position sets and the
// effect-state oracle for moves.
#ifndef KIV_TESTS_ATTACK_ATTACK_TEST_UTIL_H
#define KIV_TESTS_ATTACK_ATTACK_TEST_UTIL_H

#include <random>
#include <vector>

#include "container/move_vector.h"
#include "move_generator/legal_moves.h"
#include "move_generator/move_test_util.h"
#include "state/num_effect_state.h"

namespace kiv::test {

// Positions from random games and random placements (many pieces in hand
// give many checks); the side not to move is never in check.
inline std::vector<state::SimpleState> attackPositions(unsigned seed, int games, int plies, int randoms) {
  std::vector<state::SimpleState> out;
  for (int g = 0; g < games; ++g)
    for (const state::SimpleState& s : randomGamePositions(seed + g, plies)) out.push_back(s);
  std::mt19937 rng(seed);
  for (int i = 0; i < randoms; ++i) out.push_back(randomPosition(rng, 15 + (i * 37) % 70));
  return out;
}

inline state::NumEffectState after(const state::NumEffectState& s, Move m) {
  state::NumEffectState next(s);
  next.makeMove(m);
  return next;
}

// The mover's king is not attacked after the move.
inline bool keepsKingSafe(const state::NumEffectState& s, Move m) {
  state::NumEffectState next = after(s, m);
  return !next.inCheck(m.player());
}

inline std::vector<Move> legalMoves(const state::NumEffectState& s) {
  MoveVector v;
  move_generator::listLegalMoves(s, v);
  return toVector(v);
}

}  // namespace kiv::test

#endif
