/*
 * Exercises the SimpleState position type: setting up, placing pieces, making moves, judging
 * moves, comparing, transforming and printing. A small rule book kept in the anonymous namespace
 * generates the acceptable moves from the board and hands alone, and expectMatchesOracle compares
 * it with checkMoveValidity word by word. Most positions come from the even game or from build,
 * which places the listed pieces, puts the rest in one hand and then recounts. After changes the
 * tests call checkConsistency, which compares the redundant members with one another: board, piece
 * table, hand counts and pawn files. The last test damages those members one at a time to show
 * that this check notices.
 */
#include "state/simple_state.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/csa_error.h"
#include "record/csa_notation.h"
#include "support/even_game.h"

using namespace kiv;
using kiv::record::csa::CsaIOError;
using kiv::state::SimpleState;

namespace {

// Goes through the stream operator, so the tests that compare or search this string pin down the
// printed form of board, hands and turn.
std::string text(const SimpleState& s) {
  std::ostringstream os;
  os << s;
  return os.str();
}

// ------------------------------------------------------------------ oracle
// Piece movement written from the rules, seen from BLACK (dy < 0 is ahead).
struct Step {
  int dx, dy;
  // A sliding step is repeated until a piece or the edge stops it; otherwise it is taken once.
  bool slide;
};

// A value that is no piece type falls to the default and gets no steps, so it yields no moves.
std::vector<Step> steps(Ptype t) {
  // The six gold steps are shared by the four promoted types that move like a gold; the two
  // squares diagonally behind are absent.
  const std::vector<Step> gold = {{-1, -1, false}, {0, -1, false}, {1, -1, false},
                                  {-1, 0, false},  {1, 0, false},  {0, 1, false}};
  switch (t) {
    case PAWN: return {{0, -1, false}};
    case LANCE: return {{0, -1, true}};
    case KNIGHT: return {{-1, -2, false}, {1, -2, false}};
    case SILVER: return {{-1, -1, false}, {0, -1, false}, {1, -1, false}, {-1, 1, false}, {1, 1, false}};
    case GOLD: case PPAWN: case PLANCE: case PKNIGHT: case PSILVER: return gold;
    case KING:
      return {{-1, -1, false}, {0, -1, false}, {1, -1, false}, {-1, 0, false},
              {1, 0, false},   {-1, 1, false}, {0, 1, false},  {1, 1, false}};
    case BISHOP: return {{-1, -1, true}, {1, -1, true}, {-1, 1, true}, {1, 1, true}};
    case ROOK: return {{0, -1, true}, {-1, 0, true}, {1, 0, true}, {0, 1, true}};
    // The promoted bishop and rook keep their slides and gain single steps in the other four
    // directions, so one list mixes both kinds.
    case PBISHOP:
      return {{-1, -1, true}, {1, -1, true}, {-1, 1, true}, {1, 1, true},
              {0, -1, false}, {-1, 0, false}, {1, 0, false}, {0, 1, false}};
    case PROOK:
      return {{0, -1, true},   {-1, 0, true}, {1, 0, true},   {0, 1, true},
              {-1, -1, false}, {1, -1, false}, {-1, 1, false}, {1, 1, false}};
    default: return {};
  }
}

bool onBoard(int x, int y) { return x >= 1 && x <= 9 && y >= 1 && y <= 9; }

// Squares counted from p's own side: 1 is the farthest rank.
int rankAhead(Player p, int y) { return p == BLACK ? y : 10 - y; }
// True where an unpromoted piece could never move again. A white knight on rank 8 has r = 10 - 8 =
// 2 and is stuck, while on rank 7 it has r = 3 and can still jump.
bool deadEnd(Player p, Ptype t, int y) {
  const int r = rankAhead(p, y);
  return ((t == PAWN || t == LANCE) && r == 1) || (t == KNIGHT && r <= 2);
}

// The moves checkMoveValidity must accept: piece movement, promotion rules,
// no dead pieces, no second pawn on a file, no capture of a king.
std::set<unsigned> oracleMoves(const SimpleState& s) {
  // Encoded move words are collected, so two moves count as the same exactly when their whole
  // words agree, captured type and owner included. Leaving one's own king in check is not tested
  // here, so checkMoveValidity is expected to accept such moves as well.
  std::set<unsigned> out;
  const Player p = s.turn();
  // Steps are written for BLACK; multiplying both parts by -1 turns them round for WHITE.
  const int sg = p == BLACK ? 1 : -1;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece q = s.pieceAt(Position(x, y));
      if (!q.isPiece() || q.owner() != p) continue;
      for (Step st : steps(q.ptype())) {
        // Walks outward one step at a time. A knight or other single step leaves the loop at the
        // break at its end, a slide goes on to the next square.
        for (int tx = x + sg * st.dx, ty = y + sg * st.dy; onBoard(tx, ty); tx += sg * st.dx, ty += sg * st.dy) {
          const Piece v = s.pieceAt(Position(tx, ty));
          if (v.isPiece() && v.owner() == p) break;
          // A king's square yields no move, yet it still ends the slide at the break below, so
          // nothing behind the king is reached.
          if (!(v.isPiece() && v.ptype() == KING)) {
            const Ptype cap = v.isPiece() ? v.ptype() : PTYPE_EMPTY;
            const Ptype t = q.ptype();
            // Promotion is allowed when either end of the move lies in the farthest three ranks,
            // so a piece may also promote on its way out. The comparison with PAWN relies on
            // promoted types being numbered below it, which keeps them from promoting again; gold
            // and king are excluded by name.
            if (t >= PAWN && t != GOLD && t != KING && (rankAhead(p, y) <= 3 || rankAhead(p, ty) <= 3))
              out.insert(Move(Position(x, y), Position(tx, ty), promote(t), cap, true, p).intValue());
            // Both forms are inserted when both are allowed. A black pawn going from rank 4 to
            // rank 3 gives two moves, but from rank 2 to rank 1 only the promoting one, because
            // deadEnd rejects the other.
            if (!deadEnd(p, t, ty)) out.insert(Move(Position(x, y), Position(tx, ty), t, cap, false, p).intValue());
          }
          // A captured piece blocks the line too, so a slide may end on an enemy square but not
          // pass it.
          if (!st.slide || !v.isEmpty()) break;
        }
      }
    }
  // Drops are generated per type, not per piece: eighteen pawns in hand give the same words as
  // one.
  for (Ptype t : PieceStandOrder) {
    if (s.countPiecesOnStand(p, t) == 0) continue;
    for (int x = 1; x <= 9; ++x) {
      // Counts unpromoted pawns of the side to move only; a promoted pawn or an enemy pawn on the
      // file does not prevent a pawn drop.
      bool pawnOnFile = false;
      for (int y = 1; y <= 9; ++y) {
        const Piece q = s.pieceAt(Position(x, y));
        pawnOnFile |= q.isPiece() && q.owner() == p && q.ptype() == PAWN;
      }
      if (t == PAWN && pawnOnFile) continue;
      for (int y = 1; y <= 9; ++y)
        if (s.pieceAt(Position(x, y)).isEmpty() && !deadEnd(p, t, y)) out.insert(Move(Position(x, y), t, p).intValue());
    }
  }
  return out;
}

