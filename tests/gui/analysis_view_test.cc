// The analysis tab: a short search of a mate in one and of an opening, the
// search tree and the principal variations it leaves, the tree's commands,
// Abort, a refused second search, a declared win and a missing data home.
#include "eval/ml_open_mid_ending_eval.h"
#include "game_playing/search_player.h"
#include "game_playing/search_players.h"
#include "misc/config.h"
#include "misc/scope_exit.h"
#include "misc/text_encoding.h"
#include "move_generator/legal_moves.h"
#include "record/csa_notation.h"
#include "record/ki2.h"
#include "record/usi.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"
#include "state/num_effect_state.h"

#include "analysis/analysis_viewer.h"
#include "analysis/quiescence_viewer.h"
#include "analysis/search_dialog.h"
#include "analysis/search_move_tree.h"
#include "board/move_text.h"
#include "main/viewer.h"
#include "tabs/kifu_viewer.h"
#include "gui_test_util.h"
#include "support/search_answer.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Mates in one from tests/data/checkmate/problems.jsonl (both kings on the board).
struct MateInOne {
  const char* sfen;
  const char* first;
};
const MateInOne MATES[] = {
    {"l1k1g+P1+P1/rs5+R1/bpnG1+P3/3S5/p5P2/1PPS2K2/PS7/4+l2+l1/5+l2g b 3N5Pg4p 1", "2b7b"},
    {"9/4+R3l/6k2/4p3p/3n1pPp1/P1G2P3/S1P3SPN/LBG2G2L/1NSK3N1 b RGSL9P 1", "G*3d"},
};

kiv::state::SimpleState fromSfen(const std::string& sfen) {
  kiv::state::SimpleState s;
  kiv::record::usi::applyPosition("sfen " + sfen, s);
  return s;
}

// Independent of the search: the move gives check and leaves no legal reply.
bool mates(const kiv::state::SimpleState& position, kiv::Move m) {
  kiv::state::NumEffectState s(position);
  s.makeMove(m);
  kiv::MoveVector replies;
  kiv::move_generator::listLegalMoves(s, replies);
  return s.inCheck() && replies.empty();
}

std::vector<kiv::Move> noMoves() { return {}; }

SearchMoveTreeItem* topItem(SearchMoveTree* tree, int i) {
  return dynamic_cast<SearchMoveTreeItem*>(tree->topLevelItem(i));
}

// Closes every message box that comes up, keeping its title and text.
struct MessageBoxCloser {
  QTimer timer;
  std::vector<QString> seen;
  MessageBoxCloser() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen.push_back(box->windowTitle() + "|" + box->text());
        box->done(QMessageBox::Ok);
      }
    });
    timer.start(20);
  }
};

// Each principal-variation row shows its move and the line the table holds
// after it, as move texts: that line, after the move, plays from the
// position searched.
void expectPrincipalVariationsPlay(AnalysisViewer& tab, const kiv::state::NumEffectState& s) {
  const kiv::search::SimpleHashTable* table = tab.table();
  ASSERT_NE(table, nullptr);
  QTreeWidget* pv = tab.principalVariations();
  for (int i = 0; i < pv->topLevelItemCount(); ++i) {
    auto* row = dynamic_cast<MoveListItem*>(pv->topLevelItem(i));
    ASSERT_NE(row, nullptr);
    kiv::MoveVector line;
    table->getPrincipalVariation(kiv::hash::HashKey(s).afterMove(row->move), line, nullptr);
    QStringList texts;
    for (kiv::Move m : line) texts << kavrel::gui::moveText(m);
    EXPECT_EQ(row->text(2), texts.join(QStringLiteral(", ")));
    EXPECT_TRUE(kiv::test::answerPlays(s, row->move, std::vector<kiv::Move>(line.begin(), line.end())));
  }
}

class AnalysisTab : public ::testing::Test {
 protected:
  AnalysisViewer tab;
  std::vector<QString> told;
  void SetUp() override {
    tab.tell = [this](const QString& t, const QString& text) { told.push_back(t + "|" + text); };
    tab.searchTime = 1;
  }
};

