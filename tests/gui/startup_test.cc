// The viewer as the program starts it, with no argument: the record tab is
// the even game in every command. And every tab reports the position its
// board shows: its starting position and moves lead there.
#include "analysis/analysis_viewer.h"
#include "analysis/checkmate_viewer.h"
#include "analysis/problem_analyzer.h"
#include "analysis/quiescence_viewer.h"
#include "analysis/search_dialog.h"
#include "analysis/search_move_tree.h"
#include "debug/move_generator_dialog.h"
#include "main/main_window.h"
#include "main/viewer.h"
#include "network/network_viewer.h"
#include "record/csa_record.h"
#include "record/usi.h"
#include "tabs/kifu_viewer.h"
#include "gui_test_util.h"
#include "support/even_game.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtTest/QTest>

#include <exception>
#include <string>
#include <vector>

namespace {

using kiv::test::EVEN_GAME_ROWS;

// The even game, as a person writes it down in CSA.
const std::string EVEN_GAME = EVEN_GAME_ROWS + "+\n";

// A position read from a CSA text, moves and all, by the record reader.
kiv::state::SimpleState csaPosition(const std::string& text) {
  const kiv::record::csa::CsaText csa(text);
  kiv::state::SimpleState state(csa.initialEffectState());
  std::vector<kiv::Move> moves;
  std::vector<int> times;
  csa.record().collectMainLineMoves(moves, times);
  for (kiv::Move m : moves) state.makeMove(m);
  return state;
}

std::string clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

std::string readAll(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return "(cannot open)";
  return f.readAll().toStdString();
}

// The entry of a menu of the window's menu bar, by their texts.
QAction* entry(MainWindow& window, const char* menu, const char* text) {
  for (QAction* m : window.menuBar()->actions())
    if (m->text() == QLatin1String(menu) && m->menu())
      for (QAction* a : m->menu()->actions())
        if (a->text() == QLatin1String(text)) return a;
  ADD_FAILURE() << menu << " > " << text << " not found";
  return nullptr;
}

void trigger(MainWindow& window, const char* menu, const char* text) {
  if (QAction* a = entry(window, menu, text)) a->trigger();
}

// Answers the search dialog with a short search and closes every message
// box, keeping its title and text.
struct Modals {
  QTimer timer;
  std::vector<std::string> boxes;
  Modals() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* d = qobject_cast<SearchDialogImpl*>(modal)) {
        d->depthLimitBox->setValue(400);
        d->initialDepthLimitBox->setValue(200);
        d->deepningStepBox->setValue(200);
        d->nodeLimitBox->setValue(20000);
        d->searchTimeBox->setValue(60);
        d->okButton->click();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes.push_back((box->windowTitle() + "|" + box->text()).toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    timer.start(20);
  }
  std::string said() const {
    std::string all;
    for (const std::string& b : boxes) all += b + "\n";
    return all;
  }
};

// The page's starting position with its moves played on it: what its
// board must show. A move that does not fit gives an empty board.
kiv::state::SimpleState replayed(TabChild& tab, size_t* count = nullptr) {
  kiv::stl::vector<kiv::Move> moves;
  kiv::state::SimpleState state = tab.getStateAndMovesToCurrent(moves);
  if (count) *count = moves.size();
  try {
    for (kiv::Move m : moves) state.makeMove(m);
  } catch (const std::exception&) {
    return kiv::state::SimpleState();
  }
  return state;
}

// The tab holds what it shows: its moves lead to its board's position, and
// its move number counts them.
void expectHoldsWhatItShows(TabChild& tab, size_t moves) {
  size_t count = 0;
  EXPECT_EQ(replayed(tab, &count), tab.getState());
  EXPECT_EQ(count, moves);
  EXPECT_EQ(tab.moveNumber(), static_cast<int>(moves));
}

void drag(kavrel::gui::Board* board, int fromX, int fromY, int toX, int toY) {
  QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, gui_test::centre(fromX, fromY));
  QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, gui_test::centre(toX, toY));
}

class StartUp : public testing::Test {
 protected:
  QTemporaryDir dir;
  std::vector<std::string> warnings;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Viewer::setWarner([this](QWidget*, const QString& title, const QString& text) {
      warnings.push_back((title + ": " + text).toStdString());
    });
  }
  void TearDown() override {
    Viewer::setWarner(nullptr);
    Viewer::setSaveFileAsker(nullptr);
  }
};

