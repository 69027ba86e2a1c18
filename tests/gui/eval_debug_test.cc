// The progress-evaluation debug table, its detail panels and the dialog
// that follows a tab.
#include "debug/eval_debug_detail.h"
#include "debug/eval_debug_dialog.h"
#include "debug/eval_debug_model.h"
#include "eval/endgame_eval.h"
#include "eval/progress_eval.h"
#include "debug_test_util.h"
#include "gui_test_util.h"
#include "main/main_window.h"
#include "main/status_labels.h"
#include "main/viewer.h"
#include "record/csa_record.h"
#include "tabs/kifu_viewer.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTableWidget>

#include <string>
#include <vector>

namespace {

using Info = kiv::eval::ProgressEvalDebugInfo;
using kiv::state::NumEffectState;
using kiv::state::SimpleState;

using debug_test::afterPlies;
using debug_test::floodgate;

// The opening, middle game and endgame of a real game.
std::vector<SimpleState> samplePositions() {
  // Later tests pick from this list by index, so its order matters: [0] is the start, [1] ply 40,
  // [2] ply 100 and [3] ply 180. Those at [2] and [3] serve the role, repeat and detail panel
  // tests.
  const debug_test::Game g = floodgate();
  return {afterPlies(g, 0), afterPlies(g, 40), afterPlies(g, 100), afterPlies(g, 180), afterPlies(g, 240)};
}

// Reads row 0, the model's single row. An invalid QVariant turns into an empty string here, so
// tests of a missing value call data() themselves and check isValid().
QString cell(const QAbstractItemModel& m, int column, int role = Qt::DisplayRole) {
  return m.data(m.index(0, column), role).toString();
}

// "a (b)" -> {a, b}.
std::pair<int, int> pairOf(const QString& text) {
  // For "-48 (-3)" the split gives "-48" and "(-3)"; mid(1, 2) drops the brackets and leaves "-3".
  // The text must hold exactly one space, so "n/a" does not belong here.
  const QStringList parts = text.split(' ');
  EXPECT_EQ(parts.size(), 2) << text.toStdString();
  return {parts[0].toInt(), parts[1].mid(1, parts[1].size() - 2).toInt()};
}

// The index is the column number, so the order here is the column order that clickColumn and the
// cell checks rely on.
const char* const kTitles[] = {
    "Eval", "Opening", "Endgame", "Progress bonus", "Progress Independent", "Progress Dependent", "Minor Pieces"};

// Builds a second evaluation of the same position directly with ProgressEval and compares the
// model's text with it. The model is thus checked against the evaluator, not against stored
// numbers.
TEST(EvalDebugModel, CellsAreTheBreakdownOfTheEvaluation) {
  // A bit set of the progress values met: bit p is set when some sample has progress p.
  int stages = 0;
  for (const SimpleState& s : samplePositions()) {
    const NumEffectState position(s);
    EvalDebugModel model(position, nullptr);
    ASSERT_TRUE(model.available());
    kiv::eval::ProgressEval eval(position);
    const Info info = eval.debugInfo(position);
    EXPECT_EQ(model.rowCount(), 1);
    ASSERT_EQ(model.columnCount(), 7);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), kTitles[c]);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "0");

    // Progress p shifts weight from the opening to the endgame, and the two weights add up to 16.
    // With p = 4, o = 10 and e = -3 the cells read "120 (10)" and "-12 (-3)".
    const int o = info[Info::OPENING], e = info[Info::ENDGAME], p = info[Info::PROGRESS];
    EXPECT_EQ(cell(model, 0), QString::number(info[Info::EVAL]));
    EXPECT_EQ(cell(model, 1), QStringLiteral("%1 (%2)").arg((16 - p) * o).arg(o));
    EXPECT_EQ(cell(model, 2), QStringLiteral("%1 (%2)").arg(e * p).arg(e));
    // Columns 3 to 6 map onto four consecutive entries of the info array, from PROGRESS_BONUS + 0
    // to PROGRESS_BONUS + 3. Reordering those entries would put values under the wrong titles.
    for (int c = 3; c < 7; ++c) EXPECT_EQ(cell(model, c), QString::number(info[Info::PROGRESS_BONUS + c - 3]));

    // The first numbers of the two stage cells and the other four terms
    // make up the value, rounded down to a multiple of 64.
    const auto [openingShare, opening] = pairOf(cell(model, 1));
    const auto [endgameShare, endgame] = pairOf(cell(model, 2));
    EXPECT_EQ(opening, o);
    EXPECT_EQ(endgame, e);
    int sum = openingShare + endgameShare;
    for (int c = 3; c < 7; ++c) sum += cell(model, c).toInt();
    // Clearing the low six bits rounds towards minus infinity, not towards zero: 100 becomes 64
    // and -100 becomes -128. A division by 64 and back would give -64 for the latter.
    EXPECT_EQ(cell(model, 0).toInt(), sum & ~63);
    stages |= 1 << p;
  }
  // With one progress value throughout, a wrong weighting of the two stages could pass unnoticed,
  // so at least two bits must be set.
  EXPECT_GT(__builtin_popcount(stages), 1) << "the sample covers more than one progress stage";
}

