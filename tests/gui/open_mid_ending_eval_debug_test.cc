// The learned-evaluation debug view: one row of 43 cells, and the dialog
// that follows a tab.
#include "debug/open_mid_ending_eval_debug.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>
#include <string>
#include <vector>

#include "debug_test_util.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "gui_test_util.h"
#include "main/viewer.h"
#include "progress/new_progress.h"
#include "record/csa_record.h"
#include "tabs/kifu_viewer.h"

namespace {

using kiv::state::NumEffectState;
using kiv::state::SimpleState;
using Info = kiv::eval::ml::OpenMidEndingEvalDebugInfo;
using Model = OpenMidEndingEvalDebugModel;

using debug_test::afterPlies;
using debug_test::floodgate;
using debug_test::Game;
using debug_test::ViewerWithGame;

// Goes through index() and the default role, so it reads the text a view would show. A column past
// the end would give an invalid index and so an empty string, not a crash.
QString cell(const Model& m, int column) { return m.data(m.index(0, column)).toString(); }

// The position in this array is the column number, and the tests below use the same numbers for
// the entries of the debug info. A new column therefore needs its title at the right place, and
// the 43 in every loop has to change with it.
const char* const kTitles[43] = {"Eval (normalized)",
                                 "Opening",
                                 "Endgame",
                                 "Progress Independent",
                                 "Progress",
                                 "Piece",
                                 "Rook Mobility",
                                 "Bishop Mobility",
                                 "Lance Mobility",
                                 "King25 Effect",
                                 "Piece Pair",
                                 "King Piece O",
                                 "King Piece E",
                                 "Piece Stand O",
                                 "Piece Stand E",
                                 "Pawn Drop O",
                                 "Pawn Drop E",
                                 "Ptype X O",
                                 "Ptype X E",
                                 "Ptype Y O",
                                 "Ptype Y E",
                                 "King25 Each O",
                                 "King25 Each E",
                                 "No Pawn O",
                                 "No Pawn E",
                                 "Gold Retreat O",
                                 "Gold Retreat E",
                                 "Silver Retreat O",
                                 "Silver Retreat E",
                                 "Knight Blocked O",
                                 "Knight Blocked E",
                                 "King X Blocked O",
                                 "King X Blocked E",
                                 "Rook Pawn O",
                                 "Rook Pawn E",
                                 "Pin O",
                                 "Pin E",
                                 "All Gold O",
                                 "All Gold E",
                                 "Anaguma Empty O",
                                 "Anaguma Empty E",
                                 "Stand Except Pawn O",
                                 "Stand Except Pawn E"};

class OpenMidEndingEvalDebugTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp() keeps the test body from running, so the tests below can assume that the
    // weights are loaded.
    if (!kavrel::gui::learnedEvaluationReady()) GTEST_SKIP() << "no learned weights in the data home";
  }
};