TEST_F(AnalysisTab, MateInOneIsTheFirstItemAndMarkedRed) {
  // A minute, which a machine many times slower still finds enough for the
  // table's set-up and the proof; the search ends as soon as the mate is
  // proven, since every later iteration answers from the root's record.
  tab.searchTime = 60;
  for (const MateInOne& p : MATES) {
    SCOPED_TRACE(p.sfen);
    const kiv::state::SimpleState position = fromSfen(p.sfen);
    const kiv::Move mate = kiv::record::usi::strToMove(p.first, position);
    ASSERT_TRUE(mates(position, mate));
    ASSERT_TRUE(tab.runSearch(position, noMoves()));
    EXPECT_TRUE(told.empty()) << told.front().toStdString();
    ASSERT_NE(tab.rootRecord, nullptr);
    EXPECT_EQ(tab.getState(), position);

    SearchMoveTree* tree = tab.searchTree();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    SearchMoveTreeItem* first = topItem(tree, 0);
    // The search proved a mate (the problem's answer, or another): its best
    // move, listed first, in red.
    EXPECT_TRUE(mates(position, first->move)) << first->text(0).toStdString();
    EXPECT_TRUE(first->best);
    EXPECT_EQ(first->mark, 0);
    EXPECT_EQ(first->foreground(0).color(), QColor(QStringLiteral("red")));
    EXPECT_EQ(tab.rootRecord->lowerLimit, kiv::search::SimpleHashRecord::FINAL_LIMIT);
    for (int i = 1; i < tree->topLevelItemCount(); ++i) {
      EXPECT_FALSE(topItem(tree, i)->best);
      EXPECT_NE(topItem(tree, i)->mark, 0);
    }
    // Besides the proven best move, only moves with a record are listed.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      SearchMoveTreeItem* item = topItem(tree, i);
      if (i > 0) {
        ASSERT_NE(item->record, nullptr);
      }
      if (item->record)
        EXPECT_EQ(item->text(6), QString::number(static_cast<qulonglong>(item->record->nodeCount)));
      else
        EXPECT_EQ(item->text(2), "*");
    }

    // One principal-variation row per legal move whose position has a record.
    const kiv::state::NumEffectState s(position);
    kiv::MoveVector legal;
    kiv::move_generator::listLegalMoves(s, legal);
    const kiv::search::SimpleHashTable* table = tab.table();
    ASSERT_NE(table, nullptr);
    std::vector<kiv::Move> recorded;
    for (kiv::Move m : legal)
      if (table->find(kiv::hash::HashKey(s).afterMove(m))) recorded.push_back(m);
    QTreeWidget* pv = tab.principalVariations();
    ASSERT_EQ(pv->topLevelItemCount(), static_cast<int>(recorded.size()));
    for (int i = 0; i < pv->topLevelItemCount(); ++i) {
      auto* row = dynamic_cast<MoveListItem*>(pv->topLevelItem(i));
      ASSERT_NE(row, nullptr);
      EXPECT_NE(std::find(recorded.begin(), recorded.end(), row->move), recorded.end());
      EXPECT_EQ(row->text(1), QString::number(row->value));
    }
    expectPrincipalVariationsPlay(tab, s);

    // A double click on a row of the mate selects its top-level item.
    QTreeWidget scratch;
    auto* row = new MoveListItem(&scratch, first->move, 0, QString());
    tree->clearSelection();
    tab.openMoves(row);
    ASSERT_NE(tree->selectedMoveItem(), nullptr);
    EXPECT_EQ(tree->selectedMoveItem(), first);
  }
}

