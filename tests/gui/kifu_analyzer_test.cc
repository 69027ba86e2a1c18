// The record analyser: its rows over a real record, stopping it, failures
// shown as messages, the rows' texts and order, and the graph's pixels.
#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "search/simple_hash_record.h"
#include "state/num_effect_state.h"

#include "analysis/analysis_viewer.h"
#include "analysis/kifu_analyzer.h"
#include "board/move_text.h"
#include "debug/move_generator_dialog.h"
#include "gui_test_util.h"
#include "main/main_window.h"
#include "main/viewer.h"
#include "record/kifu_file.h"
#include "tabs/kifu_viewer.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <climits>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString gameFile() { return QStringLiteral(KIV_TEST_DATA "/gui/game.csa"); }

// The first n moves of a real game.
kiv::stl::vector<kiv::Move> recordMoves(int n) {
  CsaFile file(gameFile());
  kiv::stl::vector<kiv::Move> moves = file.moves();
  moves.resize(n);
  return moves;
}

kiv::state::SimpleState recordStart() {
  CsaFile file(gameFile());
  return file.initialState();
}

// The analyser that is analysing and has made a row, if there is one.
KifuAnalyzer* analysing() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = dynamic_cast<KifuAnalyzer*>(w); a && a->isAnalyzing() && a->list()->topLevelItemCount() > 0) return a;
  return nullptr;
}

// Presses the analyser's Abort once the list holds `rows` rows.
void abortAfterRows(KifuAnalyzer& analyzer, int rows) {
  auto* timer = new QTimer(&analyzer);
  QObject::connect(timer, &QTimer::timeout, &analyzer, [&analyzer, rows, timer] {
    if (!analyzer.isAnalyzing() || analyzer.list()->topLevelItemCount() < rows) return;
    analyzer.abortButton()->click();
    timer->stop();
  });
  timer->start(10);
}

TEST(KifuAnalyzerTest, AnalysesEveryPositionOfARealRecordBeforeItsMove) {
  const kiv::state::SimpleState start = recordStart();
  const kiv::stl::vector<kiv::Move> moves = recordMoves(3);
  KifuAnalyzer analyzer(start, moves);
  analyzer.setSecondsPerMove(0);
  ASSERT_TRUE(analyzer.analyze());

  QTreeWidget* list = analyzer.list();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  ASSERT_EQ(analyzer.results().size(), 3u);
  EXPECT_EQ(analyzer.graph()->results().size(), 3u);
  kiv::state::NumEffectState position(start);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const AnalyzeResult& r = analyzer.results()[i];
    const QTreeWidgetItem* row = list->topLevelItem(i);
    EXPECT_EQ(r.recordMove, moves[i]);
    EXPECT_EQ(row->text(0), QString::number(i + 1));
    EXPECT_EQ(row->text(1), kavrel::gui::moveText(moves[i]));
    // The search of an opening position stores its best move and a bound.
    EXPECT_TRUE(gui_test::isLegal(position, r.computedMove)) << row->text(2).toStdString();
    EXPECT_EQ(row->text(2), kavrel::gui::moveText(r.computedMove));
    EXPECT_TRUE(r.hasValue);
    EXPECT_EQ(row->text(3), QString::number(r.value));
    EXPECT_GE(r.depth, 0);
    EXPECT_EQ(row->text(4), QString::number(r.depth));
    for (int column : {0, 3, 4}) EXPECT_EQ(row->textAlignment(column) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    position.makeMove(moves[i]);
  }
}

