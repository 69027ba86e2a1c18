/*
 * Couples an editing board with a typed command line and three buttons. The board holds the
 * position being edited: setState() hands it a new one and getState() reads it back. A typed line
 * is split into owner, square and piece type before the board places the piece. The owner is
 * remembered from one command to the next.
 */
#include "tabs/board_editor2.h"

#include "core/csa_error.h"
#include "record/csa_notation.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

BoardEditor2::BoardEditor2(QWidget* parent)
    : StillTabChild(parent), state(kiv::state::HIRATE), owner(kiv::BLACK) {
  auto* layout = new QHBoxLayout;
  editBoard = new kavrel::gui::EditBoard2(this);
  layout->addWidget(editBoard);
  auto* side = new QVBoxLayout;
  command = new QLineEdit(this);
  side->addWidget(command);
  auto* clear = new QPushButton(tr("&Clear Board"), this);
  auto* toBlack = new QPushButton(tr("To &Black Stand"), this);
  auto* toWhite = new QPushButton(tr("To &White Stand"), this);
  side->addWidget(clear);
  side->addWidget(toBlack);
  side->addWidget(toWhite);
  layout->addLayout(side);
  setLayout(layout);

  connect(clear, &QPushButton::clicked, editBoard, &kavrel::gui::EditBoard2::clearState);
  connect(command, &QLineEdit::returnPressed, this, &BoardEditor2::processText);
  connect(toBlack, &QPushButton::clicked, this, &BoardEditor2::reserveToBlack);
  connect(toWhite, &QPushButton::clicked, this, &BoardEditor2::reserveToWhite);
}

void BoardEditor2::setState(const kiv::state::SimpleState& s) { editBoard->setState(s); }

const kiv::state::SimpleState& BoardEditor2::getState() {
  // The copy is kept in a member because a reference is returned, so a later call overwrites what
  // an earlier caller still refers to.
  state = editBoard->toState();
  return state;
}

kiv::state::SimpleState BoardEditor2::getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>&) {
  // The vector is left untouched: an edited position is a start with no moves after it.
  return getState();
}

void BoardEditor2::processText() {
  // The whole line must match: "+77FU" splits into "+", "77" and "FU", and "-ka" into "-", nothing
  // and "ka".
  static const QRegularExpression pattern(QStringLiteral("^(\\+|-)?([1-9][1-9])?(..)$"));
  const QRegularExpressionMatch match = pattern.match(command->text());
  if (!match.hasMatch()) return;
  kiv::Ptype ptype;
  try {
    // Upper-casing admits "ry" as well as "RY". A name refused here leaves the typed text and the
    // owner as they were.
    ptype = kiv::record::csa::strToPtype(match.captured(3).toUpper().toStdString());
  } catch (const kiv::record::csa::CsaIOError&) {
    return;
  }
  if (!kiv::isPiece(ptype)) return;
  kiv::Position square;
  const QString digits = match.captured(2);
  // The pattern admits only 1 to 9, so both digits convert. Without digits the default-constructed
  // square is passed on.
  if (!digits.isEmpty()) square = kiv::Position(digits[0].digitValue(), digits[1].digitValue());
  const QString sign = match.captured(1);
  // Without a sign the last owner stays, BLACK at first: after "-ka", "55ry" places a piece for
  // WHITE.
  if (sign == QLatin1String("-"))
    owner = kiv::WHITE;
  else if (sign == QLatin1String("+"))
    owner = kiv::BLACK;
  editBoard->placeFromReserve(owner, ptype, square);
  command->clear();
}

void BoardEditor2::reserveToBlack() { editBoard->reserveToStand(kiv::BLACK); }

void BoardEditor2::reserveToWhite() { editBoard->reserveToStand(kiv::WHITE); }
