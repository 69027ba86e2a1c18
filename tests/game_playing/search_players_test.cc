#include "game_playing/search_players.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>

#include <unistd.h>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/entering_king.h"
#include "game_playing/game_state.h"
#include "misc/config.h"
#include "progress/new_progress.h"
#include "game_test_util.h"
#include "search_players_test_util.h"
#include "misc/config.h"
#include "move_generator/legal_moves.h"
#include "search/alpha_beta3.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/usi.h"
#include "search/move_generator.h"
#include "support/brute_force.h"
#include "search/search_timer.h"
#include "support/legal_move.h"
#include "support/placed_position.h"
#include "support/record_games.h"
#include "search/search_rules_util.h"
#include "search/claim_games.h"
#include "support/claimed_outcome.h"

namespace kiv::game_playing {
namespace {

using Clock = std::chrono::steady_clock;

class SearchPlayersTest : public testing::Test {
 public:
  static void SetUpTestSuite() {
    test::setUpSearchData();
    learnedReady = eval::ml::OpenMidEndingEval::setUp();
  }
  static inline bool learnedReady = false;

  // The game of a record file played up to `plies` moves.
  static std::unique_ptr<GameState> recordGame(const std::string& file, int plies) {
    return test::recordGameState(file, plies);
  }

  static bool isLegal(const GameState& game, Move m) { return test::isLegalMove(game.state(), m); }

