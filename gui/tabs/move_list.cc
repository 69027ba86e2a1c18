#include "tabs/move_list.h"

#include "board/move_text.h"
#include "record/record.h"
#include "state/num_effect_state.h"

#include <numeric>


MoveList::MoveList(QWidget* parent) : QListWidget(parent), initialState(kiv::state::HIRATE) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { emit selected(row(item)); });
}

void MoveList::setState(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& newMoves,
                        const std::vector<int>& newTimes, const std::vector<QString>& comments) {
  clear();
  initialState = initial;
  moves = newMoves;
  times = newTimes;
  const long long total = std::accumulate(times.begin(), times.end(), 0LL);
  const bool showTime = total > 0;
  kiv::state::NumEffectState state(initialState);
  kiv::Move previous = kiv::MOVE_INVALID;
  for (size_t i = 0; i < moves.size(); ++i) {
    const kiv::Move m = moves[i];
    QString line = QString::asprintf("%3d  ", static_cast<int>(i + 1));
    if (m == kiv::MOVE_INVALID || m == kiv::MOVE_DECLARE_WIN)
      line += kavrel::gui::moveText(m);
    else
      line += kavrel::gui::ki2MoveText(m, state, previous);
    if (showTime) line += QStringLiteral(" %1").arg(timeAt(static_cast<unsigned>(i)), 6);
    if (i < comments.size() && !comments[i].isEmpty()) line += QStringLiteral("*");
    addItem(line);
    kiv::record::playRecordMove(state, m);
    previous = m;
  }
}

void MoveList::appendMove(kiv::Move move) {
  moves.push_back(move);
  times.push_back(1);
  const QString line = QString::asprintf("%3d  ", size()) + kavrel::gui::moveText(move) +
                       QStringLiteral(",          ") + QStringLiteral("%1").arg(1);
  addItem(line);
}

kiv::Move MoveList::moveAt(unsigned index) const {
  return index < moves.size() ? moves[index] : kiv::MOVE_INVALID;
}

int MoveList::timeAt(unsigned index) const { return index < times.size() ? times[index] : 0; }

void MoveList::setSelected(int index, bool select) {
  QListWidgetItem* line = item(index);
  if (!line) return;
  if (select)
    setCurrentItem(line, QItemSelectionModel::ClearAndSelect);
  else
    line->setSelected(false);
}

void MoveList::ensureCurrentVisible() {
  if (QListWidgetItem* line = currentItem()) scrollToItem(line);
}
