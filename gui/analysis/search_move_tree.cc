/*
 * Shows the contents of a search's hash table as a tree of moves, one level at a time. setRoot
 * stores the position and the table and lists the root's moves; opening an item replays its line
 * from the root, generates the moves there and looks each one up by hash key. Items and tree share
 * the table through a raw pointer, so it must outlive them. The menu commands start from the
 * selected item and either open a dialog on the position reached or report text through tell. A
 * separate row type for move lists sorts by its own move and value.
 */
#include "analysis/search_move_tree.h"

#include "checkmate/dual_dfpn.h"
#include "core/csa_text.h"
#include "eval/progress_eval.h"
#include "game_playing/game_state.h"
#include "hash/hash_state.h"
#include "record/ki2.h"
#include "search/move_generator.h"
#include "search/search_state2.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"

#include "analysis/quiescence_viewer.h"
#include "board/move_text.h"
#include "debug/debug_support.h"

#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <sstream>

using kiv::search::SimpleHashRecord;
using kiv::search::SimpleHashTable;
using kiv::search::ThreatmateState;

namespace {

// A limit equal to this marks a result as final; the tests below apply it to lowerLimit.
constexpr int PROVEN = SimpleHashRecord::FINAL_LIMIT;
// Items this deep refuse to open.
constexpr int MAX_DEPTH = 32;

bool playable(kiv::Move m) { return !m.isSpecial(); }
bool hasDestination(kiv::Move m) { return !m.to().isPieceStand(); }
// No real move: a pass (or the empty word), or MOVE_INVALID, which records
// store for "no best move".
bool emptyOrPass(kiv::Move m) { return m.isPass() || m.isInvalid(); }

kiv::Move bestOf(const SimpleHashRecord& r) { return r.bestMove().move; }

// The checkmate searcher the tree's move generation hands to its search
// state; one for the whole program.
kiv::checkmate::DualDfpn& programCheckmate() {
  // Created on first use and never deleted, so the reference handed to each search state stays
  // valid until the program ends.
  static kiv::checkmate::DualDfpn* checkmate = new kiv::checkmate::DualDfpn();
  return *checkmate;
}

// A possible threatmate counts the same as a certain one.
bool threatened(const SimpleHashRecord& r, kiv::Player p) {
  const ThreatmateState::Kind k = r.qrecord.threatmate[p].status();
  return k == ThreatmateState::THREATMATE || k == ThreatmateState::MAYBE_THREATMATE;
}

QString number(long long n) { return QStringLiteral("%1").arg(n); }

}  // namespace

// ---------------------------------------------------------------- items

SearchMoveTreeItem::SearchMoveTreeItem(kiv::Move m, int p, bool b, int k, const SimpleHashRecord* r,
                                       SearchMoveTreeItem* parent, SearchMoveTree* t)
    : MoveTreeItem(static_cast<QTreeWidgetItem*>(nullptr), m),
      probability(p),
      best(b),
      mark(k),
      record(r),
      parentItem(parent),
      tree(t) {
  // Both calls read move, mark, best and record, so they follow the initialisers. The item is
  // built without a Qt parent; addSortedLevel receives it later.
  setTexts();
  setColour();
}