// Evaluates each position a second time, directly, and expects every cell to be the text of the
// matching entry. The first four columns are scaled or weighted; the others are shown as they are.
TEST_F(OpenMidEndingEvalDebugTest, CellsAreTheBreakdownOfTheEvaluation) {
  const Game g = floodgate();
  const int scale = kiv::progress::NewProgress::maxProgress() / 16;
  // Column 0 is divided by this below, so a zero has to end the test here.
  ASSERT_GT(scale, 0);
  std::vector<bool> stages(16);
  for (int plies : {0, 30, 80, 140, 200, 250}) {
    const NumEffectState position(afterPlies(g, plies));
    Model model(position);
    ASSERT_TRUE(model.available());
    const Info info = kiv::eval::ml::OpenMidEndingEval(position).debugInfo(position);
    ASSERT_EQ(model.rowCount(), 1);
    ASSERT_EQ(model.columnCount(), 43);
    const int v = info[0], o = info[1], e = info[2], s = info[3], p = info[4];
    EXPECT_EQ(cell(model, 0), QString::number(v / scale)) << plies;
    // The opening and endgame values are weighted by the progress p, out of 16, with the raw value
    // in parentheses. With p = 4, o = 100 and e = 50 the cells read "1200 (100)" and "200 (50)".
    EXPECT_EQ(cell(model, 1), QStringLiteral("%1 (%2)").arg((16 - p) * o).arg(o));
    EXPECT_EQ(cell(model, 2), QStringLiteral("%1 (%2)").arg(e * p).arg(e));
    // This part does not depend on p and takes the full weight of 16: s = 10 reads "160 (10)".
    EXPECT_EQ(cell(model, 3), QStringLiteral("%1 (%2)").arg(16 * s).arg(s));
    for (int c = 4; c < 43; ++c) EXPECT_EQ(cell(model, c), QString::number(info[c])) << plies << " " << c;
    // The three mobility columns hold 0 at every position tried here. Since the loop above ties
    // the cells to the info, its entries 6 to 8 are 0 as well.
    for (int c : {6, 7, 8}) EXPECT_EQ(cell(model, c), "0");
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 15);
    stages[p] = true;
  }
  // If all six positions fell into one progress stage, the weighting in columns 1 and 2 would have
  // been tried with a single p only.
  EXPECT_GT(std::count(stages.begin(), stages.end(), true), 1);
}

TEST_F(OpenMidEndingEvalDebugTest, OneRowWithoutChildrenUnderTheTitles) {
  Model model(NumEffectState(SimpleState(kiv::state::HIRATE)));
  for (int c = 0; c < 43; ++c) {
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), kTitles[c]);
    // The vertical header gives the same titles, by section number, although the model has just
    // one row.
    EXPECT_EQ(model.headerData(c, Qt::Vertical).toString(), kTitles[c]);
  }
  EXPECT_FALSE(model.headerData(43, Qt::Horizontal).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::FontRole).isValid());
  const QModelIndex first = model.index(0, 0);
  EXPECT_TRUE(first.isValid());
  EXPECT_FALSE(model.parent(first).isValid());
  // A cell used as a parent has no rows, and index() below it is invalid, so a tree view finds
  // nothing to expand.
  EXPECT_EQ(model.rowCount(first), 0);
  EXPECT_FALSE(model.hasChildren(first));
  EXPECT_FALSE(model.index(1, 0).isValid());
  EXPECT_FALSE(model.index(0, 43).isValid());
  EXPECT_FALSE(model.index(0, 0, first).isValid());
  EXPECT_FALSE(model.data(model.index(0, 43)).isValid());
  EXPECT_FALSE(model.data(QModelIndex()).isValid());
  // Only the display text is supplied; for these roles the view falls back on its own defaults.
  for (int role : {Qt::DecorationRole, Qt::FontRole, Qt::ForegroundRole, Qt::TextAlignmentRole, Qt::ToolTipRole})
    EXPECT_FALSE(model.data(first, role).isValid());
  OpenMidEndingEvalDebug widget{NumEffectState(SimpleState(kiv::state::HIRATE))};
  EXPECT_EQ(widget.view()->model(), widget.model);
}

TEST_F(OpenMidEndingEvalDebugTest, NotAvailableWithoutBothKings) {
  const SimpleState noBlackKing = gui_test::position({{kiv::WHITE, 5, 1, kiv::KING}, {kiv::BLACK, 5, 9, kiv::GOLD}});
  // The braces matter: with parentheses this line would declare a function taking a
  // NumEffectState, not a model.
  Model model{NumEffectState(noBlackKing)};
  EXPECT_FALSE(model.available());
  for (int c = 0; c < 43; ++c) EXPECT_EQ(cell(model, c), "n/a") << c;
}

