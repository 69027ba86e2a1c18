/*
 * Draws the analysis values of a game record as two curves and lets the user pick a move from
 * them. The tab's evalGraphWanted signal leads to openFor, which hands the values to the tab's one
 * dialog and shows it. A click or shortcut moves the marker and emits selected, which goes to the
 * tab's updateIndex, while the tab's indexUpdate is connected back to the dialog. The window
 * geometry is shared by all these dialogs.
 */
#include "analysis/dual_evaluation_graph.h"

#include "tabs/kifu_viewer.h"
#include "tabs/window_front.h"

#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QShortcut>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cstdint>

namespace {

// Where and how large the last graph window was when it was hidden; every
// new one opens there.
QRect rememberedGeometry(QPoint(100, 100), QPoint(739, 399));

// v * k / 8000 in 32 bits. Values from comments may be mate scores near the
// integer limits; beyond +-8000 every value lies past the graph's edges, so
// clamping first changes no point and keeps the product in range.
int scaled(int v, int k) {
  v = std::clamp(v, -8000, 8000);
  return v * k / 8000;
}

}  // namespace

// dialog is null under another kind of parent, and select then only moves the marker.
DualEvaluationGraph::DualEvaluationGraph(QWidget* parent, const char* name)
    : QWidget(parent), dialog(qobject_cast<DualEvaluationDialog*>(parent)) {
  if (name) setObjectName(QString::fromLatin1(name));
  auto* next = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
  next->setContext(Qt::WindowShortcut);
  connect(next, &QShortcut::activated, this, &DualEvaluationGraph::forward);
  auto* previous = new QShortcut(QKeySequence(QStringLiteral("Ctrl+B")), this);
  previous->setContext(Qt::WindowShortcut);
  connect(previous, &QShortcut::activated, this, &DualEvaluationGraph::backward);
}

// Zero lies at half the height and +-4000 reach the edges: with k = 400, 2000 gives 200 - 100 =
// 100 and -4000 gives 400.
int DualEvaluationGraph::blueY(int v, int k) { return std::clamp(k / 2 - scaled(v, k), 0, k); }

// Starts one pixel lower than blueY so that equal values do not cover each other: 2000 at k = 400
// gives 101. The inner max keeps the upper bound from falling below 1, as std::clamp requires.
int DualEvaluationGraph::redY(int v, int k) {
  return std::clamp(k / 2 + 1 - scaled(v, k), 1, std::max(1, k - 1));
}

void DualEvaluationGraph::setIndex(int index) {
  index_ = index;
  update();
}

void DualEvaluationGraph::select(int index) {
  setIndex(index);
  if (dialog) emit dialog->selected(index);
}

void DualEvaluationGraph::forward() { select(index_ + 1); }

void DualEvaluationGraph::backward() { select(index_ - 1); }

// Dividing by n + 1 leaves room for index n and avoids a zero divisor when there are no values. At
// width 640 with 9 values, index 3 lies at 192.
int DualEvaluationGraph::xOf(int i) const {
  const int64_t n = static_cast<int64_t>(values_.size());
  return static_cast<int>(static_cast<int64_t>(width()) * i / (n + 1));
}

void DualEvaluationGraph::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the widget selects the nearest move inside it.
  const int w = width();
  const int64_t x = std::clamp(static_cast<int>(event->position().x()), 0, std::max(0, w - 1));
  const int64_t n = static_cast<int64_t>(values_.size());
  // The inverse of xOf: at width 640 with 9 values, x = 192 gives 3 and the last pixel, 639, gives
  // 9, so the result stays within 0 to n.
  select(w > 0 ? static_cast<int>((n + 1) * x / w) : 0);
}

void DualEvaluationGraph::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  const int k = h < 1 ? 1 : h;
  const int n = static_cast<int>(values_.size());
  QPixmap pixmap(std::max(w, 1), std::max(h, 1));
  {
    // This painter must end before the pixmap is drawn onto the widget, hence the inner block.
    QPainter p(&pixmap);
    p.fillRect(0, 0, w, h, QBrush(QColor("white")));

    p.setPen(QColor("grey"));
    for (int q = 1; q <= 3; ++q) p.drawLine(0, q * (h / 4), w, q * (h / 4));

    p.setPen(QColor("black"));
    p.drawLine(xOf(index_), 0, xOf(index_), h);
    for (int t = 20; t < n; t += 20) {
      p.drawLine(xOf(t), h / 2 - 3, xOf(t), h / 2 + 3);
      p.drawText(xOf(t), h / 2 + 20, QStringLiteral("%1").arg(t));
    }
    p.drawText(5, 20, QString::fromUtf8("先手優勢"));
    p.drawText(5, h - 5, QString::fromUtf8("後手優勢"));
    p.drawText(5, blueY(2000, k), QStringLiteral("+%1").arg(2000));
    p.drawText(5, blueY(-2000, k), QStringLiteral("-%1").arg(2000));

    p.setPen(QColor("blue"));
    // Even entries form the blue curve and odd ones the red, each line joining values two apart.
    for (int i = 0; i + 2 < n; i += 2)
      p.drawLine(xOf(i), blueY(values_[i].value, k), xOf(i + 2), blueY(values_[i + 2].value, k));
    p.setPen(QColor("red"));
    for (int i = 1; i + 2 < n; i += 2)
      p.drawLine(xOf(i), redY(values_[i].value, k), xOf(i + 2), redY(values_[i + 2].value, k));
  }
  QPainter(this).drawPixmap(0, 0, pixmap);
}

DualEvaluationDialog::DualEvaluationDialog(QWidget* parent, const char* name) : QDialog(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(this);
  graph_ = new DualEvaluationGraph(this);
  layout->addWidget(graph_);
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  layout->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void DualEvaluationDialog::showEvent(QShowEvent* event) {
  // At first this is 640 by 300, since a QRect built from two points includes both corners.
  setGeometry(rememberedGeometry);
  if (width() < 100 || height() < 100) resize(std::max(width(), 100), std::max(height(), 100));
  QDialog::showEvent(event);
}

void DualEvaluationDialog::hideEvent(QHideEvent* event) {
  rememberedGeometry = geometry();
  QDialog::hideEvent(event);
}

void DualEvaluationDialog::serve(KifuViewer* tab) {
  // With tab as the context object, the connection ends with the tab and the captured pointer is
  // not used afterwards.
  QObject::connect(tab, &KifuViewer::evalGraphWanted, tab, [tab] { openFor(tab); });
}

DualEvaluationDialog* DualEvaluationDialog::openFor(KifuViewer* tab) {
  // One window per tab, shown again for each record: a watched file that
  // changes often would otherwise leave a hidden window behind each time.
  auto* dialog = tab->findChild<DualEvaluationDialog*>(QString(), Qt::FindDirectChildrenOnly);
  // The signals are connected only on creation; connecting them again for each record would repeat
  // every index change.
  if (!dialog) {
    dialog = new DualEvaluationDialog(tab);
    connect(tab, &KifuViewer::indexUpdate, dialog, &DualEvaluationDialog::setIndex);
    connect(dialog, &DualEvaluationDialog::selected, tab, &KifuViewer::updateIndex);
    connect(tab, &KifuViewer::stateReset, dialog, &QDialog::accept);
  }
  dialog->setValues(tab->analysisValues());
  // The old index may lie beyond the end of a shorter record.
  dialog->setIndex(0);
  kavrel::gui::showInFront(dialog);
  return dialog;
}
