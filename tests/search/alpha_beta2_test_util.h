// The data the alpha-beta search tests read: the progress evaluation's
// tables and the rating model from the build's data home.
#ifndef KIV_TESTS_SEARCH_ALPHA_BETA2_TEST_UTIL_H
#define KIV_TESTS_SEARCH_ALPHA_BETA2_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "checkmate/dual_dfpn.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/computer_player.h"
#include "game_playing/game_state.h"
#include "game_playing/search_player.h"
#include "misc/config.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "search/count_recorder.h"
#include "search/line_mismatch_games.h"
#include "search/move_generator.h"
#include "search/search_timer.h"
#include "search/simple_hash_table.h"
#include "support/search_answer.h"

namespace kiv::test {

inline void setUpSearchData() {
  setenv("KAVREL_HOME", KIV_DATA_HOME, 1);
  const std::string file = std::string(KIV_DATA_HOME) + "/data/sibling-attack.pair";
  ASSERT_TRUE(eval::ProgressEval::setUp(file.c_str()));
  ASSERT_TRUE(eval::PiecePairRawTable::readFile(eval::piecePairRawTable, file.c_str()));
  eval::PiecePairEval::convertTable(eval::piecePairRawTable, eval::PiecePairEval::table);
  search::MoveGenerator::initOnce();
}

// The thread count of the searchers built in a scope.
struct Threads {
  const int saved = Config::concurrency();
  explicit Threads(int n) { Config::setConcurrency(n); }
  ~Threads() { Config::setConcurrency(saved); }
};

// Lines of text that equal line, or with prefix, that begin with it.
inline int linesEqual(const std::string& text, const std::string& line, bool prefix = false) {
  int n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) n += prefix ? l.starts_with(line) : l == line;
  return n;
}

// The game of a USI position text ("startpos moves ...", "sfen ... moves ..."), its moves played.
inline std::unique_ptr<game_playing::GameState> usiGame(const std::string& text) {
  state::SimpleState start;
  MoveVector moves;
  record::usi::parsePosition(text, start, moves);
  auto game = std::make_unique<game_playing::GameState>(start);
  for (Move m : moves) game->playMove(m);
  return game;
}

// The position of tests/data/positions/FILE that follows its line "# NAME: ...".
inline std::string namedPosition(const std::string& file, const std::string& name) {
  const std::string path = std::string(KIV_TEST_DATA) + "/positions/" + file;
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  for (std::string l; std::getline(in, l);)
    if (l.starts_with("# " + name + ":") && std::getline(in, l)) return l;
  ADD_FAILURE() << "no position " << name << " in " << path;
  return "startpos";
}

// A clock that the search's own work drives: a millisecond for every
// `perMs` nodes that the recorder and the checkmate searcher have counted,
// however fast or busy the machine. `onRead`, when set, runs at every read.
struct WorkClock {
  static inline const search::CountRecorder* recorder = nullptr;
  static inline const checkmate::DualDfpn* dfpn = nullptr;
  static inline int64_t perMs = 1;
  static inline std::function<void()> onRead;
  static search::SearchTimerEnvironment make(const search::CountRecorder& r, const checkmate::DualDfpn& d,
                                             int64_t nodesPerMs) {
    recorder = &r;
    dfpn = &d;
    perMs = nodesPerMs;
    search::SearchTimerEnvironment e = search::SearchTimerEnvironment::standard();
    e.now = [] {
      if (onRead) onRead();
      const int64_t checkmate = std::max<int64_t>(0, dfpn->nodeCountWithOracles());
      return (static_cast<int64_t>(recorder->nodeCount() + recorder->quiescenceCount()) + checkmate) / perMs;
    };
    return e;
  }
};

// One search of a game as the players run it (its history handed over),
// with the engine lines on: the answer, the result and the lines printed.
// With nodesPerMs above 0 the search runs on a WorkClock of that rate.
// The table holds `tableSize` records.
struct PrintedSearch {
  Move move = MOVE_INVALID;
  game_playing::SearchResult result;
  std::string out;
};
template <class E>
PrintedSearch searchPrinting(const game_playing::GameState& game, int limit, int step, int initial, int64_t ms,
                             int64_t nodesPerMs, const std::function<void(search::AlphaBeta2<E>&)>& prepare = {},
                             uint32_t tableSize = 200000) {
  checkmate::DualDfpn dfpn;
  search::SimpleHashTable table(tableSize, 0, 0);
  search::CountRecorder recorder;
  search::AlphaBeta2<E> searcher(game.state(), dfpn, &table, recorder);
  searcher.setHistory(game.moveHistory(), game.repetitionTable());
  // A pawn off the side to move for each of the game's occurrences of a
  // position it repeats, as the players count it.
  const int pawn = std::abs(E::captureValue(newPtypeO(BLACK, PAWN))) / 2;
  searcher.gameDrawValue = game.state().turn() == BLACK ? -pawn : pawn;
  if (nodesPerMs > 0) searcher.setEnvironment(WorkClock::make(recorder, dfpn, nodesPerMs));
  if (prepare) prepare(searcher);
  PrintedSearch p;
  Config::setSearchFlag(true);
  testing::internal::CaptureStdout();
  p.move = searcher.searchIteratively(limit, step, initial, 800000, game_playing::TimeAssigned{ms, ms}, &p.result);
  p.out = testing::internal::GetCapturedStdout();
  Config::setSearchFlag(false);
  return p;
}

// What a printed search answered comes from one root search: the move
// reported (nothing is reported by a search cut short before its first
// iteration), which replays with its line from the root and is one of the
// engine lines, value and all; and every engine line plays from the root.
inline void expectOneRootSearch(const state::NumEffectState& s, const PrintedSearch& p) {
  if (p.result.move != MOVE_INVALID || !p.result.pv.empty()) {
    EXPECT_EQ(p.result.move, p.move);
  }
  EXPECT_TRUE(answerPlays(s, p.move, p.result.pv));
  EXPECT_TRUE(answerIsAnEngineLine(s, p.result, p.out));
  EXPECT_TRUE(engineLinesPlay(s, p.out));
}

}  // namespace kiv::test

#endif
