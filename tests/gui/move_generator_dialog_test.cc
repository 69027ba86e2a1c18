// The generated-moves dialog: the search generator's moves by category with
// their costs and ratings, the limit box, sorting, and following a tab.
#include "debug/move_generator_dialog.h"

#include <gtest/gtest.h>

#include <QtCore/QItemSelectionModel>
#include <QtCore/QPointer>
#include <QtGui/QBrush>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/move_text.h"
#include "debug_test_util.h"
#include "gui_test_util.h"
#include "main/viewer.h"
#include "move_generator/legal_moves.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "state/num_effect_state.h"
#include "tabs/kifu_viewer.h"

namespace {

using kiv::state::NumEffectState;
using kiv::state::SimpleState;
using Moves = kiv::stl::vector<kiv::Move>;

using debug_test::firstMoves;
using debug_test::floodgate;
using debug_test::Game;

SimpleState replayed(const SimpleState& start, const Moves& moves) {
  SimpleState s = start;
  for (kiv::Move m : moves) s.makeMove(m);
  return s;
}

std::vector<kiv::Move> legalMoves(const SimpleState& s) {
  kiv::MoveVector legal;
  kiv::move_generator::listLegalMoves(NumEffectState(s), legal);
  return std::vector<kiv::Move>(legal.begin(), legal.end());
}

// Non-promoting moves of pieces that gain nothing by staying unpromoted;
// the search leaves them out.
bool declinesPromotion(kiv::Move m) {
  if (m.isDrop() || !kiv::isBasic(m.ptype())) return false;
  const kiv::Ptype t = m.ptype();
  return (t == kiv::PAWN || t == kiv::BISHOP || t == kiv::ROOK) &&
         (m.from().canPromote(m.player()) || m.to().canPromote(m.player()));
}

// BLACK's king on 59 is checked by the rook on 52; a gold in hand.
SimpleState checked() {
  return gui_test::position({{kiv::BLACK, 5, 9, kiv::KING},
                             {kiv::WHITE, 5, 2, kiv::ROOK},
                             {kiv::WHITE, 1, 1, kiv::KING},
                             {kiv::BLACK, 0, 0, kiv::GOLD}});
}

using RecordTab = debug_test::ViewerWithGame;

// The record tab with its dialog open, ten moves in.
struct RecordTabWithDialog : RecordTab {
  MoveGeneratorDialog* dialog;
  RecordTabWithDialog() {
    for (int i = 0; i < 10; ++i) tab->forward();
    dialog = qobject_cast<MoveGeneratorDialog*>(tab->moveGenerateDialog());
  }
};

struct Table {
  std::vector<QString> categories;
  std::vector<kiv::Move> moves;
  std::vector<int> probs;
};

// The rows in the order the view shows them.
Table shownRows(const MoveGeneratorDialog& d) {
  Table t;
  const QAbstractItemModel* m = d.view()->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    const QModelIndex source = static_cast<const QSortFilterProxyModel*>(m)->mapToSource(m->index(r, 0));
    const MoveOrderModel::Row& row = d.model()->rows()[source.row()];
    t.categories.push_back(m->index(r, 0).data().toString());
    t.moves.push_back(row.move);
    t.probs.push_back(m->index(r, 2).data().toString().toInt());
  }
  return t;
}

template <class T>
std::multiset<unsigned> asSet(const T& moves) {
  std::multiset<unsigned> s;
  for (kiv::Move m : moves) s.insert(m.intValue());
  return s;
}

TEST(MoveGeneratorDialog, InCheckOnlyKingEscapeRows) {
  const SimpleState s = checked();
  ASSERT_TRUE(NumEffectState(s).inCheck());
  MoveGeneratorDialog dialog(s, {}, 1000, kiv::MOVE_INVALID);
  const Table t = shownRows(dialog);
  ASSERT_FALSE(t.moves.empty());
  for (const QString& c : t.categories) EXPECT_EQ(c, "KING_ESCAPE");
  EXPECT_EQ(asSet(t.moves), asSet(legalMoves(s)));
}

