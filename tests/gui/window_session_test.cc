// The program as a person uses it: records written by other programs opened
// by name, stepped through in the main window, the move list's columns, the
// menus and their shortcuts.
#include "analysis/dual_evaluation_graph.h"
#include "analysis/kifu_analyzer.h"
#include "gui_test_util.h"
#include "main/main_window.h"
#include "main/status_labels.h"
#include "main/viewer.h"
#include "record/kifu_file.h"
#include "tabs/kifu_viewer.h"
#include "tabs/move_list.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <QtTest/QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

QString fixture(const char* name) { return QStringLiteral(KIV_TEST_DATA "/gui/") + QString::fromLatin1(name); }

class WindowSessionTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  std::vector<QString> warnings;

  WindowSessionTest() {
    Viewer::setWarner([this](QWidget*, const QString& title, const QString& text) { warnings.push_back(title + ": " + text); });
  }
  ~WindowSessionTest() override { Viewer::setWarner(nullptr); }

  // A copy of a fixture under another name in the temporary directory.
  QString copy(const char* from, const char* to) {
    const QString name = dir.path() + "/" + QString::fromLatin1(to);
    QFile::remove(name);
    EXPECT_TRUE(QFile::copy(fixture(from), name));
    return name;
  }
};

struct RecordCase {
  const char* fixture;
  const char* name;  // as the person's file is called
  int moves;
  const char* black;
};

// Each record opens by its name, without a warning, and steps to its end and
// back; the shown position always answers the shown move number.
TEST_F(WindowSessionTest, RecordsOfOtherProgramsOpenAndStep) {
  const RecordCase cases[] = {
      {"game.csa", "tournament.csa", 52, "A.I. AN shogi ver.1"},
      {"server.csa", "server.csa", 24, "Titanda_L"},
      {"game.kif", "export-sjis.kif", -1, "KifuwarabeW31B22"},
      {"game.kifu", "export-utf8.kifu", 52, "AI_AN_shogi_ver1"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindow window({"kavrel"});
    Viewer* viewer = window.tabs();
    viewer->openFileNamed(copy(c.fixture, c.name));
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.front().toStdString());
    KifuViewer* tab = viewer->recordTab();
    const int n = tab->moves()->size();
    if (c.moves >= 0) {
      EXPECT_EQ(n, c.moves);
    } else {
      EXPECT_GT(n, 100);
    }
    EXPECT_EQ(window.fileName()->text(), QString::fromLatin1(c.name));
    const kiv::state::SimpleState start = tab->getState();
    ASSERT_GE(tab->infos()->count(), 2);
    EXPECT_EQ(tab->infos()->item(0)->text(), QString::fromUtf8("先手: ") + QString::fromUtf8(c.black));

    for (int i = 1; i <= n; ++i) {
      viewer->forward();
      ASSERT_EQ(window.moveNumber()->text(), QString::fromUtf8(" %1手 ").arg(i));
    }
    const kiv::state::SimpleState last = tab->getState();
    viewer->forward();  // past the end: nothing
    EXPECT_EQ(tab->moveNumber(), n);
    viewer->toInitialState();
    EXPECT_EQ(window.moveNumber()->text(), QString::fromUtf8(" 0手 "));
    viewer->toLastState();
    EXPECT_TRUE(tab->getState() == last);
    for (int i = n - 1; i >= 0; --i) viewer->backward();
    EXPECT_TRUE(tab->getState() == start);
    warnings.clear();
  }
}

// The same game written by two programs in two notations reads as the same
// moves.
TEST_F(WindowSessionTest, OneGameInCsaAndInUtf8KakinokiReadsTheSame) {
  CsaFile csa(fixture("game.csa"));
  KakinokiFile kifu(fixture("game.kifu"));
  ASSERT_TRUE(csa.load());
  ASSERT_TRUE(kifu.load());
  EXPECT_EQ(csa.moves(), kifu.moves());
  EXPECT_EQ(kifu.playerName(kiv::WHITE), QString::fromUtf8("Kifuwarabe"));
}

