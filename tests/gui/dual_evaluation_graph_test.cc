// The evaluation graph of a record: what it draws where (values, cursor,
// ticks, labels, clamped extremes), which move a click or a key picks, the
// window's remembered place, and the record tab and graph following each
// other.
#include "analysis/dual_evaluation_graph.h"
#include "record/kifu_file.h"
#include "tabs/kifu_viewer.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <climits>
#include <string>
#include <vector>

namespace {

using kiv::record::AnalysisInfo;

std::vector<AnalysisInfo> infos(const std::vector<int>& values) {
  std::vector<AnalysisInfo> result;
  for (int v : values) result.push_back(AnalysisInfo{v, {}});
  return result;
}

const QRgb kWhite = qRgb(255, 255, 255), kGrey = qRgb(128, 128, 128), kBlack = qRgb(0, 0, 0),
           kBlue = qRgb(0, 0, 255), kRed = qRgb(255, 0, 0);

// The graph of these values drawn w by h with the cursor at index.
QImage draw(const std::vector<int>& values, int w, int h, int index = 0) {
  DualEvaluationGraph graph;
  graph.setValues(infos(values));
  graph.setIndex(index);
  graph.resize(w, h);
  return graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb at(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xffffff) | 0xff000000; }

int count(const QImage& image, QRgb colour, QRect area) {
  int n = 0;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += at(image, x, y) == colour;
  return n;
}

int countNot(const QImage& image, QRgb colour, QRect area) {
  return area.intersected(image.rect()).width() * area.intersected(image.rect()).height() -
         count(image, colour, area);
}

// Graph 300 by 400: K = 400, so a value v lies v / 20 pixels from the middle;
// x(i) = 300 i / (n + 1).
TEST(DualEvaluationGraph, DrawsEachPlayersValuesAtTheirHeights) {
  struct Case {
    const char* what;
    std::vector<int> values;
    int blueY, blueTo;  // blue row from x 0 to x blueTo (-1: no blue line)
    int redY, redFrom, redTo;  // red row (-1: no red line)
  };
  const std::vector<Case> cases = {
      {"five moves", {1000, -1000, 1000, -1000, 1000}, 150, 200, 251, 50, 150},
      {"zero at mid-height, no red with three", {0, 0, 0}, 200, 150, -1, 0, 0},
      {"four: one segment each", {500, 500, 500, 500}, 175, 120, 176, 60, 180},
      {"two: nothing", {1000, 1000}, -1, 0, -1, 0, 0},
      {"4000 at the edges", {4000, 4000, 4000, 4000, 4000}, 0, 200, 1, 50, 150},
      {"mate scores clamp", {INT_MAX, INT_MAX - 7, INT_MAX, 2147483000, INT_MAX}, 0, 200, 1, 50, 150},
      {"beyond 8000 clamps", {8001, 100000, 9000, 8000, 8001}, 0, 200, 1, 50, 150},
      {"-8000 at the bottom", {-8000, -8000, -8000, -8000, -8000}, 400, 200, 399, 50, 150},
      {"negative mate scores clamp", {INT_MIN, INT_MIN, INT_MIN + 1, -2147483000, INT_MIN}, 400, 200, 399, 50, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage image = draw(c.values, 300, 400, -1);
    if (c.blueY < 0) {
      EXPECT_EQ(count(image, kBlue, image.rect()), 0);
    } else if (c.blueY < 400) {
      // The whole row from x(0) to x(n - 1 even), and nothing beyond it.
      EXPECT_EQ(count(image, kBlue, QRect(0, c.blueY, c.blueTo + 1, 1)), c.blueTo + 1);
      EXPECT_EQ(count(image, kBlue, image.rect()), c.blueTo + 1);
    } else {
      EXPECT_EQ(count(image, kBlue, image.rect()), 0);  // on y 400, just outside
    }
    if (c.redY < 0) {
      EXPECT_EQ(count(image, kRed, image.rect()), 0);
    } else {
      EXPECT_EQ(count(image, kRed, QRect(c.redFrom, c.redY, c.redTo - c.redFrom + 1, 1)), c.redTo - c.redFrom + 1);
      EXPECT_EQ(count(image, kRed, image.rect()), c.redTo - c.redFrom + 1);
    }
  }
}

TEST(DualEvaluationGraph, JoinsEverySecondValue) {
  // Blue joins 0 -> 2 -> 4 only: the odd values never pull it.
  const QImage image = draw({0, 4000, 2000, -4000, 0}, 300, 400, -1);
  // Blue starts at mid-height at x 0, rises to y 100 at x(2) = 100, back to 200 at x(4) = 200.
  EXPECT_EQ(at(image, 0, 200), kBlue);
  EXPECT_EQ(at(image, 100, 100), kBlue);
  EXPECT_EQ(at(image, 200, 200), kBlue);
  // Red from 1 (y 1) at x 50 to 3 (y 399) at x 150.
  EXPECT_EQ(at(image, 50, 1), kRed);
  EXPECT_EQ(at(image, 150, 399), kRed);
  EXPECT_EQ(count(image, kRed, QRect(0, 0, 50, 400)), 0);
  EXPECT_EQ(count(image, kRed, QRect(151, 0, 149, 400)), 0);
  EXPECT_EQ(count(image, kBlue, QRect(201, 0, 99, 400)), 0);
}

TEST(DualEvaluationGraph, EmptyGraphShowsGridCursorAndLabels) {
  const QImage image = draw({}, 300, 400);
  for (int y : {100, 200, 300}) EXPECT_EQ(count(image, kGrey, QRect(1, y, 299, 1)), 299) << y;
  // The cursor at x(0) = 0 over the whole height, on top of the grid.
  EXPECT_EQ(count(image, kBlack, QRect(0, 0, 1, 400)), 400);
  EXPECT_EQ(count(image, kBlue, image.rect()) + count(image, kRed, image.rect()), 0);
  // The four labels: "先手優勢" above y 20, "後手優勢" above y 395, +2000 above
  // y 100 and -2000 above y 300, all from x 5; nothing elsewhere on the right.
  for (int baseline : {20, 100, 300, 395}) EXPECT_GT(countNot(image, kWhite, QRect(5, baseline - 12, 60, 12)), 10) << baseline;
  EXPECT_EQ(countNot(image, kWhite, QRect(120, 0, 180, 400)) - 3 * 180, 0);
}

TEST(DualEvaluationGraph, TickEveryTwentyMoves) {
  // W 440: with n = 21, x(20) = 400; a tick from y 197 to 203 and "20" below.
  const std::vector<int> flat(21, 1000);
  QImage image = draw(flat, 440, 400, -1);
  EXPECT_EQ(count(image, kBlack, QRect(400, 197, 1, 7)), 7);
  EXPECT_EQ(count(image, kBlack, QRect(400, 190, 1, 6)), 0);
  EXPECT_GT(countNot(image, kWhite, QRect(400, 206, 30, 15)), 5);
  EXPECT_EQ(count(image, kBlack, QRect(70, 180, 370, 25)), 7);
  image = draw(std::vector<int>(20, 1000), 440, 400, -1);
  EXPECT_EQ(countNot(image, kWhite, QRect(70, 180, 370, 40)), 370);  // the grey line only
  // n = 41: ticks at x(20) and x(40) only.
  image = draw(std::vector<int>(41, 1000), 420, 400, -1);
  EXPECT_EQ(count(image, kBlack, QRect(200, 197, 1, 7)), 7);
  EXPECT_EQ(count(image, kBlack, QRect(400, 197, 1, 7)), 7);
}

TEST(DualEvaluationGraph, CursorLiesAtItsMoveOrOutside) {
  const std::vector<int> values{1000, -1000, 1000, -1000, 1000};
  struct Case {
    int index, x;  // x -1: no cursor inside
    int black;     // the column's pixels not covered by a value line
  };
  for (const Case& c : std::vector<Case>{{0, 0, 399}, {2, 100, 398}, {5, 250, 400}, {-1, -1, 0}, {6, -1, 0}, {100, -1, 0}}) {
    const QImage image = draw(values, 300, 400, c.index);
    // Row 50 holds nothing but the cursor.
    EXPECT_EQ(count(image, kBlack, QRect(0, 50, 300, 1)), c.x < 0 ? 0 : 1) << c.index;
    if (c.x >= 0) {
      EXPECT_EQ(count(image, kBlack, QRect(c.x, 0, 1, 400)), c.black) << c.index;
    }
  }
}

void release(QWidget* widget, int x) {
  QMouseEvent event(QEvent::MouseButtonRelease, QPointF(x, 10), widget->mapToGlobal(QPointF(x, 10)),
                    Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

TEST(DualEvaluationGraph, ClickPicksTheMoveUnderIt) {
  DualEvaluationDialog dialog;
  DualEvaluationGraph* graph = dialog.graph();
  QSignalSpy spy(&dialog, &DualEvaluationDialog::selected);
  struct Case {
    int n, w, x, index;
  };
  const std::vector<Case> cases = {
      {5, 300, 0, 0},    {5, 300, 49, 0},   {5, 300, 50, 1},    {5, 300, 120, 2}, {5, 300, 299, 5},
      {0, 300, 299, 0},  {100, 300, 299, 100}, {100, 300, 150, 50},
      // Outside the widget: the nearest column inside.
      {5, 300, -10, 0},  {5, 300, 400, 5},
  };
  for (const Case& c : cases) {
    graph->setValues(infos(std::vector<int>(static_cast<size_t>(c.n), 0)));
    graph->resize(c.w, 200);
    spy.clear();
    release(graph, c.x);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), c.index) << c.n << " " << c.x;
    EXPECT_EQ(graph->index(), c.index);
  }
  // Every column inside picks a move at most n, whose cursor is at or left of it.
  for (int n : {0, 1, 7, 30, 250}) {
    graph->setValues(infos(std::vector<int>(static_cast<size_t>(n), 0)));
    for (int x = 0; x < 300; ++x) {
      release(graph, x);
      ASSERT_LE(graph->index(), n);
      ASSERT_LE(300 * graph->index() / (n + 1), x);
    }
  }
}

TEST(DualEvaluationGraph, KeysStepAndSetIndexEmitsNothing) {
  DualEvaluationDialog dialog;
  dialog.setValues(infos({1, 2, 3}));
  QSignalSpy spy(&dialog, &DualEvaluationDialog::selected);
  dialog.setIndex(2);
  EXPECT_EQ(dialog.graph()->index(), 2);
  EXPECT_EQ(spy.count(), 0);
  dialog.setIndex(0);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTest::keyClick(&dialog, Qt::Key_B, Qt::ControlModifier);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), -1);
  QTest::keyClick(&dialog, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(&dialog, Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy[2][0].toInt(), 1);
  EXPECT_EQ(dialog.graph()->index(), 1);
  // "&OK" hides the window; it is not deleted.
  QPushButton* ok = dialog.findChild<QPushButton*>();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->text(), "&OK");
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(DualEvaluationGraph, WindowOpensWhereTheLastOneWasHidden) {
  {
    // The first graph window of the process.
    DualEvaluationDialog first;
    first.show();
    EXPECT_EQ(first.geometry(), QRect(100, 100, 640, 300));
    first.setGeometry(QRect(230, 140, 500, 250));
    first.reject();
  }
  DualEvaluationDialog second;
  second.show();
  EXPECT_EQ(second.geometry(), QRect(230, 140, 500, 250));
  second.setMinimumSize(0, 0);
  second.setGeometry(QRect(50, 60, 70, 40));
  const QPoint hiddenAt = second.pos();  // the platform may keep a frame margin
  EXPECT_LT(second.width(), 100);
  second.hide();
  DualEvaluationDialog third;
  third.show();
  EXPECT_EQ(third.pos(), hiddenAt);
  EXPECT_GE(third.width(), 100);
  EXPECT_GE(third.height(), 100);
}

// ---------------------------------------------------------------- record tab
class GraphTab : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString write(const char* name, const std::string& text) {
    const QString path = dir.path() + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
  }
  QTemporaryDir dir;
};

