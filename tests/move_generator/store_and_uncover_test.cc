// The store actions (plain and legality-filtering) and the discovered-attack
// test against one's own king.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "move_generator/move_action.h"
#include "move_generator/uncovers_king.h"
#include "support/brute_force.h"

namespace kiv {
namespace {

using move_generator::PushLegalMove;
using move_generator::PushMove;
using state::NumEffectState;
using state::SimpleState;

struct Placed {
  Player owner;
  int x, y;
  Ptype ptype;
};
constexpr Player B = BLACK, W = WHITE;

SimpleState position(const std::vector<Placed>& placed, Player turn = BLACK) {
  SimpleState s;
  s.resetToEmpty();
  for (const Placed& p : placed) s.setPiece(p.owner, Position(p.x, p.y), p.ptype);
  s.putAllRemainingInHand(alt(turn));
  s.setTurn(turn);
  s.recountHandsAndPawnFiles();
  return s;
}

// Whether PushLegalMove<BLACK> keeps the move of the piece on `from`.
bool kept(const NumEffectState& s, Position from, Position to, Ptype after) {
  MoveVector out;
  PushMove push(out);
  PushLegalMove legal(s, push);
  legal.store<BLACK>(from, to, s.pieceAt(to), after, false, BLACK);
  return out.size() == 1;
}

TEST(PushLegalMove, KingMovesOnlyOntoUnattackedSquares) {
  // The white gold on 47 covers 58 and 48; the white rook covers file 6 down
  // to the white pawn on 68.
  const NumEffectState s(position({{B, 5, 9, KING}, {W, 4, 7, GOLD}, {W, 6, 1, ROOK}, {W, 6, 8, PAWN}}));
  EXPECT_TRUE(kept(s, Position(5, 9), Position(4, 9), KING));
  EXPECT_FALSE(kept(s, Position(5, 9), Position(5, 8), KING));
  EXPECT_FALSE(kept(s, Position(5, 9), Position(4, 8), KING));
  EXPECT_FALSE(kept(s, Position(5, 9), Position(6, 8), KING));  // a capture of a defended pawn
}

TEST(PushLegalMove, PinnedPiecesStayOnTheirLine) {
  // Rook on 55 pinned along file 5 by a white rook on 51, king on 59.
  const NumEffectState s(position({{B, 5, 9, KING}, {B, 5, 5, ROOK}, {W, 5, 1, ROOK}, {B, 3, 7, BISHOP},
                                   {W, 1, 3, LANCE}, {W, 9, 1, KING}, {B, 1, 9, SILVER}}));
  ASSERT_FALSE(s.inCheck(BLACK));
  EXPECT_TRUE(kept(s, Position(5, 5), Position(5, 7), ROOK));   // towards the king
  EXPECT_TRUE(kept(s, Position(5, 5), Position(5, 1), PROOK));  // onto the pinner
  EXPECT_FALSE(kept(s, Position(5, 5), Position(4, 5), ROOK));  // off the file
  // The bishop on 37 is not pinned: it stands first on no line of the king
  // that an opponent long piece backs.
  EXPECT_TRUE(kept(s, Position(3, 7), Position(1, 5), BISHOP));
  // The silver on 19 is reached by the white lance but is not pinned.
  EXPECT_TRUE(kept(s, Position(1, 9), Position(2, 8), SILVER));
  // Without a black king nothing but a king move is ever dropped.
  const NumEffectState noKing(position({{B, 5, 5, ROOK}, {W, 5, 1, ROOK}, {W, 9, 1, KING}}));
  EXPECT_TRUE(kept(noKing, Position(5, 5), Position(4, 5), ROOK));
}

TEST(PushLegalMove, BishopPinnedOnADiagonalMovesAlongIt) {
  const NumEffectState s(position({{B, 5, 9, KING}, {B, 4, 8, BISHOP}, {W, 1, 5, BISHOP}}));
  EXPECT_TRUE(kept(s, Position(4, 8), Position(2, 6), BISHOP));
  EXPECT_TRUE(kept(s, Position(4, 8), Position(1, 5), BISHOP));
  EXPECT_FALSE(kept(s, Position(4, 8), Position(3, 9), BISHOP));
}

TEST(StoreMove, MoveWords) {
  MoveVector out;
  PushMove push(out);
  const Piece dragon(WHITE, PROOK, 38, Position(3, 3));
  move_generator::storeMove<BLACK>(push, Position(3, 4), Position(3, 3), dragon, GOLD, false);
  move_generator::storeMove(push, Position(5, 7), Position(5, 8), PIECE_EMPTY, PSILVER, true, WHITE);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], Move(Position(3, 4), Position(3, 3), GOLD, PROOK, false, BLACK));
  EXPECT_EQ(out[0].capturePtype(), PROOK);
  EXPECT_EQ(out[1].intValue() >> 28, 0xfu);
  EXPECT_EQ((out[1].intValue() >> 24) & 15, static_cast<unsigned>(PSILVER));
  EXPECT_TRUE(out[1].intValue() & (1u << 19));
  EXPECT_FALSE(out[1].isCapture());
}

