/*
 * Draws moves from the move generator on recorded games, random games and hand-made positions, and
 * compares their number, cost and phase with the legal moves. A node is first filled with a
 * position, a history and a record; init then sets the limit, the pins and a fresh generation of
 * marks, and only after that are moves drawn, all at once, by phase or one by one. The remaining
 * tests check the pieces underneath on their own: the mark table, the capture orders, and the
 * costs of drops and of moves that break a threatened mate. Random choices come from fixed seeds,
 * so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "container/table_full.h"
#include "eval/progress_eval.h"
#include "move_generator/legal_moves.h"
#include "rating/standard_feature_set.h"
#include "search/capture_order.h"
#include "search/drops_with_cost.h"
#include "search/move_generator.h"
#include "search/search_test_util.h"
#include "support/record_games.h"

namespace kiv::search {
namespace {

using state::NumEffectState;
using test::csaMove;
using test::effectFromSfen;

// The rating files of the build's data home.
class MoveGeneratorTest : public testing::Test {
 protected:
  // Runs once before the suite's tests. The variable is set ahead of initOnce, with 1 to override
  // a value already in the environment, so the build's own data is the one named.
  static void SetUpTestSuite() {
    setenv("KAVREL_HOME", KIV_DATA_HOME, 1);
    MoveGenerator::initOnce();
  }
};

// True for a pawn, bishop or rook that could promote on this move but stays as it is. ptype() is
// the type after the move, so the promotion itself fails isBasic and gives false: BLACK's pawn
// from 24 to 23 counts, the same step ending as a promoted pawn does not.
bool declinesPromotion(Move m) {
  if (m.isDrop() || !isBasic(m.ptype())) return false;
  const Ptype t = m.ptype();
  return (t == PAWN || t == BISHOP || t == ROOK) && (m.from().canPromote(m.player()) || m.to().canPromote(m.player()));
}

// One node of a path: the position after `history`, its record telling
// whether the side to move is in check and, out of check, a threat move of
// the opponent to break.
struct Node {
  // The position and the history are rebuilt together in fillNode and must describe the same
  // moves.
  NumEffectState state;
  MoveStack history;
  SimpleHashRecord record;
};

// Replays the first `plies` moves from the initial position, so `plies` must not exceed the number
// of moves. The threat is found on a copy where the side to move passes: the opponent's legal
// moves there are the candidates, and one is drawn at random. It need not really mate, which puts
// arbitrary threat moves before the generator.
void fillNode(Node& n, const state::SimpleState& initial, const std::vector<Move>& moves, size_t plies,
              std::mt19937& rng) {
  n.state = NumEffectState(initial);
  n.history.clear();
  for (size_t i = 0; i < plies; ++i) {
    n.state.makeMove(moves[i]);
    n.history.push(moves[i]);
  }
  n.record.inCheck = n.state.inCheck();
  if (n.record.inCheck) return;
  NumEffectState passed(n.state);
  passed.makeMovePass();
  if (passed.inCheck()) return;
  MoveVector threats;
  move_generator::listLegalMoves(passed, threats);
  // Filed under the side to move, the one who has to break the threat. The check for an empty list
  // keeps the modulo from dividing by zero.
  if (!threats.empty()) n.record.qrecord.threatmate.setThreatmate(n.state.turn(), threats[rng() % threats.size()]);
}

// Starts a node at the fixed progress 8 and collects what all phases give. The pins go in as own
// first, opponent's second; the final false leaves exchange mode off. A valid tableMove is marked
// by init and therefore missing from the result.
LogProbVector allMoves(const Node& n, MoveGenerator& g, int limit, bool fullRating, Move tableMove = MOVE_INVALID) {
  SearchState2 s(n.state, test::sharedDfpn());
  s.setHistory(n.history);
  const Player p = n.state.turn();
  g.init(limit, &n.record, n.state, n.state.pinnedOf(p), n.state.pinnedOf(alt(p)), 8, fullRating, tableMove, false);
  LogProbVector out;
  g.generateAll(p, s, out);
  return out;
}

// Over all phases of a node every legal move comes exactly once (declined
// promotions of pawns, bishops and rooks may be left out), and nothing else.
TEST_F(MoveGeneratorTest, EveryLegalMoveOnce) {
  std::vector<test::RecordGame> games = test::recordGames(std::string(KIV_TEST_DATA) + "/record");
  for (unsigned seed = 1; seed <= 4; ++seed) games.push_back(test::randomGame(seed, 150));
  std::mt19937 rng(5);
  // One generator serves all positions, so marks surviving from an earlier node would show as
  // missing moves.
  auto generator = MoveGenerator::allocate();
  Node n;
  int nodes = 0, inCheck = 0, threats = 0;
  for (const test::RecordGame& game : games)
    for (size_t ply = 0; ply <= game.moves.size(); ply += 3) {
      fillNode(n, game.initial, game.moves, ply, rng);
      MoveVector legal;
      move_generator::listLegalMoves(n.state, legal);
      // The limit of 100000 is far above the costs expected here, so no move should be lost for
      // being too expensive.
      const LogProbVector produced = allMoves(n, *generator, 100000, true);
      // Keyed by the move's integer form, so a move given by two phases counts 2 and fails below.
      std::map<unsigned, int> count;
      for (const MoveLogProb& m : produced) {
        ASSERT_GT(m.logProb, 0);
        ++count[m.move.intValue()];
      }
      std::set<unsigned> legalSet;
      for (Move m : legal) legalSet.insert(m.intValue());
      for (const auto& [word, c] : count) {
        EXPECT_EQ(c, 1) << game.name << " ply " << ply << " " << Move::makeDirect(word);
        EXPECT_TRUE(legalSet.count(word)) << game.name << " ply " << ply << " " << Move::makeDirect(word);
      }
      // A declined promotion may be missing out of check, but in check it is required too, since
      // it can be an escape like any other.
      for (Move m : legal)
        if (!declinesPromotion(m) || n.record.inCheck) {
          EXPECT_TRUE(count.count(m.intValue())) << game.name << " ply " << ply << " " << m;
        }
      ++nodes;
      inCheck += n.record.inCheck;
      threats += n.record.qrecord.threatmate[n.state.turn()].threatMove().isNormal();
    }
  // Floors on the sample: without enough checks and threats the loop would pass while hardly
  // touching those phases.
  EXPECT_GT(nodes, 100);
  EXPECT_GT(inCheck, 3);
  EXPECT_GT(threats, 50);
}

// The phases' bounds on real positions: TAKEBACK within the smaller of the
// limit and 200, TACTICAL within 200, everything within the limit; with the
// limit at 400 and full rating every capture, promotion and check comes.
TEST_F(MoveGeneratorTest, CostBoundsOfThePhases) {
  std::vector<test::RecordGame> games = test::recordGames(std::string(KIV_TEST_DATA) + "/record");
  std::mt19937 rng(2);
  MoveGenerator g;
  Node n;
  int checks = 0;
  for (const test::RecordGame& game : games)
    for (size_t ply = 1; ply < game.moves.size(); ply += 4) {
      fillNode(n, game.initial, game.moves, ply, rng);
      // In check the escapes are the whole output, which InCheckOnlyEscapes covers.
      if (n.record.inCheck) continue;
      // The limits lie on both sides of 200: at 150 a takeback may cost at most 150, at 1000 at
      // most 200.
      for (int limit : {150, 400, 1000}) {
        SearchState2 s(n.state, test::sharedDfpn());
        s.setHistory(n.history);
        const Player p = n.state.turn();
        g.init(limit, &n.record, n.state, n.state.pinnedOf(p), n.state.pinnedOf(alt(p)), 8, true, MOVE_INVALID,
               false);
        std::vector<MoveGenerator::Entry> entries;
        g.generateByCategory(p, s, entries);
        std::set<unsigned> given;
        for (const auto& [list, name] : entries)
          for (const MoveLogProb& m : list) {
            given.insert(m.move.intValue());
            EXPECT_LE(m.logProb, limit) << name;
            if (name == "TAKEBACK") {
              EXPECT_LE(m.logProb, std::min(limit, 200));
            }
            if (name == "TACTICAL") {
              EXPECT_LE(m.logProb, 200);
            }
          }
        // Completeness is tested at 400 only. At 150 a legal capture may rightly be cut by its
        // cost.
        if (limit != 400) continue;
        MoveVector legal;
        move_generator::listLegalMoves(n.state, legal);
        for (Move m : legal) {
          const bool check = n.state.moveGivesCheck(m);
          checks += check;
          if ((m.isCapture() || m.isPromotion() || check) && !declinesPromotion(m)) {
            EXPECT_TRUE(given.count(m.intValue())) << game.name << " ply " << ply << " " << m;
          }
        }
      }
    }
  EXPECT_GT(checks, 20);
}

// In check: the escapes only, ending with cursor 8; the single escape costs 20.
TEST_F(MoveGeneratorTest, InCheckOnlyEscapes) {
  const NumEffectState several = effectFromSfen("4k4/9/9/9/9/9/9/4r4/4K4 b G 1");
  // The king on 59 can only go to 49: 58, 68 and 69 hold defended pieces, and 48 is swept by the
  // rook on 58.
  const NumEffectState single = effectFromSfen("4k4/9/9/9/9/9/9/3rr4/3gK4 b - 1");
  for (const NumEffectState* s : {&several, &single}) {
    Node n{*s, MoveStack(), {}};
    n.record.inCheck = true;
    MoveVector legal;
    move_generator::listLegalMoves(*s, legal);
    MoveGenerator g;
    SearchState2 ss(*s, test::sharedDfpn());
    // Empty pin masks are correct here: BLACK has nothing on the board but the king, so neither
    // side has a pinned piece.
    g.init(150, &n.record, *s, PieceMask(), PieceMask(), 8, true, MOVE_INVALID, false);
    std::vector<Move> given;
    int last = 0;
    // A cost of 0 or less marks the end of the moves. On the way the costs must not fall, so the
    // cheapest escape comes first.
    for (MoveLogProb m = g.nextTacticalMove<BLACK>(ss); m.logProb > 0; m = g.nextTacticalMove<BLACK>(ss)) {
      given.push_back(m.move);
      EXPECT_LE(m.logProb, legal.size() == 1 ? 20 : 150);
      EXPECT_GE(m.logProb, last);
      last = m.logProb;
    }
    EXPECT_EQ(g.cursorValue(), 8);
    // The ordinary phases must add nothing after the escapes, even though nextMove goes on from
    // the same generator state.
    EXPECT_EQ(g.nextMove<BLACK>(ss).move, MOVE_INVALID);
    EXPECT_EQ(test::sorted(given), test::sorted(test::toVector(legal)));
    if (legal.size() == 1) {
      EXPECT_EQ(g.moveList()[0].logProb, 20);
    }
  }
}

// The move the caller tries first (marked by init) is not given again.
TEST_F(MoveGeneratorTest, TableMoveNotRepeated) {
  std::mt19937 rng(9);
  std::vector<test::RecordGame> games = test::recordGames(std::string(KIV_TEST_DATA) + "/record");
  MoveGenerator g;
  Node n;
  for (size_t ply = 20; ply < 80; ply += 7) {
    fillNode(n, games[0].initial, games[0].moves, ply, rng);
    MoveVector legal;
    move_generator::listLegalMoves(n.state, legal);
    // Any legal move may be drawn, a capture or a quiet one, so the mark is tested for whichever
    // phase would give it.
    const Move table = legal[rng() % legal.size()];
    const LogProbVector produced = allMoves(n, g, 2000, true, table);
    for (const MoveLogProb& m : produced) EXPECT_NE(m.move, table) << ply;
  }
}

TEST_F(MoveGeneratorTest, ByCategory) {
  MoveGenerator g;
  Node n{effectFromSfen("4k4/9/9/9/9/9/9/4r4/4K4 b G 1"), MoveStack(), {}};
  n.record.inCheck = true;
  SearchState2 s(n.state, test::sharedDfpn());
  g.init(2000, &n.record, n.state, PieceMask(), PieceMask(), 8, true, MOVE_INVALID, false);
  std::vector<MoveGenerator::Entry> entries;
  g.generateByCategory(BLACK, s, entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, "KING_ESCAPE");

  // The default state is the opening position, with no check, no takeback and no threat in the
  // record.
  const NumEffectState quiet;
  SimpleHashRecord r;
  SearchState2 q(quiet, test::sharedDfpn());
  g.init(2000, &r, quiet, PieceMask(), PieceMask(), 0, true, MOVE_INVALID, false);
  entries.clear();
  g.generateByCategory(BLACK, q, entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.second);
  // The phases are listed in the order they run, empty ones included, so callers can rely on their
  // positions.
  EXPECT_EQ(names, (std::vector<std::string>{"KING_ESCAPE", "TAKEBACK", "BREAK_THREATMATE", "TACTICAL", "TESUJI",
                                             "ALL"}));
  // The opening position has 30 legal moves, and the last phase gives all of them.
  EXPECT_EQ(entries.back().first.size(), 30u);
}

TEST_F(MoveGeneratorTest, ExchangeMode) {
  // BLACK's pawn on 24 takes the pawn on 23 (promoting; the plain capture is
  // declined), the silver on 53 takes a defended gold.
  const NumEffectState s = effectFromSfen("3gk4/4g4/1p5p1/1P5P1/9/9/9/9/4K4 b - 1");
  Node n{s, MoveStack(), {}};
  SearchState2 ss(s, test::sharedDfpn());
  // The takeback phase looks for captures on the square of the last move, so this move to 23 has
  // to be on the stack. The capture on 83 is no takeback and stays out of that list.
  const Move last = Move(Position(2, 2), Position(2, 3), PAWN, PTYPE_EMPTY, false, WHITE);
  ss.moveStack.push(last);
  MoveGenerator g;
  // The last argument turns exchange mode on. The costs then follow the exchange, 20000 less the
  // gains, and are not held to the limit: the takeback below costs 19104 under a limit of 0.
  g.init(0, &n.record, s, PieceMask(), PieceMask(), 0, true, MOVE_INVALID, true);
  std::vector<MoveGenerator::Entry> entries;
  g.generateByCategory(BLACK, ss, entries);
  ASSERT_EQ(entries.size(), 6u);
  const LogProbVector& takeBack = entries[1].first;
  ASSERT_EQ(takeBack.size(), 1u);
  EXPECT_EQ(takeBack[0].move, Move(Position(2, 4), Position(2, 3), PPAWN, PAWN, true, BLACK));
  // Nothing recaptures: the pawn's capture value (256) and the promotion (640).
  EXPECT_EQ(takeBack[0].logProb, 20000 - 256 - 640);
  // The closing phase is listed but gives nothing, so quiet moves do not take part in exchanges.
  EXPECT_TRUE(entries[5].first.empty());
}

// The evaluator form of init reads the pinned pieces and the stage from it.
TEST_F(MoveGeneratorTest, InitFromTheProgressEvaluation) {
  // BLACK's silver on 58 is pinned by WHITE's rook on 51.
  const NumEffectState s = effectFromSfen("4r4/9/9/9/9/9/9/4S4/4K3k b - 1");
  const eval::ProgressEval e(s);
  // Without a pinned piece the comparisons below could pass on two empty masks.
  ASSERT_TRUE(e.pinnedPieces(BLACK).any());
  MoveGenerator g;
  const SimpleHashRecord r;
  g.init(500, &r, e, s, true, MOVE_INVALID, false);
  EXPECT_EQ(g.context().myPins, e.pinnedPieces(BLACK));
  EXPECT_EQ(g.context().opponentPins, e.pinnedPieces(WHITE));
  EXPECT_EQ(g.context().progress, e.progressStage());
  EXPECT_EQ(g.limitValue(), 500);
  EXPECT_TRUE(g.fullRating());
}

// mark returns true the first time a move is marked in the current generation and false on a
// repeat. nextGeneration drops all marks by moving on one number, without clearing the table.
TEST(MoveMarkTable, GenerationsAndColumns) {
  const NumEffectState s;
  MoveMarkTable t;
  const Move m = csaMove(s, "+7776FU");
  EXPECT_TRUE(t.mark(s, m));
  EXPECT_FALSE(t.mark(s, m));
  EXPECT_TRUE(t.isMarked(s, m));
  // A promotion and a non-promotion, and drops of two types, are different marks.
  const NumEffectState z = effectFromSfen("4k4/9/9/2S6/9/9/9/9/4K4 b GS 1");
  const Move plain = Move(Position(7, 4), Position(7, 3), SILVER, PTYPE_EMPTY, false, BLACK);
  EXPECT_TRUE(t.mark(z, plain));
  EXPECT_TRUE(t.mark(z, plain.promote()));
  EXPECT_TRUE(t.mark(z, Move(Position(5, 5), GOLD, BLACK)));
  EXPECT_TRUE(t.mark(z, Move(Position(5, 5), SILVER, BLACK)));
  // 254 steps lead from generation 1 to 255, the last one before the wrap.
  for (int i = 1; i < 255; ++i) t.nextGeneration();
  EXPECT_EQ(t.generation(), 255);
  // The mark made in generation 1 no longer counts in 255, so marking succeeds again.
  EXPECT_TRUE(t.mark(s, m));
  // The wrap goes to 1 and zeroes the table. Otherwise marks left from the first generation 1
  // would count as current.
  t.nextGeneration();
  EXPECT_EQ(t.generation(), 1);
  EXPECT_TRUE(t.allZero());
  EXPECT_FALSE(t.isMarked(s, m));
}

TEST(MoveGenerator, MarksWrapAfter255Nodes) {
  MoveGenerator g;
  const NumEffectState s;
  const Move m = csaMove(s, "+7776FU");
  // A new generator starts at generation 1 and each init adds one, so 253 calls reach 254.
  for (int i = 0; i < 253; ++i) g.init(100, nullptr, s, PieceMask(), PieceMask(), 0, false, MOVE_INVALID, false);
  EXPECT_EQ(g.markTable().generation(), 254);
  // init marks the table move itself, after moving to the new generation; in the other order the
  // mark would be lost at once.
  g.init(100, nullptr, s, PieceMask(), PieceMask(), 0, false, m, false);
  EXPECT_EQ(g.markTable().generation(), 255);
  EXPECT_TRUE(g.markTable().isMarked(s, m));
  g.init(100, nullptr, s, PieceMask(), PieceMask(), 0, false, MOVE_INVALID, false);
  EXPECT_EQ(g.markTable().generation(), 1);
  EXPECT_TRUE(g.markTable().allZero());
}

TEST(MoveGenerator, FailedAllocation) {
  // The allocator is shared by all users of the class, so it is put back before the test ends, or
  // later allocations would fail as well.
  const auto saved = MoveGenerator::allocator;
  // allocate must turn bad_alloc into TableFull, so callers handle a single kind of exhaustion,
  // and write one line to stderr.
  MoveGenerator::allocator = []() -> MoveGenerator* { throw std::bad_alloc(); };
  testing::internal::CaptureStderr();
  EXPECT_THROW(MoveGenerator::allocate(), container::TableFull);
  MoveGenerator::allocator = saved;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "panic. allocation of MoveGenerator failed\n");
}

// ---------------------------------------------------------------- orders
// Random triples of moves of real positions: irreflexive, asymmetric,
// transitive, and incomparability transitive.
template <class Less>
void expectStrictWeakOrder(const std::vector<Move>& moves, Less less, std::mt19937& rng) {
  // Two moves are equivalent when neither comes before the other. The standard sorts need this
  // relation to be transitive; an order that breaks the rule makes them undefined. `moves` must
  // not be empty.
  const auto equivalent = [&](Move a, Move b) { return !less(a, b) && !less(b, a); };
  for (int i = 0; i < 20000; ++i) {
    const Move a = moves[rng() % moves.size()], b = moves[rng() % moves.size()], c = moves[rng() % moves.size()];
    ASSERT_FALSE(less(a, a));
    ASSERT_FALSE(less(a, b) && less(b, a)) << a << b;
    ASSERT_FALSE(less(a, b) && less(b, c) && !less(a, c)) << a << b << c;
    ASSERT_FALSE(equivalent(a, b) && equivalent(b, c) && !equivalent(a, c)) << a << b << c;
  }
}

TEST(CaptureOrder, StrictWeakOrderings) {
  std::mt19937 rng(3);
  for (unsigned seed = 11; seed < 14; ++seed) {
    const test::RecordGame game = test::randomGame(seed, 120);
    NumEffectState s(game.initial);
    std::vector<Move> moves;
    for (Move played : game.moves) {
      MoveVector legal;
      move_generator::listLegalMoves(s, legal);
      // Moves of all positions so far pile up in one vector, so a triple can mix positions and
      // players. Captures are kept at a higher rate than other moves, and 3000 ends this
      // collection.
      for (Move m : legal)
        if (moves.size() < 3000 && (m.isCapture() || rng() % 8 == 0)) moves.push_back(m);
      // Promoted minors beside golds, lances beside knights.
      moves.push_back(Move(Position(5, 5), Position(5, 4), PKNIGHT, PTYPE_EMPTY, false, s.turn()));
      // Made up and not played: same squares and player as the promoted knight above, so only the
      // piece type can separate the two.
      moves.push_back(Move(Position(5, 5), Position(5, 4), GOLD, PTYPE_EMPTY, false, s.turn()));
      s.makeMove(played);
      if (s.turn() == BLACK) {
        std::vector<Move> black;
        for (Move m : moves)
          if (m.player() == WHITE) black.push_back(m);
        if (!black.empty()) expectStrictWeakOrder(black, CaptureValueOrder(s), rng);
      }
    }
    expectStrictWeakOrder(moves, movingPieceValueLess, rng);
    // The square is fixed for the whole check, since an order that changed between comparisons
    // would not be one order.
    const Position from = moves[0].from();
    expectStrictWeakOrder(moves, [from](Move a, Move b) { return movingPieceValueFromLess(a, b, from); }, rng);
  }
}

TEST(CaptureOrder, Orders) {
  // A pawn taking a rook on a defended square before a rook taking an
  // undefended gold; of equal gains the promotion first.
  const NumEffectState s = effectFromSfen("4k4/3g5/3r5/3P5/9/1g7/9/1R7/4K4 b - 1");
  const Move pawnTakesRook = csaMove(s, "+6463FU");
  const Move rookTakesGold = csaMove(s, "+8886HI");
  MoveVector v;
  // Pushed with the worse capture first, so a sort that does nothing fails.
  v.push_back(rookTakesGold);
  v.push_back(pawnTakesRook);
  sortCapturesByGain(s, v);
  EXPECT_EQ(v[0], pawnTakesRook);
  // The gold on 62 defends 63, so the pawn is counted as lost: 1216 for the rook less 128 for the
  // pawn is 1088.
  EXPECT_EQ(CaptureValueOrder(s).gain(pawnTakesRook), 1216 - 128);
  const Move silver = Move(Position(5, 4), Position(5, 3), SILVER, PTYPE_EMPTY, false, BLACK);
  const Move pawn = Move(Position(4, 4), Position(4, 3), PPAWN, PTYPE_EMPTY, true, BLACK);
  MoveVector r;
  for (Move m : {silver, silver.promote(), pawn}) r.push_back(m);
  sortByMovingPieceValue(r);
  EXPECT_EQ(test::toVector(r), (std::vector<Move>{pawn, silver.promote(), silver}));
  // Moves starting on 54 now come first, both silver moves with the promotion ahead, and the
  // promoting pawn from 44 falls to the end.
  sortByMovingPieceValueFrom(r, Position(5, 4));
  EXPECT_EQ(test::toVector(r), (std::vector<Move>{silver.promote(), silver, pawn}));
  // Both what the opponent loses and what goes to hand are counted: 1664 for the promoted rook
  // plus 1216 for the plain one is 2880. The edge counts 0.
  EXPECT_EQ(captureGain(PROOK), 1664 + 1216);
  EXPECT_EQ(captureGain(PAWN), 256);
  EXPECT_EQ(captureGain(PTYPE_EDGE), 0);
}

// ---------------------------------------------------------------- costs by limit
std::multiset<int> costs(const LogProbVector& v) {
  // Equal costs are kept, so the later inclusion check compares how often a cost occurs, too.
  std::multiset<int> c;
  for (const MoveLogProb& m : v) c.insert(m.logProb);
  return c;
}

TEST(DropsWithCost, CostsByLimit) {
  struct Case {
    const char* sfen;
    Position square;
    int base, limit;
    std::vector<std::pair<Ptype, int>> expected;
  };
  // One piece of each type in hand, so a type missing from a row is missing by rule or by cost.
  const char* all = "4k4/9/9/9/9/9/9/9/4K4 b RBGSNLP 1";
  // The pawn costs 100 and the lance 50 less than the other drops: base 400 gives 300, 350 and
  // 400. Bases 100 and 149 are both treated as 150, hence 50 and 100. Limit 49 lies just under the
  // cheapest drop and leaves nothing. The other gaps are rules of the game: no knight for BLACK on
  // 52 or for WHITE on 58, where it could not move again, and no second pawn on file 5.
  const std::vector<Case> cases = {
      {all, Position(5, 5), 100, 1000, {{PAWN, 50}, {LANCE, 100}, {KNIGHT, 150}, {SILVER, 150}, {GOLD, 150},
                                         {BISHOP, 150}, {ROOK, 150}}},
      {all, Position(5, 5), 149, 120, {{PAWN, 50}, {LANCE, 100}}},
      {all, Position(5, 5), 400, 1000, {{PAWN, 300}, {LANCE, 350}, {KNIGHT, 400}, {SILVER, 400}, {GOLD, 400},
                                         {BISHOP, 400}, {ROOK, 400}}},
      {all, Position(5, 5), 100, 49, {}},
      {all, Position(5, 2), 100, 1000, {{PAWN, 50}, {LANCE, 100}, {SILVER, 150}, {GOLD, 150}, {BISHOP, 150},
                                         {ROOK, 150}}},
      {"4k4/9/9/9/9/9/4P4/9/4K4 b PL 1", Position(5, 5), 100, 1000, {{LANCE, 100}}},
      {"4k4/9/9/9/9/9/9/9/4K4 w n 1", Position(5, 8), 100, 1000, {}},
      {"4k4/9/9/9/9/9/9/9/4K4 w n 1", Position(5, 7), 100, 1000, {{KNIGHT, 150}}},
      {"4k4/9/9/9/9/9/9/9/4K4 b - 1", Position(5, 5), 100, 1000, {}},
  };
  for (const Case& c : cases) {
    const NumEffectState s = effectFromSfen(c.sfen);
    LogProbVector out;
    generateDropsWithCost(c.limit, s, c.square, c.base, out);
    // A vector of pairs rather than a map, so the order in which the drops come is checked as
    // well.
    std::vector<std::pair<Ptype, int>> got;
    for (const MoveLogProb& m : out) {
      EXPECT_TRUE(m.move.isDrop());
      EXPECT_EQ(m.move.to(), c.square);
      got.emplace_back(m.move.ptype(), m.logProb);
    }
    EXPECT_EQ(got, c.expected) << c.sfen << " " << c.limit;
  }
}

// WHITE threatens the gold drop on 58 mate-in-one against BLACK's king on 59.
TEST(BreakThreatmate, CostsByLimit) {
  const NumEffectState s = effectFromSfen("4k4/9/9/9/9/9/4p4/3P1P3/3NKS2L b Pg 1");
  const Move threat = Move(Position(5, 8), GOLD, WHITE);
  struct Case {
    int limit;
    std::multiset<int> allowed;  // which costs may appear
  };
  // Limits stand in pairs around a step, such as 99 and 100 or 249 and 250, so a bound wrong by
  // one shows. The set names costs that may appear; none of them has to.
  const std::vector<Case> cases = {{49, {}},   {50, {50}},           {99, {50}},
                                   {100, {50, 100}}, {149, {50, 100}}, {150, {50, 100, 150}},
                                   {249, {50, 100, 150}}, {250, {50, 100, 150, 250}},
                                   {400, {50, 100, 150, 250, 300, 350, 400}},
                                   {1000, {50, 100, 150, 250, 300, 350, 400, 450}}};
  // Carries the costs of the last smaller limit, so the cases must stay sorted by limit.
  // std::includes needs sorted ranges, which a multiset gives.
  std::multiset<int> previous;
  for (const Case& c : cases) {
    LogProbVector out;
    generateBreakThreatmateWithCost(c.limit, s, threat, out);
    const std::multiset<int> got = costs(out);
    for (int cost : got) {
      EXPECT_LE(cost, c.limit);
      EXPECT_TRUE(c.allowed.count(cost)) << c.limit << " cost " << cost;
    }
    // A larger limit keeps every entry of a smaller one.
    EXPECT_TRUE(std::includes(got.begin(), got.end(), previous.begin(), previous.end())) << c.limit;
    previous = got;
  }
  // The checks above also hold for a generator that gives nothing; this one does not.
  EXPECT_FALSE(previous.empty());
}

TEST(BreakThreatmate, GoldOnTheEdgeFileAndRestrictedBlocks) {
  // The threat: WHITE's rook drop... here a rook on 11 going to 19 along the
  // file; BLACK's golds can add an effect on 19 from 28 (file 2) or step in.
  const NumEffectState s = effectFromSfen("8r/9/9/9/9/9/9/7G1/4K4 b P 1");
  const Move threat = Move(Position(1, 1), Position(1, 9), PROOK, PTYPE_EMPTY, true, WHITE);
  LogProbVector out;
  generateBreakThreatmateWithCost(1000, s, threat, out);
  // A move may be listed more than once, as it can break the threat in more than one way; the
  // first cost given is the one compared.
  std::map<unsigned, int> cost;
  for (const MoveLogProb& m : out)
    if (!cost.count(m.move.intValue())) cost[m.move.intValue()] = m.logProb;
  // The gold moving to 18 (file 1) adds an effect on 19 with no other
  // support while WHITE's rook attacks 18: 450.
  const Move goldTo18 = Move(Position(2, 8), Position(1, 8), GOLD, PTYPE_EMPTY, false, BLACK);
  ASSERT_TRUE(cost.count(goldTo18.intValue()));
  EXPECT_EQ(cost[goldTo18.intValue()], 450);
  // Pawn drops between 11 and 19 are the cheap interpositions.
  const Move pawnDrop = Move(Position(1, 5), PAWN, BLACK);
  ASSERT_TRUE(cost.count(pawnDrop.intValue()));
  EXPECT_EQ(cost[pawnDrop.intValue()], 300);
}

TEST(BreakThreatmate, SupportBlocks) {
  // WHITE's gold steps from 57 to 58 with WHITE's rook behind it on the file.
  const Move threat = Move(Position(5, 7), Position(5, 8), GOLD, PTYPE_EMPTY, false, WHITE);
  MoveVector blocks;
  // A leftover entry, so the empty result below also shows that the vector is cleared on entry.
  // The later calls reuse it without clearing for the same reason.
  blocks.push_back(MOVE_INVALID);
  // The rook right behind the gold: no square between.
  generateThreatmateSupportBlocks(effectFromSfen("8k/9/9/9/9/4r4/4g4/9/4K4 b P 1"), threat, blocks);
  EXPECT_TRUE(blocks.empty());
  // The rook on 54: BLACK's rook on 15 covers 55, where the pawn drop blocks;
  // 56, which BLACK does not attack, gets nothing.
  generateThreatmateSupportBlocks(effectFromSfen("8k/9/9/4r4/8R/9/4g4/9/4K4 b P 1"), threat, blocks);
  EXPECT_EQ(test::toVector(blocks), std::vector<Move>{Move(Position(5, 5), PAWN, BLACK)});
  // A knight threat has no support from behind.
  generateThreatmateSupportBlocks(effectFromSfen("8k/9/9/9/8R/9/3n5/9/4K4 b P 1"),
                                  Move(Position(6, 7), Position(5, 9), KNIGHT, KING, false, WHITE), blocks);
  EXPECT_TRUE(blocks.empty());
  // A long piece making the threat itself: its line to the destination is blocked.
  generateThreatmateSupportBlocks(effectFromSfen("8k/9/9/4r4/8R/9/9/9/4K4 b P 1"),
                                  Move(Position(5, 4), Position(5, 8), PROOK, PTYPE_EMPTY, true, WHITE), blocks);
  // Of the squares 55, 56 and 57 on the rook's way to 58, BLACK attacks just 55, with the rook on
  // 15, so the single pawn drop is there.
  EXPECT_EQ(test::toVector(blocks), std::vector<Move>{Move(Position(5, 5), PAWN, BLACK)});
}

}  // namespace
}  // namespace kiv::search
