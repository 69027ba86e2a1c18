// Apply and take back every legal move of middle-game positions, and copy
// and build whole effect states.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "state/num_effect_state.h"
#include "../tests/support/brute_force.h"

namespace {

using kiv::Move;
using kiv::Position;
using kiv::state::NumEffectState;
using kiv::state::SimpleState;

struct Sample {
  SimpleState position;
  std::vector<Move> moves;
};

// Positions 40 to 60 plies into random games from the even game.
const std::vector<Sample>& samples() {
  // Tries seeds 1 to 99 until eight samples are found. Each seed starts its own generator, so a
  // sample does not depend on the games before it.
  static const std::vector<Sample> result = [] {
    std::vector<Sample> out;
    for (unsigned seed = 1; out.size() < 8 && seed < 100; ++seed) {
      std::mt19937 rng(seed);
      SimpleState s(kiv::state::HIRATE);
      // The remainder is 0 to 19, so a game runs 40 to 59 plies.
      const int plies = 40 + static_cast<int>(rng() % 20);
      bool ok = true;
      for (int i = 0; i < plies && ok; ++i) {
        const auto moves = kiv::test::bruteLegalMoves(s);
        if (moves.empty()) ok = false;
        else s.makeMove(moves[rng() % moves.size()]);
      }
      // A game that ran out of moves before its planned length is dropped and the next seed is
      // tried.
      if (!ok) continue;
      auto moves = kiv::test::bruteLegalMoves(s);
      // Each stored sample therefore has at least one move to apply.
      if (!moves.empty()) out.push_back({s, moves});
    }
    return out;
  }();
  return result;
}

// The callback for callWithMove: its empty body leaves the work of applying and taking back the
// move as what is timed.
struct Nothing {
  void operator()(Position) {}
};

// P must be the side to move in s, because the moves were listed for that side. The same s serves
// the whole list, so each call has to leave it as it found it.
template <kiv::Player P>
void applyRevertAll(NumEffectState& s, const std::vector<Move>& moves) {
  Nothing f;
  for (Move m : moves) s.callWithMove<P>(m, f);
}

void BM_ApplyRevertPerMove(benchmark::State& state) {
  // Built outside the timed loop and in the order of samples(), so index i names the same position
  // in both.
  std::vector<NumEffectState> states;
  size_t total = 0;
  for (const Sample& x : samples()) {
    states.emplace_back(x.position);
    total += x.moves.size();
  }
  for (auto _ : state) {
    for (size_t i = 0; i < states.size(); ++i) {
      if (states[i].turn() == kiv::BLACK)
        applyRevertAll<kiv::BLACK>(states[i], samples()[i].moves);
      else
        applyRevertAll<kiv::WHITE>(states[i], samples()[i].moves);
    }
    // Makes the compiler treat the writes to the states as seen, so they cannot be removed.
    benchmark::ClobberMemory();
  }
  // The rate is per move: total is the sum of all the move lists, gone through once an iteration.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_ApplyRevertPerMove);

void BM_Copy(benchmark::State& state) {
  // The effect state is built once here, so the loop times copying alone; BM_Construct instead
  // starts from the plain position each time.
  const NumEffectState source(samples()[0].position);
  for (auto _ : state) {
    NumEffectState copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Copy);

void BM_Construct(benchmark::State& state) {
  const SimpleState& source = samples()[0].position;
  for (auto _ : state) {
    NumEffectState s(source);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Construct);

}  // namespace
