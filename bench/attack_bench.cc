// Check generation, the attacks around the king and the one-move checkmate
// test over positions along random games.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "checkmate/one_move_mate.h"
#include "container/move_vector.h"
#include "move_generator/check.h"
#include "move_generator/king_neighbour_attack.h"
#include "move_generator/legal_moves.h"
#include "state/num_effect_state.h"

namespace {

using namespace kiv;

// Builds the shared test set once, on first use. The generator has the fixed seed 1, so each run
// plays the same random games. The benchmarks below aim at the king of the side not to move, which
// is why the filter looks at that king's square.
const std::vector<state::NumEffectState>& positions() {
  static const std::vector<state::NumEffectState> set = [] {
    std::vector<state::NumEffectState> out;
    std::mt19937 rng(1);
    for (int game = 0; game < 20; ++game) {
      state::NumEffectState s{state::SimpleState(state::HIRATE)};
      for (int ply = 0; ply < 150; ++ply) {
        MoveVector moves;
        move_generator::listLegalMoves(s, moves);
        // A side without a legal move ends its game early; this also keeps the modulo below from
        // dividing by zero.
        if (moves.empty()) break;
        s.makeMove(moves[rng() % moves.size()]);
        // A position that fails the test is left out, but its game goes on from it. 20 games of
        // 150 plies give at most 3000 positions.
        if (!s.inCheck() && !s.kingSquare(alt(s.turn())).isPieceStand()) out.push_back(s);
      }
    }
    return out;
  }();
  return set;
}

// Runs `generate(state, push)` into a fresh vector for every position.
template <class Generate>
void overPositions(benchmark::State& bs, Generate generate) {
  // Fetched before the timed loop, so playing the random games is not measured.
  const auto& set = positions();
  size_t total = 0;
  for (auto _ : bs)
    for (const state::NumEffectState& s : set) {
      // The vector starts empty for each position, so its size is the output of one call; its
      // construction is part of the measured time.
      MoveVector v;
      move_generator::PushMove push(v);
      generate(s, push);
      total += v.size();
      benchmark::DoNotOptimize(v);
    }
  // An item is one position, not one generated move.
  bs.SetItemsProcessed(static_cast<int64_t>(bs.iterations() * set.size()));
  benchmark::DoNotOptimize(total);
}

// Passes the side to move as a run-time argument, while BM_PlainChecks branches on it and calls a
// template instantiated for that side.
void BM_LegalChecks(benchmark::State& bs) {
  overPositions(bs, [](const state::NumEffectState& s, move_generator::PushMove& push) {
    move_generator::generateCheck(s.turn(), s, s.kingSquare(alt(s.turn())), push);
  });
}
BENCHMARK(BM_LegalChecks);

void BM_PlainChecks(benchmark::State& bs) {
  overPositions(bs, [](const state::NumEffectState& s, move_generator::PushMove& push) {
    if (s.turn() == BLACK)
      move_generator::Check<BLACK, move_generator::PushMove>::generate(s, s.kingSquare(WHITE), push);
    else
      move_generator::Check<WHITE, move_generator::PushMove>::generate(s, s.kingSquare(BLACK), push);
  });
}
BENCHMARK(BM_PlainChecks);

void BM_KingNeighbourAttack(benchmark::State& bs) {
  overPositions(bs, [](const state::NumEffectState& s, move_generator::PushMove& push) {
    move_generator::generateKingNeighbourAttack(s.turn(), s, push);
  });
}
BENCHMARK(BM_KingNeighbourAttack);

void BM_OneMoveMate(benchmark::State& bs) {
  const auto& set = positions();
  int found = 0;
  for (auto _ : bs)
    for (const state::NumEffectState& s : set) {
      Move m;
      // The results are summed and handed to DoNotOptimize after the loop, so the compiler cannot
      // drop the calls.
      found += checkmate::OneMoveMate::findMate(s.turn(), s, m);
      benchmark::DoNotOptimize(m);
    }
  bs.SetItemsProcessed(static_cast<int64_t>(bs.iterations() * set.size()));
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_OneMoveMate);

}  // namespace
