// The progress-weighted evaluation: the incremental update against a fresh
// object, the expectation where every unpredicted term stays, the turned
// and colour-swapped position, the breakdown identities, the position
// terms on small positions and the threat finders against the moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "eval/material_eval.h"
#include "eval/piece_pair_eval.h"
#include "core/piece_value_table.h"
#include "eval/progress_eval.h"
#include "state/num_effect_state.h"
#include "support/brute_force.h"
#include "support/placed_position.h"
#include "support/record_games.h"

namespace kiv {
namespace {

using eval::ProgressEval;
using D = eval::ProgressEvalDebugInfo;
using state::NumEffectState;
using test::Placed;

std::string dataHomeFile() { return std::string(KIV_DATA_HOME) + "/data/sibling-attack.pair"; }

// The data home's table: other tests of this program may have filled the
// evaluation table with their own values.
class ProgressEvalTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProgressEval::setUp(dataHomeFile().c_str()));
    ASSERT_TRUE(eval::PiecePairRawTable::readFile(eval::piecePairRawTable, dataHomeFile().c_str()));
    eval::PiecePairEval::convertTable(eval::piecePairRawTable, eval::PiecePairEval::table);
  }
};

TEST_F(ProgressEvalTest, InitializedWithTheDataHome) {
  EXPECT_TRUE(ProgressEval::initialized());
  EXPECT_EQ(ProgressEval::seeScale(), 16);
  EXPECT_EQ(ProgressEval::captureValue(newPtypeO(WHITE, PAWN)), 4096);
  EXPECT_EQ(ProgressEval::captureValue(newPtypeO(BLACK, PPAWN)), -14336);
  const ProgressEval e{NumEffectState(state::SimpleState(state::HIRATE))};
  EXPECT_EQ(e.value(), 0);
  EXPECT_EQ(e.progressStage(), 0);
}

TEST_F(ProgressEvalTest, UpdateEqualsAFreshObjectAtEveryPly) {
  int plies = 0, levelsDiffer = 0;
  for (const test::RecordGame& g : test::testGames(KIV_TEST_DATA "/record")) {
    SCOPED_TRACE(g.name);
    NumEffectState state(g.initial);
    ProgressEval e(state);
    for (Move m : g.moves) {
      ProgressEval before = e;
      const NumEffectState previous = state;
      const int expected = e.expect(state, m);
      state.makeMove(m);
      e.update(state, m);
      const ProgressEval fresh(state);
      ASSERT_TRUE(e.sameTerms(fresh)) << m << "\n" << state;
      ASSERT_EQ(e.value(), fresh.value()) << m;
      ASSERT_EQ(e.value() % 64, 0);
      // The expectation: the object's own terms and stage, the pair and
      // endgame values after the move, and in the attack-defence part the
      // attack stages of the progress as expected after the move.
      const D a = before.debugInfo(previous);
      const progress::KingAreaProgress p = before.kingAreaProgress().expect(previous, m);
      const int tB = std::min(p.progress[0] / 8, 15), tW = std::min(p.progress[1] / 8, 15);
      auto defenseLevel = [&](int i) {
        return std::min(std::max(before.kingAreaDefense()[i] / 8 - 8, 0), 15);
      };
      const int dB = defenseLevel(0), dW = defenseLevel(1);
      const int o = fresh.openingValue(), stage = a[D::PROGRESS];
      ASSERT_EQ(expected, (a[D::PROGRESS_INDEPENDENT] + a[D::PROGRESS_DEPENDENT] + a[D::MINOR_PIECES] + 16 * o +
                           stage * (fresh.endgameValue() - o + 100 * (2 * (tW - tB) + dB - dW))) &
                              -64)
          << m;
      // Where these differ from the threat levels value() reads.
      levelsDiffer += stage > 0 && (tB != a[D::BLACK_THREAT] || tW != a[D::WHITE_THREAT]);
      ++plies;
    }
  }
  EXPECT_GT(plies, 300);
  EXPECT_GT(levelsDiffer, 20);
}