// An opening after four moves: enough records below the top level. The
// search ends at its depth, not its time, so that a slow machine gets the
// same tree.
class AnalysisCommands : public AnalysisTab {
 protected:
  kiv::state::SimpleState start{kiv::state::HIRATE};
  std::vector<kiv::Move> moves = gui_test::csaMoves({"+7776FU", "-3334FU", "+2726FU", "-8384FU"});
  void SetUp() override {
    AnalysisTab::SetUp();
    tab.searchTime = 600;
    tab.depthLimit = 1000;
    ASSERT_TRUE(tab.runSearch(start, moves));
    ASSERT_TRUE(told.empty()) << told.front().toStdString();
    ASSERT_NE(tab.rootRecord, nullptr);
    kiv::state::NumEffectState s(start);
    for (kiv::Move m : moves) s.makeMove(m);
    expectPrincipalVariationsPlay(tab, s);
    tab.searchTree()->tell = [this](const QString& t, const QString& text) { told.push_back(t + "|" + text); };
  }
  // A child of the best top-level item that has a record.
  SearchMoveTreeItem* deepItem() {
    SearchMoveTree* tree = tab.searchTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      SearchMoveTreeItem* top = topItem(tree, i);
      top->setOpen(true);
      for (int c = 0; c < top->childCount(); ++c) {
        auto* child = dynamic_cast<SearchMoveTreeItem*>(top->child(c));
        if (child->record) return child;
      }
    }
    return nullptr;
  }
  void select(QTreeWidgetItem* item) {
    tab.searchTree()->clearSelection();
    item->setSelected(true);
  }
};

TEST_F(AnalysisCommands, ShowMovesGivesTheLineInCsaAndInKanji) {
  SearchMoveTree* tree = tab.searchTree();
  // Nothing selected: no command says anything.
  tree->showMoves();
  tree->showMovesInKanji();
  tree->showRecord();
  EXPECT_TRUE(told.empty());

  SearchMoveTreeItem* item = deepItem();
  ASSERT_NE(item, nullptr);
  select(item);
  const kiv::Move first = item->parentItem->move, second = item->move;
  tree->showMoves();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], QString::fromStdString("Moves|" + kiv::record::csa::toText(first) + "\n" +
                                            kiv::record::csa::toText(second) + "\n"));
  told.clear();
  tree->showMovesInKanji();
  ASSERT_EQ(told.size(), 1u);
  kiv::state::NumEffectState s(gui_test::afterMoves({"+7776FU", "-3334FU", "+2726FU", "-8384FU"}));
  std::string expected = kiv::misc::eucJpToUtf8(kiv::record::ki2::moveToString(first, s, kiv::MOVE_INVALID)) + "\n";
  s.makeMove(first);
  expected += kiv::misc::eucJpToUtf8(kiv::record::ki2::moveToString(second, s, first)) + "\n";
  EXPECT_EQ(told[0], QString::fromStdString("Moves|" + expected));
  // A pass below the item (it is listed there, with or without a record).
  SearchMoveTreeItem* parent = item->parentItem;
  SearchMoveTreeItem* pass = nullptr;
  for (int c = 0; c < parent->childCount() && !pass; ++c)
    if (auto* i = dynamic_cast<SearchMoveTreeItem*>(parent->child(c)); i->move.isPass()) pass = i;
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->text(0), "PASS");
  select(pass);
  told.clear();
  tree->showMoves();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], QString::fromStdString("Moves|" + kiv::record::csa::toText(first) + "\n%PASS\n"));
  select(item);
  told.clear();
  tree->showRecord();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith("SimpleHashRecord Dump|SimpleHashRecord ")) << told[0].toStdString();

  // The tab with its best line open, for a look at it.
  select(topItem(tree, 0));
  tree->expandBest();
  tab.resize(1100, 700);
  tab.show();
  QCoreApplication::processEvents();
  tab.grab().save(QCoreApplication::applicationDirPath() + "/analysis_tab.png");
}

// Every header and every move text in view is whole, down the best line.
TEST_F(AnalysisCommands, HeadersAndMoveTextsAreWhole) {
  SearchMoveTree* tree = tab.searchTree();
  tab.resize(1100, 700);
  tab.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(gui_test::cutColumns(*tree).empty());
  select(topItem(tree, 0));
  tree->expandBest();
  QCoreApplication::processEvents();
  const std::vector<int> cut = gui_test::cutColumns(*tree);
  EXPECT_TRUE(cut.empty()) << "column " << cut.front();
  EXPECT_TRUE(gui_test::cutColumns(*tab.principalVariations()).empty());
}

