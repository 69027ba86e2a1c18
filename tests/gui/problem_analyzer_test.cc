// The problem tab over a directory of problem files the test writes from
// the shared mates in one: browsing, searching with the parameters asked
// once, "Analyze All" and its HTML report.
#include "core/csa_text.h"
#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "search/simple_hash_record.h"
#include "state/num_effect_state.h"

#include "analysis/analysis_viewer.h"
#include "analysis/problem_analyzer.h"
#include "analysis/problem_item.h"
#include "analysis/search_dialog.h"
#include "board/board.h"
#include "board/move_text.h"
#include "main/main_window.h"
#include "main/termination.h"
#include "main/viewer.h"
#include "support/file_size_limit.h"

#include "child_process.h"
#include "gui_test_util.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

kiv::state::SimpleState fromSfen(const std::string& sfen) {
  kiv::state::SimpleState s;
  kiv::record::usi::applyPosition("sfen " + sfen, s);
  return s;
}

// The moves that mate at once, found by trying every legal move.
std::vector<kiv::Move> matingMoves(const kiv::state::SimpleState& position) {
  const kiv::state::NumEffectState s(position);
  kiv::MoveVector moves;
  kiv::move_generator::listLegalMoves(s, moves);
  std::vector<kiv::Move> out;
  for (kiv::Move m : moves) {
    kiv::state::NumEffectState after(s);
    after.makeMove(m);
    kiv::MoveVector replies;
    kiv::move_generator::listLegalMoves(after, replies);
    if (after.inCheck() && replies.empty()) out.push_back(m);
  }
  return out;
}

// Mates in one of tests/data/checkmate/problems.jsonl: two with both kings
// on the board, one in the tsume style without the attacker's king.
const char* const kMate1 = "l1k1g+P1+P1/rs5+R1/bpnG1+P3/3S5/p5P2/1PPS2K2/PS7/4+l2+l1/5+l2g b 3N5Pg4p 1";
const char* const kMate2 = "9/4+R3l/6k2/4p3p/3n1pPp1/P1G2P3/S1P3SPN/LBG2G2L/1NSK3N1 b RGSL9P 1";
const char* const kTsume = "4k1G2/2l6/9/4l1+B2/9/9/9/9/9 b 2G2L2rbg4s4n18p 1";

// A problem file whose expected moves are every mate of the position, each
// marked with attribute.
std::string matesProblem(const kiv::state::SimpleState& position, const char* attribute, const char* comment) {
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<problem>\n<state>" << position << "</state>\n<moves><moveSet>";
  for (kiv::Move m : matingMoves(position))
    xml << "<move " << attribute << "=\"1\">" << kiv::record::csa::toText(m) << "</move>";
  xml << "</moveSet></moves>\n<comment>" << comment << "</comment>\n</problem>\n";
  return xml.str();
}

void writeFile(const QString& path, const std::string& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(text.data(), static_cast<qint64>(text.size()));
}

std::string readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(cannot open)";
  return file.readAll().toStdString();
}

const QString kEscaped = QStringLiteral("b mate \"one\" <&>.xml");

// Five problem files (and a note that is none), in the order the tab lists them.
struct ProblemDirectory {
  QTemporaryDir dir;
  ProblemDirectory() {
    writeFile(dir.filePath("a-skipped.xml"), matesProblem(fromSfen(kMate2), "good_move", "left alone"));
    writeFile(dir.filePath(kEscaped), matesProblem(fromSfen(kMate1), "good_move", "  any mate will do  "));
    writeFile(dir.filePath("C-bad.XML"), matesProblem(fromSfen(kMate2), "bad_move", "every mate is bad"));
    writeFile(dir.filePath("d-broken.xml"),
              "<problem><moves><best good_move='1'>+7776FU</best></moves><comment>typo</comment></problem>");
    writeFile(dir.filePath("e-tsume.xml"), matesProblem(fromSfen(kTsume), "good_move", "no attacking king"));
    writeFile(dir.filePath("notes.txt"), "not a problem");
  }
};