TEST(EvalDebugModel, OnlyTheDisplayRoleOfTheSevenCells) {
  EvalDebugModel model(NumEffectState{samplePositions()[2]}, nullptr);
  for (int c = 0; c < 7; ++c)
    for (int role : {Qt::DecorationRole, Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole, Qt::TextAlignmentRole,
                     Qt::ToolTipRole, Qt::EditRole})
      EXPECT_FALSE(model.data(model.index(0, c), role).isValid()) << c << " " << role;
  // Column 7 is one past the last. It and the invalid index must yield an invalid QVariant, which
  // is not the same as an empty text.
  EXPECT_FALSE(model.data(model.index(0, 7)).isValid());
  EXPECT_FALSE(model.data(QModelIndex()).isValid());
  EXPECT_FALSE(model.headerData(7, Qt::Horizontal).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::FontRole).isValid());
  EXPECT_TRUE(model.flags(model.index(0, 3)) & Qt::ItemIsSelectable);
  EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
}

TEST(EvalDebugModel, WithoutBothKingsEveryCellIsNotAvailable) {
  using gui_test::Placed;
  // White has a gold where its king would stand, so a single king is on the board and the
  // evaluation cannot be made.
  const SimpleState noWhiteKing = gui_test::position({{kiv::BLACK, 5, 9, kiv::KING}, {kiv::WHITE, 5, 1, kiv::GOLD}});
  EvalDebugModel model(NumEffectState{noWhiteKing}, nullptr);
  EXPECT_FALSE(model.available());
  for (int c = 0; c < 7; ++c) EXPECT_EQ(cell(model, c), "n/a");
  // The same model goes from unavailable to available and back again, which shows that setState
  // works out availability anew and keeps no old "n/a" or old number.
  model.setState(samplePositions()[1]);
  EXPECT_TRUE(model.available());
  EXPECT_NE(cell(model, 0), "n/a");
  model.setState(SimpleState());
  EXPECT_EQ(cell(model, 0), "n/a");
}

TEST(EvalDebugModel, SetStateAnnouncesTheWholeRowEachTime) {
  const SimpleState s = samplePositions()[2];
  EvalDebugModel model(NumEffectState{samplePositions()[0]}, nullptr);
  // The spy is attached after construction, so it counts the two setState calls alone.
  QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
  model.setState(s);
  const QString first = cell(model, 0);
  // Setting an equal position is not skipped: it signals again, and the cells keep their text.
  model.setState(s);
  ASSERT_EQ(spy.count(), 2);
  for (const auto& args : spy) {
    // The two arguments are the top left and bottom right corners of the change. One signal spans
    // columns 0 to 6 instead of seven signals with one cell apiece.
    EXPECT_EQ(args[0].toModelIndex(), model.index(0, 0));
    EXPECT_EQ(args[1].toModelIndex(), model.index(0, 6));
  }
  EXPECT_EQ(cell(model, 0), first);
  EXPECT_EQ(model.state.simpleState(), s);
}

// ------------------------------------------------------------------ detail

int filledCells(const QTableWidget& t) {
  int n = 0;
  // item() is null for a cell that was never given an item, so the comparison adds 1 for a filled
  // cell and 0 for an empty one. An item with empty text would still count.
  for (int r = 0; r < t.rowCount(); ++r)
    for (int c = 0; c < t.columnCount(); ++c) n += t.item(r, c) != nullptr;
  return n;
}

