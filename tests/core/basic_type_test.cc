/*
 * Pins down the bit encodings, arithmetic and printed names of the basic value types, and then
 * spot-checks the lookup tables built on them. Most checks feed a hand-picked value through one
 * operation or through its stream output. Where a rule is easy to state on its own, as for board
 * squares and knight moves, a loop compares the code with that rule over a whole range.
 * Diagnostics go to stderr, so those tests start a capture just before the call and read it
 * straight after.
 */
#include "core/basic_type.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/tables.h"

using namespace kiv;

namespace {
// Goes through operator<<, so a comparison covers exactly what a stream would show.
template <typename T>
std::string text(const T& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}
}  // namespace

TEST(PlayerTest, AltAndIndex) {
  EXPECT_EQ(WHITE, alt(BLACK));
  EXPECT_EQ(BLACK, alt(WHITE));
  EXPECT_EQ(1, playerToIndex(WHITE));
  EXPECT_EQ("+", text(BLACK));
  EXPECT_EQ("-", text(WHITE));
}

TEST(PositionTest, OnBoardAcceptsExactlyTheBoardSquares) {
  int count = 0;
  // The range goes past both ends on purpose. Negative values wrap to large unsigned ones and must
  // be rejected, as must 256 and above. The high nibble holds the file, 1 to 9, and the low nibble
  // the rank plus one, 2 to 10, which leaves 9 * 9 = 81 squares.
  for (int v = -300; v < 512; ++v) {
    const unsigned u = static_cast<unsigned>(v);
    const bool expected = v >= 0 && v < 256 && (v >> 4) >= 1 && (v >> 4) <= 9 && (v & 15) >= 2 && (v & 15) <= 10;
    EXPECT_EQ(expected, Position::isOnBoardValue(u)) << v;
    count += expected;
  }
  EXPECT_EQ(81, count);
  EXPECT_TRUE(Position().isValid());
  EXPECT_FALSE(Position().isOnBoard());
  // 0x12 is (1,1) and turns into 0x9A, which is (9,9); the centre 0x56, or (5,5), maps to itself.
  EXPECT_EQ(0x9Au, Position::makeDirect(0x12).rotate180().uintValue());
  EXPECT_EQ(0x56u, Position::makeDirect(0x56).rotate180().uintValue());
  EXPECT_EQ("Position(77)", text(Position(7, 7)));
  EXPECT_EQ("OFF", text(Position()));
}

TEST(PieceTest, WordsAndTexts) {
  EXPECT_EQ("PIECE_EMPTY", text(PIECE_EMPTY));
  EXPECT_EQ("PIECE_EDGE", text(PIECE_EDGE));
  EXPECT_EQ("unkown piece?!", text(Piece::makeDirect(0x0000C000)));
  // The low byte 0x52 is the square passed in. intValue() is signed, hence the cast of the
  // unsigned literal.
  EXPECT_EQ(static_cast<int>(0xFFF81F52u), Piece::makeKing(WHITE, Position::makeDirect(0x52)).intValue());
  EXPECT_EQ("Piece(+,PAWN,num=0,Position(97))", text(Piece(BLACK, PAWN, 0, Position(9, 7))));
  const Piece blackPawn(BLACK, PAWN, 0, Position(9, 7)), whitePawn(WHITE, PAWN, 1, Position(9, 3));
  // A side may move onto an empty square or an opposing piece, but not onto its own piece or the
  // edge.
  EXPECT_TRUE(PIECE_EMPTY.canMoveOn<BLACK>());
  EXPECT_TRUE(PIECE_EMPTY.canMoveOn<WHITE>());
  EXPECT_FALSE(PIECE_EDGE.canMoveOn<BLACK>());
  EXPECT_FALSE(PIECE_EDGE.canMoveOn<WHITE>());
  EXPECT_TRUE(whitePawn.canMoveOn<BLACK>());
  EXPECT_FALSE(blackPawn.canMoveOn<BLACK>());
  EXPECT_TRUE(blackPawn.canMoveOn<WHITE>());
  EXPECT_FALSE(whitePawn.canMoveOn<WHITE>());
  EXPECT_TRUE(PIECE_EDGE.isEdge());
  EXPECT_FALSE(PIECE_EMPTY.isEdge());
  EXPECT_TRUE(PIECE_EMPTY.isEmpty());
}

