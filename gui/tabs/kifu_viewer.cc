/*
 * Shows a game record and lets the user step through it or leave it with moves of their own.
 * `cursor_` holds the record, the current index and the user's variation; the board, the move list
 * and the side panels are drawn from it. Stepping changes the cursor first and the board second,
 * because the board's statusChanged runs updateTime() and notifyState(), which read the cursor.
 * Index -1 is the position before the first move, and index i the one after move i. A timer can
 * reload the file and jump to its last move.
 */
#include "tabs/kifu_viewer.h"

#include "board/move_text.h"
#include "record/file_name.h"
#include "record/record.h"

#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

KifuViewer::KifuViewer(QWidget* parent, const char* name)
    : BoardTabChild(parent, name), ignoreBoardMoves(false) {
  moveList = new MoveList(this);
  infoList = new QListWidget(this);
  timeView = new QTreeWidget(this);
  timeView->setColumnCount(2);
  timeView->setHeaderLabels(QStringList() << QString() << QString::fromUtf8("消費時間"));
  timeView->headerItem()->setTextAlignment(1, Qt::AlignRight);
  timeView->setSortingEnabled(false);
  timeView->setRootIsDecorated(false);
  evalList = new QListWidget(this);
  commentBrowser = new QTextBrowser(this);
  // Has to follow the creation of all the side widgets, since it fills or clears the time view,
  // evaluation list and comment.
  updateTime();

  auto* side = new QVBoxLayout;
  side->addWidget(infoList, 2);
  side->addWidget(timeView, 2);
  side->addWidget(evalList, 5);
  side->addWidget(commentBrowser, 6);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(moveList, 1);
  layout->addWidget(board, 4);
  layout->addLayout(side, 2);

  watchTimer = new QTimer(this);
  connect(moveList, &MoveList::selected, this, &KifuViewer::updateIndex);
  connect(board, &kavrel::gui::Board::moved, this, &KifuViewer::boardMoved);
  connect(board, &kavrel::gui::Board::statusChanged, this, &KifuViewer::updateTime);
  connect(board, &kavrel::gui::Board::statusChanged, this, &KifuViewer::notifyState);
  connect(watchTimer, &QTimer::timeout, this, &KifuViewer::reloadFile);
}

KifuViewer::~KifuViewer() = default;

void KifuViewer::selectCurrentLine() {
  moveList->setSelected(cursor_.index(), true);
  moveList->ensureCurrentVisible();
}

void KifuViewer::showIndex(int i) {
  // Only the upper end is checked, so -1 passes and shows the starting position.
  if (i >= cursor_.size()) return;
  board->setState(cursor_.recordState(i));
  selectCurrentLine();
}

void KifuViewer::showCurrent() {
  board->setState(cursor_.shownState());
  // No line stands for index -1, so the first one is selected instead. The selectCurrentLine()
  // below then finds no item at row -1 and leaves that choice alone.
  if (cursor_.index() == -1) {
    moveList->setSelected(0, true);
    moveList->ensureCurrentVisible();
  }
  selectCurrentLine();
}

void KifuViewer::clear() {
  comments.clear();
  analysisInfos.clear();
  infoList->clear();
  moveList->clear();
  cursor_.clear();
  emit stateReset();
}

void KifuViewer::forward() {
  // With three moves this stops at index 2; with an empty record it stops at once, as -1 is not
  // below -1.
  if (cursor_.index() >= cursor_.size() - 1) return;
  // A variation has taken the board off the record, so the record position is restored before the
  // next record move is played on it.
  if (cursor_.variationLength() > 0) showIndex(cursor_.index());
  cursor_.forward();
  // Read after the step: going from -1 to 0 plays move 0.
  const kiv::Move m = cursor_.moveAt(cursor_.index());
  selectCurrentLine();
  // The board applies passes too, so that the side to move stays right.
  ignoreBoardMoves = true;
  // The flag is up only during this call, so that boardMoved() does not enter the record's own
  // move in the cursor as a variation.
  board->move(m);
  ignoreBoardMoves = false;
  emit indexUpdate(cursor_.index());
}