TEST(EvalDebugDetail, BoardViewPutsEachPieceOnItsSquare) {
  for (const SimpleState& s : samplePositions()) {
    EvalDebugDetail detail;
    detail.showEndgame(s);
    ASSERT_EQ(detail.table->rowCount(), 9);
    ASSERT_EQ(detail.table->columnCount(), 9);
    // Indexed by piece number, 0 to 39, not by square, despite the name of the function that fills
    // it. The square has to be looked up through pieceOf(n).
    int values[40];
    kiv::eval::EndgameEval::valuesBySquare(s, values);
    int onBoard = 0;
    for (int n = 0; n < 40; ++n) {
      const kiv::Position sq = s.pieceOf(n).square();
      if (!sq.isOnBoard()) continue;
      ++onBoard;
      // Files run from right to left on the board and columns from left to right, hence 9 - x;
      // ranks start at 1 and rows at 0. Square x = 7, y = 6 is row 5, column 2.
      const QTableWidgetItem* item = detail.table->item(sq.y() - 1, 9 - sq.x());
      ASSERT_NE(item, nullptr) << n;
      EXPECT_EQ(item->text(), QString::number(values[n])) << n;
    }
    // Pieces in hand count in the term but have no square.
    EXPECT_EQ(filledCells(*detail.table), onBoard);
    EXPECT_FALSE(detail.panel->isHidden());
    EXPECT_EQ(detail.panel->state, s);
  }
  EvalDebugDetail detail;
  detail.showEndgame(SimpleState(kiv::state::HIRATE));
  // The even starting position has no piece in hand, so all 40 pieces must have a cell.
  EXPECT_EQ(filledCells(*detail.table), 40);
}

// The endgame value of a piece is the better, for its owner, of its attack
// and its defence value.
TEST(EvalDebugDetail, AttackAndDefenseMakeTheEndgameValue) {
  for (const SimpleState& s : samplePositions()) {
    const kiv::eval::BoardValueTable attack = EvalDebugDetail::attackValues(s);
    const kiv::eval::BoardValueTable defense = EvalDebugDetail::defenseValues(s);
    int endgame[40];
    kiv::eval::EndgameEval::valuesBySquare(s, endgame);
    bool differ = false;
    for (int n = 0; n < 40; ++n) {
      const bool black = s.pieceOf(n).owner() == kiv::BLACK;
      // Values are seen from Black's side, so White's better one is the smaller. From 120 and 90 a
      // black piece takes 120; from -120 and -90 a white piece takes -120.
      EXPECT_EQ(endgame[n], black ? std::max(attack[n], defense[n]) : std::min(attack[n], defense[n])) << n;
      // If attack and defence were equal for every piece, max and min would agree and the check
      // above would prove nothing.
      differ |= attack[n] != defense[n];
    }
    EXPECT_TRUE(differ);
  }
}

TEST(EvalDebugDetail, ButtonsShowTheirHalfOfTheEndgameEvaluation) {
  const SimpleState s = samplePositions()[3];
  EvalDebugDetail detail;
  // This also hands the position to the panel, whose buttons evaluate it later. It has to come
  // before the clicks.
  detail.showEndgame(s);
  const kiv::eval::BoardValueTable attack = EvalDebugDetail::attackValues(s);
  const kiv::eval::BoardValueTable defense = EvalDebugDetail::defenseValues(s);
  // Finds the cell anew on each call, because a click fills the table again and an item pointer
  // kept from before might no longer be valid.
  auto shown = [&](int n) {
    return detail.table->item(s.pieceOf(n).square().y() - 1, 9 - s.pieceOf(n).square().x())->text();
  };
  const int king = 30;
  // The lambda turns the square into a row and column, which makes no sense for a piece in hand.
  ASSERT_TRUE(s.pieceOf(king).square().isOnBoard());
  detail.panel->attackButton->click();
  EXPECT_EQ(shown(king), QString::number(attack[king]));
  detail.panel->defenseButton->click();
  EXPECT_EQ(shown(king), QString::number(defense[king]));
  // Pressed after the other two, so the combined values have to be put back; the first fill by
  // showEndgame cannot satisfy the check.
  detail.panel->attackDefenseButton->click();
  int endgame[40];
  kiv::eval::EndgameEval::valuesBySquare(s, endgame);
  EXPECT_EQ(shown(king), QString::number(endgame[king]));
}