// A person's ".kifu" file (chosen under "All Files") opens as a Kakinoki
// record, and "Open Next" walks to the next one.
TEST_F(WindowSessionTest, Utf8KakinokiFilesOpenAndAreWalked) {
  const QStringList filters = Viewer::openFilters();
  ASSERT_EQ(filters.size(), 4);
  EXPECT_EQ(filters[0], "Kisen (*.kpf *.kif)");
  EXPECT_EQ(filters[1], "CSA (*.csa)");
  EXPECT_EQ(filters[2], "Kakinoki (*.kif)");
  EXPECT_EQ(filters[3], "Shogi files (*.csa *.kpf *.kif *.ki2)");

  const QString a = copy("game.kifu", "a.kifu");
  copy("game.kif", "a2.kif");
  const QString b = copy("game.kifu", "b.kifu");
  Viewer viewer;
  viewer.openFileNamed(a);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(viewer.recordTab()->moves()->size(), 52);
  viewer.nextFile();
  EXPECT_EQ(viewer.recordTab()->getFilename(), b);
  EXPECT_EQ(viewer.recordTab()->moves()->size(), 52);
  viewer.nextFile();  // the last one: stays
  EXPECT_EQ(viewer.recordTab()->getFilename(), b);
  viewer.prevFile();
  EXPECT_EQ(viewer.recordTab()->getFilename(), a);
  // The Shift_JIS walk keeps to ".kif" files.
  KakinokiFile sjis(dir.path() + "/a2.kif");
  EXPECT_EQ(sjis.nextFile(), nullptr);
  EXPECT_TRUE(warnings.empty());
}

// Cut records never crash the window: they load what they hold or are
// reported.
TEST_F(WindowSessionTest, TruncatedRecordsLoadOrAreReported) {
  for (const char* name : {"game.csa", "server.csa", "game.kif", "game.kifu"}) {
    QFile in(fixture(name));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString suffix = QString::fromLatin1(name).section('.', -1);
    Viewer viewer;
    for (int cut = 1; cut < 12; ++cut) {
      const QString out = dir.path() + "/cut." + suffix;
      QFile f(out);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(bytes.left(bytes.size() * cut / 12 + cut));
      f.close();
      const size_t before = warnings.size();
      viewer.openFileNamed(out);
      if (warnings.size() == before) {
        EXPECT_GE(viewer.recordTab()->moves()->size(), 0);
      } else {
        EXPECT_TRUE(warnings.back().contains("cut." + suffix)) << warnings.back().toStdString();
      }
      viewer.toLastState();
      viewer.toInitialState();
    }
  }
}

// In the window as it opens, every line of the move list is shown whole,
// and the column after moves of usual length lines up.
TEST_F(WindowSessionTest, MoveListColumnsAreReadable) {
  struct Case {
    const char* option;
    const char* fixture;
  };
  for (const Case& c : {Case{"-csa", "server.csa"}, Case{"-kif", "game.kif"}}) {
    SCOPED_TRACE(c.fixture);
    MainWindow window({"kavrel", c.option, copy(c.fixture, c.fixture)});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MoveList* list = window.tabs()->recordTab()->moves();
    ASSERT_GT(list->count(), 20);
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    const QFontMetrics metrics(list->font());
    int column = -1;
    for (int i = 0; i < list->count(); ++i) {
      const QString text = list->item(i)->text();
      SCOPED_TRACE(text.toStdString());
      EXPECT_LE(list->sizeHintForIndex(list->model()->index(i, 0)).width(), list->viewport()->width());
      // Number and two blanks, then a move padded with ideographic spaces
      // to seven full-width characters; the time and the mark follow.
      ASSERT_GE(text.size(), 5 + 7);
      if (text[5 + 6] != QChar(0x3000)) continue;
      const int x = metrics.horizontalAdvance(text.left(5 + 7));
      if (column < 0) column = x;
      EXPECT_EQ(x, column);
    }
    EXPECT_GE(column, 0);
  }
}

struct Entry {
  const char* text;
  const char* shortcut;
  bool checkable;
};

