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

namespace kiv::game_playing {

template <class Searcher, class SetHistory, class EvalReady>
SearchResult SearchPlayer::searchWith(const GameState& game, const TimeAssigned& time, SetHistory setHistory,
                                      EvalReady evalReady) {
  SearchResult result;
  result.key = hash::HashKey(game.state());
  // Without a searcher (its allocation failed) there is nothing to run.
  if (!searcher) return result;
  Searcher& s = dynamic_cast<Searcher&>(*searcher);
  if (!evalReady()) throw std::runtime_error("evaluation function not initialized");
  setHistory(s);
  int step = config.deepeningStep;
  if (time.standard != std::numeric_limits<int64_t>::max() && time.standard / 1000.0 < 10) step = std::min(step, 100);
  s.setTimeFactor(config.timeFactor);
  s.setNodeLimit(config.nodeCountHardLimit);
  // Set first so that a stop arriving from now on reaches the searcher's timer.
  searching = true;
  if (stopRequested) {
    searching = false;
    return result;
  }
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

namespace {

template <class Searcher>
void replaceSearcher(std::unique_ptr<search::SearchTimer>& searcher, std::mutex& mutex, const GameState& game,
                     std::shared_ptr<SearchPlayer::CheckmateSearcher>& checkmate, search::SimpleHashTable* table,
                     search::CountRecorder& recorder, const char* failure) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    searcher.reset();
  }
  try {
    auto fresh = std::make_unique<Searcher>(game.state(), *checkmate, table, recorder);
    std::lock_guard<std::mutex> lock(mutex);
    searcher = std::move(fresh);
  } catch (const std::bad_alloc&) {
    std::cerr << failure;
  }
}

int learnedPawnValue() {
  return std::abs(eval::ml::OpenMidEndingEval::captureValue(newPtypeO(BLACK, PAWN))) >> 1;
}

}  // namespace

// ---- progress evaluation

AlphaBeta2ProgressEvalPlayer::~AlphaBeta2ProgressEvalPlayer() = default;

AlphaBeta2ProgressEvalPlayer* AlphaBeta2ProgressEvalPlayer::clone() const {
  return new AlphaBeta2ProgressEvalPlayer(*this);
}

int AlphaBeta2ProgressEvalPlayer::pawnValue(Player turn) {
  const int v = std::abs(eval::ProgressEval::captureValue(newPtypeO(BLACK, PAWN))) >> 1;
  return turn == BLACK ? v : -v;
}

bool AlphaBeta2ProgressEvalPlayer::approveMove(const GameState& game, Move, int) {
  setUpTable(game, pawnValue(game.state().turn()));
  search::AlphaBeta2<eval::ProgressEval> s(game.state(), *checkmateSearcher, table_.get(), *recorder);
  return true;
}

SearchResult AlphaBeta2ProgressEvalPlayer::searchForSeconds(const GameState& game, const TimeAssigned& time) {
  const int64_t setUp = setUpTable(game, pawnValue(game.state().turn()));
  const TimeAssigned t{time.standard - setUp, time.max - setUp};
  using Searcher = search::AlphaBeta2<eval::ProgressEval>;
  replaceSearcher<Searcher>(searcher, searcherMutex, game, checkmateSearcher, table_.get(), *recorder,
                            "panic. allocation of AlphaBeta2 failed\n");
  return searchWith<Searcher>(
      game, t, [&](Searcher& s) { s.setHistory(game.moveHistory()); },
      [] { return eval::ProgressEval::initialized(); });
}

// ---- learned evaluation

AlphaBeta2OpenMidEndingEvalPlayer::~AlphaBeta2OpenMidEndingEvalPlayer() = default;

AlphaBeta2OpenMidEndingEvalPlayer* AlphaBeta2OpenMidEndingEvalPlayer::clone() const {
  return new AlphaBeta2OpenMidEndingEvalPlayer(*this);
}

int AlphaBeta2OpenMidEndingEvalPlayer::pawnValue(Player turn) {
  const int v = learnedPawnValue();
  return turn == BLACK ? v : -v;
}

bool AlphaBeta2OpenMidEndingEvalPlayer::approveMove(const GameState& game, Move, int) {
  setUpTable(game, pawnValue(game.state().turn()));
  search::AlphaBeta2<eval::ml::OpenMidEndingEval> s(game.state(), *checkmateSearcher, table_.get(), *recorder);
  return true;
}

SearchResult AlphaBeta2OpenMidEndingEvalPlayer::searchForSeconds(const GameState& game, const TimeAssigned& time) {
  const int64_t setUp = setUpTable(game, pawnValue(game.state().turn()));
  const TimeAssigned t{time.standard - setUp, time.max - setUp};
  using Searcher = search::AlphaBeta2<eval::ml::OpenMidEndingEval>;
  replaceSearcher<Searcher>(searcher, searcherMutex, game, checkmateSearcher, table_.get(), *recorder,
                            "panic. allocation of AlphaBeta2 failed\n");
  return searchWith<Searcher>(
      game, t, [&](Searcher& s) { s.setHistory(game.moveHistory()); },
      [] { return eval::ml::OpenMidEndingEval::initialized(); });
}

}  // namespace kiv::game_playing
