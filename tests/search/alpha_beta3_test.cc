#include "search/alpha_beta3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "checkmate/mate_oracle.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "game_playing/search_player.h"
#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "search/alpha_beta2_test_util.h"
#include "search/mate_problems_util.h"
#include "search/search_rules_util.h"
#include "support/brute_force.h"
#include "support/legal_move.h"
#include "support/search_answer.h"
#include "support/record_games.h"

namespace kiv::search {
namespace {

constexpr int64_t NO_TIME = SearchTimerCommon::NO_TIME_LIMIT;
// Enough for every short mate of the tests, on any machine.
constexpr uint64_t MATE_NODES = 200000;

// Positions of the two records, `count` of each, spread over the game.
std::vector<state::NumEffectState> recordPositions(int count) {
  std::vector<state::NumEffectState> out;
  for (const test::RecordGame& g : test::recordGames(std::string(KIV_TEST_DATA) + "/record")) {
    state::SimpleState s = g.initial;
    const size_t every = std::max<size_t>(1, g.moves.size() / static_cast<size_t>(count + 1));
    for (size_t i = 0; i < g.moves.size() && i < every * static_cast<size_t>(count); ++i) {
      s.makeMove(g.moves[i]);
      if ((i + 1) % every == 0) out.emplace_back(s);
    }
  }
  return out;
}

class AlphaBeta3Test : public testing::Test {
 public:
  static void SetUpTestSuite() {
    test::setUpSearchData();
    eval::ml::OpenMidEndingEval::setUp();
  }

  struct Outcome {
    Move move = MOVE_INVALID;
    // The root's lower bound in the player's table, when one was stored.
    bool hasValue = false;
    int value = 0;
    double seconds = 0;
    uint64_t nodes = 0;
    AlphaBeta2Result result;
    std::string err;
  };

  // timerNodes is the timer's node limit, nodeLimit the deepening's.
  static Outcome search(const state::NumEffectState& s, int limit, int64_t standardMs = NO_TIME,
                        uint64_t timerNodes = SearchTimerCommon::NO_NODE_LIMIT,
                        uint64_t nodeLimit = SearchTimerCommon::NO_NODE_LIMIT, int verbose = 0) {
    checkmate::DualDfpn dfpn;
    SimpleHashTable table(1000, 0, verbose);
    CountRecorder recorder;
    AlphaBeta3 searcher(s, dfpn, &table, recorder);
    searcher.setNodeLimit(timerNodes);
    Outcome o;
    if (verbose) testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    o.move = searcher.searchIteratively(limit, standardMs, standardMs, nodeLimit, &o.result);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (verbose) o.err = testing::internal::GetCapturedStderr();
    // The answer is the move reported, and it replays with its line.
    if (o.result.filled) {
      EXPECT_EQ(o.result.move, o.move);
      EXPECT_TRUE(test::answerPlays(s, o.result));
    } else {
      EXPECT_TRUE(test::answerPlays(s, o.move, {}));
    }
    o.nodes = searcher.searchedNodes();
    if (const SimpleHashRecord* r = table.find(hash::HashKey(s)); r && r->hasLowerBound()) {
      o.hasValue = true;
      o.value = r->lowerBound;
    }
    return o;
  }

  // The answer, its line and the moves this search's table keeps along it
  // by the rules; a mate value of the main search (two per ply below the
  // largest) must end the line in that mate.
  static void expectByTheRules(const state::NumEffectState& s, Move move, const std::vector<Move>& pv, int value) {
    std::optional<Player> mateFor;
    if (std::abs(value) >= 199999998 - 2 * AlphaBeta3::MAX_PLY) mateFor = value > 0 ? BLACK : WHITE;
    const auto kept = [](const hash::HashKey& k) {
      return std::vector<Move>{AlphaBeta3::transpositionTable().find(k).bestMove};
    };
    test::expectSearchByTheRules(s, move, pv, kept, mateFor);
  }

