// The board editor: its board, mouse placement, typed commands, buttons and
// the position it builds.
#include "tabs/board_editor2.h"

#include "board/board.h"

#include "gui_test_util.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using kavrel::gui::EditBoard2;
using namespace kiv;
using gui_test::centre;

namespace {

// Adds up the hand over the kinds in standOrder, so a piece of a kind missing from that list would
// not be counted. With all pieces but the two kings in one hand the sum is 38.
int handTotal(const EditBoard2& board, Player p) {
  int total = 0;
  for (Ptype t : EditBoard2::standOrder) total += board.countOnStand(p, t);
  return total;
}

// Counts the piece numbers 0 to 39 whose square is not valid. A piece in a hand does not count as
// reserve: after reserveToStand this gives 2, the kings, and not 40.
int reserveTotal(const EditBoard2& board) {
  int total = 0;
  for (int n = 0; n < 40; ++n)
    if (!board.pieceOf(n).square().isValid()) ++total;
  return total;
}

// Replaces the whole line before pressing Return, so a text that an earlier command left standing
// is not joined to the new one.
void type(BoardEditor2& editor, const QString& text) {
  editor.commandLine()->setText(text);
  QTest::keyClick(editor.commandLine(), Qt::Key_Return);
}

// Compares the full label, including the & that marks the shortcut key. The result is null when no
// button has that label, so callers check it before they click.
QPushButton* button(BoardEditor2& editor, const char* text) {
  for (QPushButton* b : editor.findChildren<QPushButton*>())
    if (b->text() == QString::fromLatin1(text)) return b;
  return nullptr;
}

}  // namespace

TEST(EditBoard2, StartsWithEveryPieceInTheReserve) {
  EditBoard2 board;
  for (int n = 0; n < 40; ++n) {
    const Piece p = board.pieceOf(n);
    EXPECT_EQ(n, p.number());
    EXPECT_EQ(BLACK, p.owner());
    EXPECT_EQ(PieceNumberPtypeTable[n], p.ptype());
    // The raw value is pinned to 1 here, while reserveTotal only asks whether the square is valid.
    EXPECT_EQ(1u, p.square().uintValue());
  }
  // Nine rows, P1 to P9, of nine blank cells each, followed by the + that gives BLACK the move.
  // Reserve pieces leave no trace in the text, and empty hands write no P+ or P- line.
  std::string empty;
  for (int y = 1; y <= 9; ++y) {
    empty += "P" + std::to_string(y);
    for (int x = 0; x < 9; ++x) empty += " * ";
    empty += "\n";
  }
  EXPECT_EQ(empty + "+\n", board.toCsaText());
  EXPECT_EQ(Qt::ClickFocus, board.focusPolicy());
  // The reserve hands out the lowest number of a kind. A promoted kind finds the same pieces as
  // its basic kind, so PBISHOP gives bishop number 36.
  EXPECT_EQ(30, board.reservePiece(KING).number());
  EXPECT_EQ(36, board.reservePiece(PBISHOP).number());
}

TEST(EditBoard2, PlaceFromReserve) {
  EditBoard2 board;
  board.placeFromReserve(WHITE, PROOK, Position(5, 5));
  // On the board the promoted kind is kept. The lower rook, 38, has been used, which leaves only
  // 39 in the reserve for the steps below.
  EXPECT_EQ(newPtypeO(WHITE, PROOK), board.pieceAt(Position(5, 5)).ptypeO());
  EXPECT_EQ(38, board.pieceAt(Position(5, 5)).number());
  board.placeFromReserve(BLACK, PAWN, Position(5, 5));  // occupied
  // Numbers 0 to 17 are the pawns. All 18 are still off the board, so the refused placement used
  // none up.
  EXPECT_EQ(18, [&] { int n = 0; for (int i = 0; i < 18; ++i) n += !board.pieceOf(i).square().isValid(); return n; }());
  board.placeFromReserve(BLACK, KING, Position());      // never a king in hand
  EXPECT_EQ(0, handTotal(board, BLACK));
  board.placeFromReserve(BLACK, PROOK, Position());     // the second rook, unpromoted in hand
  EXPECT_EQ(1, board.countOnStand(BLACK, ROOK));
  board.placeFromReserve(BLACK, ROOK, Position(1, 1));  // none left
  EXPECT_EQ(PIECE_EMPTY, board.pieceAt(Position(1, 1)));
  // WHITE's hand is empty and gets no line. The line break right after HI shows that BLACK holds
  // one rook and nothing else, written with its unpromoted code.
  EXPECT_EQ(std::string::npos, board.toCsaText().find("P-"));
  EXPECT_NE(std::string::npos, board.toCsaText().find("P+00HI\n"));
}

