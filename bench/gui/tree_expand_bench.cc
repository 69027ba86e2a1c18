// "Expand All" on the three move trees, from the first top-level item, after
// the searches a user runs on two real records: the analysis tab's search
// at depth limit 600 (and 1000, whose tree reaches Expand All's item
// budget) on the tournament record at move 20, the quiescence tab's search
// on the online game at move 152 (from its "ROOT" item), and the checkmate
// tab's proof of a mate in 23. Each iteration rebuilds the tree (not timed)
// and times the command, which runs on the window thread and keeps it from
// events until it returns. Counters: the items the tree then holds and the
// milliseconds per thousand of them.
//
//   tree_expand_bench [--benchmark_filter=...]
#include "record/usi.h"
#include "search/simple_hash_table.h"

#include "analysis/analysis_viewer.h"
#include "analysis/checkmate_viewer.h"
#include "analysis/quiescence_viewer.h"
#include "analysis/search_move_tree.h"
#include "debug/debug_support.h"
#include "record/kifu_file.h"

#include "gui_bench_env.h"
#include "support/program_input.h"
#include "support/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

namespace {

const std::string TOURNAMENT = KIV_TEST_DATA "/gui/game.csa";
const std::string ONLINE = KIV_TEST_DATA "/record/floodgate-2017.csa";
// A mate in 23 plies (tests/data/checkmate/problems.jsonl).
const char* const MATE_23 = "sfen l8/1B1k5/n4p1p1/p7s/9/1PP6/P1NPKP1+r1/L2GP4/6+n2 w SNb3g2s2l9p 1";

// The record's initial position after its first `plies` moves.
void recordPosition(const std::string& path, int plies, kiv::state::SimpleState& start,
                    kiv::stl::vector<kiv::Move>& moves) {
  CsaFile file(RecordPath::fromLibraryPath(path));
  if (!file.load()) throw kiv::tools::InputError("cannot read " + path + ": " + file.errorMessage().toStdString());
  start = file.initialState();
  const auto& all = file.moves();
  moves.assign(all.begin(), all.begin() + std::min<size_t>(all.size(), static_cast<size_t>(plies)));
}

int itemCount(QTreeWidget* tree) {
  int n = 0;
  for (QTreeWidgetItem* i = tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr; i; i = MoveTree::nextItem(i))
    ++n;
  return n;
}

// Times Expand All from the top-level item `top`, after `rebuild`.
template <class Rebuild>
void timeExpandAll(benchmark::State& state, MoveTree* tree, Rebuild rebuild, int top) {
  int items = 0;
  double ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rebuild();
    tree->clearSelection();
    if (tree->topLevelItemCount() <= top) {
      state.SkipWithError("the tree has too few top-level items");
      return;
    }
    tree->topLevelItem(top)->setSelected(true);
    QElapsedTimer clock;
    clock.start();
    state.ResumeTiming();
    // Expand All runs in slices from the event loop: to its end here.
    tree->expandAll();
    while (tree->expanding()) QCoreApplication::processEvents();
    state.PauseTiming();
    ms += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    items = itemCount(tree);
    state.ResumeTiming();
  }
  state.counters["items"] = items;
  state.counters["ms_per_1000_items"] = items ? ms / static_cast<double>(state.iterations()) * 1000.0 / items : 0;
}

// The argument is the search's depth limit: 600 as a user tried it, 1000
// for a tree that reaches Expand All's item budget.
AnalysisViewer* searchedTab(int depthLimit) {
  static std::map<int, AnalysisViewer*> tabs;
  AnalysisViewer*& tab = tabs[depthLimit];
  if (tab) return tab;
  tab = [depthLimit] {
    auto* t = new AnalysisViewer();
    t->tell = [](const QString& title, const QString& text) {
      std::cerr << title.toStdString() << ": " << text.toStdString() << '\n';
    };
    t->depthLimit = depthLimit;
    kiv::state::SimpleState start;
    kiv::stl::vector<kiv::Move> moves;
    recordPosition(TOURNAMENT, 20, start, moves);
    t->runSearch(start, moves);
    if (!t->rootRecord) throw kiv::tools::InputError("the search left no record of the position");
    std::cerr << "search tree, depth limit " << depthLimit << ": " << t->table()->size() << " records, "
              << t->searchTree()->topLevelItemCount() << " top-level items\n";
    return t;
  }();
  return tab;
}

void BM_SearchTreeExpandAll(benchmark::State& state) {
  AnalysisViewer* tab = searchedTab(static_cast<int>(state.range(0)));
  tab->searchTree()->tell = [](const QString&, const QString&) {};
  SearchMoveTree* tree = tab->searchTree();
  const kiv::state::SimpleState root = tree->rootPosition();
  const kiv::MoveStack history;
  timeExpandAll(
      state, tree, [&] { tree->setRoot(root, tab->table(), *tab->rootRecord, history); }, 0);
}
BENCHMARK(BM_SearchTreeExpandAll)->Arg(600)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuiescenceTreeExpandAll(benchmark::State& state) {
  static QuiescenceViewer* tab = [] {
    auto* t = new QuiescenceViewer();
    t->quiescenceTree()->tell = [](const QString& title, const QString& text) {
      std::cerr << title.toStdString() << ": " << text.toStdString() << '\n';
    };
    kiv::state::SimpleState start;
    kiv::stl::vector<kiv::Move> moves;
    recordPosition(ONLINE, 152, start, moves);
    t->quiescenceSearch(start, moves);
    std::cerr << "quiescence tree: " << t->quiescenceTree()->topLevelItemCount() << " top-level items\n";
    return t;
  }();
  QuiescenceTree* tree = tab->quiescenceTree();
  const kiv::state::SimpleState root = tab->getState();
  timeExpandAll(
      state, tree,
      [&] {
        // The search again: its tree is rebuilt from its own table.
        tab->quiescenceSearch(root, {});
      },
      0);
}
BENCHMARK(BM_QuiescenceTreeExpandAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProofTreeExpandAll(benchmark::State& state) {
  static CheckmateViewer* tab = [] {
    auto* t = new CheckmateViewer();
    t->checkTree()->tell = [](const QString&, const QString&) {};
    t->checkTree()->ask = [](const QString&, const QString&) { return false; };
    return t;
  }();
  kiv::state::SimpleState position;
  kiv::record::usi::applyPosition(MATE_23, position);
  CheckMoveViewer* tree = tab->checkTree();
  timeExpandAll(
      state, tree, [&] { tab->analyze(position, 100000, false); }, 0);
}
BENCHMARK(BM_ProofTreeExpandAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setUpGuiBenchEnvironment();
  QApplication app(argc, argv);
  // What the viewer loads at its start.
  return kiv::bench::runBenchmarks(argc, argv, nullptr, nullptr, [] {
    if (!kavrel::gui::learnedEvaluationReady() || !kavrel::gui::progressEvaluationReady())
      throw kiv::tools::InputError("the evaluation data could not be read");
  });
}