// Answers the search parameters dialog whenever it comes up. The searches
// get a minute, which a machine many times slower still finds enough for
// the table's set-up and the proof; each search of a mate ends as soon as
// the mate is proven.
struct DialogAnswerer {
  QTimer timer;
  int asked = 0;
  bool accept = true;
  std::vector<QString> boxes;
  DialogAnswerer() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<SearchDialogImpl*>(modal)) {
        ++asked;
        dialog->searchTimeBox->setValue(60);
        if (accept)
          dialog->accept();
        else
          dialog->reject();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes.push_back(box->windowTitle() + "|" + box->text());
        box->done(QMessageBox::Ok);
      }
    });
    timer.start(20);
  }
};

class ProblemTab : public ::testing::Test {
 protected:
  ProblemDirectory problems;
  ProblemAnalyzer tab;
  DialogAnswerer dialogs;
  std::vector<QString> told;
  void SetUp() override {
    ASSERT_TRUE(problems.dir.isValid());
    tab.chooseDirectory = [this](const QString&) { return problems.dir.path(); };
    tab.tell = [this](const QString& t, const QString& text) { told.push_back(t + "|" + text); };
    tab.analysisTab()->tell = tab.tell;
    ASSERT_TRUE(tab.openProblemDirectory());
  }
  // The moves and verdicts of the result tree's top rows.
  std::vector<std::pair<kiv::Move, bool>> rows() const {
    std::vector<std::pair<kiv::Move, bool>> out;
    QTreeWidget* tree = tab.resultsTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      auto* item = dynamic_cast<ProblemItem*>(tree->topLevelItem(i));
      out.emplace_back(item->move, item->success);
    }
    return out;
  }
};

TEST_F(ProblemTab, ListsTheXmlFilesAndShowsTheFirstProblem) {
  EXPECT_EQ(tab.problemFiles(),
            QStringList({"a-skipped.xml", kEscaped, "C-bad.XML", "d-broken.xml", "e-tsume.xml"}));
  EXPECT_EQ(tab.verdicts(), std::vector<int>(5, ProblemAnalyzer::NOT_ANALYZED));
  EXPECT_EQ(tab.getFilename(), QStringLiteral("a-skipped.xml"));
  EXPECT_FALSE(tab.boardWidget()->isHidden());
  EXPECT_TRUE(tab.analysisTab()->isHidden());
  EXPECT_EQ(tab.getState(), fromSfen(kMate2));
  EXPECT_EQ(tab.comments()->toPlainText(), QStringLiteral("left alone"));
  EXPECT_EQ(tab.resultsTree()->topLevelItemCount(), 0);

  tab.prev();
  EXPECT_EQ(tab.currentIndex(), 0);
  tab.next();
  EXPECT_EQ(tab.getFilename(), kEscaped);
  EXPECT_EQ(tab.getState(), fromSfen(kMate1));
  EXPECT_EQ(tab.comments()->toPlainText(), QStringLiteral("any mate will do"));
  for (int i = 0; i < 5; ++i) tab.next();
  EXPECT_EQ(tab.currentIndex(), 4);
  // The problem that cannot be read says why where its comment goes.
  tab.prev();
  EXPECT_EQ(tab.getFilename(), QStringLiteral("d-broken.xml"));
  EXPECT_TRUE(tab.comments()->toPlainText().contains(QStringLiteral("unknown element <best>")));
  EXPECT_EQ(dialogs.asked, 0);
}

TEST_F(ProblemTab, OpeningCancelledOrWithoutProblemsGivesNoTab) {
  ProblemAnalyzer other;
  other.chooseDirectory = [](const QString&) { return QString(); };
  EXPECT_FALSE(other.openProblemDirectory());
  QTemporaryDir empty;
  writeFile(empty.filePath("notes.txt"), "none");
  other.chooseDirectory = [&](const QString&) { return empty.path(); };
  EXPECT_FALSE(other.openProblemDirectory());
  EXPECT_EQ(other.getFilename(), QString());
}

