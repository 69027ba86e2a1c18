/*
 * Checks the settings and the time control of SearchPlayer without running a search. IdlePlayer
 * gives default results and creates the hash table or the timer only on request, so a test can
 * compare what a setter does before and after they exist. The time tests combine a position, the
 * number of moves played and the clock values, and expect the static and member timeControl and
 * assignTime to agree. Notes on standard error are compared as exact text, so wording and spacing
 * count.
 */
#include "game_playing/search_player.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game_playing/game_state.h"
#include "game_test_util.h"

namespace kiv::game_playing {
namespace {

// The settings and time control need no search: a player that never searches.
class IdlePlayer : public SearchPlayer {
 public:
  // The copy starts from default settings: nothing of this player is carried over, so it can't
  // serve to test cloning.
  IdlePlayer* clone() const override { return new IdlePlayer(); }
  SearchResult chooseMove(const GameState&, int, int, int) override { return SearchResult(); }
  SearchResult searchForSeconds(const GameState&, const TimeAssigned&) override { return SearchResult(); }
  // Reads the sizes and the verbose level from config at the time of the call, so setters meant to
  // shape the new table must run first.
  void makeTable() {
    table_ = std::make_unique<search::SimpleHashTable>(config.tableSize, config.tableRecordLimit, config.verbose);
  }
  // The timer gets nothing from config here; a time factor stored earlier is not handed over.
  void makeSearcher() { searcher = std::make_unique<search::SearchTimer>(); }
  search::SearchTimer* timer() const { return searcher.get(); }
};

TEST(SearchPlayerTest, DefaultConfiguration) {
  IdlePlayer player;
  const SearchPlayer::Config& c = player.configuration();
  EXPECT_EQ(c.limit, 1200);
  EXPECT_EQ(c.nodeLimit, 800000);
  EXPECT_EQ(c.tableSize, 10000);
  EXPECT_EQ(c.tableRecordLimit, 0);
  EXPECT_EQ(c.initialLimit, 600);
  EXPECT_EQ(c.deepeningStep, 200);
  EXPECT_EQ(c.checkmateNodeLimit, 10000000);
  EXPECT_EQ(c.verbose, 0);
  EXPECT_EQ(c.timeFactor, 4.0);
  EXPECT_EQ(c.drawCoef, -1);
  EXPECT_TRUE(c.savePV);
  // All bits set is the largest 64-bit count, so by default the hard limit is out of reach.
  EXPECT_EQ(c.nodeCountHardLimit, ~uint64_t(0));
  EXPECT_EQ(player.table(), nullptr);
}

TEST(SearchPlayerTest, SettersStoreTheirValues) {
  IdlePlayer player;
  player.setDepthLimit(1000, 400, 100);
  player.setNodeLimit(-1);
  player.setCheckmateNodeLimit(-1);
  // Larger than a signed 32-bit integer can hold (2147483647), so a narrower signed field would
  // show up in the check below.
  player.setNodeCountHardLimit(4000000000u);
  SearchPlayer::Config expected;
  expected.limit = 1000;
  expected.initialLimit = 400;
  expected.deepeningStep = 100;
  expected.nodeLimit = -1;
  expected.checkmateNodeLimit = -1;
  EXPECT_TRUE(player.configuration() == expected);
  EXPECT_EQ(player.configuration().nodeCountHardLimit, 4000000000u);
  // savePV and the hard node limit take no part in the comparison.
  expected.savePV = false;
  expected.nodeCountHardLimit = 1;
  EXPECT_TRUE(player.configuration() == expected);
  // The counterpart of the check above: a field that does take part must break the equality, or a
  // comparison that is always true would pass.
  expected.timeFactor = 2.0;
  EXPECT_FALSE(player.configuration() == expected);
}

TEST(SearchPlayerTest, TableLimitDropsTheTableAndVerboseReachesIt) {
  IdlePlayer player;
  player.setTableLimit(20, 100);  // no table yet: only the sizes
  EXPECT_EQ(player.configuration().tableSize, 20);
  EXPECT_EQ(player.configuration().tableRecordLimit, 100);
  player.makeTable();
  ASSERT_NE(player.table(), nullptr);
  EXPECT_EQ(player.table()->minimumRecordLimit(), 100);
  player.setVerbose(2);
  EXPECT_EQ(player.configuration().verbose, 2);
  EXPECT_EQ(player.table()->verbose(), 2);
  player.setVerbose(0);
  // Setting the limit drops an existing table instead of resizing it, and the -1 is stored as
  // given.
  player.setTableLimit(-1, 0);
  EXPECT_EQ(player.table(), nullptr);
  EXPECT_EQ(player.configuration().tableSize, -1);
}

TEST(SearchPlayerTest, TimeFactorReachesTheSearchTimer) {
  IdlePlayer player;
  player.setTimeFactor(2.5);  // never searched: only stored
  EXPECT_EQ(player.configuration().timeFactor, 2.5);
  player.makeSearcher();
  // Now that a timer exists, the setter has to update both the stored setting and the timer.
  player.setTimeFactor(1.0);
  EXPECT_EQ(player.configuration().timeFactor, 1.0);
  EXPECT_EQ(player.timer()->timeFactor(), 1.0);
}

// Positions by the stage of the game (the king-area progress (p0 + p1) / 8).
const char* const OPENING = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";  // 0
const char* const EARLY = "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b RB 1";       // 3
// WHITE's gold stays on 4a, where the shuffle moves of the table test need it.
const char* const MIDDLE = "ln1gkg1nl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b RB2S 1";    // 5
const char* const ENDGAME = "4k4/9/4P4/9/9/9/9/9/4K4 b 2R2B4G4S4N4L17P 1";                      // 23, WHITE's king 23

// Each row gives the seconds from timeControl and the two limits from assignTime; the standard
// limit is the seconds times 1000. With main time in use the maximum is five times the standard,
// as 38000 gives 190000, except where half the total is less: 270 seconds of 2000 would give
// 1350000, but 1000000 is expected. With 10 seconds left and a byoyomi of 30, both limits are
// 30000. The 1600-second MIDDLE rows show the reserve: 67 seconds at move 0, 135 at move 200 or
// with a byoyomi of 10.
TEST(TimeControlTest, Table) {
  struct Case {
    const char* name;
    const char* position;
    int moves;  // shuffle moves played before, each cycle returning to the
                // position
    int total, elapsed, byoyomi;
    int seconds;
    int64_t standardMs, maxMs;
  } cases[] = {
      {"byoyomi only", OPENING, 0, 0, 0, 30, 30, 30000, 30000},
      {"negative byoyomi counts as none", OPENING, 0, 0, 0, -5, 1, 1000, 1000},
      {"overspent without byoyomi", OPENING, 0, 600, 700, 0, 0, 0, 0},
      {"opening cap", OPENING, 0, 600, 0, 0, 10, 10000, 50000},
      {"reserve leaves at most one second", OPENING, 0, 241, 0, 0, 1, 1000, 5000},
      {"early cap", EARLY, 0, 1500, 0, 0, 38, 38000, 190000},
      {"middle game with the reserve", MIDDLE, 0, 1600, 0, 0, 67, 67000, 335000},
      {"reserve gone at move 240", MIDDLE, 240, 1600, 0, 0, 135, 135000, 675000},
      {"reserve small at move 200", MIDDLE, 200, 1600, 0, 0, 135, 135000, 675000},
      {"reserve with little time", MIDDLE, 0, 300, 0, 0, 1, 1000, 5000},
      {"byoyomi below the table", MIDDLE, 0, 1600, 0, 10, 135, 135000, 675000},
      {"byoyomi above the table", MIDDLE, 0, 1600, 0, 200, 200, 200000, 800000},
      {"byoyomi phase", MIDDLE, 0, 1600, 1590, 30, 30, 30000, 30000},
      {"endgame extension", ENDGAME, 0, 600, 0, 0, 60, 60000, 300000},
      {"endgame extension above the byoyomi", ENDGAME, 0, 600, 0, 100, 110, 110000, 300000},
      {"endgame extension never below the byoyomi", ENDGAME, 0, 600, 0, 200, 200, 200000, 300000},
      {"endgame with little of the clock left", ENDGAME, 0, 2000, 1300, 0, 30, 30000, 150000},
      {"endgame with the clock full", ENDGAME, 0, 2000, 0, 0, 270, 270000, 1000000},
  };
  IdlePlayer player;
  for (const Case& c : cases) {
    GameState game(test::fromSfen(c.position));
    // Shuffle the WHITE gold on 4a and the BLACK rook; every fourth move
    // restores the position.
    static const std::vector<std::string> shuffle = {"+2838HI", "-4142KI", "+3828HI", "-4241KI"};
    static const std::vector<std::string> endgameShuffle = {"+5958OU", "-5161OU", "+5859OU", "-6151OU"};
    for (int i = 0; i < c.moves; ++i) {
      // This compares pointers, not text, so a row has to name the ENDGAME constant; the same
      // position written out as a literal would get the wrong shuffle.
      const auto& cycle = c.position == ENDGAME ? endgameShuffle : shuffle;
      // Each move is read against the current position, so the cycle must run in order from its
      // first entry. Move counts in the table are multiples of 4 (200 and 240), which ends the
      // shuffle on the row's own position.
      game.playMove(test::csaMove(game.state(), cycle[i % 4]), 0);
    }
    // The position occurs a fourth time after 12 moves, and the verdict of playMove is ignored;
    // this makes sure the later moves were still played and counted.
    ASSERT_EQ(game.movesPlayed(), c.moves);
    EXPECT_EQ(SearchPlayer::timeControl(game, c.total, c.elapsed, c.byoyomi, 0), c.seconds) << c.name;
    EXPECT_EQ(player.timeControl(game, c.total, c.elapsed, c.byoyomi), c.seconds) << c.name;
    const TimeAssigned t = player.assignTime(game, c.total, c.elapsed, c.byoyomi);
    EXPECT_EQ(t.standard, c.standardMs) << c.name;
    EXPECT_EQ(t.max, c.maxMs) << c.name;
  }
}

TEST(TimeControlTest, NotesFollowTheTablesVerboseLevel) {
  GameState game(test::fromSfen(OPENING));
  IdlePlayer player;
  testing::internal::CaptureStderr();
  player.timeControl(game, 600, 0, 0);  // no table: silent
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  player.setVerbose(1);
  // The member function takes its level from the table, and makeTable copies it from config, hence
  // setVerbose before it.
  player.makeTable();
  testing::internal::CaptureStderr();
  EXPECT_EQ(player.timeControl(game, 600, 0, 0), 10);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  time control progress0 limit 10\n");
  testing::internal::CaptureStderr();
  // The static form has no table to ask, so the level is its last argument.
  SearchPlayer::timeControl(GameState(test::fromSfen(EARLY)), 1500, 0, 0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  time control progress4 limit 38\n");
  testing::internal::CaptureStderr();
  SearchPlayer::timeControl(GameState(test::fromSfen(ENDGAME)), 600, 0, 0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  time control endgame ext\n");
}

}  // namespace
}  // namespace kiv::game_playing
