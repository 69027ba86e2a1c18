/*
 * Checks how SearchPlayer::setPV turns the results of earlier searches into best-move records of a
 * fresh hash table. The fixture plays a four-move game, resultAt builds the result a search could
 * have left at one of its positions, and the tests put such results into the ring before calling
 * setPV. What was seeded is read back by looking up the keys of the game's hash history, where
 * index k is the position after k moves. Failures are recognised by the text captured from stderr
 * together with the number of records in the table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_playing/game_state.h"
#include "game_playing/search_player.h"
#include "game_test_util.h"
#include "search_players_test_util.h"

namespace kiv::game_playing {
namespace {

// A game of four moves; ring slots hold results at positions 0 to 3.
class SetPvTest : public testing::Test {
 protected:
  SetPvTest() : game(state::SimpleState(state::HIRATE)) {
    moves = test::playCsa(game, {"+7776FU", "-3334FU", "+2726FU", "-8384FU"});
  }
  // The first text of the line becomes r.move and the rest becomes r.pv, so the line must not be
  // empty. The key is taken before r.move is played, which ties the result to the position where
  // the choice was made.
  SearchResult resultAt(int k, const std::vector<std::string>& line) {
    // The walked position k, the first move of the line chosen there.
    state::NumEffectState s(game.initialState());
    for (int i = 0; i < k; ++i) s.makeMove(moves[i]);
    SearchResult r;
    r.key = hash::HashKey(s);
    r.move = test::csaMove(s, line[0]);
    s.makeMove(r.move);
    for (size_t i = 1; i < line.size(); ++i) {
      const Move m = line[i] == "PASS" ? Move::PASS(s.turn()) : test::csaMove(s, line[i]);
      r.pv.push_back(m);
      // A move that is not valid here stays in r.pv but is not played, so a corrupt line can be
      // built on purpose and the state stays usable for reading the next text.
      if (m.isPass())
        s.makeMovePass();
      else if (s.checkMoveValidity(m, false))
        s.makeMove(m);
    }
    return r;
  }
  GameState game;
  std::vector<Move> moves;
  SearchPlayer::PreviousResults ring;
};

// After four moves BLACK is to move, so the result chosen at position 2 is the one that counts.
// Its move 2726 was also played in the game, which puts pv[0] at position 3 and pv[1] at position
// 4, the current one.
TEST_F(SetPvTest, ReplaysResultsOnTheGamesPathForTheSideToMove) {
  ring[2] = resultAt(2, {"+2726FU", "-8384FU", "+2625FU"});
  ring[1] = resultAt(1, {"-3334FU", "+2726FU"});             // WHITE to move there: skipped
  ring[0] = resultAt(2, {"+2726FU", "-8384FU", "+5968OU"});  // key of another position: skipped
  search::SimpleHashTable table(10000);
  SearchPlayer::setPV(ring, game, table);
  const auto& keys = game.hashHistory();
  const search::SimpleHashRecord* afterMove = table.find(keys[3]);
  ASSERT_NE(afterMove, nullptr);
  EXPECT_EQ(afterMove->bestMove().move, ring[2].pv[0]);
  EXPECT_EQ(afterMove->bestMove().logProb, 100);
  EXPECT_EQ(afterMove->qrecord.moves[0], ring[2].pv[0]);
  const search::SimpleHashRecord* current = table.find(keys[4]);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->bestMove().move, ring[2].pv[1]);
  // Best moves only: no bounds.
  EXPECT_FALSE(current->hasLowerBound());
  EXPECT_FALSE(current->hasUpperBound());
  // Two records for positions 3 and 4: position 2, where ring[2].move itself was chosen, gets
  // none.
  EXPECT_EQ(table.size(), 2u);
}

TEST_F(SetPvTest, CorruptPvSeedsTheMovesBeforeTheBadOne) {
  ring[2] = resultAt(2, {"+2726FU", "-8384FU", "-4132KI"});  // BLACK to move: not BLACK's move
  search::SimpleHashTable table(10000);
  testing::internal::CaptureStderr();
  SearchPlayer::setPV(ring, game, table);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("setPV failed (corrupt pv) 1 "), std::string::npos) << err;
  EXPECT_EQ(table.size(), 1u);
  ASSERT_NE(table.find(game.hashHistory()[3]), nullptr);
}

// A move that leaves its own king attacked is no move of the line: BLACK's
// gold on 5h is pinned by WHITE's rook on 5c. What comes before it is seeded.
TEST(SetPv, AMoveThatExposesItsKingEndsTheLine) {
  struct Case {
    const char* move;
    std::vector<std::string> pv;
    const char* message;
    size_t seeded;
  };
  // In the first case the gold's move is pv[1], so the record for pv[0] is already stored. In the
  // second it is the chosen move itself, so nothing is seeded.
  const Case cases[] = {{"+9796FU", {"-1314FU", "+5848KI"}, "setPV failed (corrupt pv) 1 ", 1},
                        {"+5848KI", {"-1314FU"}, "setPV failed (corrupt pv) ", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    GameState game(test::fromSfen("k8/9/4r3p/9/9/9/P8/4G4/4K4 b - 1"));
    test::playCsa(game, {"+9796FU", "-1314FU"});
    state::NumEffectState s(game.initialState());
    SearchPlayer::PreviousResults ring;
    SearchResult& r = ring[0];
    r.key = hash::HashKey(s);
    r.move = test::csaMove(s.simpleState(), c.move);
    for (const std::string& text : c.pv) {
      // Each text is read in the position before it, so the preceding move is played first. The
      // last move of the line is therefore never played on s.
      s.makeMove(r.pv.empty() ? r.move : r.pv.back());
      r.pv.push_back(test::csaMove(s.simpleState(), text));
    }
    search::SimpleHashTable table(10000);
    testing::internal::CaptureStderr();
    SearchPlayer::setPV(ring, game, table);
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start of the text, leaving the rest of the message
    // open.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    EXPECT_EQ(table.size(), c.seeded);
  }
}

// The ring keeps its default results here, so the failure comes from the game's own moves and not
// from a stored line.
TEST_F(SetPvTest, GameWithAPassEndsTheWalk) {
  game.playMove(Move::PASS(BLACK), 0);
  game.playMove(test::csaMove(game.state(), "-8485FU"), 0);
  search::SimpleHashTable table(10000);
  testing::internal::CaptureStderr();
  SearchPlayer::setPV(ring, game, table);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("setPV failed 2 ", 0), 0u) << err;
  EXPECT_EQ(table.size(), 0u);
}

// Both counts above zero show that seeding began and then met the limit of the table, without an
// exception reaching the caller.
TEST_F(SetPvTest, FullTableEndsTheReplayQuietly) {
  ring[2] = resultAt(2, {"+2726FU", "-8384FU", "+2625FU", "-8485FU", "+6978KI", "-4132KI", "+2524FU", "-2324FU",
                         "+2824HI", "-8586FU", "+8786FU", "-8286HI", "+2434HI", "-2233KA", "+3436HI"});
  ASSERT_EQ(ring[2].pv.size(), 14u);
  search::SimpleHashTable table(16);
  EXPECT_NO_THROW(SearchPlayer::setPV(ring, game, table));
  EXPECT_GT(table.size(), 0u);
  EXPECT_GT(table.tableFull(), 0u);
}

TEST_F(SetPvTest, GameWithoutMovesReturnsAtOnce) {
  GameState empty(state::SimpleState(state::HIRATE));
  // The key does match the starting position, so the table stays empty for want of moves and not
  // because the result belongs elsewhere.
  ring[0] = resultAt(0, {"+7776FU", "-3334FU"});
  search::SimpleHashTable table(10000);
  SearchPlayer::setPV(ring, empty, table);
  EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace kiv::game_playing
