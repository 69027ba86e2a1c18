// The base of the move trees: the three tree-wide commands, the selection
// a right click makes, the context menu's entries and the sibling order.
#include "hash/hash_key.h"
#include "record/csa_notation.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"

#include "analysis/move_tree.h"
#include "analysis/search_move_tree.h"
#include "gui_test_util.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtTest/QTest>

#include <functional>
#include <vector>

namespace {

// An item whose children appear at its first opening.
class LazyItem : public MoveTreeItem {
 public:
  LazyItem(QTreeWidget* parent, bool best, int levels) : MoveTreeItem(parent, kiv::MOVE_INVALID), best(best), levels(levels) {
    setExpandable(levels > 0);
  }
  LazyItem(QTreeWidgetItem* parent, bool best, int levels)
      : MoveTreeItem(parent, kiv::MOVE_INVALID), best(best), levels(levels) {
    setExpandable(levels > 0);
  }
  bool isBest() const override { return best; }
  void setOpen(bool open) override {
    if (open && childCount() == 0 && levels > 0) {
      // The second child is the best one, or none is.
      new LazyItem(this, false, levels - 1);
      new LazyItem(this, bestChildren, levels - 1);
    }
    MoveTreeItem::setOpen(open);
  }
  bool best;
  int levels;
  static bool bestChildren;
};
bool LazyItem::bestChildren = true;

struct Tree {
  MoveTree tree;
  std::vector<LazyItem*> top;
  explicit Tree(int count = 3, int levels = 2) {
    tree.setColumnCount(2);
    tree.setSortingEnabled(false);
    for (int i = 0; i < count; ++i) top.push_back(new LazyItem(&tree, true, levels));
  }
  // Every item's open state, depth first (children of closed items too).
  std::vector<bool> openStates() {
    std::vector<bool> out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
      out.push_back(i->isExpanded());
      for (int c = 0; c < i->childCount(); ++c) walk(i->child(c));
    };
    for (LazyItem* t : top) walk(t);
    return out;
  }
};

TEST(MoveTreeBase, CommandsDoNothingWithoutASelection) {
  Tree t;
  t.tree.expandBest();
  t.tree.expandAll();
  t.tree.closeAll();
  for (LazyItem* i : t.top) {
    EXPECT_FALSE(i->isExpanded());
    EXPECT_EQ(i->childCount(), 0);
  }
}

TEST(MoveTreeBase, ExpandBestFollowsTheBestChildToTheEnd) {
  Tree t(1, 3);
  t.top[0]->setSelected(true);
  t.tree.expandBest();
  // Opened: the item, its second child, that one's second child; the leaf has none.
  QTreeWidgetItem* at = t.top[0];
  for (int depth = 0; depth < 3; ++depth) {
    EXPECT_TRUE(at->isExpanded()) << depth;
    EXPECT_FALSE(at->child(0)->isExpanded());
    at = at->child(1);
  }
  EXPECT_EQ(at->childCount(), 0);

  LazyItem::bestChildren = false;
  Tree none(1, 3);
  none.top[0]->setSelected(true);
  none.tree.expandBest();
  LazyItem::bestChildren = true;
  EXPECT_TRUE(none.top[0]->isExpanded());
  EXPECT_FALSE(none.top[0]->child(0)->isExpanded());
  EXPECT_FALSE(none.top[0]->child(1)->isExpanded());
}

TEST(MoveTreeBase, ExpandAllAndCloseAllActOnTheItemAndEverythingAfterIt) {
  Tree t(3, 2);
  // Expand All on the last item opens its whole subtree only.
  t.top[2]->setSelected(true);
  gui_test::expandAllNow(t.tree);
  EXPECT_FALSE(t.top[0]->isExpanded());
  EXPECT_FALSE(t.top[1]->isExpanded());
  EXPECT_EQ(t.top[1]->childCount(), 0);
  ASSERT_EQ(t.top[2]->childCount(), 2);
  for (int c = 0; c < 2; ++c) {
    EXPECT_TRUE(t.top[2]->child(c)->isExpanded());
    EXPECT_EQ(t.top[2]->child(c)->childCount(), 2);
  }
  // From the first item, every item opens, new levels included.
  t.tree.clearSelection();
  t.top[0]->setSelected(true);
  gui_test::expandAllNow(t.tree);
  const std::vector<bool> all = t.openStates();
  EXPECT_EQ(all.size(), 3u * 7u);
  // Close All on the second item: it and all after; the first keeps its state.
  t.tree.clearSelection();
  t.top[1]->setSelected(true);
  t.tree.closeAll();
  EXPECT_TRUE(t.top[0]->isExpanded());
  EXPECT_TRUE(t.top[0]->child(1)->isExpanded());
  const std::vector<bool> after = t.openStates();
  for (size_t i = 7; i < after.size(); ++i) EXPECT_FALSE(after[i]) << i;
}

