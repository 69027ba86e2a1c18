// What the players answer where a small table or a long run of checks led
// their searches astray: a move searched, with a value that the position
// holds. Every search is bounded by depth and nodes, with no time limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "misc/config.h"
#include "record/usi.h"
#include "search/count_recorder.h"
#include "search/search_timer.h"
#include "search_players_test_util.h"
#include "support/claimed_outcome.h"
#include "support/legal_move.h"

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
void forBothPlayers(bool learned) {
  for (const int threads : {1, 4}) {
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

TEST_F(PlayerAnswersTest, NoNearWinAfterALongRunOfChecks) { forBothPlayers<NoNearWinAfterChecks>(learnedReady); }

}  // namespace
}  // namespace kiv::game_playing
