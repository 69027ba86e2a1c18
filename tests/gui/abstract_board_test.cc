// Pictures and geometry of the board drawing.
#include "board/abstract_board.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPixmap>

using kavrel::gui::AbstractBoard;
using namespace kiv;

namespace {

// A board without position: only the geometry and the pictures are used.
class GeometryBoard : public AbstractBoard {
 public:
  // Public so that a test can turn the view between two calls on the same board; isFlipped reads
  // it afresh each time.
  bool flipped = false;
  Piece pieceOf(int) const override { return PIECE_EMPTY; }
  int countOnStand(Player, Ptype) const override { return 0; }
  Piece pieceAt(Position) const override { return PIECE_EMPTY; }
  Piece reservePiece(Ptype) const override { return PIECE_EMPTY; }
  Piece standPiece(Player, Ptype) const override { return PIECE_EMPTY; }
  bool isFlipped() const override { return flipped; }
};

// The piece types that have a picture. PTYPE_EMPTY is left out because its image name is empty,
// which the first test checks separately.
const Ptype realPtypes[] = {PPAWN, PLANCE, PKNIGHT, PSILVER, PBISHOP, PROOK, KING,
                            GOLD,  PAWN,   LANCE,   KNIGHT,  SILVER,  BISHOP, ROOK};

}  // namespace

TEST(PiecePictures, EveryPictureLoadsAtTwentyByTwenty) {
  for (Ptype t : realPtypes) {
    for (bool turned : {false, true}) {
      const QString name = AbstractBoard::imageName(t, turned);
      QPixmap pixmap(name);
      // A missing resource gives a null pixmap, so this stops the test before the size is
      // compared.
      ASSERT_FALSE(pixmap.isNull()) << name.toStdString();
      EXPECT_EQ(QSize(20, 20), pixmap.size()) << name.toStdString();
    }
  }
  EXPECT_EQ(QStringLiteral(":/images/rfu.png"), AbstractBoard::imageName(PAWN, true));
  EXPECT_EQ(QStringLiteral(":/images/gyoku.png"), AbstractBoard::imageName(KING, false));
  EXPECT_TRUE(AbstractBoard::imageName(PTYPE_EMPTY, false).isEmpty());
}

TEST(PiecePictures, TurnedPictureIsTheUprightOneRotated) {
  for (Ptype t : realPtypes) {
    const QImage upright = QImage(AbstractBoard::imageName(t, false)).convertToFormat(QImage::Format_ARGB32);
    const QImage turned = QImage(AbstractBoard::imageName(t, true)).convertToFormat(QImage::Format_ARGB32);
    // Antialiasing may differ by a shade at the edges; count the clear misses.
    int differing = 0;
    // A half turn takes pixel (x, y) to (19 - x, 19 - y), so (0, 0) is compared with (19, 19).
    // Only alpha is compared, which makes this a test of the shape and not of the colour. Fewer
    // than 20 of the 400 pixels may be off by more than 64.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (qAbs(qAlpha(upright.pixel(x, y)) - qAlpha(turned.pixel(19 - x, 19 - y))) > 64) ++differing;
    EXPECT_LT(differing, 20) << AbstractBoard::imageName(t, false).toStdString();
  }
}

TEST(PiecePictures, PromotedKanjiAreRedAndPlainOnesAreNot) {
  auto hasRed = [](Ptype t) {
    const QImage image = QImage(AbstractBoard::imageName(t, false)).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const QRgb c = image.pixel(x, y);
        // One nearly opaque, clearly red pixel is enough. The alpha bound keeps faint edge pixels
        // from deciding the answer.
        if (qAlpha(c) > 200 && qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80) return true;
      }
    return false;
  };
  // The equality works both ways: a promoted piece without red fails, and so does a plain piece
  // with it.
  for (Ptype t : realPtypes) EXPECT_EQ(isPromoted(t), hasRed(t)) << static_cast<int>(t);
}

TEST(PiecePictures, NavigationAndCloseIconsLoad) {
  for (const char* name : {"beginning.png", "backward.png", "forward.png", "end.png", "close.png"}) {
    QPixmap pixmap(QStringLiteral(":/images/") + QString::fromLatin1(name));
    EXPECT_FALSE(pixmap.isNull()) << name;
  }
}

