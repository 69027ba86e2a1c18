// move_times [options]: the wall time of each move the search players make
// when given TimeAssigned{ms, ms} (the search aims at ms and must not exceed
// it), over the positions of real game records. Every position is searched
// once per player and budget with a fresh game state; the time is that of
// the whole searchForSeconds call, set-up included. Prints per player and
// budget the moves, the median, the 99th percentile and the maximum in
// milliseconds, the moves over 1.5 times the budget and those over the
// aim of 1.25 times the budget plus 20 ms, and the slowest position.
//   --players P,P,...   progress, learned, AlphaBeta3 (default progress,learned)
//   --ms MS,MS,...      budgets in milliseconds (default 1,100,500)
//   --record FILE       a CSA record whose every ply is a position (may be
//                       repeated; at least one)
//   --every N           only every N-th ply of each record (default 1)
//   --threads N         search threads (default 1)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "misc/config.h"
#include "move_generator/legal_moves.h"
#include "support/program_input.h"
#include "players.h"

namespace {

using namespace kiv;
using game_playing::GameState;

struct Options {
  std::vector<std::string> players{"progress", "learned"};
  std::vector<int64_t> budgets{1, 100, 500};
  std::vector<std::string> records;
  int every = 1;
  int threads = 1;
};

struct GamePosition {
  std::string name;
  state::SimpleState start;
  std::vector<Move> moves;
};

const char* const USAGE =
    "usage: move_times [--players P,P,...] [--ms MS,MS,...] [--every N] [--threads N] --record CSA [--record CSA]...\n";

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] { return tools::optionValue(argc, argv, i); };
    if (a == "--players") {
      o.players = bench::searchPlayerNames(a, value());
    } else if (a == "--ms") {
      o.budgets = tools::parseIntegerList(a, value(), 0, 3600000);
    } else if (a == "--record") {
      o.records.push_back(value());
    } else if (a == "--every") {
      o.every = static_cast<int>(tools::parseInteger(a, value(), 1, 100000));
    } else if (a == "--threads") {
      o.threads = static_cast<int>(tools::parseInteger(a, value(), 1, Config::MaxThreads));
    } else {
      throw tools::UsageError("unknown argument " + a);
    }
  }
  if (o.records.empty()) throw tools::UsageError("no --record given");
  return o;
}

// Every chosen ply of the records at which the side to move has a move.
std::vector<GamePosition> readPositions(const Options& o) {
  std::vector<GamePosition> out;
  for (const std::string& path : o.records) {
    const std::vector<tools::UsiPosition> plies = tools::readRecordPositions(path, {});
    for (size_t ply = 0; ply < plies.size(); ply += static_cast<size_t>(o.every))
      if (move_generator::hasLegalMove(plies[ply].state))
        out.push_back({plies[ply].where, plies[ply].start, plies[ply].moves});
  }
  if (out.empty()) throw tools::InputError("no positions with a legal move in the records");
  return out;
}

// The value at the rank ceil(q * n) of the sorted times (nearest rank).
double percentile(const std::vector<double>& sorted, double q) {
  const size_t n = sorted.size();
  const size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(n)));
  return sorted[std::clamp<size_t>(rank, 1, n) - 1];
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runProgram("move_times", USAGE, argc, argv, [&] {
    const Options o = parse(argc, argv);
    const std::vector<GamePosition> positions = readPositions(o);
#ifdef KIV_DATA_HOME
    tools::useDataHome(KIV_DATA_HOME);
#endif
    tools::loadMoveRating();
    Config::setConcurrency(o.threads);
    std::cout << "positions " << positions.size() << "\tthreads " << o.threads << "\n";
    std::cout << "player\tbudget ms\tmoves\tmedian ms\tp99 ms\tmax ms\tover 1.5x\tover 1.25x+20ms\tslowest\n";
    std::cout << std::fixed << std::setprecision(1);
    for (const std::string& name : o.players) {
      const std::unique_ptr<game_playing::ComputerPlayer> made = bench::makePlayer(name);
      auto& player = dynamic_cast<game_playing::SearchPlayer&>(*made);
      for (const int64_t ms : o.budgets) {
        std::vector<double> times;
        double slowest = -1;
        std::string slowestName;
        for (const GamePosition& p : positions) {
          GameState game(p.start);
          for (Move m : p.moves) game.playMove(m);
          const auto start = std::chrono::steady_clock::now();
          player.searchForSeconds(game, game_playing::TimeAssigned{ms, ms});
          const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
          times.push_back(t);
          if (t > slowest) {
            slowest = t;
            slowestName = p.name;
          }
        }
        const double budget = static_cast<double>(ms);
        const auto over = [&](double bound) { return std::count_if(times.begin(), times.end(), [&](double t) { return t > bound; }); };
        const long overHalf = over(1.5 * budget), overAim = over(1.25 * budget + 20);
        std::sort(times.begin(), times.end());
        std::cout << name << "\t" << ms << "\t" << times.size() << "\t" << percentile(times, 0.5) << "\t"
                  << percentile(times, 0.99) << "\t" << times.back() << "\t" << overHalf << "\t" << overAim << "\t"
                  << slowestName << std::endl;
      }
    }
    return 0;
  });
}
