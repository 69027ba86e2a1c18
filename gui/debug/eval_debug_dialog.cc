/*
 * Joins the table of evaluation terms to the detail area below it and keeps both on the followed
 * tab's position. A change enters by setStatus, is stored by follow, and reaches
 * EvalDebug::setState through refresh, at once or at the next showing. Clicks go the other way,
 * from the table through itemClicked to the detail view for that column.
 */
#include "debug/eval_debug_dialog.h"

#include "debug/eval_debug_detail.h"
#include "debug/eval_debug_model.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QTableView>

EvalDebug::EvalDebug(const kiv::state::NumEffectState& position, QWidget* parent, const char* name) : QWidget(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  model = new EvalDebugModel(position, this);
  auto* layout = new QVBoxLayout(this);
  view_ = new kavrel::gui::FittingTableView(this);
  detail = new EvalDebugDetail(this);
  detail->setPosition(model->state);
  connect(view_, &QTableView::clicked, this, &EvalDebug::itemClicked);
  view_->setModel(model);
  view_->resizeColumnsToContents();
  layout->addWidget(view_, 0);
  layout->addWidget(detail, 1);
}

void EvalDebug::setState(const kiv::state::SimpleState& position) {
  // Must come first: the columns are measured on the new figures, and the detail area takes its
  // position from model->state.
  model->setState(position);
  view_->resizeColumnsToContents();
  detail->clear();
  detail->setPosition(model->state);
}

void EvalDebug::itemClicked(const QModelIndex& index) {
  // Only the column matters, not the row. The numbers follow the model's column order and must
  // change with it; a column without a case empties the detail area.
  switch (index.column()) {
    case 2: detail->showEndgame(model->state); break;
    case 3: detail->showProgressBonus(*model); break;
    case 4: detail->showProgressIndependent(*model); break;
    case 5: detail->showProgressDependent(*model); break;
    case 6: detail->showMinorPieces(*model); break;
    default: detail->clear(); break;
  }
}

EvalDebugDialog::EvalDebugDialog(const kiv::state::SimpleState& position, QWidget* parent, const char* name)
    : FollowingDialog(parent, name) {
  debug = new EvalDebug(kiv::state::NumEffectState(position), this);
  stackAboveOk(debug);
}

void EvalDebugDialog::setStatus(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves, int,
                                kiv::Move) {
  follow(state, moves);
}

void EvalDebugDialog::refresh() { debug->setState(shownPosition()); }
