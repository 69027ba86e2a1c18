/*
 * Shows the learned evaluation of a position as a flat, one-row item model in a tree view. A
 * status change goes through the dialog's follow(), and refresh() passes the shown position by way
 * of the widget to the model's setState(). There evaluate() recomputes `info` from the stored
 * position, and the view is told to read the row again.
 */
#include "debug/open_mid_ending_eval_debug.h"

#include "progress/new_progress.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QTreeView>

using Info = kiv::eval::ml::OpenMidEndingEvalDebugInfo;

OpenMidEndingEvalDebugModel::OpenMidEndingEvalDebugModel(const kiv::state::NumEffectState& position, QObject* parent)
    : QAbstractItemModel(parent), state(position) {
  evaluate();
  for (const char* title : Info::titles) labels << QString::fromLatin1(title);
}

void OpenMidEndingEvalDebugModel::evaluate() {
  available_ = kavrel::gui::hasBothKings(state) && kavrel::gui::learnedEvaluationReady();
  // Reset even when the evaluation can't run, so no term of the previous position stays behind.
  info = Info();
  if (!available_) return;
  const kiv::eval::ml::OpenMidEndingEval eval(state);
  info = eval.debugInfo(state);
}

void OpenMidEndingEvalDebugModel::setState(const kiv::state::SimpleState& position) {
  state = kiv::state::NumEffectState(position);
  evaluate();
  emit dataChanged(index(0, 0), index(0, columnCount() - 1));
}

// A valid parent asks for children of a cell, and no cell has any. Row and column alone identify a
// cell, so the index carries no pointer.
QModelIndex OpenMidEndingEvalDebugModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return QModelIndex();
  return createIndex(row, column);
}

QModelIndex OpenMidEndingEvalDebugModel::parent(const QModelIndex&) const { return QModelIndex(); }

int OpenMidEndingEvalDebugModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

int OpenMidEndingEvalDebugModel::columnCount(const QModelIndex&) const { return labels.size(); }

QVariant OpenMidEndingEvalDebugModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() != 0 || index.column() < 0 ||
      index.column() >= columnCount())
    return QVariant();
  if (!available_) return kavrel::gui::notAvailable();
  const int o = info[1], e = info[2], s = info[3], p = info[4];
  switch (index.column()) {
    case 0: {
      // The value on the scale of the progress maximum's sixteenth, which
      // is 0 without progress weights.
      const int scale = kiv::progress::NewProgress::maxProgress() / 16;
      // Also guards the division: a maximum from 0 to 15 gives scale 0. With a maximum of 320 the
      // scale is 20, and info[0] = 1000 shows as 50.
      if (scale == 0) return kavrel::gui::notAvailable();
      return info[0] / scale;
    }
    case 1: return QStringLiteral("%1 (%2)").arg((16 - p) * o).arg(o);
    case 2: return QStringLiteral("%1 (%2)").arg(e * p).arg(e);
    // Unlike the two cells above, whose weights 16 - p and p add up to 16, this term carries the
    // full 16 at any progress: s = 5 shows as "80 (5)".
    case 3: return QStringLiteral("%1 (%2)").arg(16 * s).arg(s);
    default: return info[index.column()];
  }
}

QVariant OpenMidEndingEvalDebugModel::headerData(int section, Qt::Orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0 || section >= labels.size()) return QVariant();
  return labels.at(section);
}

OpenMidEndingEvalDebug::OpenMidEndingEvalDebug(const kiv::state::NumEffectState& state, QWidget* parent,
                                               const char* name)
    : QWidget(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  model = new OpenMidEndingEvalDebugModel(state, this);
  view_ = new QTreeView(this);
  view_->setModel(model);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(view_);
}

void OpenMidEndingEvalDebug::setState(const kiv::state::SimpleState& position) { model->setState(position); }

OpenMidEndingEvalDebugDialog::OpenMidEndingEvalDebugDialog(const kiv::state::SimpleState& state, QWidget* parent,
                                                           const char* name)
    : FollowingDialog(parent, name) {
  debug = new OpenMidEndingEvalDebug(kiv::state::NumEffectState(state), this);
  stackAboveOk(debug);
}

// Limit and next move go unused, as only the position is evaluated.
void OpenMidEndingEvalDebugDialog::setStatus(const kiv::state::SimpleState& state,
                                             const kiv::stl::vector<kiv::Move>& moves, int, kiv::Move) {
  follow(state, moves);
}

// Asks for the shown position at each refresh, so the dialog keeps no copy of its own.
void OpenMidEndingEvalDebugDialog::refresh() { debug->setState(shownPosition()); }