// The menus, their entries in order, their shortcuts and the toolbar.
TEST_F(WindowSessionTest, MenusAndToolbarAsAPersonSeesThem) {
  const std::vector<std::pair<const char*, std::vector<Entry>>> expected = {
      {"&File",
       {{"&Open", "Ctrl+O", false},
        {"Open &Next", "", false},
        {"Open &Previous", "", false},
        {"Open &Url", "Ctrl+U", false},
        {"&Hirate", "", false},
        {"Open Network &Connection", "", false},
        {"&View", "", false},
        {"View In New &Tab", "", false},
        {"&Watch File", "", true},
        {"Save &Moves To Now", "", false},
        {"&Export", "", false},
        {"&Quit", "Ctrl+Q", false}}},
      {"&Edit", {{"&Copy", "Ctrl+C", false}, {"Copy &Board and Moves", "", false}, {"Edit B&oard", "", false}}},
      {"&Go",
       {{"&Initial State", "", false},
        {"&Forward", "Ctrl+F", false},
        {"&Backward", "Ctrl+B", false},
        {"&Last", "", false}}},
      {"&Analysis",
       {{"&Analyze", "", false},
        {"Analyze In New &Tab", "", false},
        {"Analy&ze Problems", "", false},
        {"&Checkmate Search", "", false},
        {"C&heckmate Search (alt)", "", false},
        {"&Quiescence Search", "", false},
        {"Q&uiescence Search Half Depth", "", false},
        {"Show &PiecePair Dialog", "", false},
        {"Show Generated &Moves Dialog", "", false},
        {"Analyze &Kifu", "", false},
        {"Analyze &Evaluation Function (Progress)", "", false},
        {"Analyze Evaluation Function (Test)", "", false}}},
      {"&View", {{"&Flip View", "", true}, {"Show &Effect", "", true}, {"Evaluation Graph", "", false}}},
  };
  MainWindow window({"kavrel"});
  const QList<QAction*> menus = window.menuBar()->actions();
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
  for (size_t m = 0; m < expected.size(); ++m) {
    SCOPED_TRACE(expected[m].first);
    EXPECT_EQ(menus[m]->text(), QString::fromLatin1(expected[m].first));
    ASSERT_TRUE(menus[m]->menu());
    const QList<QAction*> entries = menus[m]->menu()->actions();
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(expected[m].second.size()));
    for (size_t e = 0; e < expected[m].second.size(); ++e) {
      const Entry& want = expected[m].second[e];
      QAction* entry = entries[static_cast<qsizetype>(e)];
      EXPECT_EQ(entry->text(), QString::fromLatin1(want.text));
      EXPECT_EQ(entry->shortcut().toString(), QString::fromLatin1(want.shortcut)) << want.text;
      EXPECT_EQ(entry->isCheckable(), want.checkable) << want.text;
      EXPECT_FALSE(entry->isSeparator());
      EXPECT_FALSE(entry->isCheckable() && entry->isChecked()) << want.text;
    }
  }
  const QList<QToolBar*> bars = window.findChildren<QToolBar*>();
  ASSERT_EQ(bars.size(), 1);
  EXPECT_EQ(bars[0]->windowTitle(), "Go");
  const QList<QAction*> tools = bars[0]->actions();
  ASSERT_EQ(tools.size(), 4);
  const char* const order[] = {"&Initial State", "&Backward", "&Forward", "&Last"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tools[i]->text(), QString::fromLatin1(order[i]));
    EXPECT_TRUE(tools[i]->shortcut().isEmpty());
    EXPECT_FALSE(tools[i]->icon().isNull());
  }
}

// Ctrl+F and Ctrl+B step the record; the toolbar's buttons do too.
TEST_F(WindowSessionTest, ShortcutsAndToolbarStepTheRecord) {
  MainWindow window({"kavrel", "-csa", copy("game.csa", "game.csa")});
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(window.moveNumber()->text(), QString::fromUtf8(" 2手 "));
  QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(window.moveNumber()->text(), QString::fromUtf8(" 1手 "));
  const QList<QAction*> tools = window.findChildren<QToolBar*>().front()->actions();
  tools[3]->trigger();
  EXPECT_EQ(window.moveNumber()->text(), QString::fromUtf8(" 52手 "));
  tools[0]->trigger();
  EXPECT_EQ(window.moveNumber()->text(), QString::fromUtf8(" 0手 "));
}

