/*
 * Evaluates one position and serves the terms as a table of a single row. The constructor and
 * setState() store the position and then run evaluate(), which refills `info` and the availability
 * flag; data() only formats what is stored. The column count comes from `labels`, filled once in
 * the constructor.
 */
#include "debug/eval_debug_model.h"

#include "debug/debug_support.h"

using Info = kiv::eval::ProgressEvalDebugInfo;

EvalDebugModel::EvalDebugModel(const kiv::state::NumEffectState& position, QObject* parent)
    : QAbstractTableModel(parent), state(position) {
  evaluate();
  labels << QStringLiteral("Eval") << QStringLiteral("Opening") << QStringLiteral("Endgame")
         << QStringLiteral("Progress bonus") << QStringLiteral("Progress Independent")
         << QStringLiteral("Progress Dependent") << QStringLiteral("Minor Pieces");
}

void EvalDebugModel::evaluate() {
  available_ = kavrel::gui::hasBothKings(state) && kavrel::gui::progressEvaluationReady();
  // Cleared before the early return, so an unusable position leaves zeros and no terms of the one
  // before it.
  info = Info();
  if (!available_) return;
  kiv::eval::ProgressEval eval(state);
  info = eval.debugInfo(state);
}

void EvalDebugModel::setState(const kiv::state::SimpleState& position) {
  state = kiv::state::NumEffectState(position);
  evaluate();
  // The table's shape is fixed, so a change of contents is enough to announce and the view needs
  // no reset.
  emit dataChanged(index(0, 0), index(0, columnCount() - 1));
}

int EvalDebugModel::rowCount(const QModelIndex&) const { return 1; }

int EvalDebugModel::columnCount(const QModelIndex&) const { return labels.size(); }

QVariant EvalDebugModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() != 0 || index.column() < 0 ||
      index.column() >= columnCount())
    return QVariant();
  if (!available_) return kavrel::gui::notAvailable();
  const int o = info[Info::OPENING], e = info[Info::ENDGAME], p = info[Info::PROGRESS];
  switch (index.column()) {
    case 0: return info[Info::EVAL];
    // The weighted term, with the plain one in brackets: p = 4 and o = 100 give "1200 (100)", and
    // in the next cell e = 50 gives "200 (50)".
    case 1: return QStringLiteral("%1 (%2)").arg((16 - p) * o).arg(o);
    case 2: return QStringLiteral("%1 (%2)").arg(e * p).arg(e);
    case 3: return info[Info::PROGRESS_BONUS];
    case 4: return info[Info::PROGRESS_INDEPENDENT];
    case 5: return info[Info::PROGRESS_DEPENDENT];
    default: return info[Info::MINOR_PIECES];
  }
}

QVariant EvalDebugModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= labels.size()) return QVariant();
    return labels.at(section);
  }
  if (section != 0) return QVariant();
  return QStringLiteral("%1").arg(section);
}