// Out of check every legal move comes once (declined promotions aside) and
// nothing else does; BREAK_THREATMATE never has rows here.
TEST(MoveGeneratorDialog, OutOfCheckEveryLegalMoveOnce) {
  const Game g = floodgate();
  for (int plies : {0, 30, 61, 120}) {
    const Moves line = firstMoves(g, plies);
    const SimpleState s = replayed(g.initial, line);
    ASSERT_FALSE(NumEffectState(s).inCheck());
    MoveGeneratorDialog dialog(g.initial, line, 2000, kiv::MOVE_INVALID);
    const Table t = shownRows(dialog);
    std::multiset<unsigned> expected;
    for (kiv::Move m : legalMoves(s))
      if (!declinesPromotion(m)) expected.insert(m.intValue());
    std::multiset<unsigned> given;
    for (kiv::Move m : t.moves)
      if (!declinesPromotion(m)) given.insert(m.intValue());
    EXPECT_EQ(given, expected) << plies;
    const std::multiset<unsigned> all = asSet(t.moves);
    for (unsigned m : all) EXPECT_EQ(all.count(m), 1u) << plies;
    std::set<QString> names(t.categories.begin(), t.categories.end());
    EXPECT_FALSE(names.count("BREAK_THREATMATE"));
    EXPECT_FALSE(names.count("KING_ESCAPE"));
    EXPECT_TRUE(names.count("ALL"));
    for (int p : t.probs) {
      EXPECT_GT(p, 0);
      EXPECT_LE(p, 2000);
    }
  }
}

TEST(MoveGeneratorDialog, CellsAndHeaders) {
  const Game g = floodgate();
  const Moves line = firstMoves(g, 30);
  MoveGeneratorDialog dialog(g.initial, line, 1000, g.moves[30]);
  const MoveOrderModel& m = *dialog.model();
  ASSERT_EQ(m.columnCount(), 4);
  const QStringList titles = {"Category", "Move", "Prob.", "Annotate"};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), titles[c]);
  EXPECT_FALSE(m.headerData(4, Qt::Horizontal).isValid());
  EXPECT_FALSE(m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  int annotated = 0;
  for (int r = 0; r < m.rowCount(); ++r) {
    const MoveOrderModel::Row& row = m.rows()[r];
    EXPECT_EQ(m.headerData(r, Qt::Vertical).toString(), QString::number(r));
    EXPECT_EQ(m.index(r, 1).data().toString(), kavrel::gui::moveText(row.move));
    EXPECT_EQ(m.index(r, 2).data().toString(), QString::number(row.prob));
    EXPECT_EQ(m.index(r, 1).data(MoveOrderModel::SortRole).typeId(), QMetaType::Int);
    EXPECT_EQ(m.index(r, 2).data(MoveOrderModel::SortRole).typeId(), QMetaType::UInt);
    // The rating text: entries "name rating" separated by two blanks.
    const QString text = m.index(r, 3).data().toString();
    if (!text.isEmpty()) {
      ++annotated;
      for (const QString& entry : text.split(QStringLiteral("  ")))
        EXPECT_EQ(entry.split(' ').size(), 2) << text.toStdString();
    }
  }
  EXPECT_GT(annotated, m.rowCount() / 2);
  EXPECT_FALSE(m.index(m.rowCount(), 0).data().isValid());
  EXPECT_FALSE(m.index(0, 0).data(Qt::DecorationRole).isValid());
}

int blueCells(const QAbstractItemModel& m) {
  int n = 0;
  for (int r = 0; r < m.rowCount(); ++r)
    for (int c = 0; c < m.columnCount(); ++c) {
      const QVariant v = m.index(r, c).data(Qt::ForegroundRole);
      if (v.isValid()) {
        EXPECT_EQ(c, 1);
        EXPECT_EQ(v.value<QBrush>().color(), QColor(Qt::blue));
        ++n;
      }
    }
  return n;
}

