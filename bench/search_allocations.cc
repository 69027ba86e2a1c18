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
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "checkmate/dual_dfpn.h"
#include "container/table_full.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "misc/config.h"
#include "search/alpha_beta2.h"
#include "search/quiescence_learned.h"
#include "search/quiescence_progress.h"
#include "state/num_effect_state.h"
#include "support/program_input.h"
#include "support/program_output.h"

namespace {

using namespace kiv;
using tools::UsageError;

const char* const USAGE =
    "usage: search_allocations [--limit N] [--table N] [--record-limit R] [--depth D] [--quiescence QFILE] [FILE]\n";

struct Options {
  int limit = 1000, depth = 8, recordLimit = 0;
  uint32_t table = 1000000;
  std::string file = (std::filesystem::path(__FILE__).parent_path() / "data/middle_game.usi").string();
  std::string quiescenceFile =
      (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data/checkmate/positions.txt").string();
};

Options parse(int argc, char** argv) {
  using tools::parseInteger;
  Options o;
  bool fileGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] { return tools::optionValue(argc, argv, i); };
    if (a == "--limit") o.limit = static_cast<int>(parseInteger(a, value(), 0, 100000));
    else if (a == "--depth") o.depth = static_cast<int>(parseInteger(a, value(), 0, 32));
    else if (a == "--record-limit") o.recordLimit = static_cast<int>(parseInteger(a, value(), -1000, 1000));
    else if (a == "--table") o.table = static_cast<uint32_t>(parseInteger(a, value(), 0, 999999999));
    else if (a == "--quiescence") o.quiescenceFile = value();
    else if (!a.empty() && a[0] == '-') throw UsageError("unknown option " + a);
    else if (fileGiven) throw UsageError("more than one FILE");
    else {
      o.file = a;
      fileGiven = true;
    }
  }
  return o;
}

// The positions of a file that the searches take: both kings on the board
// (checkmate problems without the attacker's king are left out).
std::vector<state::NumEffectState> positions(const std::string& path) {
  std::vector<state::NumEffectState> out;
  for (const tools::UsiPosition& p : tools::readPositionFile(path, state::KingsRequired::DEFENDER))
    if (p.state.kingSquare(BLACK).isOnBoard() && p.state.kingSquare(WHITE).isOnBoard()) out.push_back(p.state);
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
    tools::print("%-9s %-11s #%-3d %9llu nodes %6llu allocations, the last at node %llu\n", eval, kind, index,
                 static_cast<unsigned long long>(n), static_cast<unsigned long long>(a),
                 static_cast<unsigned long long>(a ? lastAllocationNode : 0));
  }
  void print(const char* eval, const char* kind) const {
    tools::print("%-9s %-11s total %9llu nodes %6llu allocations %.6f allocations/node\n", eval, kind,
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
  return tools::runProgram("search_allocations", USAGE, argc, argv, [&] {
    const Options o = parse(argc, argv);
    const std::vector<state::NumEffectState> list = positions(o.file), quiescenceList = positions(o.quiescenceFile);
#ifdef KIV_DATA_HOME
    tools::useDataHome(KIV_DATA_HOME);
#endif
    tools::loadMoveRating();
    tools::loadProgressEvaluation();
    tools::loadLearnedEvaluation();
    Config::setConcurrency(1);
    alphaBeta<eval::ProgressEval>("progress", o, list);
    alphaBeta<eval::ml::OpenMidEndingEval>("learned", o, list);
    quiescence<eval::ProgressEval>("progress", o, quiescenceList);
    quiescence<eval::ml::OpenMidEndingEval>("learned", o, quiescenceList);
    return 0;
  });
}
