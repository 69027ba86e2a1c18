// The interactive board: picking up and dropping pieces, promotion, the
// owner's slots and the effect colours.
#include "board/board.h"

#include "gui_test_util.h"
#include "../support/brute_force.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <string>
#include <vector>

using kavrel::gui::Board;
using namespace kiv;
using gui_test::centre;

namespace {

// Records the board's signals in the order they come.
struct SignalLog {
  // Both signals go into one list, so a test can check their order as well as their number. Moves
  // are stored as CSA text, a status change as the word status.
  std::vector<std::string> events;
  // The lambdas keep the address of this log, and the connections last as long as the board. The
  // log must therefore not be copied or moved to another place, and the board must not signal once
  // the log is gone.
  explicit SignalLog(Board& board) {
    QObject::connect(&board, &Board::moved, [this](Move m) { events.push_back(record::csa::toText(m)); });
    QObject::connect(&board, &Board::statusChanged, [this] { events.push_back("status"); });
  }
};

// Sends a press and a release with no mouse movement between them, so the board has to take the
// start from the press and the target from the release.
void drag(Board& board, QPoint from, QPoint to) {
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, to);
}

// Answers the promotion question without a dialog and counts the questions.
struct PromotionAnswer {
  int asked = 0;
  // The asker is set for the class, not for one board, and it holds the address of this object.
  // Keep the object in place, and only one at a time, while boards are in use.
  explicit PromotionAnswer(bool yes) {
    Board::setPromotionAsker([this, yes](QWidget*) {
      ++asked;
      return yes;
    });
  }
  // Takes the asker out again, so that no later test calls into an object that has gone.
  ~PromotionAnswer() { Board::setPromotionAsker(nullptr); }
};

class BoardTest : public ::testing::Test {
 protected:
  void show(Board& board) {
    board.show();
    // A failed ASSERT only leaves this helper; the calling test goes on with its next line.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
  }
};

}  // namespace

TEST_F(BoardTest, ConstructionAndAppearance) {
  Board board(state::SimpleState(state::HIRATE), nullptr);
  EXPECT_TRUE(board.sente);
  EXPECT_TRUE(board.allowMoves);
  EXPECT_EQ(0, board.effectMode);
  EXPECT_FALSE(board.isFlipped());
  EXPECT_EQ(QSize(520, 520), board.sizeHint());
  EXPECT_EQ(QSizePolicy::Fixed, board.sizePolicy().horizontalPolicy());
  // In a window too short for all of it, the board gives up the empty rows
  // below its drawing.
  EXPECT_EQ(QSizePolicy::Maximum, board.sizePolicy().verticalPolicy());
  EXPECT_EQ(QSize(520, 460), board.minimumSizeHint());
  EXPECT_EQ(QColor(245, 245, 153), board.palette().color(QPalette::Inactive, QPalette::Window));
  EXPECT_TRUE(board.autoFillBackground());
  // The stand piece of a kind is the lowest-numbered one in that hand.
  Board holding(gui_test::afterMoves({"+7776FU", "-3334FU", "+8822UM", "-3122GI", "+0044KA"}), nullptr);
  // BLACK took a bishop on 2-2 and dropped it on 4-4, so its hand is empty again, while WHITE
  // holds the one it took back. In a position played from the start every piece is in use, so the
  // reserve has no pawn.
  EXPECT_EQ(PIECE_EMPTY, holding.standPiece(BLACK, BISHOP));
  EXPECT_EQ(PIECE_EMPTY, holding.reservePiece(PAWN));
  EXPECT_EQ(1, holding.countOnStand(WHITE, BISHOP));
  EXPECT_EQ(36, holding.standPiece(WHITE, BISHOP).number());
}

TEST_F(BoardTest, DragSevenSevenToSevenSixMovesThePawn) {
  Board board(state::SimpleState(state::HIRATE), nullptr);
  show(board);
  SignalLog log(board);
  drag(board, centre(7, 7), centre(7, 6));
  // A played move gives exactly two signals, the move first and the status after it.
  EXPECT_EQ((std::vector<std::string>{"+7776FU", "status"}), log.events);
  EXPECT_EQ(gui_test::afterMoves({"+7776FU"}), board.state);
  EXPECT_EQ(WHITE, board.state.turn());
  EXPECT_EQ(Qt::ArrowCursor, board.cursor().shape());
}

