/*
 * Runs the search's move generator on the dialog's position and lists the result in a sortable
 * table. setStatus() and setLimit() store new input and ask the base class for a refresh, and
 * refresh() is generate(). That fills the categories, builds a fresh MoveOrderModel from them and
 * hands it to install(), which swaps it in behind a lasting proxy. The model offers its cells both
 * as display text and as sort keys, and the proxy compares the keys. When nothing can be listed,
 * an empty model is installed.
 */
#include "debug/move_generator_dialog.h"

#include "board/move_text.h"
#include "eval/progress_eval.h"
#include "rating/rating_context.h"
#include "rating/standard_feature_set.h"

// The search headers name members "slots", which Qt reserves as a word.
#pragma push_macro("slots")
#undef slots
#include "checkmate/dual_dfpn.h"
#include "search/move_generator.h"
#include "search/search_state2.h"
#include "search/simple_hash_record.h"
#pragma pop_macro("slots")

#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <exception>
#include <memory>
#include <type_traits>

// generateByCategory() fills the model's list type directly, but the header spells that type out
// without the search headers; this stops the build if the two drift apart.
static_assert(std::is_same_v<MoveOrderModel::CategoryMoveList::value_type, kiv::search::MoveGenerator::Entry>);

MoveOrderModel::MoveOrderModel(const CategoryMoveList& categories, const kiv::state::NumEffectState& position_,
                               kiv::Move next, QObject* parent)
    : QAbstractTableModel(parent), position(position_), next_move(next) {
  headers << QStringLiteral("Category") << QStringLiteral("Move") << QStringLiteral("Prob.")
          << QStringLiteral("Annotate");
  size_t total = 0;
  for (const auto& entry : categories) total += entry.first.size();
  // Returns before the rating features are touched, so a model without moves can be built even
  // after their files failed to load. generate() relies on this for its fallback.
  if (total == 0) return;
  const kiv::rating::StandardFeatureSet& features = kiv::rating::StandardFeatureSet::instance();
  kiv::rating::RatingContext context;
  // One context serves every row, since all the moves are rated in the same position.
  context.make(position);
  rows_.reserve(static_cast<int>(total));
  for (const auto& [list, name] : categories) {
    const QString category = QString::fromLatin1(name.c_str());
    for (const kiv::MoveLogProb& m : list)
      rows_.push_back({category, m.move, m.logProb,
                       QString::fromLatin1(features.describeRating(position, context, m.move).c_str())});
  }
}

int MoveOrderModel::rowCount(const QModelIndex&) const { return rows_.size(); }

int MoveOrderModel::columnCount(const QModelIndex&) const { return headers.size(); }

QVariant MoveOrderModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size() || index.column() < 0 ||
      index.column() >= headers.size())
    return QVariant();
  const Row& row = rows_[index.row()];
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return row.category;
      case 1: return kavrel::gui::moveText(row.move);
      case 2: return QStringLiteral("%1").arg(row.prob);
      default: return row.annotation;
    }
  }
  if (role == Qt::ForegroundRole) {
    // Marks the move that was passed as the next one; with sorting it can stand in any row.
    if (index.column() == 1 && row.move == next_move) return QBrush(QColor(QStringLiteral("blue")));
    return QVariant();
  }
  // Only the move column yields an int, and lessThan() recognises it by that type. The cost is a
  // number here too, but unsigned, so 90 sorts before 100 and not after it as text would.
  if (role == SortRole) {
    switch (index.column()) {
      case 0: return row.category;
      case 1: return static_cast<int>(row.move.intValue());
      case 2: return static_cast<unsigned>(row.prob);
      default: return row.annotation;
    }
  }
  return QVariant();
}

QVariant MoveOrderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return QVariant();
  if (orientation == Qt::Horizontal) return section < headers.size() ? QVariant(headers.at(section)) : QVariant();
  return QStringLiteral("%1").arg(section);
}

// An int key is an encoded move, rebuilt here and ordered by compareMoves(). The other keys, text
// and unsigned costs, go to the base class. A plain int returned as another column's sort key
// would be decoded as a move.
bool SortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant l = left.data(sortRole()), r = right.data(sortRole());
  if (l.typeId() == QMetaType::Int)
    return kavrel::gui::compareMoves(kiv::Move::makeDirect(static_cast<unsigned>(l.toInt())),
                                     kiv::Move::makeDirect(static_cast<unsigned>(r.toInt()))) < 0;
  return QSortFilterProxyModel::lessThan(left, right);
}