TEST(MoveGeneratorDialog, NextMoveIsBlueAlsoAfterSorting) {
  const Game g = floodgate();
  const Moves line = firstMoves(g, 30);
  MoveGeneratorDialog dialog(g.initial, line, 2000, g.moves[30]);
  const QAbstractItemModel& shown = *dialog.view()->model();
  EXPECT_EQ(blueCells(shown), 1);
  dialog.view()->sortByColumn(2, Qt::DescendingOrder);
  EXPECT_EQ(blueCells(shown), 1);
  for (int r = 0; r < shown.rowCount(); ++r)
    if (shown.index(r, 1).data(Qt::ForegroundRole).isValid()) {
      EXPECT_EQ(shownRows(dialog).moves[r], g.moves[30]);
    }
  MoveGeneratorDialog none(g.initial, line, 2000, kiv::MOVE_INVALID);
  EXPECT_EQ(blueCells(*none.view()->model()), 0);
}

TEST(MoveGeneratorDialog, SortsCostsAsNumbersAndMovesByTheirOrder) {
  const Game g = floodgate();
  for (int plies = 0; plies < static_cast<int>(g.moves.size()); plies += 16) {
    MoveGeneratorDialog dialog(g.initial, firstMoves(g, plies), 2000, kiv::MOVE_INVALID);
    QTableView* view = dialog.view();
    view->sortByColumn(2, Qt::AscendingOrder);
    Table t = shownRows(dialog);
    ASSERT_FALSE(t.probs.empty());
    for (size_t i = 1; i < t.probs.size(); ++i) EXPECT_LE(t.probs[i - 1], t.probs[i]) << plies;
    // The vertical header keeps each row's generation index.
    const auto* proxy = static_cast<const QSortFilterProxyModel*>(view->model());
    for (int r = 0; r < proxy->rowCount(); ++r)
      EXPECT_EQ(proxy->headerData(r, Qt::Vertical).toString(),
                QString::number(proxy->mapToSource(proxy->index(r, 0)).row()));

    view->sortByColumn(1, Qt::AscendingOrder);
    t = shownRows(dialog);
    for (size_t i = 1; i < t.moves.size(); ++i) EXPECT_LE(kavrel::gui::compareMoves(t.moves[i - 1], t.moves[i]), 0);
  }
}

// Costs sort as numbers (10 after 9), texts as texts, moves by their order.
TEST(MoveGeneratorDialog, ProxyComparesByTheKindOfSortValue) {
  QStandardItemModel source(4, 3);
  const unsigned costs[] = {100, 9, 20, 10};
  const char* const texts[] = {"b", "B", "a", "ab"};
  const kiv::Move moves[] = {kiv::record::csa::strToMove("+2726FU", SimpleState(kiv::state::HIRATE)),
                             kiv::record::csa::strToMove("+7776FU", SimpleState(kiv::state::HIRATE)),
                             kiv::Move::PASS(kiv::BLACK),
                             kiv::record::csa::strToMove("+1716FU", SimpleState(kiv::state::HIRATE))};
  for (int r = 0; r < 4; ++r) {
    source.setData(source.index(r, 0), costs[r], MoveOrderModel::SortRole);
    source.setData(source.index(r, 1), QString::fromLatin1(texts[r]), MoveOrderModel::SortRole);
    source.setData(source.index(r, 2), static_cast<int>(moves[r].intValue()), MoveOrderModel::SortRole);
  }
  SortFilterProxyModel proxy;
  proxy.setSortRole(MoveOrderModel::SortRole);
  proxy.setSourceModel(&source);
  auto order = [&](int column) {
    proxy.sort(column, Qt::AscendingOrder);
    std::vector<int> rows;
    for (int r = 0; r < 4; ++r) rows.push_back(proxy.mapToSource(proxy.index(r, column)).row());
    return rows;
  };
  EXPECT_EQ(order(0), (std::vector<int>{1, 3, 2, 0}));
  EXPECT_EQ(order(1), (std::vector<int>{1, 2, 3, 0}));
  // The pass has no destination; then file 1, 2 and 7.
  EXPECT_EQ(order(2), (std::vector<int>{2, 3, 0, 1}));
}