TEST(MoveTest, Texts) {
  EXPECT_EQ("MOVE_PASS", text(Move::makeDirect(0)));
  // A word with just its top four bits set still prints as a pass, the same as zero.
  EXPECT_EQ("MOVE_PASS", text(Move::makeDirect(0xF0000000u)));
  EXPECT_EQ("MOVE_INVALID", text(MOVE_INVALID));
  EXPECT_EQ("MOVE_DECLARE_WIN", text(MOVE_DECLARE_WIN));
  EXPECT_EQ("Move(+,PAWN,Position(77)->Position(76))", text(Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK)));
  EXPECT_EQ("Move(-,PBISHOP,Position(22)->Position(88),promote,capture=BISHOP)",
            text(Move(Position(2, 2), Position(8, 8), PBISHOP, BISHOP, true, WHITE)));
  EXPECT_EQ("Drop(+,GOLD,Position(55))", text(Move(Position(5, 5), GOLD, BLACK)));
  // Capturing a king makes a move invalid. The test looks only for the "InvalidMove " prefix at
  // offset 0, leaving the rest of the text open.
  const Move kingCapture(Position(2, 2), Position(5, 1), ROOK, KING, false, BLACK);
  EXPECT_FALSE(kingCapture.isValid());
  EXPECT_EQ(0u, text(kingCapture).find("InvalidMove "));
  const Move m(Position(2, 2), Position(8, 8), PBISHOP, BISHOP, true, WHITE);
  // A move stores the piece type after moving, PBISHOP here; since the promote flag is set,
  // oldPtypeO() gives back BISHOP.
  EXPECT_EQ(newPtypeO(WHITE, BISHOP), m.oldPtypeO());
  EXPECT_EQ(WHITE, m.player());
}

TEST(PtypeTest, ReadAndPrint) {
  std::istringstream is("PAWN pawn");
  Ptype t;
  is >> t;
  EXPECT_EQ(PAWN, t);
  // Names are case-sensitive: "pawn" is reported and still assigns t, as PTYPE_EMPTY. Capture
  // starts after the first read so that it covers this one alone.
  testing::internal::CaptureStderr();
  is >> t;
  EXPECT_EQ(PTYPE_EMPTY, t);
  EXPECT_EQ("Incorrect input : pawn\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("PtypeO(+,PAWN)", text(newPtypeO(BLACK, PAWN)));
  EXPECT_EQ("PtypeO(-15,PTYPE_EDGE)", text(PTYPEO_EDGE));
}

TEST(PieceStandTest, CountsCarryAndText) {
  PieceStand s;
  s.add(BISHOP);
  s.add(PAWN, 3);
  EXPECT_EQ("(stand 0 1 0 0 0 0 3)", text(s));
  PieceStand pawns;
  pawns.add(PAWN, 17);
  EXPECT_TRUE(pawns.canAdd(PAWN));
  pawns.add(PAWN);
  EXPECT_FALSE(pawns.canAdd(PAWN));
  PieceStand rooks;
  rooks.add(ROOK, 2);
  EXPECT_FALSE(rooks.canAdd(ROOK));
  // Taking pieces from an empty stand makes the packed counts borrow, which the carry check below
  // must detect and report. Subtracting s from itself borrows nothing and passes.
  const PieceStand r = PieceStand() - s;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PieceStand::carryUnchangedAfterSub(PieceStand(), s, r));
  EXPECT_NE("", testing::internal::GetCapturedStderr());
  EXPECT_TRUE(PieceStand::carryUnchangedAfterSub(s, s, PieceStand()));
}

TEST(OffsetTest, Components) {
  EXPECT_EQ(1, Offset(16).dx());
  EXPECT_EQ(0, Offset(16).dy());
  // One file is worth 16 and one rank 1, so 14 reads as 16 - 2: one file across and two ranks
  // back.
  EXPECT_EQ(-2, Offset(14).dy());
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, Offset(0).dx());
  EXPECT_EQ("256 256\n", testing::internal::GetCapturedStderr());
}

