// The "Quiescence Search" tab: one search per request, its tree of the
// table's records, a full table and a record stepped through.
#include "eval/ml_open_mid_ending_eval.h"
#include "progress/new_progress.h"
#include "record/csa_notation.h"
#include "record/usi.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"

#include "analysis/quiescence_viewer.h"
#include "board/move_text.h"
#include "gui_test_util.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool setUpEvaluation() {
  const std::string home = std::string(KIV_DATA_HOME) + "/data/";
  if (!kiv::progress::NewProgress::initialized() && !kiv::progress::NewProgress::setUpFromFile(home + "test-progress.txt"))
    return false;
  return kiv::eval::ml::OpenMidEndingEval::initialized() ||
         kiv::eval::ml::OpenMidEndingEval::setUp(home + "test-eval.txt");
}

struct View {
  QuiescenceViewer tab;
  std::vector<QString> told;
  View() {
    tab.quiescenceTree()->tell = [this](const QString& t, const QString& text) { told.push_back(t + "|" + text); };
  }
  QuiescenceItem* item(const QString& text) const {
    QTreeWidget* tree = tab.quiescenceTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0) == text) return dynamic_cast<QuiescenceItem*>(tree->topLevelItem(i));
    return nullptr;
  }
};

using gui_test::errorOutput;

// An opening with an exchange of bishops.
const std::initializer_list<const char*> GAME = {"+7776FU", "-3334FU", "+8822UM", "-3122GI", "+2726FU",
                                                 "-2233GI", "+2625FU", "-4132KI"};

class QuiescenceView : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(setUpEvaluation()); }
};

TEST_F(QuiescenceView, OneLineOnStandardErrorAndARootItem) {
  View v;
  const std::vector<kiv::Move> moves = gui_test::csaMoves({"+7776FU", "-3334FU"});
  const std::string err = errorOutput([&] {
    EXPECT_TRUE(v.tab.quiescenceSearch(kiv::state::SimpleState(kiv::state::HIRATE), {moves.begin(), moves.end()}));
  });
  ASSERT_EQ(err.rfind("#quiescence ", 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1);
  EXPECT_GT(std::stoi(err.substr(12)), 0);
  EXPECT_TRUE(v.told.empty());
  QuiescenceItem* root = v.item("ROOT");
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->record(), nullptr);
  EXPECT_FALSE(root->isBest());
  // The board shows the searched position, from which item lines start.
  EXPECT_EQ(v.tab.getState(), gui_test::afterMoves({"+7776FU", "-3334FU"}));
  // Exactly the moves the root record names as best are drawn as best.
  const kiv::Move best = root->record()->qrecord.bestMove();
  QTreeWidget* tree = v.tab.quiescenceTree();
  ASSERT_GT(tree->topLevelItemCount(), 1);
  int bestCount = 0;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    auto* item = dynamic_cast<QuiescenceItem*>(tree->topLevelItem(i));
    ASSERT_NE(item->record(), nullptr);
    EXPECT_EQ(item->isBest(), item->move == best && item != root);
    bestCount += item->isBest();
  }
  EXPECT_LE(bestCount, 1);
  // Opening the root lists the same recorded moves below it.
  root->setOpen(true);
  EXPECT_EQ(root->childCount(), tree->topLevelItemCount() - 1);
}

TEST_F(QuiescenceView, AFullTableShowsAMessageAndWhatItHolds) {
  View v;
  const std::string err = errorOutput([&] {
    v.tab.search(gui_test::afterMoves({"+7776FU", "-3334FU"}), kiv::MOVE_INVALID, 8, 16);
  });
  EXPECT_EQ(err.rfind("#quiescence ", 0), 0u);
  ASSERT_EQ(v.told.size(), 1u);
  EXPECT_TRUE(v.told[0].contains("full"));
  QuiescenceTree* tree = v.tab.quiescenceTree();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) tree->topLevelItem(i)->setSelected(i == 0);
  gui_test::expandAllNow(*tree);
}