TEST(MoveGeneratorDialog, ZeroLimitListsNoAllRows) {
  const Game g = floodgate();
  MoveGeneratorDialog dialog(g.initial, firstMoves(g, 40), 0, kiv::MOVE_INVALID);
  for (const QString& c : shownRows(dialog).categories) EXPECT_NE(c, "ALL");
  EXPECT_EQ(dialog.limitBox()->value(), 0);
}

// Each generation replaces the model and the proxy: one of each at a time.
TEST(MoveGeneratorDialog, RegenerationKeepsOneModelAndOneProxy) {
  const Game g = floodgate();
  MoveGeneratorDialog dialog(g.initial, firstMoves(g, 20), 1000, kiv::MOVE_INVALID);
  dialog.show();
  // A later table may be allocated where a deleted one was, so the first
  // table is followed by a guarded pointer rather than compared by address.
  const QPointer<MoveOrderModel> first = dialog.model();
  for (int limit : {100, 200, 300, 300, 1500}) dialog.limitBox()->setValue(limit);
  for (int i = 0; i < 3; ++i) dialog.setStatus(g.initial, firstMoves(g, 21 + i), 1000, kiv::MOVE_INVALID);
  EXPECT_FALSE(first);
  EXPECT_NE(dialog.model(), nullptr);
  EXPECT_EQ(dialog.findChildren<MoveOrderModel*>().size(), 1);
  EXPECT_EQ(dialog.findChildren<SortFilterProxyModel*>().size(), 1);
  EXPECT_EQ(dialog.view()->model(), dialog.findChild<SortFilterProxyModel*>());
}

// Nothing of one generation survives the next: no selection model of an
// earlier table stays behind in the view or its headers.
TEST(MoveGeneratorDialog, RegenerationKeepsNoOldSelectionModels) {
  const Game g = floodgate();
  MoveGeneratorDialog dialog(g.initial, firstMoves(g, 20), 1000, kiv::MOVE_INVALID);
  dialog.show();
  const qsizetype opened = dialog.view()->findChildren<QItemSelectionModel*>().size();
  for (int i = 0; i < 20; ++i) dialog.setStatus(g.initial, firstMoves(g, 21 + i % 5), 1000, kiv::MOVE_INVALID);
  EXPECT_EQ(dialog.view()->findChildren<QItemSelectionModel*>().size(), opened);
  EXPECT_EQ(dialog.view()->selectionModel()->model(), dialog.view()->model());
}

// One generation per position: the same position asked for again (a tab
// that tells its position once more) keeps the table; a step makes a new one.
TEST(MoveGeneratorDialog, RegeneratesOncePerPosition) {
  RecordTabWithDialog w;
  // A table that is replaced is deleted.
  for (int step = 0; step < 5; ++step) {
    const QPointer<MoveOrderModel> before = w.dialog->model();
    w.tab->notifyState();
    w.dialog->setStatus(w.game.initial, firstMoves(w.game, w.tab->moveNumber()), 1000, w.tab->nextMove());
    EXPECT_TRUE(before) << step;
    EXPECT_EQ(w.dialog->model(), before) << step;
    w.tab->forward();
    EXPECT_FALSE(before) << step;
  }
  // Another limit for the same position is another table.
  const QPointer<MoveOrderModel> before = w.dialog->model();
  w.dialog->setStatus(w.game.initial, firstMoves(w.game, w.tab->moveNumber()), 500, w.tab->nextMove());
  EXPECT_FALSE(before);
}