// Every move word checkMoveValidity could be asked about: all origins, all
// destinations, all types, both promotion flags, both owners, with the true
// captured type and (for a few) a wrong one.
void expectMatchesOracle(const SimpleState& s) {
  const std::set<unsigned> legal = oracleMoves(s);
  // The stand is an origin like the 81 squares, so drops run through the same loops as board
  // moves.
  std::vector<Position> origins = {Position::STAND()};
  for (unsigned i = 0; i < 81; ++i) origins.push_back(Position::nth(i));
  // Counting closes the other direction of the comparison: an oracle move that the loops never
  // build would fail no single check, but it would leave this total below the size of the set.
  int accepted = 0;
  for (Position from : origins)
    for (unsigned i = 0; i < 81; ++i) {
      const Position to = Position::nth(i);
      const Piece v = s.pieceAt(to);
      const Ptype cap = v.isPiece() ? v.ptype() : PTYPE_EMPTY;
      for (Player p : {BLACK, WHITE})
        for (int t = 0; t < 16; ++t)
          for (bool promote : {false, true}) {
            // The drop constructor takes no promotion flag, so the bit is set in the raw word. The
            // oracle never contains such a word, hence a promoting drop has to be refused.
            const Move m = from.isPieceStand()
                               ? Move::makeDirect(Move(to, static_cast<Ptype>(t), p).intValue() |
                                                  (promote ? 0x80000u : 0u))
                               : Move(from, to, static_cast<Ptype>(t), cap, promote, p);
            const bool ok = s.checkMoveValidity(m, false);
            // A fatal assertion leaves only this helper, so a caller has to ask HasFatalFailure
            // before it goes on.
            ASSERT_EQ(ok, legal.count(m.intValue()) == 1) << m << "\n" << s;
            accepted += ok;
            if (ok) {
              // Replaces the four captured-type bits, which start at bit 20. PAWN is the wrong
              // type unless a pawn is really captured, and then GOLD is used, so the changed word
              // always differs from the accepted one. For drops and quiet moves this claims a
              // capture that does not happen.
              const Move wrong = Move::makeDirect((m.intValue() & ~0xF00000u) | ((cap == PAWN ? GOLD : PAWN) << 20));
              ASSERT_FALSE(s.checkMoveValidity(wrong, false)) << wrong;
            }
          }
    }
  EXPECT_EQ(accepted, static_cast<int>(legal.size()));
}

