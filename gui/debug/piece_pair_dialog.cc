/*
 * Draws a position three times, with a number in place of each piece. A board's computeValues()
 * fills `values`, which valueText() reads by piece number when drawPiece() paints. The dialog's
 * constructor computes each board once; after that the slider recomputes the third one through
 * ProgressPieces::setProgress(), while the other two keep their values.
 */
#include "debug/piece_pair_dialog.h"

#include "debug/debug_support.h"
#include "eval/endgame_eval.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "state/num_effect_state.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>

PiecePair::PiecePair(const kiv::state::SimpleState& state, QWidget* parent) : Board(state, parent) {
  allowMoves = false;
}

QString PiecePair::valueText(kiv::Piece piece) const {
  // Checked at painting time for all three boards, so zeros left in `values` by a skipped
  // computation don't appear as real values.
  if (!kavrel::gui::hasBothKings(state) || !kavrel::gui::progressEvaluationReady()) return kavrel::gui::notAvailable();
  return QStringLiteral("%1").arg(values[piece.number()]);
}

void PiecePair::drawPiece(QPainter* painter, int x, int y, kiv::Piece piece) {
  // A value as wide as a square would run into the next one: it gets a
  // smaller font.
  const QString text = valueText(piece);
  constexpr int ROOM = 34;
  const QFont normal = painter->font();
  QFont font = normal;
  // Shrinks by half a point until the text fits or 4 points are reached; a font sized in pixels
  // reports -1 points and is left as it is.
  while (QFontMetrics(font).horizontalAdvance(text) > ROOM && font.pointSizeF() > 4)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  painter->setFont(font);
  painter->drawText(x - 5, y + 15, text);
  // Put back so that the next piece starts from the full size again.
  painter->setFont(normal);
}

void OpeningPair::computeValues() {
  values = {};
  if (kavrel::gui::progressEvaluationReady()) kiv::eval::PiecePairEval::valuesBySquare(state, values.values);
}

void EndingPieces::computeValues() {
  values = {};
  kiv::eval::EndgameEval::valuesBySquare(state, values.values);
}

namespace {

// The mixed values are sixteen times the scale of the two other boards.
void scaleDown(kiv::eval::BoardValueTable& values) {
  // Integer division drops the remainder towards zero: 1000 becomes 62 and -1000 becomes -62.
  for (int& v : values.values) v /= 16;
}

}  // namespace

void ProgressPieces::computeValues() {
  values = {};
  if (!kavrel::gui::hasBothKings(state) || !kavrel::gui::progressEvaluationReady()) return;
  kiv::eval::ProgressEval::pieceValues(state, values);
  scaleDown(values);
}

int ProgressPieces::currentProgress() const {
  // The evaluator is built only with both kings on the board; otherwise 0 places the slider at its
  // left end.
  if (!kavrel::gui::hasBothKings(state)) return 0;
  const kiv::state::NumEffectState position(state);
  return kiv::eval::ProgressEval(position).progressStage();
}

void ProgressPieces::setProgress(int progress) {
  // Cleared first, since the table is not refilled when the evaluation is unavailable; the repaint
  // at the end is requested in either case.
  values = {};
  if (kavrel::gui::hasBothKings(state) && kavrel::gui::progressEvaluationReady()) {
    kiv::eval::ProgressEval::pieceValuesAtProgress(state, progress, values);
    scaleDown(values);
  }
  update();
}

PiecePairView::PiecePairView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  opening = new QVBoxLayout;
  ending = new QVBoxLayout;
  progress = new QVBoxLayout;
  layout->addLayout(opening);
  layout->addLayout(ending);
  layout->addLayout(progress);
}

QSize PiecePairView::minimumSizeHint() const {
  // The scroll area reaches the third column.
  return QSize(opening->sizeHint().width() + ending->sizeHint().width(), progress->sizeHint().height());
}

PiecePairDialog::PiecePairDialog(const kiv::state::SimpleState& state, QWidget* parent, const char* name)
    : QDialog(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  setModal(false);
  scroll = new QScrollArea(this);
  view = new PiecePairView;

  openingBoard = new OpeningPair(state, view);
  openingBoard->computeValues();
  endingBoard = new EndingPieces(state, view);
  endingBoard->computeValues();
  progressBoard = new ProgressPieces(state, view);
  progressBoard->computeValues();

  view->opening->addWidget(new QLabel(QStringLiteral("Opening"), view));
  view->opening->addWidget(openingBoard);
  view->ending->addWidget(new QLabel(QStringLiteral("Ending"), view));
  view->ending->addWidget(endingBoard);
  view->progress->addWidget(new QLabel(QStringLiteral("Progress"), view));
  view->progress->addWidget(progressBoard);
  slider = new QSlider(Qt::Horizontal, view);
  slider->setRange(0, 15);
  slider->setPageStep(1);
  // Set before the signal is connected, so opening the dialog doesn't recompute the values that
  // computeValues() has just filled in.
  slider->setValue(progressBoard->currentProgress());
  slider->setTickInterval(4);
  slider->setTickPosition(QSlider::TicksBelow);
  view->progress->addWidget(slider);
  connect(slider, &QSlider::valueChanged, progressBoard, &ProgressPieces::setProgress);

  // The area takes ownership of `view`, which was made without a parent, and sizes it from its
  // layout; the columns therefore have to be filled by now.
  scroll->setWidget(view);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll);
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  layout->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  resize(view->minimumSizeHint());
}
