/*
 * Keeps a tree of moves sorted level by level and walks it for the menu's commands. Children may
 * not exist until setOpen makes them, so the expanding walks open an item first and look for the
 * next one afterwards. nextItem and nextItemAfterSubtree give the display order that Expand All
 * and Close All follow. Expand All runs in timer slices whose state lives in expansion: that
 * pointer is set while a run is going on, together with the timer and an application-wide event
 * filter, and endExpansion takes all three down.
 */
#include "analysis/move_tree.h"

#include "board/move_text.h"
#include "network/prompts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

// By text "10" comes before "9", so a subclass with numeric columns has to override this to order
// them by value.
int MoveTreeItem::compare(const MoveTreeItem& other, int column) const {
  if (column == 0) return kavrel::gui::compareMoves(move, other.move);
  return text(column).compare(other.text(column));
}

int MoveTreeItem::depth() const {
  int d = 0;
  for (const QTreeWidgetItem* p = parent(); p; p = p->parent()) ++d;
  return d;
}

// The operator gets no column, so it asks the tree; an item outside a tree and a header without a
// sort column fall back to column 0.
bool MoveTreeItem::operator<(const QTreeWidgetItem& other) const {
  const auto* o = dynamic_cast<const MoveTreeItem*>(&other);
  if (!o) return QTreeWidgetItem::operator<(other);
  const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
  return compare(*o, column < 0 ? 0 : column) < 0;
}

MoveTree::MoveTree(QWidget* parent, const char* name) : QTreeWidget(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  setRootIsDecorated(true);
  // Qt's own sorting would sort the whole tree again after every item
  // added to it; the tree sorts each new level, and everything on a click.
  setSortingEnabled(false);
  header()->setSortIndicatorShown(true);
  header()->setSectionsClickable(true);
  header()->setSortIndicator(0, Qt::AscendingOrder);
  connect(header(), &QHeaderView::sortIndicatorChanged, this,
          [this](int column, Qt::SortOrder order) { sortItems(column, order); });
  // Lazy children: opening an item from the view asks the item itself.
  connect(this, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
    if (auto* m = dynamic_cast<MoveTreeItem*>(item); m && m->childCount() == 0) m->setOpen(true);
  });
  tell = [this](const QString& title, const QString& text) {
    prompts::showBox(this, prompts::Kind::INFORMATION, title, text);
  };
  expandTimer = new QTimer(this);
  expandTimer->setInterval(0);
  connect(expandTimer, &QTimer::timeout, this, &MoveTree::expandSlice);
}

void MoveTree::sortLevel(QTreeWidgetItem* parent) {
  parent->sortChildren(std::max(0, header()->sortIndicatorSection()), header()->sortIndicatorOrder());
  fitLevel(parent);
}

void MoveTree::fitLevel(QTreeWidgetItem* parent) {
  // Counts the indentations left of the text: with a decorated root a top-level item has 1 and its
  // child 2, so at 20 pixels each the child's text needs 40 more.
  int depth = rootIsDecorated() ? 1 : 0;
  for (QTreeWidgetItem* p = parent; p && p != invisibleRootItem(); p = p->parent()) ++depth;
  const QFontMetrics metrics(font());
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
  for (int c = 0; c < columnCount(); ++c) {
    int wanted = header()->sectionSizeHint(c);
    for (int i = 0; i < parent->childCount(); ++i)
      wanted = std::max(wanted, metrics.horizontalAdvance(parent->child(i)->text(c)) + margin +
                                    (c == 0 ? indentation() * depth : 0));
    if (wanted > columnWidth(c)) setColumnWidth(c, wanted);
  }
}

void MoveTree::addSortedLevel(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& items) {
  if (items.isEmpty()) return;
  parent->addChildren(items);
  sortLevel(parent);
}

MoveTreeItem* MoveTree::selectedMoveItem() const {
  const QList<QTreeWidgetItem*> s = selectedItems();
  return s.isEmpty() ? nullptr : dynamic_cast<MoveTreeItem*>(s.first());
}

MoveTreeItem* MoveTree::nextItem(QTreeWidgetItem* item) {
  if (item->childCount() > 0) return dynamic_cast<MoveTreeItem*>(item->child(0));
  return nextItemAfterSubtree(item);
}

// Climbs until an ancestor has a next sibling. With A holding B and C, and D after A, C leads to D
// and D to null. A top-level item has no parent(), so its siblings come from the tree itself.
MoveTreeItem* MoveTree::nextItemAfterSubtree(QTreeWidgetItem* item) {
  for (QTreeWidgetItem* i = item; i; i = i->parent()) {
    QTreeWidgetItem* parent = i->parent();
    const int at = parent ? parent->indexOfChild(i) : i->treeWidget()->indexOfTopLevelItem(i);
    const int count = parent ? parent->childCount() : i->treeWidget()->topLevelItemCount();
    if (at + 1 < count)
      return dynamic_cast<MoveTreeItem*>(parent ? parent->child(at + 1) : i->treeWidget()->topLevelItem(at + 1));
  }
  return nullptr;
}