TEST(KifuAnalyzerTest, WindowLayoutAndAnEmptyRecord) {
  KifuAnalyzer analyzer(kiv::state::SimpleState(kiv::state::HIRATE), {});
  EXPECT_TRUE(analyzer.analyze());
  EXPECT_EQ(analyzer.size(), QSize(640, 480));
  EXPECT_TRUE(analyzer.windowTitle().isEmpty());
  EXPECT_FALSE(analyzer.isModal());
  ASSERT_EQ(analyzer.tabs()->count(), 2);
  EXPECT_EQ(analyzer.tabs()->tabText(0), "Graph");
  EXPECT_EQ(analyzer.tabs()->tabText(1), "List");
  EXPECT_EQ(analyzer.tabs()->widget(0), analyzer.graph());
  EXPECT_EQ(analyzer.tabs()->widget(1), analyzer.list());
  const QTreeWidgetItem* header = analyzer.list()->headerItem();
  ASSERT_EQ(analyzer.list()->columnCount(), 5);
  const QStringList headers = {"", "Move", "Computed Move", "Value", "Depth"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(header->text(c), headers[c]);
  EXPECT_EQ(analyzer.list()->topLevelItemCount(), 0);
}

// Stopping keeps what was analysed and ends the loop at once, though each
// position would be searched five seconds.
TEST(KifuAnalyzerTest, AbortKeepsTheMovesAnalysedSoFar) {
  KifuAnalyzer analyzer(recordStart(), recordMoves(6));
  analyzer.setSecondsPerMove(0);
  abortAfterRows(analyzer, 1);
  EXPECT_FALSE(analyzer.analyze());
  const int rows = analyzer.list()->topLevelItemCount();
  EXPECT_GE(rows, 1);
  EXPECT_LT(rows, 6);
  EXPECT_EQ(analyzer.results().size(), size_t(rows));
  EXPECT_EQ(analyzer.graph()->results().size(), size_t(rows));
}

// A player whose searches throw from the given call on, as the progress
// player does when its evaluation data are missing.
class FailingPlayer : public kiv::game_playing::AlphaBeta2ProgressEvalPlayer {
 public:
  explicit FailingPlayer(int goodSearches) : goodSearches(goodSearches) {}
  kiv::game_playing::SearchResult searchForSeconds(const kiv::game_playing::GameState& game,
                                                   const kiv::game_playing::TimeAssigned& time) override {
    if (goodSearches-- <= 0) throw std::runtime_error("evaluation function not initialized");
    return AlphaBeta2ProgressEvalPlayer::searchForSeconds(game, time);
  }

 private:
  int goodSearches;
};

class FailingAnalyzer : public KifuAnalyzer {
 public:
  FailingAnalyzer(const kiv::stl::vector<kiv::Move>& moves, int goodSearches)
      : KifuAnalyzer(recordStart(), moves), goodSearches(goodSearches) {
    setSecondsPerMove(0);
    tell = [this](const QString& title, const QString& text) { messages.push_back(title + ": " + text); };
  }
  std::vector<QString> messages;

 protected:
  std::unique_ptr<kiv::game_playing::SearchPlayer> createPlayer() const override {
    return std::make_unique<FailingPlayer>(goodSearches);
  }

 private:
  int goodSearches;
};

TEST(KifuAnalyzerTest, AFailingSearchIsToldAndStopsTheAnalysis) {
  for (int good : {0, 1}) {
    SCOPED_TRACE(good);
    FailingAnalyzer analyzer(recordMoves(3), good);
    EXPECT_FALSE(analyzer.analyze());
    ASSERT_EQ(analyzer.messages.size(), 1u);
    EXPECT_TRUE(analyzer.messages[0].contains("evaluation function not initialized"))
        << analyzer.messages[0].toStdString();
    EXPECT_TRUE(analyzer.messages[0].contains(QStringLiteral("move %1").arg(good + 1)));
    EXPECT_EQ(analyzer.list()->topLevelItemCount(), good);
  }
}

TEST(KifuAnalyzerTest, AMoveThatDoesNotFitIsToldAndStopsTheAnalysis) {
  // The second move of the record played at the start: it is WHITE's.
  const kiv::stl::vector<kiv::Move> record = recordMoves(2);
  FailingAnalyzer analyzer({record[1], record[0]}, 5);
  EXPECT_FALSE(analyzer.analyze());
  ASSERT_EQ(analyzer.messages.size(), 1u);
  EXPECT_TRUE(analyzer.messages[0].contains("Move 1 does not fit")) << analyzer.messages[0].toStdString();
  EXPECT_EQ(analyzer.list()->topLevelItemCount(), 1);
}

// "Analyze Kifu" on the record tab: the window opens on the tab's record
// (five seconds a move), is stopped at once and frees itself when closed.
TEST(KifuAnalyzerTest, RecordTabOpensAnAnalyserThatCanBeStopped) {
  KifuViewer tab;
  tab.open(new CsaFile(gameFile()));
  QTimer timer;
  QPointer<KifuAnalyzer> opened;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* a = qobject_cast<QDialog*>(w); a && dynamic_cast<KifuAnalyzer*>(a)) {
        opened = static_cast<KifuAnalyzer*>(a);
        if (opened->abortButton()->isVisible()) opened->abortButton()->click();
      }
  });
  timer.start(10);
  KifuAnalyzer::open(tab.recordStart(), tab.recordMoves());
  timer.stop();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->secondsPerMoveSetting(), KifuAnalyzer::DEFAULT_SECONDS_PER_MOVE);
  EXPECT_TRUE(opened->isVisible());
  EXPECT_LT(opened->list()->topLevelItemCount(), tab.moves()->size());
  opened->accept();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(opened);
}

