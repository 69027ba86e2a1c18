// What the players answer where a small table or a long run of checks led
// their searches astray: a move searched, with a value that the position
// holds. Every search is bounded by depth and nodes, with no time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>
#include <memory>
#include <string>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "eval/see.h"
#include "core/piece_value_table.h"
#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "misc/config.h"
#include "misc/milliseconds.h"
#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "search/count_recorder.h"
#include "search/search_timer.h"
#include "search_players_test_util.h"
#include "support/claimed_outcome.h"
#include "support/legal_move.h"
#include "support/search_answer.h"

namespace kiv::game_playing {
namespace {

class PlayerAnswersTest : public testing::Test {
 public:
  static void SetUpTestSuite() {
    test::setUpSearchData();
    learnedReady = eval::ml::OpenMidEndingEval::setUp();
  }
  static inline bool learnedReady = false;
};

template <template <class, class> class Check>
void forBothPlayers(bool learned, std::initializer_list<int> threadCounts = {1, 4}) {
  for (const int threads : threadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    test::Threads scope(threads);
    Check<AlphaBeta2ProgressEvalPlayer, eval::ProgressEval>::run();
    if (learned) Check<AlphaBeta2OpenMidEndingEvalPlayer, eval::ml::OpenMidEndingEval>::run();
  }
}

// A fresh player's search with a table of `tableSize` records, to the final
// limit `limit` after 600, with no time limit; the nodes it searched (the
// alpha-beta and the quiescence nodes) and what it wrote on standard error.
struct Searched {
  SearchResult result;
  uint64_t nodes = 0;
  std::string err;
};
template <class P>
Searched searchBounded(const GameState& game, int tableSize, int limit) {
  P player;
  player.setTableLimit(tableSize, 0);
  player.setDepthLimit(limit, 600, 200);
  player.setNodeLimit(800000);
  player.setNodeCountHardLimit(2000000);
  auto recorder = std::make_unique<search::CountRecorder>();
  const search::CountRecorder& counts = *recorder;
  player.setRecorder(std::move(recorder));
  constexpr int64_t NONE = search::SearchTimerCommon::NO_TIME_LIMIT;
  Searched s;
  testing::internal::CaptureStderr();
  s.result = test::searchReplayed(player, game, TimeAssigned{NONE, NONE});
  s.err = testing::internal::GetCapturedStderr();
  s.nodes = counts.nodeCount() + counts.quiescenceCount();
  return s;
}

std::string shown(const SearchResult& r) { return record::usi::moveToString(r.move) + " " + std::to_string(r.value); }

// A table too small for a record in each of its 16 parts holds none: the
// search goes on without storing, as with no table, and answers what a
// search without a table answers (with one thread, the same move and
// value). A table that fills before the first iteration ends stores no
// more and the search goes on to answer that iteration's move: its value
// is near the one without a table. Before, every such search ended at its
// first record with "table full", answering a move it never searched.
template <class P, class E>
struct SmallTables {
  static void run() {
    const auto game = test::usiGame(test::namedPosition("players.usi", "small-table"));
    const Searched none = searchBounded<P>(*game, 0, 800);
    ASSERT_GT(none.nodes, 1000u);
    for (const int size : {1, 5, 15, 16, 32, 1000}) {
      SCOPED_TRACE(testing::Message() << typeid(P).name() << ", table " << size);
      const Searched s = searchBounded<P>(*game, size, 800);
      ASSERT_TRUE(test::isLegalMove(game->state(), s.result.move)) << s.result.move;
      EXPECT_GT(s.nodes, 100u) << shown(s.result);
      EXPECT_LT(std::abs(s.result.value - none.result.value), 500) << shown(s.result) << " against " << shown(none.result);
      if (size < 16) {
        EXPECT_EQ(s.err, "");
        if (Config::concurrency() == 1) {
          EXPECT_EQ(s.result.move, none.result.move) << shown(s.result) << " against " << shown(none.result);
          EXPECT_EQ(s.result.value, none.result.value) << shown(s.result) << " against " << shown(none.result);
        }
      }
    }
  }
};

TEST_F(PlayerAnswersTest, ASmallTableStillGivesASearchedAnswer) { forBothPlayers<SmallTables>(learnedReady); }

// WHITE is to move in check after six checks in a row by BLACK, who is well
// ahead. Neither side can force a mate here (the oracle: the dominance
// checkmate searcher finds none for WHITE now, nor for BLACK after WHITE's
// king takes on 3i), so no value may claim a near-win of the kind a node
// whose every move loses gives (the graded losses of 150000000 and more in
// the evaluation's units): none beyond 125000000. Before, every search
// valued 2h3i about -7,300,000 hundredths with the line 1a1i S*2i: after
// it, the few moves that BLACK's node offered at that depth all let WHITE
// mate, while the moves that meet the threat (1i6i) went unsearched.
template <class P, class E>
struct NoNearWinAfterChecks {
  static void run() {
    const auto game = test::usiGame(test::namedPosition("players.usi", "false-near-win"));
    const state::NumEffectState s(game->state());
    ASSERT_TRUE(s.inCheck());
    ASSERT_FALSE(test::dominanceProvesMate(s));
    state::NumEffectState after(s);
    after.makeMove(record::usi::strToMove("2h3i", s));
    ASSERT_FALSE(test::dominanceProvesMate(after));
    const int32_t nearWin = search::pawnHundredths(125000000, E::captureValue(newPtypeO(WHITE, PAWN)));
    for (const int table : {0, 1000000})
      for (const int limit : {600, 800, 1000, 1200}) {
        SCOPED_TRACE(testing::Message() << typeid(P).name() << ", table " << table << ", limit " << limit);
        const Searched r = searchBounded<P>(*game, table, limit);
        ASSERT_TRUE(test::isLegalMove(s, r.result.move)) << r.result.move;
        EXPECT_LT(std::abs(r.result.value), nearWin) << shown(r.result);
      }
  }
};

// One test for each count of threads, so that the two, long in a slow
// build, run side by side.
TEST_F(PlayerAnswersTest, NoNearWinAfterALongRunOfChecksWithOneThread) {
  forBothPlayers<NoNearWinAfterChecks>(learnedReady, {1});
}
TEST_F(PlayerAnswersTest, NoNearWinAfterALongRunOfChecksWithFourThreads) {
  forBothPlayers<NoNearWinAfterChecks>(learnedReady, {4});
}

// A fresh player's search of the game's position after m with one thread, a
// table of 1,000,000 records and no time limit, to `limit` (after
// min(limit, 600); 0 is the quiescence search alone): its value, BLACK's
// view, in hundredths of a pawn.
template <class P>
int32_t valueAfter(const GameState& game, Move m, int limit) {
  const std::shared_ptr<GameState> after = game.clone();
  after->playMove(m);
  test::Threads one(1);
  P player;
  player.setTableLimit(1000000, 0);
  player.setDepthLimit(limit, std::min(limit, 600), 200);
  player.setNodeCountHardLimit(300000);
  constexpr int64_t NONE = search::SearchTimerCommon::NO_TIME_LIMIT;
  testing::internal::CaptureStderr();
  const SearchResult r = player.searchForSeconds(*after, TimeAssigned{NONE, NONE});
  testing::internal::GetCapturedStderr();
  return r.value;
}

// A player's search with the engine lines on: its result, what it printed,
// the time its thread spent (all of a one-thread search's work) and the
// milliseconds from the search's start (after the player's set-up) to its
// answer.
struct Printed {
  SearchResult result;
  std::string out;
  double threadMs = 0;
  int64_t searchMs = 0;
};
double threadMs() { return static_cast<double>(misc::threadMicroseconds()) / 1000.0; }
Printed searchPrinted(SearchPlayer& player, const GameState& game, const TimeAssigned& time) {
  Printed p;
  Config::setSearchFlag(true);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const double start = threadMs();
  p.result = test::searchReplayed(player, game, time);
  p.threadMs = threadMs() - start;
  p.searchMs = misc::nowMilliseconds() - player.searchStartTime();
  testing::internal::GetCapturedStderr();
  p.out = testing::internal::GetCapturedStdout();
  Config::setSearchFlag(false);
  return p;
}

// A move answered with its value and line is one of the engine lines the
// search printed.
testing::AssertionResult printedAnswer(const GameState& game, const Printed& p) {
  const Move m = p.result.move;
  if (m == MOVE_INVALID || m == MOVE_DECLARE_WIN ||
      tools::isPrinted(tools::engineLines(p.out), m, p.result.value, p.result.pv, game.state().turn()))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << record::usi::moveToString(m) << " " << test::usiLine(p.result.pv)
                                     << "with " << p.result.value << " was not printed:\n"
                                     << p.out;
}

// A search cut short by its limits before any root move has a value
// (budgets of nodes from 1 on, and 1 and 5 ms; tables of 0 to 15 records,
// which hold nothing, and larger ones) in real positions where the first
// move of the root's order gives a piece away: in "unvalued-answer-a" 2d2c+
// lets the gold on 3b take the rook, in "unvalued-answer-b" 2f2c+ is taken
// at once. The answer is a move some search valued, with that value and
// the line it printed. Where nodes bound the search (what it finds is the
// same on any machine), the answer gives no piece away (its static exchange
// loses less than a knight), and a fresh search of the position after it
// to the quiescence search alone or to 600 values it alike (within 1,000
// hundredths). Where milliseconds bound it, what it finds depends on the
// machine, and only that it answers a printed legal move in time counts.
// Before, the search answered the first move of the root's order with the
// quiescence pass's value of the root.
template <class P, class E>
struct CutShortPlaysAValuedMove {
  static void run() {
    for (const char* name : {"unvalued-answer-a", "unvalued-answer-b"}) {
      const auto game = test::usiGame(test::namedPosition("players.usi", name));
      const state::NumEffectState& s = game->state();
      struct Budget {
        uint64_t nodes;
        int64_t ms;
      };
      constexpr int64_t FAR = int64_t{1} << 40;
      // The fresh searches' values of each move answered.
      std::map<uint32_t, std::optional<std::pair<int32_t, int32_t>>> values;
      const Budget budgets[] = {{1, FAR}, {100, FAR}, {1000, FAR}, {3000, FAR}, {~uint64_t{0}, 1}, {~uint64_t{0}, 5}};
      for (const int table : {0, 1, 15, 16, 1000000})
        for (const Budget& b : budgets) {
          SCOPED_TRACE(testing::Message() << name << ", " << typeid(P).name() << ", table " << table << ", nodes "
                                          << b.nodes << ", " << b.ms << " ms");
          P player;
          player.setTableLimit(table, 0);
          if (b.nodes != ~uint64_t{0}) player.setNodeCountHardLimit(static_cast<unsigned>(b.nodes));
          const Printed p = searchPrinted(player, *game, TimeAssigned{b.ms, b.ms});
          const SearchResult& r = p.result;
          const std::string answer = record::usi::moveToString(r.move) + " " + std::to_string(r.value);
          ASSERT_TRUE(test::isLegalMove(s, r.move)) << answer;
          EXPECT_TRUE(printedAnswer(*game, p));
          if (b.ms != FAR) {
            // Some ten times the answer's aim, for a machine many times
            // slower; the search's own time, from its start after the
            // player's set-up (a table of a million records takes a busy
            // machine a hundred milliseconds and more to make and clear).
            EXPECT_LT(static_cast<double>(p.searchMs), 10 * (1.25 * static_cast<double>(b.ms) + 20)) << answer;
            continue;
          }
          const PieceMask none;
          EXPECT_GT(eval::StaticExchange::see(s, r.move, none, none), -eval::pieceValue(newPtypeO(BLACK, KNIGHT)))
              << answer;
          auto& known = values[r.move.intValue()];
          if (!known) known = {valueAfter<P>(*game, r.move, 0), valueAfter<P>(*game, r.move, 600)};
          const auto [quiet, deeper] = *known;
          EXPECT_TRUE(std::abs(r.value - quiet) <= 1000 || std::abs(r.value - deeper) <= 1000)
              << answer << " against " << quiet << " and " << deeper;
        }
    }
  }
};

TEST_F(PlayerAnswersTest, ASearchCutShortBeforeAnyValuePlaysAMoveItValued) {
  forBothPlayers<CutShortPlaysAValuedMove>(learnedReady);
}

// Whether m hands the opponent's king a piece: one of the opponent's legal
// replies is a king move onto m's square, and m's static exchange loses
// (the piece is worth more than what it took, or it took nothing).
bool givesTheKingAPiece(const state::NumEffectState& s, Move m) {
  state::NumEffectState after(s);
  after.makeMove(m);
  MoveVector replies;
  move_generator::listLegalMoves(after, replies);
  const PieceMask none;
  return eval::StaticExchange::see(s, m, none, none) < 0 &&
         std::any_of(replies.begin(), replies.end(),
                     [&](Move r) { return r.ptype() == KING && !r.isDrop() && r.to() == m.to(); });
}

// Real positions with many moves where a check by a piece that the
// opponent's king takes at once, for nothing, looks before any search as if
// the piece stayed: in "king-takes-a" 9h5h takes a gold with the dragon,
// which the king on 6i takes back; in "king-takes-b" S*5c (4b5c); in
// "king-takes-c" G*5c (5b5c). A search cut short by its nodes before any
// root move has a value (budgets of 1 and 100 nodes), with no table and with
// a large one, answers a printed move that hands the king no piece (the
// oracle: the opponent's legal replies and the static exchange); a search
// with no time at all answers a printed legal move (what it finds then
// depends on the machine). Before, the answer pass ranked every move by the
// take-back search's value, which in check counts the king's capture as no
// more than a way out, and searched the moves it ranked first to a depth
// where the king's capture was the last word: those checks were played,
// valued as if the piece stayed (9h5h 2,450 hundredths better for WHITE than
// the position after 6i5h).
template <class P, class E>
struct NoPieceForTheKing {
  static void run() {
    for (const char* name : {"king-takes-a", "king-takes-b", "king-takes-c"}) {
      const auto game = test::usiGame(test::namedPosition("players.usi", name));
      const state::NumEffectState& s = game->state();
      constexpr int64_t FAR = int64_t{1} << 40;
      struct Budget {
        unsigned nodes;
        int64_t ms;
      };
      for (const int table : {0, 1000000})
        for (const Budget b : {Budget{1, FAR}, Budget{100, FAR}, Budget{0, 0}}) {
          SCOPED_TRACE(testing::Message() << name << ", " << typeid(P).name() << ", table " << table << ", nodes "
                                          << b.nodes << ", " << b.ms << " ms");
          P player;
          player.setTableLimit(table, 0);
          if (b.nodes > 0) player.setNodeCountHardLimit(b.nodes);
          const Printed p = searchPrinted(player, *game, TimeAssigned{b.ms, b.ms});
          const SearchResult& r = p.result;
          const std::string answer = record::usi::moveToString(r.move) + " " + std::to_string(r.value);
          ASSERT_TRUE(test::isLegalMove(s, r.move)) << answer;
          EXPECT_TRUE(printedAnswer(*game, p));
          if (b.nodes > 0) {
            EXPECT_FALSE(givesTheKingAPiece(s, r.move)) << answer;
          }
        }
    }
  }
};

TEST_F(PlayerAnswersTest, ACutShortSearchGivesTheKingNoPiece) { forBothPlayers<NoPieceForTheKing>(learnedReady); }

// BLACK, in check, has two moves: 7i6i is mated at once, and 7i8i makes
// the fourth occurrence of a position in a game whose every check was
// WHITE's dragon coming back (a draw by the rules). Every search, however
// long or short, with one thread or four, answers the draw with no value of
// a loss (no more than the threats of mate, 90000000 in the evaluation's
// units). Before, a checkmate search that knows nothing of the game's
// earlier positions proved the root lost after 7i8i: the root's checkmate
// test resigned, and the check of the line after it stored a mate there,
// so that 7i8i was answered with the value of a mate.
template <class P, class E>
struct DrawnEscape {
  static void run() {
    const auto game = test::usiGame(
        "sfen 8k/9/5+r3/9/9/9/2+r2g3/9/1K7 w gs 1 moves 7g6f 8i7i 6f7g 7i8i 7g6f 8i7i 6f7g 7i8i 7g6f 8i7i 6f7g");
    const state::NumEffectState& s = game->state();
    ASSERT_TRUE(s.inCheck());
    const Move draw = record::usi::strToMove("7i8i", s);
    ASSERT_TRUE(game->repetitionTable().isSennichiteAfter(s, draw).isDraw());
    const int32_t loss = search::pawnHundredths(-90000000, E::captureValue(newPtypeO(WHITE, PAWN)));
    constexpr int64_t FAR = int64_t{1} << 40;
    constexpr int64_t NONE = search::SearchTimerCommon::NO_TIME_LIMIT;
    struct Budget {
      unsigned nodes;
      int64_t ms;
    };
    for (const int table : {0, 1000000})
      for (const Budget b : {Budget{1, FAR}, Budget{1000, FAR}, Budget{0, 0}, Budget{0, NONE}}) {
        SCOPED_TRACE(testing::Message() << typeid(P).name() << ", table " << table << ", nodes " << b.nodes << ", "
                                        << b.ms << " ms");
        P player;
        player.setTableLimit(table, 0);
        if (b.nodes > 0) player.setNodeCountHardLimit(b.nodes);
        testing::internal::CaptureStderr();
        const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{b.ms, b.ms});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.move, draw) << record::usi::moveToString(r.move);
        EXPECT_GT(r.value, loss) << record::usi::moveToString(r.move);
      }
  }
};