  // A short search on positions of two real games: a legal move within the maximum time.
  static void expectLegalMovesInTime(SearchPlayer& player) {
    // A shallow first iteration, so that even a slow build completes one.
    player.setDepthLimit(1000, 200, 200);
    for (const auto& [file, plies] : {std::pair{"floodgate-2017.csa", 30}, std::pair{"wcsc31.csa", 60},
                                      std::pair{"floodgate-2017.csa", 0}}) {
      SCOPED_TRACE(std::string(file) + " " + std::to_string(plies));
      const auto game = recordGame(file, plies);
      const auto start = Clock::now();
      const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{200, 400});
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      EXPECT_TRUE(isLegal(*game, r.move)) << r.move;
      // Within the maximum of 400 ms, with a margin for a machine several times slower.
      EXPECT_LT(ms, 3000);
      EXPECT_EQ(r.key, hash::HashKey(game->state()));
      // The result went into the ring at the slot of the moves played.
      EXPECT_EQ(player.previousSearchResults()[static_cast<size_t>(game->movesPlayed()) % 8].move, r.move);
      EXPECT_NE(player.table(), nullptr);
    }
  }
};

TEST_F(SearchPlayersTest, ProgressPlayerPlaysLegalMovesInTime) {
  AlphaBeta2ProgressEvalPlayer player;
  player.setTableLimit(100000, 0);
  expectLegalMovesInTime(player);
}

TEST_F(SearchPlayersTest, LearnedPlayerPlaysLegalMovesInTime) {
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  AlphaBeta2OpenMidEndingEvalPlayer player;
  player.setTableLimit(100000, 0);
  expectLegalMovesInTime(player);
}

TEST_F(SearchPlayersTest, AlphaBeta3PlayerPlaysLegalMovesInTime) {
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  AlphaBeta3OpenMidEndingEvalPlayer player;
  player.setTableLimit(100000, 0);
  expectLegalMovesInTime(player);
}

// Short budgets, from nothing left after the set-up to 50 ms, on positions
// of the real games, with tables from none to ample: a legal move every
// time, since every position here has one.
void expectLegalMovesForShortBudgets(SearchPlayer& player, unsigned seed) {
  std::vector<std::unique_ptr<GameState>> games;
  for (const test::RecordGame& g : test::recordGames(std::string(KIV_TEST_DATA) + "/record"))
    for (size_t plies : {size_t{0}, g.moves.size() / 3, g.moves.size() / 2, g.moves.size() - 8}) {
      auto game = std::make_unique<GameState>(g.initial);
      for (size_t i = 0; i < plies; ++i) game->playMove(g.moves[i]);
      games.push_back(std::move(game));
    }
  std::mt19937 random(seed);
  const int tableSizes[] = {0, 1, 500, 100000};
  testing::internal::CaptureStderr();
  for (int i = 0; i < 12; ++i) {
    const GameState& game = *games[static_cast<size_t>(i) % games.size()];
    const int64_t ms = i < 2 ? i : static_cast<int64_t>(random() % 51);
    const int tableSize = tableSizes[random() % 4];
    player.setTableLimit(tableSize, 0);
    const SearchResult r = test::searchReplayed(player, game, TimeAssigned{ms, ms});
    EXPECT_TRUE(test::isLegalMove(game.state(), r.move))
        << r.move << " after " << game.movesPlayed() << " moves in " << ms << " ms, table " << tableSize;
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(SearchPlayersTest, EveryPlayerAnswersShortBudgetsWithALegalMove) {
  AlphaBeta2ProgressEvalPlayer progress;
  expectLegalMovesForShortBudgets(progress, 1);
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  AlphaBeta2OpenMidEndingEvalPlayer learned;
  expectLegalMovesForShortBudgets(learned, 2);
  AlphaBeta3OpenMidEndingEvalPlayer simpler;
  expectLegalMovesForShortBudgets(simpler, 3);
}

using test::Threads;

// A player whose search object's limits a test reads.
template <class P>
struct LimitsProbe : P {
  search::SearchTimer::Limits searchLimits() const { return this->searcher->limits(); }
};

// Searches with no time limit, bounded by nodes alone, on one thread: the
// set-up's milliseconds (a fresh player makes its large table then) leave
// no limit as none, and two such searches count exactly the same nodes,
// checkmate nodes included, and give the same answer. The side to move is
// in check, so that the budgets after the move loops (which the time left
// caps, when there is a limit) are large from the first ply on.
template <class P>
void expectNodeBoundedSearchesWithoutTimeRepeatExactly() {
  constexpr int64_t NONE = search::SearchTimerCommon::NO_TIME_LIMIT;
  Threads one(1);
  const auto game = test::recordGameState("floodgate-2017.csa", 165);
  ASSERT_TRUE(game->state().inCheck());
  struct Counts {
    uint64_t nodes, quiescence, checkmate;
    SearchResult result;
  };
  std::vector<Counts> runs;
  for (int run = 0; run < 2; ++run) {
    LimitsProbe<P> player;
    player.setTableLimit(1000000, 0);
    player.setDepthLimit(400, 400, 200);
    player.setNodeLimit(2000);
    auto owned = std::make_unique<search::CountRecorder>();
    const search::CountRecorder& recorder = *owned;
    player.setRecorder(std::move(owned));
    testing::internal::CaptureStderr();
    const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{NONE, NONE});
    testing::internal::GetCapturedStderr();
    const search::SearchTimer::Limits limits = player.searchLimits();
    EXPECT_EQ(limits.standardLimit, NONE);
    EXPECT_EQ(limits.hardLimit, NONE);
    EXPECT_TRUE(test::isLegalMove(game->state(), r.move)) << r.move;
    runs.push_back({recorder.nodeCount(), recorder.quiescenceCount(), recorder.checkmateCount(), r});
  }
  EXPECT_GT(runs[0].checkmate, 0u);
  EXPECT_EQ(runs[0].nodes, runs[1].nodes);
  EXPECT_EQ(runs[0].quiescence, runs[1].quiescence);
  EXPECT_EQ(runs[0].checkmate, runs[1].checkmate);
  EXPECT_EQ(runs[0].result.move, runs[1].result.move);
  EXPECT_EQ(runs[0].result.value, runs[1].result.value);
  EXPECT_EQ(runs[0].result.pv, runs[1].result.pv);
}

TEST_F(SearchPlayersTest, NodeBoundedSearchesWithoutTimeRepeatExactly) {
  expectNodeBoundedSearchesWithoutTimeRepeatExactly<AlphaBeta2ProgressEvalPlayer>();
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  expectNodeBoundedSearchesWithoutTimeRepeatExactly<AlphaBeta2OpenMidEndingEvalPlayer>();
}

// Random endgames, of either colour, in which one side holds a pawn it could
// drop in front of the other king to mate, were such a drop allowed; either
// side is to move, and neither king stands in check.
std::vector<state::SimpleState> pawnDropMateTemptations(unsigned seed, size_t count) {
  std::mt19937 random(seed);
  const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto near = [&](int v, int d) { return std::clamp(v + uniform(-d, d), 1, 9); };
  const Ptype attackers[] = {GOLD, SILVER, KNIGHT, LANCE, BISHOP, ROOK, PPAWN, PBISHOP, PROOK};
  const Ptype defenders[] = {GOLD, SILVER, PAWN, KNIGHT, LANCE};
  const Ptype inHand[] = {PAWN, GOLD, SILVER, KNIGHT, BISHOP};
  std::vector<state::SimpleState> out;
  while (out.size() < count) {
    const Player attacker = uniform(0, 1) ? BLACK : WHITE, defender = alt(attacker);
    const auto rank = [](Player p, int fromOwnSide) { return p == BLACK ? 10 - fromOwnSide : fromOwnSide; };
    const int kx = uniform(1, 9), ky = rank(defender, uniform(1, 2));
    std::vector<test::Placed> pieces{{defender, KING, kx, ky}, {attacker, KING, uniform(1, 9), rank(attacker, 1)}};
    for (int n = uniform(1, 3); n > 0; --n)
      pieces.push_back({attacker, attackers[uniform(0, 8)], near(kx, 2), near(ky, 2)});
    for (int n = uniform(0, 2); n > 0; --n)
      pieces.push_back({defender, defenders[uniform(0, 4)], near(kx, 1), near(ky, 1)});
    for (int n = uniform(1, 2); n > 0; --n) pieces.push_back({attacker, PAWN, 0, 0});
    for (int n = uniform(0, 2); n > 0; --n)
      pieces.push_back({uniform(0, 1) ? attacker : defender, inHand[uniform(0, 4)], 0, 0});
    // Pieces there are, each on a square of its own where it may stand, one
    // unpromoted pawn a file.
    int kinds[16] = {};
    bool fits = true;
    for (size_t i = 0; i < pieces.size() && fits; ++i) {
      const test::Placed& p = pieces[i];
      fits = ++kinds[unpromote(p.ptype)] <= (unpromote(p.ptype) == PAWN ? 18 : isMajor(p.ptype) ? 2 : 4);
      const int ahead = p.owner == BLACK ? p.y : 10 - p.y;
      if (p.x != 0 && ((p.ptype == PAWN || p.ptype == LANCE) ? ahead < 2 : p.ptype == KNIGHT ? ahead < 3 : false))
        fits = false;
      for (size_t j = 0; j < i && fits; ++j)
        if (p.x != 0 && p.x == pieces[j].x &&
            (p.y == pieces[j].y || (p.ptype == PAWN && pieces[j].ptype == PAWN && p.owner == pieces[j].owner)))
          fits = false;
    }
    if (!fits) continue;
    state::SimpleState s = test::placedPosition(pieces, attacker);
    const state::NumEffectState e(s);
    if (e.inCheck(BLACK) || e.inCheck(WHITE)) continue;
    // A pawn drop that every rule but the pawn-drop-mate rule allows, and that rule forbids.
    const test::BruteBoard b(s);
    std::vector<Move> pseudo;
    test::brutePseudoMoves(b, pseudo);
    const bool tempting = std::any_of(pseudo.begin(), pseudo.end(), [&](Move m) {
      return m.isDrop() && m.ptype() == PAWN && test::bruteIsLegalIgnoringDropMate(b, m) && !test::bruteIsLegal(b, m);
    });
    if (!tempting) continue;
    if (uniform(0, 1)) s.setTurn(defender);
    if (test::bruteLegalMoves(s).empty()) continue;
    out.push_back(s);
  }
  return out;
}

// Searches bounded by depth and nodes on such positions, one thread: the
// answer, the line after it and every move the player's table keeps along
// the line (best move and the quiescence search's first) are legal by the
// slow rules of the tests, which forbid the mating pawn drop on their own.
template <class P>
void expectLinesAndTablesByTheRules(const std::vector<state::SimpleState>& positions, int limit) {
  Threads one(1);
  for (const state::SimpleState& start : positions) {
    const GameState game(start);
    SCOPED_TRACE(testing::Message() << typeid(P).name() << " limit " << limit << "\n"
                                    << game.state().simpleState());
    P player;
    player.setTableLimit(100000, 0);
    player.setDepthLimit(limit, 200, 200);
    player.setNodeLimit(100000);
    player.setNodeCountHardLimit(400000);
    testing::internal::CaptureStderr();
    const SearchResult r =
        test::searchReplayed(player, game, TimeAssigned{search::SearchTimerCommon::NO_TIME_LIMIT,
                                                        search::SearchTimerCommon::NO_TIME_LIMIT});
    testing::internal::GetCapturedStderr();
    // A resignation has no line.
    if (r.move == MOVE_INVALID) continue;
    const search::SimpleHashTable& table = *player.table();
    test::expectSearchByTheRules(game.state(), r.move, r.pv, [&](const hash::HashKey& key) {
      const search::SimpleHashRecord* record = table.find(key);
      std::vector<Move> moves;
      if (record) moves = {record->bestMove().move, record->qrecord.bestMove()};
      if constexpr (std::is_same_v<P, AlphaBeta3OpenMidEndingEvalPlayer>)
        moves.push_back(search::AlphaBeta3::transpositionTable().find(key).bestMove);
      return moves;
    });
  }
}

TEST_F(SearchPlayersTest, LinesAndTableMovesAreLegalWherePawnDropsWouldMate) {
  const std::vector<state::SimpleState> positions = pawnDropMateTemptations(58, 16);
  expectLinesAndTablesByTheRules<AlphaBeta2ProgressEvalPlayer>(positions, 800);
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  expectLinesAndTablesByTheRules<AlphaBeta2OpenMidEndingEvalPlayer>(positions, 800);
  expectLinesAndTablesByTheRules<AlphaBeta3OpenMidEndingEvalPlayer>(positions, 500);
}

// A game and the verdict of playing `move` in it, by the game's own
// repetition record.
Sennichite verdictOf(const GameState& game, Move move) { return game.clone()->playMove(move, 0); }

// Searches of one thread bounded by depth alone, each deepening in steps of
// 100 as the players do for short times.
template <class P>
SearchResult searchToDepth(const GameState& game, int limit) {
  Threads one(1);
  P player;
  player.setTableLimit(1000000, 0);
  player.setDepthLimit(limit, 600, 100);
  testing::internal::CaptureStderr();
  const SearchResult r = test::searchReplayed(
      player, game, TimeAssigned{search::SearchTimerCommon::NO_TIME_LIMIT, search::SearchTimerCommon::NO_TIME_LIMIT});
  testing::internal::GetCapturedStderr();
  return r;
}

// A move that makes a position of the game occur for the fourth time ends the
// game in a draw and is worth a draw: never a win, and, when the player
// plays it, the value the player gives a repetition, a pawn (100) off the
// side to move for each earlier occurrence of the position.
template <class P>
void expectDrawsValuedAsDraws() {
  struct Case {
    const char* position;
    const char* drawingMove;
    bool takesTheDraw;
  };
  const Case cases[] = {
      // BLACK, a bishop up from a handicap start, walks its king between 2e
      // and 1e and WHITE its king between 2b and 1b: 2e1e draws.
      {"sfen lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1 moves 9a9b 1g1f 8c8d 5i6h 4a4b 3g3f "
       "5a4a 6h5h 4a3b 5h4h 3b2b 4h3g 2b1b 3g2f 1b2b 2f1e 2b1b 1e2e 1b2b 2e1e 2b1b 1e2e 1b2b 2e1e 2b1b 1e2e 1b2b",
       "+2515OU", false},
      // BLACK's bare king against WHITE's with a rook in hand: 5i5h draws,
      // better than anything else.
      {"sfen 4k4/9/9/9/9/9/9/9/4K4 b r 1 moves 5i5h 5a5b 5h5i 5b5a 5i5h 5a5b 5h5i 5b5a 5i5h 5a5b 5h5i 5b5a",
       "+5958OU", true},
  };
  for (const Case& c : cases) {
    state::SimpleState start;
    MoveVector moves;
    record::usi::parsePosition(c.position, start, moves);
    GameState game(start);
    for (Move m : moves) game.playMove(m, 0);
    ASSERT_EQ(game.state().turn(), BLACK);
    ASSERT_TRUE(verdictOf(game, test::csaMove(game.state(), c.drawingMove)).isDraw()) << c.position;
    for (int limit : {600, 800, 1000}) {
      SCOPED_TRACE(testing::Message() << typeid(P).name() << " limit " << limit << " " << c.position);
      const SearchResult r = searchToDepth<P>(game, limit);
      ASSERT_TRUE(test::isLegalMove(game.state(), r.move)) << r.move;
      const Sennichite verdict = verdictOf(game, r.move);
      ASSERT_TRUE(verdict.isNormal() || verdict.isDraw()) << r.move;
      if (c.takesTheDraw) {
        EXPECT_TRUE(verdict.isDraw()) << record::usi::moveToString(r.move) << " " << r.value;
      }
      if (verdict.isDraw()) {
        EXPECT_EQ(r.value, -300) << record::usi::moveToString(r.move) << " draws";
      }
    }
  }
}

TEST_F(SearchPlayersTest, AMoveThatEndsTheGameInADrawIsValuedAsADraw) {
  expectDrawsValuedAsDraws<AlphaBeta2ProgressEvalPlayer>();
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  expectDrawsValuedAsDraws<AlphaBeta2OpenMidEndingEvalPlayer>();
}

// BLACK has checked WHITE's king with its rook from 1i and 2i in turn three
// times round: checking from 1i once more repeats the position a fourth time
// with every BLACK move a check, which loses. BLACK, a rook against
// everything in WHITE's hand, would gladly draw; the players do not check
// into the loss.
template <class P>
void expectNoPerpetualCheckIntoALoss() {
  GameState game(test::fromSfen(test::perpetualCheckStart()));
  for (int i = 0; i < 12; ++i) game.playMove(test::csaMove(game.state(), test::perpetualCheckCycle()[i % 4]), 0);
  ASSERT_EQ(verdictOf(game, test::csaMove(game.state(), "+2919HI")), Sennichite::WHITE_WINS());
  for (int limit : {600, 1000}) {
    SCOPED_TRACE(testing::Message() << typeid(P).name() << " limit " << limit);
    const SearchResult r = searchToDepth<P>(game, limit);
    // Resigning avoids it as well.
    if (r.move == MOVE_INVALID) continue;
    ASSERT_TRUE(test::isLegalMove(game.state(), r.move)) << r.move;
    EXPECT_NE(verdictOf(game, r.move), Sennichite::WHITE_WINS()) << record::usi::moveToString(r.move);
  }
}

TEST_F(SearchPlayersTest, NoPlayerChecksIntoALosingRepetition) {
  expectNoPerpetualCheckIntoALoss<AlphaBeta2ProgressEvalPlayer>();
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  expectNoPerpetualCheckIntoALoss<AlphaBeta2OpenMidEndingEvalPlayer>();
}

TEST_F(SearchPlayersTest, PawnValueIsSignedForTheSideToMove) {
  EXPECT_EQ(AlphaBeta2ProgressEvalPlayer::pawnValue(BLACK), std::abs(eval::ProgressEval::captureValue(newPtypeO(BLACK, PAWN))) / 2);
  EXPECT_GT(AlphaBeta2ProgressEvalPlayer::pawnValue(BLACK), 0);
  EXPECT_EQ(AlphaBeta2ProgressEvalPlayer::pawnValue(WHITE), -AlphaBeta2ProgressEvalPlayer::pawnValue(BLACK));
  EXPECT_EQ(AlphaBeta2OpenMidEndingEvalPlayer::pawnValue(WHITE), -AlphaBeta2OpenMidEndingEvalPlayer::pawnValue(BLACK));
}

TEST_F(SearchPlayersTest, StopBeforeSearchMeansNoSearchEver) {
  AlphaBeta2ProgressEvalPlayer player;
  const auto game = recordGame("floodgate-2017.csa", 20);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(player.stopSearchNow());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("SearchPlayer not searching "), std::string::npos);
  for (int i = 0; i < 2; ++i) {
    const SearchResult r = test::chooseReplayed(player, *game, 600, 0, 0);
    EXPECT_EQ(r.move, MOVE_INVALID);
    EXPECT_EQ(r.value, 0);
    EXPECT_TRUE(r.pv.empty());
    EXPECT_EQ(r.key, hash::HashKey(game->state()));
    EXPECT_FALSE(player.isSearching());
  }
  for (const SearchResult& r : player.previousSearchResults()) EXPECT_EQ(r.move, MOVE_INVALID);
}

// A stop from another thread ends a search of a minute promptly (the
// margin holds on a machine several times slower).
void expectStopFromAnotherThreadEndsTheSearchQuickly(SearchPlayer& player) {
  player.setTableLimit(200000, 0);
  const auto game = test::recordGameState("wcsc31.csa", 40);
  SearchResult r;
  std::thread t([&] { r = test::searchReplayed(player, *game, TimeAssigned{60000, 60000}); });
  while (!player.isSearching()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stop = Clock::now();
  EXPECT_TRUE(player.stopSearchNow());
  t.join();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
  EXPECT_LT(ms, 2500);
  EXPECT_FALSE(player.isSearching());
  // Stopped while it searched, it still plays.
  EXPECT_TRUE(test::isLegalMove(game->state(), r.move)) << r.move;
  // Later searches of the player do not run.
  EXPECT_EQ(test::searchReplayed(player, *game, TimeAssigned{1000, 1000}).move, MOVE_INVALID);
}

TEST_F(SearchPlayersTest, StopFromAnotherThreadEndsTheSearchQuickly) {
  AlphaBeta2ProgressEvalPlayer player;
  expectStopFromAnotherThreadEndsTheSearchQuickly(player);
}

TEST_F(SearchPlayersTest, StopFromAnotherThreadEndsTheAlphaBeta3SearchQuickly) {
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  AlphaBeta3OpenMidEndingEvalPlayer player;
  expectStopFromAnotherThreadEndsTheSearchQuickly(player);
}

TEST_F(SearchPlayersTest, AFailedAlphaBeta3AllocationIsReportedAndGivesNoMove) {
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  const auto game = recordGame("floodgate-2017.csa", 20);
  AlphaBeta3OpenMidEndingEvalPlayer player;
  // The process-wide records are built again, by an allocator that fails.
  search::AlphaBeta3::releaseShared();
  const auto saved = search::AlphaBeta3::allocator;
  search::AlphaBeta3::allocator = []() -> search::AlphaBeta3::Shared* { throw std::bad_alloc(); };
  testing::internal::CaptureStderr();
  const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{500, 500});
  const std::string err = testing::internal::GetCapturedStderr();
  search::AlphaBeta3::allocator = saved;
  EXPECT_EQ(err, "panic. allocation of AlphaBeta3 failed\n");
  EXPECT_EQ(r.move, MOVE_INVALID);
  EXPECT_EQ(r.key, hash::HashKey(game->state()));
  EXPECT_EQ(search::AlphaBeta3::nodes, nullptr);
  // The next search builds them and plays.
  player.setDepthLimit(400, 200, 200);
  EXPECT_TRUE(isLegal(*game, test::searchReplayed(player, *game, TimeAssigned{500, 500}).move));
  EXPECT_NE(search::AlphaBeta3::nodes, nullptr);
}

TEST_F(SearchPlayersTest, AlphaBeta3PlayerClonesAndApprovesAnyMove) {
  AlphaBeta3OpenMidEndingEvalPlayer player;
  player.setDepthLimit(800, 200, 100);
  const std::unique_ptr<ComputerPlayer> copy(player.clone());
  auto* clone = dynamic_cast<AlphaBeta3OpenMidEndingEvalPlayer*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->configuration() == player.configuration());
  EXPECT_EQ(clone->table(), nullptr);
  const auto game = recordGame("floodgate-2017.csa", 0);
  const Move illegal(Position(5, 5), Position(5, 1), ROOK, PTYPE_EMPTY, false, BLACK);
  EXPECT_TRUE(player.approveMove(*game, illegal, 0));
}

