// What the AlphaBeta2 players answer where a value could claim a win or a
// loss that the position does not hold: after game moves that brought a
// board back with fewer pieces in one hand, and in searches cut short
// before any root move has a value. Both evaluations, one thread and four.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "record/usi.h"
#include "search/search_timer.h"
#include "search_players_test_util.h"
#include "support/claimed_outcome.h"

namespace kiv::game_playing {
namespace {

constexpr int64_t NO_TIME = search::SearchTimerCommon::NO_TIME_LIMIT;

class SearchClaimsTest : public testing::Test {
 public:
  static void SetUpTestSuite() {
    test::setUpSearchData();
    learnedReady = eval::ml::OpenMidEndingEval::setUp();
  }
  static inline bool learnedReady = false;
};

// Runs check<Player, Evaluation>() with one search thread and with four.
template <template <class, class> class Check>
void forBothPlayers(bool learned) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    test::Threads scope(threads);
    Check<AlphaBeta2ProgressEvalPlayer, eval::ProgressEval>::run();
    if (learned) Check<AlphaBeta2OpenMidEndingEvalPlayer, eval::ml::OpenMidEndingEval>::run();
  }
}

// BLACK dropped a silver that WHITE's king took, three plies before the
// search: the board is again that of the game's position before the drop,
// with BLACK a silver fewer in hand. That is no win for WHITE (the game has
// no rule that makes it one, and WHITE has no mate); the hands decide only
// loops the search itself plays from its root. A random game at ply 84
// with those three moves kept, then only the last; and a bare position.
const char* const HANDS_GAMES[] = {
    "sfen 1+L5nl/5gkb1/+P1s2pp1+L/4p4/1P3P1p1/1n7/g1PP2PP1/1BLp1SRG1/1+pS1K2N1 b GSN5P 1 moves S*2c 3b3a 2c3b+",
    "sfen 1+L4knl/5g1b1/+P1s2ppS+L/4p4/1P3P1p1/1n7/g1PP2PP1/1BLp1SRG1/1+pS1K2N1 b GN5P 1 moves 2c3b+",
    "sfen 3s5/4k4/p7p/9/9/9/9/9/3GKG3 b 2R2B2G3S4N4L16P 1 moves S*4c 5b5a 4c5b+",
};

template <class P, class E>
struct NoWinByTheGamesHands {
  static void run() {
    for (const char* text : HANDS_GAMES) {
      SCOPED_TRACE(text);
      const auto game = test::usiGame(text);
      P player;
      player.setTableLimit(100000, 0);
      player.setDepthLimit(800, 600, 200);
      testing::internal::CaptureStderr();
      const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{NO_TIME, NO_TIME});
      testing::internal::GetCapturedStderr();
      const state::NumEffectState s(game->state());
      EXPECT_TRUE(test::claimHolds<E>(s, r.move, r.value));
    }
    // The oracle itself: WHITE has no mate in the first two.
    for (const char* text : {HANDS_GAMES[0], HANDS_GAMES[1]})
      EXPECT_FALSE(test::dominanceProvesMate(state::NumEffectState(test::usiGame(text)->state()))) << text;
  }
};

TEST_F(SearchClaimsTest, TheGamesOwnMovesGiveNoWinByTheHands) { forBothPlayers<NoWinByTheGamesHands>(learnedReady); }

// WHITE to move mates at once with S*8h (a game of 98 moves). A player's
// first search, cut short at each point of its start by its node limit
// (its time far off), or given no time at all: whenever no root move has a
// value yet, it still plays a mate in one, with the value of the mate; and
// a search that ends by its limits writes nothing on standard error.
const char* const MATE_IN_ONE_GAME =
    "startpos moves 2h3h 3a3b 3i4h 1c1d 7g7f 5c5d 9g9f 8b4b 9f9e 4b6b 8h3c+ 5a5b 3c4c 5b5a 3h1h 2b9i+ 4c5d 9i8i "
    "5d6c 8i6g 4i5h 6g7f 6c7c 7f7e 3g3f 8a7c P*6h 6b6g+ P*7h 7e7d 6h6g B*1b R*9g L*6e 9g9h 3b3c 3f3e 6e6g+ 5h6g "
    "7d4g 7i8h 4g2i 2g2f N*1f 1g1f 6a5b L*4f N*2d 4f4b+ 3c4b N*3d L*7f 8h7g 2i1h 6i5h 7a8b 7g7f 2d1f 3d2b+ 1h1i "
    "L*4c R*3i 4h3i 4b4c R*4i 1f2h+ 4i4c+ 2h3i 4c7c 1i7c 2b1a L*5d 5g5f L*3f L*3b 7c9e S*6h 4a3b P*9b 9e6h 5i6h "
    "3f3g+ 9b9a+ 5d5f 1a2a 5f5h+ 6h7g 1b2a B*6h L*9f L*1f 9f9h+ 3e3d 8b9a 6h1c+ S*7e P*4b 3b4b 1c1d";

template <class P, class E>
struct MateInOneWhenCutShort {
  static void run() {
    const auto game = test::usiGame(MATE_IN_ONE_GAME);
    const state::NumEffectState s(game->state());
    const std::vector<Move> mates = test::matesInOne(s);
    ASSERT_EQ(mates.size(), 1u);
    EXPECT_EQ(record::usi::moveToString(mates[0]), "S*8h");
    struct Case {
      uint64_t nodes;
      int64_t ms;
    };
    const int64_t far = int64_t{1} << 40;
    const Case cases[] = {{0, far}, {1, far}, {3, far}, {10, far}, {30, far}, {100, far}, {1000, far}, {0, -1}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.nodes << " nodes, " << c.ms << " ms");
      P player;
      player.setNodeCountHardLimit(static_cast<unsigned>(c.nodes));
      testing::internal::CaptureStderr();
      const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{c.ms, c.ms});
      const std::string err = testing::internal::GetCapturedStderr();
      const int32_t own = -r.value;
      const bool matesAtOnce = std::find(mates.begin(), mates.end(), r.move) != mates.end();
      EXPECT_TRUE(matesAtOnce || own >= test::claimThreshold<E>()) << record::usi::moveToString(r.move) << " " << r.value;
      EXPECT_GE(own, test::claimThreshold<E>()) << record::usi::moveToString(r.move);
      EXPECT_TRUE(test::claimHolds<E>(s, r.move, r.value));
      EXPECT_EQ(err, "");
    }
  }
};

TEST_F(SearchClaimsTest, ASearchCutShortStillTakesAMateInOne) { forBothPlayers<MateInOneWhenCutShort>(learnedReady); }

}  // namespace
}  // namespace kiv::game_playing