TEST(TablesTest, EffectColumn) {
  const PtypeInfoTable& t = ptypeTable;
  // Differences from -8 to 8 cover any pair of board squares. BLACK moves toward lower ranks, so
  // its knight jumps by dy = -2 and WHITE's by +2.
  for (int dx = -8; dx <= 8; ++dx)
    for (int dy = -8; dy <= 8; ++dy) {
      const bool blackKnight = (dx == 1 || dx == -1) && dy == -2;
      EXPECT_EQ(blackKnight ? 1 : 0, t.getEffect(newPtypeO(BLACK, KNIGHT), relativeIndex(dx, dy)));
      const bool whiteKnight = (dx == 1 || dx == -1) && dy == 2;
      EXPECT_EQ(whiteKnight ? 1 : 0, t.getEffect(newPtypeO(WHITE, KNIGHT), relativeIndex(dx, dy)));
    }
  EXPECT_EQ(1, t.getEffect(newPtypeO(BLACK, PROOK), relativeIndex(1, 1)));
  // A long-range effect is twice the unit offset, plus one when the square is adjacent. One file
  // is 16, giving 32 at a distance and 33 next to the piece; the diagonal (-1,-1) is -17, giving
  // -34 + 1 = -33. A plain short effect is 1.
  EXPECT_EQ(33, t.getEffect(newPtypeO(BLACK, PROOK), relativeIndex(1, 0)));
  EXPECT_EQ(32, t.getEffect(newPtypeO(BLACK, ROOK), relativeIndex(2, 0)));
  EXPECT_EQ(1, t.getEffect(newPtypeO(BLACK, PBISHOP), relativeIndex(0, -1)));
  EXPECT_EQ(-33, t.getEffect(newPtypeO(BLACK, PBISHOP), relativeIndex(-1, -1)));
  EXPECT_EQ(-1, t.getEffect(newPtypeO(BLACK, LANCE), relativeIndex(0, -1)));
  EXPECT_EQ(-2, t.getEffect(newPtypeO(BLACK, LANCE), relativeIndex(0, -5)));
  EXPECT_EQ(3, t.getEffect(newPtypeO(WHITE, LANCE), relativeIndex(0, 1)));
  EXPECT_EQ(1, t.getEffect(newPtypeO(BLACK, PAWN), relativeIndex(0, -1)));
  EXPECT_EQ(11, relativeTables.longDirection[relativeIndex(0, -3)]);
  // A knight's jump lies on no straight line, so it has no long direction or unit step, but its
  // short step is 16 - 2 = 14.
  EXPECT_EQ(0, relativeTables.longDirection[relativeIndex(1, -2)]);
  EXPECT_EQ(14, relativeTables.shortStep[relativeIndex(1, -2)]);
  EXPECT_EQ(0, relativeTables.unitStep[relativeIndex(1, -2)]);
  EXPECT_EQ(18, t.count(PAWN));
  EXPECT_EQ(4, t.count(PLANCE));
  EXPECT_EQ(2, t.count(KING));
  EXPECT_EQ(relativeIndex(3, -2), relativeIndex(Position(5, 5), Position(8, 3)));
}

TEST(TablesTest, CenteringAndSquareIndex) {
  // The centre moves inward until the whole area fits on the board. With five files and three
  // ranks, files are held to 3..7 and ranks to 2..8, so (1,1) becomes (3,2).
  EXPECT_EQ(Position(3, 2), Centering5x3[Position(1, 1).index()]);
  EXPECT_EQ(Position(7, 8), Centering5x3[Position(9, 9).index()]);
  EXPECT_EQ(Position(5, 5), Centering5x3[Position(5, 5).index()]);
  EXPECT_EQ(Position(2, 2), Centering3x3[Position(1, 1).index()]);
  EXPECT_EQ(Position(8, 8), Centering3x3[Position(9, 9).index()]);
  EXPECT_EQ(1, SquareIndex81[Position(1, 1).index()]);
  // Numbering starts at 1 and runs through the nine ranks of a file before the next file, so (2,1)
  // is 9 + 1 = 10.
  EXPECT_EQ(10, SquareIndex81[Position(2, 1).index()]);
  EXPECT_EQ(81, SquareIndex81[Position(9, 9).index()]);
  EXPECT_EQ(0, SquareIndex81[0]);
  EXPECT_EQ(255, SquareIndex81[0x10]);
}

TEST(StartupTest, PoolAllocatorOptionCheck) {
  testing::internal::CaptureStderr();
  checkPoolAllocatorOption(0);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  testing::internal::CaptureStderr();
  // The message is written before the exception leaves the function, so it can still be read from
  // the capture afterwards.
  EXPECT_THROW(checkPoolAllocatorOption(1), std::logic_error);
  EXPECT_EQ("compile option error! USE_GPL_POOL_ALLOCATOR inconsistency\n1 != 0\n", testing::internal::GetCapturedStderr());
}