TEST_F(BoardTest, FlippedBoardMapsTheSameSquares) {
  Board board(gui_test::afterMoves({"+7776FU"}), nullptr);
  // One ply has been played, so WHITE is to move and its pawn can be picked up. The flag passed to
  // centre gives the pixels of the turned board, and the move must still come out in the same
  // square names.
  board.sente = false;
  show(board);
  SignalLog log(board);
  drag(board, centre(3, 3, true), centre(3, 4, true));
  EXPECT_EQ((std::vector<std::string>{"-3334FU", "status"}), log.events);
}

TEST_F(BoardTest, ReleasesThatPlayNothing) {
  Board board(state::SimpleState(state::HIRATE), nullptr);
  show(board);
  SignalLog log(board);
  const QPoint pawn = centre(7, 7);
  struct Case {
    QPoint from, to;
  };
  const Case cases[] = {
      {pawn, pawn},                      // own square
      {centre(8, 8), centre(7, 7)},      // onto own piece
      {pawn, QPoint(470, 100)},          // off the board
      {pawn, QPoint(440, 280)},          // last pixel column: no square
      {centre(7, 7), centre(7, 5)},      // two steps
      {centre(3, 3), centre(3, 4)},      // opponent's piece: not picked up
      {centre(5, 5), centre(5, 6)},      // empty square
      {centre(5, 9), centre(5, 8)},      // fine king move ...
  };
  // Only the first seven rows are refused moves. The eighth is legal and is played after the loop,
  // on the same board, to show that the refused drags left nothing behind that blocks a good one.
  for (int i = 0; i < 7; ++i) {
    drag(board, cases[i].from, cases[i].to);
    // A refused release must also give the normal cursor back.
    EXPECT_EQ(Qt::ArrowCursor, board.cursor().shape()) << i;
  }
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(state::SimpleState(state::HIRATE), board.state);
  drag(board, cases[7].from, cases[7].to);
  EXPECT_EQ((std::vector<std::string>{"+5958OU", "status"}), log.events);
}

TEST_F(BoardTest, NoMoveOntoAKing) {
  // The rook could take the king; the board never plays onto a king.
  Board board(gui_test::position({{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 5, 5, ROOK}}), nullptr);
  show(board);
  SignalLog log(board);
  drag(board, centre(5, 5), centre(5, 1));
  EXPECT_TRUE(log.events.empty());
}