const char* const kEvaluated =
    "V2\nPI\n+\n+7776FU\n'** 100\n-3334FU\n'** -50 +2726FU\n+2726FU\n'** 300\n-8384FU\n+2625FU\n'** "
    "2147483647\n";
const char* const kUnevaluated = "V2\nPI\n+\n+7776FU\n'** 0\n-3334FU\n";

TEST_F(GraphTab, TabAndGraphFollowEachOther) {
  KifuViewer tab;
  DualEvaluationDialog::serve(&tab);
  tab.open(new CsaFile(write("a.csa", kEvaluated)));
  auto dialogs = tab.findChildren<DualEvaluationDialog*>();
  ASSERT_EQ(dialogs.size(), 1);
  DualEvaluationDialog* dialog = dialogs[0];
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->parent(), &tab);
  std::vector<int> values;
  for (const AnalysisInfo& a : dialog->graph()->values()) values.push_back(a.value);
  EXPECT_EQ(values, (std::vector<int>{100, -50, 300, 0, 2147483647}));

  DualEvaluationGraph* graph = dialog->graph();
  // A click moves the tab; the tab's answer sets the cursor.
  release(graph, graph->width() * 2 / 6 + 1);
  EXPECT_EQ(tab.currentIndex(), 2);
  EXPECT_EQ(graph->index(), 2);
  EXPECT_EQ(tab.moveNumber(), 3);
  // The tab moves the cursor.
  tab.forward();
  EXPECT_EQ(graph->index(), 3);
  tab.toInitialState();
  EXPECT_EQ(graph->index(), -1);
  // Stepping before the start: the tab stays at its initial position.
  graph->backward();
  EXPECT_EQ(tab.currentIndex(), -1);
  EXPECT_EQ(graph->index(), -1);
  // The last column: the tab shows its last move.
  release(graph, graph->width() - 1);
  EXPECT_EQ(tab.currentIndex(), 4);
  EXPECT_EQ(graph->index(), 4);

  // A record without evaluations closes the graph and opens none.
  tab.open(new CsaFile(write("b.csa", kUnevaluated)));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(tab.findChildren<DualEvaluationDialog*>().size(), 1);
  // Asked for from the menu, it opens anyway: the same window, with the
  // new record's values, still following the tab.
  tab.openEvalGraph(true);
  EXPECT_EQ(tab.findChildren<DualEvaluationDialog*>().size(), 1);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(graph->values().size(), 2u);
  tab.forward();
  EXPECT_EQ(graph->index(), 0);
}

TEST_F(GraphTab, OneWindowServesEveryRecordTheTabLoads) {
  KifuViewer tab;
  DualEvaluationDialog::serve(&tab);
  const QString name = write("a.csa", kEvaluated);
  // As a watched file that keeps changing: each change loads it again.
  for (int i = 0; i < 5; ++i) tab.open(new CsaFile(name));
  ASSERT_EQ(tab.findChildren<DualEvaluationDialog*>().size(), 1);
  EXPECT_TRUE(tab.findChild<DualEvaluationDialog*>()->isVisible());
  EXPECT_EQ(tab.findChild<DualEvaluationDialog*>()->graph()->values().size(), 5u);
}

}  // namespace
