/*
 * Draws a shogi board at fixed pixel positions and translates between pixels and squares.
 * paintEvent opens the painter and hands it to drawBoard, which asks the derived class for forty
 * numbered pieces and the stand counts, so no position is stored here. squareAt and squareOrigin
 * share one grid with 40-pixel cells starting at (80, 40). The derived boards set draggedPiece,
 * and the drawing then hides that piece on the board or in its stand.
 */
#include "board/abstract_board.h"

#include <QtGui/QPainter>

namespace kavrel::gui {

namespace {

// The index is the numeric value of the Ptype, so the table must keep that order. A null entry has
// no picture and leads to an empty name and an empty pixmap.
const char* imageFile(kiv::Ptype ptype) {
  static const char* const files[kiv::PTYPE_SIZE] = {
      nullptr,     nullptr,   "to.png",  "nkyo.png", "nkei.png", "ngin.png", "uma.png",  "ryu.png",
      "gyoku.png", "kin.png", "fu.png",  "kyo.png",  "kei.png",  "gin.png",  "kaku.png", "hi.png"};
  return files[static_cast<unsigned>(ptype) & 15];
}

}  // namespace

AbstractBoard::AbstractBoard(QWidget* parent) : QWidget(parent), draggedPiece(kiv::PIECE_EMPTY) {}

QSize AbstractBoard::sizeHint() const { return QSize(520, 520); }

QSize AbstractBoard::minimumSizeHint() const { return QSize(520, 460); }

QString AbstractBoard::imageName(kiv::Ptype ptype, bool turned) {
  const char* file = imageFile(ptype);
  if (!file) return QString();
  return QStringLiteral(":/images/") + (turned ? QStringLiteral("r") : QString()) + QString::fromLatin1(file);
}

QPixmap AbstractBoard::pieceImage(kiv::Piece piece) const {
  // The side at the bottom is upright: unflipped, BLACK gives true == false, not turned, and WHITE
  // gives false == false, turned.
  const bool turned = (piece.owner() == kiv::BLACK) == isFlipped();
  const QString name = imageName(piece.ptype(), turned);
  if (name.isEmpty()) return QPixmap();
  return QPixmap(name);
}

kiv::Position AbstractBoard::squareAt(int x, int y) const {
  if (x < 80 || x > 440 || y < 40 || y > 400) return kiv::Position();
  // Files count from right to left: pixel (250, 130) gives file 9 - 170 / 40 = 5 and rank 90 / 40
  // + 1 = 3, encoded below as 5 * 16 + 3 + 1 = 84.
  int file = 9 - (x - 80) / 40;
  int rank = (y - 40) / 40 + 1;
  if (isFlipped()) {
    file = 10 - file;
    rank = 10 - rank;
  }
  return kiv::Position::makeDirect(static_cast<unsigned>(file * 16 + rank + 1));
}

QPoint AbstractBoard::squareOrigin(kiv::Position square) const {
  int file = square.x(), rank = square.y();
  if (isFlipped()) {
    file = 10 - file;
    rank = 10 - rank;
  }
  // File 5, rank 3 gives (240, 120), the corner of the cell that squareAt maps back to the same
  // square.
  return QPoint(440 - 40 * file, 40 * rank);
}

void AbstractBoard::drawPiece(QPainter* painter, int x, int y, kiv::Piece piece) {
  painter->drawPixmap(x, y, pieceImage(piece));
}

void AbstractBoard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawBoard(painter);
}

void AbstractBoard::drawBoard(QPainter& painter) {
  for (int i = 0; i <= 9; ++i) {
    painter.drawLine(80, 40 + 40 * i, 440, 40 + 40 * i);
    painter.drawLine(80 + 40 * i, 40, 80 + 40 * i, 400);
  }

  int reserve[kiv::PTYPE_SIZE] = {};
  for (int n = 0; n < 40; ++n) {
    const kiv::Piece p = pieceOf(n);
    // Unused piece words are no piece at all.
    if (!p.isPiece()) continue;
    const kiv::Position square = p.square();
    if (!square.isValid()) {
      // An invalid square marks a piece waiting in the reserve.
      ++reserve[kiv::unpromote(p.ptype())];
    } else if (square.isOnBoard() && !(p == draggedPiece)) {
      const QPoint origin = squareOrigin(square);
      drawPiece(&painter, origin.x() + 10, origin.y() + 10, p);
    }
  }

  const kiv::Player right = isFlipped() ? kiv::WHITE : kiv::BLACK;
  const kiv::Player left = kiv::alt(right);
  const bool draggingHand = draggedPiece.isPiece() && draggedPiece.square().isPieceStand();
  auto standCount = [&](kiv::Player owner, kiv::Ptype kind) {
    int n = countOnStand(owner, kind);
    // The derived board still counts the piece that is under the cursor.
    if (draggingHand && draggedPiece.owner() == owner && draggedPiece.ptype() == kind) --n;
    return n;
  };
  for (int i = 0; i < 7; ++i) {
    const kiv::Ptype kind = standOrder[i];
    const int n = standCount(right, kind);
    if (n > 0) {
      painter.drawPixmap(470, 90 + 40 * i, pieceImage(kiv::Piece(right, kind, 0, kiv::Position())));
      if (n != 1) painter.drawText(480, 110 + 40 * i, QStringLiteral(" %1").arg(n));
    }
  }
  // This stand fills from the bottom up, opposite to the right one; the mouse code of the derived
  // boards relies on that order.
  for (int j = 0; j < 7; ++j) {
    const kiv::Ptype kind = standOrder[j];
    const int n = standCount(left, kind);
    if (n > 0) {
      painter.drawPixmap(10, 370 - 40 * j, pieceImage(kiv::Piece(left, kind, 0, kiv::Position())));
      if (n != 1) painter.drawText(20, 390 - 40 * j, QStringLiteral(" %1").arg(n));
    }
  }

  // standOrder holds no king, so the king gets its own cell before the seven others.
  if (reserve[kiv::KING] > 0) {
    painter.drawPixmap(90, 410, pieceImage(kiv::Piece(kiv::BLACK, kiv::KING, 0, kiv::Position())));
    if (reserve[kiv::KING] != 1) painter.drawText(90, 450, QStringLiteral("%1").arg(reserve[kiv::KING]));
  }
  for (int k = 0; k < 7; ++k) {
    const kiv::Ptype kind = standOrder[k];
    if (reserve[kind] > 0) {
      painter.drawPixmap(130 + 40 * k, 410, pieceImage(kiv::Piece(kiv::BLACK, kind, 0, kiv::Position())));
      if (reserve[kind] != 1) painter.drawText(140 + 40 * k, 450, QStringLiteral("%1").arg(reserve[kind]));
    }
  }
}

}  // namespace kavrel::gui