TEST_F(PlayerAnswersTest, AnEscapeThatRepeatsIntoADrawIsPlayedNotResigned) {
  forBothPlayers<DrawnEscape>(learnedReady);
}

// BLACK is in check with two legal moves, a rook ahead: 5i5h is mated at
// once, and after 5i4h no checkmate search finds a mate against BLACK (the
// oracle: the dominance checkmate searcher, which no player runs). The
// quiescence search of the root, too short to see the defence, finds a
// threat of mate left unmet there. No search, cut short wherever, may claim
// that threat: no value beyond 90000000 in the evaluation's units. Before,
// searches cut short in their first iteration valued 5i4h about -4,880,000
// hundredths, the root's quiescence value.
template <class P, class E>
struct NoThreatTheRootDoesNotHold {
  static void run() {
    const auto game = test::usiGame(test::namedPosition("players.usi", "cut-short-threat"));
    const state::NumEffectState& s = game->state();
    ASSERT_TRUE(s.inCheck());
    const Move escape = record::usi::strToMove("5i4h", s);
    state::NumEffectState after(s);
    after.makeMove(escape);
    ASSERT_FALSE(test::dominanceProvesMate(after));
    const int32_t threat = search::pawnHundredths(90000000, E::captureValue(newPtypeO(WHITE, PAWN)));
    constexpr int64_t FAR = int64_t{1} << 40;
    for (const int table : {0, 1000000})
      for (const unsigned nodes : {1u, 100u, 1000u, 2000u, 4000u, 8000u, 16000u}) {
        SCOPED_TRACE(testing::Message() << typeid(P).name() << ", table " << table << ", nodes " << nodes);
        P player;
        player.setTableLimit(table, 0);
        player.setNodeCountHardLimit(nodes);
        testing::internal::CaptureStderr();
        const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{FAR, FAR});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.move, escape) << r.move;
        EXPECT_LT(std::abs(r.value), threat) << record::usi::moveToString(r.move) << " " << r.value;
      }
  }
};

