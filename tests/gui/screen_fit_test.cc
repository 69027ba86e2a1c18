// The windows on a small screen: the main window, its minimum and every
// dialog stay inside the screen's available area, frame included, and the
// tabs can be used there; on a large screen the window keeps 1000 by 600.
// Each screen is the offscreen platform's, in a process of its own.
#include "analysis/analysis_viewer.h"
#include "analysis/problem_analyzer.h"
#include "analysis/search_dialog.h"
#include "debug/eval_debug_dialog.h"
#include "debug/move_generator_dialog.h"
#include "debug/open_mid_ending_eval_debug.h"
#include "debug/piece_pair_dialog.h"
#include "main/main_window.h"
#include "main/viewer.h"
#include "network/network_client.h"
#include "network/network_viewer.h"
#include "record/kifu_file.h"
#include "tabs/kifu_viewer.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStatusBar>
#include <QtTest/QTest>

#include <sstream>
#include <string>

// Sizes in failure messages.
inline void PrintTo(const QSize& s, std::ostream* out) { *out << s.width() << "x" << s.height(); }

namespace {

// KIV_TEST_DATA has to be a string literal, since the path is formed by joining two adjacent
// literals at compile time.
const QString kRecord = QStringLiteral(KIV_TEST_DATA "/record/floodgate-2017.csa");

// Gives position and size as text, so QRect(0, 0, 1000, 600) reads "0,0 1000x600" in a failure
// message.
QString describe(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The area comes from the screen the widget is on, without the space the system keeps for itself,
// so it can be smaller than the screen's full geometry.
QRect available(QWidget* w) { return w->screen()->availableGeometry(); }

// The frame of a shown window around its client area.
QMargins frameOf(QWidget* w) {
  // QRect::right() is left + width - 1 for both rectangles, so the one pixel cancels in the
  // differences. A client from 10 to 1009 in a frame from 8 to 1011 gives 2 on the left and 2 on
  // the right.
  const QRect frame = w->frameGeometry(), client = w->geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

// The window, with its frame, lies inside the available area, and so
// would it at its minimum size.
void expectInsideTheScreen(QWidget* w, const char* what) {
  SCOPED_TRACE(what);
  const QRect room = available(w);
  // Edges may touch: a frame that fills the available area exactly still counts as inside.
  EXPECT_TRUE(room.contains(w->frameGeometry()))
      << describe(w->frameGeometry()).toStdString() << " outside " << describe(room).toStdString();
  const QMargins m = frameOf(w);
  // minimumSize() holds only what was set explicitly, while the hint comes from the layout. The
  // larger of each dimension is checked, so an unset 0x0 with a hint of 640x480 is judged as
  // 640x480.
  const QSize minimum = w->minimumSize().expandedTo(w->minimumSizeHint());
  // The minimum is a client size, so the frame is added before it is compared with the room.
  EXPECT_LE(minimum.width() + m.left() + m.right(), room.width()) << minimum.width();
  EXPECT_LE(minimum.height() + m.top() + m.bottom(), room.height()) << minimum.height();
}

// The widget is shown whole: nothing of it is cut by a scrolled or too small
// parent, and it lies on the screen.
void expectWhollyVisible(QWidget* w, const char* what) {
  SCOPED_TRACE(what);
  // This leaves only the helper, not the calling test, which goes on with its next check.
  ASSERT_TRUE(w->isVisible());
  // The visible region is in the widget's own coordinates and is clipped by its ancestors, so it
  // equals rect() only when no parent cuts the edges off.
  EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect())
      << describe(w->visibleRegion().boundingRect()).toStdString() << " of " << describe(w->rect()).toStdString();
  // Clipping by parents says nothing about the screen's edges, so the widget's rectangle is also
  // taken to global coordinates and compared with the available area.
  const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
  EXPECT_TRUE(available(w).contains(onScreen)) << describe(onScreen).toStdString();
}

// Handling one event can post others, such as a layout request that resizes a child with a layout
// of its own. A few passes let these follow-ups run; the call does not wait for timers that are
// not yet due.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Pictures go beside the test executable, after pending layout and paint work is done. Whether the
// file could be written does not affect the test.
void save(QWidget* w, const char* name) {
  settle();
  w->grab().save(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name));
}

// Accepts the search parameters with a one-second search whenever asked.
struct SearchAnswerer {
  // The timer lives and stops with this object, so the answerer must stay in scope for as long as
  // a dialog may come up.
  QTimer timer;
  SearchAnswerer() {
    // A modal dialog runs an event loop of its own in which timers still fire, so polling reaches
    // it while the code that opened it is waiting.
    QObject::connect(&timer, &QTimer::timeout, [] {
      // The cast gives null when no modal widget is open or when it is some other dialog, and that
      // tick then does nothing.
      if (auto* dialog = qobject_cast<SearchDialogImpl*>(QApplication::activeModalWidget())) {
        dialog->searchTimeBox->setValue(1);
        dialog->accept();
      }
    });
    timer.start(20);
  }
};

// Two problems on the even game, with a comment each.
struct Problems {
  // The directory and its files are deleted with this object, so it has to outlive the reading of
  // the problems.
  QTemporaryDir dir;
  Problems() {
    std::ostringstream position;
    // The position is written by the state's own stream operator and placed as text inside the
    // state element.
    position << kiv::state::SimpleState(kiv::state::HIRATE);
    for (const char* name : {"first.xml", "second.xml"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      if (!file.open(QIODevice::WriteOnly)) continue;
      file.write(("<problem><state>" + position.str() +
                  "</state><moves><moveSet><move good_move=\"1\">+7776FU</move></moveSet></moves>"
                  "<comment>Open the bishop's diagonal.</comment></problem>\n")
                     .c_str());
    }
  }
};

// Puts hooks in place of the directory choice and the messages, so that neither waits for a user
// and a message becomes a test failure. The hooks must be set before openProblemDirectory(), which
// needs a directory.
ProblemAnalyzer* addProblemTab(Viewer* viewer, const Problems& problems) {
  auto* tab = new ProblemAnalyzer(viewer);
  // Captured by reference: the caller's Problems must still exist whenever the tab asks for a
  // directory.
  tab->chooseDirectory = [&problems](const QString&) { return problems.dir.path(); };
  tab->tell = [](const QString& title, const QString& text) {
    ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
  };
  // The analysis tab inside has a message hook of its own, which would otherwise keep its former
  // behaviour.
  tab->analysisTab()->tell = tab->tell;
  EXPECT_TRUE(tab->openProblemDirectory());
  viewer->addTab(tab, QStringLiteral("Problem Analyze"));
  viewer->setCurrentWidget(tab);
  settle();
  return tab;
}

void expectProblemTabUsable(MainWindow& window, ProblemAnalyzer* tab, const char* when) {
  SCOPED_TRACE(when);
  expectInsideTheScreen(&window, "main window");
  for (const char* name : {"Search", "Next", "Prev", "Show Problem"}) {
    QPushButton* button = nullptr;
    // Buttons are found by their exact text, so renaming one in the tab leaves the pointer null
    // and fails the assertion below.
    for (QPushButton* b : tab->findChildren<QPushButton*>())
      if (b->text() == QString::fromLatin1(name)) button = b;
    ASSERT_NE(button, nullptr) << name;
    expectWhollyVisible(button, name);
  }
  expectWhollyVisible(window.statusBar(), "status bar");
}

// ---------------------------------------------------------------- 1000 by 600

TEST(ScreenOf1000x600, TheMainWindowAndItsTabsFit) {
  // The platform and its screen are fixed when the application starts, so the test counts only in
  // the child process that runOnScreen() starts with the right screen.
  if (!gui_test::inChild()) GTEST_SKIP() << "run by ScreenFit.On1000x600";
  // The hook is static and so is shared by the whole process. It is set before the window exists,
  // so that a warning during construction counts too.
  Viewer::setWarner([](QWidget*, const QString& title, const QString& text) {
    ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
  });
  // Without the screen asked for, the checks below would prove nothing.
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1000, 600));
  MainWindow window({QStringLiteral("kavrel"), QStringLiteral("-csa"), kRecord, QStringLiteral("30")});
  window.show();
  // The frame is known only once the window is really on the screen, and the margins below depend
  // on it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle();
  expectInsideTheScreen(&window, "opened");
  // As large as the screen allows, up to 1000 by 600.
  const QMargins m = frameOf(&window);
  const QRect room = available(&window);
  // With a room of 1000x600 and a frame of 2 pixels at the sides and bottom and 20 on top, the
  // expected client size is 996x578; without a frame it is the full 1000x600.
  EXPECT_EQ(window.size(), QSize(1000, 600).boundedTo(QSize(room.width() - m.left() - m.right(),
                                                          room.height() - m.top() - m.bottom())));
  // Kept to show that no later tab makes the window grow: a page with too large a minimum would
  // push it beyond this size.
  const QSize opened = window.size();

