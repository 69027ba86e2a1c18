/*
 * Gives the status bar's labels a copy menu, a background tinted by a rate, and a signal for left
 * clicks. The classes build on one another, so the clickable label can also be copied and tinted.
 * setRate stores the rate cut to -1..1 and fills the background with the colour that blend finds
 * for it.
 */
#include "main/status_labels.h"

#include "tabs/board_tab_child.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPalette>
#include <QtWidgets/QMenu>

#include <cmath>

namespace {
const QColor positiveColor(255, 255, 0);
const QColor negativeColor(0, 128, 255);
}  // namespace

CopyLabel::CopyLabel(const QString& text, QWidget* parent, const char* name) : QLabel(text, parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  setMinimumSize(sizeHint());
}

void CopyLabel::copy() { BoardTabChild::toClipboard(text()); }

void CopyLabel::contextMenuEvent(QContextMenuEvent* event) {
  if (text() == QStringLiteral("")) return;
  QMenu menu(this);
  QAction* action = menu.addAction(QStringLiteral("&Copy"));
  connect(action, &QAction::triggered, this, &CopyLabel::copy);
  menu.exec(event->globalPos(), action);
}

CopyRateLabel::CopyRateLabel(const QString& text, QWidget* parent, const char* name)
    : CopyLabel(text, parent, name), rate(0) {
  setRate(0);
}

QColor CopyRateLabel::blend(double x) {
  double r;
  QColor colour;
  // NaN fails every comparison and would end in the last branch, so it is tested by name and
  // counts as 1.
  if (std::isnan(x) || x >= 1) {
    r = 1;
    colour = positiveColor;
  } else if (x > -1) {
    r = x;
    colour = x > 0 ? positiveColor : negativeColor;
  } else {
    r = -1;
    colour = negativeColor;
  }
  const double a = std::fabs(r);
  // Mixes white with the colour in the share a: x = 0.5 gives (255, 255, 127), and 0 gives white.
  auto mix = [a](int c) { return static_cast<int>((1 - a) * 255 + a * c); };
  return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()), 255);
}

void CopyRateLabel::setRate(double x) {
  rate = std::isnan(x) || x >= 1 ? 1 : (x <= -1 ? -1 : x);
  QPalette pal;
  pal.setBrush(QPalette::All, QPalette::Window, QBrush(blend(x)));
  setPalette(pal);
  setAutoFillBackground(true);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    emit clicked();
  else
    QLabel::mousePressEvent(event);
}