TEST_F(QuiescenceView, RefusesPositionsWithoutBothKings) {
  View v;
  kiv::state::SimpleState s(kiv::state::HIRATE);
  kiv::state::SimpleState noKing;
  for (const auto& [owner, x, y, ptype] : std::initializer_list<gui_test::Placed>{{kiv::WHITE, 5, 1, kiv::KING},
                                                                                   {kiv::BLACK, 5, 7, kiv::PAWN}})
    noKing.setPiece(owner, kiv::Position(x, y), ptype);
  noKing.setTurn(kiv::BLACK);
  std::string err = errorOutput([&] { EXPECT_TRUE(v.tab.quiescenceSearch(noKing, {})); });
  EXPECT_TRUE(err.empty());
  ASSERT_EQ(v.told.size(), 1u);
  EXPECT_TRUE(v.told[0].contains("both kings"));
  EXPECT_EQ(v.tab.quiescenceTree()->topLevelItemCount(), 0);
}

// A line from a proof tree may hold a move that does not fit its position:
// the position before it is searched, and the user is told which move.
TEST_F(QuiescenceView, AMoveThatDoesNotFitIsNamedAndThePartThatFitsIsSearched) {
  View v;
  std::vector<kiv::Move> moves = gui_test::csaMoves({"+7776FU", "-3334FU"});
  moves.push_back(moves[0]);  // the pawn has left 7g
  const std::string err = errorOutput([&] {
    EXPECT_TRUE(v.tab.quiescenceSearch(kiv::state::SimpleState(kiv::state::HIRATE), {moves.begin(), moves.end()}));
  });
  ASSERT_EQ(v.told.size(), 1u);
  EXPECT_EQ(v.told[0], QStringLiteral("Quiescence Search|Move 3 (") + kavrel::gui::moveText(moves[0]) +
                           QStringLiteral(") does not fit its position: the position before it is searched"));
  EXPECT_EQ(v.tab.getState(), gui_test::afterMoves({"+7776FU", "-3334FU"}));
  EXPECT_NE(v.item("ROOT"), nullptr);
  EXPECT_EQ(err.rfind("#quiescence ", 0), 0u);
}

// An opening sorts the new level in the order the header shows, and leaves
// every other level as it is.
TEST_F(QuiescenceView, AnOpeningSortsOnlyItsOwnLevelInTheShownOrder) {
  View v;
  const std::vector<kiv::Move> moves = gui_test::csaMoves({"+7776FU", "-3334FU"});
  errorOutput([&] { v.tab.quiescenceSearch(kiv::state::SimpleState(kiv::state::HIRATE), {moves.begin(), moves.end()}); });
  QuiescenceTree* tree = v.tab.quiescenceTree();
  tree->header()->setSortIndicator(0, Qt::DescendingOrder);
  auto texts = [](QTreeWidgetItem* parent) {
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i) out << parent->child(i)->text(0);
    return out;
  };
  const QStringList top = texts(tree->invisibleRootItem());
  QuiescenceItem* opened = nullptr;
  for (int i = 0; i < tree->topLevelItemCount() && !opened; ++i) {
    auto* item = dynamic_cast<QuiescenceItem*>(tree->topLevelItem(i));
    item->setOpen(true);
    if (item->childCount() > 1) opened = item;
  }
  ASSERT_NE(opened, nullptr) << top.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(texts(tree->invisibleRootItem()), top);
  for (int i = 0; i + 1 < opened->childCount(); ++i) {
    auto* a = dynamic_cast<MoveTreeItem*>(opened->child(i));
    auto* b = dynamic_cast<MoveTreeItem*>(opened->child(i + 1));
    EXPECT_GE(a->compare(*b, 0), 0) << a->text(0).toStdString() << " before " << b->text(0).toStdString();
  }
}