TEST_F(SearchPlayersTest, DeclaresEnteringKingWinWithoutSearching) {
  // BLACK's king in the enemy camp with enough pieces there and in hand.
  const state::SimpleState s = test::fromSfen("K8/1GGGG+R+B+B1/PPP6/9/9/9/9/9/4k4 b R2S2N4L15P2s2n 1");
  ASSERT_TRUE(isWinningByEnteringKing(state::NumEffectState(s)));
  GameState game(s);
  AlphaBeta2ProgressEvalPlayer player;
  EXPECT_EQ(test::chooseReplayed(player, game, 0, 0, 0).move, MOVE_DECLARE_WIN);
  EXPECT_EQ(player.table(), nullptr);
}

TEST_F(SearchPlayersTest, ByoyomiLowersTheTimeFactorForGood) {
  AlphaBeta2ProgressEvalPlayer player;
  player.stopSearchNow();  // no search: only the clock handling runs
  const auto game = recordGame("floodgate-2017.csa", 10);
  test::chooseReplayed(player, *game, 600, 0, 10);
  EXPECT_EQ(player.configuration().timeFactor, 4.0);
  test::chooseReplayed(player, *game, 600, 595, 10);
  EXPECT_EQ(player.configuration().timeFactor, 1.0);
  test::chooseReplayed(player, *game, 600, 0, 10);
  EXPECT_EQ(player.configuration().timeFactor, 1.0);
}