// Quit is the application's: Ctrl+Q in any of the viewer's windows that is
// not modal ends the program, here in the evaluation graph that a record
// with evaluations opens and in the record analyser while it analyses.
TEST_F(WindowSessionTest, CtrlQQuitsFromTheGraphAndTheAnalyser) {
  struct Case {
    const char* window;
    bool analyse;
    std::function<QWidget*()> find;
  };
  const Case cases[] = {
      {"the evaluation graph", false,
       [] {
         for (QWidget* w : QApplication::topLevelWidgets())
           if (w->isVisible() && qobject_cast<DualEvaluationDialog*>(w)) return w;
         return static_cast<QWidget*>(nullptr);
       }},
      {"the record analyser", true,
       [] {
         for (QWidget* w : QApplication::topLevelWidgets())
           if (auto* a = dynamic_cast<KifuAnalyzer*>(w); a && a->isAnalyzing() && a->list()->topLevelItemCount() > 0)
             return w;
         return static_cast<QWidget*>(nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    MainWindow window({"kavrel", "-csa", QStringLiteral(KIV_TEST_DATA "/record/floodgate-2017.csa")});
    window.show();
    if (c.analyse) QTimer::singleShot(0, window.tabs(), &Viewer::kifuAnalyze);
    QPointer<QWidget> pressed;
    const gui_test::WhenReady press([&] { return (pressed = c.find()) != nullptr; },
                                    [&] {
                                      QApplication::setActiveWindow(pressed);
                                      EXPECT_TRUE(QTest::qWaitForWindowActive(pressed));
                                      QTest::keyClick(pressed, Qt::Key_Q, Qt::ControlModifier);
                                    });
    const gui_test::LoopEnd end = gui_test::runEventLoop(60000);
    EXPECT_FALSE(press.pending());
    EXPECT_EQ(end.code, 0);
    EXPECT_LT(end.milliseconds, 30000);
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->isVisible()) << w->metaObject()->className() << " outlives Quit";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// What the command line opens for the person comes above the main window
// once that is up, although it was opened before: the evaluation graph of
// a record that carries evaluations becomes the active window, and the
// message box about a record that cannot be read waits for the main
// window and then comes up over it.
TEST_F(WindowSessionTest, WhatTheCommandLineOpensComesAboveTheMainWindow) {
  {
    MainWindow window({"kavrel", "-csa", QStringLiteral(KIV_TEST_DATA "/record/floodgate-2017.csa"), "40"});
    QWidget* graph = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<DualEvaluationDialog*>(w)) graph = w;
    ASSERT_NE(graph, nullptr);
    window.show();
    EXPECT_TRUE(gui_test::waitFor([&] { return QApplication::activeWindow() == graph; }, 60000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "no window");
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), graph);
  }
  Viewer::setWarner(nullptr);
  QString shown;
  bool mainWindowUp = false, boxActive = false;
  const gui_test::WhenReady answer([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                                   [&] {
                                     auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                     shown = box->text();
                                     boxActive = gui_test::waitFor([&] { return QApplication::activeWindow() == box; }, 60000);
                                     for (QWidget* w : QApplication::topLevelWidgets())
                                       if (qobject_cast<MainWindow*>(w)) mainWindowUp = w->isVisible();
                                     box->accept();
                                   });
  MainWindow window({"kavrel", "-csa", fixture("bad_move.csa")});
  window.show();
  EXPECT_TRUE(gui_test::waitFor([&] { return !answer.pending(); }, 60000));
  EXPECT_TRUE(shown.contains("bad_move.csa")) << shown.toStdString();
  EXPECT_TRUE(mainWindowUp);
  EXPECT_TRUE(boxActive);
}

}  // namespace
