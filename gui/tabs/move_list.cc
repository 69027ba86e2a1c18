/*
 * Keeps a game's moves and times and draws one line for each move. Row i shows moves[i], worded in
 * the position before that move, so the lines are built while the game is replayed. setState()
 * replays from the start and leaves the final position in `afterLast`; appendMove() continues from
 * there without a replay.
 */
#include "tabs/move_list.h"

#include "record/record_cursor.h"

#include "board/move_text.h"
#include "record/record.h"
#include "state/num_effect_state.h"

#include <QtGui/QFont>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <numeric>

namespace {

// The lines line up their columns by padding with ideographic spaces, which
// needs a font whose kanji are exactly two ASCII characters wide.
QFont columnFont(const QFont& base) {
  QFont font(base);
  font.setFamilies(QStringList() << QStringLiteral("IPAGothic") << QStringLiteral("IPAexGothic")
                                 << QStringLiteral("VL Gothic") << QStringLiteral("TakaoGothic")
                                 << QStringLiteral("Noto Sans Mono CJK JP") << QStringLiteral("monospace"));
  // Steers the choice towards a typewriter face when none of the named families is installed.
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// A time of the six-place column; one beyond it, which no move takes, is
// said to be so rather than widen the column.
QString timeText(int seconds) {
  // Both limits are six characters long: 75 is padded to six places, while 1000000 becomes
  // ">999999".
  constexpr int longest = 999999, mostNegative = -99999;
  if (seconds > longest) return QStringLiteral(">%1").arg(longest);
  if (seconds < mostNegative) return QStringLiteral("<%1").arg(mostNegative);
  return QStringLiteral("%1").arg(seconds, 6);
}

}  // namespace

MoveList::MoveList(QWidget* parent)
    : QListWidget(parent), initialState(kiv::state::HIRATE), afterLast(initialState) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFont(columnFont(font()));
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { emit selected(row(item)); });
}

QString MoveList::lineText(size_t i, const kiv::state::NumEffectState& before, kiv::Move previous,
                           bool showTime) const {
  const kiv::Move m = moves[i];
  // Row 0 is numbered 1 by default, or 41 when `firstNumber` is 41.
  QString line = QString::asprintf("%3d  ", static_cast<int>(i) + firstNumber);
  // These two are worded without the position; other moves need `before` and `previous`.
  if (m == kiv::MOVE_INVALID || m == kiv::MOVE_DECLARE_WIN)
    line += kavrel::gui::moveText(m);
  else
    line += kavrel::gui::ki2MoveText(m, before, previous);
  if (showTime) line += QLatin1Char(' ') + timeText(timeAt(static_cast<unsigned>(i)));
  return line;
}

void MoveList::setState(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& newMoves,
                        const std::vector<int>& newTimes, const std::vector<QString>& comments, int first) {
  clear();
  initialState = initial;
  moves = newMoves;
  times = newTimes;
  firstNumber = first;
  // The 0LL makes the sum a long long, so large times cannot overflow an int. A total of zero or
  // less hides the time column.
  const long long total = std::accumulate(times.begin(), times.end(), 0LL);
  const bool showTime = total > 0;
  kiv::state::NumEffectState state(initialState);
  kiv::Move previous = kiv::MOVE_INVALID;
  for (size_t i = 0; i < moves.size(); ++i) {
    const kiv::Move m = moves[i];
    // The line comes before playRecordMove(), which advances `state` past the position it is
    // worded in.
    QString line = lineText(i, state, previous, showTime);
    if (i < comments.size() && !comments[i].isEmpty()) line += QStringLiteral("*");
    addItem(line);
    kiv::record::playRecordMove(state, m);
    previous = m;
  }
  afterLast = state;
  // fitLines() only ever raises the minimum width, so it is reset here to let a narrower record
  // shrink the list.
  setMinimumWidth(0);
  fitLines(0);
}

void MoveList::fitLines(int from) {
  if (!widensForLines) return;
  // Wide enough for the longest line, so that no time is cut off.
  int widest = 0;
  for (int row = from; row < count(); ++row)
    widest = std::max(widest, sizeHintForIndex(model()->index(row, 0)).width());
  if (widest == 0) return;
  // Room for the scroll bar is always included, so its appearance does not cover the times.
  const int width = widest + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
  if (width > minimumWidth()) setMinimumWidth(width);
}

void MoveList::appendMove(kiv::Move move, int seconds) {
  const kiv::Move previous = moves.empty() ? kiv::MOVE_INVALID : moves.back();
  // Lines the times up with the moves: with five moves and three times, two zeros are added and
  // the new time lands at index 5, beside its move.
  times.resize(moves.size(), 0);
  moves.push_back(move);
  times.push_back(seconds);
  // `afterLast` is still the position before the new move here; the next line advances it.
  addItem(lineText(moves.size() - 1, afterLast, previous, true));
  kiv::record::playRecordMove(afterLast, move);
  fitLines(count() - 1);
}

void MoveList::showRecord(const RecordCursor& cursor, const std::vector<QString>& comments) {
  setState(cursor.initialState(), cursor.moves(), cursor.times(), comments);
}

kiv::Move MoveList::moveAt(unsigned index) const {
  // A negative int passed as the index becomes a huge unsigned value and also gives MOVE_INVALID.
  return index < moves.size() ? moves[index] : kiv::MOVE_INVALID;
}

int MoveList::timeAt(unsigned index) const { return index < times.size() ? times[index] : 0; }

void MoveList::setSelected(int index, bool select) {
  QListWidgetItem* line = item(index);
  // Rows outside the list, including the record tab's -1, are ignored and the selection stays.
  if (!line) return;
  if (select)
    setCurrentItem(line, QItemSelectionModel::ClearAndSelect);
  else
    line->setSelected(false);
}

void MoveList::ensureCurrentVisible() {
  if (QListWidgetItem* line = currentItem()) scrollToItem(line);
}