// Builds a position from (owner, square, type) triples; the rest in hand.
SimpleState build(std::initializer_list<std::tuple<Player, Position, Ptype>> list, Player rest = BLACK,
                  Player turn = BLACK) {
  SimpleState s;
  for (auto [p, sq, t] : list) s.setPiece(p, sq, t);
  // A king missing from the list goes to this hand as well, so a test may list just the pieces it
  // cares about.
  s.putAllRemainingInHand(rest);
  // Comes after the last placement so that the counts cover the whole set. It throws when one side
  // has two unpromoted pawns on a file, so the list must not contain that.
  s.recountHandsAndPawnFiles();
  s.setTurn(turn);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- even game

TEST(SimpleState, EvenGameTextNumbersAndConsistency) {
  const SimpleState s(state::HIRATE);
  EXPECT_TRUE(s.checkConsistency(true));
  EXPECT_EQ(text(s), test::EVEN_GAME_ROWS + "+\n");
  for (int x = 1; x <= 9; ++x) {
    // Numbers run from file 9 to file 1 with the sides alternating: BLACK's pawn on file 9 is 0
    // and WHITE's is 1, down to 16 and 17 on file 1.
    EXPECT_EQ(s.pieceAt(Position(x, 7)).number(), 2 * (9 - x));
    EXPECT_EQ(s.pieceAt(Position(x, 3)).number(), 2 * (9 - x) + 1);
  }
  // The remaining numbers are fixed by type: lances 32 to 35, knights 18 to 21, silvers 22 to 25,
  // golds 26 to 29, kings 30 and 31, bishops 36 and 37, rooks 38 and 39. Later tests use these
  // numbers directly.
  const struct {
    int x, y, num;
  } fixed[] = {{1, 9, 32}, {9, 9, 33}, {1, 1, 34}, {9, 1, 35}, {2, 9, 18}, {8, 9, 19}, {2, 1, 20}, {8, 1, 21},
               {3, 9, 22}, {7, 9, 23}, {3, 1, 24}, {7, 1, 25}, {4, 9, 26}, {6, 9, 27}, {4, 1, 28}, {6, 1, 29},
               {5, 9, 30}, {5, 1, 31}, {8, 8, 36}, {2, 2, 37}, {2, 8, 38}, {8, 2, 39}};
  for (auto f : fixed) EXPECT_EQ(s.pieceAt(Position(f.x, f.y)).number(), f.num) << f.x << f.y;
  EXPECT_EQ(s.pieceOf(38), Piece(BLACK, ROOK, 38, Position(2, 8)));
  // Bit x stands for file x and bit 0 is unused, so nine pawns on nine files give bits 1 to 9,
  // which is 0x3FE.
  EXPECT_EQ(s.pawnMaskOf(BLACK).value(), 0x3FEu);
  EXPECT_EQ(s.pawnMaskOf(WHITE).value(), 0x3FEu);
  EXPECT_EQ(s.kingSquare(WHITE), Position(5, 1));
  EXPECT_EQ(s.kingSquare<BLACK>(), Position(5, 9));
  EXPECT_TRUE(s.standMask(BLACK).none());
  EXPECT_EQ(PieceStand(BLACK, s).getFlags(), 0u);
  std::ostringstream pm;
  // Printing starts with file 1 on the left, so the single bit 3 shows up as the third digit.
  pm << PawnMask(0x3FE) << " " << PawnMask(1u << 3);
  EXPECT_EQ(pm.str(), "111111111 001000000");
}

TEST(SimpleState, UnsupportedHandicapThrows) {
  SimpleState s;
  // The refusal is reported twice, as a line on stderr and as an exception, and both are checked.
  // The capture has to be fetched before another one starts, since the test library allows one at
  // a time.
  testing::internal::CaptureStderr();
  EXPECT_THROW(s.initFromHandicap(static_cast<state::Handicap>(1)), std::runtime_error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "unsupported handicap\n");
}

// ---------------------------------------------------------------- placing

TEST(SimpleState, SetPieceTakesLowestNumberAndRefusesWhenNoneIsFree) {
  SimpleState s(state::HIRATE);
  // Starting from a full position makes the loop below depend on the reset having released the
  // pawn numbers.
  s.resetToEmpty();
  for (int i = 0; i < 18; ++i) {
    s.setPiece(BLACK, Position::STAND(), PAWN);
    // Pawn numbers are 0 to 17 and the lowest free one is taken, so the i-th placement must show
    // up as bit i in the hand.
    EXPECT_TRUE(s.standMask(BLACK).test(i));
  }
  // Taken with all eighteen pawn numbers in use, to show that the refused nineteenth changes
  // neither the used numbers nor the hand.
  const SimpleState before = s;
  testing::internal::CaptureStderr();
  try {
    s.setPiece(BLACK, Position::STAND(), PAWN);
    FAIL() << "nineteenth pawn accepted";
  } catch (const CsaIOError& e) {
    EXPECT_EQ(std::string(e.what()), "kiv::SimpleState::setPiece! maybe too many pieces PAWN OFF +");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kiv::SimpleState::setPiece! maybe too many pieces PAWN OFF +\n");
  EXPECT_EQ(s.usedMask(), before.usedMask());
  EXPECT_EQ(s.standMask(BLACK), before.standMask(BLACK));

  s.setPiece(WHITE, Position(5, 1), KING);
  testing::internal::CaptureStderr();
  // Number 30 is still free here, but it belongs to BLACK's king. A king's number follows from its
  // owner, so a second white king finds none.
  EXPECT_THROW(s.setPiece(WHITE, Position(5, 2), KING), CsaIOError);
  // Not a piece, a promoted piece in hand, an occupied square, a bad square.
  EXPECT_THROW(s.setPiece(BLACK, Position(1, 1), PTYPE_EMPTY), CsaIOError);
  EXPECT_THROW(s.setPiece(BLACK, Position(1, 1), PTYPE_EDGE), CsaIOError);
  EXPECT_THROW(s.setPiece(BLACK, Position::STAND(), PROOK), CsaIOError);
  EXPECT_THROW(s.setPiece(BLACK, Position(5, 1), GOLD), CsaIOError);
  EXPECT_THROW(s.setPiece(BLACK, Position::makeDirect(0x10), GOLD), CsaIOError);
  // The text of these refusals is thrown away; the exceptions are what counts here.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.pieceAt(Position(5, 1)).ptype(), KING);
  EXPECT_EQ(s.pieceAt(Position(1, 1)), PIECE_EMPTY);
  // 26 is the lowest gold number. Two of the refused calls asked for a gold, so the bit shows that
  // a refused placement does not use up a number.
  EXPECT_FALSE(s.usedMask().test(26));
}

TEST(SimpleState, ResetLeavesNothingOfTheOldPosition) {
  SimpleState s(state::HIRATE);
  // Makes the old position differ from a fresh one in the turn too, so that a reset that forgets
  // the turn is noticed below.
  s.makeMove(Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK));
  s.resetToEmpty();
  const SimpleState fresh;
  for (int n = 0; n < 40; ++n) EXPECT_EQ(s.pieceOf(n), PIECE_EMPTY) << n;
  // Runs over the whole array rather than the 81 squares, so the cells around the board are
  // compared as well.
  for (unsigned i = 0; i < Position::SIZE; ++i) EXPECT_EQ(s.boardArray()[i], fresh.boardArray()[i]) << i;
  EXPECT_EQ(s.usedMask(), PieceMask());
  EXPECT_EQ(s.turn(), BLACK);
  EXPECT_EQ(s, fresh);
  // Without a king on the board the king's square reads as the stand, which is also what a king in
  // hand gives.
  EXPECT_EQ(s.kingSquare(BLACK), Position::STAND());
}

TEST(SimpleState, PromotedPawnTakesPawnNumberWithoutPawnFile) {
  SimpleState s;
  s.setPiece(WHITE, Position(3, 8), PPAWN);
  s.setPiece(WHITE, Position(4, 3), PAWN);
  // Numbers belong to the unpromoted type, so a promoted pawn draws from the pawn numbers and gets
  // the first one, 0.
  EXPECT_EQ(s.pieceAt(Position(3, 8)).number(), 0);
  EXPECT_EQ(s.pieceAt(Position(3, 8)).ptypeO(), newPtypeO(WHITE, PPAWN));
  // Just bit 4 is set: the promoted pawn on file 3 must leave its file open for a pawn drop.
  EXPECT_EQ(s.pawnMaskOf(WHITE).value(), 1u << 4);
  s.setPiece(BLACK, Position(5, 3), PROOK);
  EXPECT_EQ(s.pieceAt(Position(5, 3)).number(), 38);
}

TEST(SimpleState, RecountFindsTwoPawnsOnAFile) {
  SimpleState s;
  s.setPiece(BLACK, Position(5, 7), PAWN);
  // Placing the second pawn is accepted; the clash is found by the recount. Code that places
  // pieces one by one therefore has to call it before relying on the position.
  s.setPiece(BLACK, Position(5, 5), PAWN);
  try {
    s.recountHandsAndPawnFiles();
    FAIL();
  } catch (const CsaIOError& e) {
    EXPECT_STREQ(e.what(), "2FU!");
  }
  SimpleState t;
  t.setPiece(BLACK, Position(5, 7), PAWN);
  t.setPiece(WHITE, Position(5, 3), PAWN);  // the other side's pawn is fine
  t.setPiece(BLACK, Position(5, 5), PPAWN);
  EXPECT_NO_THROW(t.recountHandsAndPawnFiles());
}

TEST(SimpleState, PutAllRemainingInHandKeepsTheOtherKingsOwner) {
  SimpleState s;
  s.setPiece(WHITE, Position(5, 1), KING);
  s.putAllRemainingInHand(WHITE);
  s.recountHandsAndPawnFiles();
  // One of the 40 pieces is on the board, so 39 go to the hand, BLACK's king among them.
  EXPECT_EQ(s.standMask(WHITE).countBit(), 39);
  EXPECT_TRUE(s.standMask(WHITE).test(30));
  // The hand mask says who holds the piece, the piece itself keeps its owner. For kings the two
  // may differ, because the number 30 is tied to BLACK.
  EXPECT_EQ(s.pieceOf(30).owner(), BLACK);
  EXPECT_EQ(s.pieceOf(30).ptype(), KING);
  EXPECT_EQ(s.pieceOf(0), Piece(WHITE, PAWN, 0, Position::STAND()));
  EXPECT_EQ(s.countPiecesOnStand(WHITE, PAWN), 18);
  EXPECT_EQ(s.countPiecesOnStand(WHITE, ROOK), 2);
  EXPECT_EQ(s.kingSquare(BLACK), Position::STAND());
  EXPECT_TRUE(s.checkConsistency(true));
  const std::string t = text(s);
  EXPECT_NE(t.find("P-00HI00HI00KA00KA00KI00KI00KI00KI00GI"), std::string::npos) << t;
  // A side with nothing in hand gets no line at all, even though the king held by WHITE is still
  // marked as BLACK's.
  EXPECT_EQ(t.find("P+"), std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 2), "+\n");
}

