// The learned evaluation of one position term by term: one row of 43 cells
// under their titles, in a window that follows the tab it was opened on.
#ifndef KAVREL_GUI_DEBUG_OPEN_MID_ENDING_EVAL_DEBUG_H
#define KAVREL_GUI_DEBUG_OPEN_MID_ENDING_EVAL_DEBUG_H

#include "board/move_vector_type.h"
#include "debug/debug_support.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "state/num_effect_state.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QTreeView;

class OpenMidEndingEvalDebugModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  OpenMidEndingEvalDebugModel(const kiv::state::NumEffectState& position, QObject* parent = nullptr);

  // Evaluates the position afresh and announces the whole row.
  void setState(const kiv::state::SimpleState& position);
  // False when the position lacks a king or the weights are not loaded:
  // every cell then shows "n/a".
  bool available() const { return available_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  QStringList labels;
  kiv::eval::ml::OpenMidEndingEvalDebugInfo info;
  kiv::state::NumEffectState state;

 private:
  void evaluate();
  bool available_ = false;
};

class OpenMidEndingEvalDebug : public QWidget {
  Q_OBJECT
 public:
  OpenMidEndingEvalDebug(const kiv::state::NumEffectState& state, QWidget* parent = nullptr,
                         const char* name = nullptr);
  void setState(const kiv::state::SimpleState& position);

  OpenMidEndingEvalDebugModel* model;
  QTreeView* view() const { return view_; }

 private:
  QTreeView* view_;
};

class OpenMidEndingEvalDebugDialog : public kavrel::gui::FollowingDialog {
  Q_OBJECT
 public:
  OpenMidEndingEvalDebugDialog(const kiv::state::SimpleState& state, QWidget* parent = nullptr,
                               const char* name = nullptr);

  OpenMidEndingEvalDebug* debug;

 public slots:
  void setStatus(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves, int limit,
                 kiv::Move next);

 protected:
  void refresh() override;
};

#endif
