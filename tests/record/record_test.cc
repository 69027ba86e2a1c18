/*
 * Checks the in-memory game record: a tree whose nodes are joined by move records, built either
 * through a RecordVisitor or by hand. The visitor tests give it a record and a position, append
 * moves, then compare both with what the moves should have left. The remaining tests cover reading
 * the main line back, player names, the check on a start position, and the binary and text output.
 * Each test builds its own objects, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "record/csa_notation.h"
#include "record/record.h"
#include "record_test_util.h"
#include "state/num_effect_state.h"

namespace kiv::record {
namespace {

// CSA text names the piece as it stands after the move, so `s` must be the position just before
// it.
Move csaMove(const std::string& text, const state::SimpleState& s) { return csa::strToMove(text, s); }

TEST(RecordTest, NewRecordIsEmptyEvenGame) {
  Record r;
  EXPECT_EQ(r.nodeCount(), 1);
  EXPECT_TRUE(r.nodeAt(0)->children.empty());
  EXPECT_EQ(r.moveRecord(0), nullptr);
  EXPECT_TRUE(r.mainLineMoves().empty());
  EXPECT_EQ(r.result, Record::UNKNOWN);
  EXPECT_TRUE(r.getInitialState() == state::SimpleState(state::HIRATE));

  // The expected text is built with the position's own operator<<, so a new board layout alone
  // does not break this test.
  std::ostringstream even;
  even << state::SimpleState(state::HIRATE);
  std::ostringstream os;
  os << r;
  EXPECT_EQ(os.str(), "Record(version=,BLACK=,WHITE=,initial=\n" + even.str() + "\n" + even.str() + even.str() + ")");
}

TEST(RecordTest, VisitorLinksMovesAndKeepsPositionInStep) {
  Record r;
  state::SimpleState s(state::HIRATE);
  RecordVisitor v;
  v.record = &r;
  v.state = &s;
  // Each text is parsed against `s` as the previous appendMove left it: +8822UM needs the bishop's
  // diagonal opened by +7776FU and -3334FU.
  for (const char* text : {"+7776FU", "-3334FU", "+8822UM"}) v.appendMove(csaMove(text, s));
  ASSERT_EQ(r.nodeCount(), 4);
  // Node 0 is the root and has no move leading to it, so move record i hangs from node i and leads
  // to node i + 1.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(r.nodeAt(i)->children.size(), 1u);
    EXPECT_EQ(r.nodeAt(i)->children[0], i);
    EXPECT_EQ(r.moveRecord(i)->getNodeIndex(), i + 1);
  }
  EXPECT_EQ(v.currentNode, 3);
  EXPECT_EQ(v.lastMoveIndex, 2);
  // The bishop from 88 took the one on 22 and promoted, which puts an unpromoted bishop on Black's
  // stand.
  EXPECT_EQ(s.pieceAt(Position(2, 2)).ptype(), PBISHOP);
  EXPECT_EQ(s.countPiecesOnStand(BLACK, BISHOP), 1);
  EXPECT_EQ(s.turn(), WHITE);
  EXPECT_TRUE(s == test::finalPosition(r));

  // A pass keeps the board and is still a node and a move record.
  const state::SimpleState before = s;
  v.appendMove(Move::PASS(WHITE));
  EXPECT_EQ(r.moveRecordCount(), 4);
  EXPECT_EQ(s.turn(), BLACK);
  for (int i = 0; i < 81; ++i) EXPECT_EQ(s.pieceAt(Position::nth(i)), before.pieceAt(Position::nth(i)));
}

TEST(RecordTest, MoveThePositionRefusesLeavesRecordUnchanged) {
  Record r;
  state::SimpleState s(state::HIRATE);
  RecordVisitor v;
  v.record = &r;
  v.state = &s;
  // From an empty square.
  EXPECT_THROW(v.appendMove(Move(Position(5, 5), Position(5, 4), PAWN, PTYPE_EMPTY, false, BLACK)), csa::CsaIOError);
  EXPECT_THROW(v.appendMove(MOVE_INVALID), csa::CsaIOError);
  // The root alone remains: a refused move must not leave a node behind without its move record.
  EXPECT_EQ(r.nodeCount(), 1);
  EXPECT_EQ(r.moveRecordCount(), 0);
  EXPECT_TRUE(s == state::SimpleState(state::HIRATE));
}

TEST(RecordTest, MainLineFollowsFirstChildrenAndAppends) {
  Record r;
  state::SimpleState s(state::HIRATE);
  // Both moves are Black's from the start position, as `s` is never advanced; that makes them
  // siblings under the root.
  const Move m1 = csaMove("+7776FU", s), alt1 = csaMove("+2726FU", s);
  const int n1 = r.addNode();
  const int k1 = r.addMoveRecord(MoveRecord(m1, n1));
  r.nodeAt(0)->addChild(k1);
  const int n2 = r.addNode();
  const int k2 = r.addMoveRecord(MoveRecord(alt1, n2));
  r.nodeAt(0)->addChild(k2);  // a variation
  r.moveRecord(k1)->setTime(12);
  r.moveRecord(k1)->comment = "c";
  r.moveRecord(k1)->analysis.value = 5;

  std::vector<Move> moves;
  std::vector<int> times;
  std::vector<std::string> comments;
  std::vector<AnalysisInfo> analyses;
  r.collectMainLine(moves, times, comments, analyses);
  // The second call with the same vectors shows that results are appended, not replaced: two
  // entries, both m1, with the variation left out.
  r.collectMainLine(moves, times, comments, analyses);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0], m1);
  EXPECT_EQ(moves[1], m1);
  EXPECT_EQ(times[1], 12);
  EXPECT_EQ(comments[0], "c");
  EXPECT_EQ(analyses[0].value, 5);
}

TEST(RecordTest, PlayerNamesBySlot) {
  Record r;
  r.setPlayerName(BLACK, "b");
  r.setPlayerName(WHITE, "w");
  EXPECT_EQ(r.playerName(BLACK), "b");
  EXPECT_EQ(r.playerName(WHITE), "w");
}

TEST(RecordTest, InitialStateChecks) {
  Record r;
  state::SimpleState twoPawns;
  twoPawns.setPiece(BLACK, Position(5, 9), KING);
  twoPawns.setPiece(WHITE, Position(5, 1), KING);
  twoPawns.setPiece(BLACK, Position(5, 7), PAWN);
  twoPawns.setPiece(BLACK, Position(5, 6), PAWN);
  // EXPECT_THROW sees only the type, so the inner catch checks the message and rethrows.
  EXPECT_THROW(
      {
        try {
          r.setInitialState(twoPawns);
        } catch (const csa::CsaIOError& e) {
          EXPECT_STREQ(e.what(), "2FU!");
          throw;
        }
      },
      csa::CsaIOError);
}

TEST(RecordTest, IntsRoundTripMostSignificantFirst) {
  std::stringstream ss;
  writeInt(ss, 0x01020304);
  // A negative value shows that the sign survives being split into bytes and joined again.
  writeInt(ss, -2);
  EXPECT_EQ(ss.str().substr(0, 4), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(readInt(ss), 0x01020304);
  EXPECT_EQ(readInt(ss), -2);
}

TEST(RecordTest, MoveRecordText) {
  std::ostringstream os;
  os << MoveRecord(MOVE_INVALID, 7);
  EXPECT_EQ(os.str(), "MoveRecord(7)");
}

}  // namespace
}  // namespace kiv::record