TEST(SimpleState, EqualityComparesBoardPawnFilesTurnAndHands) {
  const SimpleState even(state::HIRATE);
  // Same pieces, other numbers: the two silvers of BLACK placed in the other order.
  SimpleState renumbered = build({{BLACK, Position(7, 9), SILVER}, {BLACK, Position(3, 9), SILVER}});
  SimpleState same = build({{BLACK, Position(3, 9), SILVER}, {BLACK, Position(7, 9), SILVER}});
  // The first silver placed gets 22 and the second 23, so the one on file 3 is 23 in the first
  // position and 22 in the second. Equality must look past this, or the same position reached by
  // two routes would compare as different.
  EXPECT_NE(renumbered.pieceAt(Position(3, 9)).number(), same.pieceAt(Position(3, 9)).number());
  EXPECT_TRUE(renumbered == same);
  // Only the hands differ.
  SimpleState blackHand = build({{BLACK, Position(5, 9), KING}, {WHITE, Position(5, 1), KING}}, BLACK);
  // The boards, pawn files and turn agree with the position above, so the hands alone have to make
  // the difference.
  SimpleState whiteHand = build({{BLACK, Position(5, 9), KING}, {WHITE, Position(5, 1), KING}}, WHITE);
  EXPECT_FALSE(blackHand == whiteHand);
  EXPECT_TRUE(blackHand == blackHand);
  SimpleState turned = even;
  turned.setTurn(WHITE);
  EXPECT_FALSE(turned == even);
  EXPECT_TRUE(SimpleState(state::HIRATE) == even);
}