TEST_F(AnalysisCommands, ItemsOpenLazilyAndShowTheirRecords) {
  SearchMoveTree* tree = tab.searchTree();
  const kiv::search::SimpleHashRecord& root = *tab.rootRecord;
  // The best item comes first; items without a record below show stars.
  SearchMoveTreeItem* best = topItem(tree, 0);
  EXPECT_EQ(best->best, best->move == root.bestMove().move);
  bool sawStar = false;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    SearchMoveTreeItem* top = topItem(tree, i);
    EXPECT_EQ(top->childCount(), 0);
    if (top->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator) continue;
    top->setOpen(true);
    EXPECT_GT(top->childCount(), 0);
    // The best reply, when the record names one among the children, comes first.
    const kiv::Move reply = top->record->bestMove().move;
    for (int c = 1; c < top->childCount(); ++c)
      EXPECT_NE(dynamic_cast<SearchMoveTreeItem*>(top->child(c))->move, reply) << c;
    for (int c = 0; c < top->childCount(); ++c) {
      auto* child = dynamic_cast<SearchMoveTreeItem*>(top->child(c));
      if (!child->record) {
        sawStar = true;
        EXPECT_EQ(child->text(2), "*");
        EXPECT_EQ(child->text(6), "");
        EXPECT_NE(child->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
      }
    }
  }
  EXPECT_TRUE(sawStar);
  // The position shown for an item is the line's from the analysed one.
  SearchMoveTreeItem* item = deepItem();
  tab.showPathToItem(item);
  kiv::state::SimpleState expected = gui_test::afterMoves({"+7776FU", "-3334FU", "+2726FU", "-8384FU"});
  expected.makeMove(item->parentItem->move);
  expected.makeMove(item->move);
  EXPECT_EQ(tab.getState(), expected);
  // The generator limit follows the selected record.
  select(item);
  EXPECT_EQ(tab.limit(), std::max<int>(item->record->lowerLimit, item->record->upperLimit));
  tree->clearSelection();
  EXPECT_EQ(tab.limit(), 1000);
}

TEST_F(AnalysisCommands, SubtreeAndQuiescenceDialogsStartAtTheItem) {
  SearchMoveTree* tree = tab.searchTree();
  std::vector<QDialog*> dialogs;
  tree->runDialog = [&](QDialog* d) { dialogs.push_back(d); };
  SearchMoveTreeItem* item = deepItem();
  ASSERT_NE(item, nullptr);
  select(item);
  tree->showSubtree();
  ASSERT_EQ(dialogs.size(), 1u);
  auto* subtree = dialogs[0]->findChild<SearchMoveTree*>();
  ASSERT_NE(subtree, nullptr);
  kiv::state::SimpleState expected = tab.positionOfItem(item);
  EXPECT_EQ(subtree->rootPosition(), expected);
  EXPECT_GT(subtree->topLevelItemCount(), 0);
  for (int i = 0; i < subtree->topLevelItemCount(); ++i) EXPECT_NE(topItem(subtree, i)->record, nullptr);
  tree->showQuiescenceRecord();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_NE(qobject_cast<QuiescenceDialog*>(dialogs[1]), nullptr);
  EXPECT_NE(dialogs[1]->findChild<QuiescenceTree*>(), nullptr);
}