TEST(EvalDebugDetail, NumberTablesHideThePanelAndClearKeepsIt) {
  const SimpleState s = samplePositions()[3];
  EvalDebugModel model(NumEffectState{s}, nullptr);
  EvalDebugDetail detail;
  detail.showEndgame(s);
  detail.clear();
  EXPECT_EQ(detail.table->rowCount(), 0);
  EXPECT_FALSE(detail.panel->isHidden()) << "clear keeps the panel";

  struct Case {
    // A pointer to the show method under test, so that one loop can drive three methods with the
    // same signature.
    void (EvalDebugDetail::*show)(const EvalDebugModel&);
    int rows;
    std::vector<const char*> titles;
    // Indices into model.info, parallel to titles: column i shows info[elements[i]]. For the first
    // case "King8 Attack" shows info[20] and "Pin" info[21].
    std::vector<int> elements;
  };
  const std::vector<Case> cases = {
      {&EvalDebugDetail::showProgressDependent, 1, {"King8 Attack", "Pin"}, {20, 21}},
      {&EvalDebugDetail::showMinorPieces, 1, {"Pawn", "Lance", "Knight", "Gold"}, {22, 23, 24, 25}},
      {&EvalDebugDetail::showProgressIndependent,
       1,
       {"Mobility", "Two Rooks", "Knight CHeck", "Rook Rank", "King Enter", "Middle King"},
       {12, 13, 14, 15, 16, 17}},
  };
  for (const Case& c : cases) {
    // Brings the panel back and fills nine rows before each case, so the hidden panel and the new
    // table size are the work of the method under test.
    detail.showEndgame(s);
    (detail.*c.show)(model);
    EXPECT_TRUE(detail.panel->isHidden());
    ASSERT_EQ(detail.table->rowCount(), c.rows);
    ASSERT_EQ(detail.table->columnCount(), static_cast<int>(c.titles.size()));
    for (size_t i = 0; i < c.titles.size(); ++i) {
      // The comparison is exact, letter case included, so a changed title in the table must be
      // changed here too.
      EXPECT_EQ(detail.table->horizontalHeaderItem(static_cast<int>(i))->text(), c.titles[i]);
      EXPECT_EQ(detail.table->item(0, static_cast<int>(i))->text(), QString::number(model.info[c.elements[i]]));
    }
  }
  // No header label of a number table survives into the board view.
  detail.showEndgame(s);
  EXPECT_EQ(detail.table->horizontalHeaderItem(0), nullptr);
}

TEST(EvalDebugDetail, ProgressBonusTableHalvesTheDefenceLevels) {
  EvalDebugModel model(NumEffectState{samplePositions()[3]}, nullptr);
  // Overwrites the evaluated numbers with known ones. showProgressBonus reads model.info as it
  // stands, so the sample position has no influence on the table.
  model.info.values[Info::BLACK_THREAT] = 5;
  model.info.values[Info::BLACK_DEFENSE] = 3;
  model.info.values[Info::WHITE_THREAT] = 9;
  model.info.values[Info::WHITE_DEFENSE] = 3;
  EvalDebugDetail detail;
  detail.showProgressBonus(model);
  ASSERT_EQ(detail.table->rowCount(), 2);
  ASSERT_EQ(detail.table->columnCount(), 4);
  EXPECT_EQ(detail.table->verticalHeaderItem(0)->text(), "WHITE");
  EXPECT_EQ(detail.table->verticalHeaderItem(1)->text(), "BLACK");
  EXPECT_EQ(detail.table->horizontalHeaderItem(0)->text(), "Danger");
  EXPECT_EQ(detail.table->horizontalHeaderItem(1)->text(), "Defense");
  EXPECT_EQ(detail.table->item(0, 0)->text(), "9");
  EXPECT_EQ(detail.table->item(0, 1)->text(), "3");
  EXPECT_EQ(detail.table->item(1, 0)->text(), "5");
  EXPECT_EQ(detail.table->item(1, 1)->text(), "3");
  EXPECT_EQ(detail.table->item(0, 2), nullptr);
  // The last column holds the formula in the WHITE row and its result in the BLACK row. White's
  // terms come first: danger 9, less half of defence 3, then Black's 5 taken off and half of its 3
  // added back.
  EXPECT_EQ(detail.table->item(0, 3)->text(), "9 - 3 / 2 - 5 + 3 / 2");
  // 9 - 1 - 5 + 1: each odd defence level loses its half.
  EXPECT_EQ(detail.table->item(1, 3)->text(), "4");
}

