// The numbered list of a game's moves beside the board; it also keeps the
// moves and their consumed times for the page that shows it.
#ifndef KAVREL_GUI_TABS_MOVE_LIST_H
#define KAVREL_GUI_TABS_MOVE_LIST_H

#include "board/move_vector_type.h"
#include "state/num_effect_state.h"
#include "state/simple_state.h"

class RecordCursor;

#include <QtCore/QString>
#include <QtWidgets/QListWidget>

#include <vector>

class MoveList : public QListWidget {
  Q_OBJECT
 public:
  explicit MoveList(QWidget* parent = nullptr);

  // firstNumber: the number of the first move, for a game shown from a
  // position after its start.
  void setState(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves,
                const std::vector<int>& times, const std::vector<QString>& comments, int firstNumber = 1);
  // The lines of the record a cursor holds.
  void showRecord(const RecordCursor& cursor, const std::vector<QString>& comments);
  // A move at the end, with the seconds it took; its cost does not grow
  // with the length of the list.
  void appendMove(kiv::Move move, int seconds = 1);
  // The position after the last listed move.
  const kiv::state::NumEffectState& lastPosition() const { return afterLast; }
  // Whether the list widens to show its longest line whole (so it does by
  // default), or keeps the width it starts with whatever lines come: a page
  // whose moves come from outside must keep its size.
  void setWidensForLines(bool widen) { widensForLines = widen; }
  // MOVE_INVALID when the index is not below the number of moves.
  kiv::Move moveAt(unsigned index) const;
  // 0 when the index is not below the number of times.
  int timeAt(unsigned index) const;
  int size() const { return static_cast<int>(moves.size()); }

  // Line selection as the record tab uses it.
  void setSelected(int index, bool select);
  void ensureCurrentVisible();

 signals:
  // A line was chosen by a double-click or Return.
  void selected(int index);

 private:
  // Widens the list for the lines from row `from` on.
  void fitLines(int from);
  // The line of move i, played in `before` after `previous`.
  QString lineText(size_t i, const kiv::state::NumEffectState& before, kiv::Move previous, bool showTime) const;

  kiv::state::SimpleState initialState;
  kiv::stl::vector<kiv::Move> moves;
  std::vector<int> times;
  int firstNumber = 1;
  kiv::state::NumEffectState afterLast;
  bool widensForLines = true;
};

#endif