  Viewer* viewer = window.tabs();
  for (int i = 0; i < viewer->count(); ++i) {
    // Each page is brought to the front because hidden pages are not laid out for view.
    viewer->setCurrentIndex(i);
    settle();
    expectInsideTheScreen(&window, viewer->tabText(i).toUtf8().constData());
    expectWhollyVisible(window.statusBar(), "status bar");
  }
  viewer->setCurrentWidget(viewer->recordTab());
  settle();
  save(&window, "record_tab_1000x600.png");

  Problems problems;
  ProblemAnalyzer* tab = addProblemTab(viewer, problems);
  expectProblemTabUsable(window, tab, "a problem shown");
  EXPECT_EQ(window.size(), opened);
  // Started before analyzeOne(), so that a search dialog opened inside that call gets its answer.
  SearchAnswerer answerer;
  ASSERT_TRUE(tab->analyzeOne());
  settle();
  // The analysis now shares the tab with the problem, so the buttons are checked again with less
  // room.
  EXPECT_FALSE(tab->analysisTab()->isHidden());
  expectProblemTabUsable(window, tab, "after a search");
  EXPECT_EQ(window.size(), opened);
  save(&window, "problem_tab_1000x600.png");

  // Closes the current tab, which is the problem tab since addProblemTab() selected it.
  viewer->closeTab();
  settle();
  expectInsideTheScreen(&window, "the problem tab closed");
  EXPECT_EQ(window.size(), opened);
  Viewer::setWarner(nullptr);
}

