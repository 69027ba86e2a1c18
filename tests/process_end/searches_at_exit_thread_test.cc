// Threads that still search, rate moves and look for checkmates as the
// process ends: a program's main may return (which is a call of exit) while
// threads it never joined go on, and exit destroys the objects of static
// storage duration and runs the handlers registered with atexit under them.
// What the searches, the rating and the checkmate searches share must
// outlive that: the process ends with status 0, and neither a freed table
// nor a sanitizer report stops it first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "checkmate/checkmate_searcher.h"
#include "checkmate/dominance_table.h"
#include "checkmate/mate_oracle.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "game_playing/search_players.h"
#include "game_playing/search_players_test_util.h"
#include "misc/config.h"
#include "rating/rating_context.h"
#include "rating/standard_feature_set.h"

// ThreadSanitizer reports a thread that has ended and is not joined yet as
// leaked when the process ends. A parallel search joins its workers as it
// ends each root search (and, through the background deleter, as it is
// dropped); a process that ends in that moment leaves one such worker,
// which is no fault of the end. Only those are spared, and only in this
// program, whose one test ends a process under running searches.
extern "C" const char* __tsan_default_suppressions() {
  return "thread:alpha_beta2.cc\nthread:alpha_beta2_parallel.cc\n";
}

namespace kiv::game_playing {
namespace {

// What a worker ends the process with when it gets a wrong answer.
constexpr int WRONG_ANSWER = 3;
// What the main thread ends it with when the workers never got going.
constexpr int NO_START = 4;

[[noreturn]] void fail(int status, const std::string& what) {
  std::fputs((what + "\n").c_str(), stderr);
  std::_Exit(status);
}

// Set by the process that ends while its threads run (the death test's
// child): the last handler of exit then gives the threads a moment to run
// into whatever exit destroyed, which they would otherwise meet only now
// and then.
std::atomic<bool> exitingUnderThreads{false};

// Registered before any static initialisation of the library, so that it
// runs last, after every destructor of a static object and every other
// handler, those of the start-up tables included.
__attribute__((constructor(101))) void registerLastExitHandler() {
  std::atexit([] {
    if (exitingUnderThreads.load()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
}

// A search of a player with a node limit and no time limit, the answer
// replayed from the position searched. The game is the search's own: a
// position caches what its queries find.
template <class Player>
std::function<bool()> searchOf(std::shared_ptr<const GameState> game, unsigned nodes) {
  return [game, nodes] {
    Player player;
    player.setTableLimit(100000, 0);
    player.setNodeCountHardLimit(nodes);
    const SearchResult r = player.searchForSeconds(*game, TimeAssigned{int64_t{1} << 40, int64_t{1} << 40});
    return bool(test::answerPlays(game->state(), r));
  };
}

// The rated moves of a position: their number and the first.
struct Rated {
  size_t moves;
  Move first;
  bool operator==(const Rated&) const = default;
};

Rated rated(const state::NumEffectState& s) {
  rating::RatingContext context;
  context.make(s);
  rating::RatedMoves moves;
  rating::StandardFeatureSet::instance().generateRatedMoves(s, context, 800, moves, true);
  return {moves.size(), moves.size() ? moves[0].move : Move::INVALID()};
}

// What the dominance checkmate searcher answers for a problem from a fresh
// table with a node budget.
struct Mate {
  checkmate::ProofDisproofPair result;
  Move best;
  bool operator==(const Mate& o) const { return result == o.result && best == o.best; }
};

Mate mateOf(const state::NumEffectState& problem) {
  state::NumEffectState s(problem);
  checkmate::DominanceTable table(s.turn());
  checkmate::CheckmateSearcher searcher(s.turn(), table, 1000000);
  Move best;
  const checkmate::ProofDisproofPair r =
      searcher.findCheckmateMove(s, hash::HashKey(s), {s.turn() == WHITE ? 1u : 0u, 0}, 20000, best);
  return {r, best};
}

// Starts, each on a thread that goes on until the process ends, four-thread
// searches of both AlphaBeta2 players, a search of AlphaBeta3, the rating of
// moves and the dominance checkmate search, each checking what it gets (a
// move that plays; the rating and the checkmate answers this thread got
// alone), and ends the process as main's return does once every thread has
// been round its loop twice. The threads use what lives on this thread's
// stack, which exit leaves in place.
[[noreturn]] void exitWhileThreadsSearch() {
  test::setUpSearchData();
  if (!eval::ml::OpenMidEndingEval::setUp()) fail(NO_START, "no learned weights");
  Config::setConcurrency(4);
  const auto game = [] { return std::shared_ptr<const GameState>(test::recordGameState("floodgate-2017.csa", 30)); };

  std::vector<state::NumEffectState> positions;
  for (int plies : {30, 8}) positions.push_back(test::recordGameState("floodgate-2017.csa", plies)->state());
  std::vector<Rated> ratings;
  for (const state::NumEffectState& s : positions) ratings.push_back(rated(s));

  std::vector<state::NumEffectState> problems;
  for (const test::MateProblem& p : test::loadMateProblems())
    if (p.kind == "mate" && p.plies >= 9 && problems.size() < 4)
      problems.push_back(state::NumEffectState(test::fromSfen(p.sfen)));
  if (problems.empty()) fail(NO_START, "no mate problems");
  std::vector<Mate> mates;
  for (const state::NumEffectState& s : problems) mates.push_back(mateOf(s));

  const std::vector<std::function<bool()>> works = {
      searchOf<AlphaBeta2ProgressEvalPlayer>(game(), 8000),
      searchOf<AlphaBeta2OpenMidEndingEvalPlayer>(game(), 8000),
      searchOf<AlphaBeta3OpenMidEndingEvalPlayer>(game(), 8000),
      [&, i = size_t(0)]() mutable {
        i = (i + 1) % positions.size();
        return rated(positions[i]) == ratings[i];
      },
      [&, i = size_t(0)]() mutable {
        i = (i + 1) % problems.size();
        return mateOf(problems[i]) == mates[i];
      },
  };
  const char* const names[] = {"AlphaBeta2 with the progress evaluation", "AlphaBeta2 with the learned evaluation",
                               "AlphaBeta3", "the rating", "the checkmate search"};

  exitingUnderThreads = true;
  std::vector<std::atomic<long>> rounds(works.size());
  for (size_t i = 0; i < works.size(); ++i)
    std::thread([&, i] {
      for (;; ++rounds[i])
        if (!works[i]()) fail(WRONG_ANSWER, std::string(names[i]) + " answered otherwise");
    }).detach();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  for (size_t i = 0; i < works.size(); ++i)
    while (rounds[i].load() < 2) {
      if (std::chrono::steady_clock::now() > deadline)
        fail(NO_START, std::string(names[i]) + " did not go round its loop");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  std::exit(0);
}

TEST(SearchesAtExitThread, ThreadsStillSearchingRatingAndMatingAsTheProcessEndsLetItEndCleanly) {
  ::setenv("KAVREL_HOME", KIV_DATA_HOME, 1);
  if (!eval::ml::OpenMidEndingEval::setUp()) GTEST_SKIP() << "learned weights missing from the data home";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWhileThreadsSearch(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kiv::game_playing