TEST(EditBoard2, ReserveToStandKeepsTheKings) {
  EditBoard2 board;
  // 40 pieces less the two kings make 38 in the hand. clearState then has to bring back the pieces
  // in hands too, not only those on squares.
  board.reserveToStand(BLACK);
  EXPECT_EQ(38, handTotal(board, BLACK));
  EXPECT_EQ(2, reserveTotal(board));
  EXPECT_EQ(18, board.countOnStand(BLACK, PAWN));
  board.clearState();
  EXPECT_EQ(40, reserveTotal(board));
}

TEST(EditBoard2, SetStateThenToStateGivesThePositionWithBlackToMove) {
  // Five plies, so WHITE is to move. The bishops are exchanged on 2-2 and BLACK drops the captured
  // one on 4-5, which leaves WHITE with one bishop in hand.
  const state::SimpleState s = gui_test::afterMoves({"+7776FU", "-3334FU", "+8822UM", "-3122GI", "+0045KA"});
  ASSERT_EQ(WHITE, s.turn());
  EditBoard2 board;
  board.setState(s);
  // The edited board does not carry over whose turn it was, and the comparison of states includes
  // the turn. The expected copy therefore gets BLACK to move before it is compared.
  state::SimpleState expected = s;
  expected.setTurn(BLACK);
  const state::SimpleState built = board.toState();
  EXPECT_EQ(expected, built);
  EXPECT_EQ(1, built.countPiecesOnStand(WHITE, BISHOP));
  EXPECT_TRUE(built.checkConsistency(false));
}