TEST_F(PlayerAnswersTest, NoThreatOfMateThatThePositionDoesNotHold) {
  forBothPlayers<NoThreatTheRootDoesNotHold>(learnedReady);
}

// WHITE to move with 193 legal moves, most of them drops. A search of 1 or
// 2 ms is cut short before any root move has a value, and its answer pass
// values the moves no prior points to near-free before it searches the
// best of them; the answer is one of the engine lines it printed. The
// searching thread spends no more than a search may take, counted in its
// own time, not the clock's, so that a busy machine's waits take nothing
// off the margin: the limit and a quarter, the pass's own 10 ms and the
// 2 ms of a first move searched again, 10 ms more, and five times what the
// set-up alone costs the thread just before. The set-up (a fresh checkmate
// searcher and search tree, before the clock starts) stands for the work
// no clock bounds: the root's first moves and the fallback answer, both of
// which rate every move. A slow build, or a machine whose processors are
// shared with other work, makes all of them cost the thread more: in an
// ASan build the set-up takes 5-10 ms here and the whole search 18-32 ms,
// and the whole search took 43-58 ms on a shared machine where a fixed 41
// ms was allowed. What ends the pass's free part on the thread's time is
// tested on its own (AnswerPassLimitsTest).
template <class P>
void expectManyMovesKeepTheirTime(const GameState& game) {
  P player;
  player.setTableLimit(1000, 0);
  // What a process builds at its first search is no search's.
  searchPrinted(player, game, TimeAssigned{20, 20});
  for (const int64_t ms : {1, 2})
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(testing::Message() << typeid(P).name() << ", " << ms << " ms, search " << i);
      const double before = threadMs();
      player.approveMove(game, MOVE_INVALID, 0);
      const double setUp = threadMs() - before;
      const Printed p = searchPrinted(player, game, TimeAssigned{ms, ms});
      EXPECT_TRUE(test::isLegalMove(game.state(), p.result.move)) << p.result.move;
      EXPECT_TRUE(printedAnswer(game, p));
      const double allowed = 1.25 * static_cast<double>(ms) + static_cast<double>(search::AnswerPassLimits::FREE_MS) +
                             static_cast<double>(search::AnswerPassLimits::SHALLOW_MS);
      EXPECT_LE(p.threadMs, allowed + 10 + 5 * setUp)
          << record::usi::moveToString(p.result.move) << ", set-up " << setUp << " ms";
    }
}