TEST_F(ProblemTab, SearchAsksForTheParametersOnceAndJudgesTheBestMove) {
  tab.next();
  dialogs.accept = false;
  EXPECT_FALSE(tab.analyzeOne());
  EXPECT_EQ(dialogs.asked, 1);
  EXPECT_FALSE(tab.boardWidget()->isHidden());
  EXPECT_EQ(tab.verdicts()[1], ProblemAnalyzer::NOT_ANALYZED);

  dialogs.accept = true;
  ASSERT_TRUE(tab.analyzeOne());
  EXPECT_EQ(dialogs.asked, 2);
  EXPECT_TRUE(told.empty()) << told.front().toStdString();
  EXPECT_TRUE(tab.boardWidget()->isHidden());
  EXPECT_FALSE(tab.analysisTab()->isHidden());
  ASSERT_NE(tab.analysisTab()->rootRecord, nullptr);
  const kiv::Move best = tab.analysisTab()->rootRecord->bestMove().move;
  // Every mate is a good move; the chosen one succeeds, the other is red.
  // The rows keep the file's order (not the order of their texts).
  const std::vector<kiv::Move> mates = matingMoves(fromSfen(kMate1));
  const auto judged = rows();
  ASSERT_EQ(judged.size(), mates.size());
  int succeeded = 0;
  for (size_t i = 0; i < mates.size(); ++i) {
    EXPECT_EQ(judged[i].first, mates[i]);
    EXPECT_EQ(judged[i].second, mates[i] == best);
    succeeded += judged[i].second;
  }
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(tab.verdicts()[1], ProblemAnalyzer::SUCCESS);

  // The next problem is searched with the same parameters.
  tab.next();
  EXPECT_FALSE(tab.boardWidget()->isHidden());
  EXPECT_EQ(tab.resultsTree()->topLevelItemCount(), 0);
  ASSERT_TRUE(tab.analyzeOne());
  EXPECT_EQ(dialogs.asked, 2);
  EXPECT_EQ(tab.verdicts()[2], ProblemAnalyzer::FAILURE);

  // An unreadable problem is not searched: its verdict is an error.
  tab.next();
  ASSERT_TRUE(tab.analyzeOne());
  EXPECT_EQ(tab.verdicts()[3], ProblemAnalyzer::PROBLEM_ERROR);
  EXPECT_FALSE(tab.boardWidget()->isHidden());
  EXPECT_EQ(tab.resultsTree()->topLevelItemCount(), 0);

  tab.resetSearchParameters();
  tab.prev();
  ASSERT_TRUE(tab.analyzeOne());
  EXPECT_EQ(dialogs.asked, 3);
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().toStdString();
}

// A report that cannot be written whole leaves the old one, and what is no
// file is not written into.
TEST_F(ProblemTab, AReportReplacesTheOldOneWholeOrNotAtAll) {
  QTemporaryDir out;
  const QString report = out.filePath("result.html"), pipe = out.filePath("pipe.html");
  writeFile(report, "old report");
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  // A reader at the other end, so that a writer that opens the pipe does not
  // wait.
  const int reader = open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
  tab.askOverwrite = [](const QString&) { return true; };
  tab.chooseSaveFile = [&] { return report; };
  {
    const kiv::test::FileSizeLimit limit(20);
    tab.saveResult();
  }
  tab.chooseSaveFile = [&] { return pipe; };
  tab.saveResult();
  close(reader);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], QStringLiteral("Save result|Cannot write %1: File too large").arg(report));
  EXPECT_EQ(told[1], QStringLiteral("Save result|Cannot write %1: it is not a regular file").arg(pipe));
  EXPECT_EQ(readFile(report), "old report");
  EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
  EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList({"pipe.html", "result.html"}));
}