TEST(EditBoard2, PositionsWithFewerPiecesSurviveAnEdit) {
  // A problem position: three pieces and a hand; the other numbers are unused.
  const state::SimpleState problem = gui_test::position(
      {{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 5, 3, GOLD}, {BLACK, 0, 0, GOLD}});
  EditBoard2 board;
  board.setState(problem);
  // Four of the 40 numbers are in use: three on squares and one gold in BLACK's hand. The other 36
  // must show up as reserve pieces.
  EXPECT_EQ(36, reserveTotal(board));
  // The loaded position has no pawns, yet numbers 0 to 17 must still report PAWN, or the reserve
  // could not offer them for placing.
  EXPECT_EQ(18, [&] { int n = 0; for (int i = 0; i < 18; ++i) n += board.pieceOf(i).ptype() == PAWN; return n; }());
  const std::string text = board.toCsaText();
  EXPECT_NE(std::string::npos, text.find("P+00KI\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("..")) << text;
  // The unused pieces can be placed like any reserve piece.
  board.placeFromReserve(WHITE, PAWN, Position(1, 3));
  EXPECT_EQ(newPtypeO(WHITE, PAWN), board.pieceAt(Position(1, 3)).ptypeO());
  const state::SimpleState built = board.toState();
  // toState answers with the even game when it cannot accept what is on the board, so this rules
  // out that the checks below look at the fallback.
  EXPECT_FALSE(built == state::SimpleState(state::HIRATE));
  EXPECT_EQ(newPtypeO(BLACK, GOLD), built.pieceAt(Position(5, 3)).ptypeO());
  EXPECT_EQ(newPtypeO(WHITE, PAWN), built.pieceAt(Position(1, 3)).ptypeO());
  EXPECT_EQ(1, built.countPiecesOnStand(BLACK, GOLD));
  // Only one pawn was placed. Pawn number 2 stayed in the reserve, where it has a kind, but in the
  // built position it must again be an unused, empty number.
  EXPECT_EQ(PIECE_EMPTY, built.pieceOf(2));
  // The position is shown, with its effects, like any other.
  kavrel::gui::Board shown(built, nullptr);
  shown.effectMode = 3;
  // grab paints the widget, so the drawing code runs over a position with unused piece numbers
  // while effects are switched on.
  EXPECT_FALSE(shown.grab().isNull());
  // A second edit keeps it as well.
  EditBoard2 again;
  again.setState(built);
  EXPECT_EQ(built, again.toState());
}

// Two unpromoted pawns of one side on a file are against the rules. Both kings are placed first,
// so a missing king cannot be the reason for the fallback. The pawns fail only when toState builds
// the position, which then returns the even game instead.
TEST(EditBoard2, TwoPawnsOnAFileGiveTheEvenGame) {
  EditBoard2 board;
  board.placeFromReserve(BLACK, KING, Position(5, 9));
  board.placeFromReserve(WHITE, KING, Position(5, 1));
  board.placeFromReserve(BLACK, PAWN, Position(5, 5));
  board.placeFromReserve(BLACK, PAWN, Position(5, 6));
  EXPECT_EQ(state::SimpleState(state::HIRATE), board.toState());
}

// The steps share one board and build on each other: the pawn dragged to 5-5 blocks nothing but is
// dragged again, and the bishop goes from 8-8 to a hand and then to 4-5. Moving or removing a step
// changes what later ones find.
TEST(EditBoard2, MouseMovesPromotesAndTurnsPieces) {
  EditBoard2 board;
  board.setState(state::SimpleState(state::HIRATE));
  board.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));

  // Drag onto an empty square.
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, centre(7, 7));
  EXPECT_EQ(Qt::BitmapCursor, board.cursor().shape());
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, centre(5, 5));
  EXPECT_EQ(Qt::ArrowCursor, board.cursor().shape());
  EXPECT_EQ(newPtypeO(BLACK, PAWN), board.pieceAt(Position(5, 5)).ptypeO());
  EXPECT_EQ(PIECE_EMPTY, board.pieceAt(Position(7, 7)));

  // Onto an occupied square: both stay.
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, centre(5, 5));
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, centre(5, 3));
  EXPECT_EQ(newPtypeO(BLACK, PAWN), board.pieceAt(Position(5, 5)).ptypeO());
  EXPECT_EQ(newPtypeO(WHITE, PAWN), board.pieceAt(Position(5, 3)).ptypeO());

  // A king dragged to a stand column stays.
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, centre(5, 9));
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, QPoint(480, 300));
  EXPECT_EQ(KING, board.pieceAt(Position(5, 9)).ptype());

  // Pieces dragged to the stand columns go into a hand, unpromoted.
  QTest::mouseClick(&board, Qt::MiddleButton, Qt::NoModifier, centre(8, 8));
  EXPECT_EQ(PBISHOP, board.pieceAt(Position(8, 8)).ptype());
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, centre(8, 8));
  // The column at x 20 is WHITE's stand, so BLACK's horse changes its owner as well as losing its
  // promotion.
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));
  EXPECT_EQ(1, board.countOnStand(WHITE, BISHOP));
  EXPECT_EQ(PIECE_EMPTY, board.pieceAt(Position(8, 8)));
  // ... and from the hand back onto the board (left stand, bishop row 1: y 320 to 360).
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, QPoint(20, 330));
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, centre(4, 5));
  EXPECT_EQ(newPtypeO(WHITE, BISHOP), board.pieceAt(Position(4, 5)).ptypeO());

  // Middle button: gold and king do not change, a horse becomes a bishop again.
  QTest::mouseClick(&board, Qt::MiddleButton, Qt::NoModifier, centre(4, 9));
  QTest::mouseClick(&board, Qt::MiddleButton, Qt::NoModifier, centre(5, 9));
  EXPECT_EQ(GOLD, board.pieceAt(Position(4, 9)).ptype());
  EXPECT_EQ(KING, board.pieceAt(Position(5, 9)).ptype());
  // Two clicks take the bishop dropped on 4-5 to a horse and back.
  QTest::mouseClick(&board, Qt::MiddleButton, Qt::NoModifier, centre(4, 5));
  QTest::mouseClick(&board, Qt::MiddleButton, Qt::NoModifier, centre(4, 5));
  EXPECT_EQ(BISHOP, board.pieceAt(Position(4, 5)).ptype());

  // Right button: the owner changes, kings included.
  QTest::mouseClick(&board, Qt::RightButton, Qt::NoModifier, centre(5, 9));
  EXPECT_EQ(newPtypeO(WHITE, KING), board.pieceAt(Position(5, 9)).ptypeO());
  // Turning a piece keeps its number, and looking it up by square or by number must give the same
  // piece.
  EXPECT_EQ(30, board.pieceAt(Position(5, 9)).number());
  EXPECT_EQ(board.pieceAt(Position(5, 9)), board.pieceOf(30));

  // Shift held (as the last key event said): a left click promotes, no drag.
  QTest::keyPress(&board, Qt::Key_Shift, Qt::ShiftModifier);
  QTest::mouseClick(&board, Qt::LeftButton, Qt::ShiftModifier, centre(2, 8));
  EXPECT_EQ(PROOK, board.pieceAt(Position(2, 8)).ptype());
  // The release has to reach the board before the next press, or that press would count as a
  // promoting click and start no drag. The drag then carries the rook with its promotion kept.
  QTest::keyRelease(&board, Qt::Key_Shift, Qt::NoModifier);
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, centre(2, 8));
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, centre(2, 5));
  EXPECT_EQ(PROOK, board.pieceAt(Position(2, 5)).ptype());
}

