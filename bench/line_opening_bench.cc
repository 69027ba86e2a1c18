// Line-opening generation over the blockers of positions from random games:
// every own piece that stands first on a line of one of the mover's long
// pieces, with the next occupied square behind it as the target.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "move_generator/legal_moves.h"
#include "move_generator/line_opening.h"
#include "state/num_effect_state.h"

namespace {

using namespace kiv;
using move_generator::LineOpening;
using move_generator::PushLegalMove;
using move_generator::PushMove;
using state::NumEffectState;

// Times LineOpening's filtered and unfiltered generation on the same calls. samples() plays random
// games and keeps 64 positions, each with the jobs jobsOf finds in it; lineOpening then runs these
// jobs in each iteration through run, with the player template chosen by the side to move. The set
// is built on first use, outside the timing loop, and both benchmarks share it, so their figures
// can be compared.
struct Job {
  Piece blocker;
  Position target;
  int direction;
};
struct Sample {
  NumEffectState state;
  std::vector<Job> jobs;
};

std::vector<Job> jobsOf(const NumEffectState& s) {
  std::vector<Job> jobs;
  const Player p = s.turn();
  for (int num = 32; num < 40; ++num) {
    const Piece line = s.pieceOf(num);
    if (!line.isOnBoard() || line.owner() != p) continue;
    for (int d = 0; d < 8; ++d) {
      const Direction dir = static_cast<Direction>(d);
      // d is a direction seen from BLACK, as blackOffset needs, while the move table is asked from
      // the owner's view. A WHITE lance moves up in its own view, so it passes here when d is
      // down.
      if (!ptypeTable.canMove(line.ptype(), shortToLong(p == BLACK ? dir : inverse(dir)))) continue;
      const Offset step = blackOffset(dir);
      Position q = line.square() + step;
      while (s.pieceAt(q).isEmpty()) q += step;
      const Piece blocker = s.pieceAt(q);
      if (!blocker.isOwnerOf(p)) continue;
      q += step;
      while (s.pieceAt(q).isEmpty()) q += step;
      // The scan ran off the board, so the target falls back to the last empty square. With
      // BLACK's lance on 9i, a blocker on 9c and nothing behind it, that is 9a; a blocker on 9a
      // itself steps back onto its own square and is dropped next.
      if (s.pieceAt(q).isEdge()) q -= step;
      if (q == blocker.square()) continue;
      jobs.push_back({blocker, q, d});
    }
  }
  return jobs;
}

// Positions 30 to 80 plies into random games, the side to move not in check.
const std::vector<Sample>& samples() {
  static const std::vector<Sample> result = [] {
    std::vector<Sample> out;
    std::mt19937 rng(11);
    while (out.size() < 64) {
      NumEffectState s;
      const int plies = 30 + static_cast<int>(rng() % 50);
      bool ok = true;
      for (int i = 0; i < plies && ok; ++i) {
        MoveVector moves;
        move_generator::listLegalMoves(s, moves);
        // A finished game is thrown away, which also keeps the modulo below from dividing by zero.
        if (moves.empty()) ok = false;
        else s.makeMove(moves[rng() % moves.size()]);
      }
      if (!ok || s.inCheck()) continue;
      std::vector<Job> jobs = jobsOf(s);
      if (!jobs.empty()) out.push_back({s, std::move(jobs)});
    }
    return out;
  }();
  return result;
}

template <Player P>
void run(const Sample& sample, MoveVector& out, bool legal) {
  PushMove push(out);
  PushLegalMove filter(sample.state, push);
  for (const Job& j : sample.jobs) {
    if (legal)
      LineOpening<P>::generate(sample.state, j.blocker, filter, j.target, j.direction);
    else
      LineOpening<P>::generateUnfiltered(sample.state, j.blocker, push, j.target, j.direction);
  }
}

void lineOpening(benchmark::State& st, bool legal) {
  const auto& set = samples();
  size_t moves = 0, calls = 0;
  for (auto _ : st) {
    for (const Sample& s : set) {
      MoveVector out;
      if (s.state.turn() == BLACK)
        run<BLACK>(s, out, legal);
      else
        run<WHITE>(s, out, legal);
      benchmark::DoNotOptimize(out.size());
      moves += out.size();
      calls += s.jobs.size();
    }
  }
  // kIsRate divides by the elapsed time, giving calls per second.
  st.counters["calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
  st.counters["moves/call"] = calls ? static_cast<double>(moves) / static_cast<double>(calls) : 0.0;
}

void BM_LineOpeningUnfiltered(benchmark::State& st) { lineOpening(st, false); }
void BM_LineOpeningLegal(benchmark::State& st) { lineOpening(st, true); }
BENCHMARK(BM_LineOpeningUnfiltered);
BENCHMARK(BM_LineOpeningLegal);

}  // namespace
