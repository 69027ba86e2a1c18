// search_allocations [--limit N] [--table N] [--record-limit R] [--depth D] [--quiescence QFILE] [FILE]:
// heap allocations during searches, counted by a replaced global operator
// new. For each evaluation it runs, on one thread, the alpha-beta search to
// limit N (default 1000) over the positions of FILE (default
// bench/data/middle_game.usi) and the quiescence search to depth D
// (default 8) over those of QFILE (default
// tests/data/checkmate/positions.txt; positions without both kings are
// skipped); both files hold USI "sfen ..." or "startpos moves ..." lines.
// The hash table (capacity --table, default 1000000; the alpha-beta
// search's minimum record limit --record-limit, default 0), the checkmate
// handle and the search objects are built before the count starts; what
// the searches make on first use (checkmate work areas and quick tables,
// a move generator per depth) is counted. Prints per search the nodes,
// the allocations and the node count at the last allocation, then per
// evaluation and search the totals and the allocations per node.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "checkmate/dual_dfpn.h"
#include "container/table_full.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "misc/config.h"
#include "progress/new_progress.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "search/quiescence_learned.h"
#include "search/quiescence_progress.h"
#include "state/num_effect_state.h"

namespace {

using namespace kiv;

struct Options {
  int limit = 1000, depth = 8, recordLimit = 0;
  uint32_t table = 1000000;
  std::string file = (std::filesystem::path(__FILE__).parent_path() / "data/middle_game.usi").string();
  std::string quiescenceFile =
      (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/checkmate/positions.txt").string();
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--limit") o.limit = std::stoi(value());
    else if (a == "--depth") o.depth = std::stoi(value());
    else if (a == "--table") o.table = static_cast<uint32_t>(std::stoul(value()));
    else if (a == "--quiescence") o.quiescenceFile = value();
    else if (a == "--record-limit") o.recordLimit = std::stoi(value());
    else if (!a.empty() && a[0] == '-') throw std::invalid_argument("unknown option " + a);
    else o.file = a;
  }
  return o;
}

std::vector<state::NumEffectState> positions(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::invalid_argument("cannot read " + path);
  std::vector<state::NumEffectState> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    state::SimpleState s;
    record::usi::applyPosition(line, s);
    const state::NumEffectState e(s);
    if (e.kingSquare(BLACK).isOnBoard() && e.kingSquare(WHITE).isOnBoard() && !e.inCheck(alt(e.turn())))
      out.push_back(e);
  }
  return out;
}

// The node count of the watched search, read at each allocation.
std::function<uint64_t()> nodesNow;
uint64_t lastAllocationNode = 0;

struct Totals {
  uint64_t nodes = 0, allocations = 0;
  void add(const char* eval, const char* kind, int index, uint64_t n, uint64_t a) {
    nodes += n;
    allocations += a;
    std::printf("%-9s %-11s #%-3d %9llu nodes %6llu allocations, the last at node %llu\n", eval, kind, index,
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(a ? lastAllocationNode : 0));
  }
  void print(const char* eval, const char* kind) const {
    std::printf("%-9s %-11s total %9llu nodes %6llu allocations %.6f allocations/node\n", eval, kind,
                static_cast<unsigned long long>(nodes), static_cast<unsigned long long>(allocations),
                nodes ? double(allocations) / nodes : 0.0);
  }
};

// Counts the allocations of `work`, remembering the node of the last one.
template <class F>
uint64_t counted(F&& work) {
  lastAllocationNode = 0;
  const uint64_t before = bench::allocations();
  bench::allocationHook = [] { lastAllocationNode = nodesNow(); };
  work();
  bench::allocationHook = nullptr;
  return bench::allocations() - before;
}

template <class E>
void alphaBeta(const char* name, const Options& o, const std::vector<state::NumEffectState>& list) {
  Totals totals;
  for (size_t i = 0; i < list.size(); ++i) {
    checkmate::DualDfpn dfpn;
    search::SimpleHashTable table(o.table, o.recordLimit, 0);
    search::CountRecorder recorder;
    search::AlphaBeta2<E> searcher(list[i], dfpn, &table, recorder);
    nodesNow = [&recorder] { return recorder.nodeCount() + recorder.quiescenceCount(); };
    const uint64_t a = counted([&] {
      searcher.searchIteratively(o.limit, 200, 600, ~uint64_t{0}, search::SearchTimerCommon::NO_TIME_LIMIT,
                                 search::SearchTimerCommon::NO_TIME_LIMIT, nullptr);
    });
    totals.add(name, "alpha-beta", static_cast<int>(i + 1), recorder.nodeCount() + recorder.quiescenceCount(), a);
  }
  totals.print(name, "alpha-beta");
}

template <class E>
void quiescence(const char* name, const Options& o, const std::vector<state::NumEffectState>& list) {
  Totals totals;
  search::SimpleHashTable table(o.table, -16);
  checkmate::DualDfpn dfpn;
  for (size_t i = 0; i < list.size(); ++i) {
    table.clear();
    search::SearchState2 state(list[i], dfpn);
    E eval(list[i]);
    search::QuiescenceSearch<E> q(state, table);
    nodesNow = [&q] { return static_cast<uint64_t>(q.nodeCount()); };
    const uint64_t a = counted([&] {
      try {
        q.searchFullWindow(list[i].turn(), eval, Move::PASS(alt(list[i].turn())), o.depth);
      } catch (const container::TableFull&) {
      }
    });
    totals.add(name, "quiescence", static_cast<int>(i + 1), static_cast<uint64_t>(q.nodeCount()), a);
  }
  totals.print(name, "quiescence");
}


}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<state::NumEffectState> list, quiescenceList;
  try {
    o = parse(argc, argv);
    list = positions(o.file);
    quiescenceList = positions(o.quiescenceFile);
  } catch (const std::exception& e) {
    std::cerr << "search_allocations: " << e.what() << "\n"
              << "usage: search_allocations [--limit N] [--table N] [--record-limit R] [--depth D] [--quiescence QFILE]\n"
                 "                          [FILE]\n";
    return 1;
  }
#ifdef KIV_DATA_HOME
  setenv("KAVREL_HOME", KIV_DATA_HOME, 0);
#endif
  Config::setConcurrency(1);
  search::MoveGenerator::initOnce();
  if ((!eval::ProgressEval::initialized() && !eval::ProgressEval::setUp()) ||
      !eval::ml::OpenMidEndingEval::setUp()) {
    std::cerr << "search_allocations: the evaluation data could not be loaded\n";
    return 1;
  }
  alphaBeta<eval::ProgressEval>("progress", o, list);
  alphaBeta<eval::ml::OpenMidEndingEval>("learned", o, list);
  quiescence<eval::ProgressEval>("progress", o, quiescenceList);
  quiescence<eval::ml::OpenMidEndingEval>("learned", o, quiescenceList);
  return 0;
}