TEST_F(ProgressEvalTest, TurnedAndColourSwappedPositionNegates) {
  int plies = 0;
  test::forEachPly(test::testGames(KIV_TEST_DATA "/record"), [&](const state::SimpleState& s, Move) {
    const NumEffectState a(s), b(s.turnedAndSwapped());
    ProgressEval x(a), y(b);
    const D dx = x.debugInfo(a), dy = y.debugInfo(b);
    for (int i : {D::ENDGAME, D::PROGRESS_INDEPENDENT, D::PROGRESS_DEPENDENT, D::MINOR_PIECES, D::PROGRESS_BONUS})
      ASSERT_EQ(dx[i], -dy[i]) << i << "\n" << s;
    ASSERT_EQ(dx[D::PROGRESS], dy[D::PROGRESS]);
    ASSERT_EQ(dx[D::BLACK_THREAT], dy[D::WHITE_THREAT]);
    ASSERT_EQ(dx[D::BLACK_DEFENSE], dy[D::WHITE_DEFENSE]);
    ASSERT_LE(std::abs(dx[D::OPENING] + dy[D::OPENING]), 2);
    // Rounding both down to a multiple of 64 (up to 63 each) and the
    // opening's lowest bit (16 times at most 2) are all that may differ.
    ASSERT_LE(std::abs(x.value() + y.value()), 2 * 63 + 32) << s;
    ++plies;
  });
  EXPECT_GT(plies, 300);
}

TEST_F(ProgressEvalTest, BreakdownAddsUp) {
  for (const test::RecordGame& g : test::testGames(KIV_TEST_DATA "/record")) {
    state::SimpleState s = g.initial;
    for (size_t i = 0; i < g.moves.size(); ++i) {
      s.makeMove(g.moves[i]);
      if (i % 7 != 0) continue;
      const NumEffectState state(s);
      ProgressEval e(state);
      const D d = e.debugInfo(state);
      ASSERT_EQ(d[D::EVAL], e.value());
      const int m = d[D::PROGRESS];
      ASSERT_EQ((d[D::OPENING] * (16 - m) + d[D::ENDGAME] * m + d[D::PROGRESS_BONUS] + d[D::PROGRESS_INDEPENDENT] +
                 d[D::PROGRESS_DEPENDENT] + d[D::MINOR_PIECES]) &
                    -64,
                d[D::EVAL]);
      ASSERT_EQ(d[D::MINOR_PIECES], d[D::PAWN_TERM] + d[D::LANCE_TERM] + d[D::KNIGHT_TERM] + d[D::GOLD_TERM]);
      int independent = d[D::MOBILITY];
      for (int t = D::ROOKS_IN_CAMP; t <= D::GOLD_RETREAT; ++t) independent += d[t];
      ASSERT_EQ(d[D::PROGRESS_INDEPENDENT], independent);
      ASSERT_EQ(d[D::PROGRESS_DEPENDENT], d[D::KING_SAFETY] + d[D::PIN]);
      eval::BoardValueTable own, staged;
      ProgressEval::pieceValues(s, own);
      ProgressEval::pieceValuesAtProgress(s, m, staged);
      for (int n = 0; n < 40; ++n) ASSERT_EQ(own[n], staged[n]);
    }
  }
}