// While a move is searched the rows already made can be looked at: nothing
// is modal, and the window shows the progress with its Abort button.
TEST(KifuAnalyzerTest, TheWindowStaysUsableWhileItAnalyses) {
  KifuAnalyzer analyzer(recordStart(), recordMoves(4));
  analyzer.setSecondsPerMove(0);
  analyzer.show();
  bool looked = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (looked || analyzer.list()->topLevelItemCount() < 1 || !analyzer.isAnalyzing()) return;
    looked = true;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(analyzer.isEnabled());
    EXPECT_TRUE(analyzer.abortButton()->isVisible());
    EXPECT_TRUE(analyzer.progressBar()->isVisible());
    analyzer.tabs()->setCurrentWidget(analyzer.list());
    analyzer.list()->setCurrentItem(analyzer.list()->topLevelItem(0));
  });
  timer.start(5);
  EXPECT_TRUE(analyzer.analyze());
  EXPECT_TRUE(looked);
  EXPECT_FALSE(analyzer.abortButton()->isVisible());
  EXPECT_EQ(analyzer.list()->currentItem(), analyzer.list()->topLevelItem(0));
}

// Quit (and the terminate signal, which quits) while a record is analysed
// ends the event loop: the analyser closes and stops its analysis.
TEST(KifuAnalyzerTest, QuitDuringTheAnalysisEndsTheProgram) {
  KifuViewer tab;
  tab.open(new CsaFile(gameFile()));
  tab.show();
  QTimer::singleShot(0, [&] { KifuAnalyzer::open(tab.recordStart(), tab.recordMoves()); });
  QPointer<KifuAnalyzer> opened;
  const gui_test::WhenReady quit([&] { return (opened = analysing()) != nullptr; }, [] { QApplication::quit(); });
  // Generous: the analysis of the whole record would take minutes.
  const gui_test::LoopEnd end = gui_test::runEventLoop(60000);
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(end.milliseconds, 30000);
  EXPECT_FALSE(quit.pending());
  // Closed, and freed once its analysis had stopped.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(opened);
}

// Closing the main window with its close button while a record is
// analysed ends the program as Quit does: the analyser, a window of its
// own, closes with it and stops its analysis.
TEST(KifuAnalyzerTest, ClosingTheMainWindowDuringTheAnalysisEndsTheProgram) {
  MainWindow window({QStringLiteral("kavrel"), QStringLiteral("-csa"), gameFile()});
  window.show();
  QTimer::singleShot(0, window.tabs(), &Viewer::kifuAnalyze);
  QPointer<KifuAnalyzer> opened;
  const gui_test::WhenReady close([&] { return (opened = analysing()) != nullptr; }, [&] { window.close(); });
  const gui_test::LoopEnd end = gui_test::runEventLoop(40000);
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(end.milliseconds, 30000);
  EXPECT_FALSE(close.pending());
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible()) << w->metaObject()->className() << " outlives the main window";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(opened);
}