TEST_F(SearchPlayersTest, CloneKeepsSettingsAndResultsButNoTable) {
  AlphaBeta2ProgressEvalPlayer player;
  player.setTableLimit(50000, 0);
  player.setDepthLimit(800, 400, 100);
  const auto game = recordGame("floodgate-2017.csa", 16);
  const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{100, 200});
  ASSERT_NE(player.table(), nullptr);
  std::unique_ptr<AlphaBeta2ProgressEvalPlayer> copy(player.clone());
  EXPECT_TRUE(copy->configuration() == player.configuration());
  EXPECT_EQ(copy->table(), nullptr);
  EXPECT_EQ(copy->previousSearchResults()[16 % 8].move, r.move);
  EXPECT_EQ(copy->previousSearchResults()[16 % 8].pv, r.pv);
  // The clone searches with its own table.
  EXPECT_TRUE(isLegal(*game, test::searchReplayed(*copy, *game, TimeAssigned{100, 200}).move));
  EXPECT_NE(copy->table(), player.table());
}

TEST_F(SearchPlayersTest, ResultsEightMovesApartShareASlot) {
  AlphaBeta2ProgressEvalPlayer player;
  const auto a = recordGame("floodgate-2017.csa", 3);
  const auto b = recordGame("floodgate-2017.csa", 11);
  SearchResult ra, rb;
  ra.move = a->moveHistory().lastMove(1);
  rb.move = b->moveHistory().lastMove(1);
  player.storeSearchResult(*a, ra);
  EXPECT_EQ(player.previousSearchResults()[3].move, ra.move);
  player.storeSearchResult(*b, rb);
  EXPECT_EQ(player.previousSearchResults()[3].move, rb.move);
}

