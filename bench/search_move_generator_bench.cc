// Time per node of the search move generator on middle-game positions of
// real games (bench/data/middle_game.usi, one USI position per line): all
// moves of a node through both walks, and the first move only. The rating
// files are read from $KAVREL_HOME, else from the build's data home.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "checkmate/dual_dfpn.h"
#include "search/move_generator.h"
#include "search/search_state2.h"
#include "support/program_input.h"

namespace {

using namespace kiv;

// A position with the hash record that init() hands the generator; apart from inCheck, the record
// keeps its default contents.
struct Node {
  std::unique_ptr<search::SearchState2> state;
  search::SimpleHashRecord record;
};

// Built on the first call and shared by both benchmarks. nodeMoves() calls it before its timed
// loop, so reading files and setting up the generator stay out of the measured time.
std::vector<Node>& nodes() {
  static std::vector<Node> set = [] {
    tools::useDataHome(KIV_DATA_HOME);
    search::MoveGenerator::initOnce();
    // Static because the states built with it outlive this lambda.
    static checkmate::DualDfpn dfpn;
    const std::string file = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/data/middle_game.usi";
    std::vector<Node> out;
    for (const tools::UsiPosition& p : tools::readPositionFile(file, state::KingsRequired::BOTH)) {
      const state::NumEffectState& root = p.state;
      MoveStack history;
      for (Move m : p.moves) history.push(m);
      Node n;
      n.state = std::make_unique<search::SearchState2>(root, dfpn);
      n.state->setHistory(history);
      n.record.inCheck = root.inCheck();
      out.push_back(std::move(n));
    }
    return out;
  }();
  return set;
}

void init(search::MoveGenerator& g, Node& n, int limit) {
  const state::NumEffectState& s = n.state->state;
  const Player p = s.turn();
  g.init(limit, &n.record, s, s.pinnedOf(p), s.pinnedOf(alt(p)), 8, false, MOVE_INVALID, false);
}

// Drains the tactical walk before starting the other; a logProb of 0 or less ends each. With
// firstOnly, a node without tactical moves still falls through to the second walk, and the result
// is 1, or 0 if neither yields a move. No move is played, so the state stays reusable.
template <Player P>
int walk(search::MoveGenerator& g, const search::SearchState2Core& s, bool firstOnly) {
  int count = 0;
  for (MoveLogProb m = g.nextTacticalMove<P>(s); m.logProb > 0; m = g.nextTacticalMove<P>(s)) {
    if (firstOnly) return 1;
    ++count;
  }
  for (MoveLogProb m = g.nextMove<P>(s); m.logProb > 0; m = g.nextMove<P>(s)) {
    if (firstOnly) return 1;
    ++count;
  }
  return count;
}

void nodeMoves(benchmark::State& st, bool firstOnly) {
  std::vector<Node>& set = nodes();
  // An empty set would make the modulo below divide by zero.
  if (set.empty()) {
    st.SkipWithError("no positions");
    return;
  }
  search::MoveGenerator g;
  size_t i = 0;
  int64_t moves = 0;
  for (auto _ : st) {
    // Cycles through the set: with 3 positions, five iterations take 0, 1, 2, 0, 1.
    Node& n = set[i++ % set.size()];
    // Restarts the generator for this node, so its set-up is part of the time.
    init(g, n, 1000);
    moves += n.state->state.turn() == BLACK ? walk<BLACK>(g, *n.state, firstOnly) : walk<WHITE>(g, *n.state, firstOnly);
  }
  // For firstMove this is the share of visited nodes that gave a move, at most 1.
  st.counters["moves per node"] = benchmark::Counter(static_cast<double>(moves) / static_cast<double>(st.iterations()));
}

void allMoves(benchmark::State& st) { nodeMoves(st, false); }
void firstMove(benchmark::State& st) { nodeMoves(st, true); }
BENCHMARK(allMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(firstMove)->Unit(benchmark::kMicrosecond);

}  // namespace