// Run by the test below in a process of its own, whose data home holds a
// damaged piece-pair table and everything else whole.
TEST(KifuAnalyzerDamagedPairs, ChildProcess) {
  if (!gui_test::inChild()) GTEST_SKIP() << "run by KifuAnalyzerDamagedPairs.TheMessageNamesTheDataFile";
  KifuAnalyzer analyzer(recordStart(), recordMoves(2));
  analyzer.setSecondsPerMove(0);
  std::vector<QString> told;
  analyzer.tell = [&](const QString& title, const QString& text) { told.push_back(title + ": " + text); };
  EXPECT_FALSE(analyzer.analyze());
  ASSERT_EQ(told.size(), 1u);
  std::cout << "message: " << told[0].toStdString() << std::endl;
  EXPECT_TRUE(told[0].startsWith("Analyze Kifu: ")) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(qEnvironmentVariable("KAVREL_HOME") + "/data/sibling-attack.pair")) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains("12 bytes")) << told[0].toStdString();
  EXPECT_EQ(analyzer.list()->topLevelItemCount(), 0);

  // The analysis tab's progress player says the same.
  AnalysisViewer tab;
  tab.playerName = AnalysisViewer::PROGRESS_PLAYER;
  tab.searchTime = 1;
  told.clear();
  tab.tell = analyzer.tell;
  EXPECT_TRUE(tab.runSearch(recordStart(), {}));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith("Analyze: ")) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains("/data/sibling-attack.pair holds 12 bytes")) << told[0].toStdString();
  EXPECT_EQ(tab.principalVariations()->topLevelItemCount(), 0);
}

// With only the piece-pair table damaged, Analyze Kifu (and the analysis
// tab's progress player) names that file and what is wrong with it.
TEST(KifuAnalyzerDamagedPairs, TheMessageNamesTheDataFile) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QDir from(QStringLiteral(KIV_DATA_HOME "/data"));
  ASSERT_TRUE(from.exists());
  QDirIterator files(from.path(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString file = files.next();
    const QString to = home.path() + "/data/" + from.relativeFilePath(file);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
    ASSERT_TRUE(QFile::copy(file, to)) << to.toStdString();
  }
  QFile pairs(home.path() + "/data/sibling-attack.pair");
  ASSERT_TRUE(pairs.open(QIODevice::WriteOnly | QIODevice::Truncate));
  pairs.write("twelve bytes");
  pairs.close();
  gui_test::Child child(QStringLiteral("KifuAnalyzerDamagedPairs.ChildProcess"), {{QStringLiteral("KAVREL_HOME"), home.path()}});
  ASSERT_TRUE(child.waitForEnd(120000)) << child.output().toStdString();
  EXPECT_TRUE(child.passed()) << child.output().toStdString();
}

// Run by the test below in a process of its own, whose data home is an
// empty folder named like markup.
TEST(MarkupInAPath, ChildProcess) {
  if (!gui_test::inChild()) GTEST_SKIP() << "run by MarkupInAPath.BoxesAndLabelsShowItAsItIs";
  const QString home = qEnvironmentVariable("KAVREL_HOME");
  ASSERT_TRUE(home.endsWith(QStringLiteral("<b>BOLD<i>x")));
  // Every message box the default seams show, as the person sees it.
  struct Seen {
    QString text;
    Qt::TextFormat format;
  };
  std::vector<Seen> boxes;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back({box->text(), box->textFormat()});
      box->done(QMessageBox::Ok);
    }
  });
  watch.start(10);
  KifuAnalyzer analyzer(recordStart(), recordMoves(2));
  analyzer.setSecondsPerMove(0);
  EXPECT_FALSE(analyzer.analyze());
  AnalysisViewer tab;
  tab.playerName = AnalysisViewer::PROGRESS_PLAYER;
  tab.searchTime = 1;
  EXPECT_TRUE(tab.runSearch(recordStart(), {}));
  ASSERT_EQ(boxes.size(), 2u);
  for (const Seen& box : boxes) {
    EXPECT_TRUE(box.text.contains(home + "/data/sibling-attack.pair")) << box.text.toStdString();
    EXPECT_EQ(box.format, Qt::PlainText) << box.text.toStdString();
  }
  // The generated-moves dialog says it in its label.
  MoveGeneratorDialog dialog(kiv::state::SimpleState(kiv::state::HIRATE), {}, 1000, kiv::MOVE_INVALID, nullptr, nullptr);
  EXPECT_TRUE(dialog.message()->text().contains(home)) << dialog.message()->text().toStdString();
  EXPECT_EQ(dialog.message()->textFormat(), Qt::PlainText);
}