// ---------------------------------------------------------------- moves

TEST(SimpleState, MakeMoveKeepsItsBookkeeping) {
  SimpleState s(state::HIRATE);
  // Chosen to pass through the delicate cases: promotion with capture, drops of captured bishops,
  // a promoted bishop taken by a king, and captures of silver and gold.
  const char* line[] = {"+7776FU", "-3334FU", "+8822UM", "-3122GI", "+0055KA", "-0088KA",
                        "+5533UM", "-8879UM", "+3322UM", "-7969UM", "+5969OU", "-4132KI"};
  for (const char* mv : line) {
    // The text names neither the captured piece nor whether the move promotes, so it must be read
    // against the position before the move is made.
    const Move m = record::csa::strToMove(mv, s);
    ASSERT_TRUE(s.checkMoveValidity(m, true)) << mv;
    s.makeMove(m);
    ASSERT_TRUE(s.checkConsistency(true)) << mv;
  }
  // This bishop was promoted when the king took it on file 6, rank 9. It comes back to the hand as
  // a plain bishop.
  EXPECT_EQ(s.countPiecesOnStand(BLACK, BISHOP), 1);
  EXPECT_EQ(s.countPiecesOnStand(BLACK, SILVER), 1);
  EXPECT_EQ(s.countPiecesOnStand(WHITE, GOLD), 1);
  EXPECT_EQ(s.countPiecesOnStand(WHITE, SILVER), 1);
  EXPECT_EQ(s.pieceAt(Position(2, 2)).ptypeO(), newPtypeO(BLACK, PBISHOP));
  EXPECT_EQ(s.kingSquare(BLACK), Position(6, 9));
  // The pawn went from rank 7 to rank 6 on its own file, so the bit has to survive the move.
  EXPECT_TRUE(s.isPawnMaskSet<BLACK>(7));
  EXPECT_EQ(s.turn(), BLACK);
  const std::string t = text(s);
  EXPECT_NE(t.find("\nP+00KA00GI\nP-00KI00GI\n+\n"), std::string::npos) << t;
}

TEST(SimpleState, SpecialMovesDoNotCorruptThePosition) {
  SimpleState s(state::HIRATE);
  const SimpleState before = s;
  EXPECT_THROW(s.makeMove(MOVE_INVALID), CsaIOError);
  EXPECT_THROW(s.makeMove(MOVE_DECLARE_WIN), CsaIOError);
  // Moves from an empty square, onto an own piece, drops of pieces not in
  // hand, of promoted types and of kings.
  EXPECT_THROW(s.makeMove(Move(Position(5, 5), Position(5, 4), PAWN, PTYPE_EMPTY, false, BLACK)), CsaIOError);
  // The lower-level steps are called directly here, without makeMove in front, so each has to
  // refuse bad input by itself: an own piece on the target, an empty hand, a promoted type, a king
  // as drop, capture or promotion.
  EXPECT_THROW(s.movePieceOnBoard(Position(5, 9), Position(4, 9), 0), CsaIOError);
  EXPECT_THROW(s.dropPieceFromStand(Position(5, 5), PAWN), CsaIOError);
  EXPECT_THROW(s.dropPieceFromStand(Position(5, 5), PROOK), CsaIOError);
  EXPECT_THROW(s.dropPieceFromStand(Position(5, 5), KING), CsaIOError);
  EXPECT_THROW(s.capturePieceAndMove(Position(5, 9), Position(5, 1), s.pieceAt(Position(5, 1)), 0), CsaIOError);
  EXPECT_THROW(s.movePieceOnBoard(Position(5, 9), Position(5, 8), Move::PROMOTE_MASK), CsaIOError);
  // Compares after the whole series of refusals, so a step that changed something before throwing
  // would be caught here.
  EXPECT_TRUE(s == before);
  EXPECT_TRUE(s.checkConsistency(true));
  // A pass changes the turn and nothing else, which is why setting the turn back restores
  // equality.
  s.makeMove(Move::PASS(BLACK));
  EXPECT_EQ(s.turn(), WHITE);
  s.setTurn(BLACK);
  EXPECT_TRUE(s == before);
}

