// The tree of what an alpha-beta search left in its hash table: below a
// position, one item per move the search's own move generator gives there,
// with the bounds, limits and node count of the position after the move.
// Items open lazily, one level at a time, and point straight into the
// table, which must outlive the tree's items.
#ifndef KAVREL_GUI_ANALYSIS_SEARCH_MOVE_TREE_H
#define KAVREL_GUI_ANALYSIS_SEARCH_MOVE_TREE_H

#include "analysis/move_tree.h"
#include "container/log_prob_vector.h"
#include "container/move_stack.h"
#include "hash/hash_key.h"
#include "state/simple_state.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeWidgetItem>

#include <functional>
#include <vector>

namespace kiv::search {
class SimpleHashRecord;
class SimpleHashTable;
}  // namespace kiv::search

class SearchMoveTree;

class SearchMoveTreeItem : public MoveTreeItem {
 public:
  // Not yet in a tree: the builder adds a whole level at once.
  SearchMoveTreeItem(kiv::Move move, int probability, bool best, int mark, const kiv::search::SimpleHashRecord* record,
                     SearchMoveTreeItem* parentItem, SearchMoveTree* tree);

  int probability;
  bool best;
  // 0 the parent's proven best move (red), 1 a proven position (gray), 2 other.
  int mark;
  const kiv::search::SimpleHashRecord* record;
  SearchMoveTreeItem* parentItem;
  SearchMoveTree* tree;

  bool isBest() const override { return best; }
  const void* subtreeKey() const override { return record; }
  void setOpen(bool open) override;
  int compare(const MoveTreeItem& other, int column) const override;
  // The moves from the tree's root position down to this item.
  std::vector<kiv::Move> line() const;

 private:
  void setTexts();
  void setColour();
};

class SearchMoveTree : public MoveTree {
  Q_OBJECT
 public:
  explicit SearchMoveTree(QWidget* parent = nullptr, const char* name = nullptr);

  void setRoot(const kiv::state::SimpleState& root, const kiv::search::SimpleHashTable* table,
               const kiv::search::SimpleHashRecord& rootRecord, const kiv::MoveStack& history);
  void addRootMoves(const kiv::search::SimpleHashRecord& rootRecord, const kiv::MoveStack& history);

  // The search's move generator below a position (its record given), and
  // a pass with cost 200 unless the record says the side to move is in check.
  static void generateMoves(const kiv::search::SimpleHashRecord& record, const kiv::state::SimpleState& position,
                            const kiv::MoveStack& history, kiv::LogProbVector& out);
  // Some move below the position after `move` leads to a recorded position.
  bool hasRecordedReply(const kiv::state::SimpleState& position, const kiv::MoveStack& history,
                        const kiv::hash::HashKey& keyAfter, const kiv::search::SimpleHashRecord& recordAfter,
                        kiv::Move move) const;

  const kiv::state::SimpleState& rootPosition() const { return rootState; }
  const kiv::search::SimpleHashTable* hashTable() const { return table; }
  SearchMoveTreeItem* selectedSearchItem() const;

  // Runs a dialog of the commands modally; tests replace it.
  std::function<void(QDialog*)> runDialog;

 public slots:
  void showQuiescenceRecord();
  void showSubtree();
  void showRecord();
  void showMoves();
  void showMovesInKanji();

 protected:
  void addContextMenuItems(QMenu* menu) override;

 private:
  kiv::state::SimpleState rootState;
  const kiv::search::SimpleHashTable* table = nullptr;
};

// The window of "Show Quiescence Record".
class QuiescenceDialog : public QDialog {
  Q_OBJECT
 public:
  using QDialog::QDialog;
};

// A row of the principal-variation list: a legal move of the analysed
// position, its value and the line the table stores after it.
class MoveListItem : public QTreeWidgetItem {
 public:
  MoveListItem(QTreeWidget* parent, kiv::Move move, int value, const QString& line);
  kiv::Move move;
  int value;
  bool operator<(const QTreeWidgetItem& other) const override;
};

#endif
