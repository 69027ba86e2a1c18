// The library before Qt: some of its members are called slots.
#include "checkmate/dual_dfpn.h"
#include "container/table_full.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "move_generator/legal_moves.h"
#include "search/quiescence_learned.h"
#include "search/search_state2.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"

#include "analysis/quiescence_viewer.h"
#include "board/move_text.h"
#include "debug/debug_support.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>

#include <iostream>
#include <sstream>
#include <vector>

using kiv::search::QuiescenceRecord;
using kiv::search::SimpleHashRecord;
using kiv::search::SimpleHashTable;

namespace {
// Both values mark a row as "ROOT" in setTexts and are skipped in setOpen, where they must not be
// played on the position.
bool isRootMove(kiv::Move m) { return m == kiv::MOVE_INVALID || m == kiv::MOVE_DECLARE_WIN; }

// A pass only turns the side to move over.
void play(kiv::state::NumEffectState& s, kiv::Move m) {
  if (m.isPass())
    s.makeMovePass();
  else
    s.makeMove(m);
}

const char* kindMark(int kind) {
  switch (kind) {
    case QuiescenceRecord::UPPER_BOUND: return ">";
    case QuiescenceRecord::EXACT: return "=";
    case QuiescenceRecord::UNKNOWN: return "?";
    default: return "!";
  }
}
}  // namespace

// The record and the table are kept as pointers, not copied, so the table must outlive the item. p
// is the item one move earlier in the line and is null at the top level.
QuiescenceItem::QuiescenceItem(QTreeWidgetItem* parent, kiv::Move move, bool b, const SimpleHashRecord* record,
                               const SimpleHashTable* t, QuiescenceItem* p, QuiescenceTree* tr)
    : MoveTreeItem(parent, move), best(b), record_(record), table(t), parentItem(p), tree(tr) {
  setTexts(move, record);
  if (best) setForeground(0, QColor(QStringLiteral("blue")));
}

void QuiescenceItem::setTexts(kiv::Move move, const SimpleHashRecord* record) {
  setText(0, isRootMove(move) ? QStringLiteral("ROOT") : kavrel::gui::moveText(move));
  if (!record) return;
  const QuiescenceRecord& q = record->qrecord;
  const int lowerLimit = q.lowerDepth, upperLimit = q.upperDepth, kind = q.staticValueType;
  const QString star = QStringLiteral("*");
  // A negative limit means that the bound holds no value, so a star stands in its place while the
  // limit itself is still shown. A lower bound of 120 at limit 4 with an upper limit of -1 gives
  // "120", "*", "4" and "-1".
  setText(1, lowerLimit >= 0 ? QStringLiteral("%1").arg(int(q.lowerBound)) : star);
  setText(2, upperLimit >= 0 ? QStringLiteral("%1").arg(int(q.upperBound)) : star);
  setText(3, QStringLiteral("%1").arg(lowerLimit));
  setText(4, QStringLiteral("%1").arg(upperLimit));
  setText(5, QString::fromLatin1(kindMark(kind)));
  setText(6, kind == QuiescenceRecord::UNKNOWN ? star : QStringLiteral("%1").arg(int(q.staticValue)));
  for (int c = 1; c <= 6; ++c) setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

// Fills an item's children only when it is first opened, as the table may hold far more positions
// than anyone looks at. An item that already has children is not filled again, and one deeper than
// 31 loses its expander instead, which also bounds a line that repeats positions.
void QuiescenceItem::setOpen(bool open) {
  if (open && depth() > 31) {
    setExpandable(false);
    return;
  }
  if (open && childCount() == 0 && record_) {
    QTreeWidget* view = treeWidget();
    if (view) view->setUpdatesEnabled(false);
    std::vector<kiv::Move> line;
    // The walk goes from this item up to the top, and inserting at the front turns it into playing
    // order: for b below a, line becomes a, b.
    for (QuiescenceItem* i = this; i; i = i->parentItem) line.insert(line.begin(), i->move);
    kiv::state::NumEffectState s(tree->rootState());
    for (kiv::Move m : line)
      if (!isRootMove(m)) play(s, m);
    // The items hold no position, so the key is computed from the position just replayed; it must
    // belong to s, because the children's keys are derived from it.
    tree->addRecordedMoves(this, this, kiv::hash::HashKey(s), s, record_, table);
    tree->sortLevel(this);
    if (view) view->setUpdatesEnabled(true);
  }
  // The base class opens the item only now, after its children exist and are sorted.
  MoveTreeItem::setOpen(open);
}

QuiescenceTree::QuiescenceTree(QWidget* parent, const char* name) : MoveTree(parent, name) {
  setHeaderLabels({QStringLiteral("Move"), QStringLiteral("Lower Bound"), QStringLiteral("Upper Bound"),
                   QStringLiteral("Lower Limit"), QStringLiteral("Upper Limit"), QStringLiteral("Static Value Type"),
                   QStringLiteral("Static Value")});
  for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, 0);
  fitLevel(invisibleRootItem());
}