void KifuViewer::backward() {
  // Has to be read before the step, which may take back the variation's last move. Steps inside a
  // variation emit no indexUpdate.
  const bool inVariation = cursor_.variationLength() > 0;
  if (!cursor_.backward()) return;
  if (inVariation) {
    showCurrent();
    return;
  }
  showIndex(cursor_.index());
  emit indexUpdate(cursor_.index());
}

void KifuViewer::toInitialState() {
  cursor_.toInitial();
  showCurrent();
  emit indexUpdate(-1);
}

void KifuViewer::toLastState() {
  cursor_.toLast();
  showCurrent();
  emit indexUpdate(cursor_.index());
}

kiv::state::SimpleState KifuViewer::getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) {
  const kiv::stl::vector<kiv::Move> current = cursor_.movesToCurrent();
  // Appends, so whatever the caller already had in the vector stays in front.
  moves.insert(moves.end(), current.begin(), current.end());
  return cursor_.initialState();
}

kiv::stl::vector<kiv::Move> KifuViewer::recordMoves() const {
  kiv::stl::vector<kiv::Move> moves;
  for (int i = 0; i < moveList->size(); ++i) moves.push_back(moveList->moveAt(i));
  return moves;
}

QWidget* KifuViewer::moveGenerateDialog() { return followingMoveGenerateDialog(); }

bool KifuViewer::open(KifuFile* newFile) {
  // A record that cannot be read leaves the shown one as it is.
  if (!newFile->load()) {
    // Both texts are copied before the file object may be deleted. The tab's own file is spared,
    // since `file` still owns it.
    const QString name = newFile->fileName(), failure = newFile->takeError();
    if (newFile != file.get()) delete newFile;
    emit loadFailed(name, failure);
    return false;
  }
  clear();
  initialState = newFile->initialState();
  board->setState(initialState);
  // Until this line the cursor is empty, so any update the board signalled from setState() saw no
  // record. The updateTime() near the end fills the panels.
  cursor_.setRecord(initialState, newFile->moves(), newFile->times());
  moveList->showRecord(cursor_, newFile->comments());
  fileName = newFile->fileName();
  // The record's texts, of any size, as the list can draw them at once.
  infoList->addItem(QString::fromUtf8("先手: ") + kavrel::gui::shownText(newFile->playerName(kiv::BLACK)));
  infoList->addItem(QString::fromUtf8("後手: ") + kavrel::gui::shownText(newFile->playerName(kiv::WHITE)));
  for (const QString& line : newFile->headerLines()) infoList->addItem(kavrel::gui::shownText(line));
  comments = newFile->comments();
  analysisInfos = newFile->analysisInfos();
  // Resetting to the pointer already held would delete the file in use.
  if (newFile != file.get()) file.reset(newFile);
  // Forgetting the reason lets the same failure be reported again later, and the empty text
  // withdraws the old message.
  if (!watchFailure.isEmpty()) {
    watchFailure.clear();
    emit watchMessage(QString());
  }
  updateTime();
  openEvalGraph(false);
  return true;
}

void KifuViewer::setState(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves,
                          const std::vector<int>& times) {
  // Also drops the previous record's comments and analysis, which the new moves have no part in.
  clear();
  initialState = state;
  fileName = QStringLiteral("");
  board->setState(initialState);
  cursor_.setRecord(initialState, moves, times);
  moveList->showRecord(cursor_, {});
  updateTime();
}

void KifuViewer::setState(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves) {
  // One second a move keeps the total above zero, so the move list shows its time column.
  setState(state, moves, std::vector<int>(moves.size(), 1));
}

void KifuViewer::watchFile(bool on) {
  if (on) {
    // A repeated request leaves the running one-second interval alone instead of starting it
    // afresh.
    if (!watchTimer->isActive()) watchTimer->start(1000);
  } else if (watchTimer->isActive()) {
    watchTimer->stop();
  }
}