// ------------------------------------------------------------------ dialog

struct ViewerWithGame : debug_test::ViewerWithGame {
  EvalDebugDialog* openDialog() {
    viewer.evalDebug();
    // The viewer is the parent of the dialogs it opens. The last direct child is the newest, and
    // null means that evalDebug() opened none.
    const auto dialogs = viewer.findChildren<EvalDebugDialog*>(Qt::FindDirectChildrenOnly);
    return dialogs.isEmpty() ? nullptr : dialogs.back();
  }
};

void clickColumn(EvalDebug* debug, int column) {
  QTableView* view = debug->view();
  // visualRect is in viewport coordinates, so the click must go to the viewport; sent to the view
  // itself it would be off by the headers.
  const QRect r = view->visualRect(debug->model->index(0, column));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

TEST(EvalDebugDialog, FollowsTheTabStepByStep) {
  ViewerWithGame w;
  EvalDebugDialog* dialog = w.openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isModal());
  EvalDebugModel* model = dialog->debug->model;
  for (int ply = 1; ply <= 60; ++ply) {
    w.tab->forward();
    const SimpleState shown = afterPlies(w.game, ply);
    // Checks the tab before the model, so that a failure tells whether the tab or the dialog went
    // astray.
    ASSERT_EQ(w.tab->getState(), shown);
    ASSERT_EQ(model->state.simpleState(), shown) << ply;
    // Plies 20, 40 and 60 also compare all cell texts with a fresh model. This catches a model
    // that takes the new position but keeps old numbers.
    if (ply % 20 == 0) {
      EvalDebugModel oracle(NumEffectState{shown}, nullptr);
      for (int c = 0; c < 7; ++c) EXPECT_EQ(cell(*model, c), cell(oracle, c)) << ply;
    }
  }
  w.tab->backward();
  EXPECT_EQ(model->state.simpleState(), afterPlies(w.game, 59));
}

TEST(EvalDebugDialog, ColumnClicksChooseTheDetail) {
  ViewerWithGame w;
  for (int i = 0; i < 50; ++i) w.tab->forward();
  EvalDebugDialog* dialog = w.openDialog();
  EvalDebug* debug = dialog->debug;
  clickColumn(debug, 2);
  EXPECT_EQ(debug->detail->table->rowCount(), 9);
  EXPECT_FALSE(debug->detail->panel->isHidden());
  // The board view is still filled from the click before, so zero rows here means that column 0
  // emptied it.
  clickColumn(debug, 0);
  EXPECT_EQ(debug->detail->table->rowCount(), 0);
  EXPECT_FALSE(debug->detail->panel->isHidden()) << "Eval empties the table and keeps the buttons";
  clickColumn(debug, 3);
  EXPECT_EQ(debug->detail->table->rowCount(), 2);
  EXPECT_TRUE(debug->detail->panel->isHidden());
  clickColumn(debug, 6);
  EXPECT_EQ(debug->detail->table->columnCount(), 4);
  clickColumn(debug, 1);
  EXPECT_EQ(debug->detail->table->rowCount(), 0);
}

// After a step the detail empties and the panel's buttons show the values
// of the position now displayed, not those of the one before.
TEST(EvalDebugDialog, PanelButtonsFollowTheShownPosition) {
  ViewerWithGame w;
  for (int i = 0; i < 70; ++i) w.tab->forward();
  EvalDebugDialog* dialog = w.openDialog();
  EvalDebug* debug = dialog->debug;
  clickColumn(debug, 2);
  int changedCells = 0;
  // Two steps cover a move by either side.
  for (int i = 0; i < 2; ++i) {
    w.tab->forward();
    EXPECT_EQ(debug->detail->table->rowCount(), 0);
    // Refills the table from the panel's own copy of the position, which is what must have
    // followed the step.
    debug->detail->panel->attackButton->click();
    const SimpleState shown = w.tab->getState();
    const kiv::eval::BoardValueTable attack = EvalDebugDetail::attackValues(shown);
    for (int n = 0; n < 40; ++n) {
      const kiv::Position sq = shown.pieceOf(n).square();
      if (!sq.isOnBoard()) continue;
      const QTableWidgetItem* item = debug->detail->table->item(sq.y() - 1, 9 - sq.x());
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->text(), QString::number(attack[n]));
    }
    // Counts filled cells, not cells that differ from the ply before; it shows that the loop had
    // something to compare.
    changedCells += filledCells(*debug->detail->table);
  }
  EXPECT_GT(changedCells, 0);
}