// The table knows positions and not a tree, so the children are found by trying each legal move
// and looking up the key it leads to. Moves without a record are left out, and a position reached
// by two orders of moves appears in both lines. key must be the key of position.
void QuiescenceTree::addRecordedMoves(QTreeWidgetItem* parent, QuiescenceItem* parentItem,
                                      const kiv::hash::HashKey& key, const kiv::state::NumEffectState& position,
                                      const SimpleHashRecord* record, const SimpleHashTable* table) {
  kiv::MoveVector moves;
  kiv::move_generator::listLegalMoves(position, moves);
  // The best move comes from the record of the position before the move; without that record
  // MOVE_INVALID is used, and no row is marked.
  const kiv::Move best = record ? record->qrecord.bestMove() : kiv::MOVE_INVALID;
  for (kiv::Move m : moves) {
    const kiv::hash::HashKey next = key.afterMove(m);
    const SimpleHashRecord* r = table->find(next);
    if (!r) continue;
    auto* item = new QuiescenceItem(parent, m, m == best, r, table, parentItem, this);
    kiv::state::NumEffectState after(position);
    play(after, m);
    kiv::MoveVector replies;
    // Looks one move further only to decide whether the row gets an expander. The first recorded
    // reply is enough, and no items are made for the replies until setOpen asks for them.
    kiv::move_generator::listLegalMoves(after, replies);
    bool any = false;
    for (kiv::Move reply : replies)
      if ((any = table->find(next.afterMove(reply)) != nullptr)) break;
    item->setExpandable(any);
  }
}

void QuiescenceTree::showTable(const kiv::hash::HashKey& key, const kiv::state::NumEffectState& position,
                               const SimpleHashTable* table) {
  clear();
  root = kiv::state::SimpleState(position);
  const SimpleHashRecord* record = table->find(key);
  if (!record) return;
  addRecordedMoves(invisibleRootItem(), nullptr, key, position, record, table);
  // The root row stands beside the first moves and not above them, which is why those moves were
  // added with a null parentItem. It gets no expander, as its replies are already listed on the
  // same level.
  auto* rootItem = new QuiescenceItem(invisibleRootItem(), kiv::MOVE_INVALID, false, record, table, nullptr, this);
  rootItem->setExpandable(false);
  sortLevel(invisibleRootItem());
}

void QuiescenceTree::addContextMenuItems(QMenu* menu) {
  menu->addSeparator();
  menu->addAction(QStringLiteral("Dump Record Data"), this, &QuiescenceTree::showRecord);
}

void QuiescenceTree::showRecord() {
  const auto* item = dynamic_cast<QuiescenceItem*>(selectedMoveItem());
  // The cast also gives null when nothing is selected, so one test covers an empty selection and
  // an item of another kind.
  if (!item || !item->record()) return;
  std::ostringstream os;
  item->record()->qrecord.dump(os);
  tell(QStringLiteral("QuiescenceRecord Dump"), QString::fromLatin1(os.str()));
}