// Moves that fit the pieces but break the king rules play nothing; the
// brute-force rules say which ones are legal.
TEST_F(BoardTest, MovesThatLeaveTheKingAttackedOrMateByPawnDropPlayNothing) {
  // BLACK's gold on 5-8 stands between its king and the rook on 5-1, and the lance on 4-3 covers
  // file 4 down to 4-9. The gold may go to 5-7, which keeps the file closed, but not to 4-8. The
  // king may step to neither 4-8 nor 4-9.
  const state::SimpleState pinned = gui_test::position(
      {{BLACK, 5, 9, KING}, {BLACK, 5, 8, GOLD}, {WHITE, 5, 1, ROOK}, {WHITE, 1, 1, KING}, {WHITE, 4, 3, LANCE}});
  // WHITE's king in the corner, guarded by nothing; BLACK holds a pawn.
  const state::SimpleState dropMate = gui_test::position({{BLACK, 5, 9, KING},
                                                          {WHITE, 1, 1, KING},
                                                          {BLACK, 2, 3, GOLD},
                                                          {BLACK, 3, 2, SILVER},
                                                          {BLACK, 0, 0, PAWN}});
  struct Case {
    // A reference to one of the two positions above, which must outlive the table.
    const state::SimpleState& state;
    QPoint from, to;
    // The move that the drag stands for, written out by hand so that the rules can be asked about
    // it without the board.
    Move move;
  } cases[] = {
      {pinned, centre(5, 8), centre(4, 8), Move(Position(5, 8), Position(4, 8), GOLD, PTYPE_EMPTY, false, BLACK)},
      {pinned, centre(5, 9), centre(4, 8), Move(Position(5, 9), Position(4, 8), KING, PTYPE_EMPTY, false, BLACK)},
      {pinned, centre(5, 9), centre(4, 9), Move(Position(5, 9), Position(4, 9), KING, PTYPE_EMPTY, false, BLACK)},
      {pinned, centre(5, 8), centre(5, 7), Move(Position(5, 8), Position(5, 7), GOLD, PTYPE_EMPTY, false, BLACK)},
      {dropMate, QPoint(480, 340), centre(1, 2), Move(Position(1, 2), PAWN, BLACK)},
      {dropMate, QPoint(480, 340), centre(1, 3), Move(Position(1, 3), PAWN, BLACK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(record::csa::toText(c.move));
    // Every row must pass this looser check first. A refusal by the board then comes from the king
    // rules and not from a piece that cannot move that way.
    ASSERT_TRUE(c.state.checkMoveValidity(c.move, false));
    // Whether the board should play the move comes from the brute-force rules, not from a column
    // in the table, so the board is compared with a separate judgement.
    const bool legal = test::bruteIsLegal(test::BruteBoard(c.state), c.move);
    Board board(c.state, nullptr);
    show(board);
    SignalLog log(board);
    drag(board, c.from, c.to);
    if (legal) {
      EXPECT_EQ((std::vector<std::string>{record::csa::toText(c.move), "status"}), log.events);
    } else {
      EXPECT_TRUE(log.events.empty());
      // No signal is not enough: the position must be unchanged too.
      EXPECT_EQ(c.state, board.state);
    }
    EXPECT_EQ(Qt::ArrowCursor, board.cursor().shape());
  }
  // The table holds both kinds.
  EXPECT_FALSE(test::bruteIsLegal(test::BruteBoard(pinned), cases[0].move));
  EXPECT_FALSE(test::bruteIsLegal(test::BruteBoard(pinned), cases[1].move));
  EXPECT_TRUE(test::bruteIsLegal(test::BruteBoard(pinned), cases[3].move));
  // The pawn on 1-2 gives check and is guarded by the gold on 2-3. The gold also covers 2-2 and
  // the silver on 3-2 covers 2-1, so the king has no way out and the drop is mate. Dropped on 1-3,
  // the same pawn gives no check.
  EXPECT_FALSE(test::bruteIsLegal(test::BruteBoard(dropMate), cases[4].move));
  // With the drop-mate rule left out the same drop is legal, so that rule is the only thing that
  // forbids it.
  EXPECT_TRUE(test::bruteIsLegalIgnoringDropMate(test::BruteBoard(dropMate), cases[4].move));
}

TEST_F(BoardTest, CursorShowsTheDraggedPieceUntilRelease) {
  Board board(state::SimpleState(state::HIRATE), nullptr);
  show(board);
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, centre(2, 8));
  EXPECT_EQ(Qt::BitmapCursor, board.cursor().shape());
  EXPECT_EQ(QSize(20, 20), board.cursor().pixmap().size());
  // The point lies off the squares, so nothing is played, but the drag still has to end.
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(Qt::ArrowCursor, board.cursor().shape());
}

TEST_F(BoardTest, PromotionQuestion) {
  // BLACK: pawn on 2-4 facing WHITE's pawn on 2-3.
  const state::SimpleState start =
      gui_test::afterMoves({"+2726FU", "-8384FU", "+2625FU", "-8485FU", "+2524FU", "-8586FU"});
  // Each answer gets a fresh board with the same start, as the first drag changes the position.
  for (bool yes : {true, false}) {
    Board board(start, nullptr);
    show(board);
    SignalLog log(board);
    PromotionAnswer answer(yes);
    drag(board, centre(2, 4), centre(2, 3));
    // One question per move, whichever way it is answered. The capture itself does not depend on
    // the answer, so the pawn is in hand in both rounds.
    EXPECT_EQ(1, answer.asked);
    EXPECT_EQ((std::vector<std::string>{yes ? "+2423TO" : "+2423FU", "status"}), log.events);
    EXPECT_EQ(1, board.countOnStand(BLACK, PAWN));
  }
}

TEST_F(BoardTest, WhenPromotionIsAskedAndWhenNot) {
  // BLACK gets every piece that is not placed, so there is a pawn to drop for the last row. File 5
  // has no pawn of BLACK, which keeps that drop on 5-3 legal.
  const state::SimpleState start = gui_test::positionWithRestInHand(
      {{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 2, 2, PAWN}, {BLACK, 3, 3, SILVER},
       {BLACK, 7, 3, PSILVER}, {BLACK, 6, 8, GOLD}, {BLACK, 9, 4, BISHOP}},
      BLACK);
  struct Case {
    QPoint from, to;
    // How many questions the drag should raise, 0 or 1.
    int asked;
    const char* move;
  };
  const Case cases[] = {
      {centre(2, 2), centre(2, 1), 0, "+2221TO"},          // pawn to the last rank: promotes
      {centre(3, 3), centre(4, 4), 1, "+3344NG"},          // silver back out of the zone: asked
      {centre(9, 4), centre(7, 2), 1, "+9472UM"},          // bishop into the zone: asked
      {centre(9, 4), centre(8, 5), 0, "+9485KA"},          // outside the zone
      {centre(7, 3), centre(7, 2), 0, "+7372NG"},          // already promoted
      {centre(6, 8), centre(6, 7), 0, "+6867KI"},          // gold
      {centre(5, 9), centre(5, 8), 0, "+5958OU"},          // king
      {QPoint(480, 340), centre(5, 3), 0, "+0053FU"},      // pawn dropped on rank 3
  };
  for (const Case& c : cases) {
    Board board(start, nullptr);
    show(board);
    SignalLog log(board);
    // The answer is yes in every row. A row that asks therefore ends promoted, while +9485KA and
    // +0053FU stay unpromoted only because nobody was asked. The pawn moving to 2-1 promotes
    // without a question.
    PromotionAnswer answer(true);
    drag(board, c.from, c.to);
    EXPECT_EQ(c.asked, answer.asked) << c.move;
    // Stops before the list is indexed below, in case the drag played nothing.
    ASSERT_EQ(2u, log.events.size()) << c.move;
    EXPECT_EQ(c.move, log.events[0]);
  }
}

TEST_F(BoardTest, DropsFromTheStandOfTheSideToMove) {
  // All pieces but the kings are in BLACK's hand, so WHITE's stand is empty and each kind on
  // BLACK's stand can be picked up.
  const state::SimpleState start = gui_test::positionWithRestInHand(
      {{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}}, BLACK);
  {
    Board board(start, nullptr);
    show(board);
    SignalLog log(board);
    drag(board, QPoint(480, 100), centre(5, 5));  // right stand, row 0: rook
    drag(board, QPoint(20, 380), centre(4, 4));   // WHITE's stand: nothing of the side to move
    EXPECT_EQ((std::vector<std::string>{"+0055HI", "status"}), log.events);
    // Of BLACK's two rooks one was dropped, so one is left.
    EXPECT_EQ(1, board.countOnStand(BLACK, ROOK));
  }
  {
    // Rows by y on the right stand: 41 to 79 truncate to row 0, 40 is none.
    Board board(start, nullptr);
    show(board);
    SignalLog log(board);
    // The rows fit (y - 80) / 40 with division that rounds towards zero: 41 gives -39 / 40, which
    // is 0 and the rook, while 40 gives -1 and no row.
    drag(board, QPoint(470, 40), centre(5, 5));
    EXPECT_TRUE(log.events.empty());
    drag(board, QPoint(470, 41), centre(5, 5));
    drag(board, QPoint(501, 100), centre(5, 4));  // right of the stand column
    EXPECT_EQ((std::vector<std::string>{"+0055HI", "status"}), log.events);
  }
  {
    // Turned board: BLACK's stand is the left one, row j = 9 - y/40.
    Board board(start, nullptr);
    board.sente = false;
    show(board);
    SignalLog log(board);
    // On the turned board the right column is WHITE's, and that hand is empty.
    drag(board, QPoint(480, 100), centre(5, 5, true));
    EXPECT_TRUE(log.events.empty());
    drag(board, QPoint(20, 380), centre(5, 5, true));   // row 0: rook
    // Puts BLACK back on move, since the rook drop passed the turn to WHITE and the pawn could not
    // be picked up otherwise. This is the lone status between the two moves in the expected list.
    board.setState(start);
    drag(board, QPoint(20, 140), centre(5, 4, true));   // row 6: pawn
    EXPECT_EQ((std::vector<std::string>{"+0055HI", "status", "status", "+0054FU", "status"}), log.events);
  }
}

TEST_F(BoardTest, AllowMovesOffIgnoresTheMouseButNotTheOwner) {
  Board board(state::SimpleState(state::HIRATE), nullptr);
  // The flag stops the mouse only. A move or a new position set by the owner still goes through
  // and is signalled as usual.
  board.allowMoves = false;
  show(board);
  SignalLog log(board);
  drag(board, centre(7, 7), centre(7, 6));
  EXPECT_TRUE(log.events.empty());
  board.move(record::csa::strToMove("+7776FU", board.state));
  // A new position gives a status but no move signal, which accounts for the second status in a
  // row.
  board.setState(state::SimpleState(state::HIRATE));
  EXPECT_EQ((std::vector<std::string>{"+7776FU", "status", "status"}), log.events);
}

TEST_F(BoardTest, OwnerSlots) {
  Board board(state::SimpleState(state::HIRATE), nullptr);
  SignalLog log(board);
  // Setting the position that is already shown is no change, so no signal is sent.
  board.setState(state::SimpleState(state::HIRATE));
  EXPECT_TRUE(log.events.empty());

  // A pass counts as a move: it is signalled like any other and hands the turn over, while the
  // pieces stay where they are.
  board.move(Move::PASS(BLACK));
  EXPECT_EQ((std::vector<std::string>{"%PASS", "status"}), log.events);
  EXPECT_EQ(WHITE, board.state.turn());
  state::SimpleState expected(state::HIRATE);
  expected.setTurn(WHITE);
  EXPECT_EQ(expected, board.state);

  log.events.clear();
  board.move(record::csa::strToMove("-3334FU", board.state));
  board.move(record::csa::strToMove("+8822UM", board.state));
  EXPECT_EQ((std::vector<std::string>{"-3334FU", "status", "+8822UM", "status"}), log.events);
  EXPECT_EQ(1, board.countOnStand(BLACK, BISHOP));
  EXPECT_EQ(PBISHOP, board.pieceAt(Position(2, 2)).ptype());

  // Special move words are no board moves: nothing changes, nothing is said.
  log.events.clear();
  const state::SimpleState before = board.state;
  board.move(MOVE_INVALID);
  board.move(MOVE_DECLARE_WIN);
  // Nor is a move the position cannot hold (no piece on 55).
  board.move(Move(Position(5, 5), Position(5, 4), PAWN, PTYPE_EMPTY, false, WHITE));
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(before, board.state);

  // Turning the board changes the view only, so no signal is sent. isFlipped is the opposite of
  // sente.
  board.flip();
  EXPECT_FALSE(board.sente);
  EXPECT_TRUE(board.isFlipped());
  EXPECT_TRUE(log.events.empty());
}

TEST_F(BoardTest, EffectColoursOnTheRenderedBoard) {
  const state::SimpleState s = gui_test::afterMoves({"+7776FU", "-3334FU", "+2726FU", "-8384FU"});
  // The attack counts come from the brute-force rules, so the expected colours do not rest on the
  // board's own effect data.
  const kiv::test::BruteBoard brute(s);
  for (bool sente : {true, false}) {
    Board board(s, nullptr);
    // squareOrigin follows the turn of the board, so in both rounds the same square must have the
    // same colour at a different place in the image.
    board.sente = sente;
    board.effectMode = 3;
    const QImage image = board.grab().toImage();
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) {
        const QPoint o = board.squareOrigin(Position(x, y));
        const int b = kiv::test::bruteAttackCount(brute, Position(x, y), BLACK);
        const int w = kiv::test::bruteAttackCount(brute, Position(x, y), WHITE);
        // Each attack by BLACK takes 16 from red and green, each by WHITE 16 from green and blue.
        // One of each gives 239, 223, 239. The plain formula holds only while the two counts add
        // up to 15 at most; the cut at 0 is tested in BoardEffectColor.
        const QColor expected(255 - 16 * b, 255 - 16 * (b + w), 255 - 16 * w);
        // A point inside the cell, off the grid lines and the piece picture.
        EXPECT_EQ(expected, QColor(image.pixel(o.x() + 4, o.y() + 4))) << x << y << " sente " << sente;
      }
  }
  // Both bishops see 5-5 once.
  EXPECT_EQ(1, kiv::test::bruteAttackCount(brute, Position(5, 5), BLACK));
  EXPECT_EQ(1, kiv::test::bruteAttackCount(brute, Position(5, 5), WHITE));
  EXPECT_EQ(QColor(239, 223, 239), Board::effectColor(1, 1, 3));

  Board plain(s, nullptr);
  const QImage image = plain.grab().toImage();
  const QPoint o = plain.squareOrigin(Position(5, 5));
  // With effectMode left at its default of 0 the square shows the plain background, even though
  // both sides attack it.
  EXPECT_EQ(QColor(245, 245, 153), QColor(image.pixel(o.x() + 4, o.y() + 4)));
}