TEST_F(ProblemTab, AnalyzeAllFromTheSecondProblemWritesTheTable) {
  tab.next();
  tab.analyzeAll();
  EXPECT_EQ(dialogs.asked, 1);
  EXPECT_TRUE(told.empty()) << told.front().toStdString();
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().toStdString();
  EXPECT_EQ(tab.currentIndex(), 5);
  EXPECT_EQ(tab.getFilename(), QString());
  EXPECT_EQ(tab.verdicts(), (std::vector<int>{ProblemAnalyzer::NOT_ANALYZED, ProblemAnalyzer::SUCCESS,
                                              ProblemAnalyzer::FAILURE, ProblemAnalyzer::PROBLEM_ERROR,
                                              ProblemAnalyzer::PROBLEM_ERROR}));
  const std::string expected =
      "<table>\n"
      "<tr><td>a-skipped.xml</td><td>-</td></tr>\n"
      "<tr><td>b mate &quot;one&quot; &lt;&amp;&gt;.xml</td><td>Good</td></tr>\n"
      "<tr><td>C-bad.XML</td><td>Bad</td></tr>\n"
      "<tr><td>d-broken.xml</td><td>Error</td></tr>\n"
      "<tr><td>e-tsume.xml</td><td>Error</td></tr>\n"
      "</table>\n";

  // The report keeps its name, also beyond Latin-1.
  QTemporaryDir out;
  const QString report = out.filePath(QString::fromUtf8("結果 <report>.html"));
  tab.chooseSaveFile = [&] { return report; };
  std::vector<QString> asked;
  tab.askOverwrite = [&](const QString& text) {
    asked.push_back(text);
    return false;
  };
  tab.saveResult();
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(readFile(report), expected);
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QString::fromUtf8("結果 <report>.html")}));

  // An existing report is replaced only when the person agrees.
  writeFile(report, "old");
  tab.saveResult();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("File %1 exists, overwrite?").arg(report));
  EXPECT_EQ(readFile(report), "old");
  tab.askOverwrite = [](const QString&) { return true; };
  tab.saveResult();
  EXPECT_EQ(readFile(report), expected);

  // A report that cannot be written is said so, not reported as saved.
  const QString nowhere = out.filePath("missing/result.html");
  tab.chooseSaveFile = [&] { return nowhere; };
  tab.saveResult();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith(QStringLiteral("Save result|Cannot write ") + nowhere)) << told[0].toStdString();
  EXPECT_FALSE(QFile::exists(nowhere));
  tab.chooseSaveFile = [] { return QString(); };
  tab.saveResult();
  EXPECT_EQ(told.size(), 1u);

  // "Prev" goes back to the last problem.
  tab.prev();
  EXPECT_EQ(tab.getFilename(), QStringLiteral("e-tsume.xml"));
}

TEST_F(ProblemTab, ReportOfNothingAnalysedAndTheResultDialog) {
  EXPECT_EQ(tab.resultTable().toStdString(),
            "<table>\n<tr><td>a-skipped.xml</td><td>-</td></tr>\n"
            "<tr><td>b mate &quot;one&quot; &lt;&amp;&gt;.xml</td><td>-</td></tr>\n"
            "<tr><td>C-bad.XML</td><td>-</td></tr>\n<tr><td>d-broken.xml</td><td>-</td></tr>\n"
            "<tr><td>e-tsume.xml</td><td>-</td></tr>\n</table>\n");
  tab.next();
  tab.next();
  tab.next();
  ASSERT_TRUE(tab.analyzeOne());
  tab.viewResult();
  const QList<QDialog*> shown = tab.findChildren<QDialog*>();
  ASSERT_EQ(shown.size(), 1);
  auto* list = shown[0]->findChild<QTreeWidget*>();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->topLevelItemCount(), 5);
  // Sorted by name: the upper-case file first.
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("C-bad.XML"));
  for (int i = 0; i < 5; ++i) {
    const QTreeWidgetItem* row = list->topLevelItem(i);
    EXPECT_EQ(row->text(1), row->text(0) == "d-broken.xml" ? QStringLiteral("Error") : QString()) << i;
  }
}