QuiescenceViewer::QuiescenceViewer(QWidget* parent, const char* name) : BoardAndListTabChild(parent, name) {
  tree_ = new QuiescenceTree(this);
  list = tree_;
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(board, 0);
  layout->addWidget(tree_, 0);
  // list must point to the tree before this call.
  connectList();
}

// The tree is a child widget and is deleted by the base class, after this class's own members are
// gone.
QuiescenceViewer::~QuiescenceViewer() {
  // The items point into the table.
  tree_->clear();
}

bool QuiescenceViewer::quiescenceSearch(const kiv::state::SimpleState& initial,
                                        const kiv::stl::vector<kiv::Move>& moves) {
  return analyze(initial, moves, 8);
}

// The same search as quiescenceSearch with a depth limit of 4 instead of 8.
bool QuiescenceViewer::quiescenceSearchHalf(const kiv::state::SimpleState& initial,
                                            const kiv::stl::vector<kiv::Move>& moves) {
  return analyze(initial, moves, 4);
}

bool QuiescenceViewer::analyze(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves,
                               int depthLimit) {
  // A line from a proof tree may hold a move that does not fit: the
  // search starts from the position before it.
  kiv::state::SimpleState position = initial;
  QString refusal;
  const size_t played = kavrel::gui::playFittingMoves(position, moves, &refusal);
  initialState = position;
  index = 0;
  board->setState(position);
  // The search wants the move that led to the position. If none was played, a pass by the side not
  // to move stands in for it; if the third of five moves does not fit, played is 2 and last is
  // moves[1].
  const kiv::Move last = played == 0 ? kiv::Move::PASS(alt(position.turn())) : moves[played - 1];
  if (!refusal.isEmpty())
    tree_->tell(QStringLiteral("Quiescence Search"),
                refusal + QStringLiteral(": the position before it is searched"));
  search(position, last, depthLimit);
  return true;
}

void QuiescenceViewer::search(const kiv::state::SimpleState& position, kiv::Move lastMove, int depthLimit,
                              uint32_t capacity) {
  // The old items point into the old table: they go before it.
  tree_->clear();
  table.reset();
  // Both this test and the next one return with the tree empty and no table, so no item is left
  // pointing to the old one.
  if (!hasBothKings(position)) {
    tree_->tell(QStringLiteral("Quiescence Search"), QStringLiteral("The position needs both kings"));
    return;
  }
  if (!kiv::eval::ml::OpenMidEndingEval::initialized()) {
    tree_->tell(QStringLiteral("Quiescence Search"), QStringLiteral("The evaluation data could not be read"));
    return;
  }
  kiv::state::NumEffectState state(position);
  const kiv::hash::HashKey key(position);
  table = std::make_unique<SimpleHashTable>(capacity, -16, 0);
  kiv::checkmate::DualDfpn checkmate;
  kiv::search::SearchState2Core core(state, checkmate);
  kiv::search::QuiescenceSearchLearned qs(core, *table);
  qs.setDepthLimit(depthLimit);
  kiv::eval::ml::OpenMidEndingEval eval(state);
  const int window = kiv::search::quiescence_values::FULL_WINDOW;
  QString failure;
  try {
    // The side to move is a template argument, so it is chosen here once. The window runs from the
    // worst to the best value for that side: upwards for Black, downwards for White.
    if (state.turn() == kiv::BLACK)
      qs.search<kiv::BLACK>(-window, window, eval, lastMove, 0, 0);
    else
      qs.search<kiv::WHITE>(window, -window, eval, lastMove, 0, 0);
  } catch (const kiv::container::TableFull&) {
    // A full table ends the search but not the display: what was recorded is still shown, and the
    // message follows once the tree is filled.
    failure = QStringLiteral("The table is full: the tree shows what it holds");
  }
  std::cerr << "#quiescence " << qs.nodeCount() << '\n';
  tree_->showTable(key, state, table.get());
  if (!failure.isEmpty()) tree_->tell(QStringLiteral("Quiescence Search"), failure);
}