TEST_F(ProgressEvalTest, MinorPieceTerms) {
  struct Row {
    const char* name;
    std::vector<Placed> pieces;
    int term;
    int value;
  } rows[] = {
      {"three lances in BLACK's hand at stage 1",
       {{BLACK, LANCE, 0, 0}, {BLACK, LANCE, 0, 0}, {BLACK, LANCE, 0, 0}}, D::LANCE_TERM, -37},
      {"three lances in WHITE's hand at stage 1",
       {{WHITE, LANCE, 0, 0}, {WHITE, LANCE, 0, 0}, {WHITE, LANCE, 0, 0}}, D::LANCE_TERM, 37},
      {"no pawn in hand, fewer pawns", {{WHITE, PAWN, 5, 3}}, D::PAWN_TERM, -64},
      {"one pawn in hand, fewer pawns", {{BLACK, PAWN, 0, 0}, {WHITE, PAWN, 5, 3}, {WHITE, PAWN, 4, 3}},
       D::PAWN_TERM, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<Placed> pieces = r.pieces;
    pieces.push_back({BLACK, KING, 5, 9});
    pieces.push_back({WHITE, KING, 5, 1});
    const NumEffectState state(test::placedPosition(pieces));
    ProgressEval e(state);
    const D d = e.debugInfo(state);
    EXPECT_EQ(d[r.term], r.value);
  }
  EXPECT_EQ(ProgressEval::composeValue(1002, 0, 0, 0, 0, 0, 0, 0, 0, 0), 16000);
}

NumEffectState position(std::vector<Placed> pieces, bool kings = true) {
  if (kings) {
    bool black = false, white = false;
    for (const Placed& p : pieces)
      if (p.ptype == KING) (p.owner == BLACK ? black : white) = true;
    if (!black) pieces.push_back({BLACK, KING, 9, 9});
    if (!white) pieces.push_back({WHITE, KING, 1, 1});
  }
  return NumEffectState(test::placedPosition(pieces));
}

TEST_F(ProgressEvalTest, PositionTerms) {
  // A rook in the corner: 8 squares up, 8 along the rank.
  EXPECT_EQ(ProgressEval::rookMobilityValue(position({{BLACK, ROOK, 1, 9}, {BLACK, KING, 5, 5}})), 17 + 27);
  // On rank 1 with a BLACK piece below it: no vertical move.
  EXPECT_EQ(ProgressEval::rookMobilityValue(position({{BLACK, ROOK, 5, 1}, {BLACK, GOLD, 5, 2}})), -61 + 27);
  EXPECT_EQ(ProgressEval::lanceMobilityValue(position({{BLACK, PLANCE, 5, 5}})), 0);
  // Silvers on rank 4.
  EXPECT_EQ(ProgressEval::silverRetreatValue(position({{BLACK, SILVER, 5, 4}, {BLACK, GOLD, 4, 5}})), 0);
  EXPECT_EQ(ProgressEval::silverRetreatValue(position({{BLACK, SILVER, 5, 4}, {BLACK, GOLD, 4, 5}, {BLACK, GOLD, 6, 5}})),
            -512);
  EXPECT_EQ(ProgressEval::goldRetreatValue(position({{WHITE, GOLD, 5, 6}, {WHITE, PAWN, 5, 5}})), 512);
  // Entering kings.
  EXPECT_EQ(ProgressEval::enteringKingValue(BLACK, position({{BLACK, KING, 5, 1}, {WHITE, KING, 1, 9},
                                                             {WHITE, GOLD, 5, 2}})),
            8192);
  EXPECT_EQ(ProgressEval::enteringKingValue(BLACK, position({{BLACK, KING, 5, 3}, {WHITE, KING, 1, 9}})), 8192);
  EXPECT_EQ(ProgressEval::enteringKingValue(
                BLACK, position({{BLACK, KING, 5, 3}, {WHITE, KING, 1, 9}, {WHITE, PAWN, 4, 2}})),
            0);
  EXPECT_EQ(ProgressEval::enteringKingValue(WHITE, position({{WHITE, KING, 5, 9}, {BLACK, KING, 1, 1}})), -8192);
  // Rooks in the enemy camp with the enemy king there.
  EXPECT_EQ(ProgressEval::rooksInCampValue(position({{BLACK, ROOK, 2, 2}, {WHITE, KING, 5, 1}})), 0);
  EXPECT_EQ(ProgressEval::rooksInCampValue(position({{BLACK, ROOK, 2, 2}, {BLACK, PROOK, 8, 3}, {WHITE, KING, 5, 1}})),
            10240);
  EXPECT_EQ(ProgressEval::rooksInCampValue(
                position({{BLACK, ROOK, 2, 2}, {WHITE, ROOK, 8, 8}, {WHITE, KING, 5, 1}, {BLACK, KING, 5, 9}})),
            0);
  // Knight checks against the WHITE king on 5,1: a knight in hand, the
  // checking squares 4,3 and 6,3 open.
  EXPECT_EQ(ProgressEval::knightCheckValue(position({{WHITE, KING, 5, 1}, {BLACK, KNIGHT, 0, 0}})), 3584);
  EXPECT_EQ(ProgressEval::knightCheckValue(position({{WHITE, KING, 5, 1}, {BLACK, KNIGHT, 0, 0}, {BLACK, GOLD, 0, 0}})),
            7168);
  // A silver on 6,2 covers the king's own square.
  EXPECT_EQ(ProgressEval::knightCheckValue(position({{WHITE, KING, 5, 1}, {BLACK, KNIGHT, 0, 0}, {WHITE, SILVER, 6, 2}})),
            0);
  // WHITE covers both checking squares with golds on 4,2 and 6,2.
  EXPECT_EQ(ProgressEval::knightCheckValue(
                position({{WHITE, KING, 5, 1}, {BLACK, KNIGHT, 0, 0}, {WHITE, GOLD, 4, 2}, {WHITE, GOLD, 6, 2}})),
            0);
  EXPECT_EQ(ProgressEval::knightCheckValue(position({{BLACK, KING, 5, 9}, {WHITE, KNIGHT, 0, 0}})), -3584);
}

TEST_F(ProgressEvalTest, KingNeighbourSafety) {
  // BLACK's king on 5,8. A WHITE gold on 5,6 covers 4,7, 5,7 and 6,7 as
  // often as the king does: the drop test, and a WHITE silver in hand moves
  // UL, U and UR: severe, -8192 each.
  const NumEffectState s = position({{BLACK, KING, 5, 8}, {WHITE, KING, 5, 1}, {WHITE, GOLD, 5, 6},
                                     {WHITE, SILVER, 0, 0}});
  EXPECT_EQ(ProgressEval(s).kingNeighbourSafety<BLACK>(s), 3 * -8192);
  // The gold on 5,7 itself counts 0; 4,7, 6,7 (UL, UR) and 4,8, 6,8 (L, R)
  // are covered once by each side, nothing in hand: moderate.
  const NumEffectState t = position({{BLACK, KING, 5, 8}, {WHITE, KING, 5, 1}, {WHITE, GOLD, 5, 7}});
  EXPECT_EQ(ProgressEval(t).kingNeighbourSafety<BLACK>(t), 2 * -6144 + 2 * -3072);
  // The same for WHITE, turned: positive.
  const NumEffectState u(t.turnedAndSwapped());
  EXPECT_EQ(ProgressEval(u).kingNeighbourSafety<WHITE>(u), 2 * 6144 + 2 * 3072);
}

TEST_F(ProgressEvalTest, PositionsWithoutBothKingsAreNeutral) {
  const NumEffectState s = position({{BLACK, KING, 5, 9}, {BLACK, ROOK, 2, 8}, {WHITE, GOLD, 5, 1}}, false);
  ProgressEval e(s);
  EXPECT_EQ(e.value(), 0);
  NumEffectState t = s;
  const Move m(Position(2, 8), Position(2, 2), PROOK, PTYPE_EMPTY, true, BLACK);
  EXPECT_EQ(e.expect(s, m), 0);
  t.makeMove(m);
  e.update(t, m);
  EXPECT_EQ(e.value(), 0);
}

TEST_F(ProgressEvalTest, BoardValueTablePrint) {
  const state::SimpleState s = test::placedPosition({{BLACK, KING, 5, 9}, {WHITE, KING, 5, 1}});
  eval::BoardValueTable t;
  EXPECT_EQ(t.total(), 0);  // starts at zero, not undefined
  t[30] = 100;
  t[31] = -100;
  std::ostringstream os;
  t.print(os, s);
  const std::string text = os.str();
  EXPECT_EQ(text.substr(0, 1 + 9 * 7 + 1), "1      0      0      0      0   -100      0      0      0      0\n");
  EXPECT_NE(text.find("black stand: \nwhite stand: \ntotal: 0\n"), std::string::npos);
  // At stage 0 every entry is 16 times its pair value plus the minor term.
  const state::SimpleState h(state::HIRATE);
  eval::BoardValueTable v;
  ProgressEval::pieceValuesAtProgress(h, 0, v);
  int pair[40];
  eval::PiecePairEval::valuesBySquare(h, pair);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(v[n], (16 * (pair[n] & ~1)) & -64);
}

// The targets of every piece of the side to move, against its pseudo-legal
// captures (the finders ignore pins and checks).
TEST_F(ProgressEvalTest, ThreatFindersAgreeWithTheMoves) {
  int listed = 0;
  test::forEachPly(test::testGames(KIV_TEST_DATA "/record"), [&](const state::SimpleState& s, Move) {
    const NumEffectState state(s);
    const test::BruteBoard b(s);
    std::vector<Move> pseudo;
    test::brutePseudoMoves(b, pseudo);
    for (int n = 0; n < 40; ++n) {
      const Piece p = s.pieceOf(n);
      if (!s.usedMask().test(n) || !p.isOnBoard() || p.owner() != s.turn()) continue;
      std::set<int> expected;
      const int threshold = std::abs(eval::captureValue(p.ptypeO()));
      for (Move c : pseudo) {
        if (c.from() != p.square() || !c.isCapture()) continue;
        const Piece target = s.pieceAt(c.to());
        const bool defended = state.countEffect(alt(s.turn()), c.to()) > 0;
        if (!defended || std::abs(eval::captureValue(target.ptypeO())) > threshold) expected.insert(c.to().index());
      }
      PieceVector material, progress;
      eval::MaterialEval::findThreats(state, p.square(), p.ptypeO(), material);
      ProgressEval::findThreats(state, p.square(), p.ptypeO(), progress);
      std::set<int> found;
      for (Piece t : material) found.insert(t.square().index());
      ASSERT_EQ(found, expected) << s << p;
      ASSERT_EQ(material.size(), progress.size());
      for (size_t i = 0; i < material.size(); ++i) ASSERT_EQ(material[i], progress[i]);
      listed += static_cast<int>(material.size());
    }
  });
  EXPECT_GT(listed, 100);
}

TEST(MaterialEval, MaterialSums) {
  EXPECT_EQ(eval::MaterialEval(state::SimpleState(state::HIRATE)).value(), 0);
  // BLACK holding the rook WHITE had on the board: 2432 more.
  const state::SimpleState rookTaken = test::placedPosition(
      {{BLACK, KING, 5, 9}, {WHITE, KING, 5, 1}, {BLACK, ROOK, 0, 0}, {BLACK, ROOK, 2, 8}});
  const state::SimpleState balanced = test::placedPosition(
      {{BLACK, KING, 5, 9}, {WHITE, KING, 5, 1}, {WHITE, ROOK, 8, 2}, {BLACK, ROOK, 2, 8}});
  EXPECT_EQ(eval::MaterialEval(rookTaken).value() - eval::MaterialEval(balanced).value(),
            eval::captureValue(newPtypeO(WHITE, ROOK)));
  // A captured promoted bishop is a bishop in hand.
  state::SimpleState pb = test::placedPosition(
      {{BLACK, KING, 5, 9}, {WHITE, KING, 5, 1}, {BLACK, GOLD, 5, 6}, {WHITE, PBISHOP, 5, 5}});
  const int before = eval::MaterialEval(pb).value();
  pb.makeMove(Move(Position(5, 6), Position(5, 5), GOLD, PBISHOP, false, BLACK));
  EXPECT_EQ(eval::MaterialEval(pb).value() - before, 1472 + 1024);
}

TEST_F(ProgressEvalTest, ThreatOrder) {
  // A BLACK knight on 5,5 attacks 4,3 and 6,3; the pawn on 5,3 keeps the
  // rook from defending 6,3.
  struct Row {
    Ptype defendedKind, undefendedKind;
    bool defendedFirst;
  } rows[] = {{ROOK, LANCE, true}, {ROOK, SILVER, false}};
  for (const Row& r : rows) {
    const NumEffectState s = position({{BLACK, KNIGHT, 5, 5}, {WHITE, r.defendedKind, 4, 3}, {WHITE, GOLD, 4, 2},
                                       {WHITE, r.undefendedKind, 6, 3}, {BLACK, PAWN, 5, 3}});
    PieceVector out;
    out.push_back(s.pieceAt(Position(9, 9)));
    eval::MaterialEval::findThreats(s, Position(5, 5), newPtypeO(BLACK, KNIGHT), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], s.pieceAt(Position(9, 9)));
    EXPECT_EQ(out[1].ptype(), r.defendedFirst ? r.defendedKind : r.undefendedKind);
  }
  // A silver attacking a defended pawn and a defended gold: only the gold.
  const NumEffectState s = position({{BLACK, SILVER, 5, 5}, {WHITE, PAWN, 5, 4}, {WHITE, GOLD, 4, 4},
                                     {WHITE, GOLD, 5, 3}});
  PieceVector out;
  eval::MaterialEval::findThreats(s, Position(5, 5), newPtypeO(BLACK, SILVER), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].square(), Position(4, 4));
}

}  // namespace
}  // namespace kiv
