// The board of the editor: it owns all 40 pieces, which the user places on
// squares, in either hand or leaves in the reserve row under the board.
#ifndef KAVREL_GUI_BOARD_EDIT_BOARD2_H
#define KAVREL_GUI_BOARD_EDIT_BOARD2_H

#include "board/abstract_board.h"
#include "state/simple_state.h"

#include <string>

namespace kavrel::gui {

class EditBoard2 : public AbstractBoard {
  Q_OBJECT
 public:
  explicit EditBoard2(QWidget* parent = nullptr);

  kiv::Piece pieceOf(int number) const override;
  int countOnStand(kiv::Player player, kiv::Ptype ptype) const override;
  kiv::Piece pieceAt(kiv::Position square) const override;
  kiv::Piece reservePiece(kiv::Ptype ptype) const override;
  kiv::Piece standPiece(kiv::Player player, kiv::Ptype ptype) const override;

  void setState(const kiv::state::SimpleState& state);
  kiv::state::SimpleState toState() const;
  // The CSA text that toState reads.
  std::string toCsaText() const;
  void reserveToStand(kiv::Player player);
  void placeFromReserve(kiv::Player player, kiv::Ptype ptype, kiv::Position square);
  kiv::Piece pieceAtPixel(int x, int y) const;

  // The square byte of a piece in the reserve.
  static constexpr unsigned RESERVE = 1;

 public slots:
  void clearState();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void setPieceWord(int number, kiv::Piece word);

  kiv::Piece board[kiv::Position::SIZE];
  kiv::Piece pieces[40];
  Qt::KeyboardModifiers modifiers;
};

}  // namespace kavrel::gui

#endif
