// The progress evaluation over the moves of the records in tests/data/record:
// its update and value, the two exchange evaluations over the captures of
// those positions, the threat finder on the moved piece, and loading the
// piece-pair file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "container/move_vector.h"
#include "container/piece_vector.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "eval/see.h"
#include "move_generator/legal_moves.h"
#include "record/csa_record.h"
#include "scratch_folder.h"
#include "state/num_effect_state.h"
#include "support/program_input.h"

namespace {

using namespace kiv;

// Times the evaluation code on positions from real games. steps() replays two records once and
// keeps, per move, the states on both sides of it and the evaluation before it; captures() derives
// its list from those steps. The benchmarks fetch these shared sets before their timing loops and
// work on copies where a call changes the evaluation. The pair file benchmark stands apart: it
// writes a file of its own, then times reading and converting it.
struct Step {
  state::NumEffectState before, after;
  Move move;
  eval::ProgressEval eval;  // of `before`
};

// Goes two levels up from this source file to reach the tests folder, so the source tree must
// still be at the path it was compiled from.
std::string recordDirectory() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "data" / "record").string();
}

const std::vector<std::unique_ptr<Step>>& steps() {
  static const std::vector<std::unique_ptr<Step>> all = [] {
    // Has to run before the first ProgressEval is built below.
    eval::ProgressEval::setUpValueTable();
    std::vector<std::unique_ptr<Step>> out;
    for (const char* name : {"floodgate-2017.csa", "wcsc31.csa"}) {
      const record::csa::CsaFile file(recordDirectory() + "/" + name);
      state::NumEffectState s(file.record().getInitialState());
      eval::ProgressEval e(s);
      for (Move m : file.record().mainLineMoves()) {
        // Both states start as copies of s, and after then gets the move. The evaluation is copied
        // before e.update, so it still matches before; e itself goes on with the new state, ready
        // for the next move of the record.
        auto step = std::unique_ptr<Step>(new Step{s, s, m, e});
        step->after.makeMove(m);
        e.update(step->after, m);
        s = step->after;
        out.push_back(std::move(step));
      }
    }
    return out;
  }();
  return all;
}

void BM_ProgressEvalUpdate(benchmark::State& bs) {
  const auto& all = steps();
  for (auto _ : bs)
    for (const auto& s : all) {
      // The stored evaluation must stay that of the position before the move for later iterations,
      // so a copy is updated; the time includes that copy.
      eval::ProgressEval e = s->eval;
      e.update(s->after, s->move);
      benchmark::DoNotOptimize(e);
    }
  // One item is one record move, so the reported rate is moves per second whatever the number of
  // steps.
  bs.SetItemsProcessed(static_cast<int64_t>(bs.iterations() * all.size()));
}
BENCHMARK(BM_ProgressEvalUpdate);

void BM_ProgressEvalValue(benchmark::State& bs) {
  const auto& all = steps();
  int sum = 0;
  for (auto _ : bs)
    for (const auto& s : all) {
      eval::ProgressEval e = s->eval;
      // Without this, value() could answer from a result cached earlier and the loop would not
      // time the computation.
      e.invalidateCache();
      sum += e.value();
    }
  benchmark::DoNotOptimize(sum);
  bs.SetItemsProcessed(static_cast<int64_t>(bs.iterations() * all.size()));
}
BENCHMARK(BM_ProgressEvalValue);

void BM_ProgressEvalExpect(benchmark::State& bs) {
  const auto& all = steps();
  int sum = 0;
  for (auto _ : bs)
    for (const auto& s : all) sum += s->eval.expect(s->before, s->move);
  benchmark::DoNotOptimize(sum);
  bs.SetItemsProcessed(static_cast<int64_t>(bs.iterations() * all.size()));
}
BENCHMARK(BM_ProgressEvalExpect);

// The legal captures of every position before a record move.
const std::vector<std::pair<const state::NumEffectState*, Move>>& captures() {
  // The pairs point into the states owned by steps(), which live until the program ends and are
  // not changed after they are built, so the pointers stay valid.
  static const auto all = [] {
    std::vector<std::pair<const state::NumEffectState*, Move>> out;
    for (const auto& s : steps()) {
      MoveVector moves;
      move_generator::listLegalMoves(s->before, moves);
      for (Move m : moves)
        if (m.isCapture()) out.push_back({&s->before, m});
    }
    return out;
  }();
  return all;
}

void BM_See(benchmark::State& bs) {
  const auto& all = captures();
  const PieceMask none;
  int sum = 0;
  for (auto _ : bs)
    for (const auto& [state, m] : all) sum += eval::StaticExchange::see(*state, m, none, none);
  benchmark::DoNotOptimize(sum);
  bs.SetItemsProcessed(static_cast<int64_t>(bs.iterations() * all.size()));
}
BENCHMARK(BM_See);

// The player is a template argument here, so each capture picks its instance by the side that
// makes the move.
void BM_SeeWithXray(benchmark::State& bs) {
  const auto& all = captures();
  int sum = 0;
  for (auto _ : bs)
    for (const auto& [state, m] : all)
      sum += m.player() == BLACK ? eval::StaticExchange::seeWithXray<BLACK>(*state, m)
                                 : eval::StaticExchange::seeWithXray<WHITE>(*state, m);
  benchmark::DoNotOptimize(sum);
  bs.SetItemsProcessed(static_cast<int64_t>(bs.iterations() * all.size()));
}
BENCHMARK(BM_SeeWithXray);

void BM_FindThreats(benchmark::State& bs) {
  const auto& all = steps();
  size_t found = 0;
  for (auto _ : bs)
    for (const auto& s : all) {
      // A fresh vector per step makes its size the number found by this one call.
      PieceVector out;
      eval::ProgressEval::findThreats(s->after, s->move.to(), s->move.ptypeO(), out);
      found += out.size();
    }
  benchmark::DoNotOptimize(found);
  bs.SetItemsProcessed(static_cast<int64_t>(bs.iterations() * all.size()));
}
BENCHMARK(BM_FindThreats);

// Reading the file and converting it into the evaluation's table.
void BM_PairFileLoad(benchmark::State& bs) {
  const bench::ScratchFolder folder;
  // An empty folder path would make this a file in the root directory, which is why the path is
  // tested before anything is written.
  const std::string file = folder.path() + "/sibling-attack.pair";
  auto raw = std::make_unique<eval::PiecePairRawTable>();
  // A file that cannot be written ends the program, saying why.
  if (folder.path().empty()) throw tools::InputError(folder.why());
  if (std::string error; !eval::PiecePairRawTable::writeFile(*raw, file.c_str(), &error))
    throw tools::InputError(error);
  // Writing is done once above and is not timed. Each pass reads the file back into raw and
  // converts it into the evaluation's shared table, replacing what that table held.
  for (auto _ : bs) {
    if (!eval::PiecePairRawTable::readFile(*raw, file.c_str())) bs.SkipWithError("cannot read the pair file");
    eval::PiecePairEval::convertTable(*raw, eval::PiecePairEval::table);
  }
}
BENCHMARK(BM_PairFileLoad)->Unit(benchmark::kMillisecond);

}  // namespace