// A data home whose name reads as markup is named as it is wherever the
// viewer says that a file of it is missing.
TEST(MarkupInAPath, BoxesAndLabelsShowItAsItIs) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString home = dir.path() + "/<b>BOLD<i>x";
  ASSERT_TRUE(QDir().mkpath(home + "/data"));
  gui_test::Child child(QStringLiteral("MarkupInAPath.ChildProcess"), {{QStringLiteral("KAVREL_HOME"), home}});
  ASSERT_TRUE(child.waitForEnd(120000)) << child.output().toStdString();
  EXPECT_TRUE(child.passed()) << child.output().toStdString();
}

// ---- rows

kiv::search::SimpleHashRecord record(int lowerLimit, int lowerBound, kiv::Move best) {
  kiv::search::SimpleHashRecord r;
  r.lowerLimit = static_cast<int16_t>(lowerLimit);
  r.lowerBound = lowerBound;
  r.upperLimit = 300;
  r.upperBound = 5000;
  r.best = kiv::MoveLogProb(best, 100);
  return r;
}

TEST(KifuAnalyzerTest, RowTextsFromTheRecordOfAPosition) {
  const kiv::stl::vector<kiv::Move> m = gui_test::csaMoves({"+7776FU", "-3334FU"});
  const kiv::search::SimpleHashRecord bounded = record(400, -123, m[1]);
  const kiv::search::SimpleHashRecord unbounded = record(-1, 98765, m[1]);
  const kiv::search::SimpleHashRecord proven = record(10000, 250, m[1]);
  struct Case {
    const kiv::search::SimpleHashRecord* record;
    kiv::Move computed;
    int value, depth;
    const char* valueText;
  } cases[] = {
      {nullptr, kiv::MOVE_INVALID, 0, -1, "0"},
      {&bounded, m[1], -123, 400, "-123"},
      // A record without a lower bound: its stored bound is not shown nor drawn.
      {&unbounded, m[1], 0, -1, "*"},
      {&proven, m[1], 250, 10000, "250"},
  };
  QTreeWidget list;
  list.setColumnCount(5);
  for (const Case& c : cases) {
    const AnalyzeResult r = AnalyzeResult::of(m[0], c.record);
    EXPECT_EQ(r.recordMove, m[0]);
    EXPECT_EQ(r.computedMove, c.computed);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.depth, c.depth);
    const AnalyzeItem item(&list, 7, r);
    EXPECT_EQ(item.number(), 7);
    EXPECT_EQ(item.text(0), "7");
    EXPECT_EQ(item.text(1), kavrel::gui::moveText(m[0]));
    EXPECT_EQ(item.text(2), c.record ? kavrel::gui::moveText(m[1]) : QString("INVALID"));
    EXPECT_EQ(item.text(3), c.valueText);
    EXPECT_EQ(item.text(4), QString::number(c.depth));
  }
}

TEST(KifuAnalyzerTest, EverySortKeepsMoveOrder) {
  KifuAnalyzer analyzer(kiv::state::SimpleState(kiv::state::HIRATE), {});
  const kiv::stl::vector<kiv::Move> m = gui_test::csaMoves({"+7776FU", "-3334FU", "+2726FU", "-8384FU", "+2625FU"});
  const int values[] = {30, -2000, 5, 999, -1};
  const int depths[] = {1000, 600, 10000, 800, 1200};
  // Rows made out of order, with texts that order differently in every column.
  for (int i : {3, 0, 4, 2, 1})
    new AnalyzeItem(analyzer.list(), i + 1, {m[i], i % 2 ? m[4 - i] : kiv::MOVE_INVALID, values[i], depths[i]});
  QTreeWidget* list = analyzer.list();
  for (int column = 0; column < 5; ++column)
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
      SCOPED_TRACE(column);
      list->sortByColumn(column, order);
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<AnalyzeItem*>(list->topLevelItem(i))->number(),
                  order == Qt::AscendingOrder ? i + 1 : 5 - i);
    }
}

