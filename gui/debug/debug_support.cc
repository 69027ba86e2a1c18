/*
 * Replays move lists into positions, makes at most one load attempt for each evaluation's tables,
 * and gives tables and dialogs their sizing and deferred refresh. FollowingDialog::follow stores a
 * start and a line of moves, then refreshes at once if the dialog is visible, else marks it stale
 * for showEvent to catch up. The position itself is not kept: shownPosition replays the stored
 * line at each call, so a refresh override reads it from there.
 */
#include "debug/debug_support.h"

#include "board/move_text.h"

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "progress/new_progress.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <algorithm>

#include <exception>

namespace kavrel::gui {

std::optional<kiv::state::NumEffectState> replayMoves(const kiv::state::SimpleState& start,
                                                      const kiv::stl::vector<kiv::Move>& moves,
                                                      kiv::stl::vector<kiv::Move>* played) {
  try {
    kiv::state::NumEffectState state(start);
    for (kiv::Move m : moves) {
      if (m == kiv::MOVE_INVALID || m == kiv::MOVE_DECLARE_WIN) break;
      state.makeMove(m);
      // Listed only once makeMove has returned, so a move that throws is left out. The list is
      // appended to, not cleared, and keeps the moves before the failure even though the result is
      // then nullopt.
      if (played) played->push_back(m);
    }
    return state;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool hasBothKings(const kiv::state::SimpleState& state) {
  return state.kingSquare(kiv::BLACK).isOnBoard() && state.kingSquare(kiv::WHITE).isOnBoard();
}

size_t playFittingMoves(kiv::state::SimpleState& position, const kiv::stl::vector<kiv::Move>& moves,
                        QString* refusal) {
  if (refusal) refusal->clear();
  size_t played = 0;
  // The counter is both index and result: if the third move throws, played is 2, the caller gets
  // 2, and unfitMoveText adds one to print "Move 3".
  for (; played < moves.size(); ++played) {
    const kiv::Move m = moves[played];
    if (m.isSpecial()) break;
    try {
      position.makeMove(m);
    } catch (const std::exception&) {
      if (refusal) *refusal = unfitMoveText(played, m);
      break;
    }
  }
  return played;
}

QString unfitMoveText(size_t index, kiv::Move move) {
  return QStringLiteral("Move %1 (%2) does not fit its position").arg(index + 1).arg(moveText(move));
}

bool progressEvaluationReady() {
  // One attempt: a missing file is reported once, not on every step.
  static const bool tried = kiv::eval::ProgressEval::initialized() || kiv::eval::ProgressEval::setUp();
  (void)tried;
  // Asked afresh rather than read from the static, so a table loaded elsewhere after a failed
  // attempt here still counts.
  return kiv::eval::ProgressEval::initialized();
}

QString progressEvaluationProblem() {
  // This call makes the load attempt if there was none yet, so it must come before lastError is
  // read.
  if (progressEvaluationReady()) return QString();
  const std::string& reason = kiv::eval::PiecePairRawTable::lastError();
  return QStringLiteral("the piece-pair table of the progress evaluation cannot be loaded: %1")
      .arg(reason.empty() ? QStringLiteral("unknown reason") : QString::fromLocal8Bit(reason.c_str()));
}

bool learnedEvaluationReady() {
  using kiv::eval::ml::OpenMidEndingEval;
  // Both parts must be present to skip setUp; if just one is loaded, setUp still runs.
  static const bool tried =
      (OpenMidEndingEval::initialized() && kiv::progress::NewProgress::initialized()) || OpenMidEndingEval::setUp();
  (void)tried;
  return OpenMidEndingEval::initialized() && kiv::progress::NewProgress::initialized();
}

QSize FittingTableView::sizeHint() const {
  constexpr int MAX_WIDTH = 960, MAX_HEIGHT = 560;
  // The frame, and a pixel or two the header's own rounding may take.
  const int frame = 2 * frameWidth() + 2;
  int width = horizontalHeader()->length() + frame + (verticalHeader()->isVisible() ? verticalHeader()->sizeHint().width() : 0);
  int height = verticalHeader()->length() + frame + (horizontalHeader()->isVisible() ? horizontalHeader()->sizeHint().height() : 0);
  // A bar for the direction that does not fit takes room in the other.
  if (height > MAX_HEIGHT) width += verticalScrollBar()->sizeHint().width();
  // Tested after the vertical bar was added: with a bar 15 wide, a table 950 wide that needs it
  // counts as 965, passes 960 and gets room for the horizontal bar as well.
  if (width > MAX_WIDTH) height += horizontalScrollBar()->sizeHint().height();
  return QSize(std::min(width, MAX_WIDTH), std::min(height, MAX_HEIGHT));
}

FollowingDialog::FollowingDialog(QWidget* parent, const char* name) : QDialog(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  setModal(false);
}

void FollowingDialog::refreshWhenShown() {
  if (isVisible()) {
    stale = false;
    refresh();
  } else {
    stale = true;
  }
}

void FollowingDialog::showEvent(QShowEvent* event) {
  if (stale) {
    stale = false;
    refresh();
  }
  // At its first showing the window's style is in place: the tables are
  // measured again, and the window grows to hold them.
  if (!fitted) {
    fitted = true;
    // Comes after the refresh above, so the columns are measured on current contents. expandedTo
    // can only enlarge the window, and the flag leaves its size alone at later showings.
    for (FittingTableView* table : findChildren<FittingTableView*>()) table->resizeColumnsToContents();
    resize(size().expandedTo(sizeHint()));
  }
  QDialog::showEvent(event);
}

void FollowingDialog::stackAboveOk(QWidget* content) {
  // To be called once per dialog, since a widget takes a single layout.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(content, 0);
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  layout->addWidget(ok, 0);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void FollowingDialog::follow(const kiv::state::SimpleState& start, const kiv::stl::vector<kiv::Move>& moves) {
  lineStart = start;
  line = moves;
  refreshWhenShown();
}

kiv::state::SimpleState FollowingDialog::shownPosition() const {
  const auto shown = replayMoves(lineStart, line);
  return shown ? shown->simpleState() : kiv::state::SimpleState();
}

}  // namespace kavrel::gui