TEST_F(SearchPlayersTest, CheckmateNodeLimitReachesTheCheckmateSearcher) {
  struct Probe : AlphaBeta2ProgressEvalPlayer {
    uint64_t checkmateLimit() const { return checkmateSearcher->totalLimit(); }
  } player;
  const auto game = recordGame("wcsc31.csa", 50);
  for (const int limit : {1000, 250000}) {
    player.setCheckmateNodeLimit(limit);
    player.setUpTable(*game);
    EXPECT_EQ(player.checkmateLimit(), static_cast<uint64_t>(limit));
  }
}

// Every legal move of BLACK lets WHITE drop its gold on 1h, defended by the
// silver on 2g, with 2h and 2i covered: the player still plays one. (The
// AlphaBeta2 players resign such a position once their search proves it lost.)
TEST_F(SearchPlayersTest, AlphaBeta3PlayerMovesInALostPosition) {
  if (!learnedReady) GTEST_SKIP() << "learned weights missing from the data home";
  const GameState game(test::fromSfen("k8/9/9/9/9/9/PPP3ns1/9/4G3K b g 1"));
  ASSERT_TRUE(test::bruteEveryMoveAllowsAMateInOne(test::BruteBoard(game.state().simpleState())));
  AlphaBeta3OpenMidEndingEvalPlayer player;
  player.setDepthLimit(400, 200, 200);
  const SearchResult r = test::searchReplayed(player, game, TimeAssigned{60000, 60000});
  EXPECT_TRUE(isLegal(game, r.move)) << r.move;
  EXPECT_LT(r.value, 0);
}

TEST_F(SearchPlayersTest, ApproveMoveAcceptsAnyMove) {
  AlphaBeta2ProgressEvalPlayer player;
  const auto game = recordGame("floodgate-2017.csa", 0);
  const Move illegal(Position(5, 5), Position(5, 1), ROOK, PTYPE_EMPTY, false, BLACK);
  EXPECT_TRUE(player.approveMove(*game, illegal, 0));
  EXPECT_NE(player.table(), nullptr);
}

// Runs check<Player, Evaluation>() with one search thread and with four.
template <template <class, class> class Check>
void forBothPlayers(bool learned) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    Threads scope(threads);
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
      constexpr int64_t NONE = search::SearchTimerCommon::NO_TIME_LIMIT;
      const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{NONE, NONE});
      testing::internal::GetCapturedStderr();
      const state::NumEffectState s(game->state());
      EXPECT_TRUE(test::claimHolds<E>(s, r.move, r.value));
    }
    // The oracle itself: WHITE has no mate in the first two.
    for (const char* text : {HANDS_GAMES[0], HANDS_GAMES[1]})
      EXPECT_FALSE(test::dominanceProvesMate(state::NumEffectState(test::usiGame(text)->state()))) << text;
  }
};