TEST(EditBoard2, PieceAtPixelFindsReserveAndStandCells) {
  EditBoard2 board;
  EXPECT_EQ(30, board.pieceAtPixel(100, 420).number());  // reserve king
  EXPECT_EQ(38, board.pieceAtPixel(130, 420).number());  // reserve rook
  EXPECT_EQ(0, board.pieceAtPixel(399, 420).number());   // reserve pawn
  // The reserve row ends between these two pixels: x 399 is still the pawn cell, x 400 is nothing.
  EXPECT_EQ(PIECE_EMPTY, board.pieceAtPixel(400, 420));
  board.reserveToStand(WHITE);
  // Rows on the left stand count upwards as 9 - y / 40 in whole numbers: 380 gives 0, the rook,
  // 130 gives 6, the pawn, and 100 gives 7, which holds no kind.
  EXPECT_EQ(38, board.pieceAtPixel(20, 380).number());   // WHITE's rook, row 0
  EXPECT_EQ(0, board.pieceAtPixel(20, 130).number());    // WHITE's pawn, row 6
  EXPECT_EQ(PIECE_EMPTY, board.pieceAtPixel(20, 100));
  EXPECT_EQ(PIECE_EMPTY, board.pieceAtPixel(480, 100));  // BLACK's stand is empty
  EXPECT_EQ(PIECE_EMPTY, board.pieceAtPixel(450, 100));
}