// The picture is turned when exactly one of two things holds: the piece is WHITE's, or the view is
// flipped. Flipping the board therefore swaps the two expectations.
TEST(PiecePictures, PictureChoiceFollowsOwnerAndView) {
  GeometryBoard board;
  const Piece blackPawn(BLACK, PAWN, 0, Position(7, 7));
  const Piece whitePawn(WHITE, PAWN, 1, Position(7, 3));
  const QImage upright = QImage(QStringLiteral(":/images/fu.png"));
  const QImage turned = QImage(QStringLiteral(":/images/rfu.png"));
  // The image has passed through a pixmap and may come back in another pixel format, so it is
  // converted to the format of the loaded file before the two are compared.
  EXPECT_EQ(upright, board.pieceImage(blackPawn).toImage().convertToFormat(upright.format()));
  EXPECT_EQ(turned, board.pieceImage(whitePawn).toImage().convertToFormat(turned.format()));
  board.flipped = true;
  EXPECT_EQ(turned, board.pieceImage(blackPawn).toImage().convertToFormat(turned.format()));
  EXPECT_EQ(upright, board.pieceImage(whitePawn).toImage().convertToFormat(upright.format()));
}

TEST(BoardGeometry, SizeHint) {
  GeometryBoard board;
  EXPECT_EQ(QSize(520, 520), board.sizeHint());
}

TEST(BoardGeometry, SquareAtInBothViews) {
  struct Case {
    int x, y;
    bool flipped;
    unsigned square;  // 0: no square
  };
  // Squares are 40 pixels wide and start at (80, 40), with file 9 on the left. For (300, 280), 220
  // / 40 gives 5 and 240 / 40 gives 6, hence file 9 - 5 = 4 and rank 1 + 6 = 7. The flipped view
  // takes 10 minus each, giving file 6 and rank 3.
  const Case cases[] = {
      {80, 40, false, Position(9, 1).uintValue()},
      {80, 40, true, Position(1, 9).uintValue()},
      {439, 399, false, Position(1, 9).uintValue()},
      {439, 399, true, Position(9, 1).uintValue()},
      {100, 300, false, Position(9, 7).uintValue()},
      {300, 280, false, Position(4, 7).uintValue()},
      {300, 280, true, Position(6, 3).uintValue()},
      {470, 100, false, 0},
      {79, 100, false, 0},
      {100, 39, false, 0},
      {100, 401, true, 0},
  };
  for (const Case& c : cases) {
    GeometryBoard board;
    board.flipped = c.flipped;
    EXPECT_EQ(c.square, board.squareAt(c.x, c.y).uintValue()) << c.x << "," << c.y << " flipped " << c.flipped;
  }
  // The last pixel column and row of the board area are no square.
  GeometryBoard board;
  // 440 is 80 + 9 * 40 and 400 is 40 + 9 * 40, one pixel past the last ones that still hit a
  // square, 439 and 399 in the table above. The result must be neither a square nor a piece stand;
  // its raw value is not fixed here.
  for (auto [x, y] : {std::pair{440, 100}, std::pair{100, 400}, std::pair{440, 400}}) {
    for (bool flipped : {false, true}) {
      board.flipped = flipped;
      const Position p = board.squareAt(x, y);
      EXPECT_FALSE(p.isPieceStand());
      EXPECT_FALSE(p.isOnBoard()) << x << "," << y;
    }
  }
}

TEST(BoardGeometry, SquareOriginIsTheInverseOfSquareAt) {
  for (bool flipped : {false, true}) {
    GeometryBoard board;
    board.flipped = flipped;
    for (int file = 1; file <= 9; ++file)
      for (int rank = 1; rank <= 9; ++rank) {
        const Position p(file, rank);
        const QPoint o = board.squareOrigin(p);
        EXPECT_EQ(p, board.squareAt(o.x(), o.y()));
        // With the origin as the top left pixel, an offset of 39 reaches the opposite corner of
        // the same square, so the two checks cover its full extent.
        EXPECT_EQ(p, board.squareAt(o.x() + 39, o.y() + 39));
      }
    // The round trip alone would also pass if both methods were shifted alike, so one square is
    // pinned to fixed pixels. In the flipped view 9a is eight squares further along both axes: 80
    // + 320 = 400 and 40 + 320 = 360.
    EXPECT_EQ(flipped ? QPoint(400, 360) : QPoint(80, 40), board.squareOrigin(Position(9, 1)));
  }
}