// The window as gui/main builds it from a command line of the program name
// alone; each command of the menus works on the even game the board shows.
TEST_F(StartUp, EveryCommandWorksOnTheEvenGameTheBoardShows) {
  std::string program = "kavrel";
  char* argv[] = {program.data(), nullptr};
  MainWindow window(MainWindow::commandLine(1, argv));
  window.show();
  Viewer* viewer = window.tabs();
  KifuViewer* tab = viewer->recordTab();
  ASSERT_EQ(viewer->currentTab(), tab);
  const kiv::state::SimpleState even = csaPosition(EVEN_GAME);
  EXPECT_EQ(tab->getState(), even);
  Modals modals;

  trigger(window, "&Edit", "&Copy");
  EXPECT_EQ(clipboard(), EVEN_GAME);
  trigger(window, "&Edit", "Copy &Board and Moves");
  EXPECT_EQ(clipboard(), EVEN_GAME);

  const QString saved = dir.filePath("moves.csa"), exported = dir.filePath("export.csa");
  Viewer::setSaveFileAsker([&](QWidget*) { return saved; });
  trigger(window, "&File", "Save &Moves To Now");
  EXPECT_EQ(readAll(saved), EVEN_GAME);
  Viewer::setSaveFileAsker([&](QWidget*) { return exported; });
  trigger(window, "&File", "&Export");
  EXPECT_EQ(readAll(exported), EVEN_GAME);

  trigger(window, "&File", "View In New &Tab");
  auto* copy = qobject_cast<KifuViewer*>(viewer->currentWidget());
  ASSERT_TRUE(copy && copy != tab);
  EXPECT_EQ(copy->getState(), even);
  EXPECT_EQ(replayed(*copy), even);
  viewer->closeTab();
  viewer->setCurrentWidget(tab);

  trigger(window, "&Analysis", "&Analyze");
  auto* analysis = qobject_cast<AnalysisViewer*>(viewer->currentWidget());
  ASSERT_NE(analysis, nullptr) << modals.said();
  EXPECT_EQ(analysis->getState(), even);
  EXPECT_NE(analysis->rootRecord, nullptr);
  // The search tree's first moves are moves of the even game.
  const kiv::state::NumEffectState evenEffects(even);
  EXPECT_GT(analysis->searchTree()->topLevelItemCount(), 0);
  for (int i = 0; i < analysis->searchTree()->topLevelItemCount(); ++i) {
    auto* item = dynamic_cast<MoveTreeItem*>(analysis->searchTree()->topLevelItem(i));
    ASSERT_NE(item, nullptr);
    if (item->move.isNormal()) {
      EXPECT_TRUE(gui_test::isLegal(evenEffects, item->move)) << i;
    }
  }
  EXPECT_TRUE(modals.boxes.empty()) << modals.said();
  modals.boxes.clear();
  viewer->setCurrentWidget(tab);

  // No mate in the even game: the verdict is said, on the even game's board.
  trigger(window, "&Analysis", "&Checkmate Search");
  ASSERT_EQ(modals.boxes.size(), 1u) << modals.said();
  EXPECT_EQ(modals.boxes[0].rfind("Checkmate State|No Checkmate", 0), 0u) << modals.said();
  auto* checkmate = qobject_cast<CheckmateViewer*>(viewer->widget(1));
  ASSERT_NE(checkmate, nullptr);
  EXPECT_EQ(checkmate->getState(), even);
  modals.boxes.clear();
  viewer->setCurrentWidget(tab);

  for (const char* command : {"&Quiescence Search", "Q&uiescence Search Half Depth"}) {
    SCOPED_TRACE(command);
    trigger(window, "&Analysis", command);
    auto* quiescence = qobject_cast<QuiescenceViewer*>(viewer->currentWidget());
    ASSERT_NE(quiescence, nullptr);
    EXPECT_EQ(quiescence->getState(), even);
    EXPECT_EQ(quiescence->quiescenceTree()->rootState(), even);
    EXPECT_TRUE(modals.boxes.empty()) << modals.said();
    viewer->setCurrentWidget(tab);
  }

  // 7g7f and 3c3d played on the board, then taken back one by one.
  drag(tab->boardWidget(), 7, 7, 7, 6);
  drag(tab->boardWidget(), 3, 3, 3, 4);
  const kiv::state::SimpleState afterBoth = csaPosition(EVEN_GAME + "+7776FU\n-3334FU\n");
  EXPECT_EQ(tab->getState(), afterBoth);
  trigger(window, "&Edit", "Copy &Board and Moves");
  EXPECT_EQ(clipboard(), EVEN_GAME + "+7776FU\n-3334FU\n");
  EXPECT_EQ(replayed(*tab), afterBoth);
  trigger(window, "&Go", "&Backward");
  EXPECT_EQ(tab->getState(), csaPosition(EVEN_GAME + "+7776FU\n"));
  EXPECT_EQ(replayed(*tab), tab->getState());
  QCoreApplication::processEvents();
  window.grab().save(QCoreApplication::applicationDirPath() + "/startup_after_backward.png");
  // Forward has no record move to go to: the variation stays.
  trigger(window, "&Go", "&Forward");
  EXPECT_EQ(tab->getState(), csaPosition(EVEN_GAME + "+7776FU\n"));
  trigger(window, "&Go", "&Backward");
  EXPECT_EQ(tab->getState(), even);
  trigger(window, "&Go", "&Backward");
  EXPECT_EQ(tab->getState(), even);
  EXPECT_EQ(replayed(*tab), even);
  trigger(window, "&Go", "&Last");
  EXPECT_EQ(tab->getState(), even);
  EXPECT_TRUE(modals.boxes.empty()) << modals.said();
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// ------------------------------------------------------------ every board tab

kiv::state::SimpleState fromSfen(const char* sfen) {
  kiv::state::SimpleState s;
  kiv::record::usi::applyPosition(std::string("sfen ") + sfen, s);
  return s;
}

// A list tab's Initial State shows its kept position and holds it too: no
// move of the item selected before, no move counted.
TEST(ShownAndHeld, AListTabAtItsInitialStateHoldsWhatItShows) {
  // BLACK mates at once with the gold dropped on 5b, the other gold behind it.
  const kiv::state::SimpleState mate = fromSfen("4k4/9/4G4/9/9/9/9/9/4K4 b G 1");
  CheckmateViewer tab;
  tab.checkTree()->tell = [](const QString&, const QString&) {};
  tab.checkTree()->ask = [](const QString&, const QString&) { return false; };
  ASSERT_TRUE(tab.analyze(mate, 100000, false));
  tab.forward();
  expectHoldsWhatItShows(tab, 1);
  tab.toInitialState();
  EXPECT_EQ(tab.getState(), mate);
  expectHoldsWhatItShows(tab, 0);
  // Forward goes from there to the first move again.
  tab.forward();
  EXPECT_NE(tab.getState(), mate);
  expectHoldsWhatItShows(tab, 1);
}

// The Network tab's Initial State and a new board text: the tab holds the
// position it shows, and forward goes on from there.
TEST(ShownAndHeld, TheNetworkTabHoldsWhatItShows) {
  NetworkViewer tab;
  for (const char* m : {"+7776FU,T1", "-3334FU,T1", "+8822UM,T1"}) tab.receive_last_move(QString::fromLatin1(m));
  tab.backward();
  tab.backward();
  ASSERT_EQ(tab.getState(), gui_test::afterMoves({"+7776FU"}));
  tab.toInitialState();
  EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE));
  expectHoldsWhatItShows(tab, 0);
  tab.forward();
  EXPECT_EQ(tab.getState(), gui_test::afterMoves({"+7776FU"}));
  expectHoldsWhatItShows(tab, 1);
  // A board with moves of its own, while the third move was shown.
  tab.toLastState();
  tab.receive_board(QStringLiteral("'ID g\nN+a\nN-b\nPI\n+\n+2726FU,T1\n-8384FU,T1\n'LAST "));
  EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE));
  expectHoldsWhatItShows(tab, 0);
  tab.forward();
  EXPECT_EQ(tab.getState(), gui_test::afterMoves({"+2726FU"}));
  expectHoldsWhatItShows(tab, 1);
}

