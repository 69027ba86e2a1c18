// The "Check Search" tab: the dominance checkmate searcher on the shown
// position, its verdict in a message box and the proof as a tree of moves
// whose items know their distance to checkmate.
#ifndef KAVREL_GUI_ANALYSIS_CHECKMATE_VIEWER_H
#define KAVREL_GUI_ANALYSIS_CHECKMATE_VIEWER_H

#include "analysis/board_and_list_tab_child.h"
#include "analysis/move_tree.h"

#include <functional>
#include <memory>

namespace kiv::checkmate {
class CheckHashRecord;
class DualCheckmateSearcher;
}  // namespace kiv::checkmate

class CheckMoveItem : public MoveTreeItem {
 public:
  CheckMoveItem(QTreeWidget* parent, kiv::Move move, int distance, kiv::checkmate::CheckHashRecord* parentRecord,
                bool attack);
  CheckMoveItem(QTreeWidgetItem* parent, kiv::Move move, int distance,
                kiv::checkmate::CheckHashRecord* parentRecord, bool attack);

  // The attacker's proving move of record below parent, when it has one.
  static void addBestMove(QTreeWidgetItem* parent, kiv::checkmate::CheckHashRecord* record);
  // Plies to checkmate through entry's record, for a move of the attacker
  // (attack) or of the defender, given whether the parent record is proven.
  static int entryDistance(const kiv::checkmate::CheckHashRecord* entryRecord, bool parentProven,
                           bool attackerMove);

  int mateDistance() const { return distance; }
  kiv::checkmate::CheckHashRecord* parentRecord() const { return parent_; }
  kiv::checkmate::CheckHashRecord* childRecord() const { return child_; }
  bool isAttack() const { return attack; }

  bool isBest() const override { return distance >= 0; }
  const void* subtreeKey() const override;
  void setOpen(bool open) override;
  int compare(const MoveTreeItem& other, int column) const override;

 private:
  void init();
  int distance;
  kiv::checkmate::CheckHashRecord* parent_;
  kiv::checkmate::CheckHashRecord* child_ = nullptr;
  bool attack;
};

class CheckMoveViewer : public MoveTree {
  Q_OBJECT
 public:
  enum Result { CHECKMATE = 0, NO_CHECKMATE = 1, LOOP = 2, UNKNOWN = 3, NOT_SEARCHED = 4 };
  static constexpr int FIRST_SIZE = 20000000;

  explicit CheckMoveViewer(QWidget* parent = nullptr, const char* name = nullptr);
  ~CheckMoveViewer() override;

  bool analyze(const kiv::state::SimpleState& state, int nodeLimit, bool alternative);
  int search(const kiv::state::SimpleState& state, int totalNodeLimit, int nodeLimit, bool alternative);
  const kiv::checkmate::DualCheckmateSearcher* searcher() const { return searcher_.get(); }

  // How a question reaches the user; a message box unless replaced.
  std::function<bool(const QString& title, const QString& text)> ask;

 public slots:
  void showRecord();
  void showParentRecord();

 protected:
  void addContextMenuItems(QMenu* menu) override;

 private:
  void dump(const kiv::checkmate::CheckHashRecord* record);
  std::unique_ptr<kiv::checkmate::DualCheckmateSearcher> searcher_;
  // The last search stopped at a node limit, so that a larger one may
  // answer what it left open.
  bool lastSearchCanGrow = false;
};

class CheckmateViewer : public BoardAndListTabChild {
  Q_OBJECT
 public:
  explicit CheckmateViewer(QWidget* parent = nullptr, const char* name = nullptr);
  bool analyze(const kiv::state::SimpleState& state, int nodeLimit, bool alternative);
  CheckMoveViewer* checkTree() const { return tree_; }

 private:
  CheckMoveViewer* tree_;
};

#endif