// Moves that took an absurd time leave the network tab's commands in view.
TEST(ScreenOf1000x600, TheNetworkTabKeepsItsCommandsInViewWhateverTheMoves) {
  if (!gui_test::inChild()) GTEST_SKIP() << "run by ScreenFit.On1000x600";
  MainWindow window({QStringLiteral("kavrel")});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Viewer* viewer = window.tabs();
  auto* network = window.findChild<NetworkViewer*>();
  ASSERT_NE(network, nullptr);
  viewer->setCurrentWidget(network);
  // One absurd time for each side: 2147483647 is the largest 32-bit int, and 99999999999 does not
  // fit in one.
  for (const char* move : {"+7776FU,T1", "-8384FU,T1", "+2726FU,T1", "-8485FU,T2147483647", "+2625FU,T99999999999"})
    network->receive_last_move(QString::fromLatin1(move));
  ASSERT_EQ(network->moveNumber(), 5);
  settle();
  expectInsideTheScreen(&window, "network tab");
  NetworkClient* client = network->networkClient();
  expectWhollyVisible(client->monitorCheckBox(), "MONITOR");
  expectWhollyVisible(client->openCloseButton(), "OPEN");
  ASSERT_NE(viewer->cornerWidget(), nullptr);
  expectWhollyVisible(viewer->cornerWidget(), "the tab's close button");
  save(&window, "network_tab_1000x600.png");
}

// Every dialog opens inside the screen with its OK button in view; what is
// larger than the screen scrolls.
TEST(ScreenOf1000x600, DialogsFit) {
  if (!gui_test::inChild()) GTEST_SKIP() << "run by ScreenFit.On1000x600";
  MainWindow window({QStringLiteral("kavrel"), QStringLiteral("-csa"), kRecord, QStringLiteral("60")});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Viewer* viewer = window.tabs();
  struct Case {
    const char* name;
    void (Viewer::*open)();
  } cases[] = {
      {"Show PiecePair Dialog", &Viewer::piecePairDialog},
      {"Show Generated Moves Dialog", &Viewer::moveGenerateDialog},
      {"Analyze Evaluation Function (Progress)", &Viewer::evalDebug},
      {"Analyze Evaluation Function (Test)", &Viewer::testEvalDebug},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    viewer->setCurrentWidget(viewer->recordTab());
    // The functions that open the dialogs return nothing, so the new dialog is found by comparing
    // the top-level widgets before and after the call.
    const QWidgetList before = QApplication::topLevelWidgets();
    (viewer->*c.open)();
    settle();
    QDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!before.contains(w) && w->isVisible()) dialog = qobject_cast<QDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    expectInsideTheScreen(dialog, c.name);
    QPushButton* ok = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("&OK")) ok = b;
    ASSERT_NE(ok, nullptr);
    expectWhollyVisible(ok, "its OK button");
    if (qobject_cast<PiecePairDialog*>(dialog)) save(dialog, "piece_pair_dialog_1000x600.png");
    if (qobject_cast<MoveGeneratorDialog*>(dialog)) save(dialog, "generated_moves_dialog_1000x600.png");
    // Closed before the next case, so that only one of these dialogs is on the screen at a time.
    dialog->close();
  }
}

// ---------------------------------------------------------------- large screen

TEST(ScreenOf1600x1000, TheMainWindowKeeps1000x600) {
  if (!gui_test::inChild()) GTEST_SKIP() << "run by ScreenFit.On1600x1000";
  MainWindow window({QStringLiteral("kavrel")});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle();
  // Here there is room to spare, so the size must be exact, and adding a problem tab must not
  // change it.
  EXPECT_EQ(window.size(), QSize(1000, 600));
  expectInsideTheScreen(&window, "opened");
  Problems problems;
  addProblemTab(window.tabs(), problems);
  EXPECT_EQ(window.size(), QSize(1000, 600));
}

// ---------------------------------------------------------------- the runs

void runOnScreen(int width, int height, const char* filter) {
  // Declared before the child and so destroyed after it: the directory used for the screen's
  // settings lasts as long as the process.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  gui_test::Child child(QString::fromLatin1(filter),
                        {{QStringLiteral("QT_QPA_PLATFORM"), gui_test::offscreenScreen(dir, width, height)}});
  // The limit is two minutes in milliseconds. The child's output is attached because its own
  // failures are reported in that process.
  ASSERT_TRUE(child.waitForEnd(120000)) << child.output().toStdString();
  EXPECT_TRUE(child.passed()) << child.output().toStdString();
}

// The filter matches only the ScreenOf tests, so the child does not run this test again and start
// further children.
TEST(ScreenFit, On1000x600) { runOnScreen(1000, 600, "ScreenOf1000x600.*"); }

TEST(ScreenFit, On1600x1000) { runOnScreen(1600, 1000, "ScreenOf1600x1000.*"); }

}  // namespace