MoveGeneratorDialog::MoveGeneratorDialog(const kiv::state::SimpleState& state_,
                                         const kiv::stl::vector<kiv::Move>& moves_, int limit_, kiv::Move next,
                                         QWidget* parent, const char* name)
    : FollowingDialog(parent, name),
      limit(std::clamp(limit_, 0, MAX_LIMIT)),
      state(state_),
      moves(moves_),
      next_move(next) {
  view_ = new kavrel::gui::FittingTableView(this);
  // Generation order until a column is chosen.
  view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting sorts at once by the header's indicator, so the indicator has to be cleared
  // first.
  view_->setSortingEnabled(true);
  limitBox_ = new QSpinBox(this);
  limitBox_->setRange(0, MAX_LIMIT);
  limitBox_->setSingleStep(100);
  message_ = new QLabel(this);
  // It may name a data file, whose path is no markup.
  message_->setTextFormat(Qt::PlainText);
  message_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(limitBox_);
  layout->addWidget(message_);
  layout->addWidget(view_);
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  layout->addWidget(ok);
  connect(limitBox_, &QSpinBox::valueChanged, this, &MoveGeneratorDialog::setLimit);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  generate();
  resize(layout->sizeHint());
}

void MoveGeneratorDialog::setStatus(const kiv::state::SimpleState& state_, const kiv::stl::vector<kiv::Move>& moves_,
                                    int limit_, kiv::Move next) {
  // Compared after clamping, because `limit` holds a clamped value: a repeated request for 5000 is
  // 2000 on both sides and counts as unchanged.
  const int clamped = std::clamp(limit_, 0, MAX_LIMIT);
  // A tab may tell the same position more than once: one table a position.
  if (clamped == limit && next == next_move && moves_ == moves && state_ == state) return;
  state = state_;
  moves = moves_;
  limit = clamped;
  next_move = next;
  refreshWhenShown();
}

void MoveGeneratorDialog::setLimit(int limit_) {
  limit = std::clamp(limit_, 0, MAX_LIMIT);
  refreshWhenShown();
}

bool MoveGeneratorDialog::generateCategories(MoveOrderModel::CategoryMoveList& out,
                                             kiv::state::NumEffectState& position) {
  // The moves handed back by the replay, not `moves` itself, form the history given to the search.
  kiv::stl::vector<kiv::Move> played;
  std::optional<kiv::state::NumEffectState> shown = kavrel::gui::replayMoves(state, moves, &played);
  if (!shown || !kavrel::gui::hasBothKings(*shown)) {
    message_->setText(kavrel::gui::notAvailable());
    return false;
  }
  // Handed out because the caller annotates the moves in the position they were generated for, not
  // in the start position `state`.
  position = *shown;
  kiv::MoveStack history;
  for (kiv::Move m : played) history.push(m);

  // Passed to the generator by address, so it has to outlive the generation below.
  kiv::search::SimpleHashRecord record;
  record.inCheck = position.inCheck();
  auto generator = std::make_unique<kiv::search::MoveGenerator>();
  kiv::search::MoveGenerator::initOnce();
  const kiv::eval::ProgressEval eval(position);
  generator->init(limit, &record, eval, position, true, kiv::MOVE_INVALID, limit == 0);
  kiv::checkmate::DualDfpn checkmate;
  kiv::search::SearchState2 search(position, checkmate);
  search.setHistory(history);
  generator->generateByCategory(position.turn(), search, out);
  return true;
}

void MoveGeneratorDialog::install(MoveOrderModel* model) {
  // One model at a time, behind the one proxy that the view shows for the
  // dialog's life: a new proxy would give the view and its two headers new
  // selection models at every generation. The previous model goes once the
  // proxy shows the new one.
  if (!proxy) {
    proxy = new SortFilterProxyModel(this);
    proxy->setSortRole(MoveOrderModel::SortRole);
    view_->setModel(proxy);
  }
  // The proxy now owns the model, so the last one goes with the dialog.
  model->setParent(proxy);
  MoveOrderModel* previous = model_;
  proxy->setSourceModel(model);
  delete previous;
  model_ = model;
  view_->resizeColumnsToContents();
}

namespace {
// The rating files are read once: after a failure every generation shows
// the same message instead of reading them again.
QString ratingFailure;
}  // namespace

// Each normal run ends with a model installed: `model` stays null when there is no position to
// show, when an earlier failure is on record, or when a standard exception stops the generation or
// the annotation, and an empty model then takes its place.
void MoveGeneratorDialog::generate() {
  {
    // The box only shows the limit here; its change must not start a
    // second generation.
    const QSignalBlocker block(limitBox_);
    limitBox_->setValue(limit);
  }
  message_->clear();
  MoveOrderModel::CategoryMoveList categories;
  kiv::state::NumEffectState position;
  MoveOrderModel* model = nullptr;
  if (!ratingFailure.isEmpty()) {
    message_->setText(ratingFailure);
  } else {
    try {
      if (generateCategories(categories, position)) model = new MoveOrderModel(categories, position, next_move);
    } catch (const std::exception& e) {
      ratingFailure = QStringLiteral("Cannot generate the moves: %1").arg(QString::fromLocal8Bit(e.what()));
      message_->setText(ratingFailure);
    }
  }
  if (!model) model = new MoveOrderModel({}, position, next_move);
  message_->setVisible(!message_->text().isEmpty());
  install(model);
}