// Items whose children come from a shared position: every item of one level
// stands for the same position, as a search table's transpositions do.
class TransposedItem : public MoveTreeItem {
 public:
  TransposedItem(QTreeWidget* parent, int level, int width, int levels)
      : MoveTreeItem(parent, kiv::MOVE_INVALID), level(level), width(width), levels(levels) {
    setExpandable(level < levels);
  }
  TransposedItem(QTreeWidgetItem* parent, int level, int width, int levels, bool shared)
      : MoveTreeItem(parent, kiv::MOVE_INVALID), level(level), width(width), levels(levels), shared(shared) {
    setExpandable(level < levels);
  }
  const void* subtreeKey() const override { return shared ? &keys[level] : nullptr; }
  void setOpen(bool open) override {
    if (open && childCount() == 0 && level < levels)
      for (int i = 0; i < width; ++i) new TransposedItem(this, level + 1, width, levels, shared);
    MoveTreeItem::setOpen(open);
    if (open && onOpen) onOpen();
  }
  int level, width, levels;
  bool shared = true;
  static inline char keys[64];
  // Called after each opening, when set.
  static inline std::function<void()> onOpen;
};

int itemCount(QTreeWidget& tree) {
  int n = 0;
  for (QTreeWidgetItem* i = tree.topLevelItem(0); i; i = MoveTree::nextItem(i)) ++n;
  return n;
}

TEST(MoveTreeBase, ExpandAllOpensAPositionReachedAgainOnlyOnce) {
  // 3 items a level, 12 levels: 797161 items if every one were opened.
  MoveTree tree;
  auto* top = new TransposedItem(&tree, 0, 3, 12);
  top->setSelected(true);
  gui_test::expandAllNow(tree);
  // The first item of each level is opened; its siblings stay closed.
  EXPECT_EQ(itemCount(tree), 1 + 3 * 12);
  QTreeWidgetItem* at = top;
  for (int level = 0; level < 12; ++level) {
    EXPECT_TRUE(at->isExpanded()) << level;
    for (int i = 1; i < at->childCount(); ++i) EXPECT_EQ(at->child(i)->childCount(), 0);
    at = at->child(0);
  }
}

// A tree of 40 children an item, four levels deep, no two positions alike:
// far more items than Expand All's budget. Its top item is selected; what
// the tree tells is kept.
struct WideTree {
  MoveTree tree;
  QStringList told;
  TransposedItem* top;
  WideTree() {
    tree.tell = [this](const QString& title, const QString& text) { told << title + "|" + text; };
    top = new TransposedItem(&tree, 0, 40, 4);
    top->shared = false;
    top->setSelected(true);
  }
};

TEST(MoveTreeBase, ExpandAllStopsAtItsItemBudgetAndSaysSo) {
  WideTree wide;
  MoveTree& tree = wide.tree;
  const QStringList& told = wide.told;
  gui_test::expandAllNow(tree);
  const int count = itemCount(tree);
  EXPECT_GE(count, MoveTree::EXPAND_ALL_ITEMS);
  EXPECT_LT(count, MoveTree::EXPAND_ALL_ITEMS + 100);
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].startsWith("Expand All|Expand All stopped after ")) << told[0].toStdString();
}