TEST(MoveGeneratorDialog, LimitBoxRegeneratesOnlyOnAChange) {
  const Game g = floodgate();
  MoveGeneratorDialog dialog(g.initial, firstMoves(g, 20), 1000, kiv::MOVE_INVALID);
  dialog.show();
  QSpinBox* box = dialog.limitBox();
  EXPECT_EQ(box->minimum(), 0);
  EXPECT_EQ(box->maximum(), 2000);
  EXPECT_EQ(box->singleStep(), 100);
  EXPECT_EQ(box->value(), 1000);
  const QPointer<MoveOrderModel> before = dialog.model();
  box->setValue(1000);
  EXPECT_EQ(dialog.model(), before);
  box->setValue(300);
  EXPECT_FALSE(before);
  EXPECT_EQ(dialog.currentLimit(), 300);
  for (int p : shownRows(dialog).probs) EXPECT_LE(p, 300);
  // A limit beyond the box's range is clamped.
  dialog.setStatus(g.initial, firstMoves(g, 20), 5000, kiv::MOVE_INVALID);
  EXPECT_EQ(box->value(), 2000);
  EXPECT_EQ(dialog.currentLimit(), 2000);
}

TEST(MoveGeneratorDialog, PassesAndMissingKings) {
  // After a pass WHITE is to move in the even game.
  MoveGeneratorDialog passed(SimpleState(kiv::state::HIRATE), {kiv::Move::PASS(kiv::BLACK)}, 2000, kiv::MOVE_INVALID);
  for (kiv::Move m : shownRows(passed).moves) EXPECT_EQ(m.player(), kiv::WHITE);
  EXPECT_TRUE(passed.message()->isHidden());

  const SimpleState noKing = gui_test::position({{kiv::BLACK, 5, 9, kiv::KING}, {kiv::WHITE, 5, 1, kiv::GOLD}});
  MoveGeneratorDialog dialog(noKing, {}, 1000, kiv::MOVE_INVALID);
  EXPECT_EQ(dialog.model()->rowCount(), 0);
  EXPECT_EQ(dialog.message()->text(), "n/a");
  EXPECT_FALSE(dialog.message()->isHidden());
}



// The record tab's dialog follows the shown position and highlights the
// record's next move; a hidden dialog generates only once it is shown.
TEST(MoveGeneratorDialog, FollowsTheRecordTab) {
  RecordTab w;
  for (int i = 0; i < 10; ++i) w.tab->forward();
  auto* dialog = qobject_cast<MoveGeneratorDialog*>(w.tab->moveGenerateDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->parent(), w.tab);
  for (int ply = 11; ply <= 14; ++ply) {
    w.tab->forward();
    const SimpleState shown = replayed(w.game.initial, firstMoves(w.game, ply));
    std::multiset<unsigned> expected;
    for (kiv::Move m : legalMoves(shown))
      if (!declinesPromotion(m)) expected.insert(m.intValue());
    std::multiset<unsigned> given;
    for (kiv::Move m : shownRows(*dialog).moves) {
      EXPECT_EQ(m.player(), shown.turn());
      if (!declinesPromotion(m)) given.insert(m.intValue());
    }
    // At the tab's limit of 1000 the rarest moves may be left out.
    for (unsigned m : given) EXPECT_TRUE(expected.count(m)) << ply;
    EXPECT_EQ(blueCells(*dialog->view()->model()), 1) << ply;
  }
  dialog->hide();
  const QPointer<MoveOrderModel> before = dialog->model();
  for (int i = 0; i < 5; ++i) w.tab->forward();
  EXPECT_EQ(dialog->model(), before);
  EXPECT_TRUE(dialog->isStale());
  dialog->show();
  EXPECT_FALSE(before);
  for (kiv::Move m : shownRows(*dialog).moves) EXPECT_EQ(m.player(), w.tab->getState().turn());
}

}  // namespace
