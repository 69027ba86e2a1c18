// dominance_cost [--nodes N,N,...] [--seconds S] [FILE]: the cost of the dominance
// checkmate searcher against its node budget. For every position (of FILE,
// "sfen ..." or JSON problem lines, else bench/data/dominance_nomate.usi,
// positions without a mate) and
// every budget (25000,50000,100000,200000,400000 by default) one search of
// a fresh searcher on a fresh table runs in a process of its own, so that
// each peak is its own. Prints per search the answer, the nodes spent, the
// time, the peak resident memory and what the search grew on it (above the
// process's size before the search), the records and boards of the table,
// the loop entries (twins) of all records and the entries of the path map.
// With --seconds, a search still running after S seconds is stopped and
// reported as such.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "checkmate/checkmate_searcher.h"
#include "checkmate/dominance_table.h"
#include "hash/hash_key.h"
#include "support/program_input.h"
#include "support/program_output.h"

#ifndef KIV_BENCH_DATA
#define KIV_BENCH_DATA "bench/data"
#endif

namespace {

using kiv::checkmate::CheckHashRecord;
using kiv::checkmate::CheckmateSearcher;
using kiv::checkmate::DominanceTable;
using kiv::checkmate::ProofDisproofPair;

long residentKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string f = field;
  while (std::getline(status, line))
    if (line.rfind(f, 0) == 0) return std::stol(line.substr(f.size()));
  return 0;
}

// One search, in the child process; writes its line (without the peak) to fd.
void measure(const kiv::state::NumEffectState& start, unsigned nodes, int fd) {
  kiv::state::NumEffectState state(start);
  const kiv::Player attacker = state.turn();
  const long before = residentKilobytes("VmRSS:");
  DominanceTable table(attacker);
  CheckmateSearcher searcher(attacker, table, 0x7fffffff);
  kiv::Move best;
  const auto t0 = std::chrono::steady_clock::now();
  const ProofDisproofPair r = searcher.findCheckmateMove(state, kiv::hash::HashKey(state),
                                                         {attacker == kiv::WHITE ? 1u : 0u, 0}, nodes, best);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  uint64_t twins = 0, longest = 0;
  table.forEachRecord([&](CheckHashRecord& rec) {
    twins += rec.twinCount;
    longest = std::max<uint64_t>(longest, rec.twinCount);
  });
  std::ostringstream os;
  os << r << " " << searcher.totalNodeCount() << " " << static_cast<long>(ms) << " " << before << " "
     << table.recordCount() << " " << table.size() << " " << twins << " " << longest << " "
     << table.twinTable().entryCount() << (searcher.stoppedByMemoryLimit() ? " memory-limit" : "");
  const std::string text = os.str();
  if (write(fd, text.data(), text.size()) < 0) _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: dominance_cost [--nodes N,N,...] [--seconds S] [FILE]\n";
  return kiv::tools::runProgram("dominance_cost", usage, argc, argv, [&] {
    std::vector<int64_t> budgets = {25000, 50000, 100000, 200000, 400000};
    std::string file = KIV_BENCH_DATA "/dominance_nomate.usi";
    unsigned seconds = 0;
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--nodes")
        budgets = kiv::tools::parseIntegerList("--nodes", kiv::tools::optionValue(argc, argv, i), 1, 0x7fffffff);
      else if (a == "--seconds")
        seconds = static_cast<unsigned>(
            kiv::tools::parseInteger("--seconds", kiv::tools::optionValue(argc, argv, i), 1, 1000000));
      else if (!a.empty() && a[0] == '-')
        throw kiv::tools::UsageError("unknown option " + a);
      else
        file = a;
    }
    const auto positions = kiv::tools::readPositionFile(file, kiv::state::KingsRequired::DEFENDER, true);
    std::cout << "position budget answer nodes ms peak_mb grown_mb records boards twins longest_twins path_entries\n";
    for (size_t i = 0; i < positions.size(); ++i) {
      for (const int64_t n : budgets) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        std::cout.flush();
        const pid_t child = fork();
        if (child < 0) throw std::runtime_error("fork failed");
        if (child == 0) {
          close(fds[0]);
          if (seconds) alarm(seconds);
          measure(positions[i].state, static_cast<unsigned>(n), fds[1]);
          close(fds[1]);
          _exit(0);
        }
        close(fds[1]);
        std::string text;
        char buffer[512];
        for (ssize_t k; (k = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(k));
        close(fds[0]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
          kiv::tools::print("%zu %ld stopped after %u s, peak %.1f MB\n", i + 1, static_cast<long>(n), seconds,
                            usage.ru_maxrss / 1024.0);
          continue;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          kiv::tools::print("%zu %ld failed (%s), peak %.1f MB\n", i + 1, static_cast<long>(n),
                            WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "non-zero status",
                            usage.ru_maxrss / 1024.0);
          continue;
        }
        std::istringstream is(text);
        std::string answer, rest;
        long spent, ms, before;
        is >> answer >> spent >> ms >> before;
        std::getline(is, rest);
        const long peak = usage.ru_maxrss;
        kiv::tools::print("%zu %ld %s %ld %ld %.1f %.1f%s\n", i + 1, static_cast<long>(n), answer.c_str(), spent, ms,
                          peak / 1024.0, (peak - before) / 1024.0, rest.c_str());
        std::cout.flush();
      }
    }
    return 0;
  });
}
