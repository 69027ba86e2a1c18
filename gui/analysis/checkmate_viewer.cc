// The library before Qt: some of its members are called slots.
#include "checkmate/dual_checkmate_searcher.h"
#include "checkmate/proof_tree_distance.h"
#include "hash/hash_key.h"
#include "state/num_effect_state.h"

#include "analysis/checkmate_viewer.h"
#include "board/move_text.h"
#include "network/prompts.h"

#include <QHBoxLayout>
#include <QMenu>

#include <climits>
#include <sstream>

using kiv::checkmate::CheckHashRecord;
using kiv::checkmate::CheckMove;
using kiv::checkmate::ProofTreeDistance;

namespace {
// A record with final_by_dominance set defers to that record for its moves; null stays null. Only
// one such step is taken.
const CheckHashRecord* movesOwner(const CheckHashRecord* r) {
  return r && r->final_by_dominance ? r->final_by_dominance : r;
}
int proofDistance(const CheckHashRecord* record, bool attack) {
  ProofTreeDistance* memo = ProofTreeDistance::create();
  const int d = ProofTreeDistance::distance(memo, record, attack);
  ProofTreeDistance::destroy(memo);
  return d;
}
// format must take a string and then a long, as in "%s %ld"; the cast makes the count match %ld.
QString nodeCountText(const char* format, unsigned count) {
  return QString::asprintf(format, "ノード数", static_cast<long>(count));
}
}  // namespace

CheckMoveItem::CheckMoveItem(QTreeWidget* parent, kiv::Move move, int d, CheckHashRecord* parentRecord, bool a)
    : MoveTreeItem(parent, move), distance(d), parent_(parentRecord), attack(a) {
  init();
}

CheckMoveItem::CheckMoveItem(QTreeWidgetItem* parent, kiv::Move move, int d, CheckHashRecord* parentRecord,
                             bool a)
    : MoveTreeItem(parent, move), distance(d), parent_(parentRecord), attack(a) {
  init();
}

// Finds the record this move leads to, first through the parent record's own best move, then in
// the move list of the record that owns the parent's moves. A move found in neither leaves child_
// null and the item not expandable.
void CheckMoveItem::init() {
  setText(0, move.isPass() ? QStringLiteral("PASS") : kavrel::gui::moveText(move));
  if (distance < 0) setForeground(0, QColor(QStringLiteral("gray")));
  if (parent_) {
    if (parent_->bestMove && parent_->bestMove->move == move) {
      child_ = parent_->bestMove->record;
    } else if (const CheckMove* e = movesOwner(parent_)->moves.find(move)) {
      child_ = e->record;
    }
  }
  const CheckHashRecord* owner = movesOwner(child_);
  setExpandable(owner && !owner->moves.empty());
}

// Counts one ply for the move itself on top of the proof below it: an entry proven at distance 4
// gives 5. The flag is flipped because the other side moves next. Without a proven entry record, a
// proven parent gives 1 for an attacker's move and 0 for a defender's, while an unproven parent
// gives -1, which init paints gray and isBest rejects.
int CheckMoveItem::entryDistance(const CheckHashRecord* entryRecord, bool parentProven, bool attackerMove) {
  if (entryRecord && entryRecord->isProven()) return proofDistance(entryRecord, !attackerMove) + 1;
  if (!parentProven) return -1;
  return attackerMove ? 1 : 0;
}

void CheckMoveItem::addBestMove(QTreeWidgetItem* parent, CheckHashRecord* record) {
  if (!record || !record->bestMove) return;
  const int d = entryDistance(record->bestMove->record, record->isProven(), true);
  new CheckMoveItem(parent, record->bestMove->move, d, record, true);
}

// Items whose records take their moves from the same record return the same key, even when their
// own records differ.
const void* CheckMoveItem::subtreeKey() const { return movesOwner(child_); }