void SearchMoveTreeItem::setTexts() {
  setText(0, kavrel::gui::moveText(move));
  setText(1, number(probability));
  const QString star = QStringLiteral("*");
  if (record) {
    const SimpleHashRecord& r = *record;
    const int lowerLimit = r.lowerLimit, upperLimit = r.upperLimit;
    // A bound is shown only if its limit is zero or more: with lowerLimit 0 the number appears,
    // with -1 a star.
    const QString lower = lowerLimit >= 0 ? number(r.lowerBound) : star;
    const QString upper = upperLimit >= 0 ? number(r.upperBound) : star;
    // Values are BLACK's: for BLACK's moves the columns show the other side.
    const bool white = move.player() == kiv::WHITE;
    // With a lower bound of 100 and an upper bound of 300, a WHITE move shows 100 and 300 in
    // columns 2 and 3, a BLACK move 300 and 100. The limits below are swapped the same way.
    setText(2, white ? lower : upper);
    setText(3, white ? upper : lower);
    setText(4, number(white ? lowerLimit : upperLimit));
    setText(5, number(white ? upperLimit : lowerLimit));
    setText(6, number(static_cast<long long>(static_cast<uint64_t>(r.nodeCount))));
  } else {
    for (int c = 2; c <= 5; ++c) setText(c, star);
  }
  for (int c = 1; c <= 6; ++c) setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

// The first test that holds wins: a move with mark 0 is red even if it is also the best one or its
// record tells of a threat. A move that meets no test keeps the default colour.
void SearchMoveTreeItem::setColour() {
  const char* name = nullptr;
  if (mark == 0)
    name = "red";
  else if (mark == 1)
    name = "gray";
  else if (record && (threatened(*record, kiv::BLACK) || threatened(*record, kiv::WHITE)))
    name = "purple";
  else if (best)
    name = "blue";
  if (name) setForeground(0, QBrush(QColor(QString::fromLatin1(name))));
}

// Climbs through parentItem and reverses the result, so an item on the third level gives three
// moves in playing order, its own last. The line always holds at least that one move, which
// setOpen relies on when it takes back().
std::vector<kiv::Move> SearchMoveTreeItem::line() const {
  std::vector<kiv::Move> moves;
  for (const SearchMoveTreeItem* i = this; i; i = i->parentItem) moves.push_back(i->move);
  std::reverse(moves.begin(), moves.end());
  return moves;
}

// Builds the level below only while the item has no children, so opening it again reuses what is
// there. An item at MAX_DEPTH also loses its expander.
void SearchMoveTreeItem::setOpen(bool open) {
  if (!open) {
    MoveTreeItem::setOpen(false);
    return;
  }
  if (depth() >= MAX_DEPTH) {
    setExpandable(false);
    setExpanded(false);
    return;
  }
  if (childCount() == 0 && record && tree) {
    const SimpleHashTable* table = tree->hashTable();
    QTreeWidget* view = treeWidget();
    // Holds back repainting while the level is built. A new early return before the matching call
    // below would leave the view frozen.
    if (view) view->setUpdatesEnabled(false);
    const std::vector<kiv::Move> moves = line();
    kiv::state::SimpleState position = tree->rootPosition();
    // Items store no position, so it is replayed from the root each time a level is built.
    for (kiv::Move m : moves) position.makeMove(m);
    kiv::MoveStack history;
    // The generator is given at most the last two moves as history: for a line of three, the
    // second and the third.
    if (moves.size() >= 2) history.push(moves[moves.size() - 2]);
    history.push(moves.back());

    const SimpleHashRecord& P = *record;
    kiv::LogProbVector generated;
    SearchMoveTree::generateMoves(P, position, history, generated);
    const kiv::hash::HashKey key(position);
    const kiv::Move parentBest = bestOf(P);
    const bool provenParent = P.lowerLimit == PROVEN && hasDestination(parentBest);
    const bool threat = threatened(P, position.turn());
    QList<QTreeWidgetItem*> children;
    for (const kiv::MoveLogProb& g : generated) {
      const kiv::Move m = g.move;
      // Derived from the parent's key and the move, so no position has to be made just for the
      // lookup.
      const kiv::hash::HashKey after = key.afterMove(m);
      const SimpleHashRecord* e = table->find(after);
      const bool provenChild = e && e->lowerLimit == PROVEN && hasDestination(bestOf(*e));
      if (threat && provenChild) continue;
      // The proven best move of the parent gets 0 even when its own record would give 1; setColour
      // turns the number into a colour.
      const int k = provenParent && parentBest == m ? 0 : provenChild ? 1 : 2;
      // Unlike at the root, a move without a record is still listed: e is null, its bounds and
      // limits show stars and it cannot be expanded.
      auto* child = new SearchMoveTreeItem(m, g.logProb, parentBest == m, k, e, this, tree);
      child->setExpandable(e && tree->hasRecordedReply(position, history, after, *e, m));
      children.push_back(child);
    }
    tree->addSortedLevel(this, children);
    if (view) view->setUpdatesEnabled(true);
  }
  MoveTreeItem::setOpen(true);
}

// Three-way result: negative, zero or positive. In column 0 the best move comes before its
// siblings, whatever the order of the moves themselves.
int SearchMoveTreeItem::compare(const MoveTreeItem& other, int column) const {
  const auto* o = dynamic_cast<const SearchMoveTreeItem*>(&other);
  if (!o) return MoveTreeItem::compare(other, column);
  if (column == 0) {
    if (best) return -1;
    if (o->best) return 1;
    return MoveTreeItem::compare(other, column);
  }
  // Record values are compared as integers, so 900 comes before 1000, where text order would put
  // 1000 first. Both items need a record; otherwise the base class decides.
  if (column >= 2 && column <= 5 && record && o->record) {
    auto value = [column](const SimpleHashRecord& r) -> long long {
      switch (column) {
        case 2: return r.lowerBound;
        case 3: return r.upperBound;
        case 4: return r.lowerLimit;
        default: return r.upperLimit;
      }
    };
    const long long a = value(*record), b = value(*o->record);
    return a > b ? 1 : a < b ? -1 : 0;
  }
  return MoveTreeItem::compare(other, column);
}

// ---------------------------------------------------------------- tree

SearchMoveTree::SearchMoveTree(QWidget* parent, const char* name) : MoveTree(parent, name) {
  setHeaderLabels({QStringLiteral("Move"), QStringLiteral("Probability"), QStringLiteral("Lower Bound"),
                   QStringLiteral("Upper Bound"), QStringLiteral("Lower Limit"), QStringLiteral("Upper Limit"),
                   QStringLiteral("Node Count")});
  for (int c = 1; c <= 6; ++c) headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  // Each column as wide as its header; the items widen it as they come.
  for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, 0);
  fitLevel(invisibleRootItem());
  // The default blocks until the dialog closes. It can be replaced, and showSubtree passes the
  // current one on to the nested tree.
  runDialog = [](QDialog* dialog) { dialog->exec(); };
}

