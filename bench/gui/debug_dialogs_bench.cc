// One step of the record tab with every evaluation dialog open (and, for
// comparison, none or one of them): the progress and learned evaluation
// breakdowns and the generated moves follow the tab, the piece-value boards
// stay; the step's repaint included. All of it runs on the window thread,
// so a step should stay well under 16 ms.
#include "debug/eval_debug_dialog.h"
#include "debug/move_generator_dialog.h"
#include "debug/open_mid_ending_eval_debug.h"
#include "debug/piece_pair_dialog.h"
#include "main/viewer.h"
#include "move_generator/legal_moves.h"
#include "state/num_effect_state.h"
#include "tabs/kifu_viewer.h"

#include "gui_bench_env.h"
#include "support/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

#include <cstdlib>
#include <random>

namespace {

constexpr int kPlies = 300;

// A random game of kPlies moves from the even game.
kiv::stl::vector<kiv::Move> randomGame() {
  for (unsigned seed = 1;; ++seed) {
    std::mt19937 rng(seed);
    kiv::state::NumEffectState s;
    kiv::stl::vector<kiv::Move> moves;
    while (static_cast<int>(moves.size()) < kPlies) {
      kiv::MoveVector legal;
      kiv::move_generator::listLegalMoves(s, legal);
      if (legal.empty()) break;
      moves.push_back(legal[rng() % legal.size()]);
      s.makeMove(moves.back());
    }
    if (static_cast<int>(moves.size()) == kPlies) return moves;
  }
}

void BM_StepWithAllDialogsOpen(benchmark::State& state) {
  Viewer viewer;
  viewer.show();
  KifuViewer* tab = viewer.recordTab();
  const kiv::state::SimpleState initial(kiv::state::HIRATE);
  tab->setState(initial, randomGame());
  tab->toInitialState();
  // Which dialogs are open: 1 progress breakdown, 2 learned breakdown,
  // 4 piece-value boards, 8 generated moves.
  const int open = static_cast<int>(state.range(0));
  if (open & 1) viewer.evalDebug();
  if (open & 2) viewer.testEvalDebug();
  if (open & 4) viewer.piecePairDialog();
  if (open & 8) tab->moveGenerateDialog();
  QCoreApplication::processEvents();
  int ply = 0;
  for (auto _ : state) {
    if (ply == kPlies) {
      state.PauseTiming();
      tab->toInitialState();
      QCoreApplication::processEvents();
      ply = 0;
      state.ResumeTiming();
    }
    tab->forward();
    QCoreApplication::processEvents();
    ++ply;
  }
  state.SetLabel(open == 15 ? "all dialogs" : open == 0 ? "no dialog" : "one dialog");
}
BENCHMARK(BM_StepWithAllDialogsOpen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3 * kPlies)
    ->Arg(15)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8);

}  // namespace

int main(int argc, char** argv) {
  setUpGuiBenchEnvironment();
  QApplication app(argc, argv);
  return kiv::bench::runBenchmarks(argc, argv);
}