// The context menu's entries, and the list to choose the next problem from.
TEST_F(ProblemTab, ContextMenuAndChoosingAProblem) {
  QStringList entries;
  QTimer menuCloser;
  QObject::connect(&menuCloser, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions()) entries.push_back(a->text());
      menu->close();
    }
  });
  menuCloser.start(20);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), tab.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&tab, &event);
  menuCloser.stop();
  EXPECT_EQ(entries, QStringList({"Reset Search Parameters", "Choose Next Problem", "View the result",
                                  "Save the result", "Analyze All"}));

  int row = 2;
  bool accept = true;
  QStringList listed;
  QTimer chooser;
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    if (auto* dialog = dynamic_cast<ProblemSelectDialog*>(QApplication::activeModalWidget())) {
      listed.clear();
      for (int i = 0; i < dialog->list->count(); ++i) listed.push_back(dialog->list->item(i)->text());
      dialog->list->setCurrentRow(row);
      if (accept)
        dialog->accept();
      else
        dialog->reject();
    }
  });
  chooser.start(20);
  tab.chooseProblem();
  EXPECT_EQ(listed, tab.problemFiles());
  EXPECT_EQ(tab.getFilename(), QStringLiteral("C-bad.XML"));
  EXPECT_EQ(tab.comments()->toPlainText(), QStringLiteral("every mate is bad"));
  accept = false;
  row = 0;
  tab.chooseProblem();
  EXPECT_EQ(tab.currentIndex(), 2);
  EXPECT_TRUE(tab.findChildren<ProblemSelectDialog*>().isEmpty());
  EXPECT_EQ(dialogs.asked, 0);
}

// A problem's texts are shown as the characters they are: an override is
// escaped as in a file's name, and a comment or an expected move of a
// quarter of a megabyte shows its start at once, with how much is left out.
TEST(ProblemTabTexts, CommentsAndReasonsAreShownEscapedAndCut) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const size_t size = 256 << 10;
  writeFile(dir.filePath("a-override.xml"),
            matesProblem(fromSfen(kMate1), "good_move", "end \u202e comment in override"));
  writeFile(dir.filePath("b-long.xml"), matesProblem(fromSfen(kMate1), "good_move", std::string(size, 'x').c_str()));
  writeFile(dir.filePath("c-long-move.xml"),
            "<problem><moves><move>" + std::string(size, 'y') + "</move></moves></problem>");
  ProblemAnalyzer tab;
  tab.chooseDirectory = [&](const QString&) { return dir.path(); };
  tab.resize(900, 700);
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  ASSERT_TRUE(tab.openProblemDirectory());
  EXPECT_EQ(tab.comments()->toPlainText().toStdString(), "end \\u202e comment in override");
  QCoreApplication::processEvents();
  tab.grab().save(QCoreApplication::applicationDirPath() + "/problem_override.png");

  const QString note = QStringLiteral(" [... %1 more characters not shown]");
  const qsizetype limit = kavrel::gui::MAX_SHOWN_TEXT_CHARS;
  QElapsedTimer clock;
  clock.start();
  tab.next();
  tab.grab();
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_EQ(tab.comments()->toPlainText(), QString(limit, QLatin1Char('x')) + note.arg(size - limit));
  clock.restart();
  tab.next();
  tab.grab();
  EXPECT_LT(clock.elapsed(), 10000);
  const QString reason = tab.comments()->toPlainText();
  EXPECT_TRUE(reason.startsWith(QStringLiteral("This problem cannot be judged: unreadable move \"yyy"))) << reason.left(100).toStdString();
  EXPECT_LE(reason.size(), limit + note.size() + 10);
  EXPECT_TRUE(reason.contains(QStringLiteral(" more characters not shown]")));
}

// The shell's command opens the tab on the chosen directory.
TEST(ProblemTabInViewer, AnalyzeProblemsAddsTheTab) {
  ProblemDirectory problems;
  Viewer viewer;
  const int before = viewer.count();
  QTimer timer;
  int asked = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      ++asked;
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose directory wih problems"));
      dialog->setDirectory(problems.dir.path());
      static_cast<QDialog*>(dialog)->accept();
    }
  });
  timer.start(20);
  viewer.analyzeProblems();
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(viewer.count(), before + 1);
  EXPECT_EQ(viewer.tabText(before), QStringLiteral("Problem Analyze"));
  ASSERT_EQ(viewer.currentIndex(), before);
  EXPECT_EQ(viewer.currentFileName(), QStringLiteral("a-skipped.xml"));
  viewer.closeTab();
  EXPECT_EQ(viewer.count(), before);
}

// Problems on the even game, whose searches last their whole time.
struct OpeningProblems {
  QTemporaryDir dir;
  explicit OpeningProblems(int count) {
    std::ostringstream position;
    position << kiv::state::SimpleState(kiv::state::HIRATE);
    for (int i = 0; i < count; ++i)
      writeFile(dir.filePath(QStringLiteral("opening-%1.xml").arg(i)),
                "<problem><state>" + position.str() +
                    "</state><moves><moveSet><move good_move=\"1\">+7776FU</move></moveSet></moves>"
                    "<comment>any opening</comment></problem>\n");
  }
};