TEST(SimpleState, CheckMoveValidityTable) {
  const SimpleState even(state::HIRATE);
  // A position with pieces in hand and pieces that can promote.
  const SimpleState mid = build({{BLACK, Position(5, 9), KING},
                                 {WHITE, Position(5, 1), KING},
                                 {BLACK, Position(3, 4), SILVER},
                                 {BLACK, Position(2, 4), PAWN},
                                 {BLACK, Position(1, 2), LANCE},
                                 {BLACK, Position(9, 9), ROOK},
                                 {BLACK, Position(9, 5), GOLD},
                                 {WHITE, Position(9, 2), KNIGHT},
                                 {WHITE, Position(4, 2), PPAWN}},
                                WHITE, WHITE);
  struct Case {
    // Refers to a position in the enclosing test, which outlives the table.
    const SimpleState* s;
    Move m;
    bool ok;
    const char* message;  // start of the diagnostic
  };
  // Rows for the even game differ from a legal move in one respect each, such as the blocked rook:
  // from rank 8 it meets its own pawn on rank 7. For WHITE the ranks count from the other end, so
  // a pawn drop on rank 9 and a knight drop on rank 8 are dead, while a knight on rank 7 can still
  // move.
  const Case cases[] = {
      {&even, Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK), true, ""},
      {&even, Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, WHITE), false, "invalid player move : "},
      {&even, Move(Position(7, 7), Position(7, 5), PAWN, PTYPE_EMPTY, false, BLACK), false, " No such move1 : "},
      {&even, Move(Position(2, 8), Position(2, 4), ROOK, PTYPE_EMPTY, false, BLACK), false, " Not space to move : "},
      {&even, Move(Position(2, 8), Position(5, 8), ROOK, PTYPE_EMPTY, false, BLACK), true, ""},
      {&even, Move(Position(8, 8), Position(2, 2), BISHOP, BISHOP, false, BLACK), false, " Not space to move : "},
      {&even, Move(Position(7, 7), Position(7, 6), GOLD, PTYPE_EMPTY, false, BLACK), false, " No such piece2  : "},
      {&even, Move(Position(7, 6), Position(7, 5), PAWN, PTYPE_EMPTY, false, BLACK), false, " No such piece0 : "},
      {&even, Move(Position(6, 9), Position(7, 8), GOLD, PTYPE_EMPTY, false, BLACK), true, ""},
      {&even, Move(Position(6, 9), Position(7, 9), GOLD, PTYPE_EMPTY, false, BLACK), false, " No move on  : "},
      {&even, Move(Position(6, 9), Position(7, 8), GOLD, PAWN, false, BLACK), false, " Not such capture : "},
      {&even, Move(Position(5, 5), PAWN, BLACK), false, "+ don't have : PAWN\n"},
      {&even, Move(Position(5, 7), PAWN, BLACK), false, "drop on to piece : "},
      // mid: WHITE holds everything that is not on the board.
      {&mid, Move(Position(5, 5), PAWN, BLACK), false, "invalid player move : "},
      {&mid, Move(Position(1, 9), PAWN, WHITE), false, " can't drop to : "},
      {&mid, Move(Position(5, 8), KNIGHT, WHITE), false, " can't drop to : "},
      {&mid, Move(Position(5, 7), KNIGHT, WHITE), true, ""},
      {&mid, Move(Position(5, 7), PPAWN, WHITE), false, " illegal drop type : "},
      {&mid, Move(Position(5, 7), KING, WHITE), false, " illegal drop type : "},
      {&mid, Move(Position(5, 5), PAWN, WHITE), true, ""},
      {&mid, Move(Position(4, 5), GOLD, WHITE), true, ""},
      {&mid, Move(Position(5, 1), Position(5, 2), KING, PTYPE_EMPTY, false, WHITE), true, ""},
      {&mid, Move(Position(4, 2), Position(4, 3), PPAWN, PTYPE_EMPTY, false, WHITE), true, ""},
      {&mid, Move(Position(4, 2), Position(4, 3), PPAWN, PTYPE_EMPTY, true, WHITE), false,
       " illegal promote type or position : "},
      {&mid, Move(Position(9, 2), Position(8, 4), KNIGHT, PTYPE_EMPTY, false, WHITE), true, ""},
      {&mid, Move(Position(9, 2), Position(8, 4), PKNIGHT, PTYPE_EMPTY, true, WHITE), false,
       " illegal promote type or position : "},
      {&mid, Move(Position(9, 2), Position(8, 4), PKNIGHT, PTYPE_EMPTY, true, BLACK), false, "invalid player move : "},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.s->checkMoveValidity(c.m, true), c.ok) << c.m;
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.ok) {
      EXPECT_EQ(err, "") << c.m;
    } else {
      // Searching backwards from index 0 can match only at the start, so this is a prefix test and
      // the rest of the diagnostic stays free to change.
      EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.m << "\n" << err;
      // The same refusal is repeated with the flag off: the answer must stay the same and nothing
      // may be printed.
      testing::internal::CaptureStderr();
      EXPECT_FALSE(c.s->checkMoveValidity(c.m, false));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
  }
  // BLACK to move in mid.
  SimpleState b = mid;
  b.setTurn(BLACK);
  // The rook rows use file 9, where the black gold on rank 5 blocks the way to rank 2 but not to
  // rank 6. Rank 6 lies outside the promotion zone, so promotion fails there with either form of
  // the word.
  const Case black[] = {
      {&b, Move(Position(1, 2), Position(1, 1), LANCE, LANCE, false, BLACK), false, ""},
      {&b, Move(Position(1, 2), Position(1, 1), PLANCE, PTYPE_EMPTY, true, BLACK), true, ""},
      {&b, Move(Position(1, 2), Position(1, 1), LANCE, PTYPE_EMPTY, false, BLACK), false,
       " must promote to this position : "},
      {&b, Move(Position(3, 4), Position(4, 3), PSILVER, PTYPE_EMPTY, true, BLACK), true, ""},
      {&b, Move(Position(3, 4), Position(3, 5), PSILVER, PTYPE_EMPTY, true, BLACK), false,
       " illegal promote type or position : "},
      {&b, Move(Position(9, 5), Position(9, 4), PPAWN, PTYPE_EMPTY, true, BLACK), false,
       " illegal promote type or position : "},
      {&b, Move(Position(9, 9), Position(9, 6), PROOK, PTYPE_EMPTY, true, BLACK), false,
       " illegal promote type or position : "},
      {&b, Move(Position(9, 9), Position(9, 6), ROOK, PTYPE_EMPTY, false, BLACK), true, ""},
      {&b, Move(Position(9, 9), Position(9, 6), ROOK, PTYPE_EMPTY, true, BLACK), false,
       " illegal promote type or position : "},
      {&b, Move(Position(9, 9), Position(9, 2), ROOK, KNIGHT, false, BLACK), false, " Not space to move : "},
      {&b, Move(Position(2, 4), Position(2, 3), PPAWN, PTYPE_EMPTY, true, BLACK), true, ""},
  };
  for (const Case& c : black) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.s->checkMoveValidity(c.m, true), c.ok) << c.m;
    const std::string err = testing::internal::GetCapturedStderr();
    // An empty message means that the text is not checked. That covers the accepted rows and the
    // first one, a refused capture of a lance on an empty square.
    if (c.message[0]) {
      EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.m << "\n" << err;
    }
  }
  // A silver leaving the zone from rank 3 to rank 4 may promote.
  const SimpleState zone = build({{BLACK, Position(5, 3), SILVER}});
  EXPECT_TRUE(zone.checkMoveShape(Move(Position(5, 3), Position(4, 4), PSILVER, PTYPE_EMPTY, true, BLACK), false));
  // The capture of a king and special moves are refused without a crash.
  const SimpleState kings = build({{BLACK, Position(5, 2), GOLD}, {WHITE, Position(5, 1), KING}});
  // The gold's step is proper and the captured type is true, so the refusal can come only from the
  // target being a king.
  EXPECT_FALSE(kings.checkMoveValidity(Move(Position(5, 2), Position(5, 1), GOLD, KING, false, BLACK), false));
  for (Move m : {MOVE_INVALID, MOVE_DECLARE_WIN, Move::PASS(BLACK), Move::makeDirect(0x0F00FF00u)})
    EXPECT_FALSE(even.checkMoveValidity(m, false)) << m;
}

