// Depth-2 fixed-depth checkmate searches per second, attacker to move, on
// every position of the project's game records (tests/data/record).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checkmate/fixed_depth.h"
#include "record/csa_record.h"
#include "state/num_effect_state.h"

namespace {

using namespace kiv;

// Built once, on the first call, by replaying each record. A position is stored after its move, so
// the starting position itself is not in the set. Replay of a record stops at its first move that
// is not normal. Positions with the side to move in check, or with the opponent's king off the
// board, are skipped.
const std::vector<state::NumEffectState>& positions() {
  static const std::vector<state::NumEffectState> set = [] {
    std::vector<state::NumEffectState> out;
    const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / ".." / "tests" / "data" / "record";
    for (const char* name : {"floodgate-2017.csa", "wcsc31.csa"}) {
      record::csa::CsaFile file((dir / name).string());
      state::NumEffectState s = file.initialEffectState();
      for (Move m : file.record().mainLineMoves()) {
        if (!m.isNormal()) break;
        s.makeMove(m);
        if (!s.inCheck() && !s.kingSquare(alt(s.turn())).isPieceStand()) out.push_back(s);
      }
    }
    return out;
  }();
  return set;
}

void BM_FixedDepth2(benchmark::State& bs) {
  // A private copy made before timing starts, since the shared set is const and the loop binds a
  // mutable state to each search.
  std::vector<state::NumEffectState> work = positions();
  int64_t nodes = 0, proofs = 0;
  for (auto _ : bs) {
    for (auto& s : work) {
      checkmate::FixedDepthCheckmateSearch search(s);
      Move best;
      proofs += search.searchCheckmate(2, best).isProven();
      nodes += search.nodeCount;
    }
  }
  bs.SetItemsProcessed(bs.iterations() * static_cast<int64_t>(work.size()));
  // The count runs over all iterations, and kIsRate divides it by elapsed time, so it must not be
  // divided by the iterations first.
  bs.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  bs.counters["positions"] = static_cast<double>(work.size());
  benchmark::DoNotOptimize(proofs);
}
BENCHMARK(BM_FixedDepth2);

}  // namespace
