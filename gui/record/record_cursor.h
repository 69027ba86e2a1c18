// The record a tab shows: the initial position, the record's moves with
// their consumed times, the shown ply and the variation the user plays on
// the board from there. A plain class without widgets; the record tab, its
// move list and the status figures read it. Until a record is given, it is
// the even game without moves.
#ifndef KAVREL_GUI_RECORD_RECORD_CURSOR_H
#define KAVREL_GUI_RECORD_RECORD_CURSOR_H

#include "board/move_vector_type.h"
#include "state/simple_state.h"

#include <vector>

class RecordCursor {
 public:
  // A new record, shown at its initial position. Missing times count 0.
  void setRecord(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves,
                 const std::vector<int>& times);
  // No record: the moves, the times and the variation go; the initial
  // position stays.
  void clear();

  const kiv::state::SimpleState& initialState() const { return initial_; }
  const kiv::stl::vector<kiv::Move>& moves() const { return moves_; }
  const std::vector<int>& times() const { return times_; }
  int size() const { return static_cast<int>(moves_.size()); }
  // MOVE_INVALID outside the record.
  kiv::Move moveAt(int i) const;
  // 0 outside the record.
  int timeAt(int i) const;

  // The last record move shown: -1 at the initial position.
  int index() const { return index_; }
  const kiv::stl::vector<kiv::Move>& variation() const { return variation_; }
  int variationLength() const { return static_cast<int>(variation_.size()); }
  // The record move after the shown one.
  kiv::Move nextMove() const { return moveAt(index_ + 1); }

  // One record move on; the variation is dropped. False at the last move.
  bool forward();
  // The variation's last move off, or else one record move back. False at
  // the initial position without a variation.
  bool backward();
  void toInitial();
  void toLast();
  // Shows record move i, clamped to the record (-1 the initial position);
  // the variation is dropped.
  void select(int i);
  // A move played on the board: the record's next move, with no variation
  // yet, advances the shown ply; any other move extends the variation.
  void play(kiv::Move m);

  // The initial position after record moves 0 to i; a move the position
  // cannot hold is passed over.
  kiv::state::SimpleState recordState(int i) const;
  // The shown position: record moves up to the shown one, then the variation.
  kiv::state::SimpleState shownState() const;
  // The same as a move list from the initial position.
  kiv::stl::vector<kiv::Move> movesToCurrent() const;
  // Seconds a player spent on the record moves up to the shown one.
  int consumedTime(kiv::Player player) const;

 private:
  kiv::state::SimpleState initial_{kiv::state::HIRATE};
  kiv::stl::vector<kiv::Move> moves_;
  std::vector<int> times_;
  kiv::stl::vector<kiv::Move> variation_;
  int index_ = -1;
};

#endif
