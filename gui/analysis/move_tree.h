// The common base of the viewer's trees of moves: every item carries one
// move, played from the position of its parent item (the tree's root
// position for a top-level item). Children may be made lazily: an item is
// asked to open through setOpen, which a subclass overrides to fill it.
#ifndef KAVREL_GUI_ANALYSIS_MOVE_TREE_H
#define KAVREL_GUI_ANALYSIS_MOVE_TREE_H

#include "core/basic_type.h"

#include <QTreeWidget>

#include <functional>
#include <memory>

class QMenu;
class QTimer;

class MoveTreeItem : public QTreeWidgetItem {
 public:
  MoveTreeItem(QTreeWidget* parent, kiv::Move m) : QTreeWidgetItem(parent), move(m) {}
  MoveTreeItem(QTreeWidgetItem* parent, kiv::Move m) : QTreeWidgetItem(parent), move(m) {}

  kiv::Move move;

  // The line that "Expand Best" and the tab's forward command follow.
  virtual bool isBest() const { return true; }
  // Opens or closes the item; subclasses make their children here.
  virtual void setOpen(bool open) { setExpanded(open); }
  void setExpandable(bool on) {
    setChildIndicatorPolicy(on ? ShowIndicator : DontShowIndicatorWhenChildless);
  }
  // Negative, 0 or positive; column 0 orders by move, others by text.
  virtual int compare(const MoveTreeItem& other, int column) const;
  // Plies from the root position: 0 at the top level.
  int depth() const;
  // What the item's children are made from (the record of its position),
  // or null: two items with the same key get the same children, so "Expand
  // All" opens only the first of them it meets.
  virtual const void* subtreeKey() const { return nullptr; }
  bool operator<(const QTreeWidgetItem& other) const override;
};

// The tree sorts its items itself, in the order the header shows (column
// 0 ascending at first, a click on a header changes it): a level made by an
// opening is sorted once, and nothing else is sorted again.
class MoveTree : public QTreeWidget {
  Q_OBJECT
 public:
  // "Expand All" stops once it has made this many items.
  static constexpr int EXPAND_ALL_ITEMS = 20000;
  // It opens items in slices from the event loop, each of at most this
  // many items or this many milliseconds (one item at least).
  static constexpr int EXPAND_SLICE_ITEMS = 128;
  static constexpr int EXPAND_SLICE_MILLISECONDS = 30;

  explicit MoveTree(QWidget* parent = nullptr, const char* name = nullptr);
  ~MoveTree() override;

  // "Expand All" is still opening items.
  bool expanding() const { return expansion != nullptr; }

  MoveTreeItem* selectedMoveItem() const;
  // Items in display order, descendants of closed items included.
  static MoveTreeItem* nextItem(QTreeWidgetItem* item);
  // The same, past the item's descendants.
  static MoveTreeItem* nextItemAfterSubtree(QTreeWidgetItem* item);
  // Adds a level of items below parent (the invisible root item for the
  // top level) in the tree's current order.
  void addSortedLevel(QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& items);
  // Sorts the items right below parent in the tree's current order, and
  // widens the columns for them (fitLevel).
  void sortLevel(QTreeWidgetItem* parent);
  // Widens each column to its header and to the texts of the items right
  // below parent (the invisible root item for the top level), indented as
  // deep as they stand; never narrows one.
  void fitLevel(QTreeWidgetItem* parent);

  // Shows a message; a message box unless a test replaces it.
  std::function<void(const QString& title, const QString& text)> tell;

 signals:
  void moveGenerate();

 public slots:
  void expandBest();
  // Starts opening the selected item and every item after it; returns at
  // once. A click or Escape stops it.
  void expandAll();
  void closeAll();

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  // Called after the base entries; subclasses append theirs.
  virtual void addContextMenuItems(QMenu*) {}
  // While "Expand All" runs: a click anywhere, or Escape, stops it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Expansion;
  void expandSlice();
  void endExpansion();

  std::unique_ptr<Expansion> expansion;
  QTimer* expandTimer;
};

#endif