TEST_F(PlayerAnswersTest, ASearchOfAPositionWithManyMovesKeepsItsTime) {
  const auto game = test::usiGame(test::namedPosition("players.usi", "many-moves"));
  MoveVector legal;
  move_generator::listLegalMoves(game->state(), legal);
  ASSERT_EQ(legal.size(), 193u);
  test::Threads one(1);
  expectManyMovesKeepTheirTime<AlphaBeta2ProgressEvalPlayer>(*game);
  if (learnedReady) expectManyMovesKeepTheirTime<AlphaBeta2OpenMidEndingEvalPlayer>(*game);
}

// BLACK to move, in check with four legal moves, each of them mated by
// force (the oracle: the dominance checkmate searcher, which no player
// runs, proves the mate after every one). A search whose time is gone as it
// starts (as on a busy machine, where the set-up takes the whole budget),
// or that has a millisecond or two, answers the loss, as a longer search
// does: it resigns with the value of the mate, whatever the threads or the
// table. Before, such searches answered 6h6i or N*7h with the value of the
// position after it (-6,815 or -2,550), which no engine line showed.
template <class P, class E>
struct MatedAnswersTheLoss {
  static void run() {
    const auto game = test::usiGame(test::namedPosition("players.usi", "mated"));
    const state::NumEffectState& s = game->state();
    ASSERT_TRUE(s.inCheck());
    MoveVector legal;
    move_generator::listLegalMoves(s, legal);
    ASSERT_EQ(legal.size(), 4u);
    for (const Move m : legal) {
      state::NumEffectState after(s);
      after.makeMove(m);
      ASSERT_TRUE(test::dominanceProvesMate(after)) << m;
    }
    const int32_t loss = search::pawnHundredths(-199999998, E::captureValue(newPtypeO(WHITE, PAWN)));
    for (const int table : {0, 1000000})
      for (const int64_t ms : {-1, 0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << typeid(P).name() << ", table " << table << ", " << ms << " ms");
        P player;
        player.setTableLimit(table, 0);
        const Printed p = searchPrinted(player, *game, TimeAssigned{ms, ms});
        EXPECT_EQ(p.result.move, MOVE_INVALID) << record::usi::moveToString(p.result.move);
        EXPECT_EQ(p.result.value, loss);
      }
  }
};

TEST_F(PlayerAnswersTest, AMatedPositionIsAnsweredWithTheLossHoweverLittleTimeIsLeft) {
  forBothPlayers<MatedAnswersTheLoss>(learnedReady);
}

}  // namespace
}  // namespace kiv::game_playing
