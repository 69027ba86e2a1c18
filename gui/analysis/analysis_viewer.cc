/*
 * Searches a position with one of two alpha-beta players and shows what the search left in the
 * player's hash table, as a move tree and as a list of principal variations. analyze asks for the
 * limits and hands over to runSearch, which replays the moves, builds a new player, runs it on a
 * worker thread while a progress dialog polls, and then fills both views. The tree items, the list
 * rows and rootRecord point into the table that the player owns, so they are cleared before the
 * player is replaced or destroyed. A flag for each viewer keeps a second search from starting
 * while one runs.
 */
#include "analysis/analysis_viewer.h"

#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "misc/config.h"
#include "move_generator/legal_moves.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"

#include "analysis/search_dialog.h"
#include "analysis/search_move_tree.h"
#include "analysis/search_thread.h"
#include "board/move_text.h"
#include "debug/debug_support.h"
#include "network/prompts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <iostream>

using kiv::search::SimpleHashRecord;
using kiv::search::SimpleHashTable;

// Both the dialog's choices and the keys that runSearch compares with the text read back from the
// combo box, so a name that matches neither ends in abort.
const QString AnalysisViewer::PROGRESS_PLAYER = QStringLiteral("Progress Alpha Beta2");
const QString AnalysisViewer::LEARNED_PLAYER = QStringLiteral("OpenMidEndingEval Alpha Beta2");

// How many viewers are searching at the moment, over all instances; Busy in runSearch raises and
// lowers it.
int AnalysisViewer::running = 0;

namespace {
// Replay in runSearch stops without a message at the first move for which this is false.
bool playable(kiv::Move m) { return !m.isSpecial(); }
}  // namespace

AnalysisViewer::AnalysisViewer(QWidget* parent, const char* name)
    : BoardAndListTabChild(parent, name), playerName(LEARNED_PLAYER) {
  // tree_ and list point to the same widget.
  tree_ = new SearchMoveTree(this);
  list = tree_;
  pvList = new QTreeWidget(this);
  pvList->setRootIsDecorated(false);
  pvList->setHeaderLabels({QStringLiteral("Move"), QStringLiteral("Value"), QStringLiteral("Principal Variation")});
  pvList->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  pvList->setSortingEnabled(true);
  pvList->sortByColumn(0, Qt::AscendingOrder);

  auto* lists = new QVBoxLayout();
  lists->addWidget(tree_);
  lists->addWidget(pvList);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(board, 0);
  layout->addLayout(lists, 1);

  connect(pvList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { openMoves(item); });
  connect(board, &kavrel::gui::Board::statusChanged, this, &BoardTabChild::notifyState);
  connectList();
  tell = [this](const QString& title, const QString& text) {
    prompts::showBox(this, prompts::Kind::WARNING, title, text);
  };
}

// The body runs before the members are destroyed, while the child widgets go later still, in the
// base class; without clearing here they would outlive the table.
AnalysisViewer::~AnalysisViewer() {
  // The items and rows point into the player's table.
  tree_->clear();
  pvList->clear();
}

// Null before the first search, after one refused for want of a king or an evaluation, and when
// the player has no table.
const SimpleHashTable* AnalysisViewer::table() const { return player ? player->table() : nullptr; }

QSize AnalysisViewer::sizeHint() const { return tree_->sizeHint(); }

// Returns false when a search is running or the dialog is cancelled. Accepted settings are kept in
// the members, so the next dialog starts from them.
bool AnalysisViewer::analyze(const kiv::state::SimpleState& position, const kiv::stl::vector<kiv::Move>& moves) {
  if (searching) return false;
  const QStringList names{LEARNED_PLAYER, PROGRESS_PLAYER};
  auto* dialog = new SearchDialogImpl(names, playerIndex, depthLimit, initialDepthLimit, deepeningStep, nodeLimit,
                                      tableSizeLimit, tableRecordLimit, checkmateNodeLimit, searchTime);
  bool result = false;
  if (dialog->exec() == QDialog::Accepted) {
    playerName = dialog->searchPlayerComboBox->currentText();
    playerIndex = dialog->searchPlayerComboBox->currentIndex();
    depthLimit = dialog->depthLimitBox->value();
    initialDepthLimit = dialog->initialDepthLimitBox->value();
    deepeningStep = dialog->deepningStepBox->value();
    nodeLimit = dialog->nodeLimitBox->value();
    tableSizeLimit = dialog->tableSizeLimitBox->value();
    tableRecordLimit = dialog->tableRecordLimitBox->value();
    checkmateNodeLimit = dialog->checkmateNodeLimitBox->value();
    searchTime = dialog->searchTimeBox->value();
    delete dialog;
    // Makes the delete after the block do nothing on this path.
    dialog = nullptr;
    result = runSearch(position, moves);
  }
  delete dialog;
  return result;
}