TEST(SimpleState, DoublePawnDropIsRefused) {
  // File 5 holds an unpromoted pawn and file 4 a promoted one, so a drop is refused on the first
  // and allowed on the second. The remaining pawns are in BLACK's hand.
  const SimpleState s = build({{BLACK, Position(5, 7), PAWN}, {BLACK, Position(4, 4), PPAWN}});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.checkMoveOnBoard(Move(Position(5, 5), PAWN, BLACK), true));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(" Double Pawn : ", 0), 0u);
  EXPECT_TRUE(s.checkMoveOnBoard(Move(Position(4, 5), PAWN, BLACK), false));
}

// Random games: every move word is judged like the oracle, the accepted moves
// keep the position consistent and their CSA text reads back as the move.
TEST(SimpleState, RandomPlayAgainstOracle) {
  // With a fixed seed and an ordered set of moves each run plays the same games, so a failure can
  // be repeated.
  std::mt19937 rng(20240607);
  for (int game = 0; game < 3; ++game) {
    SimpleState s(state::HIRATE);
    for (int ply = 0; ply < 60; ++ply) {
      // One comparison tries 82 origins, 81 targets, 2 owners, 16 types and 2 flags, which is
      // 425,088 words. It is therefore made at plies 0, 12, 24, 36 and 48 and from 51 on, where
      // the hands tend to be fuller.
      if (ply % 12 == 0 || ply > 50) expectMatchesOracle(s);
      // The assertions in the helper end only the helper; without this line the game would go on
      // after a mismatch.
      if (testing::Test::HasFatalFailure()) return;
      const std::set<unsigned> legal = oracleMoves(s);
      if (legal.empty()) break;
      auto it = legal.begin();
      std::advance(it, rng() % legal.size());
      const Move m = Move::makeDirect(*it);
      // Both directions use the position before the move, because reading the text back needs the
      // piece on the origin and the captured piece.
      ASSERT_EQ(record::csa::strToMove(record::csa::toText(m), s), m);
      const SimpleState before = s;
      s.makeMove(m);
      ASSERT_TRUE(s.checkConsistency(true)) << m << "\n" << before;
      // The move carries the type after promotion, so the piece on the target square must already
      // show it.
      ASSERT_EQ(s.pieceAt(m.to()).ptypeO(), m.ptypeO());
    }
    // Derived positions of wherever the game ended.
    const SimpleState mir = s.mirrored();
    EXPECT_TRUE(mir.checkConsistency(true));
    EXPECT_TRUE(mir.mirrored() == s);
    // Pieces keep their numbers when mirrored, so the two piece tables can be compared entry by
    // entry.
    for (int n = 0; n < 40; ++n)
      if (s.pieceOf(n).isOnBoard()) {
        EXPECT_EQ(mir.pieceOf(n).square(), s.pieceOf(n).square().flipHorizontal());
      }
    const SimpleState swapped = s.turnedAndSwapped();
    EXPECT_TRUE(swapped.checkConsistency(true));
    EXPECT_EQ(swapped.turn(), alt(s.turn()));
    // The board is turned by half a circle and the owners are exchanged, so BLACK's king now
    // stands where WHITE's stood, seen from the other side.
    EXPECT_EQ(swapped.kingSquare(BLACK), s.kingSquare(WHITE).rotate180());
    EXPECT_EQ(PieceStand(BLACK, swapped), PieceStand(WHITE, s));
    EXPECT_TRUE(swapped.turnedAndSwapped() == s);
  }
}

