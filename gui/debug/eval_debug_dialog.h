// The progress-evaluation debug window: the term table of the shown
// position above the detail area; a click on a term's column shows the
// parts behind it. The window follows the tab it was opened on.
#ifndef KAVREL_GUI_DEBUG_EVAL_DEBUG_DIALOG_H
#define KAVREL_GUI_DEBUG_EVAL_DEBUG_DIALOG_H

#include "board/move_vector_type.h"
#include "debug/debug_support.h"
#include "state/num_effect_state.h"

#include <QtCore/QModelIndex>
#include <QtWidgets/QWidget>

class EvalDebugDetail;
class EvalDebugModel;
class QTableView;

class EvalDebug : public QWidget {
  Q_OBJECT
 public:
  EvalDebug(const kiv::state::NumEffectState& position, QWidget* parent = nullptr, const char* name = nullptr);

  // The table shows the position and the detail area empties; the detail
  // panel's buttons work on the new position.
  void setState(const kiv::state::SimpleState& position);

  EvalDebugModel* model;
  EvalDebugDetail* detail;
  QTableView* view() const { return view_; }

 public slots:
  void itemClicked(const QModelIndex& index);

 private:
  QTableView* view_;
};

class EvalDebugDialog : public kavrel::gui::FollowingDialog {
  Q_OBJECT
 public:
  EvalDebugDialog(const kiv::state::SimpleState& position, QWidget* parent = nullptr, const char* name = nullptr);

  EvalDebug* debug;

 public slots:
  void setStatus(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves, int limit,
                 kiv::Move next);

 protected:
  void refresh() override;
};

#endif