// Returns false only when a search is already running; a problem told to the user still gives
// true, with the board showing the position.
bool AnalysisViewer::runSearch(const kiv::state::SimpleState& position, const kiv::stl::vector<kiv::Move>& moves) {
  // The worker uses the player and the game state below: a second search
  // started from the events processed while this one runs must wait.
  if (searching) return false;
  // Resets the flag and the count on every way out, the early returns included.
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) {
      flag = true;
      ++running;
    }
    ~Busy() {
      flag = false;
      --running;
    }
  } busy(searching);

  // The old items and rows point into the old player's table.
  pvList->clear();
  tree_->clear();
  rootRecord = nullptr;
  index = 0;

  initialState = position;
  kiv::game_playing::GameState game(position);
  // Each move goes to game first and to initialState only once accepted, so the two stay on the
  // same position. If the third of five moves throws, i is 2 and the position after two moves is
  // searched.
  for (size_t i = 0; i < moves.size() && playable(moves[i]); ++i) {
    try {
      game.playMove(moves[i]);
    } catch (const std::exception&) {
      tell(QStringLiteral("Analyze"), kavrel::gui::unfitMoveText(i, moves[i]) +
                                          QStringLiteral(": the position before it is searched"));
      break;
    }
    initialState.makeMove(moves[i]);
  }
  board->setState(initialState);

  // Dropped before the checks below, so that a refused search leaves no table of an earlier
  // position behind.
  player.reset();
  if (!hasBothKings(initialState)) {
    tell(QStringLiteral("Analyze"), QStringLiteral("The position needs both kings"));
    return true;
  }
  if (playerName == PROGRESS_PLAYER) {
    if (const QString problem = kavrel::gui::progressEvaluationProblem(); !problem.isEmpty()) {
      tell(QStringLiteral("Analyze"), QStringLiteral("Cannot search: %1").arg(problem));
      return true;
    }
    player = std::make_unique<kiv::game_playing::AlphaBeta2ProgressEvalPlayer>();
  } else if (playerName == LEARNED_PLAYER) {
    kavrel::gui::learnedEvaluationReady();
    player = std::make_unique<kiv::game_playing::AlphaBeta2OpenMidEndingEvalPlayer>();
  } else {
    std::cerr << "unknown player " << playerName.toStdString() << '\n';
    std::abort();
  }
  player->setVerbose(1);
  player->setDepthLimit(depthLimit, initialDepthLimit, deepeningStep);
  // With a memory limit configured and a usage figure that is not zero, only the record limit
  // chosen in the dialog is passed on; the other three become -1.
  if (kiv::Config::memoryUseLimit != kiv::Config::noMemoryLimit && kiv::Config::memoryInUse() != 0) {
    player->setTableLimit(-1, tableRecordLimit);
    player->setCheckmateNodeLimit(-1);
    player->setNodeLimit(-1);
  } else {
    player->setNodeLimit(nodeLimit);
    player->setCheckmateNodeLimit(checkmateNodeLimit);
    player->setTableLimit(tableSizeLimit, tableRecordLimit);
  }
  player->setTimeFactor(1.0);

  // The thread gets plain pointers to the player and to the local game, so both must outlive its
  // run.
  SearchThread thread(player.get(), &game, searchTime);
  const int steps = searchTime * 4;
  QProgressDialog dialog(QStringLiteral("Searching..."), QStringLiteral("Abort Search"), 0, steps, this);
  dialog.setWindowModality(Qt::WindowModal);
  // Shown at once: its modality keeps the user from this tab from the start.
  dialog.setMinimumDuration(0);
  dialog.setValue(0);
  // Points to a local dialog, hence the reset to null once the search has ended.
  progress = &dialog;
  thread.start();
  QCoreApplication::processEvents();
  // Past the search time the player's own timer ends the search; the
  // window thread goes on polling, so that it never blocks for longer.
  for (int i = 0; !thread.isFinished(); ++i) {
    // Wakes early when the worker ends.
    thread.wait(QDeadlineTimer(POLL_MILLISECONDS));
    // Held one short of the maximum, since QProgressDialog resets itself on reaching it: with a
    // search time of 10 there are 40 steps and the bar waits at 39. The lower bound of 0 covers a
    // search time of 0.
    dialog.setValue(std::max(0, std::min(i, steps - 1)));
    QCoreApplication::processEvents();
    if (dialog.wasCanceled()) {
      player->stopSearchNow();
      break;
    }
  }
  // After a cancel the worker may still be using player and game, so nothing below may read them
  // until it has ended.
  thread.wait();
  dialog.setValue(steps);
  progress = nullptr;
  if (thread.failed()) tell(QStringLiteral("Analyze"), thread.errorMessage());

  // A declared win answers without searching: then there is no table.
  if (const SimpleHashTable* t = player->table()) {
    rootRecord = t->find(kiv::hash::HashKey(game.state()));
    if (rootRecord) tree_->setRoot(initialState, t, *rootRecord, game.moveHistory());
    showPrincipalVariations(game.state(), *t);
  }
  return true;
}

