/*
 * Feeds hand-made search records with bounds, final values and moves and checks what they keep:
 * limits, values, the best move and, in the nested quiescence record, a short move list with the
 * best in front. Within a test each call builds on the state left by the earlier ones, so the
 * order of the calls is part of the case. Text output is checked through dump and move order
 * through stored, so a change of either format or order shows here.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "search/search_test_util.h"
#include "search/simple_hash_record.h"

namespace kiv::search {
namespace {

// Five distinct moves, two on the board and three drops, so comparing moves tells which call's
// move a record kept. They are not played on a position here.
const Move m1 = Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK);
const Move m2 = Move(Position(2, 7), Position(2, 6), PAWN, PTYPE_EMPTY, false, BLACK);
const Move m3 = Move(Position(5, 5), GOLD, BLACK);
const Move m4 = Move(Position(5, 4), SILVER, BLACK);
const Move m5 = Move(Position(5, 3), ROOK, BLACK);

std::string dump(const SimpleHashRecord& r) {
  std::ostringstream os;
  r.dump(os);
  return os.str();
}

// Copies the stored moves into a vector, so one comparison checks their number and their order.
std::vector<Move> stored(const QuiescenceRecord& q) {
  std::vector<Move> v;
  for (unsigned i = 0; i < q.moves.size(); ++i) v.push_back(q.moves[i]);
  return v;
}

TEST(SimpleHashRecord, NewRecordDump) {
  const SimpleHashRecord r;
  const std::string text = dump(r);
  EXPECT_NE(text.find("best move %TORYO 0\tlimit: l -1 u -1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("in_check 0\ntried oracle 0 0 0\n* < *\nQuiescenceRecord "), std::string::npos) << text;
  EXPECT_NE(text.find("0 (-128)0 (-128)\n"), std::string::npos) << text;
  // The static value is written after " s ", as StaticValueAndDump shows with "s 120="; a new
  // record has none, so the mark must be missing.
  EXPECT_EQ(text.find(" s "), std::string::npos);
  EXPECT_NE(text.find("checkmate read 0\tthreatmate read 0\n"), std::string::npos);
  EXPECT_NE(text.find("threatmate + unkown - unkown\n"), std::string::npos);
  EXPECT_NE(text.find("sendoffs 0\nmoves 0\n"), std::string::npos);
}

TEST(SimpleHashRecord, LowerBoundLimitsAndBestMove) {
  SimpleHashRecord r;
  // The arguments are the player, the limit, the move with its cost, and the value. For BLACK a
  // larger value is better.
  r.setLowerBound(BLACK, 5, MoveLogProb(m1, 100), 50);
  EXPECT_EQ(r.bestMove(), MoveLogProb(m1, 100));
  // A lower limit changes nothing.
  r.setLowerBound(BLACK, 4, MoveLogProb(m2, 100), 500);
  EXPECT_EQ(r.bestMove().move, m1);
  EXPECT_EQ(r.lowerBound, 50);
  // The same limit, a value that is not better: best kept, bound overwritten.
  r.setLowerBound(BLACK, 5, MoveLogProb(m2, 100), 40);
  EXPECT_EQ(r.bestMove().move, m1);
  EXPECT_EQ(r.lowerBound, 40);
  // Better at the same limit: replaced; for WHITE smaller is better.
  r.setLowerBound(BLACK, 5, MoveLogProb(m2, 100), 60);
  EXPECT_EQ(r.bestMove().move, m2);
  SimpleHashRecord w;
  w.setLowerBound(WHITE, 5, MoveLogProb(m1, 100), 50);
  w.setLowerBound(WHITE, 5, MoveLogProb(m2, 100), 60);
  EXPECT_EQ(w.bestMove().move, m1);
  w.setLowerBound(WHITE, 5, MoveLogProb(m2, 100), 40);
  EXPECT_EQ(w.bestMove().move, m2);
  // A cost of 0 or less is no best move.
  r.setLowerBound(BLACK, 9, MoveLogProb(m3, 0), 70);
  EXPECT_EQ(r.bestMove().move, m2);
  // The limit rises to 9 although the move given with it was refused: bounds and best move are
  // updated separately.
  EXPECT_EQ(r.lowerLimit, 9);
}

TEST(SimpleHashRecord, UpperBoundNeverReplacesTheBestMove) {
  SimpleHashRecord r;
  // A record without a best move takes the one that comes with an upper bound. Once it has one, a
  // later upper bound leaves it, even at the larger limit 8.
  r.setUpperBound(BLACK, 3, MoveLogProb(m1, 100), 10);
  EXPECT_EQ(r.bestMove().move, m1);
  r.setUpperBound(BLACK, 8, MoveLogProb(m2, 100), 5);
  EXPECT_EQ(r.bestMove().move, m1);
  EXPECT_EQ(r.upperBound, 5);
  EXPECT_EQ(r.upperLimit, 8);
  // Limit 2 is below the stored 8, so the value 1 is ignored and the bound stays 5.
  r.setUpperBound(BLACK, 2, MoveLogProb(m2, 100), 1);
  EXPECT_EQ(r.upperBound, 5);
}

TEST(SimpleHashRecord, CrossingBounds) {
  struct Case {
    int limit, lower, upper;
  };
  // The upper bound 100 has limit 5. A lower bound of 150 at limit 3 is cut down to 100, since the
  // larger limit prevails; at the equal limit 5 the newer bound prevails and lifts the upper one
  // to 150.
  for (const Case& c : {Case{3, 100, 100}, Case{5, 150, 150}}) {
    SimpleHashRecord r;
    r.setUpperBound(BLACK, 5, MoveLogProb(), 100);
    r.setLowerBound(BLACK, c.limit, MoveLogProb(), 150);
    EXPECT_EQ(r.lowerBound, c.lower) << c.limit;
    EXPECT_EQ(r.upperBound, c.upper) << c.limit;
  }
  // The mirrored case: a new upper bound below the lower bound.
  SimpleHashRecord r;
  // The lower bound 100 has the larger limit, so the upper bound 50 of limit 3 is lifted to 100.
  r.setLowerBound(BLACK, 5, MoveLogProb(), 100);
  r.setUpperBound(BLACK, 3, MoveLogProb(), 50);
  EXPECT_EQ(r.upperBound, 100);
  EXPECT_EQ(r.lowerBound, 100);
}

TEST(SimpleHashRecord, AbsoluteValue) {
  SimpleHashRecord r;
  // A declared win passed as a bare move leaves no best move and cost 0, while m1 below gets cost
  // 100.
  r.setAbsoluteValue(MOVE_DECLARE_WIN, 9999, SimpleHashRecord::FINAL_LIMIT);
  EXPECT_EQ(r.bestMove(), MoveLogProb(MOVE_INVALID, 0));
  EXPECT_EQ(r.lowerLimit, 10000);
  EXPECT_EQ(r.upperBound, 9999);
  // Limit 300 replaces the stored 10000: an absolute value is written without comparing limits.
  r.setAbsoluteValue(m1, -5, 300);
  EXPECT_EQ(r.bestMove(), MoveLogProb(m1, 100));
  EXPECT_EQ(r.upperLimit, 300);
  EXPECT_NE(dump(r).find("-5 < -5\n"), std::string::npos);
}

TEST(QuiescenceRecord, BudgetsOnlyGrow) {
  QuiescenceRecord q;
  // The result is the growth over the largest budget so far: 50, then 0 for a repeat or a smaller
  // request, then 80 - 50 = 30.
  EXPECT_EQ(q.updateThreatmateRead(50), 50);
  EXPECT_EQ(q.updateThreatmateRead(50), 0);
  EXPECT_EQ(q.updateThreatmateRead(20), 0);
  EXPECT_EQ(q.updateThreatmateRead(80), 30);
  EXPECT_EQ(q.updateCheckmateRead(10), 10);
  EXPECT_EQ(q.checkmateRead, 10);
}

TEST(QuiescenceRecord, LowerBoundMovesTheBestFirst) {
  QuiescenceRecord q;
  // Each new move goes to the front, so feeding m4 first and m1 last yields m1 to m4.
  for (Move m : {m4, m3, m2, m1}) q.setLowerBound(0, 0, m);
  EXPECT_EQ(stored(q), (std::vector<Move>{m1, m2, m3, m4}));
  q.setLowerBound(0, 1, m3);  // the third comes first
  EXPECT_EQ(stored(q), (std::vector<Move>{m3, m1, m2, m4}));
  q.setLowerBound(0, 2, m5);  // a new move drops the fourth
  EXPECT_EQ(stored(q), (std::vector<Move>{m5, m3, m1, m2}));
  // An invalid move leaves the list alone, but the bound is still updated to 3.
  q.setLowerBound(0, 3, MOVE_INVALID);
  EXPECT_EQ(stored(q), (std::vector<Move>{m5, m3, m1, m2}));
  EXPECT_EQ(q.lowerBound, 3);
  // Depths: a smaller one is ignored, an equal one overwrites.
  q.setLowerBound(-1, 9, m4);
  EXPECT_EQ(q.lowerBound, 3);
  q.setUpperBound(2, 7);
  q.setUpperBound(2, 8);
  q.setUpperBound(1, 9);
  EXPECT_EQ(q.upperBound, 8);
  QuiescenceRecord fresh;
  // A fresh record holds depth -128, as its dump shows, so this equal depth is accepted.
  fresh.setUpperBound(-128, 4);
  EXPECT_EQ(fresh.upperBound, 4);
}

TEST(QuiescenceRecord, StoreAndLoadMoves) {
  QuiescenceRecord q;
  q.setLowerBound(0, 0, m5);  // x
  q.setLowerBound(0, 0, m1);  // b, then x
  // Copied before storeMoves, so the empty and the filled list both start from m1, m5.
  QuiescenceRecord copy = q;
  q.storeMoves(MoveVector());
  EXPECT_EQ(stored(q), (std::vector<Move>{m1, m5}));
  MoveVector given;
  for (Move m : {m2, m1, m3, m4, MOVE_DECLARE_WIN}) given.push_back(m);
  // The stored best m1 stays in front and its repeat is skipped; m2, m3 and m4 fill the other
  // three places, and m5 drops out.
  copy.storeMoves(given);
  EXPECT_EQ(stored(copy), (std::vector<Move>{m1, m2, m3, m4}));
  MoveVector out;
  out.push_back(m5);
  // Loading clears the target, so m5 goes, and leaves out the first stored move. A record with a
  // single move therefore gives an empty list.
  copy.loadMoves(out);
  EXPECT_EQ(test::toVector(out), (std::vector<Move>{m2, m3, m4}));
  QuiescenceRecord one;
  one.setLowerBound(0, 0, m1);
  one.loadMoves(out);
  EXPECT_TRUE(out.empty());
}

TEST(QuiescenceRecord, StaticValueAndDump) {
  SimpleHashRecord r;
  const Move threat = Move(Position(5, 8), GOLD, WHITE);
  r.qrecord.setStaticValue(QuiescenceRecord::EXACT, 120, 3, ThreatPair{-40, threat}, ThreatPair{});
  const std::string text = dump(r);
  EXPECT_NE(text.find("0 (-128)0 (-128) s 120= t1 -40 -0058KI t2 0 %TORYO\n"), std::string::npos) << text;
  EXPECT_STREQ(QuiescenceRecord::staticValueTypeMark(QuiescenceRecord::UNKNOWN), "?");
  EXPECT_STREQ(QuiescenceRecord::staticValueTypeMark(QuiescenceRecord::UPPER_BOUND), ">");
  // A value outside the known types still gets a mark, "!".
  EXPECT_STREQ(QuiescenceRecord::staticValueTypeMark(static_cast<QuiescenceRecord::StaticValueType>(9)), "!");
  r.qrecord.threatmate.setThreatmate(BLACK, threat);
  r.qrecord.threatmate[WHITE].kind = ThreatmateState::CHECK_AFTER_THREATMATE;
  std::ostringstream os;
  os << r.qrecord.threatmate;
  EXPECT_EQ(os.str(), "+ THREATMATE -0058KI - check after threatmate");
}

TEST(QuiescenceRecord, SendOffsComputedOnce) {
  // WHITE's king on 51 with a gold on 41 that BLACK attacks and only the king defends.
  state::NumEffectState s = test::effectFromSfen("4kg3/6S2/9/9/9/9/9/9/4K4 b - 1");
  QuiescenceRecord q;
  const auto& first = q.sendOffs<BLACK>(s);
  effect::SendOffSquareVector expected;
  effect::sendOffSquares<BLACK>(s, s.kingSquare(WHITE), expected);
  // An empty expectation would let the size checks pass for a list that was not computed.
  ASSERT_GT(expected.size(), 0u);
  ASSERT_EQ(first.size(), expected.size());
  // The gold and its attacker are gone here, so an unchanged address and size show that the first
  // result was reused.
  s = test::effectFromSfen("4k4/9/9/9/9/9/9/9/4K4 b - 1");
  const auto& second = q.sendOffs<BLACK>(s);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.size(), expected.size());
}

}  // namespace
}  // namespace kiv::search
