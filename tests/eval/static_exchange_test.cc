// The two exchange evaluations: the worked cases as one table, the
// collection order with x-ray pieces, and both evaluations against a
// capture-sequence oracle on the positions of random games.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "container/move_vector.h"
#include "core/piece_value_table.h"
#include "eval/see.h"
#include "move_generator/legal_moves.h"
#include "move_generator/move_test_util.h"
#include "state/num_effect_state.h"
#include "support/brute_force.h"
#include "support/placed_position.h"

namespace kiv {
namespace {

using eval::StaticExchange;
using state::NumEffectState;
using test::BruteBoard;
using test::Placed;

// Kings out of the way unless the case places its own.
std::vector<Placed> withKings(std::vector<Placed> pieces) {
  bool black = false, white = false;
  for (const Placed& p : pieces)
    if (p.ptype == KING) (p.owner == BLACK ? black : white) = true;
  if (!black) pieces.push_back({BLACK, KING, 9, 1});
  if (!white) pieces.push_back({WHITE, KING, 1, 9});
  return pieces;
}

Move boardMove(const state::SimpleState& s, int fx, int fy, int tx, int ty, bool promote = false) {
  const Piece p = s.pieceAt(Position(fx, fy));
  const Piece target = s.pieceAt(Position(tx, ty));
  const Ptype after = promote ? kiv::promote(p.ptype()) : p.ptype();
  return Move(Position(fx, fy), Position(tx, ty), after, target.isPiece() ? target.ptype() : PTYPE_EMPTY, promote,
              p.owner());
}

struct Case {
  const char* name;
  std::vector<Placed> pieces;
  int fx, fy, tx, ty;  // fx == 0: drop of dropType
  Ptype dropType;
  bool promote;
  int see;          // the mover's gain
  int seeWithXray;  // BLACK's view
};

Move caseMove(const Case& c, const state::SimpleState& s, Player mover) {
  if (c.fx == 0) return Move(Position(c.tx, c.ty), c.dropType, mover);
  return boardMove(s, c.fx, c.fy, c.tx, c.ty, c.promote);
}

TEST(StaticExchange, WorkedCases) {
  const PieceMask none;
  const std::vector<Case> cases = {
      {"undefended rook", {{BLACK, GOLD, 5, 6}, {WHITE, ROOK, 5, 5}}, 5, 6, 5, 5, PTYPE_EMPTY, false, 2432, 2432},
      {"undefended promoted rook", {{BLACK, GOLD, 5, 6}, {WHITE, PROOK, 5, 5}}, 5, 6, 5, 5, PTYPE_EMPTY, false, 2880,
       2880},
      {"undefended gold", {{BLACK, SILVER, 5, 6}, {WHITE, GOLD, 5, 5}}, 5, 6, 5, 5, PTYPE_EMPTY, false, 1536, 1536},
      {"quiet move nobody attacks", {{BLACK, GOLD, 5, 6}, {WHITE, PAWN, 5, 3}}, 5, 6, 5, 5, PTYPE_EMPTY, false, 0, 0},
      {"drop nobody attacks", {{WHITE, PAWN, 5, 3}}, 0, 0, 5, 5, PAWN, false, 0, 0},
      {"pawn onto a square the gold attacks", {{BLACK, PAWN, 5, 7}, {WHITE, GOLD, 5, 5}}, 5, 7, 5, 6, PTYPE_EMPTY,
       false, -256, -256},
      {"same with a silver behind the pawn",
       {{BLACK, PAWN, 5, 7}, {BLACK, SILVER, 4, 7}, {WHITE, GOLD, 5, 5}}, 5, 7, 5, 6, PTYPE_EMPTY, false, 0, 0},
      {"pawn takes a pawn on rank 3 promoting, gold takes back",
       {{BLACK, PAWN, 5, 4}, {WHITE, PAWN, 5, 3}, {WHITE, GOLD, 5, 2}}, 5, 4, 5, 3, PTYPE_EMPTY, true, 0, 0},
      {"pawn takes a pawn the gold defends",
       {{BLACK, PAWN, 5, 6}, {WHITE, PAWN, 5, 5}, {WHITE, GOLD, 5, 4}}, 5, 6, 5, 5, PTYPE_EMPTY, false, 0, 0},
      // A pawn cannot stand in front of another of its side: the rook takes
      // a tokin (896) that a pawn defends.
      {"rook takes a tokin the pawn defends",
       {{BLACK, ROOK, 5, 8}, {WHITE, PPAWN, 5, 5}, {WHITE, PAWN, 5, 4}}, 5, 8, 5, 5, PTYPE_EMPTY, false, 896 - 2432,
       896 - 2432},
      {"the same with a bishop taking back",
       {{BLACK, ROOK, 5, 8}, {BLACK, BISHOP, 7, 7}, {WHITE, PPAWN, 5, 5}, {WHITE, PAWN, 5, 4}}, 5, 8, 5, 5,
       PTYPE_EMPTY, false, 896 - 2432 + 256, 896 - 2432 + 256},
      {"the king does not take back into a covered square",
       {{BLACK, GOLD, 5, 6}, {BLACK, BISHOP, 7, 7}, {WHITE, PAWN, 5, 5}, {WHITE, KING, 5, 4}}, 5, 6, 5, 5,
       PTYPE_EMPTY, false, 256, 256},
      // Silver taking back on rank 4: from rank 3 it promotes, from rank 5 not.
      {"silver from rank 3 promotes taking back",
       {{BLACK, ROOK, 5, 7}, {BLACK, SILVER, 4, 3}, {WHITE, PAWN, 5, 3}}, 5, 7, 5, 4, PTYPE_EMPTY, false, -2112,
       -2112},
      {"silver from rank 5 does not",
       {{BLACK, ROOK, 5, 7}, {BLACK, SILVER, 4, 5}, {WHITE, PAWN, 5, 3}}, 5, 7, 5, 4, PTYPE_EMPTY, false, -2176,
       -2176},
      // A WHITE silver taking back on rank 6 promotes from rank 7, not from rank 5.
      {"white silver from rank 7 promotes",
       {{WHITE, ROOK, 5, 3}, {WHITE, SILVER, 6, 7}, {BLACK, PAWN, 5, 7}}, 5, 3, 5, 6, PTYPE_EMPTY, false, -2112,
       2112},
      {"white silver from rank 5 does not",
       {{WHITE, ROOK, 5, 3}, {WHITE, SILVER, 6, 5}, {BLACK, PAWN, 5, 7}}, 5, 3, 5, 6, PTYPE_EMPTY, false, -2176,
       2176},
      // The lance moves up its file: the rook behind it takes part.
      {"own rook behind the moving lance",
       {{BLACK, LANCE, 5, 7}, {BLACK, ROOK, 5, 8}, {WHITE, GOLD, 5, 4}}, 5, 7, 5, 5, PTYPE_EMPTY, false, 0, 0},
      // It takes the lance from its own camp and promotes: -1024 - 448.
      {"opponent rook behind the moving lance",
       {{BLACK, LANCE, 5, 7}, {WHITE, ROOK, 5, 8}}, 5, 7, 5, 5, PTYPE_EMPTY, false, 0, -1472},
      // The WHITE gold on 4,4 is pinned to its king on 4,1 by the rook on 4,8.
      {"pinned defender leaves its line",
       {{BLACK, PAWN, 5, 6}, {WHITE, PAWN, 5, 5}, {WHITE, GOLD, 4, 4}, {WHITE, KING, 4, 1}, {BLACK, ROOK, 4, 8}},
       5, 6, 5, 5, PTYPE_EMPTY, false, 0, 256},
      {"pinned defender, drop off its line",
       {{WHITE, GOLD, 4, 4}, {WHITE, KING, 4, 1}, {BLACK, ROOK, 4, 8}}, 0, 0, 5, 5, PAWN, false, -256, 0},
      {"pinned defender, drop on its line (see: the rook behind it takes back)",
       {{WHITE, GOLD, 4, 4}, {WHITE, KING, 4, 1}, {BLACK, ROOK, 4, 8}}, 0, 0, 4, 3, PAWN, false, 0, -256},
      {"white takes an undefended gold", {{WHITE, SILVER, 5, 4}, {BLACK, GOLD, 5, 5}}, 5, 4, 5, 5, PTYPE_EMPTY,
       false, 1536, -1536},
      {"white pawn lost", {{WHITE, PAWN, 5, 4}, {BLACK, GOLD, 5, 6}}, 5, 4, 5, 5, PTYPE_EMPTY, false, -256, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state::SimpleState s = test::placedPosition(withKings(c.pieces));
    const Player mover = c.fx == 0 ? BLACK : s.pieceAt(Position(c.fx, c.fy)).owner();
    if (c.fx == 0) {
      s.setPiece(mover, Position::STAND(), c.dropType);
      s.recountHandsAndPawnFiles();
    }
    s.setTurn(mover);
    const NumEffectState state(s);
    const Move m = caseMove(c, s, mover);
    EXPECT_EQ(StaticExchange::see(state, m, none, none), c.see);
    const int x = mover == BLACK ? StaticExchange::seeWithXray<BLACK>(state, m)
                                 : StaticExchange::seeWithXray<WHITE>(state, m);
    EXPECT_EQ(x, c.seeWithXray);
  }
}

TEST(StaticExchange, OpponentPinsTakeNoPart) {
  const state::SimpleState s =
      test::placedPosition(withKings({{BLACK, GOLD, 5, 6}, {WHITE, ROOK, 5, 5}, {WHITE, GOLD, 5, 4}}));
  const NumEffectState state(s);
  const Move m = boardMove(s, 5, 6, 5, 5);
  PieceMask pins;
  EXPECT_EQ(StaticExchange::see(state, m, pins, pins), 2432 - 1536);
  pins.set(s.pieceAt(Position(5, 4)).number());
  EXPECT_EQ(StaticExchange::see(state, m, PieceMask(), pins), 2432);
}

std::vector<Ptype> ptypes(const PtypeOPositionVector& v) {
  std::vector<Ptype> out;
  for (const PtypeOPosition& e : v) out.push_back(getPtype(e.first));
  return out;
}

// A pawn dropped on 5,5: the lance on 5,7 attacks it with a rook behind;
// the bishop on 3,3 stands behind the WHITE silver on 4,4.
TEST(StaticExchange, XrayPiecesOnlyWhenTheOpponentHasMoreCapturers) {
  const std::vector<Placed> base = {{BLACK, LANCE, 5, 7}, {BLACK, ROOK, 5, 8}, {BLACK, BISHOP, 3, 3},
                                    {WHITE, GOLD, 5, 4}};
  std::vector<Placed> crowded = base;
  crowded.push_back({WHITE, SILVER, 4, 4});
  crowded.push_back({WHITE, KNIGHT, 4, 3});
  const PieceMask none;
  {
    const NumEffectState state(test::placedPosition(withKings(crowded)));
    PtypeOPositionVector mine, theirs;
    StaticExchange::findAttackersOfDrop<BLACK>(state, Position(5, 5), none, none, mine, theirs);
    EXPECT_EQ(ptypes(theirs), (std::vector<Ptype>{KNIGHT, SILVER, GOLD}));
    EXPECT_EQ(ptypes(mine), (std::vector<Ptype>{LANCE, ROOK, BISHOP}));
  }
  {
    const NumEffectState state(test::placedPosition(withKings(base)));
    PtypeOPositionVector mine, theirs;
    StaticExchange::findAttackersOfDrop<BLACK>(state, Position(5, 5), none, none, mine, theirs);
    // The bishop now attacks directly; the rook behind the lance is not listed.
    EXPECT_EQ(ptypes(theirs), (std::vector<Ptype>{GOLD}));
    EXPECT_EQ(ptypes(mine), (std::vector<Ptype>{LANCE, BISHOP}));
  }
}

TEST(StaticExchange, XraySupportersAlongALine) {
  // Rook behind lance behind the silver on 5,6; a WHITE piece ends the line.
  const state::SimpleState s = test::placedPosition(
      withKings({{BLACK, SILVER, 5, 6}, {BLACK, LANCE, 5, 7}, {BLACK, ROOK, 5, 8}, {WHITE, GOLD, 5, 9},
                 {BLACK, GOLD, 6, 6}}));
  const NumEffectState state(s);
  PtypeOPositionVector out;
  StaticExchange::collectXraySupporters(state, BLACK, Position(5, 5), Position(5, 6), out);
  EXPECT_EQ(ptypes(out), (std::vector<Ptype>{LANCE, ROOK}));
  out.clear();
  StaticExchange::collectXraySupporters(state, WHITE, Position(5, 5), Position(5, 6), out);
  EXPECT_TRUE(out.empty());
  // Knight relation: no common line.
  StaticExchange::collectXraySupporters(state, BLACK, Position(5, 5), Position(6, 7), out);
  EXPECT_TRUE(out.empty());
  // A full vector stays as it is.
  while (!out.full()) out.push_back({PTYPEO_EMPTY, Position()});
  StaticExchange::collectXraySupporters(state, BLACK, Position(5, 5), Position(5, 6), out);
  EXPECT_EQ(out.size(), out.capacity());
}

// ------------------------------------------------------------------ oracle

bool promotesOnCapture(Piece p, Position from, Position to) {
  const Ptype t = p.ptype();
  return isBasic(t) && canPromote(t) && (to.canPromote(p.owner()) || from.canPromote(p.owner()));
}

int absValue(Piece p) { return std::abs(eval::captureValue(p.ptypeO())); }

// The capturers of `to` on the board, squares only.
std::set<int> attackerSquares(const BruteBoard& b, Position to) {
  std::set<int> out;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y)
      if (b.at(x, y).isPiece() && Position(x, y) != to && test::bruteAttacks(b, x, y, to.x(), to.y()))
        out.insert(Position(x, y).index());
  return out;
}

// The captures on `to` played out on the board, cheapest capturer first
// (ties by square), `side` first; each side may stop. BLACK's view.
int oracleExchange(BruteBoard b, Position to, Player side, std::set<int>& used) {
  Position best;
  for (int sq : attackerSquares(b, to)) {
    const Piece p = b.cell[sq];
    if (p.owner() != side) continue;
    if (best.isPieceStand() || absValue(p) < absValue(b.at(best))) best = Position::makeDirect(sq);
  }
  if (best.isPieceStand()) return 0;
  used.insert(best.index());
  Piece p = b.at(best);
  int gain = eval::captureValue(b.at(to).ptypeO());
  if (promotesOnCapture(p, best, to)) {
    p = p.promoted();
    gain += eval::promoteValue(p.ptypeO());
  }
  b.cell[to.index()] = Piece(p.owner(), p.ptype(), p.number(), to);
  b.cell[best.index()] = PIECE_EMPTY;
  const int total = gain + oracleExchange(b, to, alt(side), used);
  return side == BLACK ? std::max(0, total) : std::min(0, total);
}

int moveGain(Move m) {
  if (m.isDrop()) return 0;
  return (m.isCapture() ? eval::captureValue(m.capturePtypeO()) : 0) +
         (m.isPromotion() ? eval::promoteValue(m.ptypeO()) : 0);
}

// Whether the piece on `sq` taking on `to` leaves its own king attacked.
bool captureExposesKing(const BruteBoard& b, Position sq, Position to) {
  const Piece p = b.at(sq);
  if (p.ptype() == KING) return false;
  BruteBoard c = b;
  c.cell[to.index()] = p;
  c.cell[sq.index()] = PIECE_EMPTY;
  return test::bruteInCheck(c, p.owner());
}

TEST(StaticExchange, AgreesWithTheCaptureSequenceOracle) {
  int compared = 0, bounded = 0;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    for (const state::SimpleState& s : test::randomGamePositions(seed, 150)) {
      const NumEffectState state(s);
      MoveVector moves;
      move_generator::listLegalMoves(state, moves);
      const BruteBoard before(s);
      for (Move m : moves) {
        const Player P = m.player();
        const int gain = moveGain(m);
        const int see = StaticExchange::see(state, m, PieceMask(), PieceMask());
        const int xray =
            P == BLACK ? StaticExchange::seeWithXray<BLACK>(state, m) : StaticExchange::seeWithXray<WHITE>(state, m);
        // Never more than the move's own gain for the mover.
        ASSERT_LE(see, sign(P) * gain) << m;
        ASSERT_LE(sign(P) * xray, sign(P) * gain) << m;
        ++bounded;

        BruteBoard after = before;
        test::brutePlay(after, m);
        const Position to = m.to();
        const std::set<int> direct = attackerSquares(after, to);
        if (direct.empty()) {
          EXPECT_EQ(see, sign(P) * gain);
          EXPECT_EQ(xray, gain);
          continue;
        }
        // Compare where no line piece waits behind a capturer, no capturer
        // is pinned and the move uncovers nothing.
        BruteBoard stripped = after;
        for (int sq : direct) stripped.cell[sq] = PIECE_EMPTY;
        if (!attackerSquares(stripped, to).empty()) continue;
        std::set<int> directBefore = attackerSquares(before, to);
        if (!m.isDrop()) directBefore.erase(m.from().index());
        if (directBefore != direct) continue;
        bool pinned = false;
        for (int sq : direct)
          pinned = pinned || captureExposesKing(after, Position::makeDirect(sq), to) ||
                   captureExposesKing(before, Position::makeDirect(sq), to);
        if (pinned) continue;
        std::set<int> used;
        const int expected = gain + oracleExchange(after, to, alt(P), used);
        EXPECT_EQ(see, sign(P) * expected) << m << "\n" << s;
        EXPECT_EQ(xray, expected) << m << "\n" << s;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 200);
  EXPECT_GT(bounded, compared);
}

}  // namespace
}  // namespace kiv