bool KifuViewer::watching() const { return watchTimer->isActive(); }

void KifuViewer::updateIndex(int i) {
  // An index beyond the record (a number given on the command line) means
  // its last move, so that no move outside the record is ever used.
  cursor_.select(i);
  showIndex(cursor_.index());
  emit indexUpdate(cursor_.index());
}

void KifuViewer::openEvalGraph(bool force) {
  // This also holds for an empty list, so a record without analysis opens no graph unless forced.
  if (!force && std::all_of(analysisInfos.begin(), analysisInfos.end(),
                            [](const kiv::record::AnalysisInfo& a) { return a.value == 0; }))
    return;
  emit evalGraphWanted();
}

void KifuViewer::boardMoved(kiv::Move move) {
  if (ignoreBoardMoves) return;
  cursor_.play(move);
}

// 3675 seconds is first 61 minutes, then 1 hour and 1 minute, with 15 seconds left over. At 3600
// the minutes are 0 but still printed, because there are hours.
QString KifuViewer::timeText(int seconds) {
  int hours = 0, minutes = 0;
  if (seconds > 59) {
    minutes = seconds / 60;
    if (minutes >= 60) {
      hours = seconds / 3600;
      minutes -= 60 * hours;
    }
    seconds %= 60;
  }
  QString text = QString::asprintf("%2d %s", seconds, "秒");
  if (minutes > 0 || hours > 0) text = QString::asprintf("%2d %s ", minutes, "分") + text;
  if (hours > 0) text = QString::asprintf("%2d %s ", hours, "時間") + text;
  return text;
}

void KifuViewer::updateTime() {
  // Deletes the old rows; the tree takes ownership of the two added below.
  timeView->clear();
  auto* black = new QTreeWidgetItem(QStringList() << QString::fromUtf8("先手  ") << timeText(consumedTime(kiv::BLACK)));
  auto* white = new QTreeWidgetItem(QStringList() << QString::fromUtf8("後手  ") << timeText(consumedTime(kiv::WHITE)));
  black->setTextAlignment(1, Qt::AlignRight);
  white->setTextAlignment(1, Qt::AlignRight);
  timeView->addTopLevelItem(black);
  timeView->addTopLevelItem(white);
  evalList->clear();
  const int index = cursor_.index();
  // Before the first move, or inside a variation, no stored comment or evaluation belongs to the
  // position shown, so both panels stay empty.
  if (index < 0 || cursor_.variationLength() > 0) {
    commentBrowser->clear();
    return;
  }
  // A comment is the record's text, not markup, and its start is shown
  // when it runs on for pages.
  if (index < static_cast<int>(comments.size()))
    commentBrowser->setPlainText(kavrel::gui::shownLines(comments[static_cast<size_t>(index)]));
  else
    commentBrowser->clear();
  // The analysis may be shorter than the record, so its length is checked separately from that of
  // the comments.
  if (index < static_cast<int>(analysisInfos.size())) {
    const kiv::record::AnalysisInfo& info = analysisInfos[static_cast<size_t>(index)];
    evalList->addItem(QString::fromUtf8("評価値 ") + QString::number(info.value));
    for (kiv::Move m : info.moves) evalList->addItem(kavrel::gui::moveText(m));
  }
}

void KifuViewer::reloadFile() {
  if (!file) return;
  if (file->reloadIfChanged()) {
    // Passing the tab's own object keeps its ownership unchanged. Going to the last move
    // afterwards lets the page follow a record that grows.
    open(file.get());
    toLastState();
    return;
  }
  // The shown record stays; the reason is said once, not at every tick.
  const QString failure = file->takeError();
  // No reason means there is nothing to report, as when the file has not changed.
  if (failure.isEmpty() || failure == watchFailure) return;
  watchFailure = failure;
  emit watchMessage(QStringLiteral("Watch File: cannot read %1: %2").arg(kavrel::gui::entryName(file->fileName()), failure));
}
