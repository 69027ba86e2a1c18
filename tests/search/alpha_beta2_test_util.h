// The data the alpha-beta search tests read: the progress evaluation's
// tables and the rating model from the build's data home.
#ifndef KIV_TESTS_SEARCH_ALPHA_BETA2_TEST_UTIL_H
#define KIV_TESTS_SEARCH_ALPHA_BETA2_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// Lines of text that equal line, or with prefix, that begin with it.
inline int linesEqual(const std::string& text, const std::string& line, bool prefix = false) {
  int n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) n += prefix ? l.starts_with(line) : l == line;
  return n;
}

// Two games in which a player's search, cut short by its time, once
// answered one root move with another's line and value: BLACK against a
// mating attack in an even game, which the learned evaluation played, and
// BLACK in a rook-handicap game, which the progress evaluation played.
inline const char* const LINE_MISMATCH_GAMES[] = {
    "startpos moves 5i6h 4c4d 3i4h 6a7b 4h5i 6c6d 2h1h 7b6c 5g5f 1a1b 1h4h 6d6e 6h5g 3a4b 7g7f 8c8d 8h4d 8d8e 5g4f "
    "8e8f 4f3e 6c5d 4d7g 8f8g+ 3e2e 8g7g P*8c 8b8c 8i7g 8c8g+ 5i6h 8g8i 2e3e 8i9i 3e3f P*8h 3f3e 9i7i 3e4f B*2d "
    "4f3f 7i6i",
    "sfen lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1 moves 7a8b 4i3h 6a6b 2g2f 6b6a 5i5h 5a6b "
    "3h2g 6a7a 5h4i 4c4d 6i5i 6b5b 2h7h 9a9b 4g4f 5b4b 7g7f 4b4c 4f4e 4d4e 7h4h 4c5d 4i5h 3c3d 8h2b+ 3a2b B*7g "
    "2a3c 2g3f 4a3b 7g3c+ 2b3c 4h4e P*4d 4e4h 5d6e P*4c 3b4c N*8d 8c8d 7f7e N*1e 1g1f 1e2g+ 8i7g 6e7e 3i3h 2g2h "
    "3h4g 2h2i 4g3h 2i1i 4h4i B*2h 4i4e 4d4e 5i6i 2h3i+ 5h6h R*4h 6i5h 4h3h+"};

// The game of a USI position text ("startpos moves ...", "sfen ... moves ..."), its moves played.
inline std::unique_ptr<game_playing::GameState> usiGame(const std::string& text) {
  state::SimpleState start;
  MoveVector moves;
  record::usi::parsePosition(text, start, moves);
  auto game = std::make_unique<game_playing::GameState>(start);
  for (Move m : moves) game->playMove(m);
  return game;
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
struct PrintedSearch {
  Move move = MOVE_INVALID;
  game_playing::SearchResult result;
  std::string out;
};
template <class E>
PrintedSearch searchPrinting(const game_playing::GameState& game, int limit, int step, int initial, int64_t ms,
                             int64_t nodesPerMs, const std::function<void(search::AlphaBeta2<E>&)>& prepare = {}) {
  checkmate::DualDfpn dfpn;
  search::SimpleHashTable table(200000, 0, 0);
  search::CountRecorder recorder;
  search::AlphaBeta2<E> searcher(game.state(), dfpn, &table, recorder);
  searcher.setHistory(game.moveHistory());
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
  if (p.result.move != MOVE_INVALID || !p.result.pv.empty()) EXPECT_EQ(p.result.move, p.move);
  EXPECT_TRUE(answerPlays(s, p.move, p.result.pv));
  EXPECT_TRUE(answerIsAnEngineLine(s, p.result, p.out));
  EXPECT_TRUE(engineLinesPlay(s, p.out));
}

}  // namespace kiv::test

#endif