// Null when nothing is selected or the selected item is of another type; each command checks for
// that first.
SearchMoveTreeItem* SearchMoveTree::selectedSearchItem() const {
  return dynamic_cast<SearchMoveTreeItem*>(selectedMoveItem());
}

// Position and table are set before addRootMoves, which reads both. The position is copied but the
// table is not, and t must not be null because moves are looked up in it without a check.
void SearchMoveTree::setRoot(const kiv::state::SimpleState& root, const SimpleHashTable* t,
                             const SimpleHashRecord& rootRecord, const kiv::MoveStack& history) {
  rootState = root;
  table = t;
  clear();
  addRootMoves(rootRecord, history);
}

// Replaces the contents of out with the moves at position and their probabilities. The two
// preparing calls come ahead of the evaluation and the generator that depend on them, so callers
// need no setup of their own.
void SearchMoveTree::generateMoves(const SimpleHashRecord& record, const kiv::state::SimpleState& position,
                                   const kiv::MoveStack& history, kiv::LogProbVector& out) {
  out.clear();
  kavrel::gui::progressEvaluationReady();
  const kiv::state::NumEffectState state(position);
  kiv::search::MoveGenerator::initOnce();
  auto generator = std::make_unique<kiv::search::MoveGenerator>();
  const kiv::eval::ProgressEval eval(state);
  generator->init(2000, &record, eval, state, true, kiv::MOVE_INVALID, false);
  kiv::search::SearchState2 search(state, programCheckmate());
  // Set before generateAll, which receives this search state and could not otherwise see the moves
  // that led here.
  search.setHistory(history);
  generator->generateAll(state.turn(), search, out);
  // The pass is added by hand with 200 as its figure. It is left out in check, where passing would
  // leave the king attacked, and when the vector is full, so the push never exceeds its capacity.
  if (!record.inCheck && out.size() < out.capacity()) out.push_back(kiv::MoveLogProb(kiv::Move::PASS(state.turn()), 200));
}