void MoveTree::expandBest() {
  MoveTreeItem* item = selectedMoveItem();
  while (item) {
    item->setOpen(true);
    MoveTreeItem* best = nullptr;
    for (int i = 0; i < item->childCount() && !best; ++i) {
      auto* c = dynamic_cast<MoveTreeItem*>(item->child(i));
      if (c && c->isBest()) best = c;
    }
    item = best;
  }
}

// Where "Expand All" goes on: the next item to visit, kept through the
// model so that an item deleted meanwhile (the tree refilled) ends the run.
struct MoveTree::Expansion {
  QPersistentModelIndex next;
  // A position reached by several move orders is opened at its first item
  // only: the others would repeat its whole subtree, and a search's table
  // holds so many transpositions that the tree would have no end.
  std::unordered_set<const void*> opened;
  int made = 0;
};

MoveTree::~MoveTree() {
  if (expansion) qApp->removeEventFilter(this);
}

void MoveTree::expandAll() {
  endExpansion();
  MoveTreeItem* first = selectedMoveItem();
  if (!first) return;
  expansion = std::make_unique<Expansion>();
  expansion->next = indexFromItem(first);
  qApp->installEventFilter(this);
  expandTimer->start();
}

void MoveTree::endExpansion() {
  if (!expansion) return;
  expandTimer->stop();
  qApp->removeEventFilter(this);
  expansion.reset();
}

void MoveTree::expandSlice() {
  if (!expansion) return;
  // Null when the item has been deleted since the last slice; the loop is then skipped and the run
  // ends.
  auto* i = dynamic_cast<MoveTreeItem*>(itemFromIndex(expansion->next));
  QElapsedTimer clock;
  clock.start();
  for (int visited = 0; i; ++visited) {
    // Checked between items only, so one slow setOpen can overrun the 30 ms. Skipped items count
    // as visited too.
    if (visited >= EXPAND_SLICE_ITEMS || clock.elapsed() >= EXPAND_SLICE_MILLISECONDS) {
      expansion->next = indexFromItem(i);
      return;
    }
    const void* key = i->subtreeKey();
    if (key && expansion->opened.count(key)) {
      i = nextItemAfterSubtree(i);
      continue;
    }
    // Tested before opening, so the total can pass the limit by one item's children: at 19990, an
    // item making 80 gives 20070 and the next item to be opened stops the run.
    if (expansion->made >= EXPAND_ALL_ITEMS) {
      // Copied because endExpansion frees the state. The run ends before the message: a message
      // box handles events, and the timer would start another slice behind it.
      const int made = expansion->made;
      endExpansion();
      tell(QStringLiteral("Expand All"),
           QStringLiteral("Expand All stopped after %1 new items; open the rest item by item").arg(made));
      return;
    }
    const int before = i->childCount();
    i->setOpen(true);
    expansion->made += i->childCount() - before;
    // An item that got no children does not block later ones with its key.
    if (key && i->childCount() > 0) expansion->opened.insert(key);
    i = nextItem(i);
  }
  endExpansion();
}

bool MoveTree::eventFilter(QObject* watched, QEvent* event) {
  if (expansion) {
    if (event->type() == QEvent::MouseButtonPress) {
      // The click goes on to do what it does.
      endExpansion();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      // Escape is used up here, so a dialog holding the tree does not close on it as well.
      endExpansion();
      return true;
    }
  }
  return QTreeWidget::eventFilter(watched, event);
}

void MoveTree::closeAll() {
  endExpansion();
  // Goes on from the selected item to the end of the tree, not just through its subtree. A run
  // still going would open items again, so it is ended first.
  for (MoveTreeItem* i = selectedMoveItem(); i; i = nextItem(i)) i->setOpen(false);
}

void MoveTree::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("Expand Best"), this, &MoveTree::expandBest);
  menu.addAction(QStringLiteral("Expand All"), this, &MoveTree::expandAll);
  menu.addAction(QStringLiteral("Close All"), this, &MoveTree::closeAll);
  menu.addSeparator();
  menu.addAction(QStringLiteral("Show Generated &Moves"), this, &MoveTree::moveGenerate);
  addContextMenuItems(&menu);
  if (!selectedMoveItem()) {
    // From the global position: a mouse's event arrives through the
    // viewport, a keyboard's at the tree itself.
    const QPoint p = viewport()->mapFromGlobal(e->globalPos());
    // The commands work on the selection, so with none the item under the pointer is selected
    // before the menu opens.
    if (QTreeWidgetItem* item = itemAt(p)) item->setSelected(true);
  }
  menu.exec(e->globalPos(), menu.actions().value(0));
}