TEST_F(AnalysisTab, AbortReturnsPromptlyAndASecondSearchIsRefused) {
  Viewer viewer;
  auto* own = new AnalysisViewer(&viewer);
  own->tell = tab.tell;
  own->searchTime = 60;
  own->depthLimit = 100000;
  viewer.addTab(own, QStringLiteral("Analyze position"));
  viewer.setCurrentWidget(own);
  MessageBoxCloser closer;
  QElapsedTimer clock;
  bool shown = false, secondRefused = false, analyzeRefused = false;
  int tabsDuringSearch = -1;
  // Cancelled once the first iteration stored its best move, however long
  // that takes on the machine.
  const kiv::hash::HashKey root(gui_test::afterMoves({"+7776FU"}));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const kiv::game_playing::SearchPlayer* player = own->searchPlayer();
    if (!player || !player->isSearching()) return;
    const kiv::search::SimpleHashRecord* record = own->table()->find(root);
    if (!record || !record->bestMove().move.isNormal()) return;
    poll.stop();
    QProgressDialog* progress = own->progressDialog();
    ASSERT_NE(progress, nullptr);
    shown = progress->isVisible();
    secondRefused = !own->runSearch(kiv::state::SimpleState(kiv::state::HIRATE), noMoves());
    analyzeRefused = !own->analyze(kiv::state::SimpleState(kiv::state::HIRATE), noMoves());
    const int before = viewer.count();
    viewer.closeTab();
    viewer.analyze();
    tabsDuringSearch = viewer.count() - before;
    clock.start();
    progress->cancel();
  });
  poll.start(20);
  QElapsedTimer total;
  total.start();
  ASSERT_TRUE(own->runSearch(kiv::state::SimpleState(kiv::state::HIRATE), gui_test::csaMoves({"+7776FU"})));
  const qint64 afterCancel = clock.elapsed();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(secondRefused);
  EXPECT_TRUE(analyzeRefused);
  EXPECT_EQ(tabsDuringSearch, 0);
  EXPECT_GE(viewer.indexOf(own), 0);
  // Well within the minute of the search, with margins for a slow machine.
  EXPECT_LT(total.elapsed(), 40000);
  EXPECT_LT(afterCancel, 3000);
  EXPECT_TRUE(closer.seen.empty());
  EXPECT_TRUE(told.empty());
  // The partial table still fills both lists.
  EXPECT_NE(own->rootRecord, nullptr);
  EXPECT_GT(own->searchTree()->topLevelItemCount(), 0);
  EXPECT_GT(own->principalVariations()->topLevelItemCount(), 0);
  EXPECT_FALSE(own->isSearching());
  // Not searching now: the tab closes.
  viewer.closeTab();
  EXPECT_EQ(viewer.indexOf(own), -1);
}

// Answers the search dialog once it is up: sets the search time and the
// node limit, then accepts or cancels; keeps what it showed.
struct DialogAnswer {
  QTimer timer;
  int shownTime = -1, shownNodes = -1;
  DialogAnswer(int seconds, bool accept) {
    QObject::connect(&timer, &QTimer::timeout, [this, seconds, accept] {
      auto* d = qobject_cast<SearchDialogImpl*>(QApplication::activeModalWidget());
      if (!d) return;
      shownTime = d->searchTimeBox->value();
      shownNodes = d->nodeLimitBox->value();
      d->searchTimeBox->setValue(seconds);
      d->nodeLimitBox->setValue(123456);
      if (accept)
        d->okButton->click();
      else
        d->cancelButton->click();
      timer.stop();
    });
    timer.start(20);
  }
};

TEST_F(AnalysisTab, TheDialogsValuesAreKeptOnlyWhenAccepted) {
  const kiv::state::SimpleState start(kiv::state::HIRATE);
  {
    DialogAnswer answer(1, true);
    EXPECT_TRUE(tab.analyze(start, gui_test::csaMoves({"+7776FU"})));
    EXPECT_EQ(answer.shownTime, 1);
    EXPECT_EQ(answer.shownNodes, 1600000);
  }
  EXPECT_EQ(tab.nodeLimit, 123456);
  EXPECT_NE(tab.rootRecord, nullptr);
  EXPECT_EQ(tab.getState(), gui_test::afterMoves({"+7776FU"}));
  {
    DialogAnswer answer(7, false);
    EXPECT_FALSE(tab.analyze(start, noMoves()));
    // The second opening shows the first answer; cancelling keeps it.
    EXPECT_EQ(answer.shownNodes, 123456);
  }
  EXPECT_EQ(tab.searchTime, 1);
  EXPECT_EQ(tab.getState(), gui_test::afterMoves({"+7776FU"}));
  EXPECT_GT(tab.searchTree()->topLevelItemCount(), 0);
}