// A hidden dialog does not evaluate; it catches up when it is shown again.
TEST(EvalDebugDialog, HiddenDialogComputesOnlyOnceShown) {
  ViewerWithGame w;
  EvalDebugDialog* dialog = w.openDialog();
  EvalDebugModel* model = dialog->debug->model;
  w.tab->forward();
  // findChild returns the first button it meets, so this depends on OK being found before the
  // panel's buttons.
  QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_TRUE(dialog->isHidden()) << "OK only hides the dialog";
  // Attached once the dialog is hidden, so the signal for ply 1, sent while it was visible, is not
  // counted.
  QSignalSpy spy(model, &QAbstractItemModel::dataChanged);
  for (int i = 0; i < 5; ++i) w.tab->forward();
  EXPECT_EQ(spy.count(), 0);
  EXPECT_TRUE(dialog->isStale());
  EXPECT_EQ(model->state.simpleState(), afterPlies(w.game, 1));
  dialog->show();
  // Five skipped steps cost one evaluation: the model jumps from ply 1 straight to ply 6.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(dialog->isStale());
  EXPECT_EQ(model->state.simpleState(), afterPlies(w.game, 6));
}

TEST(EvalDebugDialog, ReplaysPassesAndStopsAtTheEndMarks) {
  EvalDebugDialog dialog(SimpleState(kiv::state::HIRATE));
  // The dialog must be visible, since a hidden one puts off its update and the model would keep
  // the old position.
  dialog.show();
  const kiv::stl::vector<kiv::Move> line = {kiv::Move::PASS(kiv::BLACK),
                                            kiv::record::csa::strToMove("-3334FU",
                                                                        [] {
                                                                          SimpleState s(kiv::state::HIRATE);
                                                                          // The move belongs to White, so it is parsed in a
                                                                          // position where White has the turn, as it has after
                                                                          // Black's pass.
                                                                          s.changeTurn();
                                                                          return s;
                                                                        }()),
                                            kiv::MOVE_INVALID};
  dialog.setStatus(SimpleState(kiv::state::HIRATE), line, 1000, kiv::MOVE_INVALID);
  SimpleState expected(kiv::state::HIRATE);
  // A pass changes the turn and nothing else. White's pawn move then gives the turn back to Black,
  // and the closing MOVE_INVALID must not be played.
  expected.changeTurn();
  expected.makeMove(line[1]);
  EXPECT_EQ(dialog.debug->model->state.simpleState(), expected);
  EXPECT_EQ(dialog.debug->model->state.turn(), kiv::BLACK);
  dialog.setStatus(SimpleState(kiv::state::HIRATE), {}, 1000, kiv::MOVE_INVALID);
  EXPECT_EQ(dialog.debug->model->state.simpleState(), SimpleState(kiv::state::HIRATE));
  // A line its position cannot hold shows as no position at all.
  dialog.setStatus(SimpleState(kiv::state::HIRATE), {line[1]}, 1000, kiv::MOVE_INVALID);
  // Without the pass it is Black's turn, so White's move does not fit the position.
  EXPECT_EQ(cell(*dialog.debug->model, 0), "n/a");
}

TEST(EvalDebugDialog, EvaluationLabelOpensOneDialogPerLeftClick) {
  MainWindow window(QStringList{"kavrel"});
  Viewer* viewer = window.findChild<Viewer*>();
  ASSERT_NE(viewer, nullptr);
  ClickableLabel* label = window.evaluation();
  QTest::mouseClick(label, Qt::RightButton);
  QTest::mouseClick(label, Qt::MiddleButton);
  // Zero is checked before the left clicks, so the later count of two cannot include dialogs from
  // the other buttons.
  EXPECT_EQ(viewer->findChildren<EvalDebugDialog*>().size(), 0);
  QTest::mouseClick(label, Qt::LeftButton);
  QTest::mouseClick(label, Qt::LeftButton);
  // The second click opens another dialog and does not reuse the first.
  EXPECT_EQ(viewer->findChildren<EvalDebugDialog*>().size(), 2);
}

}  // namespace
