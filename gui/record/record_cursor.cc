/*
 * Keeps the shown place as two parts: index_, the last record move shown, and variation_, the
 * moves played on top of it. Stepping changes only these two. Positions are not stored: each
 * request replays the moves from initial_, so its cost grows with the ply.
 */
#include "record/record_cursor.h"

#include "record/record.h"

#include <algorithm>

void RecordCursor::setRecord(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves,
                             const std::vector<int>& times) {
  initial_ = initial;
  moves_ = moves;
  times_ = times;
  variation_.clear();
  index_ = -1;
}

void RecordCursor::clear() {
  moves_.clear();
  times_.clear();
  variation_.clear();
  index_ = -1;
}

kiv::Move RecordCursor::moveAt(int i) const {
  if (i < 0 || i >= size()) return kiv::MOVE_INVALID;
  return moves_[static_cast<size_t>(i)];
}

int RecordCursor::timeAt(int i) const {
  // Checked against times_ itself, which may be shorter than moves_.
  if (i < 0 || i >= static_cast<int>(times_.size())) return 0;
  return times_[static_cast<size_t>(i)];
}

bool RecordCursor::forward() {
  // Refused before the clear, so at the last move a variation stays. Without moves, -1 >= -1
  // refuses too.
  if (index_ >= size() - 1) return false;
  variation_.clear();
  ++index_;
  return true;
}

bool RecordCursor::backward() {
  if (!variation_.empty()) {
    variation_.pop_back();
    return true;
  }
  if (index_ < 0) return false;
  --index_;
  return true;
}

void RecordCursor::toInitial() {
  variation_.clear();
  index_ = -1;
}

void RecordCursor::toLast() {
  variation_.clear();
  index_ = size() - 1;
}

void RecordCursor::select(int i) {
  variation_.clear();
  // size() - 1 is at least -1, so the bounds stay in order even without moves. With 3 moves, 7
  // gives 2.
  index_ = std::clamp(i, -1, size() - 1);
}

void RecordCursor::play(kiv::Move m) {
  // Once a variation has begun, even the record's next move extends it, since the board has left
  // the record.
  if (variation_.empty() && m == nextMove()) {
    ++index_;
    return;
  }
  variation_.push_back(m);
}

kiv::state::SimpleState RecordCursor::recordState(int i) const {
  kiv::state::SimpleState state = initial_;
  for (int k = 0; k <= i && k < size(); ++k) kiv::record::playRecordMove(state, moves_[static_cast<size_t>(k)]);
  return state;
}

kiv::state::SimpleState RecordCursor::shownState() const {
  kiv::state::SimpleState state = recordState(index_);
  for (kiv::Move m : variation_) kiv::record::playRecordMove(state, m);
  return state;
}

kiv::stl::vector<kiv::Move> RecordCursor::movesToCurrent() const {
  // index_ + 1 is a count: -1 takes no record moves, 2 takes three.
  kiv::stl::vector<kiv::Move> result(moves_.begin(), moves_.begin() + (index_ + 1));
  result.insert(result.end(), variation_.begin(), variation_.end());
  return result;
}

int RecordCursor::consumedTime(kiv::Player player) const {
  int total = 0;
  for (int i = 0; i <= index_ && i < size(); ++i) {
    const kiv::Move m = moves_[static_cast<size_t>(i)];
    if (m == kiv::MOVE_INVALID || m == kiv::MOVE_DECLARE_WIN) continue;
    if (m.player() == player) total += timeAt(i);
  }
  return total;
}