TEST(AnalysisTabInViewer, AnalyzeAddsTheTabOnlyWhenTheDialogIsAccepted) {
  Viewer viewer;
  viewer.recordTab()->setState(kiv::state::SimpleState(kiv::state::HIRATE), gui_test::csaMoves({"+7776FU"}));
  viewer.recordTab()->toLastState();
  viewer.setCurrentWidget(viewer.recordTab());
  MessageBoxCloser closer;
  const int before = viewer.count();
  {
    DialogAnswer answer(1, false);
    viewer.analyze();
  }
  EXPECT_EQ(viewer.count(), before);
  {
    DialogAnswer answer(1, true);
    viewer.analyze();
  }
  ASSERT_EQ(viewer.count(), before + 1);
  auto* tab = qobject_cast<AnalysisViewer*>(viewer.currentWidget());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(viewer.tabText(viewer.currentIndex()), "Analyze position");
  for (const QString& m : closer.seen) ADD_FAILURE() << m.toStdString();
  ASSERT_NE(tab->rootRecord, nullptr);
  // Analyze again from the analysis tab: its selected item's position.
  auto* item = dynamic_cast<SearchMoveTreeItem*>(tab->searchTree()->topLevelItem(0));
  ASSERT_NE(item, nullptr);
  item->setSelected(true);
  const kiv::state::SimpleState expected = tab->positionOfItem(item);
  {
    DialogAnswer answer(1, true);
    viewer.analyze();
  }
  EXPECT_EQ(viewer.count(), before + 1);
  EXPECT_EQ(tab->getState(), expected);
  for (const QString& m : closer.seen) ADD_FAILURE() << m.toStdString();
}

TEST(SearchTreeMoves, APassIsAddedUnlessTheRecordSaysCheck) {
  const kiv::state::SimpleState position = gui_test::afterMoves({"+7776FU", "-3334FU"});
  kiv::MoveStack history;
  kiv::search::SimpleHashRecord record;
  kiv::LogProbVector moves;
  SearchMoveTree::generateMoves(record, position, history, moves);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().move, kiv::Move::PASS(kiv::BLACK));
  EXPECT_EQ(moves.back().logProb, 200);
  // Every other move is legal, and none comes twice.
  const kiv::state::NumEffectState s(position);
  kiv::MoveVector legal;
  kiv::move_generator::listLegalMoves(s, legal);
  std::vector<kiv::Move> seen;
  for (size_t i = 0; i + 1 < moves.size(); ++i) {
    EXPECT_NE(std::find(legal.begin(), legal.end(), moves[i].move), legal.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), moves[i].move), seen.end());
    seen.push_back(moves[i].move);
  }
  record.inCheck = true;
  SearchMoveTree::generateMoves(record, position, history, moves);
  for (const kiv::MoveLogProb& m : moves) EXPECT_FALSE(m.move.isPass());
}

TEST(SearchTreeMoves, ShowThisSubtreeNamesAMoveThatCannotBePlayed) {
  // BLACK to move and in check: a record that does not say so lists a pass.
  const kiv::state::SimpleState inCheck = gui_test::position(
      {{kiv::BLACK, 5, 9, kiv::KING}, {kiv::WHITE, 5, 1, kiv::KING}, {kiv::WHITE, 5, 5, kiv::ROOK}});
  kiv::search::SimpleHashTable table(1000, 0, 0);
  kiv::search::SimpleHashRecord rootRecord;
  SearchMoveTree tree;
  std::vector<QString> told;
  bool dialog = false;
  tree.tell = [&](const QString& t, const QString& text) { told.push_back(t + "|" + text); };
  tree.runDialog = [&](QDialog*) { dialog = true; };
  tree.setRoot(inCheck, &table, rootRecord, kiv::MoveStack());
  auto* pass = new SearchMoveTreeItem(kiv::Move::PASS(kiv::BLACK), 200, false, 2, &rootRecord, nullptr, &tree);
  tree.addTopLevelItem(pass);
  pass->setSelected(true);
  tree.showSubtree();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Show This Subtree|Move 1 (PASS) does not fit its position");
  EXPECT_FALSE(dialog);
}

