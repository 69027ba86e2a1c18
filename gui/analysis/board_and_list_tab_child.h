// A board page with a tree of moves beside the board: clicking an item
// shows the position its line leads to from the page's kept position.
#ifndef KAVREL_GUI_ANALYSIS_BOARD_AND_LIST_TAB_CHILD_H
#define KAVREL_GUI_ANALYSIS_BOARD_AND_LIST_TAB_CHILD_H

#include "tabs/board_tab_child.h"

class MoveTree;
class MoveTreeItem;
class QTreeWidgetItem;

class BoardAndListTabChild : public BoardTabChild {
  Q_OBJECT
 public:
  BoardAndListTabChild(QWidget* parent = nullptr, const char* name = nullptr);

  void forward() override;
  void backward() override;
  // The kept position, with nothing selected: the page holds what it shows.
  void toInitialState() override;
  void toLastState() override;
  int moveNumber() const override { return index; }
  kiv::state::SimpleState getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) override;
  MoveTree* tree() const { return list; }

  // The position after the moves of the item's line, from the kept one.
  kiv::state::SimpleState positionOfItem(const QTreeWidgetItem* item) const;
  void showPathToItem(QTreeWidgetItem* item);

 public slots:
  void updateBoardSlot(QTreeWidgetItem* item);

 protected:
  void connectList();
  MoveTree* list = nullptr;
  int index = 0;

 private:
  bool forwardOnce();
};

// Both kings on the board: what the searches and evaluations need.
bool hasBothKings(const kiv::state::SimpleState& state);

#endif