// A problem tab in a shown main window, on three problems of fifteen
// seconds each: "Analyze All" would run for 45 seconds.
struct LongRun {
  OpeningProblems problems{3};
  MainWindow window{QStringList{QStringLiteral("kavrel")}};
  ProblemAnalyzer* tab = new ProblemAnalyzer(window.tabs());
  QTimer answerer;
  LongRun() {
    tab->chooseDirectory = [this](const QString&) { return problems.dir.path(); };
    tab->tell = [](const QString& title, const QString& text) {
      ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
    };
    tab->analysisTab()->tell = tab->tell;
    EXPECT_TRUE(tab->openProblemDirectory());
    window.tabs()->addTab(tab, QStringLiteral("Problem Analyze"));
    window.tabs()->setCurrentWidget(tab);
    window.show();
    QObject::connect(&answerer, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<SearchDialogImpl*>(QApplication::activeModalWidget())) {
        dialog->searchTimeBox->setValue(15);
        dialog->accept();
      }
    });
    answerer.start(20);
  }
  // Starts "Analyze All" from the event loop and runs act once the first
  // search shows its progress.
  gui_test::WhenReady whenSearching(std::function<void()> act) {
    QTimer::singleShot(0, tab, &ProblemAnalyzer::analyzeAll);
    return gui_test::WhenReady([this] { return tab->analysisTab()->progressDialog() != nullptr; }, std::move(act));
  }
  // The run stopped with the problem being searched: the later ones were
  // never analysed.
  void expectStoppedAtTheFirst() {
    EXPECT_LE(tab->currentIndex(), 1);
    ASSERT_EQ(tab->verdicts().size(), 3u);
    EXPECT_EQ(tab->verdicts()[1], ProblemAnalyzer::NOT_ANALYZED);
    EXPECT_EQ(tab->verdicts()[2], ProblemAnalyzer::NOT_ANALYZED);
    EXPECT_EQ(tab->analysisTab()->progressDialog(), nullptr);
  }
};

// Quit while "Analyze All" searches ends the run and the program: Qt's quit
// closes the progress dialog, which stops the search, and no further
// problem is searched.
TEST(ProblemTabQuit, QuitDuringAnalyzeAllEndsTheRunAndTheProgram) {
  LongRun run;
  const gui_test::WhenReady quit = run.whenSearching([] { QApplication::quit(); });
  const gui_test::LoopEnd end = gui_test::runEventLoop(60000);
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(end.milliseconds, 30000);
  EXPECT_FALSE(quit.pending());
  run.expectStoppedAtTheFirst();
}

// Run by the test below in a process of its own, which sends it SIGTERM.
TEST(ProblemTabSignal, ChildProcess) {
  if (!gui_test::inChild()) GTEST_SKIP() << "run by TerminateDuringAnalyzeAllEndsTheProgram";
  kavrel::gui::quitOnTerminationSignals();
  LongRun run;
  const gui_test::WhenReady searching = run.whenSearching([] { std::cout << "searching the first problem" << std::endl; });
  kavrel::gui::setEventLoopRunning(true);
  EXPECT_EQ(gui_test::runEventLoop(60000).code, 0);
  kavrel::gui::setEventLoopRunning(false);
  run.expectStoppedAtTheFirst();
}

TEST(ProblemTabSignal, TerminateDuringAnalyzeAllEndsTheProgram) {
  gui_test::Child child(QStringLiteral("ProblemTabSignal.ChildProcess"), {});
  ASSERT_TRUE(child.waitForOutput(QStringLiteral("searching the first problem"), 60000)) << child.output().toStdString();
  QElapsedTimer clock;
  clock.start();
  child.process.terminate();
  // Generous: the run would go on for half a minute more.
  EXPECT_TRUE(child.waitForEnd(30000)) << child.output().toStdString();
  EXPECT_LT(clock.elapsed(), 30000);
  EXPECT_TRUE(child.passed()) << child.output().toStdString();
}

}  // namespace