TEST_F(AnalysisTab, AKnownMemoryLimitReplacesTheThreeSizeLimits) {
  const uint64_t saved = kiv::Config::memoryUseLimit;
  tab.nodeLimit = 700000;
  tab.checkmateNodeLimit = 5000;
  tab.tableSizeLimit = 300000;
  tab.tableRecordLimit = 7;
  tab.depthLimit = 800;
  for (bool known : {false, true}) {
    kiv::Config::memoryUseLimit = known ? uint64_t(8) << 30 : kiv::Config::noMemoryLimit;
    ASSERT_TRUE(tab.runSearch(kiv::state::SimpleState(kiv::state::HIRATE), noMoves()));
    const kiv::game_playing::SearchPlayer::Config& c = tab.searchPlayer()->configuration();
    const bool limited = known && kiv::Config::memoryInUse() != 0;
    EXPECT_EQ(c.nodeLimit, limited ? -1 : 700000) << known;
    EXPECT_EQ(c.checkmateNodeLimit, limited ? -1 : 5000) << known;
    EXPECT_EQ(c.tableSize, limited ? -1 : 300000) << known;
    EXPECT_EQ(c.tableRecordLimit, 7);
    EXPECT_EQ(c.limit, 800);
    EXPECT_EQ(c.timeFactor, 1.0);
  }
  kiv::Config::memoryUseLimit = saved;
}

// A checkmate problem in its usual form has no king for the attacker: the
// tab says what it needs instead of searching.
TEST_F(AnalysisTab, APositionWithoutBothKingsIsToldAndNotSearched) {
  kiv::state::SimpleState tsume;
  kiv::record::usi::applyPosition("sfen 8k/6B2/4B2pS/6+P2/9/9/9/9/9 b P2r4g3s4n4l15p 1", tsume);
  ASSERT_TRUE(tab.runSearch(tsume, noMoves()));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Analyze|The position needs both kings");
  EXPECT_EQ(tab.rootRecord, nullptr);
  EXPECT_EQ(tab.searchTree()->topLevelItemCount(), 0);
  EXPECT_EQ(tab.principalVariations()->topLevelItemCount(), 0);
  EXPECT_EQ(tab.getState(), tsume);
}

TEST_F(AnalysisTab, ADeclaredWinLeavesBothListsEmpty) {
  using gui_test::Placed;
  // BLACK's king in the far camp with ten pieces beside it and more in hand.
  const kiv::state::SimpleState win = gui_test::positionWithRestInHand(
      {{kiv::BLACK, 5, 3, kiv::KING},   {kiv::BLACK, 1, 1, kiv::ROOK},   {kiv::BLACK, 2, 1, kiv::ROOK},
       {kiv::BLACK, 3, 1, kiv::BISHOP}, {kiv::BLACK, 4, 1, kiv::BISHOP}, {kiv::BLACK, 6, 1, kiv::GOLD},
       {kiv::BLACK, 7, 1, kiv::GOLD},   {kiv::BLACK, 8, 1, kiv::GOLD},   {kiv::BLACK, 9, 1, kiv::GOLD},
       {kiv::BLACK, 6, 2, kiv::SILVER}, {kiv::BLACK, 7, 2, kiv::SILVER}, {kiv::WHITE, 9, 9, kiv::KING}},
      kiv::BLACK);
  ASSERT_TRUE(tab.runSearch(win, noMoves()));
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(tab.rootRecord, nullptr);
  EXPECT_EQ(tab.searchTree()->topLevelItemCount(), 0);
  EXPECT_EQ(tab.principalVariations()->topLevelItemCount(), 0);
}

