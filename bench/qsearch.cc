// Speed of the quiescence search over positions of real games and of a file
// of USI positions ("sfen ..." lines), for the progress and the learned
// evaluation side by side: nodes, nodes per second, heap allocations per
// node and table hits.
//
//   qsearch [positions.usi] [depth limit, default 8] [minimum record limit, default -16]
//
// The evaluation data come from the data home (KAVREL_HOME, else KIV_HOME,
// else the build's).
//
// The table's minimum record limit decides whether nodes allocate records
// (-16: every node at depth limit 8; 1: the table only looks up).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "checkmate/dual_dfpn.h"
#include "container/table_full.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "progress/new_progress.h"
#include "record/csa_record.h"
#include "search/quiescence_learned.h"
#include "search/quiescence_progress.h"
#include "state/num_effect_state.h"
#include "support/program_input.h"
#include "support/program_output.h"

namespace {

using namespace kiv;

std::string sourceDirectory() { return std::filesystem::path(__FILE__).parent_path().parent_path().string(); }

struct Sample {
  state::NumEffectState state;
  Move last;
};

std::vector<Sample> gamePositions() {
  std::vector<Sample> out;
  for (const char* name : {"floodgate-2017.csa", "wcsc31.csa"}) {
    const record::csa::CsaFile file(sourceDirectory() + "/tests/data/record/" + name);
    state::NumEffectState s(file.record().getInitialState());
    int ply = 0;
    for (Move m : file.record().mainLineMoves()) {
      s.makeMove(m);
      if (++ply % 2 == 0 && !s.inCheck(alt(s.turn()))) out.push_back({s, m});
    }
  }
  return out;
}

// The positions of the file with both kings; checkmate problems, whose
// attacker has none, are counted and left out.
std::vector<Sample> filePositions(const std::string& path, int& skipped) {
  std::vector<Sample> out;
  for (const tools::UsiPosition& p : tools::readPositionFile(path, state::KingsRequired::DEFENDER)) {
    if (!p.state.kingSquare(p.state.turn()).isOnBoard()) {
      ++skipped;
      continue;
    }
    out.push_back({p.state, Move::PASS(alt(p.state.turn()))});
  }
  return out;
}

template <class E>
void run(const char* name, const char* set, const std::vector<Sample>& positions, int depth, int minimumLimit) {
  search::SimpleHashTable table(1000000, minimumLimit);
  checkmate::DualDfpn dfpn;
  uint64_t nodes = 0;
  uint64_t allocated = 0, hits = 0;
  int full = 0;
  double seconds = 0;
  for (const Sample& p : positions) {
    // Each position starts on an empty table, as a new search would.
    hits += table.cacheHit();
    table.clear();
    search::SearchState2 state(p.state, dfpn);
    E eval(p.state);
    search::QuiescenceSearch<E> q(state, table);
    const uint64_t a0 = bench::allocations();
    const auto t0 = std::chrono::steady_clock::now();
    try {
      q.searchFullWindow(p.state.turn(), eval, p.last, depth);
    } catch (const container::TableFull&) {
      ++full;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    allocated += bench::allocations() - a0;
    nodes += static_cast<uint64_t>(q.nodeCount());
  }
  hits += table.cacheHit();
  tools::print(
      "%-9s %-8s %5zu positions %10llu nodes %8.3f s %10.0f nodes/s %7.3f allocations/node %9llu table hits"
      " %d table full\n",
      name, set, positions.size(), static_cast<unsigned long long>(nodes), seconds,
      seconds > 0 ? nodes / seconds : 0.0, nodes ? double(allocated) / nodes : 0.0,
      static_cast<unsigned long long>(hits), full);
}

}  // namespace

const char* const USAGE = "usage: qsearch [FILE] [DEPTH, default 8] [MINIMUM_RECORD_LIMIT, default -16]\n";

int main(int argc, char** argv) {
  return tools::runProgram("qsearch", USAGE, argc, argv, [&] {
    if (argc > 4) throw tools::UsageError("too many arguments");
    // It takes no options: a FILE that looks like one is a mistake (./-x
    // names such a file).
    if (argc > 1 && argv[1][0] == '-') throw tools::UsageError(std::string("unknown option ") + argv[1]);
    const std::string file = argc > 1 ? argv[1] : sourceDirectory() + "/tests/data/checkmate/positions.txt";
    const int depth = argc > 2 ? static_cast<int>(tools::parseInteger("DEPTH", argv[2], 0, 32)) : 8;
    const int minimumLimit =
        argc > 3 ? static_cast<int>(tools::parseInteger("MINIMUM_RECORD_LIMIT", argv[3], -1000, 1000)) : -16;
    int skipped = 0;
    const std::vector<Sample> usi = filePositions(file, skipped);
    tools::useDataHome(KIV_DATA_HOME);
    tools::loadProgressEvaluation();
    tools::loadLearnedEvaluation();
    const std::vector<Sample> games = gamePositions();
    tools::print("depth limit %d, minimum record limit %d; %s: %d positions skipped (no king of the side to move)\n",
                 depth, minimumLimit, file.c_str(), skipped);
    run<eval::ProgressEval>("progress", "records", games, depth, minimumLimit);
    run<eval::ml::OpenMidEndingEval>("learned", "records", games, depth, minimumLimit);
    run<eval::ProgressEval>("progress", "usi file", usi, depth, minimumLimit);
    run<eval::ml::OpenMidEndingEval>("learned", "usi file", usi, depth, minimumLimit);
    return 0;
  });
}