// A problem shown before any search: the status bar's side to move and move
// number, and the generated moves, are those of the problem on the board.
TEST(ShownAndHeld, TheProblemTabAnswersForTheProblemItShows) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    QFile f(dir.filePath("white.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("<problem><state>" + EVEN_GAME_ROWS +
             "-\n</state><moves><move good_move=\"1\">-3334FU</move></moves><comment>WHITE to move</comment></problem>\n")
                .c_str());
  }
  const kiv::state::SimpleState shown = csaPosition(EVEN_GAME_ROWS + "-\n");
  ASSERT_EQ(shown.turn(), kiv::WHITE);
  ProblemAnalyzer tab;
  tab.chooseDirectory = [&](const QString&) { return dir.path(); };
  ASSERT_TRUE(tab.openProblemDirectory());
  ASSERT_EQ(tab.getState(), shown);
  EXPECT_EQ(tab.turn(), kiv::WHITE);
  expectHoldsWhatItShows(tab, 0);
  auto* dialog = qobject_cast<MoveGeneratorDialog*>(tab.moveGenerateDialog());
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->model(), nullptr) << dialog->message()->text().toStdString();
  ASSERT_FALSE(dialog->model()->rows().isEmpty());
  const kiv::state::NumEffectState effects(shown);
  for (const MoveOrderModel::Row& row : dialog->model()->rows()) {
    EXPECT_EQ(row.move.player(), kiv::WHITE) << kiv::record::csa::toText(row.move);
    EXPECT_TRUE(gui_test::isLegal(effects, row.move)) << kiv::record::csa::toText(row.move);
  }
  dialog->close();
}

}  // namespace
