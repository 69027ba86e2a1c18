/*
 * Searches the position before each move of a record on a worker thread while the window thread
 * keeps handling events, then turns what the player's hash table holds into a row and a graph
 * point. The analysis is one blocking call: analyze() starts a thread per move, polls it, reads
 * the table and only then plays the move to reach the next position. Abort and closing merely set
 * a flag, which analyze() reads between polls and after each row. Because events run inside that
 * call, the window can be closed but must not be freed until it returns; open() arranges this.
 */
#include "analysis/kifu_analyzer.h"

#include "analysis/search_thread.h"
#include "board/move_text.h"
#include "debug/debug_support.h"
#include "network/prompts.h"
#include "tabs/window_front.h"
#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "hash/hash_key.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <exception>
#include <initializer_list>

namespace {

// How often the window thread looks at the worker and the abort button.
constexpr unsigned long POLL_MILLISECONDS = 50;

const QString TITLE = QStringLiteral("Analyze Kifu");

}  // namespace

AnalyzeResult AnalyzeResult::of(kiv::Move recordMove, const kiv::search::SimpleHashRecord* record) {
  AnalyzeResult r;
  r.recordMove = recordMove;
  r.computedMove = kiv::MOVE_INVALID;
  if (!record) return r;
  r.depth = record->lowerLimit;
  r.hasValue = record->hasLowerBound();
  // Without a lower bound the stored bound means nothing.
  r.value = r.hasValue ? int(record->lowerBound) : 0;
  r.computedMove = record->bestMove().move;
  return r;
}

// ---- graph

EvaluationGraph::EvaluationGraph(QWidget* parent, const char* name) : QWidget(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  resize(640, 400);
}

void EvaluationGraph::setResults(const std::vector<AnalyzeResult>& r) {
  results_ = r;
  update();
}

void EvaluationGraph::paintEvent(QPaintEvent*) {
  // Everything is drawn off screen and copied at the end; the inner block ends the pixmap's
  // painter before the pixmap is used as a source.
  QPixmap pixmap(size());
  {
    QPainter p(&pixmap);
    p.fillRect(pixmap.rect(), QBrush(QColor(QStringLiteral("white"))));
    p.setPen(QColor(QStringLiteral("grey")));
    // The grey lines are yOf(-20000), yOf(0) and yOf(20000), so a change of yOf's scale has to
    // change them too.
    for (int y : {100, 200, 300}) p.drawLine(0, y, 640, y);
    p.setPen(QColor(QStringLiteral("black")));
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list. Two results
    // of 0 and 2000 give one line from (0, 200) to (4, 210); a single result draws nothing.
    for (size_t i = 0; i + 1 < results_.size(); ++i) {
      const int x = 4 * int(i);
      p.drawLine(x, yOf(results_[i].value), x + 4, yOf(results_[i + 1].value));
    }
  }
  QPainter(this).drawPixmap(0, 0, pixmap);
}

// ---- list rows

