/*
 * Defines the search body the concrete players share and binds it to each one's searcher type and
 * evaluation. searchForSeconds passes two callbacks to searchForSecondsWith, which sets up the
 * table, replaces the searcher under searcherMutex and calls searchWith; that checks the
 * evaluation, hands over the history, searches and stores the result. The member templates are
 * declared in the header but defined here, so the players that instantiate them live here too.
 */
#include "game_playing/search_players.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/game_state.h"
#include "search/alpha_beta2.h"
#include "search/alpha_beta3.h"

namespace kiv::game_playing {

template <class Searcher, class SetHistory, class EvalReady>
SearchResult SearchPlayer::searchWith(const GameState& game, const TimeAssigned& time, SetHistory setHistory,
                                      EvalReady evalReady) {
  SearchResult result;
  result.key = hash::HashKey(game.state());
  // Without a searcher (its allocation failed) there is nothing to run.
  if (!searcher) return result;
  Searcher& s = dynamic_cast<Searcher&>(*searcher);
  // Comes before setHistory, whose callback may ask the evaluation for a pawn's value, and before
  // `searching` is set, so the throw leaves no flag behind.
  if (!evalReady()) throw std::runtime_error("evaluation function not initialized");
  setHistory(s);
  int step = config.deepeningStep;
  // The limit has already lost the set-up time: 10000 ms less 50 is 9950, under ten seconds, so a
  // step of 200 becomes 100.
  if (time.standard != std::numeric_limits<int64_t>::max() && time.standard / 1000.0 < 10) step = std::min(step, 100);
  s.setTimeFactor(config.timeFactor);
  s.setNodeLimit(config.nodeCountHardLimit);
  // Set first so that a stop arriving from now on reaches the searcher's timer.
  searching = true;
  // A stop that came before the flag was set may have found nothing to stop, so it is honoured
  // here; the result then carries only the key and is not stored.
  if (stopRequested) {
    searching = false;
    return result;
  }
  // Clears the flag when the search throws as well as when it returns.
  struct Clear {
    std::atomic<bool>& flag;
    ~Clear() { flag = false; }
  } clear{searching};
  SearchResult found = result;
  const Move m = s.searchIteratively(config.limit, step, config.initialLimit, config.nodeLimit, time, &found);
  found.move = m;
  found.key = result.key;
  storeSearchResult(game, found);
  return found;
}

template <class Searcher, class SetHistory, class EvalReady>
SearchResult SearchPlayer::searchForSecondsWith(const GameState& game, const TimeAssigned& time,
                                                const char* allocationFailure, SetHistory setHistory,
                                                EvalReady evalReady) {
  // The set-up's time comes off the limits; no limit stays none.
  const int64_t setUp = setUpTable(game);
  const TimeAssigned t{search::timeLimitLess(time.standard, setUp), search::timeLimitLess(time.max, setUp)};
  {
    // The old searcher goes before the new one is allocated, so the two never need memory at once,
    // and a failed allocation leaves a null pointer that searchWith recognises.
    std::lock_guard<std::mutex> lock(searcherMutex);
    searcher.reset();
  }
  try {
    // Built before the lock is taken, so a stop request does not wait for the construction.
    auto fresh = std::make_unique<Searcher>(game.state(), *checkmateSearcher, table_.get(), *recorder);
    std::lock_guard<std::mutex> lock(searcherMutex);
    searcher = std::move(fresh);
  } catch (const std::bad_alloc&) {
    std::cerr << allocationFailure;
  }
  return searchWith<Searcher>(game, t, setHistory, evalReady);
}

// Runs a full set-up, clearing the table, but leaves the `searcher` member alone; unlike in a
// search, a bad_alloc from building the searcher goes to the caller.
template <class Searcher>
bool SearchPlayer::approveWith(const GameState& game) {
  setUpTable(game);
  Searcher s(game.state(), *checkmateSearcher, table_.get(), *recorder);
  return true;
}

namespace {

int signedFor(Player turn, int v) { return turn == BLACK ? v : -v; }

// The game's moves and positions; a repetition of one of its positions
// costs the side to move drawCoef pawns (drawBase) for each time the game had it.
template <class Searcher>
void setGameHistory(const GameState& game, Searcher& s, int drawBase, int drawCoef) {
  s.setHistory(game.moveHistory(), game.repetitionTable());
  // With a pawn of 128 and drawCoef -1, Black to move gets -128 and White 128: each is a pawn
  // against the side to move, as positive values favour Black.
  s.gameDrawValue = drawBase * drawCoef;
}

constexpr const char* ALPHA_BETA2_ALLOCATION_FAILED = "panic. allocation of AlphaBeta2 failed\n";

}  // namespace

// ---- progress evaluation

AlphaBeta2ProgressEvalPlayer::~AlphaBeta2ProgressEvalPlayer() = default;

AlphaBeta2ProgressEvalPlayer* AlphaBeta2ProgressEvalPlayer::clone() const {
  return new AlphaBeta2ProgressEvalPlayer(*this);
}

int AlphaBeta2ProgressEvalPlayer::pawnValue(Player turn) {
  // Half the capture value counts as a pawn: 256 gives 128 for Black and -128 for White. abs comes
  // first so that only `turn` decides the sign.
  return signedFor(turn, std::abs(eval::ProgressEval::captureValue(newPtypeO(BLACK, PAWN))) >> 1);
}

bool AlphaBeta2ProgressEvalPlayer::approveMove(const GameState& game, Move, int) {
  return approveWith<search::AlphaBeta2<eval::ProgressEval>>(game);
}

SearchResult AlphaBeta2ProgressEvalPlayer::searchForSeconds(const GameState& game, const TimeAssigned& time) {
  using Searcher = search::AlphaBeta2<eval::ProgressEval>;
  return searchForSecondsWith<Searcher>(
      game, time, ALPHA_BETA2_ALLOCATION_FAILED,
      [&](Searcher& s) { setGameHistory(game, s, pawnValue(game.state().turn()), config.drawCoef); },
      [] { return eval::ProgressEval::initialized(); });
}

// ---- learned evaluation

AlphaBeta2OpenMidEndingEvalPlayer::~AlphaBeta2OpenMidEndingEvalPlayer() = default;

AlphaBeta2OpenMidEndingEvalPlayer* AlphaBeta2OpenMidEndingEvalPlayer::clone() const {
  return new AlphaBeta2OpenMidEndingEvalPlayer(*this);
}

int AlphaBeta2OpenMidEndingEvalPlayer::pawnValue(Player turn) {
  return signedFor(turn, std::abs(eval::ml::OpenMidEndingEval::captureValue(newPtypeO(BLACK, PAWN))) >> 1);
}

bool AlphaBeta2OpenMidEndingEvalPlayer::approveMove(const GameState& game, Move, int) {
  return approveWith<search::AlphaBeta2<eval::ml::OpenMidEndingEval>>(game);
}

SearchResult AlphaBeta2OpenMidEndingEvalPlayer::searchForSeconds(const GameState& game, const TimeAssigned& time) {
  using Searcher = search::AlphaBeta2<eval::ml::OpenMidEndingEval>;
  // Searcher, pawnValue and the initialized check must name the same evaluation, or the draw value
  // would be on another scale than the search.
  return searchForSecondsWith<Searcher>(
      game, time, ALPHA_BETA2_ALLOCATION_FAILED,
      [&](Searcher& s) { setGameHistory(game, s, pawnValue(game.state().turn()), config.drawCoef); },
      [] { return eval::ml::OpenMidEndingEval::initialized(); });
}

// ---- the simpler search over the learned evaluation

AlphaBeta3OpenMidEndingEvalPlayer::~AlphaBeta3OpenMidEndingEvalPlayer() = default;

AlphaBeta3OpenMidEndingEvalPlayer* AlphaBeta3OpenMidEndingEvalPlayer::clone() const {
  return new AlphaBeta3OpenMidEndingEvalPlayer(*this);
}

bool AlphaBeta3OpenMidEndingEvalPlayer::approveMove(const GameState& game, Move, int) {
  return approveWith<search::AlphaBeta3>(game);
}

// drawCoef has no effect for this player, since no gameDrawValue is set; setUpTable still gives
// the history to the checkmate searcher.
SearchResult AlphaBeta3OpenMidEndingEvalPlayer::searchForSeconds(const GameState& game, const TimeAssigned& time) {
  // The game's history is not handed over: this search knows no repetitions.
  return searchForSecondsWith<search::AlphaBeta3>(
      game, time, "panic. allocation of AlphaBeta3 failed\n", [](search::AlphaBeta3&) {},
      [] { return eval::ml::OpenMidEndingEval::initialized(); });
}

}  // namespace kiv::game_playing