// Without progress weights the value's scale (the progress maximum over 16)
// is 0: nothing is divided by it.
TEST_F(OpenMidEndingEvalDebugTest, NotAvailableWithoutProgressWeights) {
  const SimpleState s = afterPlies(floodgate(), 50);
  // The progress weights are shared by the whole process, so they have to be loaded again below
  // for the tests that run later.
  kiv::progress::NewProgress::reset();
  ASSERT_EQ(kiv::progress::NewProgress::maxProgress() / 16, 0);
  Model model{NumEffectState(s)};
  EXPECT_FALSE(model.available());
  for (int c = 0; c < 43; ++c) EXPECT_EQ(cell(model, c), "n/a") << c;
  ASSERT_TRUE(kiv::progress::NewProgress::setUp());
  // Availability is worked out anew with each state: the model that was built without weights
  // recovers without being replaced.
  model.setState(s);
  EXPECT_TRUE(model.available());
  EXPECT_NE(cell(model, 0), "n/a");
}

// Setting an equal state still emits dataChanged, once per call and for columns 0 to 42, so a
// listener may count on one signal for each update.
TEST_F(OpenMidEndingEvalDebugTest, SetStateAnnouncesTheWholeRowEachTime) {
  const Game g = floodgate();
  Model model{NumEffectState(g.initial)};
  QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
  const SimpleState s = afterPlies(g, 90);
  model.setState(s);
  const QString before = cell(model, 1);
  model.setState(s);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[1][0].toModelIndex(), model.index(0, 0));
  EXPECT_EQ(spy[1][1].toModelIndex(), model.index(0, 42));
  EXPECT_EQ(cell(model, 1), before);
}

TEST_F(OpenMidEndingEvalDebugTest, DialogFollowsTheTabWhileShown) {
  ViewerWithGame w;
  w.viewer.testEvalDebug();
  auto* dialog = w.viewer.findChild<OpenMidEndingEvalDebugDialog*>();
  ASSERT_NE(dialog, nullptr);
  // The user has to be able to step through the game while the dialog is open.
  EXPECT_FALSE(dialog->isModal());
  Model* model = dialog->debug->model;
  for (int ply = 1; ply <= 40; ++ply) {
    w.tab->forward();
    ASSERT_EQ(model->state.simpleState(), afterPlies(w.game, ply));
    if (ply % 10 == 0) {
      // A model built afresh from the same position shows whether stepwise updates leave anything
      // stale; it is compared at plies 10, 20, 30 and 40.
      const Model oracle{NumEffectState(afterPlies(w.game, ply))};
      for (int c = 0; c < 43; ++c) EXPECT_EQ(cell(*model, c), cell(oracle, c)) << ply << " " << c;
    }
  }
  // Hidden by OK: no evaluation until it is shown again.
  dialog->findChild<QPushButton*>()->click();
  EXPECT_TRUE(dialog->isHidden());
  QSignalSpy spy(model, &QAbstractItemModel::dataChanged);
  for (int i = 0; i < 3; ++i) w.tab->forward();
  EXPECT_EQ(spy.count(), 0);
  dialog->show();
  // Showing the dialog catches up in one update, straight to the latest position: 40 plies
  // followed while visible and 3 while hidden make 43.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(model->state.simpleState(), afterPlies(w.game, 43));
}

TEST_F(OpenMidEndingEvalDebugTest, DialogReplaysPasses) {
  OpenMidEndingEvalDebugDialog dialog{SimpleState(kiv::state::HIRATE)};
  // Shown first, because a hidden dialog leaves its model alone.
  dialog.show();
  dialog.setStatus(SimpleState(kiv::state::HIRATE), {kiv::Move::PASS(kiv::BLACK)}, 1000, kiv::MOVE_INVALID);
  // A pass leaves the board as it was and only hands the turn over, so the turn tells whether the
  // move list was replayed.
  EXPECT_EQ(dialog.debug->model->state.turn(), kiv::WHITE);
  // An empty move list leads back to the initial position: each status is replayed from its own
  // start and not added to the one before.
  dialog.setStatus(SimpleState(kiv::state::HIRATE), {}, 1000, kiv::MOVE_INVALID);
  EXPECT_EQ(dialog.debug->model->state.simpleState(), SimpleState(kiv::state::HIRATE));
}

}  // namespace