TEST(SimpleState, HandTransferAndCapturedCopies) {
  const SimpleState s = build({{BLACK, Position(5, 9), KING},
                               {WHITE, Position(5, 1), KING},
                               {WHITE, Position(3, 3), PROOK},
                               {BLACK, Position(5, 5), PAWN}},
                              BLACK);
  const SimpleState t = s.withHandTransfer(BLACK, WHITE, ROOK);
  EXPECT_TRUE(t.checkConsistency(true));
  EXPECT_EQ(t.countPiecesOnStand(BLACK, ROOK), 0);
  EXPECT_EQ(t.countPiecesOnStand(WHITE, ROOK), 1);
  // The promoted rook on the board was placed first and has number 38, so the rook in hand, and
  // thus the one handed over, is 39.
  EXPECT_TRUE(t.standMask(WHITE).test(39));
  EXPECT_TRUE(t.withHandTransfer(BLACK, WHITE, ROOK) == t);  // none left: a plain copy

  const SimpleState c = s.withPieceCaptured(s.pieceAt(Position(3, 3)), BLACK);
  EXPECT_TRUE(c.checkConsistency(true));
  EXPECT_EQ(c.pieceAt(Position(3, 3)), PIECE_EMPTY);
  // The captured rook was promoted on the board but joins the rook already in hand as a plain one,
  // giving two.
  EXPECT_EQ(c.countPiecesOnStand(BLACK, ROOK), 2);
  const SimpleState p = s.withPieceCaptured(s.pieceAt(Position(5, 5)), WHITE);
  EXPECT_TRUE(p.checkConsistency(true));
  // Taking an unpromoted pawn off the board has to open its file again, or later pawn drops there
  // would be refused.
  EXPECT_FALSE(p.isPawnMaskSet(BLACK, 5));
  EXPECT_EQ(p.countPiecesOnStand(WHITE, PAWN), 1);
}

TEST(SimpleState, ConsistencyCheckFindsBrokenMembers) {
  // Deriving from the class gives the test access to its members, so each function can damage one
  // of them and leave the others as they were.
  struct Broken : SimpleState {
    explicit Broken(const SimpleState& s) : SimpleState(s) {}
    // The first index is the side, here BLACK, and the second the type minus 8. The even game has
    // no pawns in hand, so 3 contradicts the hand mask.
    void breakHand() { handCount[0][PAWN - 8] = 3; }
    // Clears file 5 for WHITE, which the expected message shows as the fifth digit from the left.
    void breakPawnMask() { pawnMask[1].clear(5); }
    // Piece 0 is BLACK's pawn on file 9, rank 7. The board now shows it on 55 as well, while its
    // own entry still says 97, and the check compares the two.
    void breakBoard() { board[Position(5, 5).index()] = pieces[0]; }
  };
  const SimpleState even(state::HIRATE);
  // Pieces left out (a handicap or a problem) are no inconsistency.
  SimpleState partial;
  partial.setPiece(WHITE, Position(5, 1), KING);
  partial.setPiece(BLACK, Position(5, 3), GOLD);
  partial.setPiece(BLACK, Position::STAND(), SILVER);
  partial.recountHandsAndPawnFiles();
  EXPECT_TRUE(partial.checkConsistency(true));
  const struct {
    void (Broken::*how)();
    const char* message;
  } cases[] = {{&Broken::breakHand, "count stand BLACK PAWN inconsistent\n"},
               {&Broken::breakPawnMask, "pawnMask 111111111!=111111111 || 111101111!=111111111\n"},
               {&Broken::breakBoard, "Piece(+,PAWN,num=0,Position(97)) must be put at Position(55)\n"}};
  for (auto c : cases) {
    // Each case starts from a new copy, so one kind of damage cannot hide or cause the message of
    // another.
    Broken b(even);
    (b.*c.how)();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(b.checkConsistency(true));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(c.message, 0), 0u) << c.message;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(b.checkConsistency(false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}
