// The progress evaluation of one position broken into its terms: one row of
// seven cells, the value and the six terms it is made of.
#ifndef KAVREL_GUI_DEBUG_EVAL_DEBUG_MODEL_H
#define KAVREL_GUI_DEBUG_EVAL_DEBUG_MODEL_H

#include "eval/progress_eval.h"
#include "state/num_effect_state.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QStringList>

class EvalDebugModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  EvalDebugModel(const kiv::state::NumEffectState& position, QObject* parent = nullptr);

  // Evaluates the position afresh and announces the whole row.
  void setState(const kiv::state::SimpleState& position);
  // False when the position lacks a king or the evaluation's table is not
  // loaded: every cell then shows "n/a" and `info` is all zeros.
  bool available() const { return available_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  QStringList labels;
  kiv::eval::ProgressEvalDebugInfo info;
  kiv::state::NumEffectState state;

 private:
  void evaluate();
  bool available_ = false;
};

#endif
