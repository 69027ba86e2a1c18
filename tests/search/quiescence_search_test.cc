// The quiescence search, for both evaluations: mates, forbidden pawn-drop
// mates, repetitions, exchanges, quiet positions, the entry's refusals and
// the state left after an exception.
#include <gtest/gtest.h>

#include <climits>

#include "container/table_full.h"
#include "eval/see.h"
#include "search/quiescence_test_util.h"

namespace kiv::search {
namespace {

using state::NumEffectState;
using test::effectFromSfen;
using test::QuiescenceBed;

constexpr int MATE = 199999998;
constexpr int KING_CAPTURE = 200000000;

// The search state holds the position and nothing of a path, as a search
// must leave it, however it ended.
template <class E>
void expectStateAsFound(const QuiescenceBed<E>& bed, const NumEffectState& s) {
  EXPECT_TRUE(bed.state->state == s);
  EXPECT_EQ(bed.state->path.depth, 0);
  EXPECT_EQ(bed.state->moveStack.size(), 2u);
  EXPECT_EQ(bed.state->repetitionTable.history().size(), 1u);
  EXPECT_EQ(bed.state->recordStack.size(), 1u);
}

template <class E>
class QuiescenceSearchTest : public test::EvaluationTest<E> {};
using test::Evaluations;
TYPED_TEST_SUITE(QuiescenceSearchTest, Evaluations);

TYPED_TEST(QuiescenceSearchTest, NewObject) {
  QuiescenceBed<TypeParam> bed(NumEffectState{});
  auto q = bed.searcher();
  EXPECT_EQ(q.drawValue, 0);
  EXPECT_EQ(q.depthLimit(), 8);
  EXPECT_EQ(q.nodeCount(), 0);
  EXPECT_EQ(q.currentDepth(), 0);
  EXPECT_EQ(q.remainingDepth(), 8);
  SearchState2& st = *bed.state;
  st.doUndoMove<BLACK>(test::csaMove(st.state, "+7776FU"), [&] {
    EXPECT_EQ(q.currentDepth(), 1);
    EXPECT_EQ(q.remainingDepth(), 7);
  });
}

TYPED_TEST(QuiescenceSearchTest, MateInOneGivesTheMateValue) {
  int seen = 0;
  for (const test::Problem& p : test::problems()) {
    if (p.kind != "mate" || p.plies != 1) continue;
    QuiescenceBed<TypeParam> bed(test::withBothKings(p.sfen));
    const Player attacker = bed.state->state.turn();
    EXPECT_EQ(bed.fullWindow(), attacker == BLACK ? MATE : -MATE) << p.sfen;
    ++seen;
  }
  EXPECT_GE(seen, 4);
}

TYPED_TEST(QuiescenceSearchTest, PawnDropOnlyPositionsAreNoMates) {
  int seen = 0;
  for (const test::Problem& p : test::problems()) {
    if (p.kind != "pawn-drop-only" || seen >= 12) continue;
    const NumEffectState s = test::withBothKings(p.sfen);
    if (s.inCheck(s.turn())) continue;
    QuiescenceBed<TypeParam> bed(s);
    const int sign = s.turn() == BLACK ? 1 : -1;
    EXPECT_LT(sign * bed.fullWindow(4), MATE - 1) << p.sfen;
    ++seen;
  }
  EXPECT_GE(seen, 5);
}

TYPED_TEST(QuiescenceSearchTest, ThePawnDropMateScoresAsTheLossOfTheKing) {
  // The pawn drop on 1b would mate: the loop scores it as a loss for BLACK.
  const NumEffectState s = effectFromSfen("8k/9/6NG1/9/9/9/9/9/K8 b P 1");
  QuiescenceBed<TypeParam> bed(s);
  auto q = bed.searcher();
  TypeParam eval(s);
  MoveVector moves;
  moves.push_back(test::csaMove(s, "+0012FU"));
  int best = -MATE, alpha = -199999997;
  q.template examineMoves<BLACK>(best, moves, alpha, 199999997, eval, 0);
  EXPECT_EQ(best, -MATE) << "-200000000 never raises best";
  // With a flight square the same drop is no mate and scores normally.
  const NumEffectState free = effectFromSfen("8k/9/9/9/9/9/9/9/K8 b P 1");
  QuiescenceBed<TypeParam> other(free);
  auto q2 = other.searcher();
  TypeParam eval2(free);
  moves.clear();
  moves.push_back(test::csaMove(free, "+0012FU"));
  best = -MATE, alpha = -199999997;
  q2.template examineMoves<BLACK>(best, moves, alpha, 199999997, eval2, 0);
  EXPECT_GT(best, -MATE);
  EXPECT_LT(best, MATE);
}

TYPED_TEST(QuiescenceSearchTest, RepetitionsScoreByTheRules) {
  // Kings walk back and forth; the fourth move would repeat the start.
  QuiescenceBed<TypeParam> bed(effectFromSfen("4k4/9/9/9/9/9/9/9/4K4 b - 1"));
  SearchState2& st = *bed.state;
  st.doUndoMove<BLACK>(test::csaMove(st.state, "+5958OU"), [&] {
    st.doUndoMove<WHITE>(test::csaMove(st.state, "-5152OU"), [&] {
      st.doUndoMove<BLACK>(test::csaMove(st.state, "+5859OU"), [&] {
        auto q = bed.searcher();
        TypeParam eval(st.state);
        MoveVector moves;
        moves.push_back(test::csaMove(st.state, "-5251OU"));
        int best = MATE, alpha = 199999997;
        q.drawValue = 1234;
        q.template examineMoves<WHITE>(best, moves, alpha, -199999997, eval, 0);
        EXPECT_EQ(best, 1234) << "a draw scores the draw value without a search";
        EXPECT_EQ(q.nodeCount(), 0);
      });
    });
  });
}

// BLACK's rook checks from 9a and 9b in turn while WHITE's king steps
// between 5a and 6b. Before the fourth occurrence nothing is decided: BLACK
// repeating by its checks is lost unless it turns off, a value short of a
// proven one; WHITE's escape into a repetition is searched like any move.
// At the fourth occurrence BLACK's checks lose.
TYPED_TEST(QuiescenceSearchTest, APerpetualCheckDecidesAtTheFourthOccurrence) {
  const std::vector<std::string> cycle = {"+9291HI", "-5162OU", "+9192HI", "-6251OU"};
  struct Case {
    int cycles;       // after +9991HI -5162OU +9192HI -6251OU
    int extra;        // moves of the next cycle before the one examined
    bool decided;     // the examined move makes the fourth occurrence
  };
  const Case cases[] = {{0, 0, false}, {2, 0, true}, {0, 1, false}, {2, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cycles << " cycles and " << c.extra << " moves");
    QuiescenceBed<TypeParam> check(effectFromSfen("4k4/9/9/9/9/9/9/9/R3K4 b - 1"));
    SearchState2& st = *check.state;
    std::vector<std::string> line = {"+9991HI", "-5162OU", "+9192HI", "-6251OU"};
    for (int i = 0; i < c.cycles; ++i) line.insert(line.end(), cycle.begin(), cycle.end());
    line.insert(line.end(), cycle.begin(), cycle.begin() + c.extra);
    test::playNested(st, line, [&] {
      auto q = check.searcher();
      TypeParam eval(st.state);
      MoveVector moves;
      moves.push_back(test::csaMove(st.state, cycle[static_cast<size_t>(c.extra)]));
      if (st.state.turn() == BLACK) {
        int best = -MATE, alpha = -199999997;
        q.template examineMoves<BLACK>(best, moves, alpha, 199999997, eval, 0);
        if (c.decided) {
          EXPECT_EQ(best, -MATE) << "the loss scores -200000000, which never raises best";
        } else {
          EXPECT_GT(best, -199999997);
          EXPECT_LT(best, -100000000);
        }
        EXPECT_EQ(q.nodeCount(), 0);
      } else {
        int best = MATE, alpha = 199999997;
        q.template examineMoves<WHITE>(best, moves, alpha, -199999997, eval, 0);
        if (c.decided) {
          EXPECT_EQ(best, -KING_CAPTURE);
          EXPECT_EQ(q.nodeCount(), 0);
        } else {
          EXPECT_GT(q.nodeCount(), 0) << "searched";
          EXPECT_GT(best, -199999997);
        }
      }
    });
  }
}

TYPED_TEST(QuiescenceSearchTest, QuietPositionValueIsTheStaticEvaluation) {
  for (const char* sfen : {"4k4/9/p8/9/9/9/8P/9/4K4 b - 1", "4k4/9/p8/9/9/9/8P/9/4K4 w - 1"}) {
    const NumEffectState s = effectFromSfen(sfen);
    QuiescenceBed<TypeParam> bed(s);
    TypeParam eval(s);
    EXPECT_EQ(bed.fullWindow(), eval.value()) << sfen;
  }
}

TYPED_TEST(QuiescenceSearchTest, TakeBackOfAnUndefendedSilver) {
  // WHITE's silver has just gone to 5e, where BLACK's pawn takes it.
  const NumEffectState s = effectFromSfen("8k/9/9/9/4s4/4P4/4G4/9/K8 b - 1");
  QuiescenceBed<TypeParam> bed(s);
  auto q = bed.searcher();
  TypeParam eval(s);
  const Move last = Move(Position(5, 4), Position(5, 5), SILVER, PTYPE_EMPTY, false, WHITE);
  const Move take = test::csaMove(s, "+5655FU");
  const int x = eval::StaticExchange::see(s, take, s.pinnedOf(BLACK), s.pinnedOf(WHITE));
  EXPECT_GT(x, 0);
  const int scale = QuiescenceEval<TypeParam>::exchangeScale(eval);
  EXPECT_EQ(q.template takeBackValue<BLACK>(-199999997, 199999997, eval, last), eval.value() + scale * x);
  EXPECT_EQ(q.nodeCount(), 1);
  // Deeper than the window: the stand pat is returned at once.
  EXPECT_EQ(q.template takeBackValue<BLACK>(-199999997, eval.value() - 2, eval, last), eval.value());
}

TYPED_TEST(QuiescenceSearchTest, TakeBackWithoutALastMove) {
  const NumEffectState s = effectFromSfen("8k/9/9/9/4s4/4P4/4G4/9/K8 b - 1");
  QuiescenceBed<TypeParam> bed(s);
  auto q = bed.searcher();
  TypeParam eval(s);
  EXPECT_EQ(q.template takeBackValue<BLACK>(-199999997, 199999997, eval, MOVE_INVALID), eval.value());
  EXPECT_EQ(q.template takeBackValue<BLACK>(-199999997, 199999997, eval, Move::PASS(WHITE)), eval.value());
}

TYPED_TEST(QuiescenceSearchTest, KingCaptureAnsweredAtOnce) {
  // BLACK to move attacks WHITE's king: WHITE's last move was illegal.
  const NumEffectState s = effectFromSfen("4k4/4R4/9/9/9/9/9/9/4K4 b - 1");
  QuiescenceBed<TypeParam> bed(s);
  auto q = bed.searcher();
  TypeParam eval(s);
  EXPECT_EQ(q.template search<BLACK>(-199999997, 199999997, eval, Move::PASS(WHITE)), KING_CAPTURE);
  EXPECT_EQ(q.nodeCount(), 1);
  EXPECT_EQ(bed.table->size(), 0u);
  EXPECT_EQ(q.template takeBackValue<BLACK>(-199999997, 199999997, eval, Move::PASS(WHITE)), KING_CAPTURE);
}

TYPED_TEST(QuiescenceSearchTest, NoLegalMoveOutOfCheckIsALoss) {
  struct Case {
    const char* sfen;
    int value;
    const char* why;
  };
  const Case cases[] = {
      // BLACK's king is boxed in by a gold and a silver, with nothing else to move.
      {"9/8k/9/9/9/9/g8/2s6/K8 b p 1", -MATE, "BLACK has no move"},
      {"8k/6S2/8G/9/9/9/9/K8/9 w P 1", MATE, "WHITE has no move"},
      // WHITE's only escape takes the tokin and leaves BLACK without a move.
      {"8k/8+P/9/9/9/9/g8/2s6/K8 w - 1", -MATE, "the escape wins"},
  };
  for (const Case& c : cases) {
    QuiescenceBed<TypeParam> bed(effectFromSfen(c.sfen));
    EXPECT_EQ(bed.fullWindow(), c.value) << c.why;
  }
}

TYPED_TEST(QuiescenceSearchTest, PositionsWithoutAKingAreRefused) {
  const NumEffectState s = effectFromSfen("4k4/9/9/9/9/9/9/9/9 b G 1");
  QuiescenceBed<TypeParam> bed(s);
  TypeParam eval(s);
  auto q = bed.searcher();
  EXPECT_THROW(q.searchFullWindow(BLACK, eval, Move::PASS(WHITE), 8), std::invalid_argument);
}

TYPED_TEST(QuiescenceSearchTest, AWideThreatWindowDoesNotOverflow) {
  const NumEffectState s = effectFromSfen("4k4/9/p8/9/9/9/8P/9/4K4 b - 1");
  QuiescenceBed<TypeParam> bed(s);
  auto q = bed.searcher();
  TypeParam eval(s);
  ThreatEstimate t1, t2;
  EXPECT_EQ(q.template staticValueWithThreat<BLACK>(eval, INT_MIN / 2, t1, t2), eval.value());
  EXPECT_EQ(t1.move, MOVE_INVALID);
  const NumEffectState w = effectFromSfen("4k4/9/p8/9/9/9/8P/9/4K4 w - 1");
  QuiescenceBed<TypeParam> wb(w);
  auto qw = wb.searcher();
  TypeParam ew(w);
  EXPECT_EQ(qw.template staticValueWithThreat<WHITE>(ew, INT_MAX / 2, t1, t2), ew.value());
}

TYPED_TEST(QuiescenceSearchTest, AStrongThreatLowersTheStandPat) {
  // WHITE's rook threatens BLACK's undefended gold: at the root the threat
  // counts in full.
  const NumEffectState s = effectFromSfen("4k4/9/9/9/r3G4/9/9/9/K8 b - 1");
  QuiescenceBed<TypeParam> bed(s);
  auto q = bed.searcher();
  TypeParam eval(s);
  ThreatEstimate t1, t2;
  const int v = q.template staticValueWithThreat<BLACK>(eval, -199999997, t1, t2);
  EXPECT_LT(v, eval.value());
  EXPECT_NE(t1.move, MOVE_INVALID);
  EXPECT_EQ(t1.move.to(), Position(5, 5));
  EXPECT_EQ(t2.value, t1.value) << "at the root no escape is tried: the threat counts twice";
  EXPECT_EQ(v, t1.value & ~1);
  EXPECT_EQ(bed.state->path.depth, 0) << "the null move is undone";
  EXPECT_EQ(bed.state->state.turn(), BLACK);
}

TYPED_TEST(QuiescenceSearchTest, GamePositionsLeaveTheStateAsFound) {
  const auto games = test::recordGames(std::string(KIV_TEST_DATA) + "/record");
  int n = 0;
  test::forEachPly(games, [&](const state::SimpleState& simple, Move last) {
    if (++n % 17 != 0) return;
    const NumEffectState s(simple);
    if (s.inCheck(alt(s.turn()))) return;
    QuiescenceBed<TypeParam> bed(s);
    TypeParam eval(s);
    auto q = bed.searcher();
    const int v = q.searchFullWindow(s.turn(), eval, last, 4);
    EXPECT_LE(std::abs(v), KING_CAPTURE);
    expectStateAsFound(bed, s);
  });
}

TYPED_TEST(QuiescenceSearchTest, AFullTableUnwindsTheState) {
  // Every node wants a record and the table holds almost none.
  const auto games = test::recordGames(std::string(KIV_TEST_DATA) + "/record");
  int thrown = 0, n = 0;
  test::forEachPly(games, [&](const state::SimpleState& simple, Move last) {
    if (++n % 23 != 0 || thrown >= 3) return;
    const NumEffectState s(simple);
    if (s.inCheck(alt(s.turn()))) return;
    QuiescenceBed<TypeParam> bed(s, 16, -1000);
    TypeParam eval(s);
    auto q = bed.searcher();
    try {
      q.searchFullWindow(s.turn(), eval, last, 8);
    } catch (const container::TableFull&) {
      ++thrown;
    }
    expectStateAsFound(bed, s);
  });
  EXPECT_GT(thrown, 0);
}

// The stop test of an outer search, asked as the nodes go, ends the search
// by its exception within one interval of the nodes it stops at, and
// leaves the state as it was and the table fit for the next search. The
// position (nearly every piece in hand) takes thousands of nodes.
TYPED_TEST(QuiescenceSearchTest, AStopTestEndsTheSearchAndUnwindsTheState) {
  struct Stopped {};
  struct StopAt : QuiescenceStop {
    int at;
    explicit StopAt(int n) : at(n) {}
    void test(int nodes) override {
      if (nodes >= at) throw Stopped();
    }
  };
  constexpr int interval = QuiescenceSearch<TypeParam>::STOP_INTERVAL;
  const NumEffectState s = effectFromSfen("8k/9/9/2g2p3/1L7/9/6K2/9/9 w BG2S2NL8P2rb2g2s2n2l9p 1");
  const Move last = Move::PASS(BLACK);
  int whole;
  {
    QuiescenceBed<TypeParam> bed(s);
    TypeParam eval(s);
    auto q = bed.searcher();
    q.search(WHITE, 199999997, -199999997, eval, last, 4);
    whole = q.nodeCount();
  }
  for (const int at : {1, 1000}) {
    SCOPED_TRACE(at);
    ASSERT_GT(whole, at + 2 * interval);
    QuiescenceBed<TypeParam> bed(s);
    TypeParam eval(s);
    StopAt stop(at);
    auto q = bed.searcher();
    q.stop = &stop;
    EXPECT_THROW(q.search(WHITE, 199999997, -199999997, eval, last, 4), Stopped);
    EXPECT_GE(q.nodeCount(), at);
    EXPECT_LE(q.nodeCount(), at + interval);
    expectStateAsFound(bed, s);
    TypeParam fresh(s);
    auto again = bed.searcher();
    EXPECT_LE(std::abs(again.search(WHITE, 199999997, -199999997, fresh, last, 4)), KING_CAPTURE);
    expectStateAsFound(bed, s);
  }
}

TYPED_TEST(QuiescenceSearchTest, InCheckAtTheRootWithAnEmptyHistory) {
  // The defender of a mate problem after the first check: no earlier moves.
  int seen = 0;
  for (const test::Problem& p : test::problems()) {
    if (p.kind != "mate" || seen >= 10) continue;
    NumEffectState s = test::withBothKings(p.sfen);
    if (s.inCheck(s.turn()) || s.inCheck(alt(s.turn()))) continue;
    // Any checking move of the attacker.
    for (Move m : test::bruteLegalMoves(state::SimpleState(s))) {
      if (!s.moveGivesCheck(m)) continue;
      s.makeMove(m);
      QuiescenceBed<TypeParam> bed(s);
      const int v = bed.fullWindow(4);
      EXPECT_LE(std::abs(v), KING_CAPTURE);
      ++seen;
      break;
    }
  }
  EXPECT_GT(seen, 0);
}

TYPED_TEST(QuiescenceSearchTest, DriversSetTheDepthLimit) {
  const NumEffectState s = effectFromSfen("4k4/9/p8/9/9/9/8P/9/4K4 b - 1");
  QuiescenceBed<TypeParam> bed(s);
  TypeParam eval(s);
  auto q = bed.searcher();
  EXPECT_EQ(q.searchIteratively(BLACK, eval, Move::PASS(WHITE), 1), 0);
  EXPECT_EQ(q.nodeCount(), 0);
  q.searchIteratively(BLACK, eval, Move::PASS(WHITE), 7);
  EXPECT_EQ(q.depthLimit(), 6);
  q.template searchWithPreSearch<BLACK>(100, 100, eval, Move::PASS(WHITE));
  EXPECT_EQ(q.depthLimit(), 8);
  // A pre-search far outside the window answers shifted back, at limit 4.
  const int v = q.template searchWithPreSearch<BLACK>(-199999997, -199990000, eval, Move::PASS(WHITE));
  EXPECT_EQ(q.depthLimit(), 4);
  EXPECT_GT(v, -199990000);
}

}  // namespace
}  // namespace kiv::search