// Builds the next level when the item is first opened; once there are children, calls only pass
// the state on. The depth limit bounds how far a line can be opened, whatever the records still
// offer.
void CheckMoveItem::setOpen(bool open) {
  if (!open || childCount() > 0) {
    MoveTreeItem::setOpen(open);
    return;
  }
  CheckHashRecord* rec = child_ && child_->final_by_dominance ? child_->final_by_dominance : child_;
  if (depth() > 255 || !rec || rec->moves.empty()) {
    setExpandable(false);
    return;
  }
  // Below an attacker's move the proof needs an answer to every reply, so all entries are listed;
  // below a defender's move one proving move is enough.
  if (attack) {
    for (CheckMove& e : rec->moves)
      new CheckMoveItem(this, e.move, entryDistance(e.record, rec->isProven(), false), rec, false);
  } else {
    addBestMove(this, rec);
  }
  if (auto* tree = dynamic_cast<MoveTree*>(treeWidget())) tree->sortLevel(this);
  MoveTreeItem::setOpen(true);
}

// The greater distance compares as smaller, whatever the column: 5 is below 3, and both are below
// the -1 of an unproven move. Equal distances are left to the base class.
int CheckMoveItem::compare(const MoveTreeItem& other, int column) const {
  if (const auto* o = dynamic_cast<const CheckMoveItem*>(&other)) {
    if (distance > o->distance) return -1;
    if (distance < o->distance) return 1;
  }
  return MoveTreeItem::compare(other, column);
}

CheckMoveViewer::CheckMoveViewer(QWidget* parent, const char* name) : MoveTree(parent, name) {
  setHeaderLabels({QStringLiteral("Move")});
  ask = [this](const QString& title, const QString& text) { return prompts::askBox(this, title, text); };
}

// The items hold pointers into searcher_'s records, and the base class would remove them only
// after searcher_ is gone.
CheckMoveViewer::~CheckMoveViewer() { clear(); }

// Searches again with larger limits until there is a verdict, the user declines or a larger search
// cannot help. Returns true only for a proven checkmate.
bool CheckMoveViewer::analyze(const kiv::state::SimpleState& state, int nodeLimit, bool alternative) {
  // Checkmate problems leave the attacker without a king; only the king to
  // be mated must be there. The alternative searches mate the side to move.
  const kiv::Player defender = alternative ? state.turn() : alt(state.turn());
  if (!state.kingPiece(defender).square().isOnBoard()) {
    clear();
    tell(QStringLiteral("Checkmate State"), QStringLiteral("Unknown: the side to be mated has no king"));
    return false;
  }
  int limit = nodeLimit, size = FIRST_SIZE;
  while (true) {
    const int code = search(state, size, limit, alternative);
    const unsigned nodes = searcher_->allNodeCount();
    if (code == NOT_SEARCHED) {
      tell(QStringLiteral("Checkmate State"),
           QStringLiteral("Unknown: the position was not searched") + nodeCountText("\n%s %ld", nodes));
      return false;
    }
    if (code != UNKNOWN) {
      const QString verdict = code == CHECKMATE      ? QStringLiteral("Checkmate")
                              : code == NO_CHECKMATE ? QStringLiteral("No Checkmate")
                                                     : QStringLiteral("No Checkmate (loop)");
      tell(QStringLiteral("Checkmate State"), verdict + nodeCountText("\n%s %ld", nodes));
      return code == CHECKMATE;
    }
    QString text = nodeCountText("%s %ld\n", nodes);
    if (!lastSearchCanGrow || limit == INT_MAX) {
      // A larger search would end where this one did, or none can be
      // asked for.
      tell(QStringLiteral("Checkmate State"), text + QStringLiteral("Unknown"));
      return false;
    }
    limit = kiv::checkmate::DualCheckmateSearcher::doubledNodeLimit(limit);
    // The total grows only once the limit passes it: with size at 20000000, a new limit of
    // 30000000 raises it and one of 10000000 leaves it.
    if (limit > size) size = kiv::checkmate::DualCheckmateSearcher::doubledNodeLimit(size);
    text += QStringLiteral("Unknown, Search again with limit %1 size %2 ?").arg(limit).arg(size);
    if (!ask(QStringLiteral("Checkmate Search"), text)) return false;
  }
}

