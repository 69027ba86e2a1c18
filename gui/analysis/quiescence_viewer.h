// The "Quiescence Search" tab: the quiescence search of the learned
// evaluation on the shown position with a table of its own, and the tree
// of what that table holds about the position and the positions after it.
#ifndef KAVREL_GUI_ANALYSIS_QUIESCENCE_VIEWER_H
#define KAVREL_GUI_ANALYSIS_QUIESCENCE_VIEWER_H

#include "analysis/board_and_list_tab_child.h"
#include "analysis/move_tree.h"
#include "hash/hash_key.h"
#include "state/num_effect_state.h"

#include <functional>
#include <memory>

namespace kiv::search {
// Declared without a definition because this header handles records and tables only through
// pointers; code that looks inside them needs their own headers.
class SimpleHashRecord;
class SimpleHashTable;
}  // namespace kiv::search

class QuiescenceTree;

// One row of the tree: a move together with the record it was given. The row owns neither the
// record nor the table it points to, so both must stay alive for as long as the row is used.
class QuiescenceItem : public MoveTreeItem {
 public:
  QuiescenceItem(QTreeWidgetItem* parent, kiv::Move move, bool best, const kiv::search::SimpleHashRecord* record,
                 const kiv::search::SimpleHashTable* table, QuiescenceItem* parentItem, QuiescenceTree* tree);
  void setTexts(kiv::Move move, const kiv::search::SimpleHashRecord* record);
  const kiv::search::SimpleHashRecord* record() const { return record_; }
  bool isBest() const override { return best; }
  // The key is the address of the record and not the move, so rows that hold the same record give
  // the same key.
  const void* subtreeKey() const override { return record_; }
  void setOpen(bool open) override;

 private:
  bool best;
  const kiv::search::SimpleHashRecord* record_;
  const kiv::search::SimpleHashTable* table;
  QuiescenceItem* parentItem;
  QuiescenceTree* tree;
};

class QuiescenceTree : public MoveTree {
  Q_OBJECT
 public:
  explicit QuiescenceTree(QWidget* parent = nullptr, const char* name = nullptr);
  void showTable(const kiv::hash::HashKey& key, const kiv::state::NumEffectState& position,
                 const kiv::search::SimpleHashTable* table);
  const kiv::state::SimpleState& rootState() const { return root; }
  // The items of the moves of position (key) that have a record.
  void addRecordedMoves(QTreeWidgetItem* parent, QuiescenceItem* parentItem, const kiv::hash::HashKey& key,
                        const kiv::state::NumEffectState& position, const kiv::search::SimpleHashRecord* record,
                        const kiv::search::SimpleHashTable* table);


 public slots:
  void showRecord();

 protected:
  void addContextMenuItems(QMenu* menu) override;

 private:
  kiv::state::SimpleState root{kiv::state::SimpleState()};
};

class QuiescenceViewer : public BoardAndListTabChild {
  Q_OBJECT
 public:
  // Applies when a caller of search() names no capacity; another size can be passed for a single
  // call.
  static constexpr uint32_t TABLE_CAPACITY = 100000;

  explicit QuiescenceViewer(QWidget* parent = nullptr, const char* name = nullptr);
  // Defined out of line because deleting the table through the unique_ptr needs the complete
  // SimpleHashTable, which is only declared here.
  ~QuiescenceViewer() override;

  bool quiescenceSearch(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves);
  bool quiescenceSearchHalf(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves);
  bool analyze(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves, int depthLimit);
  void search(const kiv::state::SimpleState& position, kiv::Move lastMove, int depthLimit,
              uint32_t capacity = TABLE_CAPACITY);
  QuiescenceTree* quiescenceTree() const { return tree_; }

 private:
  QuiescenceTree* tree_;
  // Owned here, while rows of the tree hold raw pointers to the table they were built on. Rows
  // built on this one must not be used once it is replaced or freed.
  std::unique_ptr<kiv::search::SimpleHashTable> table;
};

#endif
