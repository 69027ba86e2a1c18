// The lower half of the progress-evaluation debug widget: the parts behind
// one term of the table, as a board of per-piece values (endgame term) or
// a small table of numbers (the other composite terms).
#ifndef KAVREL_GUI_DEBUG_EVAL_DEBUG_DETAIL_H
#define KAVREL_GUI_DEBUG_EVAL_DEBUG_DETAIL_H

#include "eval/board_value_table.h"
#include "state/simple_state.h"

#include <QtWidgets/QWidget>

#include <initializer_list>

class EvalDebugModel;
class QPushButton;
class QTableWidget;

// The buttons beside the board view; they work on `state`.
class EvalDebugDetailAttackDefensePanel : public QWidget {
 public:
  explicit EvalDebugDetailAttackDefensePanel(QWidget* parent = nullptr);

  QPushButton* attackButton;
  QPushButton* defenseButton;
  QPushButton* attackDefenseButton;
  kiv::state::SimpleState state;
};

class EvalDebugDetail : public QWidget {
  Q_OBJECT
 public:
  explicit EvalDebugDetail(QWidget* parent = nullptr, const char* name = nullptr);

  void clear();
  // The board the panel's buttons work on from now on.
  void setPosition(const kiv::state::SimpleState& position);
  void showValues(const kiv::state::SimpleState& position, const kiv::eval::BoardValueTable& values);
  void showEndgame(const kiv::state::SimpleState& position);
  void showProgressBonus(const EvalDebugModel& model);
  void showProgressIndependent(const EvalDebugModel& model);
  void showProgressDependent(const EvalDebugModel& model);
  void showMinorPieces(const EvalDebugModel& model);

  // Each piece's value against the other side's king and for its own king.
  static kiv::eval::BoardValueTable attackValues(const kiv::state::SimpleState& position);
  static kiv::eval::BoardValueTable defenseValues(const kiv::state::SimpleState& position);

  QTableWidget* table;
  EvalDebugDetailAttackDefensePanel* panel;

 public slots:
  void showAttackDefense();
  void showAttack();
  void showDefense();

 private:
  // A one-row (or more) table of numbers with these column titles; the
  // panel is hidden.
  void showNumbers(int rows, std::initializer_list<const char*> titles);
  void setNumber(const EvalDebugModel& model, int row, int column, int value);
};

#endif