// Tells whether a level below the move would have anything recorded: it plays the move, generates
// the replies and stops at the first one found in the table. That costs a move generation per
// call, so a level with 30 recorded moves needs 30 besides its own.
bool SearchMoveTree::hasRecordedReply(const kiv::state::SimpleState& position, const kiv::MoveStack& history,
                                      const kiv::hash::HashKey& keyAfter, const SimpleHashRecord& recordAfter,
                                      kiv::Move move) const {
  kiv::state::SimpleState after = position;
  after.makeMove(move);
  kiv::MoveStack longer = history;
  longer.push(move);
  kiv::LogProbVector replies;
  generateMoves(recordAfter, after, longer, replies);
  for (const kiv::MoveLogProb& r : replies)
    if (table->find(keyAfter.afterMove(r.move))) return true;
  return false;
}

void SearchMoveTree::addRootMoves(const SimpleHashRecord& R, const kiv::MoveStack& H) {
  kiv::LogProbVector generated;
  generateMoves(R, rootState, H, generated);
  const kiv::hash::HashKey key(rootState);
  const kiv::Move rootBest = bestOf(R);
  const bool provenRoot = R.lowerLimit == PROVEN && hasDestination(rootBest);
  QList<QTreeWidgetItem*> items;
  for (const kiv::MoveLogProb& g : generated) {
    const kiv::Move m = g.move;
    const kiv::hash::HashKey after = key.afterMove(m);
    const SimpleHashRecord* r = table->find(after);
    // A mate that the root's checkmate search proved leaves no record after
    // it; the proven move is listed all the same.
    const bool provenBest = provenRoot && rootBest == m;
    if (!r && !provenBest) continue;
    // provenBest has to be tested first, because it is the one case in which r may still be null
    // here; other moves without a record were skipped above.
    const int k = provenBest ? 0 : r->lowerLimit == PROVEN && emptyOrPass(bestOf(*r)) ? 1 : 2;
    auto* item = new SearchMoveTreeItem(m, g.logProb, rootBest == m, k, r, nullptr, this);
    item->setExpandable(r && hasRecordedReply(rootState, H, after, *r, m));
    items.push_back(item);
  }
  addSortedLevel(invisibleRootItem(), items);
}

// ---------------------------------------------------------------- commands

void SearchMoveTree::addContextMenuItems(QMenu* menu) {
  menu->addSeparator();
  menu->addAction(QStringLiteral("Show Quiescence Record"), this, &SearchMoveTree::showQuiescenceRecord);
  menu->addAction(QStringLiteral("Show This Subtree"), this, &SearchMoveTree::showSubtree);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Dump Record Data"), this, &SearchMoveTree::showRecord);
  menu->addAction(QStringLiteral("Show moves to this node"), this, &SearchMoveTree::showMoves);
  menu->addAction(QStringLiteral("Show moves to this node in Kanji"), this, &SearchMoveTree::showMovesInKanji);
}

namespace {
// The dialog's content above an "&OK" button that accepts it.
void stackAboveOk(QDialog* dialog, QWidget* content) {
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(content);
  auto* ok = new QPushButton(QStringLiteral("&OK"), dialog);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  layout->addWidget(ok);
}
}  // namespace

void SearchMoveTree::showQuiescenceRecord() {
  const SearchMoveTreeItem* item = selectedSearchItem();
  if (!item || !table) return;
  // Carries the hash key along with the position, since showTable needs both for the same point in
  // the line.
  kiv::hash::HashState<kiv::state::NumEffectState> position(rootState);
  for (kiv::Move m : item->line()) {
    // A special move ends the replay, and the dialog then shows the position before it.
    if (!playable(m)) break;
    position.makeMove(m);
  }
  auto* dialog = new QuiescenceDialog(this);
  auto* tree = new QuiescenceTree(dialog);
  tree->showTable(position.hashKey(), position, table);
  stackAboveOk(dialog, tree);
  // Must follow stackAboveOk, which creates the layout; until then layout() is null.
  dialog->resize(dialog->layout()->sizeHint());
  runDialog(dialog);
}