// ------------------------------------------------------------ uncoversKing
TEST(UncoversKing, Cases) {
  using effect::uncoversKing;
  // King 59, piece 57, ignored 55, white rook 52 behind it.
  const NumEffectState s(position({{B, 5, 9, KING}, {B, 5, 7, SILVER}, {B, 5, 5, GOLD}, {W, 5, 2, ROOK}}));
  EXPECT_TRUE(uncoversKing<BLACK>(s, SILVER, Position(5, 7), Position(4, 6), Position(5, 5)));
  EXPECT_FALSE(uncoversKing<BLACK>(s, SILVER, Position(5, 7), Position(4, 6)));  // the gold stands behind
  EXPECT_FALSE(uncoversKing<BLACK>(s, GOLD, Position(5, 5), Position(4, 5)));    // the silver shields
  EXPECT_FALSE(uncoversKing<BLACK>(s, SILVER, Position(5, 7), Position(5, 6), Position(5, 5)));  // same line
  // Another piece between `from` and the king, even on `ignored`.
  EXPECT_FALSE(uncoversKing<BLACK>(s, GOLD, Position(5, 5), Position(4, 5), Position(5, 7)));

  struct Behind {
    Placed piece;
    bool expected;
  };
  // King 59, moving gold 57 to 47; what stands further up the file decides.
  for (const Behind& b : std::vector<Behind>{{{W, 5, 3, GOLD}, false},
                                             {{W, 5, 3, LANCE}, true},
                                             {{W, 5, 3, PLANCE}, false},
                                             {{W, 5, 3, PROOK}, true},
                                             {{W, 5, 3, BISHOP}, false},
                                             {{B, 5, 3, ROOK}, false}}) {
    const NumEffectState t(position({{B, 5, 9, KING}, {B, 5, 7, GOLD}, b.piece}));
    EXPECT_EQ(uncoversKing<BLACK>(t, GOLD, Position(5, 7), Position(4, 7)), b.expected) << b.piece.ptype;
  }
  // A black lance facing away from the white king, and one facing it.
  const NumEffectState u(position({{W, 5, 1, KING}, {W, 5, 3, GOLD}, {B, 5, 6, LANCE}}));
  EXPECT_TRUE(uncoversKing<WHITE>(u, GOLD, Position(5, 3), Position(4, 3)));
  const NumEffectState v(position({{W, 5, 9, KING}, {W, 5, 7, GOLD}, {B, 5, 4, LANCE}}));
  EXPECT_FALSE(uncoversKing<WHITE>(v, GOLD, Position(5, 7), Position(4, 7)));
  // A bishop behind on a diagonal; nothing off the lines; no king.
  const NumEffectState d(position({{B, 5, 9, KING}, {B, 4, 8, SILVER}, {W, 1, 5, PBISHOP}}));
  EXPECT_TRUE(uncoversKing<BLACK>(d, SILVER, Position(4, 8), Position(4, 7)));
  EXPECT_FALSE(uncoversKing<BLACK>(d, SILVER, Position(4, 8), Position(3, 7)));
  EXPECT_FALSE(uncoversKing<BLACK>(d, KING, Position(5, 9), Position(6, 8)));
  const NumEffectState n(position({{B, 5, 7, GOLD}, {W, 5, 3, ROOK}}));
  EXPECT_FALSE(uncoversKing<BLACK>(n, GOLD, Position(5, 7), Position(4, 7)));
  // Squares that are not on the board (a drop's origin) share no line.
  EXPECT_FALSE(uncoversKing<BLACK>(s, SILVER, Position::STAND(), Position(4, 6)));
  EXPECT_FALSE(uncoversKing<BLACK>(s, SILVER, Position(5, 7), Position::STAND()));
  // The edge behind `ignored`: the walk stops there.
  const NumEffectState e(position({{B, 5, 9, KING}, {B, 5, 7, GOLD}, {B, 5, 1, SILVER}}));
  EXPECT_FALSE(uncoversKing<BLACK>(e, GOLD, Position(5, 7), Position(4, 7), Position(5, 1)));
}

// Out of check, a move of a piece other than the king exposes the king
// exactly when the discovered-attack test says so.
TEST(UncoversKing, MatchesBruteForceOnRandomPositions) {
  std::mt19937 rng(7);
  int checked = 0, uncovered = 0;
  for (int round = 0; round < 800; ++round) {
    SimpleState s;
    s.resetToEmpty();
    std::vector<Position> free;
    for (int x = 1; x <= 9; ++x)
      for (int y = 2; y <= 8; ++y) free.push_back(Position(x, y));
    std::shuffle(free.begin(), free.end(), rng);
    size_t next = 0;
    s.setPiece(BLACK, free[next++], KING);
    s.setPiece(WHITE, free[next++], KING);
    for (Ptype t : {ROOK, ROOK, BISHOP, BISHOP, LANCE, LANCE, LANCE, LANCE, GOLD, GOLD, SILVER, SILVER, KNIGHT,
                    KNIGHT, GOLD, SILVER})
      if (rng() % 3) s.setPiece(rng() & 1 ? BLACK : WHITE, free[next++], (rng() % 4 == 0 && t != GOLD) ? promote(t) : t);
    s.putAllRemainingInHand(WHITE);
    s.recountHandsAndPawnFiles();
    const NumEffectState st(s);
    for (Player p : {BLACK, WHITE}) {
      if (st.inCheck(p)) continue;
      test::BruteBoard b(s);
      b.turn = p;
      std::vector<Move> moves;
      test::brutePseudoMoves(b, moves);
      for (Move m : moves) {
        if (m.isDrop() || m.oldPtype() == KING) continue;
        test::BruteBoard after = b;
        test::brutePlay(after, m);
        const bool exposed = test::bruteInCheck(after, p);
        const bool said = p == BLACK ? effect::uncoversKing<BLACK>(st, m.oldPtype(), m.from(), m.to())
                                     : effect::uncoversKing<WHITE>(st, m.oldPtype(), m.from(), m.to());
        ASSERT_EQ(said, exposed) << m;
        ++checked;
        uncovered += said;
      }
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(uncovered, 20);
}

}  // namespace
}  // namespace kiv
