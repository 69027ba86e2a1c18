// The analysis tab after a large search (a table of 5,000,000 records, the
// tab's default): filling the search tree's top level, and opening one
// level below the best move. Both run on the window thread after the
// search. While the search runs, a 10 ms timer measures the longest time
// the window thread went without processing events (counter
// "longest_block_ms"; the tab polls every 250 ms).
//
//   analysis_tree_bench [--seconds=N] [FILE]   positions as USI text; the first one is searched
#include "misc/config.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"

#include "analysis/analysis_viewer.h"
#include "analysis/search_move_tree.h"

#include "gui_bench_env.h"
#include "support/program_input.h"
#include "support/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int searchSeconds = 10;
// The first position of the file given on the command line (default the
// middle game of the bench data).
kiv::tools::UsiPosition searchedPosition;

struct Searched {
  AnalysisViewer tab;
  kiv::state::SimpleState position;
  qint64 longestBlock = 0;
  kiv::MoveStack history;

  Searched() {
    const kiv::state::SimpleState& start = searchedPosition.start;
    const std::vector<kiv::Move>& moves = searchedPosition.moves;
    // The tab's own table size, not the memory test's.
    kiv::Config::memoryUseLimit = kiv::Config::noMemoryLimit;
    tab.tell = [](const QString& title, const QString& text) {
      std::cerr << title.toStdString() << ": " << text.toStdString() << '\n';
    };
    tab.searchTime = searchSeconds;
    tab.depthLimit = 100000;
    tab.nodeLimit = 999999999;
    QElapsedTimer clock, total;
    total.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 gap = clock.restart();
      if (gap > 100 && std::getenv("KAVREL_BENCH_GAPS")) std::cerr << "gap " << gap << " ms at " << total.elapsed() << " ms\n";
      longestBlock = std::max(longestBlock, gap);
    });
    tick.start(10);
    clock.start();
    tab.runSearch(start, {moves.begin(), moves.end()});
    tick.stop();
    if (!tab.rootRecord) throw kiv::tools::InputError("the search left no record of the position");
    position = tab.searchTree()->rootPosition();
    for (kiv::Move m : moves) history.push(m);
    std::cerr << "table records " << tab.table()->size() << " of " << tab.table()->capacity() << ", top items "
              << tab.searchTree()->topLevelItemCount() << ", longest block " << longestBlock << " ms\n";
  }
};

Searched& searched() {
  static Searched* s = new Searched();
  return *s;
}

void BM_FillTopLevel(benchmark::State& state) {
  Searched& s = searched();
  SearchMoveTree* tree = s.tab.searchTree();
  for (auto _ : state) {
    tree->setRoot(s.position, s.tab.table(), *s.tab.rootRecord, s.history);
    benchmark::DoNotOptimize(tree->topLevelItemCount());
  }
  state.counters["items"] = tree->topLevelItemCount();
  state.counters["longest_block_ms"] = static_cast<double>(s.longestBlock);
}
BENCHMARK(BM_FillTopLevel)->Unit(benchmark::kMillisecond);

void BM_OpenBestItem(benchmark::State& state) {
  Searched& s = searched();
  SearchMoveTree* tree = s.tab.searchTree();
  int children = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tree->setRoot(s.position, s.tab.table(), *s.tab.rootRecord, s.history);
    auto* best = dynamic_cast<SearchMoveTreeItem*>(tree->topLevelItem(0));
    state.ResumeTiming();
    best->setOpen(true);
    children = best->childCount();
  }
  state.counters["children"] = children;
}
BENCHMARK(BM_OpenBestItem)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setUpGuiBenchEnvironment();
  QApplication app(argc, argv);
  std::string file = KIV_BENCH_DATA "/middle_game.usi";
  const auto own = [&](const std::string& a) {
    if (a.rfind("--seconds=", 0) == 0)
      searchSeconds = static_cast<int>(kiv::tools::parseInteger("--seconds", a.substr(10), 1, 86400));
    else if (a[0] == '-')
      return false;
    else
      file = a;
    return true;
  };
  const auto prepare = [&] {
    // A file without a position is refused as it is read.
    searchedPosition = kiv::tools::readPositionFile(file, kiv::state::KingsRequired::BOTH).front();
  };
  return kiv::bench::runBenchmarks(argc, argv, "usage: analysis_tree_bench [--seconds=S] [--benchmark_...] [FILE]\n",
                                   own, prepare);
}
