// What a person sees of the windows' layout: the main window keeps the size
// it opens with on every tab and while a record is stepped through, and the
// debug dialogs open large enough for their tables. Each view is written as
// a picture beside the test program, for a look at it.
#include "debug/eval_debug_dialog.h"
#include "debug/move_generator_dialog.h"
#include "debug/piece_pair_dialog.h"
#include "main/main_window.h"
#include "main/screen_fit.h"
#include "main/viewer.h"
#include "record/file_name.h"
#include "network/network_client.h"
#include "network/network_viewer.h"
#include "tabs/kifu_viewer.h"
#include "tabs/move_list.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>

namespace {

const QString kOnline = QStringLiteral(KIV_TEST_DATA "/record/floodgate-2017.csa");

void save(QWidget* widget, const char* name) {
  QCoreApplication::processEvents();
  widget->grab().save(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name));
}

// The columns of the table that lie whole inside its viewport.
int wholeColumns(QTableView* view) {
  int whole = 0;
  for (int c = 0; c < view->model()->columnCount(); ++c) {
    const int left = view->horizontalHeader()->sectionViewportPosition(c);
    if (left >= 0 && left + view->columnWidth(c) <= view->viewport()->width()) ++whole;
  }
  return whole;
}

// The window opens at 1000 by 600 (or what the screen holds of it) and every
// tab fits in it; stepping a
// record to its end, and a game list of long names, leave it as it is.
TEST(Layout, TheMainWindowKeepsItsSizeOnEveryTabAndWhileStepping) {
  MainWindow window(QStringList{QStringLiteral("kavrel"), QStringLiteral("-csa"), kOnline, QStringLiteral("1")});
  window.show();
  QCoreApplication::processEvents();
  // 1000 by 600 as far as the screen holds it (the offscreen one is 800 wide).
  const QSize opened = QSize(1000, 600).boundedTo(kavrel::gui::roomOnScreen(&window));
  EXPECT_EQ(window.size(), opened);
  Viewer* tabs = window.tabs();
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    EXPECT_LE(window.minimumSizeHint().width(), opened.width()) << tabs->tabText(i).toStdString();
    EXPECT_LE(window.minimumSizeHint().height(), opened.height()) << tabs->tabText(i).toStdString();
  }
  tabs->setCurrentWidget(tabs->recordTab());
  const int moves = tabs->recordTab()->moves()->size();
  ASSERT_GT(moves, 100);
  for (int i = 0; i < moves; ++i) {
    tabs->forward();
    QCoreApplication::processEvents();
    ASSERT_EQ(window.size(), opened) << "after move " << i + 1;
  }
  save(&window, "main_window.png");

  NetworkViewer* network = window.findChild<NetworkViewer*>();
  QString games;
  for (int i = 0; i < 20; ++i)
    games += QStringLiteral("test+a-very-long-game-name-600-0+first_player+second_player+2026122715%1\n").arg(i);
  network->networkClient()->update_games(games);
  for (const char* move : {"+7776FU,T4567", "-3334FU,T123", "+8822UM,T99999"})
    network->receive_last_move(QString::fromLatin1(move));
  tabs->setCurrentWidget(network);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.size(), opened);
  EXPECT_LE(window.minimumSizeHint().width(), opened.width());
  save(&window, "network_tab.png");
}

TEST(Layout, TheDebugDialogsOpenLargeEnoughForTheirTables) {
  Viewer viewer;
  viewer.openCsaFile(kavrel::gui::encodeFileName(kOnline));
  viewer.recordTab()->updateIndex(59);
  const kiv::state::SimpleState shown = viewer.recordTab()->getState();

  EvalDebugDialog terms(shown);
  terms.show();
  QCoreApplication::processEvents();
  QTableView* table = terms.debug->view();
  EXPECT_EQ(wholeColumns(table), table->model()->columnCount());
  EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
  save(&terms, "progress_evaluation_dialog.png");

  auto* generated = qobject_cast<MoveGeneratorDialog*>(viewer.recordTab()->moveGenerateDialog());
  ASSERT_NE(generated, nullptr);
  QCoreApplication::processEvents();
  // The category, the move and its cost in full, and a good part of the list.
  QTableView* moves = generated->view();
  EXPECT_GE(wholeColumns(moves), 3);
  ASSERT_GT(moves->model()->rowCount(), 15);
  EXPECT_GE(moves->viewport()->height(), 15 * moves->rowHeight(0));
  save(generated, "generated_moves_dialog.png");

  PiecePairDialog pairs(shown);
  pairs.show();
  save(&pairs, "piece_pair_dialog.png");
}

}  // namespace
