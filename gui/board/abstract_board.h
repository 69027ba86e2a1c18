// The base widget of every shogi board of the viewer: grid, pieces, both
// stands and the reserve row, drawn from what the derived board answers.
#ifndef KAVREL_GUI_BOARD_ABSTRACT_BOARD_H
#define KAVREL_GUI_BOARD_ABSTRACT_BOARD_H

#include "core/basic_type.h"

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QPainter;

namespace kavrel::gui {

class AbstractBoard : public QWidget {
  Q_OBJECT
 public:
  explicit AbstractBoard(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  // Everything is drawn in the top 460 rows: a short window may cut the rest.
  QSize minimumSizeHint() const override;

  // The picture of a piece as seen in the current view.
  QPixmap pieceImage(kiv::Piece piece) const;
  // The board square under a pixel, 0 when there is none.  The last pixel
  // column and row of the board give values that are no board square.
  kiv::Position squareAt(int x, int y) const;
  // Top-left pixel of a square's cell in the current view.
  QPoint squareOrigin(kiv::Position square) const;

  // Resource name of a piece picture: ":/images/" + ("r" when turned) + file.
  static QString imageName(kiv::Ptype ptype, bool turned);

  virtual void drawPiece(QPainter* painter, int x, int y, kiv::Piece piece);
  virtual kiv::Piece pieceOf(int number) const = 0;
  virtual int countOnStand(kiv::Player player, kiv::Ptype ptype) const = 0;
  virtual kiv::Piece pieceAt(kiv::Position square) const = 0;
  virtual kiv::Piece reservePiece(kiv::Ptype ptype) const = 0;
  virtual kiv::Piece standPiece(kiv::Player player, kiv::Ptype ptype) const = 0;
  virtual bool isFlipped() const { return false; }

  // Stand kind order: rows 0 to 6 of the stands and cells of the reserve row.
  static constexpr kiv::Ptype standOrder[7] = {kiv::ROOK,   kiv::BISHOP, kiv::GOLD, kiv::SILVER,
                                               kiv::KNIGHT, kiv::LANCE,  kiv::PAWN};

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The whole drawing of the board on an open painter.
  void drawBoard(QPainter& painter);

  kiv::Piece draggedPiece;
};

}  // namespace kavrel::gui

#endif