TEST_F(SearchPlayersTest, TheGamesOwnMovesGiveNoWinByTheHands) { forBothPlayers<NoWinByTheGamesHands>(learnedReady); }

// A player's first search of a position where the side to move mates at
// once (WHITE with S*8h in MATE_IN_ONE_GAME, with 8d9e or 9d9e in the
// second game), with a table of 0, 16 and 1,000,000 records, cut short at
// each point of its start by its node limit (its time far off), or given
// no time at all: it plays a mate in one, with the value of a mate; and a
// search that ends by its limits writes nothing on standard error.
template <class P, class E>
struct MateInOneWhenCutShort {
  static void run() {
    const std::pair<std::string, std::vector<std::string>> games[] = {
        {test::MATE_IN_ONE_GAME, {"S*8h"}},
        {test::namedPosition("players.usi", "mate-in-one"), {"8d9e", "9d9e"}},
    };
    struct Case {
      uint64_t nodes;
      int64_t ms;
    };
    const int64_t far = int64_t{1} << 40;
    const Case cases[] = {{0, far}, {1, far}, {3, far}, {10, far}, {30, far}, {100, far}, {1000, far}, {0, -1}, {0, 0}};
    for (const auto& [text, expected] : games) {
      const auto game = test::usiGame(text);
      const state::NumEffectState s(game->state());
      // The oracle: the slow rules' mates in one.
      std::vector<std::string> mates;
      for (Move m : test::matesInOne(s)) mates.push_back(record::usi::moveToString(m));
      std::sort(mates.begin(), mates.end());
      ASSERT_EQ(mates, expected);
      for (const int tableSize : {0, 16, 1000000})
        for (const Case& c : cases) {
          SCOPED_TRACE(testing::Message() << expected[0] << ", table " << tableSize << ", " << c.nodes << " nodes, "
                                          << c.ms << " ms");
          P player;
          player.setTableLimit(tableSize, 0);
          player.setNodeCountHardLimit(static_cast<unsigned>(c.nodes));
          testing::internal::CaptureStderr();
          const SearchResult r = test::searchReplayed(player, *game, TimeAssigned{c.ms, c.ms});
          const std::string err = testing::internal::GetCapturedStderr();
          const std::string move = record::usi::moveToString(r.move);
          EXPECT_NE(std::find(mates.begin(), mates.end(), move), mates.end()) << move << " " << r.value;
          // WHITE's view: the mate.
          EXPECT_GE(-r.value, test::claimThreshold<E>()) << move << " " << r.value;
          EXPECT_TRUE(test::claimHolds<E>(s, r.move, r.value));
          EXPECT_EQ(err, "");
        }
    }
  }
};

TEST_F(SearchPlayersTest, ASearchCutShortStillTakesAMateInOne) { forBothPlayers<MateInOneWhenCutShort>(learnedReady); }

// A game from its start and moves, as the player is handed it.
struct PlayedGame {
  state::SimpleState start;
  std::vector<Move> moves;
  std::unique_ptr<GameState> game;
};
PlayedGame playedGame(const state::SimpleState& start, const std::vector<Move>& moves) {
  PlayedGame g{start, moves, std::make_unique<GameState>(start)};
  for (Move m : moves) g.game->playMove(m);
  return g;
}
PlayedGame playedGame(const std::string& usi) {
  state::SimpleState start;
  MoveVector moves;
  record::usi::parsePosition(usi, start, moves);
  return playedGame(start, std::vector<Move>(moves.begin(), moves.end()));
}
// The Kakinoki record of tests/data/record played up to `plies` moves.
PlayedGame kifGame(const std::string& file, size_t plies) {
  const record::kakinoki::KakinokiFile kif(std::string(KIV_TEST_DATA) + "/record/" + file);
  std::vector<Move> moves = kif.record().mainLineMoves();
  moves.resize(std::min(plies, moves.size()));
  return playedGame(kif.record().getInitialState(), moves);
}

// How a search of the tests below is bounded: by depth (final limit 800,
// after 600) and nodes with no time limit, or cut short by a node limit
// (its time far off); with a table of `tableSize` records.
struct Bound {
  int tableSize;
  uint64_t hardNodes;  // 0: none
};
const Bound BOUNDS[] = {{100000, 0},    {0, 0},          {1, 0},          {100, 0},      {100000, 1},
                        {100000, 30},   {100000, 100},   {100000, 300},   {100000, 1000}, {100000, 3000},
                        {100000, 10000}, {0, 30},        {0, 300},        {0, 3000}};

template <class P>
SearchResult searchBounded(const GameState& game, const Bound& b) {
  P player;
  player.setTableLimit(b.tableSize, 0);
  player.setDepthLimit(800, 600, 200);
  player.setNodeLimit(200000);
  player.setNodeCountHardLimit(b.hardNodes > 0 ? static_cast<unsigned>(b.hardNodes) : 400000);
  const int64_t time = b.hardNodes > 0 ? int64_t{1} << 40 : search::SearchTimerCommon::NO_TIME_LIMIT;
  testing::internal::CaptureStderr();
  const SearchResult r = test::searchReplayed(player, game, TimeAssigned{time, time});
  testing::internal::GetCapturedStderr();
  return r;
}

// Searches of every bound, each answer legal and its value claiming
// nothing that neither a mate nor the repetition rules give; check(result)
// tests the rest.
template <class P, class E, class Check>
void searchEveryBound(const PlayedGame& g, Check check) {
  for (const Bound& b : BOUNDS) {
    SCOPED_TRACE(testing::Message() << typeid(P).name() << ", table " << b.tableSize << ", node limit "
                                    << b.hardNodes);
    const SearchResult r = searchBounded<P>(*g.game, b);
    ASSERT_TRUE(test::isLegalMove(g.game->state(), r.move)) << r.move;
    EXPECT_TRUE(test::claimHoldsInGame<E>(g.start, g.moves, r.move, r.value));
    check(r);
  }
}

