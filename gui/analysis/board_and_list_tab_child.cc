/*
 * Keeps a board in step with the selected item of a move tree. An item stands for the line of
 * moves from the top level down to it, and its position is found by replaying that line from
 * initialState, so stepping back undoes nothing. Clicks, activation and the navigation methods all
 * end in showPathToItem, which sets both index and the board. A derived page assigns list first
 * and then calls connectList.
 */
#include "analysis/board_and_list_tab_child.h"

#include "analysis/move_tree.h"

#include <stdexcept>
#include <vector>

namespace {
std::vector<kiv::Move> lineOf(const QTreeWidgetItem* item) {
  std::vector<kiv::Move> line;
  // The walk goes from the item up to the top level, so each move goes in at the front to give
  // playing order. A null item gives an empty line.
  for (; item; item = item->parent())
    if (const auto* m = dynamic_cast<const MoveTreeItem*>(item)) line.insert(line.begin(), m->move);
  return line;
}
bool playable(kiv::Move m) { return m != kiv::MOVE_INVALID && m != kiv::MOVE_DECLARE_WIN; }
}  // namespace

bool hasBothKings(const kiv::state::SimpleState& state) {
  return state.kingPiece(kiv::BLACK).square().isOnBoard() && state.kingPiece(kiv::WHITE).square().isOnBoard();
}

BoardAndListTabChild::BoardAndListTabChild(QWidget* parent, const char* name) : BoardTabChild(parent, name) {}

void BoardAndListTabChild::connectList() {
  board->allowMoves = false;
  list->setRootIsDecorated(true);
  connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { updateBoardSlot(item); });
  connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { updateBoardSlot(item); });
  connect(list, &MoveTree::moveGenerate, this, &BoardAndListTabChild::moveGenerateDialog);
}

kiv::state::SimpleState BoardAndListTabChild::positionOfItem(const QTreeWidgetItem* item) const {
  kiv::state::SimpleState s = initialState;
  // A record reached through another position's proof may name a move
  // that cannot be played here: the line stops before it.
  for (kiv::Move m : lineOf(item)) {
    // Such an entry changes nothing on the board, so it is skipped and the moves after it are
    // still tried.
    if (!playable(m)) continue;
    try {
      s.makeMove(m);
    } catch (const std::exception&) {
      break;
    }
  }
  return s;
}

void BoardAndListTabChild::showPathToItem(QTreeWidgetItem* item) {
  index = item ? static_cast<int>(lineOf(item).size()) : 0;
  board->setState(positionOfItem(item));
}

void BoardAndListTabChild::updateBoardSlot(QTreeWidgetItem* item) {
  if (item) showPathToItem(item);
}

kiv::state::SimpleState BoardAndListTabChild::getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) {
  moves.clear();
  const QList<QTreeWidgetItem*> s = list ? list->selectedItems() : QList<QTreeWidgetItem*>();
  if (!s.isEmpty())
    for (kiv::Move m : lineOf(s.first()))
      if (playable(m)) moves.push_back(m);
  return initialState;
}

bool BoardAndListTabChild::forwardOnce() {
  if (!list) return false;
  MoveTreeItem* at = list->selectedMoveItem();
  // Children may be built only on opening, as CheckMoveItem does, so the item is opened before
  // they are counted.
  if (at) at->setOpen(true);
  const int count = at ? at->childCount() : list->topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    auto* c = dynamic_cast<MoveTreeItem*>(at ? at->child(i) : list->topLevelItem(i));
    if (c && c->isBest()) {
      list->clearSelection();
      c->setSelected(true);
      list->scrollToItem(c);
      showPathToItem(c);
      return true;
    }
  }
  return false;
}

void BoardAndListTabChild::forward() { forwardOnce(); }

void BoardAndListTabChild::toLastState() {
  while (forwardOnce()) {
  }
}

void BoardAndListTabChild::toInitialState() {
  if (list) list->clearSelection();
  showPathToItem(nullptr);
}

void BoardAndListTabChild::backward() {
  // The selection is read before it is cleared. For a top-level item the parent is null, and the
  // kept position is shown.
  MoveTreeItem* at = list ? list->selectedMoveItem() : nullptr;
  QTreeWidgetItem* parent = at ? at->parent() : nullptr;
  if (list) list->clearSelection();
  if (parent) {
    parent->setSelected(true);
    list->scrollToItem(parent);
  }
  showPathToItem(parent);
}