// Adds a row for each legal move whose resulting position is in the table; moves that the search
// left no record of are skipped.
void AnalysisViewer::showPrincipalVariations(const kiv::state::NumEffectState& position, const SimpleHashTable& t) {
  const kiv::hash::HashKey key(position);
  kiv::MoveVector legal;
  kiv::move_generator::listLegalMoves(position, legal);
  for (kiv::Move m : legal) {
    const kiv::hash::HashKey after = key.afterMove(m);
    const SimpleHashRecord* r = t.find(after);
    if (!r) continue;
    kiv::MoveVector pv;
    t.getPrincipalVariation(after, pv, nullptr);
    QStringList texts;
    for (kiv::Move p : pv) texts << kavrel::gui::moveText(p);
    long long value;
    // A record with an upper limit shows its upper bound. Otherwise the value starts at 399999996
    // towards the mover's side, plus the lower bound if there is one: for a white move with lower
    // bound 1200, 400001196.
    if (r->upperLimit >= 0) {
      value = r->upperBound;
    } else {
      value = m.player() == kiv::WHITE ? 399999996 : -399999996;
      if (r->lowerLimit >= 0) value += r->lowerBound;
    }
    new MoveListItem(pvList, m, static_cast<int>(value), texts.join(QStringLiteral(", ")));
  }
  for (int c = 0; c < pvList->columnCount(); ++c) pvList->resizeColumnToContents(c);
}

// Selects and scrolls to the first top-level tree item with the row's move; without a match the
// selection stays as it was.
void AnalysisViewer::openMoves(QTreeWidgetItem* item) {
  const auto* row = dynamic_cast<MoveListItem*>(item);
  if (!row) return;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    auto* top = dynamic_cast<MoveTreeItem*>(tree_->topLevelItem(i));
    if (!top || top->move != row->move) continue;
    tree_->clearSelection();
    top->setSelected(true);
    tree_->expandBest();
    tree_->scrollToItem(top);
    return;
  }
}

// The larger of the selected record's two limits, so 400 and 600 give 600; 1000 when no item with
// a record is selected.
int AnalysisViewer::limit() {
  const SearchMoveTreeItem* item = tree_->selectedSearchItem();
  if (!item || !item->record) return 1000;
  return std::max<int>(item->record->lowerLimit, item->record->upperLimit);
}

QWidget* AnalysisViewer::moveGenerateDialog() { return followingMoveGenerateDialog(); }
