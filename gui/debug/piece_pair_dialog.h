// Three boards of one position on which every piece is drawn as the value
// one part of the progress evaluation gives it where it stands: the
// piece-pair (opening) values, the endgame values, and the two mixed at a
// progress stage that a slider sets.
#ifndef KAVREL_GUI_DEBUG_PIECE_PAIR_DIALOG_H
#define KAVREL_GUI_DEBUG_PIECE_PAIR_DIALOG_H

#include "board/board.h"
#include "eval/board_value_table.h"

#include <QtWidgets/QDialog>

class QScrollArea;
class QSlider;
class QVBoxLayout;

class PiecePair : public kavrel::gui::Board {
  Q_OBJECT
 public:
  PiecePair(const kiv::state::SimpleState& state, QWidget* parent = nullptr);

  // The value text of a piece on the board; "n/a" while a king is missing.
  QString valueText(kiv::Piece piece) const;
  void drawPiece(QPainter* painter, int x, int y, kiv::Piece piece) override;
  virtual void computeValues() = 0;

  kiv::eval::BoardValueTable values;
};

class OpeningPair : public PiecePair {
  Q_OBJECT
 public:
  using PiecePair::PiecePair;
  void computeValues() override;
};

class EndingPieces : public PiecePair {
  Q_OBJECT
 public:
  using PiecePair::PiecePair;
  void computeValues() override;
};

class ProgressPieces : public PiecePair {
  Q_OBJECT
 public:
  using PiecePair::PiecePair;
  void computeValues() override;
  // The progress stage of the board's position, 0 to 15.
  int currentProgress() const;

 public slots:
  void setProgress(int progress);
};

class PiecePairView : public QWidget {
  Q_OBJECT
 public:
  explicit PiecePairView(QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;

  QVBoxLayout* opening;
  QVBoxLayout* ending;
  QVBoxLayout* progress;
};

class PiecePairDialog : public QDialog {
  Q_OBJECT
 public:
  PiecePairDialog(const kiv::state::SimpleState& state, QWidget* parent = nullptr, const char* name = nullptr);

  OpeningPair* openingBoard;
  EndingPieces* endingBoard;
  ProgressPieces* progressBoard;
  QSlider* slider;
  PiecePairView* view;
  QScrollArea* scroll;
};

#endif
