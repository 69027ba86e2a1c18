// Move rating on the middle-game positions (plies 30 to 100) of the
// project's game records: nanoseconds per rated move for rate and
// rateWithLimit, microseconds per position for generateLogProb with and
// without full rating, and the time and resident memory of building the
// standard set. The rating files are read from the home directory; when
// neither KAVREL_HOME nor KIV_HOME is set, the build's data home is used.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "misc/config.h"
#include "move_generator/legal_moves.h"
#include "rating/standard_feature_set.h"
#include "record/csa_record.h"
#include "state/num_effect_state.h"

namespace {

using namespace kiv;

const bool homeChosen = [] {
  if (!std::getenv("KAVREL_HOME") && !std::getenv("KIV_HOME")) {
    const std::filesystem::path home = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "home";
    ::setenv("KAVREL_HOME", home.lexically_normal().c_str(), 1);
  }
  return true;
}();

struct Position_ {
  state::NumEffectState state;
  rating::RatingContext context;
  MoveVector moves;
};

const std::vector<Position_>& positions() {
  static const std::vector<Position_> set = [] {
    std::vector<Position_> out;
    const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / ".." / "tests" / "data" / "record";
    for (const char* name : {"floodgate-2017.csa", "wcsc31.csa"}) {
      record::csa::CsaFile file((dir / name).string());
      state::NumEffectState s(file.record().getInitialState());
      rating::RatingContext context;
      int ply = 0;
      for (Move m : file.record().mainLineMoves()) {
        if (!m.isNormal()) break;
        s.makeMove(m);
        context.history.push(m);
        if (++ply < 30 || ply > 100) continue;
        Position_ p{s, context, {}};
        p.context.make(s);
        move_generator::listLegalMoves(s, p.moves);
        out.push_back(p);
      }
    }
    return out;
  }();
  return set;
}

// The first call builds the shared set: its time and the resident memory
// it adds (the later iterations only return it).
void BM_Instance(benchmark::State& bs) {
  double grown = 0;
  for (auto _ : bs) {
    const uint64_t before = Config::memoryInUse();
    benchmark::DoNotOptimize(&rating::StandardFeatureSet::instance());
    const uint64_t after = Config::memoryInUse();
    if (grown == 0) grown = static_cast<double>(after - before);
  }
  bs.counters["resident MB"] = grown / (1024.0 * 1024.0);
}
BENCHMARK(BM_Instance)->Unit(benchmark::kMillisecond)->Iterations(1);

template <class Rate>
void perMove(benchmark::State& bs, Rate rate) {
  const rating::StandardFeatureSet& set = rating::StandardFeatureSet::instance();
  std::vector<Position_> work = positions();
  int64_t moves = 0, sum = 0;
  for (auto _ : bs)
    for (Position_& p : work) {
      const bool inCheck = p.state.inCheck();
      for (Move m : p.moves) sum += rate(set, p, inCheck, m).rating;
      moves += static_cast<int64_t>(p.moves.size());
    }
  bs.SetItemsProcessed(moves);
  bs.counters["ns/move"] =
      benchmark::Counter(static_cast<double>(moves) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(sum);
}

void BM_Rate(benchmark::State& bs) {
  perMove(bs, [](const rating::StandardFeatureSet& set, Position_& p, bool inCheck, Move m) {
    return set.rate(p.state, inCheck, p.context, m);
  });
}
BENCHMARK(BM_Rate)->Unit(benchmark::kMillisecond);

void BM_RateWithLimit400(benchmark::State& bs) {
  perMove(bs, [](const rating::StandardFeatureSet& set, Position_& p, bool inCheck, Move m) {
    return set.rateWithLimit(p.state, inCheck, p.context, 400, m);
  });
}
BENCHMARK(BM_RateWithLimit400)->Unit(benchmark::kMillisecond);

void logProb(benchmark::State& bs, bool full) {
  const rating::StandardFeatureSet& set = rating::StandardFeatureSet::instance();
  std::vector<Position_> work = positions();
  int64_t count = 0;
  for (auto _ : bs)
    for (Position_& p : work) {
      LogProbVector out;
      set.generateLogProb(p.state, p.context, 800, out, full);
      count += static_cast<int64_t>(out.size());
    }
  bs.SetItemsProcessed(bs.iterations() * static_cast<int64_t>(work.size()));
  bs.counters["us/position"] = benchmark::Counter(static_cast<double>(bs.iterations() * work.size()) / 1e6,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(count);
}
void BM_GenerateLogProb(benchmark::State& bs) { logProb(bs, false); }
void BM_GenerateLogProbFull(benchmark::State& bs) { logProb(bs, true); }
BENCHMARK(BM_GenerateLogProb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateLogProbFull)->Unit(benchmark::kMicrosecond);

// Building and loading the standard set as instance() does.
void BM_BuildStandardSet(benchmark::State& bs) {
  for (auto _ : bs) {
    auto set = std::make_unique<rating::StandardFeatureSet>(false);
    benchmark::DoNotOptimize(set.get());
  }
}
BENCHMARK(BM_BuildStandardSet)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