// Mode 1 lowers red by BLACK's count, mode 2 lowers blue by WHITE's, and mode 3 does both. Green
// falls by the sum in all three. Values stop at 0: with counts 15 and 1, red is 255 - 240 = 15 and
// green would be -1, so it becomes 0.
TEST(BoardEffectColor, ModesAndSaturation) {
  EXPECT_EQ(QColor(255, 255, 255), Board::effectColor(0, 0, 3));
  EXPECT_EQ(QColor(239, 239, 255), Board::effectColor(1, 0, 3));
  EXPECT_EQ(QColor(255, 239, 239), Board::effectColor(0, 1, 3));
  EXPECT_EQ(QColor(15, 0, 239), Board::effectColor(15, 1, 3));
  EXPECT_EQ(QColor(0, 0, 255), Board::effectColor(16, 0, 3));
  EXPECT_EQ(QColor(239, 223, 255), Board::effectColor(1, 1, 1));
  EXPECT_EQ(QColor(255, 223, 239), Board::effectColor(1, 1, 2));
}

namespace {

// The bottom and right of a QRect are its last pixels, not one past them, which is why both loops
// include the end. An empty rectangle gives true, and the rectangle must lie inside the image.
bool regionHasOnly(const QImage& image, QRect r, QColor c) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (QColor(image.pixel(x, y)) != c) return false;
  return true;
}

}  // namespace

