// Which branches a quiescence node takes, read from the search's trace: the
// gates that look at the kind of piece the last moves captured (a captured
// dragon, horse or promoted knight or lance is not the piece's base kind),
// the stand-pat cases of both node bodies (with the window as stored bounds
// leave it), and the binding's rule for playing a take-back out.
#include <gtest/gtest.h>

#include "eval/see.h"
#include "search/quiescence_test_util.h"

namespace kiv::search {
namespace {

using state::NumEffectState;
using Trace = QuiescenceTrace;

constexpr int WINDOW = 199999997;

template <class E>
class QuiescenceBranches : public test::EvaluationTest<E> {};
using test::Evaluations;
TYPED_TEST_SUITE(QuiescenceBranches, Evaluations);

// BLACK's gold on 5f takes WHITE's piece on 5e, WHITE answers with a pawn
// move, and the node at ply 2 (BLACK to move) is searched with the body
// with or without a record: whether `branch` was taken there.
template <class E>
bool takenAfterCapture(const std::string& victim, int depthLimit, int extension, Trace::Branch branch,
                       bool withRecord) {
  const NumEffectState s = test::effectFromSfen("8k/9/p8/9/4" + victim + "4/4G4/9/9/1K7 b - 1");
  test::QuiescenceBed<E> bed(s);
  SearchState2& st = *bed.state;
  auto q = bed.searcher();
  q.setDepthLimit(depthLimit);
  Trace trace;
  q.trace = &trace;
  st.template doUndoMove<BLACK>(test::csaMove(st.state, "+5655KI"), [&] {
    st.template doUndoMove<WHITE>(test::csaMove(st.state, "-9394FU"), [&] {
      E eval(st.state);
      int dirty = 0;
      const Move lm = st.lastMove(1);
      if (withRecord) {
        SimpleHashRecord* r = bed.table->allocate(st.currentHash());
        st.recordStack.setTop(r);
        q.template searchWithRecord<BLACK>(&r->qrecord, -WINDOW, WINDOW, eval, lm, extension, &dirty);
      } else {
        q.template searchWithoutRecord<BLACK>(nullptr, -WINDOW, WINDOW, eval, lm, extension, &dirty);
      }
    });
  });
  return trace.has(2, branch);
}

TYPED_TEST(QuiescenceBranches, GatesReadTheCapturedTypeAsTheMoveKeepsIt) {
  struct Case {
    const char* victim;
    int depthLimit, extension;
    Trace::Branch branch;
    bool taken;
  };
  // At ply 2: depth limit 2 with one extension leaves no depth, so the king
  // area is attacked only after P's own capture of a rook; with depth left
  // the major drops follow a capture of a bishop or rook, and the attacks on
  // long pieces one of a knight, lance or bishop.
  const Case cases[] = {
      {"r", 2, 1, Trace::KING_AREA_ATTACKS, true},  {"+r", 2, 1, Trace::KING_AREA_ATTACKS, false},
      {"b", 8, 0, Trace::MAJOR_DROPS, true},        {"+b", 8, 0, Trace::MAJOR_DROPS, false},
      {"r", 8, 0, Trace::MAJOR_DROPS, true},        {"+r", 8, 0, Trace::MAJOR_DROPS, false},
      {"n", 8, 0, Trace::LONG_PIECE_ATTACKS, true}, {"+n", 8, 0, Trace::LONG_PIECE_ATTACKS, false},
      {"l", 8, 0, Trace::LONG_PIECE_ATTACKS, true}, {"+l", 8, 0, Trace::LONG_PIECE_ATTACKS, false},
      {"b", 8, 0, Trace::LONG_PIECE_ATTACKS, true}, {"+b", 8, 0, Trace::LONG_PIECE_ATTACKS, false},
  };
  for (const Case& c : cases)
    for (const bool withRecord : {false, true})
      EXPECT_EQ(takenAfterCapture<TypeParam>(c.victim, c.depthLimit, c.extension, c.branch, withRecord), c.taken)
          << "captured " << c.victim << " branch " << c.branch << (withRecord ? " with" : " without") << " a record";
}

// The stand pat of the node with a record, at the root of a quiet position
// (or, for the parent's verdict, one ply below it).
struct StandPatCase {
  const char* sfen;
  int alpha, beta;
  bool storedLower;      // a final lower bound of 99 closes the window (-100, 100)
  bool threatened;       // the record knows a mate threat against the side to move
  bool storedStatic;     // the record holds an exact static value
  bool checkAfterParent;  // the parent's record: checked after a threatmate
  Trace::Branch branch;
  const char* what;
};

template <class E>
bool standPatTaken(const StandPatCase& c) {
  NumEffectState s = test::effectFromSfen(c.sfen);
  test::QuiescenceBed<E> bed(s);
  SearchState2& st = *bed.state;
  auto q = bed.searcher();
  Trace trace;
  q.trace = &trace;
  const Player turn = s.turn();
  auto node = [&] {
    SimpleHashRecord* r = bed.table->allocate(st.currentHash());
    st.recordStack.setTop(r);
    QuiescenceRecord& qr = r->qrecord;
    if (c.storedLower) qr.setLowerBound(126, 99, MOVE_INVALID);
    if (c.threatened) qr.threatmate.setThreatmate(BLACK, MOVE_INVALID);
    if (c.storedStatic) qr.setStaticValue(QuiescenceRecord::EXACT, 7, 127, ThreatPair{}, ThreatPair{});
    E eval(st.state);
    int dirty = 0;
    q.template searchWithRecord<BLACK>(&qr, c.alpha, c.beta, eval, st.lastMove(1), 0, &dirty);
  };
  if (!c.checkAfterParent) {
    node();
    return trace.has(0, c.branch);
  }
  // WHITE's king steps aside below a parent record that marks BLACK as
  // checked after a threatmate.
  EXPECT_EQ(turn, WHITE);
  SimpleHashRecord* parent = bed.table->allocate(st.currentHash());
  st.recordStack.setTop(parent);
  parent->qrecord.threatmate[BLACK].kind = ThreatmateState::CHECK_AFTER_THREATMATE;
  st.template doUndoMove<WHITE>(test::csaMove(st.state, "-5152OU"), node);
  return trace.has(1, c.branch);
}

TYPED_TEST(QuiescenceBranches, StandPatWithARecordFollowsTheWindowAsNarrowed) {
  constexpr const char* quiet = "4k4/9/p8/9/9/9/8P/9/4K4 b - 1";
  // WHITE would mate by G*1h, the knight on 2f covering it.
  constexpr const char* mateThreat = "k8/9/9/9/9/7n1/9/9/8K b g 1";
  const StandPatCase cases[] = {
      {quiet, 0, 0, false, true, false, false, Trace::STAND_PAT_THREATENED, "null window, threatened"},
      {quiet, -100, 100, true, true, false, false, Trace::STAND_PAT_THREATENED,
       "a stored bound closes the window: the threat is taken as known"},
      {quiet, -100, 100, false, true, false, false, Trace::STAND_PAT_THREATMATE_PROBE, "open window: probe"},
      {"4k4/9/p8/9/9/9/8P/9/4K4 w - 1", 0, 0, false, false, false, true, Trace::STAND_PAT_CHECK_AFTER_THREATMATE,
       "null window below a check after a threatmate"},
      {quiet, 0, 0, false, false, true, false, Trace::STAND_PAT_STORED, "null window, stored value"},
      {quiet, -100, 100, true, false, true, false, Trace::STAND_PAT_STORED,
       "a stored bound closes the window: the stored value serves"},
      {quiet, -100, 100, false, false, true, false, Trace::STAND_PAT_THREATS,
       "open window: the stored value is not used"},
      {mateThreat, 0, 0, false, false, false, false, Trace::STAND_PAT_MATE_THREAT, "a mate in one against the mover"},
      {quiet, 0, 0, false, false, false, false, Trace::STAND_PAT_THREATS, "null window, nothing stored"},
  };
  for (const StandPatCase& c : cases) EXPECT_TRUE(standPatTaken<TypeParam>(c)) << c.what;
  // The narrowed window takes none of the open window's branches.
  for (const StandPatCase& c : cases) {
    if (!c.storedLower) continue;
    StandPatCase open = c;
    open.branch = Trace::STAND_PAT_THREATMATE_PROBE;
    EXPECT_FALSE(standPatTaken<TypeParam>(open)) << c.what;
  }
}

// The node without a record: the parent's verdict in a null window, the
// mate threat and the plain threats.
TYPED_TEST(QuiescenceBranches, StandPatWithoutARecord) {
  auto taken = [](const char* sfen, int alpha, int beta, Trace::Branch b) {
    const NumEffectState s = test::effectFromSfen(sfen);
    test::QuiescenceBed<TypeParam> bed(s);
    auto q = bed.searcher();
    Trace trace;
    q.trace = &trace;
    TypeParam eval(s);
    int dirty = 0;
    q.template searchWithoutRecord<BLACK>(nullptr, alpha, beta, eval, Move::PASS(WHITE), 0, &dirty);
    return trace.has(0, b);
  };
  EXPECT_TRUE(taken("k8/9/9/9/9/7n1/9/9/8K b g 1", -100, 100, Trace::STAND_PAT_MATE_THREAT));
  EXPECT_TRUE(taken("4k4/9/p8/9/9/9/8P/9/4K4 b - 1", -100, 100, Trace::STAND_PAT_THREATS));
  EXPECT_FALSE(taken("4k4/9/p8/9/9/9/8P/9/4K4 b - 1", -100, 100, Trace::STAND_PAT_THREATMATE_PROBE))
      << "no probe without a dangerous capture";
}

// A winning take-back is played out by the learned instance when the piece
// placed reaches the other king's area, by the progress instance only when
// it gives check (or the piece taken would have attacked the mover's king).
TYPED_TEST(QuiescenceBranches, WinningTakeBacksPlayedOutByTheBindingsRule) {
  struct Case {
    const char* sfen;
    const char* last;  // WHITE's silver move, CSA
    bool check;
  };
  const Case cases[] = {
      // The pawn takes the silver and promotes next to the king: no check.
      {"4k4/9/4s4/4P4/9/9/9/9/4K4 b - 1", "-4253GI", false},
      // The knight takes the silver with check.
      {"9/4k4/9/5s3/9/4N4/9/9/4K4 b - 1", "-3344GI", true},
  };
  const bool learned = std::is_same_v<TypeParam, eval::ml::OpenMidEndingEval>;
  for (const Case& c : cases) {
    const NumEffectState s = test::effectFromSfen(c.sfen);
    test::QuiescenceBed<TypeParam> bed(s);
    auto q = bed.searcher();
    TypeParam eval(s);
    const std::string from = std::string(c.last).substr(1, 2), to = std::string(c.last).substr(3, 2);
    const Move last(Position(from[0] - '0', from[1] - '0'), Position(to[0] - '0', to[1] - '0'), SILVER, PTYPE_EMPTY,
                    false, WHITE);
    q.template takeBackValue<BLACK>(-WINDOW, WINDOW, eval, last);
    const int expected = c.check || learned ? 2 : 1;
    EXPECT_EQ(q.nodeCount(), expected) << c.sfen << ": the recapture is " << (expected == 2 ? "" : "not ")
                                       << "played out";
  }
}

}  // namespace
}  // namespace kiv::search