TEST_F(QuiescenceView, HeadersAndMoveTextsAreWhole) {
  View v;
  const std::vector<kiv::Move> moves = gui_test::csaMoves({"+7776FU", "-3334FU"});
  errorOutput([&] { v.tab.quiescenceSearch(kiv::state::SimpleState(kiv::state::HIRATE), {moves.begin(), moves.end()}); });
  QuiescenceTree* tree = v.tab.quiescenceTree();
  v.tab.resize(1000, 520);
  v.tab.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(gui_test::cutColumns(*tree).empty());
  tree->topLevelItem(0)->setSelected(true);
  gui_test::expandAllNow(*tree);
  QCoreApplication::processEvents();
  const std::vector<int> cut = gui_test::cutColumns(*tree);
  EXPECT_TRUE(cut.empty()) << "column " << cut.front();
  v.tab.grab().save(QCoreApplication::applicationDirPath() + "/quiescence_tab.png");
}

TEST_F(QuiescenceView, DumpRecordDataShowsTheSelectedItemsQuiescenceRecord) {
  View v;
  errorOutput([&] { v.tab.quiescenceSearch(kiv::state::SimpleState(kiv::state::HIRATE), gui_test::csaMoves(GAME)); });
  QuiescenceTree* tree = v.tab.quiescenceTree();
  tree->showRecord();
  EXPECT_TRUE(v.told.empty());
  QuiescenceItem* root = v.item("ROOT");
  ASSERT_NE(root, nullptr);
  root->setSelected(true);
  tree->showRecord();
  ASSERT_EQ(v.told.size(), 1u);
  std::ostringstream expected;
  root->record()->qrecord.dump(expected);
  EXPECT_EQ(v.told[0], QStringLiteral("QuiescenceRecord Dump|") + QString::fromLatin1(expected.str()));
  EXPECT_TRUE(v.told[0].contains(QStringLiteral("QuiescenceRecord ")));
}

// Every position of a short record, each search replacing the last while
// the items of the last were opened: no item may outlive its table.
TEST_F(QuiescenceView, SteppingThroughARecord) {
  View v;
  const std::vector<kiv::Move> all = gui_test::csaMoves(GAME);
  for (size_t n = 0; n <= all.size(); ++n) {
    const kiv::stl::vector<kiv::Move> moves(all.begin(), all.begin() + n);
    const std::string err = errorOutput([&] {
      if (n % 2)
        v.tab.quiescenceSearchHalf(kiv::state::SimpleState(kiv::state::HIRATE), moves);
      else
        v.tab.quiescenceSearch(kiv::state::SimpleState(kiv::state::HIRATE), moves);
    });
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    QuiescenceTree* tree = v.tab.quiescenceTree();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    tree->topLevelItem(0)->setSelected(true);
    // Every other search replaces the tree while Expand All is still opening it.
    if (n % 2)
      tree->expandAll();
    else
      gui_test::expandAllNow(*tree);
    v.tab.toLastState();
    v.tab.backward();
  }
  EXPECT_TRUE(v.told.empty());
}

// The large tree of a real position: Expand All from ROOT keeps the window
// responsive (a timer runs between its slices) and Escape stops it.
TEST_F(QuiescenceView, ExpandAllOnALargeTreeStaysResponsiveAndEscapeStopsIt) {
  QFile positions(QStringLiteral(KIV_TEST_DATA "/checkmate/positions.txt"));
  ASSERT_TRUE(positions.open(QIODevice::ReadOnly));
  kiv::state::SimpleState position;
  kiv::record::usi::applyPosition(positions.readLine().trimmed().toStdString(), position);
  View v;
  errorOutput([&] { v.tab.quiescenceSearch(position, {}); });
  // The search fills its table: it says so, and the tree shows what it holds.
  v.told.clear();
  QuiescenceTree* tree = v.tab.quiescenceTree();
  QuiescenceItem* root = v.item("ROOT");
  ASSERT_NE(root, nullptr);
  v.tab.resize(1000, 520);
  v.tab.show();
  root->setSelected(true);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (++ticks == 5) QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  ticker.start(0);
  tree->expandAll();
  while (tree->expanding()) QCoreApplication::processEvents();
  EXPECT_GE(ticks, 5);
  // Stopped long before the item budget, which would be said.
  EXPECT_TRUE(v.told.empty()) << v.told.front().toStdString();
  EXPECT_TRUE(root->isExpanded());
  v.tab.grab().save(QCoreApplication::applicationDirPath() + "/quiescence_expand_stopped.png");
}

}  // namespace