namespace kiv::search {
namespace {

class ProgressBinding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(test::setUpEvaluation(static_cast<eval::ProgressEval*>(nullptr))); }
};

TEST_F(ProgressBinding, Constants) {
  using B = QuiescenceEval<eval::ProgressEval>;
  const eval::ProgressEval e{state::NumEffectState{}};
  EXPECT_EQ(B::captureValue(newPtypeO(WHITE, PAWN)) / 2, 2048) << "pre-search margin";
  EXPECT_EQ(B::captureValue(newPtypeO(BLACK, PAWN)) / 2, -2048);
  EXPECT_EQ(B::captureValue(newPtypeO(WHITE, PROOK)) - B::captureValue(newPtypeO(WHITE, ROOK)), 7168)
      << "rook-line term";
  EXPECT_EQ(B::captureValue(newPtypeO(BLACK, KING)), -409600) << "final threshold";
  EXPECT_EQ(B::captureValue(newPtypeO(WHITE, KING)), 409600);
  EXPECT_EQ(B::exchangeScale(e), 16);
}

TEST_F(ProgressBinding, PreSearchShiftsBackByTheMargin) {
  const state::NumEffectState s = test::effectFromSfen("4k4/9/p8/9/9/9/8P/9/4K4 b - 1");
  for (const Player turn : {BLACK, WHITE}) {
    state::NumEffectState t = s;
    if (turn == WHITE) t.changeTurn();
    test::QuiescenceBed<eval::ProgressEval> bed(t);
    eval::ProgressEval e(t);
    auto q = bed.searcher();
    const int v = e.value(), sign = turn == BLACK ? 1 : -1;
    // The window lies well above the value: the shallow search fails low
    // and its value comes back moved by the margin.
    const int alpha = v + sign * 10000, beta = v + sign * 20000;
    EXPECT_EQ(q.searchWithPreSearch(turn, alpha, beta, e, Move::PASS(alt(turn))), v + sign * 2048);
    EXPECT_EQ(q.depthLimit(), 4);
  }
}

}  // namespace
}  // namespace kiv::search