// One side has checked round a cycle, but no position has occurred four
// times: the game goes on, and no value claims a win or a loss by it. (1) A
// real game after 272 plies, WHITE's last three moves checks; a mate
// search finds nothing for BLACK after 6i5i 6f6g+. (2) BLACK's rook
// checks from 4e and 5e while WHITE's king steps between 4b and 5a:
// 5a4b makes the start's position the second time.
template <class P, class E>
struct NothingDecidedBeforeTheFourthOccurrence {
  static void run() {
    const PlayedGame games[] = {
        kifGame("gui-export-sjis.kif", 272),
        playedGame("sfen lnsg1ngsl/5k1b1/pppp2ppp/9/4R4/9/PPPPPPPPP/1B7/LNSGKGSNL b - 1 moves 5e4e 4b5a 4e5e"),
    };
    ASSERT_EQ(games[0].moves.size(), 272u);
    for (const PlayedGame& g : games) {
      SCOPED_TRACE(testing::Message() << g.moves.size() << " moves to\n" << g.game->state().simpleState());
      // The oracle: no legal move ends the game by repetition.
      for (Move m : test::bruteLegalMoves(g.game->state().simpleState()))
        ASSERT_EQ(test::bruteRepetitionEndAfter(g.start, g.moves, m), test::BruteRepetitionEnd::NONE);
      searchEveryBound<P, E>(g, [](const SearchResult&) {});
    }
  }
};

TEST_F(SearchPlayersTest, ARepetitionDecidesNothingBeforeItsFourthOccurrence) {
  forBothPlayers<NothingDecidedBeforeTheFourthOccurrence>(learnedReady);
}

// BLACK's rook has checked WHITE's bare king from 1i and 2i in turn, round
// and round: WHITE's 2a1a makes the start's position the fourth time with
// every BLACK move a check since, which wins for WHITE. Every search takes
// it, with a value that claims the win, whatever its table or its time.
template <class P, class E>
struct TheRuleWinIsTaken {
  static void run() {
    std::vector<Move> moves;
    state::SimpleState s = test::fromSfen("8k/9/9/9/9/9/9/9/4K2R1 b - 1");
    const state::SimpleState start = s;
    for (int i = 0; i < 11; ++i) {
      moves.push_back(test::csaMove(s, test::perpetualCheckCycle()[static_cast<size_t>(i) % 4]));
      s.makeMove(moves.back());
    }
    const PlayedGame g = playedGame(start, moves);
    const Move win = test::csaMove(g.game->state(), "-2111OU");
    ASSERT_EQ(test::bruteRepetitionEndAfter(start, moves, win), test::BruteRepetitionEnd::WHITE_WINS);
    searchEveryBound<P, E>(g, [&](const SearchResult& r) {
      EXPECT_EQ(r.move, win) << record::usi::moveToString(r.move) << " " << r.value;
      EXPECT_LE(r.value, -test::claimThreshold<E>());
    });
  }
};

TEST_F(SearchPlayersTest, EverySearchTakesARuleWinThatIsThere) { forBothPlayers<TheRuleWinIsTaken>(learnedReady); }

// BLACK, a rook up, has walked its king between 5i and 4h, then to 3h,
// while WHITE's king stepped between 5a and 4b: 3h4h makes a position the
// fourth time, a draw. No search plays it, and each values its answer as
// the lead it is. With the extra rook WHITE's instead, BLACK takes that draw,
// worth a pawn off BLACK for each of the three earlier occurrences. Three
// moves before, WHITE, a rook down, repeats with 5a4b a position of the
// game the third time, worth a draw less two pawns for WHITE.
template <class P, class E>
struct DrawsByTheScore {
  static void run() {
    struct Case {
      const char* game;
      const char* repeat;
      int occurrence;            // of the position the repeat makes
      std::optional<int> value;  // none: no repetition is played
    };
    const Case cases[] = {
        {"sfen lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b R 1 moves 5i4h 5a4b 4h5i 4b5a 5i4h 5a4b "
         "4h5i 4b5a 5i4h 5a4b 4h3h 4b5a",
         "+3848OU", 4, std::nullopt},
        {"sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B7/LNSGKGSNL b r 1 moves 5i4h 5a4b 4h5i 4b5a 5i4h 5a4b "
         "4h5i 4b5a 5i4h 5a4b 4h3h 4b5a",
         "+3848OU", 4, -300},
        {"sfen lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b R 1 moves 5i4h 5a4b 4h5i 4b5a 5i4h 5a4b "
         "4h5i 4b5a 5i4h",
         "-5142OU", 3, 200},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.game);
      const PlayedGame g = playedGame(c.game);
      const Move repeat = test::csaMove(g.game->state(), c.repeat);
      std::vector<Move> after = g.moves;
      after.push_back(repeat);
      const test::BruteRepetition brute = test::bruteRepetition(g.start, after);
      ASSERT_EQ(brute.verdict, test::BruteRepetitionEnd::DRAW);
      ASSERT_EQ(brute.occurrences, c.occurrence);
      searchEveryBound<P, E>(g, [&](const SearchResult& r) {
        const std::string answer = record::usi::moveToString(r.move) + " " + std::to_string(r.value);
        if (c.value) {
          EXPECT_EQ(r.move, repeat) << answer;
          EXPECT_EQ(r.value, *c.value) << answer;
        } else {
          EXPECT_NE(r.move, repeat) << answer;
          EXPECT_GT(r.value, 500) << answer;
        }
      });
    }
  }
};

TEST_F(SearchPlayersTest, ADrawByRepetitionIsPlayedOnlyWhenItIsBetter) { forBothPlayers<DrawsByTheScore>(learnedReady); }

