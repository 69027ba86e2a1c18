// Df-pn table probes and stores per second with 1, 4 and 8 threads on one
// shared table: each thread stores then probes its own stream of boards,
// with a share of the probes on boards that other threads write.
#include <benchmark/benchmark.h>

#include "checkmate/dfpn_table.h"
#include "hash/hash_key.h"
#include "state/simple_state.h"

namespace {

using namespace kiv;

checkmate::DfpnTable& sharedTable() {
  static checkmate::DfpnTable table(BLACK);
  return table;
}

void BM_DfpnTableProbeStore(benchmark::State& bs) {
  checkmate::DfpnTable& table = sharedTable();
  if (bs.thread_index() == 0) table.clear();
  const hash::HashKey base{state::SimpleState(state::HIRATE)};
  uint32_t x = 0x9e3779b9u * static_cast<uint32_t>(bs.thread_index() + 1);
  int64_t ops = 0;
  for (auto _ : bs) {
    for (int i = 0; i < 256; ++i) {
      x = x * 1664525u + 1013904223u;
      hash::HashKey k = base;
      k.setSignature(x & 0xff00ffffu);  // 65536 boards per sub-table index pattern
      k.setBlackStand(PieceStand((x >> 16) & 3u));
      checkmate::DfpnTableEntry e = table.probe(k, PieceStand());
      e.numbers = checkmate::ProofDisproofPair(e.numbers.proof() + 1, 2);
      table.store(k, e);
      ops += 2;
    }
  }
  bs.SetItemsProcessed(ops);
}
BENCHMARK(BM_DfpnTableProbeStore)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace
