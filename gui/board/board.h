// The interactive board of every page that shows a position: the user moves
// pieces by dragging them, the owner applies moves and positions, and the
// squares can be coloured by the effects of both sides.
#ifndef KAVREL_GUI_BOARD_BOARD_H
#define KAVREL_GUI_BOARD_BOARD_H

#include "board/abstract_board.h"
#include "state/simple_state.h"

#include <functional>

namespace kavrel::gui {

class Board : public AbstractBoard {
  Q_OBJECT
 public:
  Board(const kiv::state::SimpleState& state, QWidget* parent = nullptr);

  kiv::Piece pieceOf(int number) const override;
  int countOnStand(kiv::Player player, kiv::Ptype ptype) const override;
  kiv::Piece pieceAt(kiv::Position square) const override;
  kiv::Piece reservePiece(kiv::Ptype ptype) const override;
  kiv::Piece standPiece(kiv::Player player, kiv::Ptype ptype) const override;
  bool isFlipped() const override { return !sente; }

  void flip();

  // Asks whether to promote; the default shows the "Promote?" question box.
  // Tests put their own answer here so that no modal dialog blocks.
  using PromotionAsker = std::function<bool(QWidget* parent)>;
  static void setPromotionAsker(PromotionAsker asker);
  static bool askPromotion(QWidget* parent);

  // The colour of a square with b effects of BLACK and w of WHITE.
  static QColor effectColor(int b, int w, int mode);

  // True: drawn from BLACK's side.
  bool sente;
  kiv::state::SimpleState state;
  bool allowMoves;
  // 0 none, 3 the effects of both sides (1 and 2 keep blue or red full).
  int effectMode;

 signals:
  void moved(kiv::Move);
  void statusChanged();

 public slots:
  void move(kiv::Move m);
  void setState(kiv::state::SimpleState state);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  static PromotionAsker promotionAsker;
};

}  // namespace kavrel::gui

Q_DECLARE_METATYPE(kiv::Move)
Q_DECLARE_METATYPE(kiv::state::SimpleState)

#endif
