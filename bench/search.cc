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
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "checkmate/dual_dfpn.h"
#include "core/startup.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "misc/config.h"
#include "record/csa_record.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "state/num_effect_state.h"
#include "arguments.h"

namespace {

namespace bench = kiv::bench;
using kiv::state::NumEffectState;
using kiv::state::SimpleState;

struct Options {
  std::string eval = "progress";
  int limit = 1000, initial = 600, step = 200;
  double seconds = 0;
  std::string record, file;
  std::vector<int> plies;
  uint32_t table = 1000000;
  std::vector<int> threads;
};

void usage() {
  std::cerr << "usage: search [--eval progress] [--limit N] [--initial N] [--step N] [--seconds S] [--table N]\n"
               "              [--threads N,N,...] [--record FILE --plies P,P,...] [FILE]\n";
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] { return bench::optionValue(argc, argv, i); };
    if (a == "--eval") o.eval = value();
    else if (a == "--limit") o.limit = std::stoi(value());
    else if (a == "--initial") o.initial = std::stoi(value());
    else if (a == "--step") o.step = std::stoi(value());
    else if (a == "--seconds") o.seconds = std::stod(value());
    else if (a == "--table") o.table = static_cast<uint32_t>(std::stoul(value()));
    else if (a == "--threads") {
      std::stringstream list(value());
      std::string n;
      while (std::getline(list, n, ',')) {
        const int count = n == "all" ? kiv::misc::cpuCount() : std::stoi(n);
        if (count < 1 || count > kiv::Config::MaxThreads) throw std::invalid_argument("bad thread count " + n);
        o.threads.push_back(count);
      }
    }
    else if (a == "--record") o.record = value();
    else if (a == "--plies") {
      std::stringstream list(value());
      std::string p;
      while (std::getline(list, p, ',')) o.plies.push_back(std::stoi(p));
    } else if (!a.empty() && a[0] == '-') throw std::invalid_argument("unknown option " + a);
    else o.file = a;
  }
  return true;
}

std::vector<std::pair<std::string, SimpleState>> positions(const Options& o) {
  std::vector<std::pair<std::string, SimpleState>> out;
  if (!o.record.empty()) {
    const auto moves = kiv::record::csa::CsaFile(o.record).record().mainLineMoves();
    SimpleState s(kiv::state::HIRATE);
    size_t played = 0;
    for (int ply : o.plies) {
      if (ply < 0 || static_cast<size_t>(ply) > moves.size()) throw std::invalid_argument("no ply " + std::to_string(ply));
      for (; played < static_cast<size_t>(ply); ++played) s.makeMove(moves[played]);
      out.emplace_back(o.record + "@" + std::to_string(ply), s);
    }
    return out;
  }
  std::ifstream file;
  if (!o.file.empty()) {
    file.open(o.file);
    if (!file) throw std::invalid_argument("cannot read " + o.file);
  }
  std::istream& in = o.file.empty() ? std::cin : file;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    SimpleState s;
    kiv::record::usi::applyPosition(line, s);
    out.emplace_back("#" + std::to_string(out.size() + 1), s);
  }
  return out;
}

struct Totals {
  uint64_t nodes = 0;
  double seconds = 0;
};

template <class E>
Totals run(const Options& o, const std::vector<std::pair<std::string, SimpleState>>& list) {
  const int64_t standard =
      o.seconds > 0 ? static_cast<int64_t>(o.seconds * 1000) : kiv::search::SearchTimerCommon::NO_TIME_LIMIT;
  const int64_t max = o.seconds > 0 ? 2 * standard : standard;
  uint64_t totalNodes = 0;
  double totalSeconds = 0;
  std::cout << std::fixed;
  for (const auto& [name, simple] : list) {
    NumEffectState state(simple);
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
void runAll(const Options& o, const std::vector<std::pair<std::string, SimpleState>>& list) {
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
  Options o;
  std::vector<std::pair<std::string, SimpleState>> list;
  try {
    parse(argc, argv, o);
    if (o.eval != "progress" && o.eval != "learned") throw std::invalid_argument("unknown evaluation " + o.eval);
    list = positions(o);
  } catch (const std::exception& e) {
    std::cerr << "search: " << e.what() << "\n";
    usage();
    return 1;
  }
  // The build's data home unless the environment names one.
#ifdef KIV_DATA_HOME
  setenv("KAVREL_HOME", KIV_DATA_HOME, 0);
#endif
  kiv::search::MoveGenerator::initOnce();
  if (o.eval == "learned") {
    if (!kiv::eval::ml::OpenMidEndingEval::setUp()) {
      std::cerr << "search: the learned evaluation could not be set up\n";
      return 1;
    }
    runAll<kiv::eval::ml::OpenMidEndingEval>(o, list);
  } else {
    if (!kiv::eval::ProgressEval::initialized() && !kiv::eval::ProgressEval::setUp()) {
      std::cerr << "search: the progress evaluation could not be set up\n";
      return 1;
    }
    runAll<kiv::eval::ProgressEval>(o, list);
  }
  return 0;
}