AnalyzeItem::AnalyzeItem(QTreeWidget* list, int number, const AnalyzeResult& result)
    : QTreeWidgetItem(list), number_(number) {
  setText(0, QStringLiteral("%1").arg(number));
  setText(1, kavrel::gui::moveText(result.recordMove));
  setText(2, kavrel::gui::moveText(result.computedMove));
  setText(3, result.hasValue ? QStringLiteral("%1").arg(result.value) : QStringLiteral("*"));
  setText(4, QStringLiteral("%1").arg(result.depth));
  for (int column : {0, 3, 4}) setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

// The sort column is ignored: by text, row 10 would come before row 2.
bool AnalyzeItem::operator<(const QTreeWidgetItem& other) const {
  // Rows of another kind cannot be in this list; compare by text for them.
  if (const auto* o = dynamic_cast<const AnalyzeItem*>(&other)) return number_ < o->number_;
  return QTreeWidgetItem::operator<(other);
}

// ---- the window

KifuAnalyzer::KifuAnalyzer(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves,
                           QWidget* parent, const char* name)
    : QDialog(parent), initial(initial), moves(moves) {
  if (name) setObjectName(QString::fromLatin1(name));
  setModal(false);
  tell = [this](const QString& title, const QString& text) {
    prompts::showBox(this, prompts::Kind::WARNING, title, text);
  };

  tabs_ = new QTabWidget(this);
  list_ = new QTreeWidget(tabs_);
  list_->setHeaderLabels({QString(), QStringLiteral("Move"), QStringLiteral("Computed Move"),
                          QStringLiteral("Value"), QStringLiteral("Depth")});
  for (int column : {0, 3, 4}) list_->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  list_->setRootIsDecorated(false);
  list_->setSortingEnabled(true);
  list_->sortByColumn(0, Qt::AscendingOrder);
  graph_ = new EvaluationGraph(tabs_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  tabs_->addTab(graph_, QStringLiteral("Graph"));
  tabs_->addTab(list_, QStringLiteral("List"));
  // The progress of a running analysis, in the window itself, so that its
  // rows can be looked at while the next move is searched.
  auto* progressRow = new QHBoxLayout;
  progressLabel = new QLabel(this);
  progress_ = new QProgressBar(this);
  abort_ = new QPushButton(QStringLiteral("Abort"), this);
  progressRow->addWidget(progressLabel);
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(abort_);
  layout->addLayout(progressRow);
  showProgress(false);
  // Only the flag is set here. The click is delivered by processEvents on the same thread that
  // runs analyze(), so a plain bool is enough.
  connect(abort_, &QPushButton::clicked, this, [this] { stopRequested = true; });
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  layout->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  resize(640, 480);
}

KifuAnalyzer::~KifuAnalyzer() = default;

KifuAnalyzer* KifuAnalyzer::open(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves) {
  auto* analyzer = new KifuAnalyzer(initial, moves);
  kavrel::gui::showInFront(analyzer);
  analyzer->analyze();
  // Freed once closed, and not before: the analysis ran on its stack.
  analyzer->setAttribute(Qt::WA_DeleteOnClose);
  // A window closed during the analysis was only hidden, as the attribute was not set yet, so its
  // deletion is requested here. deleteLater leaves the returned pointer valid until control is
  // back in an event loop.
  if (analyzer->isHidden()) analyzer->deleteLater();
  return analyzer;
}

std::unique_ptr<kiv::game_playing::SearchPlayer> KifuAnalyzer::createPlayer() const {
  return std::make_unique<kiv::game_playing::AlphaBeta2ProgressEvalPlayer>();
}

// The window may close while the analysis runs on its stack: the analysis
// then stops at its next look, and the window is freed after it (open).
void KifuAnalyzer::done(int result) {
  if (running) stopRequested = true;
  QDialog::done(result);
}

void KifuAnalyzer::closeEvent(QCloseEvent* event) {
  if (running) stopRequested = true;
  QDialog::closeEvent(event);
}

// A count, not a flag: an event handled inside one analysis can start another window's, which then
// runs nested and ends first.
int KifuAnalyzer::analyzing = 0;

void KifuAnalyzer::showProgress(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{progressLabel, progress_, abort_}) w->setVisible(shown);
}

bool KifuAnalyzer::analyze() {
  // Events handled during the search can call this again; the nested call is refused.
  if (running) return false;
  running = true;
  stopRequested = false;
  ++analyzing;
  struct Running {
    KifuAnalyzer& analyzer;
    ~Running() {
      analyzer.running = false;
      --analyzing;
      analyzer.showProgress(false);
    }
  } runningGuard{*this};

  results_.clear();
  list_->clear();
  graph_->setResults(results_);
  const int n = static_cast<int>(moves.size());
  // Leaves before the progress bar gets its range: with 0 to 0 Qt would show a busy indicator.
  if (n == 0) return true;

  // Loads the piece-pair table once; without it nothing can be searched.
  if (const QString problem = kavrel::gui::progressEvaluationProblem(); !problem.isEmpty()) {
    tell(TITLE, QStringLiteral("Cannot analyze the record: %1").arg(problem));
    return false;
  }
  const std::unique_ptr<kiv::game_playing::SearchPlayer> player = createPlayer();
  player->setDepthLimit(1200, 600, 200);
  kiv::game_playing::GameState game(initial);

  progress_->setRange(0, n);
  progress_->setValue(0);
  showProgress(true);
  for (int i = 0; i < n; ++i) {
    progressLabel->setText(QStringLiteral("Analyzing move %1 of %2...").arg(i + 1).arg(n));
    // The worker uses player and game through pointers, so the game is left alone until wait() has
    // reported the thread's end.
    SearchThread thread(player.get(), &game, secondsPerMove);
    thread.start();
    // wait() returns false when the 50 ms pass first; events are then handled, so an abort is
    // noticed after about that long.
    while (!thread.wait(POLL_MILLISECONDS)) {
      QCoreApplication::processEvents();
      if (stopRequested) {
        player->stopSearchNow();
        // player, game and thread are locals: the worker has to be finished before the return
        // destroys them.
        thread.wait();
        return false;
      }
    }
    if (thread.failed()) {
      tell(TITLE, QStringLiteral("The analysis of move %1 failed: %2").arg(i + 1).arg(thread.errorMessage()));
      return false;
    }
    // Looked up before the move is played, while game still stands at the searched position. A
    // player without a table gives null, which of() accepts.
    const kiv::search::SimpleHashRecord* record =
        player->table() ? player->table()->find(kiv::hash::HashKey(game.state())) : nullptr;
    results_.push_back(AnalyzeResult::of(moves[i], record));
    new AnalyzeItem(list_, i + 1, results_.back());
    for (int column = 0; column < list_->columnCount(); ++column) list_->resizeColumnToContents(column);
    graph_->setResults(results_);
    progress_->setValue(i + 1);
    QCoreApplication::processEvents();
    if (stopRequested) return false;
    // No position follows that needs a search, so the last move is not played.
    if (i + 1 == n) break;
    try {
      game.playMove(moves[i]);
    } catch (const std::exception& e) {
      tell(TITLE, QStringLiteral("Move %1 does not fit its position: %2")
                      .arg(i + 1)
                      .arg(QString::fromLocal8Bit(e.what())));
      return false;
    }
  }
  return true;
}
