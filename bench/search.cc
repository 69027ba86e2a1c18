// search [options] [FILE]: runs the alpha-beta search over positions, one a
// line (USI "sfen ..." or "startpos moves ..." text) from FILE or standard
// input, or over the positions of a CSA record at chosen plies. Prints per
// position the best move, value, depth, nodes, nodes per second and
// seconds, then the totals.
//   --eval progress|learned   the evaluation (default progress)
//   --limit N             limit of the final iteration (default 1000)
//   --initial N --step N  first limit and its increase (default 600, 200)
//   --seconds S           standard time per position (default none; the
//                         maximum is twice as long)
//   --record FILE --plies P,P,...   positions after those plies of a record
//   --table N             hash table capacity (default 1000000)
//   --threads N,N,...     thread counts to run in turn, "all" for every core
//                         (default all); with several, the speed-up of each
//                         against the first is printed
//   --verbose             the library's own diagnostics on standard error
#include <chrono>
#include <cstdint>
#include <iomanip>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "checkmate/dual_dfpn.h"
#include "core/startup.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "misc/config.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "state/num_effect_state.h"
#include "support/program_input.h"

namespace {

using kiv::state::NumEffectState;
using kiv::tools::InputError;
using kiv::tools::UsageError;

struct Options {
  std::string eval = "progress";
  int limit = 1000, initial = 600, step = 200;
  double seconds = 0;
  std::string record, file;
  std::vector<int> plies;
  uint32_t table = 1000000;
  std::vector<int> threads;
};

const char* const USAGE =
    "usage: search [--eval progress|learned] [--limit N] [--initial N] [--step N] [--seconds S] [--table N]\n"
    "              [--threads N,N,...] [--record FILE --plies P,P,...] [--verbose] [FILE]\n";

// The limits as the viewer's search dialog allows them.
Options parse(int argc, char** argv) {
  using kiv::tools::parseInteger;
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] { return kiv::tools::optionValue(argc, argv, i); };
    if (a == "--eval") {
      o.eval = value();
      if (o.eval != "progress" && o.eval != "learned") throw UsageError("--eval: unknown evaluation " + o.eval);
    } else if (a == "--limit") {
      o.limit = static_cast<int>(parseInteger(a, value(), 0, 100000));
    } else if (a == "--initial") {
      o.initial = static_cast<int>(parseInteger(a, value(), 0, 100000));
    } else if (a == "--step") {
      o.step = static_cast<int>(parseInteger(a, value(), 0, 10000));
    } else if (a == "--seconds") {
      o.seconds = kiv::tools::parseNumber(a, value(), 0.001, 1e6);
    } else if (a == "--table") {
      o.table = static_cast<uint32_t>(parseInteger(a, value(), 0, 999999999));
    } else if (a == "--threads") {
      for (int64_t n : kiv::tools::parseIntegerList(a, value(), 1, kiv::Config::MaxThreads, "all",
                                                    std::min(kiv::misc::cpuCount(), kiv::Config::MaxThreads)))
        o.threads.push_back(static_cast<int>(n));
    } else if (a == "--record") {
      o.record = value();
    } else if (a == "--plies") {
      for (int64_t p : kiv::tools::parseIntegerList(a, value(), 0, 100000)) o.plies.push_back(static_cast<int>(p));
    } else if (a == "--verbose") {
      kiv::tools::setVerbose(true);
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else if (!o.file.empty()) {
      throw UsageError("more than one FILE");
    } else {
      o.file = a;
    }
  }
  if (o.record.empty() != o.plies.empty()) throw UsageError("--record and --plies go together");
  return o;
}

std::vector<std::pair<std::string, NumEffectState>> positions(const Options& o) {
  std::vector<std::pair<std::string, NumEffectState>> out;
  if (!o.record.empty()) {
    for (auto& p : kiv::tools::readRecordPositions(o.record, o.plies)) out.emplace_back(p.where, p.state);
    return out;
  }
  int number = 0;
  for (auto& p : kiv::tools::readPositionFile(o.file, kiv::state::KingsRequired::BOTH))
    out.emplace_back("#" + std::to_string(++number), p.state);
  return out;
}