  static bool isLegal(const state::NumEffectState& s, Move m) {
    MoveVector legal;
    move_generator::listLegalMoves(s, legal);
    return std::find(legal.begin(), legal.end(), m) != legal.end();
  }
};

TEST_F(AlphaBeta3Test, ShortMatesAreFoundWithAMateValue) {
  for (const test::MateProblem& p : test::shortMates()) {
    if (p.plies > 5) continue;
    SCOPED_TRACE(p.sfen);
    const state::NumEffectState s = test::withBothKings(p.sfen);
    // Checks keep the limit of a checking line, so some problems grow a
    // large tree: a node limit keeps the test short.
    const Outcome o = search(s, 100 * p.plies, NO_TIME, MATE_NODES);
    ASSERT_TRUE(isLegal(s, o.move)) << o.move;
    // Mate values lie within two per ply of the largest; this search may
    // prefer a longer mate of the same value, so the oracle gets room.
    ASSERT_TRUE(o.hasValue);
    EXPECT_GT(s.turn() == BLACK ? o.value : -o.value, 199999998 - 2 * AlphaBeta3::MAX_PLY);
    state::NumEffectState probe(s);
    EXPECT_TRUE(test::bruteMoveMates(probe, o.move, std::min(p.plies + 2, 5))) << record::usi::moveToString(o.move);
  }
}

TEST_F(AlphaBeta3Test, AMatedRootHasNoMoveAndStoresTheLoss) {
  // BLACK's king on 5i, mated by WHITE's gold on 5h, which the silver on 5g defends.
  const state::NumEffectState s(test::fromSfen("4k4/9/9/9/9/9/4s4/4g4/4K4 b - 1"));
  ASSERT_TRUE(s.inCheck(BLACK));
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  ASSERT_TRUE(legal.empty());
  const Outcome o = search(s, 200);
  EXPECT_EQ(o.move, MOVE_INVALID);
  const AlphaBeta3Table::Entry e = AlphaBeta3::transpositionTable().find(hash::HashKey(s));
  EXPECT_EQ(e.bestMove, MOVE_INVALID);
  EXPECT_EQ(e.value, -199999998);
  EXPECT_EQ(e.limit, 200);
  EXPECT_EQ(e.bound, AlphaBeta3Table::BOUND_EXACT);
  // A negative limit runs no iteration.
  EXPECT_EQ(search(state::NumEffectState(), -1).move, MOVE_INVALID);
}

TEST_F(AlphaBeta3Test, ASideWithoutALegalMoveHasLost) {
  // BLACK's king boxed in by a gold and a silver, nothing else to move.
  const state::NumEffectState root(test::fromSfen("9/8k/9/9/9/9/g8/2s6/K8 b p 1"));
  EXPECT_EQ(search(root, 400).move, MOVE_INVALID);
  EXPECT_EQ(AlphaBeta3::transpositionTable().find(hash::HashKey(root)).value, -199999998);
  // WHITE, in check by the pawn, has three king moves; taking the pawn wins.
  const state::NumEffectState before(test::fromSfen("8k/8P/9/9/9/9/g8/2s6/K8 w - 1"));
  for (int limit : {0, 400}) {
    const Outcome o = search(before, limit);
    EXPECT_EQ(record::usi::moveToUsi(o.move), "1a1b") << limit;
    ASSERT_TRUE(o.hasValue);
    EXPECT_LT(o.value, limit == 0 ? -90000000 : -(199999998 - 2 * AlphaBeta3::MAX_PLY)) << limit;
  }
}

TEST_F(AlphaBeta3Test, PlaysLegalMovesOfRealGamesWithinTheTime) {
  const std::vector<state::NumEffectState> positions = recordPositions(6);
  ASSERT_FALSE(positions.empty());
  for (const state::NumEffectState& s : positions) {
    SCOPED_TRACE(testing::Message() << s.simpleState());
    const Outcome o = search(s, 1200, 300);
    EXPECT_TRUE(isLegal(s, o.move)) << o.move;
    // The hard limit of 300 ms, read every 4096 evaluations; the margin
    // holds on a machine several times slower.
    EXPECT_LT(o.seconds, 2.0);
  }
}

// The search at the last node records: a node with no room for children
// takes its static value, so no path leaves the 64 records.
TEST_F(AlphaBeta3Test, PathsNeverLeaveTheNodeRecords) {
  const std::vector<state::NumEffectState> positions = recordPositions(1);
  // A position full of checks and captures as well.
  std::vector<state::NumEffectState> all(positions);
  all.emplace_back(test::fromSfen("l2g1k2l/3s2g2/p1np1pnpp/2p1p1s2/1r5P1/2P1P1P2/PPSPSP2P/2G3GR1/LN2K2NL b BPbp 1"));
  for (const state::NumEffectState& s : all) {
    for (int firstPly : {0, 62}) {
      SCOPED_TRACE(testing::Message() << s.simpleState() << " from ply " << firstPly);
      checkmate::DualDfpn dfpn;
      SimpleHashTable table(1000, 0, 0);
      CountRecorder recorder;
      AlphaBeta3 searcher(s, dfpn, &table, recorder);
      // Fresh statistics.
      searcher.searchIteratively(-1, NO_TIME, NO_TIME);
      const Move m = searcher.searchRoot(300, firstPly);
      EXPECT_TRUE(isLegal(s, m)) << m;
      EXPECT_LE(AlphaBeta3::deepestPly(), AlphaBeta3::MAX_PLY - 1);
      if (firstPly == 62) {
        EXPECT_EQ(AlphaBeta3::deepestPly(), AlphaBeta3::MAX_PLY - 1);
      }
    }
  }
}

// The answer and its line play from the root: the move is legal and so is
// every move of the line after it. In the first position WHITE's tokin on
// 1f is pinned to its king on 1h by the rook on 1c; the reply estimated
// after 2c3c was its capture of the pawn on 2g.
TEST_F(AlphaBeta3Test, TheLineAfterTheMovePlays) {
  {
    const state::NumEffectState s(
        test::fromSfen("3+l2+n2/K4P3/1gP2+pL+PR/3p2+p2/2G4+P1/n7+p/7P1/8k/1b2+n4 w RB2G3SL6Psnl3p 1"));
    const Outcome o = search(s, 200, NO_TIME, SearchTimerCommon::NO_NODE_LIMIT, 60000);
    ASSERT_TRUE(o.result.filled);
    EXPECT_TRUE(test::answerPlays(s, o.move, o.result.pv)) << o.move;
  }
  // Positions of random games, each search bounded by its nodes.
  int searched = 0;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const test::RecordGame game = test::randomGame(seed, 120);
    state::NumEffectState s(game.initial);
    for (size_t i = 0; i < game.moves.size(); ++i) {
      s.makeMove(game.moves[i]);
      if (i % 30 != 29) continue;
      if (!s.kingSquare(BLACK).isOnBoard() || !s.kingSquare(WHITE).isOnBoard()) continue;
      MoveVector legal;
      move_generator::listLegalMoves(s, legal);
      if (legal.empty()) continue;
      SCOPED_TRACE(testing::Message() << "seed " << seed << " ply " << i + 1 << "\n" << s);
      const Outcome o = search(s, 200, NO_TIME, 3000);
      ASSERT_TRUE(isLegal(s, o.move)) << o.move;
      EXPECT_TRUE(test::answerPlays(s, o.move, o.result.pv));
      ++searched;
    }
  }
  EXPECT_GT(searched, 8);
}

// Every legal move of BLACK lets WHITE drop its gold on 1h, defended by the
// silver on 2g, with 2h and 2i covered: the search still plays one of them.
TEST_F(AlphaBeta3Test, ALostPositionStillGetsALegalMove) {
  const state::NumEffectState s(test::fromSfen("k8/9/9/9/9/9/PPP3ns1/9/4G3K b g 1"));
  ASSERT_TRUE(test::bruteEveryMoveAllowsAMateInOne(test::BruteBoard(s.simpleState())));
  for (int limit : {0, 100, 300}) {
    const Outcome o = search(s, limit);
    EXPECT_TRUE(isLegal(s, o.move)) << limit << " " << o.move;
    ASSERT_TRUE(o.result.filled) << limit;
    EXPECT_EQ(o.result.move, o.move);
    EXPECT_TRUE(test::answerPlays(s, o.move, o.result.pv)) << limit;
    EXPECT_LT(o.result.value, 0) << limit;
  }
}

// A pawn drop that mates is no move. Here the search's first line after
// BLACK's 1f1e was WHITE's 1d2d and BLACK's P*2e, dropping the pawn in front
// of WHITE's king on 2d, which no piece may take and which has no square to
// go to: the value was BLACK's mate.
TEST_F(AlphaBeta3Test, NoLineOrValueRestsOnAPawnDropThatMates) {
  state::SimpleState game;
  record::usi::applyPosition(
      "startpos moves 9g9f 1a1b 2h6h 2b1a 4i4h 6a5b 5i4i 5b4b 9i9h 8c8d 6i5h 9c9d 3g3f 8b9b 1g1f 5a5b 4i3h 2c2d "
      "8h9i 1c1d 9h9g 4c4d 9f9e 4d4e 3h4i 4a5a 1i1h 5a6b 2g2f 1d1e 5h5i 9b7b 3i2h 5b4a 7i7h 4a3b 4i3i 2d2e 2f2e "
      "4e4f 3i3h 4b4a 7g7f 3b2c 2e2d 2c2d 9i7g 1a2b 4h4i 2b1a 7g9i 1b1c 8g8f 9a9b 1h1g 6c6d 6h4h 9b9c 4h6h 3a4b "
      "P*2c 4a5b 9i4d 4b3a 2c2b 4f4g 6h6i P*2c 4d5e 9d9e 7h8g 7a8b 8g9h 8b9a 3h3i 8d8e 2h2g 5b4c 5e4d 9a8b 3f3e "
      "6b5b 4d5e 7c7d 5i4h 7d7e 5e9i 7b6b 9i3c 2d1d P*4b 3a2b 6i7i 4c3c 2g2f B*5i",
      game);
  const state::NumEffectState s(game);
  for (int limit : {300, 400}) {
    SCOPED_TRACE(limit);
    const Outcome o = search(s, limit);
    ASSERT_TRUE(o.result.filled);
    ASSERT_TRUE(o.hasValue);
    expectByTheRules(s, o.move, o.result.pv, o.value);
  }
}

hash::HashKey keyOf(uint32_t signature, uint32_t other) {
  hash::HashKey k;
  k.setWord(0, other);
  k.setWord(4, signature);
  return k;
}

TEST_F(AlphaBeta3Test, TheTableIsBoundedAndGivesUpItsShallowestEntry) {
  // One bucket of four entries.
  AlphaBeta3Table one(0);
  const int limits[] = {1000, 100, 900, 800};
  for (int i = 0; i < 4; ++i) one.store(keyOf(7, i), {MOVE_INVALID, i, limits[i], AlphaBeta3Table::BOUND_EXACT});
  EXPECT_EQ(one.size(), 4u);
  one.store(keyOf(7, 4), {MOVE_INVALID, 4, 200, AlphaBeta3Table::BOUND_FAIL_LOW});
  EXPECT_EQ(one.size(), 4u);
  EXPECT_EQ(one.find(keyOf(7, 1)).limit, AlphaBeta3Table::NO_LIMIT);  // limit 100 gave way
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(one.find(keyOf(7, i)).value, i);
  one.store(keyOf(7, 5), {MOVE_INVALID, 5, 50, AlphaBeta3Table::BOUND_EXACT});
  EXPECT_EQ(one.find(keyOf(7, 4)).limit, AlphaBeta3Table::NO_LIMIT);  // then limit 200
  EXPECT_EQ(one.find(keyOf(7, 5)).value, 5);
  // A stored key is overwritten in place.
  one.store(keyOf(7, 0), {MOVE_INVALID, 42, 1200, AlphaBeta3Table::BOUND_FAIL_HIGH});
  EXPECT_EQ(one.size(), 4u);
  EXPECT_EQ(one.find(keyOf(7, 0)).value, 42);
  EXPECT_EQ(one.hits, 6);
  EXPECT_EQ(one.misses, 2);
  one.clear();
  EXPECT_EQ(one.size(), 0u);
  EXPECT_EQ(one.hits + one.misses, 0);

  // Many keys: the size stays within the capacity and the last store is found.
  AlphaBeta3Table t(4);
  std::mt19937 random(29);
  for (int i = 0; i < 5000; ++i) {
    const hash::HashKey k = keyOf(random(), random());
    t.store(k, {MOVE_INVALID, i, static_cast<int>(random() % 2000), AlphaBeta3Table::BOUND_EXACT});
    ASSERT_EQ(t.find(k).value, i);
    ASSERT_LE(t.size(), t.capacity());
  }
  EXPECT_EQ(t.size(), t.capacity());
}

TEST_F(AlphaBeta3Test, AStopBeforeTheSearchStillHoldsAndALegalMoveIsPlayed) {
  for (const state::NumEffectState& s : recordPositions(2)) {
    SCOPED_TRACE(testing::Message() << s.simpleState());
    checkmate::DualDfpn dfpn;
    SimpleHashTable table(1000, 0, 0);
    CountRecorder recorder;
    AlphaBeta3 searcher(s, dfpn, &table, recorder);
    searcher.stopNow();
    AlphaBeta2Result result;
    const Move m = searcher.searchIteratively(5000, NO_TIME, NO_TIME, SearchTimerCommon::NO_NODE_LIMIT, &result);
    // The first node saw the stop: no iteration ended, the first legal
    // move of the root's order is played.
    EXPECT_LE(searcher.searchedNodes(), 1u);
    EXPECT_TRUE(isLegal(s, m)) << m;
    EXPECT_FALSE(result.filled);
  }
}

TEST_F(AlphaBeta3Test, NodeLimitsEndTheSearch) {
  int tried = 0;
  for (const state::NumEffectState& s : recordPositions(2)) {
    SCOPED_TRACE(testing::Message() << s.simpleState());
    const Outcome full = search(s, 300);
    // Positions whose search is long enough to be cut.
    if (full.nodes < 10000) continue;
    ++tried;
    // The deepening stops once four times its alpha-beta nodes pass the limit.
    const Outcome deepening = search(s, 300, NO_TIME, SearchTimerCommon::NO_NODE_LIMIT, full.nodes / 8, 2);

    EXPECT_NE(deepening.err.find("node count stop\n"), std::string::npos) << deepening.err;
    EXPECT_LT(deepening.nodes, full.nodes);
    EXPECT_TRUE(isLegal(s, deepening.move)) << deepening.move;
    // The timer's limit ends the search within the 4096 evaluations of its test.
    const uint64_t limit = full.nodes / 3;
    const Outcome timer = search(s, 300, NO_TIME, limit);

    EXPECT_LE(timer.nodes, limit + 8192);
    EXPECT_GT(timer.nodes, limit);
    EXPECT_TRUE(isLegal(s, timer.move)) << timer.move;
  }
  EXPECT_GT(tried, 0);
}

TEST_F(AlphaBeta3Test, TheResultHoldsTheValueAndLineOfTheLastIteration) {
  const int pawn = eval::ml::OpenMidEndingEval::captureValue(newPtypeO(WHITE, PAWN));
  for (const state::NumEffectState& s : recordPositions(2)) {
    SCOPED_TRACE(testing::Message() << s.simpleState());
    const Outcome o = search(s, 300);
    ASSERT_TRUE(o.result.filled);
    EXPECT_EQ(o.result.move, o.move);
    // The root's value in hundredths of a pawn, as the table holds it.
    ASSERT_TRUE(o.hasValue);
    EXPECT_EQ(o.result.value, static_cast<int>(200.0L * o.value / pawn));
    // The line goes on after the move and replays legally.
    EXPECT_FALSE(o.result.pv.empty());
    EXPECT_TRUE(test::answerPlays(s, o.move, o.result.pv));
  }
  // The players' result type gets the same.
  const state::NumEffectState s = recordPositions(1).front();
  checkmate::DualDfpn dfpn;
  SimpleHashTable table(1000, 0, 0);
  CountRecorder recorder;
  AlphaBeta3 searcher(s, dfpn, &table, recorder);
  game_playing::SearchResult r;
  const Move m = searcher.searchIteratively(300, 200, 300, ~0ull, game_playing::TimeAssigned{NO_TIME, NO_TIME}, &r);
  const Outcome o = search(s, 300);
  EXPECT_EQ(r.move, m);
  EXPECT_EQ(r.value, o.result.value);
  EXPECT_EQ(r.pv, o.result.pv);
}

}  // namespace
}  // namespace kiv::search