// Material by the count of pawn 1, lance 3, knight 4, silver 5, gold 6,
// bishop 8 and rook 10 (promoted pieces as their originals), on the board
// and in hand, of `p` less the other side's.
int materialLead(const state::SimpleState& s, Player p) {
  const auto worth = [](Ptype t) {
    switch (unpromote(t)) {
      case PAWN: return 1;
      case LANCE: return 3;
      case KNIGHT: return 4;
      case SILVER: return 5;
      case GOLD: return 6;
      case BISHOP: return 8;
      case ROOK: return 10;
      default: return 0;
    }
  };
  int lead = 0;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y)
      if (const Piece q = s.pieceAt(Position(x, y)); q.isPiece()) lead += (q.owner() == p ? 1 : -1) * worth(q.ptype());
  for (Ptype t : PieceStandOrder)
    lead += worth(t) * (s.countPiecesOnStand(p, t) - s.countPiecesOnStand(alt(p), t));
  return lead;
}

// Two real games where the side to move is far ahead and one move goes
// back: in "cut-short-value" WHITE's 2f1f makes a position the fourth
// time, a draw; in "cut-short-repetition" BLACK's 2c1c goes into a
// position the game had. Searches cut short by their node limit at each
// stage (their time far off), with a table and without, play on, with a
// value that is a lead, not a draw's or an earlier position's.
template <class P, class E>
struct CutShortPlaysOn {
  static void run() {
    struct Case {
      const char* name;
      const char* back;
      int occurrence;  // of the position after `back`
    };
    const Case cases[] = {{"cut-short-value", "2f1f", 4}, {"cut-short-repetition", "2c1c", 2}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const PlayedGame g = playedGame(test::namedPosition("players.usi", c.name));
      const Player turn = g.game->state().turn();
      const Move back = record::usi::strToMove(c.back, g.game->state().simpleState());
      std::vector<Move> after = g.moves;
      after.push_back(back);
      ASSERT_EQ(test::bruteRepetition(g.start, after).occurrences, c.occurrence);
      ASSERT_GE(materialLead(g.game->state().simpleState(), turn), 5);
      for (const int tableSize : {0, 1000000})
        for (const unsigned nodes : {1, 100, 1000, 3000, 10000, 15000, 20000, 25000, 30000, 40000, 50000, 100000}) {
          SCOPED_TRACE(testing::Message() << typeid(P).name() << ", table " << tableSize << ", node limit " << nodes);
          // The player's own depths, as it plays.
          P player;
          player.setTableLimit(tableSize, 0);
          player.setNodeCountHardLimit(nodes);
          testing::internal::CaptureStderr();
          const SearchResult r = player.searchForSeconds(*g.game, TimeAssigned{int64_t{1} << 40, int64_t{1} << 40});
          testing::internal::GetCapturedStderr();
          EXPECT_TRUE(test::answerPlays(g.game->state(), r));
          const std::string answer = record::usi::moveToString(r.move) + " " + std::to_string(r.value);
          ASSERT_TRUE(test::isLegalMove(g.game->state(), r.move)) << answer;
          EXPECT_TRUE(test::claimHoldsInGame<E>(g.start, g.moves, r.move, r.value));
          EXPECT_NE(r.move, back) << answer;
          // Above every draw: a lead.
          EXPECT_GT(turn == BLACK ? r.value : -r.value, 0) << answer;
        }
    }
  }
};

TEST_F(SearchPlayersTest, ASearchCutShortPlaysOnWhenFarAhead) { forBothPlayers<CutShortPlaysOn>(learnedReady); }

}  // namespace

// Without the data files the player says what is missing and nothing else
// happens. Only where this process has not loaded them yet (each test of
// the suite runs in its own process under ctest).
TEST(SearchPlayersWithoutData, AlphaBeta3PlayerSaysWhatIsMissing) {
  if (eval::ml::OpenMidEndingEval::initialized()) GTEST_SKIP() << "the learned weights are loaded already";
  const auto game = test::recordGameState("floodgate-2017.csa", 10);
  AlphaBeta3OpenMidEndingEvalPlayer player;
  setenv("KAVREL_HOME", KIV_DATA_HOME, 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(eval::ml::OpenMidEndingEval::setUp("/nonexistent-kavrel-home/data/eval.txt"));
  testing::internal::GetCapturedStderr();
  try {
    test::searchReplayed(player, *game, TimeAssigned{200, 200});
    ADD_FAILURE() << "no exception without the learned weights";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "evaluation function not initialized");
  }
  EXPECT_FALSE(player.isSearching());
}

// The learned evaluation mixes its stages by the progress weights: with its
// weights loaded but no progress weights in the home directory it is not
// ready, and its players say so instead of searching.
TEST(SearchPlayersWithoutData, LearnedPlayersNeedTheProgressWeights) {
  if (eval::ml::OpenMidEndingEval::initialized() || progress::NewProgress::initialized())
    GTEST_SKIP() << "the learned evaluation's data are loaded already";
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("kiv-players-home-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "data");
  std::filesystem::create_directory_symlink(std::filesystem::path(KIV_DATA_HOME) / "data" / "rating",
                                            home / "data" / "rating");
  setenv("KAVREL_HOME", home.c_str(), 1);
  if (Config::home() != home.string()) GTEST_SKIP() << "the home directory was fixed earlier in this process";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(eval::ml::OpenMidEndingEval::setUp(std::string(KIV_DATA_HOME) + "/data/test-eval.txt"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to load NewProgress data "), std::string::npos) << err;
  EXPECT_FALSE(eval::ml::OpenMidEndingEval::initialized());
  const auto game = test::recordGameState("floodgate-2017.csa", 10);
  AlphaBeta2OpenMidEndingEvalPlayer learned;
  AlphaBeta3OpenMidEndingEvalPlayer alphaBeta3;
  for (SearchPlayer* player : {static_cast<SearchPlayer*>(&learned), static_cast<SearchPlayer*>(&alphaBeta3)}) {
    try {
      const SearchResult r = test::searchReplayed(*player, *game, TimeAssigned{200, 200});
      ADD_FAILURE() << "no exception without the progress weights: " << r.move << " value " << r.value;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "evaluation function not initialized");
    }
    EXPECT_FALSE(player->isSearching());
  }
  std::filesystem::remove_all(home);
}

}  // namespace kiv::game_playing
