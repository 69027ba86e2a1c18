// The moves the search's move generator produces for the shown position,
// category by category, with their costs and the rating groups that match
// them, in a sortable table; a spin box sets the generator's limit.
#ifndef KAVREL_GUI_DEBUG_MOVE_GENERATOR_DIALOG_H
#define KAVREL_GUI_DEBUG_MOVE_GENERATOR_DIALOG_H

#include "board/move_vector_type.h"
#include "debug/debug_support.h"
#include "container/log_prob_vector.h"
#include "state/num_effect_state.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QSpinBox;
class QTableView;

class MoveOrderModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The generator's moves by category, in generation order.
  using CategoryMoveList = std::vector<std::pair<kiv::LogProbVector, std::string>>;
  struct Row {
    QString category;
    kiv::Move move;
    int prob;
    QString annotation;
  };
  static constexpr int SortRole = Qt::UserRole;

  // Annotating the rows loads the rating model on first use; a failure to
  // load it throws std::runtime_error.
  MoveOrderModel(const CategoryMoveList& categories, const kiv::state::NumEffectState& position, kiv::Move next_move,
                 QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  const QVector<Row>& rows() const { return rows_; }

 private:
  QStringList headers;
  QVector<Row> rows_;
  kiv::state::NumEffectState position;
  kiv::Move next_move;
};

class SortFilterProxyModel : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class MoveGeneratorDialog : public kavrel::gui::FollowingDialog {
  Q_OBJECT
 public:
  static constexpr int MAX_LIMIT = 2000;

  MoveGeneratorDialog(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves, int limit,
                      kiv::Move next_move, QWidget* parent = nullptr, const char* name = nullptr);

  void generate();

  QTableView* view() const { return view_; }
  QSpinBox* limitBox() const { return limitBox_; }
  // The text shown above the table when no moves can be listed; empty otherwise.
  QLabel* message() const { return message_; }
  // The model of the current generation (the view shows it through a proxy).
  MoveOrderModel* model() const { return model_; }
  int currentLimit() const { return limit; }

 public slots:
  void setStatus(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves, int limit,
                 kiv::Move next_move);
  void setLimit(int limit);

 protected:
  void refresh() override { generate(); }

 private:
  // The categories of the shown position; false (with the message set)
  // when there is none to show.
  bool generateCategories(MoveOrderModel::CategoryMoveList& out, kiv::state::NumEffectState& position);
  void install(MoveOrderModel* model);

  QTableView* view_;
  QSpinBox* limitBox_;
  QLabel* message_;
  SortFilterProxyModel* proxy = nullptr;
  MoveOrderModel* model_ = nullptr;
  int limit;
  kiv::state::SimpleState state;
  kiv::stl::vector<kiv::Move> moves;
  kiv::Move next_move;
};

#endif