TEST(BoardEditor2, TypedCommands) {
  BoardEditor2 editor;
  EditBoard2& board = *editor.editingBoard();
  EXPECT_EQ(BLACK, editor.commandOwner());

  // A command is an optional sign, an optional square of two digits and a two-letter piece code in
  // either case.
  type(editor, QStringLiteral("+77FU"));
  EXPECT_EQ(newPtypeO(BLACK, PAWN), board.pieceAt(Position(7, 7)).ptypeO());
  EXPECT_TRUE(editor.commandLine()->text().isEmpty());

  type(editor, QStringLiteral("-ka"));
  // Without a square the piece goes to the owner's hand. The minus sign also stays in force for
  // later commands.
  EXPECT_EQ(1, board.countOnStand(WHITE, BISHOP));
  EXPECT_EQ(WHITE, editor.commandOwner());

  type(editor, QStringLiteral("55ry"));
  // This command had no sign, so the owner is WHITE from the command before.
  EXPECT_EQ(newPtypeO(WHITE, PROOK), board.pieceAt(Position(5, 5)).ptypeO());

  // No square: a king is never put in a hand; the line is cleared anyway.
  type(editor, QStringLiteral("OU"));
  EXPECT_TRUE(editor.commandLine()->text().isEmpty());
  // Numbers 30 and 31 are the kings, and both must still be in the reserve.
  EXPECT_EQ(2, [&] { int n = 0; for (int i = 30; i < 32; ++i) n += !board.pieceOf(i).square().isValid(); return n; }());

  // The sign sets the owner even when nothing can be placed.
  type(editor, QStringLiteral("+55FU"));
  // 5-5 already holds WHITE's promoted rook, so no pawn is placed, yet the owner has changed from
  // WHITE to BLACK.
  EXPECT_EQ(BLACK, editor.commandOwner());
  EXPECT_TRUE(editor.commandLine()->text().isEmpty());

  // Texts that do not match, or name no real piece, stay and change nothing.
  for (const char* text : {"xx9FU", "+5FU", "+55FUX", "-55XX", "-55..", "+0055FU", "+10FU", "-ab"}) {
    type(editor, QString::fromLatin1(text));
    // Unlike a command that matches but cannot be carried out, a refused text stays in the line.
    // BLACK is the owner before the loop, so a text such as -55XX would show up here if its sign
    // were applied before the piece code is checked.
    EXPECT_EQ(QString::fromLatin1(text), editor.commandLine()->text()) << text;
    EXPECT_EQ(BLACK, editor.commandOwner()) << text;
  }
  EXPECT_EQ(PIECE_EMPTY, board.pieceAt(Position(1, 1)));
}

TEST(BoardEditor2, ButtonsAndTabOperations) {
  BoardEditor2 editor;
  EditBoard2& board = *editor.editingBoard();
  // button may return null, and the clicks below use its result directly, so a missing label has
  // to stop the test here.
  ASSERT_NE(nullptr, button(editor, "&Clear Board"));
  ASSERT_NE(nullptr, button(editor, "To &Black Stand"));
  ASSERT_NE(nullptr, button(editor, "To &White Stand"));

  button(editor, "To &White Stand")->click();
  EXPECT_EQ(38, handTotal(board, WHITE));
  button(editor, "&Clear Board")->click();
  EXPECT_EQ(40, reserveTotal(board));
  button(editor, "To &Black Stand")->click();
  EXPECT_EQ(38, handTotal(board, BLACK));

  // After two plies BLACK is to move. That matters for the comparison below, since the edited
  // position always comes back with BLACK to move.
  const state::SimpleState s = gui_test::afterMoves({"+2726FU", "-3334FU"});
  editor.setState(s);
  EXPECT_EQ(s, editor.getState());
  kiv::stl::vector<Move> moves;
  // The editor holds a position and no game: the move list is empty, the move number is 0, and
  // forward and toLastState leave the position as it was.
  EXPECT_EQ(s, editor.getStateAndMovesToCurrent(moves));
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(0, editor.moveNumber());
  EXPECT_EQ(BLACK, editor.turn());
  EXPECT_EQ(nullptr, editor.moveGenerateDialog());
  EXPECT_TRUE(editor.getFilename().isNull());
  EXPECT_FALSE(editor.effectEnabled());
  editor.forward();
  editor.toLastState();
  EXPECT_EQ(s, editor.getState());
}
