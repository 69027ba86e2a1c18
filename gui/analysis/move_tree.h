// The common base of the viewer's trees of moves: every item carries one
// move, played from the position of its parent item (the tree's root
// position for a top-level item). Children may be made lazily: an item is
// asked to open through setOpen, which a subclass overrides to fill it.
#ifndef KAVREL_GUI_ANALYSIS_MOVE_TREE_H
#define KAVREL_GUI_ANALYSIS_MOVE_TREE_H

#include "core/basic_type.h"

#include <QTreeWidget>

class QMenu;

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
  bool operator<(const QTreeWidgetItem& other) const override;
};

class MoveTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit MoveTree(QWidget* parent = nullptr, const char* name = nullptr);

  MoveTreeItem* selectedMoveItem() const;
  // Items in display order, descendants of closed items included.
  static MoveTreeItem* nextItem(QTreeWidgetItem* item);

 signals:
  void moveGenerate();

 public slots:
  void expandBest();
  void expandAll();
  void closeAll();

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  // Called after the base entries; subclasses append theirs.
  virtual void addContextMenuItems(QMenu*) {}
};

#endif