struct Totals {
  uint64_t nodes = 0;
  double seconds = 0;
};

template <class E>
Totals run(const Options& o, const std::vector<std::pair<std::string, NumEffectState>>& list) {
  const int64_t standard =
      o.seconds > 0 ? static_cast<int64_t>(o.seconds * 1000) : kiv::search::SearchTimerCommon::NO_TIME_LIMIT;
  const int64_t max = o.seconds > 0 ? 2 * standard : standard;
  uint64_t totalNodes = 0;
  double totalSeconds = 0;
  std::cout << std::fixed;
  for (const auto& [name, state] : list) {
    kiv::checkmate::DualDfpn dfpn;
    kiv::search::SimpleHashTable table(o.table, 0, 0);
    kiv::search::CountRecorder recorder;
    kiv::search::AlphaBeta2<E> searcher(state, dfpn, &table, recorder);
    kiv::search::AlphaBeta2Result result;
    const auto start = std::chrono::steady_clock::now();
    const kiv::Move move = searcher.searchIteratively(o.limit, o.step, o.initial, ~uint64_t{0}, standard, max, &result);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t nodes = recorder.nodeCount() + recorder.quiescenceCount();
    totalNodes += nodes;
    totalSeconds += seconds;
    std::cout << name << "\t" << kiv::record::usi::moveToString(move) << "\tvalue " << result.value << "\tdepth "
              << o.limit / 200 << "\tnodes " << nodes << "\tnps " << std::setprecision(0)
              << (seconds > 0 ? nodes / seconds : 0) << "\ttime " << std::setprecision(3) << seconds << "\n";
  }
  std::cout << "total\tthreads " << kiv::Config::concurrency() << "\tpositions " << list.size() << "\tnodes "
            << totalNodes << "\tnps " << std::setprecision(0) << (totalSeconds > 0 ? totalNodes / totalSeconds : 0)
            << "\ttime " << std::setprecision(3) << totalSeconds << "\n";
  return {totalNodes, totalSeconds};
}

template <class E>
void runAll(const Options& o, const std::vector<std::pair<std::string, NumEffectState>>& list) {
  const std::vector<int> counts = o.threads.empty() ? std::vector<int>{kiv::misc::cpuCount()} : o.threads;
  std::vector<Totals> totals;
  for (int n : counts) {
    kiv::Config::setConcurrency(n);
    totals.push_back(run<E>(o, list));
  }
  if (counts.size() < 2) return;
  const Totals& base = totals.front();
  std::cout << "threads\tnps\tspeed-up (nps)\ttime\tspeed-up (time)\n";
  for (size_t i = 0; i < counts.size(); ++i) {
    const Totals& t = totals[i];
    const double nps = t.seconds > 0 ? t.nodes / t.seconds : 0, baseNps = base.seconds > 0 ? base.nodes / base.seconds : 0;
    std::cout << counts[i] << "\t" << std::setprecision(0) << nps << "\t" << std::setprecision(2)
              << (baseNps > 0 ? nps / baseNps : 0) << "\t" << std::setprecision(3) << t.seconds << "\t"
              << std::setprecision(2) << (t.seconds > 0 ? base.seconds / t.seconds : 0) << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  return kiv::tools::runProgram("search", USAGE, argc, argv, [&] {
    const Options o = parse(argc, argv);
    const auto list = positions(o);
#ifdef KIV_DATA_HOME
    kiv::tools::useDataHome(KIV_DATA_HOME);
#endif
    kiv::tools::loadMoveRating();
    if (o.eval == "learned") {
      kiv::tools::loadLearnedEvaluation();
      runAll<kiv::eval::ml::OpenMidEndingEval>(o, list);
    } else {
      kiv::tools::loadProgressEvaluation();
      runAll<kiv::eval::ProgressEval>(o, list);
    }
    return 0;
  });
}