// Runs one of three searches: the plain one, where the side to move attacks; escape, where the
// mover is in check and the question is whether it has no way out; and threat, where the turn is
// passed first and the opponent attacks.
int CheckMoveViewer::search(const kiv::state::SimpleState& state, int totalNodeLimit, int nodeLimit,
                            bool alternative) {
  // The items point into the old searcher's records: they go first.
  clear();
  searcher_ = std::make_unique<kiv::checkmate::DualCheckmateSearcher>(totalNodeLimit);
  kiv::state::NumEffectState position(state);
  kiv::hash::HashKey key(state);
  const bool inCheck = position.inCheck();
  const kiv::Player mover = position.turn();
  const bool escape = alternative && inCheck;
  const bool threat = alternative && !inCheck;
  if (threat) {
    // Position and key change turn together, because the record is later looked up by this key.
    // The attacker and the root value below are taken after the change.
    position.changeTurn();
    key.changeTurn();
  }
  const kiv::Player attacker = escape ? alt(mover) : position.turn();
  kiv::search::MovePathHash root;
  root.value = position.turn() == kiv::WHITE ? 1 : 0;
  bool success;
  if (escape) {
    success = searcher_->hasNoEscape(nodeLimit, position, key, root, kiv::MOVE_INVALID);
  } else {
    kiv::Move best = kiv::MOVE_INVALID;
    int16_t cursor[3] = {0, 0, 0};
    success = searcher_->findCheckmateMove(nodeLimit, position, key, root, best, cursor, kiv::MOVE_INVALID);
  }
  // Small searches keep their records in the scratch table only.
  kiv::checkmate::DominanceTable* table = &searcher_->mainTable(attacker);
  CheckHashRecord* record = table->find(key);
  if (!record) {
    // table has to follow the record, because hasLoopAt is given the table that holds it.
    table = &searcher_->side(attacker).subTable;
    record = table->find(key);
  }
  if (success && record) {
    if (threat) {
      // The threat is shown as the mover passing, a defender's item at distance 0, with the
      // attacker's proving move below it.
      auto* pass = new CheckMoveItem(this, kiv::Move::PASS(mover), 0, record, false);
      CheckMoveItem::addBestMove(pass, record);
    } else if (inCheck) {
      for (CheckMove& e : record->moves)
        new CheckMoveItem(this, e.move, CheckMoveItem::entryDistance(e.record, record->isProven(), false), record,
                          false);
    } else {
      CheckMoveItem::addBestMove(invisibleRootItem(), record);
    }
    sortLevel(invisibleRootItem());
  }
  // Only a search cut short by its node limits may end otherwise with
  // larger ones: the searcher is fresh and goes the same way up to where a
  // limit first decided. One that filled its table would fill it again.
  lastSearchCanGrow = searcher_->stoppedByNodeLimit(attacker) && !searcher_->stoppedByMemoryLimit(attacker);
  // The verdict rests on the record alone; success only decides whether the tree is filled.
  if (!record) return NOT_SEARCHED;
  if (record->isProven()) return CHECKMATE;
  if (record->isDisproven()) return NO_CHECKMATE;
  // A loop mark for the root's own path, in its twins or on the table's
  // path map, ends the search below its limits.
  return record->hasLoopAt(root, *table) ? LOOP : UNKNOWN;
}

void CheckMoveViewer::addContextMenuItems(QMenu* menu) {
  menu->addSeparator();
  menu->addAction(QStringLiteral("Dump Record Data"), this, &CheckMoveViewer::showRecord);
  menu->addAction(QStringLiteral("Dump Parent Record"), this, &CheckMoveViewer::showParentRecord);
}

void CheckMoveViewer::showRecord() {
  if (auto* item = dynamic_cast<CheckMoveItem*>(selectedMoveItem())) dump(item->childRecord());
}

void CheckMoveViewer::showParentRecord() {
  if (auto* item = dynamic_cast<CheckMoveItem*>(selectedMoveItem())) dump(item->parentRecord());
}

void CheckMoveViewer::dump(const CheckHashRecord* record) {
  if (!record) return;
  std::ostringstream os;
  record->dump(os, 1);
  tell(QStringLiteral("CheckHashRecord Dump"), QString::fromLatin1(os.str()));
}

CheckmateViewer::CheckmateViewer(QWidget* parent, const char* name) : BoardAndListTabChild(parent, name) {
  tree_ = new CheckMoveViewer(this);
  // connectList uses list, so it has to be set before that call.
  list = tree_;
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(board, 0);
  layout->addWidget(tree_, 0);
  connectList();
}

bool CheckmateViewer::analyze(const kiv::state::SimpleState& state, int nodeLimit, bool alternative) {
  // The position is stored before the search, since clicking an item replays its line from
  // initialState.
  initialState = state;
  index = 0;
  board->setState(state);
  return tree_->analyze(state, nodeLimit, alternative);
}