namespace kiv::search {
namespace {

template <class E>
class QuiescenceRecordUse : public test::EvaluationTest<E> {};
TYPED_TEST_SUITE(QuiescenceRecordUse, Evaluations);

TYPED_TEST(QuiescenceRecordUse, StoredBoundsByDepthAndWindow) {
  const state::NumEffectState s = test::effectFromSfen("4k4/9/p8/9/9/9/8P/9/4K4 b - 1");
  struct Case {
    int depth, alpha, beta;
    bool ends;
  };
  // 5000 stored as BLACK's lower bound; BLACK to move, 8 plies left. A
  // final depth holds in any window, a shallower one in a null window when
  // it is at least the depth left.
  const Case cases[] = {{127, -100, 100, true},  {126, -100, 100, true}, {125, -100, 100, false},
                        {125, 100, 100, true},   {8, 100, 100, true},    {7, 100, 100, false}};
  for (const Case& c : cases) {
    test::QuiescenceBed<TypeParam> bed(s);
    SimpleHashRecord* r = bed.table->allocate(bed.state->currentHash());
    r->qrecord.setLowerBound(c.depth, 5000, MOVE_INVALID);
    auto q = bed.searcher();
    TypeParam eval(s);
    int dirty = 0;
    const int v = q.template searchWithRecord<BLACK>(&r->qrecord, c.alpha, c.beta, eval, Move::PASS(WHITE), 0, &dirty);
    if (c.ends)
      EXPECT_EQ(v, 5000) << c.depth << " " << c.alpha;
    else
      EXPECT_NE(v, 5000) << c.depth << " " << c.alpha;
  }
}

}  // namespace
}  // namespace kiv::search

namespace kiv::search {
namespace {

TYPED_TEST(QuiescenceRecordUse, ADeeperThreatCountsASixth) {
  // Two plies below the root the gold's threat counts once, by a sixth.
  const state::NumEffectState s = test::effectFromSfen("4k4/9/9/9/r3G4/9/9/9/K8 b - 1");
  test::QuiescenceBed<TypeParam> bed(s);
  SearchState2& st = *bed.state;
  auto q = bed.searcher();
  st.doUndoMove<BLACK>(test::csaMove(st.state, "+9998OU"), [&] {
    st.doUndoMove<WHITE>(test::csaMove(st.state, "-5152OU"), [&] {
      TypeParam eval(st.state);
      ThreatEstimate t1, t2;
      const int v = q.template staticValueWithThreat<BLACK>(eval, -199999997, t1, t2);
      ASSERT_NE(t1.move, MOVE_INVALID);
      EXPECT_EQ(t2.value, eval.value());
      EXPECT_EQ(v, (eval.value() - (eval.value() - t1.value) / 6) & ~1);
    });
  });
}

}  // namespace
}  // namespace kiv::search