void SearchMoveTree::showSubtree() {
  const SearchMoveTreeItem* item = selectedSearchItem();
  if (!item || !table) return;
  // Plays the line as a game so that the move history for setRoot is collected on the way.
  kiv::game_playing::GameState game(rootState);
  const std::vector<kiv::Move> moves = item->line();
  for (size_t i = 0; i < moves.size() && playable(moves[i]); ++i) {
    // The generator's pass may stand where the side to move is in check.
    try {
      game.playMove(moves[i]);
    } catch (const std::exception&) {
      tell(QStringLiteral("Show This Subtree"), kavrel::gui::unfitMoveText(i, moves[i]));
      return;
    }
  }
  // Looked up by the position reached and not taken from the item, because a special move may have
  // ended the loop before the item's own move.
  const SimpleHashRecord* record = table->find(kiv::hash::HashKey(game.state()));
  if (!record) return;
  auto* dialog = new QDialog(this);
  auto* subtree = new SearchMoveTree(dialog);
  // Handed on before use, so that messages and dialogs of the nested tree take the same route as
  // those of this one.
  subtree->tell = tell;
  subtree->runDialog = runDialog;
  subtree->setRoot(kiv::state::SimpleState(game.state()), table, *record, game.moveHistory());
  stackAboveOk(dialog, subtree);
  runDialog(dialog);
}

void SearchMoveTree::showRecord() {
  const SearchMoveTreeItem* item = selectedSearchItem();
  // A proven root move can be listed without a record, and then there is nothing to dump.
  if (!item || !item->record) return;
  std::ostringstream os;
  item->record->dump(os);
  tell(QStringLiteral("SimpleHashRecord Dump"), QString::fromLatin1(os.str()));
}

void SearchMoveTree::showMoves() {
  const SearchMoveTreeItem* item = selectedSearchItem();
  if (!item) return;
  QString text;
  for (kiv::Move m : item->line()) text += QString::fromLatin1(kiv::record::csa::toText(m)) + QLatin1Char('\n');
  tell(QStringLiteral("Moves"), text);
}

void SearchMoveTree::showMovesInKanji() {
  const SearchMoveTreeItem* item = selectedSearchItem();
  if (!item) return;
  kiv::state::NumEffectState position(rootState);
  QString text;
  kiv::Move previous = kiv::MOVE_INVALID;
  for (kiv::Move m : item->line()) {
    // The wording depends on the position before the move and on the move just played, so the text
    // is made first and the position advanced after it.
    text += kavrel::gui::fromEucJp(kiv::record::ki2::moveToString(m, position, previous)) + QLatin1Char('\n');
    position.makeMove(m);
    previous = m;
  }
  tell(QStringLiteral("Moves"), text);
}

// ---------------------------------------------------------------- PV rows

MoveListItem::MoveListItem(QTreeWidget* parent, kiv::Move m, int v, const QString& line)
    : QTreeWidgetItem(parent), move(m), value(v) {
  setText(0, kavrel::gui::moveText(m));
  setText(1, number(v));
  setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  setText(2, line);
}

bool MoveListItem::operator<(const QTreeWidgetItem& other) const {
  const auto* o = dynamic_cast<const MoveListItem*>(&other);
  if (!o) return QTreeWidgetItem::operator<(other);
  // Qt reports sort column -1 while no column is chosen; that is treated as column 0.
  const int column = treeWidget() ? std::max(0, treeWidget()->sortColumn()) : 0;
  if (column == 0) return kavrel::gui::compareMoves(move, o->move) < 0;
  // Compared as numbers, so 9 sorts before 10, which the text in the cell would reverse.
  if (column == 1) return value < o->value;
  return text(column).compare(o->text(column)) < 0;
}