// BLACK, a rook down, has walked its king between 5i and 4h and on to 3h
// while WHITE's stepped between 5a and 4b: 3h4h makes a position the fourth
// time, a draw, which BLACK takes. The tab lists it as the best move, and
// the line list gives it the draw's value, a pawn off BLACK for each earlier
// occurrence; with the smallest table the dialog allows, the search still
// knows the game and takes the draw, and the lists are empty.
TEST_F(AnalysisTab, ADrawByRepetitionIsListedWithItsValue) {
  kiv::state::SimpleState start;
  kiv::MoveVector walk;
  kiv::record::usi::parsePosition(
      "sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B7/LNSGKGSNL b r 1 moves 5i4h 5a4b 4h5i 4b5a 5i4h 5a4b 4h5i "
      "4b5a 5i4h 5a4b 4h3h 4b5a",
      start, walk);
  const std::vector<kiv::Move> moves(walk.begin(), walk.end());
  kiv::state::SimpleState position = start;
  for (kiv::Move m : moves) position.makeMove(m);
  const kiv::Move draw = kiv::record::usi::strToMove("3h4h", position);
  tab.searchTime = 600;
  tab.depthLimit = 800;
  tab.initialDepthLimit = 600;
  // The sizes the dialog gives, not those a known memory limit sets.
  const uint64_t saved = kiv::Config::memoryUseLimit;
  kiv::Config::memoryUseLimit = kiv::Config::noMemoryLimit;
  const kiv::misc::ScopeExit restore([&] { kiv::Config::memoryUseLimit = saved; });
  for (const int tableSize : {5000000, 0}) {
    SCOPED_TRACE(tableSize);
    tab.tableSizeLimit = tableSize;
    ASSERT_TRUE(tab.runSearch(start, moves));
    EXPECT_EQ(tab.searchPlayer()->configuration().tableSize, tableSize);
    EXPECT_TRUE(told.empty()) << told.front().toStdString();
    ASSERT_NE(tab.searchPlayer(), nullptr);
    EXPECT_EQ(tab.searchPlayer()->previousSearchResults()[moves.size() % 8].move, draw);
    if (tableSize == 0) {
      EXPECT_EQ(tab.searchTree()->topLevelItemCount(), 0);
      EXPECT_EQ(tab.principalVariations()->topLevelItemCount(), 0);
      continue;
    }
    const SearchMoveTreeItem* listed = nullptr;
    for (int i = 0; i < tab.searchTree()->topLevelItemCount(); ++i)
      if (topItem(tab.searchTree(), i)->move == draw) listed = topItem(tab.searchTree(), i);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->best);
    const MoveListItem* row = nullptr;
    QTreeWidget* lines = tab.principalVariations();
    for (int i = 0; i < lines->topLevelItemCount(); ++i)
      if (auto* r = dynamic_cast<MoveListItem*>(lines->topLevelItem(i)); r && r->move == draw) row = r;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value, -3 * kiv::game_playing::AlphaBeta2ProgressEvalPlayer::pawnValue(kiv::BLACK));
    tab.resize(1100, 700);
    tab.show();
    QCoreApplication::processEvents();
    tab.grab().save(QCoreApplication::applicationDirPath() + "/analysis_repetition.png");
  }
}

// Run by the test below in a process of its own, whose data home is missing.
TEST(AnalysisTabWithoutData, ChildProcess) {
  if (qEnvironmentVariableIsEmpty("KAVREL_ANALYSIS_CHILD")) GTEST_SKIP() << "run by MissingDataHomeGivesAMessage";
  ASSERT_FALSE(kiv::eval::ml::OpenMidEndingEval::initialized());
  AnalysisViewer tab;
  tab.searchTime = 1;
  MessageBoxCloser closer;
  EXPECT_TRUE(tab.runSearch(fromSfen(MATES[0].sfen), noMoves()));
  ASSERT_EQ(closer.seen.size(), 1u);
  // The worker's exception, kept for the window thread: which file is
  // found missing first depends on the player.
  EXPECT_TRUE(closer.seen[0].startsWith("Analyze|")) << closer.seen[0].toStdString();
  EXPECT_GT(closer.seen[0].size(), 8) << closer.seen[0].toStdString();
  std::cout << "message: " << closer.seen[0].toStdString() << '\n';
  EXPECT_EQ(tab.principalVariations()->topLevelItemCount(), 0);
}

TEST(AnalysisTabWithoutData, MissingDataHomeGivesAMessage) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KAVREL_HOME", "/nonexistent/kavrel-home");
  env.insert("KAVREL_ANALYSIS_CHILD", "1");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AnalysisTabWithoutData.ChildProcess"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

}  // namespace