TEST_F(BoardTest, DraggedPiecesAreLeftOutOfTheDrawing) {
  const QColor background(245, 245, 153);
  // BLACK holds a single rook, so its cell on the stand must be blank once that rook is picked up.
  // With a second rook in hand this would prove nothing.
  const state::SimpleState s = gui_test::position(
      {{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 0, 0, ROOK}, {BLACK, 0, 0, PAWN}, {BLACK, 0, 0, PAWN}});
  Board board(s, nullptr);
  show(board);
  const QRect rookCell(470, 90, 20, 20);      // right stand, row 0
  // The piece picture is 20 by 20 pixels and starts 10 pixels in from the corner of its square.
  const QRect kingCell = QRect(board.squareOrigin(Position(5, 9)) + QPoint(10, 10), QSize(20, 20));
  const QRect leftStand(0, 80, 41, 320);
  QImage image = board.grab().toImage();
  EXPECT_FALSE(regionHasOnly(image, rookCell, background));
  EXPECT_FALSE(regionHasOnly(image, kingCell, background));
  // WHITE holds nothing, so its whole stand column must show the background.
  EXPECT_TRUE(regionHasOnly(image, leftStand, background));

  // The image is taken while the button is still down. At that time the piece is shown by the
  // cursor only, and its cell must be blank.
  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, QPoint(480, 100));
  image = board.grab().toImage();
  EXPECT_TRUE(regionHasOnly(image, rookCell, background));
  // Released off the squares, the rook goes back to the hand and must be drawn there again.
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  image = board.grab().toImage();
  EXPECT_FALSE(regionHasOnly(image, rookCell, background));

  QTest::mousePress(&board, Qt::LeftButton, Qt::NoModifier, centre(5, 9));
  image = board.grab().toImage();
  // The area is five pixels wider on each side than the picture, so a leftover edge of the king
  // would be noticed too.
  EXPECT_TRUE(regionHasOnly(image, kingCell.adjusted(-5, -5, 5, 5), background));
  // Ends the drag before the board is turned, so the king is back in the drawing and no piece is
  // held during the checks below.
  QTest::mouseRelease(&board, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

  // Turned: BLACK's hand is on the left stand, and the right one is empty.
  board.flip();
  image = board.grab().toImage();
  EXPECT_TRUE(regionHasOnly(image, QRect(460, 80, 41, 320), background));
  // On the left stand the rows run from the bottom up, so the rook's row 0 lies around y 380 and
  // no longer around y 100.
  EXPECT_FALSE(regionHasOnly(image, QRect(10, 370, 20, 20), background));
}
