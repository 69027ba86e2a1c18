// Speed of the learned evaluation object and the progress estimator over
// the moves of a recorded game (floodgate 2017, 256 moves): construction,
// update and value of both, and loading the progress weights. The progress
// weights come from the home directory: run with KAVREL_HOME=BUILD/home.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <vector>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/ml_weight_blocks.h"
#include "progress/new_progress.h"
#include "record/csa_record.h"
#include "state/num_effect_state.h"
#include "support/program_input.h"

namespace {
using namespace kiv;
using eval::ml::OpenMidEndingEval;
using progress::NewProgress;
using state::NumEffectState;

// Holds one more position than moves: with 256 moves there are 257 positions, and positions[0] is
// the state before any move.
struct Game {
  std::vector<NumEffectState> positions;  // positions[i + 1] after moves[i]
  std::vector<Move> moves;
};

// Loads the weights and replays the record on the first call only; later calls return the same
// object. Benchmarks call it before their timed loop, which keeps this work out of the measurement
// and has the weights in place before they construct an evaluation or progress object.
const Game& game() {
  static const Game g = [] {
    // The fixed seed 1 requests random weights, so the evaluation's values mean nothing here; only
    // its speed is measured.
    eval::ml::applyWeights(eval::ml::makeWeights(eval::ml::WeightsMode::Random, 1));
    tools::useDataHome(KIV_DATA_HOME);
    if (!NewProgress::setUp())
      throw tools::InputError("no progress weights: run with KAVREL_HOME set to a data home");
    const record::csa::CsaFile csa(
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/record/floodgate-2017.csa").string());
    Game g;
    NumEffectState s(csa.record().getInitialState());
    // Stored before the loop so that index i + 1 lines up with the state after moves[i].
    g.positions.push_back(s);
    for (Move m : csa.record().mainLineMoves()) {
      s.makeMove(m);
      g.moves.push_back(m);
      g.positions.push_back(s);
    }
    return g;
  }();
  return g;
}

void evalConstruction(benchmark::State& st) {
  const Game& g = game();
  for (auto _ : st)
    for (const NumEffectState& s : g.positions) benchmark::DoNotOptimize(OpenMidEndingEval(s).openingValue());
  st.SetItemsProcessed(st.iterations() * g.positions.size());
}
BENCHMARK(evalConstruction)->Unit(benchmark::kMicrosecond);

// Items are moves, not positions. Each iteration replays the whole game from a copy of the
// starting object, because update changes the object in place.
void evalUpdate(benchmark::State& st) {
  const Game& g = game();
  const OpenMidEndingEval start(g.positions[0]);
  for (auto _ : st) {
    OpenMidEndingEval e = start;
    // update takes the state after the move: for i = 0 it gets positions[1] together with
    // moves[0].
    for (size_t i = 0; i < g.moves.size(); ++i) e.update(g.positions[i + 1], g.moves[i]);
    benchmark::DoNotOptimize(e.openingValue());
  }
  st.SetItemsProcessed(st.iterations() * g.moves.size());
}
BENCHMARK(evalUpdate)->Unit(benchmark::kMicrosecond);

void evalValue(benchmark::State& st) {
  const Game& g = game();
  std::vector<OpenMidEndingEval> objects;
  // value() is never called on these objects, so each copy taken in the timed loop starts without
  // a computed value. The time of that copy is part of the result.
  for (const NumEffectState& s : g.positions) objects.emplace_back(s);
  for (auto _ : st)
    for (const OpenMidEndingEval& e : objects) {
      OpenMidEndingEval copy = e;  // a fresh cache
      benchmark::DoNotOptimize(copy.value());
    }
  st.SetItemsProcessed(st.iterations() * objects.size());
}
BENCHMARK(evalValue)->Unit(benchmark::kMicrosecond);

void progressConstruction(benchmark::State& st) {
  const Game& g = game();
  for (auto _ : st)
    for (const NumEffectState& s : g.positions) benchmark::DoNotOptimize(NewProgress(s).total());
  st.SetItemsProcessed(st.iterations() * g.positions.size());
}
BENCHMARK(progressConstruction)->Unit(benchmark::kMicrosecond);

// Works like evalUpdate: the starting object is built once outside the timing, then copied per
// iteration and carried through every move.
void progressUpdate(benchmark::State& st) {
  const Game& g = game();
  const NewProgress start(g.positions[0]);
  for (auto _ : st) {
    NewProgress p = start;
    for (size_t i = 0; i < g.moves.size(); ++i) p.update(g.positions[i + 1], g.moves[i]);
    benchmark::DoNotOptimize(p.total());
  }
  st.SetItemsProcessed(st.iterations() * g.moves.size());
}
BENCHMARK(progressUpdate)->Unit(benchmark::kMicrosecond);

void loadProgressFile(benchmark::State& st) {
  for (auto _ : st) {
    // Resetting first discards the state left by the previous setUp, so that each iteration sets
    // up again from the start.
    NewProgress::reset();
    benchmark::DoNotOptimize(NewProgress::setUp());
  }
}
BENCHMARK(loadProgressFile)->Unit(benchmark::kMillisecond);

}  // namespace