// ---- graph

QImage drawn(const std::vector<int>& values, QSize size = QSize(640, 400)) {
  EvaluationGraph graph;
  EXPECT_EQ(graph.size(), QSize(640, 400));
  graph.resize(size);
  std::vector<AnalyzeResult> results;
  for (int v : values) results.push_back({kiv::MOVE_INVALID, kiv::MOVE_INVALID, v, 0});
  graph.setResults(results);
  return graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

const QRgb WHITE = qRgb(255, 255, 255), BLACK = qRgb(0, 0, 0);
const QRgb GREY = QColor("grey").rgb();

std::set<int> blackRows(const QImage& image) {
  std::set<int> rows;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == BLACK) rows.insert(y);
  return rows;
}

TEST(KifuAnalyzerTest, GraphBackgroundAndGrid) {
  for (const std::vector<int>& values : {std::vector<int>{}, std::vector<int>{20000}}) {
    const QImage image = drawn(values);
    EXPECT_TRUE(blackRows(image).empty());
    for (int y = 0; y < 400; ++y)
      for (int x : {0, 321, 639})
        EXPECT_EQ(image.pixel(x, y), y == 100 || y == 200 || y == 300 ? GREY : WHITE) << x << "," << y;
  }
}

TEST(KifuAnalyzerTest, GraphPutsAValueOnItsRow) {
  struct Case {
    int value;
    int row;  // -1: outside the graph
  } cases[] = {
      {0, 200},        {199, 200},     {-199, 200},     {200, 201},     {-200, 199},
      {20000, 300},    {-20000, 100},  {39999, 399},    {-40000, 0},    {-40199, 0},
      {40000, -1},     {-40200, -1},   {INT_MAX, -1},   {INT_MIN, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const QImage image = drawn({c.value, c.value, c.value});
    EXPECT_EQ(blackRows(image), c.row < 0 ? std::set<int>{} : std::set<int>{c.row});
    if (c.row < 0) continue;
    for (int x = 0; x <= 8; ++x) EXPECT_EQ(image.pixel(x, c.row), BLACK) << x;
    EXPECT_NE(image.pixel(12, c.row), BLACK);
  }
}

TEST(KifuAnalyzerTest, GraphJoinsConsecutiveMovesFourPixelsApart) {
  // Down 100 pixels over one move, then up 100 over the next.
  const QImage image = drawn({0, 20000, 0});
  EXPECT_EQ(image.pixel(0, 200), BLACK);
  EXPECT_EQ(image.pixel(2, 250), BLACK);
  EXPECT_EQ(image.pixel(4, 300), BLACK);
  EXPECT_EQ(image.pixel(6, 250), BLACK);
  EXPECT_EQ(image.pixel(8, 200), BLACK);
  EXPECT_EQ(image.pixel(4, 200), GREY);
  EXPECT_EQ(image.pixel(9, 200), GREY);
}

TEST(KifuAnalyzerTest, GraphGridStaysAt640PixelsInAWiderWidget) {
  // 200 moves: from the 161st on they lie at x 640 and beyond.
  const QImage image = drawn(std::vector<int>(200, -20000), QSize(900, 400));
  EXPECT_EQ(image.pixel(639, 200), GREY);
  EXPECT_EQ(image.pixel(700, 200), WHITE);
  EXPECT_EQ(image.pixel(639, 100), BLACK);
  EXPECT_EQ(image.pixel(4 * 199, 100), BLACK);
  EXPECT_EQ(image.pixel(4 * 199 + 1, 100), WHITE);
}

}  // namespace