// Expand All on a large tree opens its items a slice at a time from the
// event loop: timers and input are handled between the slices.
TEST(MoveTreeBase, ExpandAllLetsTheEventLoopRunBetweenSlices) {
  WideTree wide;
  MoveTree& tree = wide.tree;
  const QStringList& told = wide.told;
  int ticks = 0, first = -1, last = -1;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(0);
  TransposedItem::onOpen = [&] {
    if (first < 0) first = ticks;
    last = ticks;
  };
  QTimer::singleShot(0, &tree, &MoveTree::expandAll);
  // It ends at its item budget and says so.
  ASSERT_TRUE(gui_test::waitFor([&] { return !told.isEmpty(); }, 120000));
  TransposedItem::onOpen = nullptr;
  EXPECT_GE(itemCount(tree), MoveTree::EXPAND_ALL_ITEMS);
  EXPECT_GE(first, 0);
  // About 20000 items in slices of a few hundred: the timer ran many times
  // between the first opening and the last.
  EXPECT_GE(last - first, 10) << "first " << first << ", last " << last;
}

// A click (anywhere in the program) or Escape while Expand All runs stops
// it; the click is not lost.
TEST(MoveTreeBase, AClickOrEscapeStopsExpandAll) {
  for (bool click : {true, false}) {
    SCOPED_TRACE(click ? "click" : "Escape");
    WideTree wide;
    MoveTree& tree = wide.tree;
    const QStringList& told = wide.told;
    TransposedItem* top = wide.top;
    // A leaf above it, where the click goes.
    auto* leaf = new TransposedItem(static_cast<QTreeWidget*>(nullptr), 4, 40, 4);
    tree.insertTopLevelItem(0, leaf);
    tree.resize(400, 300);
    tree.show();
    QCoreApplication::processEvents();
    const QPoint onLeaf = tree.visualItemRect(leaf).center();
    int openings = 0;
    bool delivered = false;
    TransposedItem::onOpen = [&] {
      if (++openings != 50) return;
      // What the person does arrives as events, while the tree expands.
      if (click) {
        QCoreApplication::postEvent(tree.viewport(), new QMouseEvent(QEvent::MouseButtonPress, onLeaf, tree.viewport()->mapToGlobal(onLeaf),
                                                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(tree.viewport(), new QMouseEvent(QEvent::MouseButtonRelease, onLeaf, tree.viewport()->mapToGlobal(onLeaf),
                                                                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
      } else {
        QCoreApplication::postEvent(&tree, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      }
      QTimer::singleShot(0, [&] { delivered = true; });
    };
    QTimer::singleShot(0, &tree, &MoveTree::expandAll);
    ASSERT_TRUE(gui_test::waitFor([&] { return delivered || !told.isEmpty(); }, 120000));
    const int atTheEvent = openings;
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    TransposedItem::onOpen = nullptr;
    EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
    EXPECT_LT(itemCount(tree), MoveTree::EXPAND_ALL_ITEMS / 2);
    // Nothing more opens after the event.
    EXPECT_EQ(openings, atTheEvent);
    if (click) {
      EXPECT_TRUE(leaf->isSelected());
      EXPECT_FALSE(top->isSelected());
    }
  }
}

TEST(MoveTreeBase, ColumnZeroOrdersByMoveOtherColumnsByText) {
  QTreeWidget view;
  const kiv::state::SimpleState s(kiv::state::HIRATE);
  auto* pass1 = new MoveTreeItem(&view, kiv::Move::PASS(kiv::BLACK));
  auto* pass2 = new MoveTreeItem(&view, kiv::Move::PASS(kiv::BLACK));
  auto* p76 = new MoveTreeItem(&view, kiv::record::csa::strToMove("+7776FU", s));
  auto* p26 = new MoveTreeItem(&view, kiv::record::csa::strToMove("+2726FU", s));
  EXPECT_EQ(pass1->compare(*pass2, 0), 0);
  EXPECT_LT(pass1->compare(*p76, 0), 0);
  EXPECT_GT(p76->compare(*pass1, 0), 0);
  // Destination file ascending: 2 before 7.
  EXPECT_LT(p26->compare(*p76, 0), 0);
  p76->setText(1, "10");
  p26->setText(1, "9");
  EXPECT_LT(p76->compare(*p26, 1), 0);
}

// Runs a right click at a point of the viewport and
// keeps the entries of the menu that comes up; the menu is closed unused.
QStringList rightClick(MoveTree& tree, QPoint at) {
  QStringList entries;
  QTimer::singleShot(50, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions()) entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
      menu->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree.viewport(), &event);
  return entries;
}

QPoint centreOf(MoveTree& tree, QTreeWidgetItem* item) { return tree.visualItemRect(item).center(); }

TEST(MoveTreeBase, ARightClickSelectsOnlyWhenNothingIsSelected) {
  Tree t(3, 1);
  t.tree.resize(300, 300);
  t.tree.show();
  QApplication::processEvents();
  const QStringList entries = rightClick(t.tree, centreOf(t.tree, t.top[1]));
  EXPECT_EQ(entries, QStringList({"Expand Best", "Expand All", "Close All", "-", "Show Generated &Moves"}));
  EXPECT_TRUE(t.top[1]->isSelected());
  // Already a selection: a click over another item keeps it.
  rightClick(t.tree, centreOf(t.tree, t.top[2]));
  EXPECT_TRUE(t.top[1]->isSelected());
  EXPECT_FALSE(t.top[2]->isSelected());
  // Below the last item with nothing selected: nothing gets selected.
  t.tree.clearSelection();
  const QStringList below = rightClick(t.tree, QPoint(50, 280));
  EXPECT_FALSE(below.isEmpty());
  EXPECT_TRUE(t.tree.selectedItems().isEmpty());
}

TEST(MoveTreeBase, TheSearchTreesMenuAddsItsCommands) {
  SearchMoveTree tree;
  tree.resize(300, 300);
  tree.show();
  QApplication::processEvents();
  EXPECT_EQ(rightClick(tree, QPoint(50, 200)),
            QStringList({"Expand Best", "Expand All", "Close All", "-", "Show Generated &Moves", "-",
                         "Show Quiescence Record", "Show This Subtree", "-", "Dump Record Data",
                         "Show moves to this node", "Show moves to this node in Kanji"}));
  // Nothing selected: no command does anything.
  bool told = false, dialog = false;
  tree.tell = [&](const QString&, const QString&) { told = true; };
  tree.runDialog = [&](QDialog*) { dialog = true; };
  tree.showQuiescenceRecord();
  tree.showSubtree();
  tree.showRecord();
  tree.showMoves();
  tree.showMovesInKanji();
  EXPECT_FALSE(told);
  EXPECT_FALSE(dialog);
}

// A proven position (both limits 10000) is marked gray by what its record
// holds as the best move: at the top level when that is no real move (no
// origin and no destination, or MOVE_INVALID, which is how the library
// stores "none"), below when it is a real one (a destination). Unproven
// positions are never gray. The root is a mate in one, G*5b, with an
// unproven root record.
TEST(SearchTreeMarks, AProvenPositionIsGrayByItsBestMove) {
  const kiv::state::SimpleState root = gui_test::position(
      {{kiv::BLACK, 5, 9, kiv::KING}, {kiv::WHITE, 5, 1, kiv::KING}, {kiv::BLACK, 5, 3, kiv::GOLD},
       {kiv::BLACK, 0, 0, kiv::GOLD}});
  const kiv::Move kingStep(kiv::Position(5, 1), kiv::Position(4, 1), kiv::KING, kiv::PTYPE_EMPTY, false, kiv::WHITE);
  struct Case {
    kiv::Move best;
    bool proven;
  };
  const Case cases[] = {
      {kiv::MOVE_INVALID, true},   {kiv::Move::PASS(kiv::WHITE), true}, {kiv::Move::PASS(kiv::BLACK), true},
      {kingStep, true},            {kiv::MOVE_INVALID, false},          {kingStep, false},
  };
  auto store = [](kiv::search::SimpleHashRecord& r, const Case& c) {
    if (!c.proven) r.setLowerBound(kiv::WHITE, 400, kiv::MoveLogProb(c.best, 100), 0);
    else if (c.best == kiv::MOVE_INVALID) r.setAbsoluteValue(kiv::MOVE_INVALID, 199999998, kiv::search::SimpleHashRecord::FINAL_LIMIT);
    else r.setAbsoluteValue(kiv::MoveLogProb(c.best, 100), 199999998, kiv::search::SimpleHashRecord::FINAL_LIMIT);
  };
  auto noRealMove = [](kiv::Move m) {
    return (m.from().isPieceStand() && m.to().isPieceStand()) || m.isInvalid();
  };
  auto isGray = [](const QTreeWidgetItem* item) {
    return item->foreground(0).style() != Qt::NoBrush && item->foreground(0).color() == QColor("gray");
  };
  const kiv::hash::HashKey rootKey(root);
  kiv::search::SimpleHashRecord rootRecord;

  // Top level: one drop of the gold in hand for each case, the mate first.
  kiv::search::SimpleHashTable table(1000, 0, 0);
  const kiv::Move drops[] = {kiv::Move(kiv::Position(5, 2), kiv::GOLD, kiv::BLACK),
                             kiv::Move(kiv::Position(4, 2), kiv::GOLD, kiv::BLACK),
                             kiv::Move(kiv::Position(6, 2), kiv::GOLD, kiv::BLACK),
                             kiv::Move(kiv::Position(4, 3), kiv::GOLD, kiv::BLACK),
                             kiv::Move(kiv::Position(6, 3), kiv::GOLD, kiv::BLACK),
                             kiv::Move(kiv::Position(5, 4), kiv::GOLD, kiv::BLACK)};
  static_assert(std::size(drops) == std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) store(*table.allocate(rootKey.afterMove(drops[i])), cases[i]);
  SearchMoveTree top;
  top.setRoot(root, &table, rootRecord, kiv::MoveStack());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    SearchMoveTreeItem* item = nullptr;
    for (int k = 0; k < top.topLevelItemCount(); ++k)
      if (auto* t = dynamic_cast<SearchMoveTreeItem*>(top.topLevelItem(k)); t->move == drops[i]) item = t;
    ASSERT_NE(item, nullptr);
    const bool gray = cases[i].proven && noRealMove(cases[i].best);
    EXPECT_EQ(item->mark, gray ? 1 : 2);
    EXPECT_EQ(isGray(item), gray);
  }
  top.resize(700, 220);
  top.grab().save(QCoreApplication::applicationDirPath() + "/search_tree_gray_top_level.png");

  // Below: the replies to a quiet gold move, one case for each of the first
  // replies the tree lists; a rook gives the defender enough of them.
  const kiv::state::SimpleState withRook = gui_test::position(
      {{kiv::BLACK, 5, 9, kiv::KING}, {kiv::WHITE, 5, 1, kiv::KING}, {kiv::BLACK, 5, 3, kiv::GOLD},
       {kiv::BLACK, 0, 0, kiv::GOLD}, {kiv::WHITE, 9, 1, kiv::ROOK}});
  const kiv::Move quiet = drops[5];
  const kiv::hash::HashKey afterQuiet = kiv::hash::HashKey(withRook).afterMove(quiet);
  kiv::search::SimpleHashTable below(1000, 0, 0);
  below.allocate(afterQuiet)->setLowerBound(kiv::WHITE, 400, kiv::MoveLogProb(kiv::MOVE_INVALID, 0), 0);
  std::vector<kiv::Move> replies;
  {
    SearchMoveTree first;
    first.setRoot(withRook, &below, rootRecord, kiv::MoveStack());
    ASSERT_EQ(first.topLevelItemCount(), 1);
    first.topLevelItem(0)->setExpanded(true);
    for (int k = 0; k < first.topLevelItem(0)->childCount(); ++k)
      replies.push_back(dynamic_cast<SearchMoveTreeItem*>(first.topLevelItem(0)->child(k))->move);
  }
  ASSERT_GE(replies.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) store(*below.allocate(afterQuiet.afterMove(replies[i])), cases[i]);
  SearchMoveTree tree;
  tree.setRoot(withRook, &below, rootRecord, kiv::MoveStack());
  QTreeWidgetItem* parent = tree.topLevelItem(0);
  parent->setExpanded(true);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    SearchMoveTreeItem* item = nullptr;
    for (int k = 0; k < parent->childCount(); ++k)
      if (auto* c = dynamic_cast<SearchMoveTreeItem*>(parent->child(k)); c->move == replies[i]) item = c;
    ASSERT_NE(item, nullptr);
    const bool gray = cases[i].proven && !cases[i].best.to().isPieceStand();
    EXPECT_EQ(item->mark, gray ? 1 : 2);
    EXPECT_EQ(isGray(item), gray);
  }
}

}  // namespace
