#include "tabs/kifu_viewer.h"

#include "board/move_text.h"
#include "record/record.h"

#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTreeWidget>

namespace {

// A move the position cannot hold is passed over.
void applyMoves(kiv::state::SimpleState& state, const MoveList& list, int last) {
  for (int i = 0; i <= last; ++i) kiv::record::playRecordMove(state, list.moveAt(static_cast<unsigned>(i)));
}

}  // namespace

KifuViewer::KifuViewer(QWidget* parent, const char* name)
    : BoardTabChild(parent, name), index(-1), ignoreBoardMoves(false) {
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

void KifuViewer::showIndex(int i) {
  if (i >= moveList->size()) return;
  kiv::state::SimpleState state = initialState;
  applyMoves(state, *moveList, i);
  board->setState(state);
  moveList->setSelected(index, true);
  moveList->ensureCurrentVisible();
}

void KifuViewer::showCurrent() {
  kiv::state::SimpleState state = initialState;
  applyMoves(state, *moveList, index);
  for (kiv::Move m : userMoves) kiv::record::playRecordMove(state, m);
  board->setState(state);
  if (index == -1) {
    moveList->setSelected(0, true);
    moveList->ensureCurrentVisible();
  }
  moveList->setSelected(index, true);
  moveList->ensureCurrentVisible();
}

void KifuViewer::clear() {
  comments.clear();
  analysisInfos.clear();
  infoList->clear();
  moveList->clear();
  userMoves.clear();
  index = -1;
  emit stateReset();
}

void KifuViewer::forward() {
  if (index >= moveList->size() - 1) return;
  if (!userMoves.empty()) showIndex(index);
  userMoves.clear();
  ++index;
  const kiv::Move m = moveList->moveAt(static_cast<unsigned>(index));
  moveList->setSelected(index, true);
  moveList->ensureCurrentVisible();
  // The board applies passes too, so that the side to move stays right.
  ignoreBoardMoves = true;
  board->move(m);
  ignoreBoardMoves = false;
  emit indexUpdate(index);
}

void KifuViewer::backward() {
  if (!userMoves.empty()) {
    userMoves.pop_back();
    showCurrent();
    return;
  }
  if (index < 0) return;
  --index;
  showIndex(index);
  emit indexUpdate(index);
}

void KifuViewer::toInitialState() {
  userMoves.clear();
  index = -1;
  showCurrent();
  emit indexUpdate(-1);
}

void KifuViewer::toLastState() {
  userMoves.clear();
  index = moveList->size() - 1;
  showCurrent();
  emit indexUpdate(index);
}

kiv::state::SimpleState KifuViewer::getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) {
  for (int i = 0; i <= index; ++i) moves.push_back(moveList->moveAt(static_cast<unsigned>(i)));
  moves.insert(moves.end(), userMoves.begin(), userMoves.end());
  return initialState;
}

QWidget* KifuViewer::moveGenerateDialog() {
  // The dialog follows the tab through the four-argument status signal once
  // it exists; until then the base shows none.
  return BoardTabChild::moveGenerateDialog();
}

void KifuViewer::open(KifuFile* newFile) {
  clear();
  initialState = newFile->initialState();
  const QString failure = newFile->takeError();
  board->setState(initialState);
  moveList->setState(initialState, newFile->moves(), newFile->times(), newFile->comments());
  fileName = newFile->fileName();
  infoList->addItem(QString::fromUtf8("先手: ") + newFile->playerName(kiv::BLACK));
  infoList->addItem(QString::fromUtf8("後手: ") + newFile->playerName(kiv::WHITE));
  for (const QString& line : newFile->headerLines()) infoList->addItem(line);
  comments = newFile->comments();
  analysisInfos = newFile->analysisInfos();
  newFile->takeError();
  if (newFile != file.get()) file.reset(newFile);
  updateTime();
  openEvalGraph(false);
  if (!failure.isEmpty()) emit loadFailed(fileName, failure);
}

void KifuViewer::setState(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves,
                          const std::vector<int>& times) {
  clear();
  initialState = state;
  fileName = QStringLiteral("");
  board->setState(initialState);
  moveList->setState(initialState, moves, times, {});
  updateTime();
}

void KifuViewer::setState(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves) {
  setState(state, moves, std::vector<int>(moves.size(), 1));
}

void KifuViewer::watchFile(bool on) {
  if (on) {
    if (!watchTimer->isActive()) watchTimer->start(1000);
  } else if (watchTimer->isActive()) {
    watchTimer->stop();
  }
}

bool KifuViewer::watching() const { return watchTimer->isActive(); }

void KifuViewer::updateIndex(int i) {
  // An index beyond the record (a number given on the command line) means
  // its last move, so that no move outside the record is ever used.
  if (i >= moveList->size()) i = moveList->size() - 1;
  if (i < -1) i = -1;
  userMoves.clear();
  index = i;
  showIndex(i);
  emit indexUpdate(i);
}

void KifuViewer::openEvalGraph(bool) {
  // The evaluation graph is not available yet.
}

void KifuViewer::boardMoved(kiv::Move move) {
  if (ignoreBoardMoves) return;
  const kiv::Move next = moveList->moveAt(static_cast<unsigned>(index + 1));
  if (move == next && userMoves.empty()) {
    ++index;
    return;
  }
  userMoves.push_back(move);
}

int KifuViewer::consumedTime(kiv::Player player) const {
  int total = 0;
  for (int i = 0; i <= index && i < moveList->size(); ++i) {
    const kiv::Move m = moveList->moveAt(static_cast<unsigned>(i));
    if (m == kiv::MOVE_INVALID || m == kiv::MOVE_DECLARE_WIN) continue;
    if (m.player() == player) total += moveList->timeAt(static_cast<unsigned>(i));
  }
  return total;
}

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
  timeView->clear();
  auto* black = new QTreeWidgetItem(QStringList() << QString::fromUtf8("先手  ") << timeText(consumedTime(kiv::BLACK)));
  auto* white = new QTreeWidgetItem(QStringList() << QString::fromUtf8("後手  ") << timeText(consumedTime(kiv::WHITE)));
  black->setTextAlignment(1, Qt::AlignRight);
  white->setTextAlignment(1, Qt::AlignRight);
  timeView->addTopLevelItem(black);
  timeView->addTopLevelItem(white);
  evalList->clear();
  if (index < 0 || !userMoves.empty()) {
    commentBrowser->clear();
    return;
  }
  if (index < static_cast<int>(comments.size()))
    commentBrowser->setText(comments[static_cast<size_t>(index)]);
  else
    commentBrowser->clear();
  if (index < static_cast<int>(analysisInfos.size())) {
    const kiv::record::AnalysisInfo& info = analysisInfos[static_cast<size_t>(index)];
    evalList->addItem(QString::fromUtf8("評価値 ") + QString::number(info.value));
    for (kiv::Move m : info.moves) evalList->addItem(kavrel::gui::moveText(m));
  }
}

void KifuViewer::reloadFile() {
  if (!file) return;
  if (file->reloadIfChanged()) {
    open(file.get());
    toLastState();
    return;
  }
  const QString failure = file->takeError();
  if (!failure.isEmpty()) emit loadFailed(file->fileName(), failure);
}
