/*
 * Keeps a line of positions as a stack and finds repeats of a key through an open-addressed table.
 * The table leads to a key's newest history index, and `previous` links that to the older ones, so
 * lookups walk from newest to oldest. Pushes and pops keep the table, the links, the history and
 * the check runs in step. Verdicts compare the length of a cycle with the current check runs, and
 * are meant to be asked before the repeating move is pushed.
 */
#include "search/repetition_table.h"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <stdexcept>

namespace kiv {

Player Sennichite::winner() const {
  if (value_ == WHITE_WINS_VALUE) return WHITE;
  if (value_ == BLACK_WINS_VALUE) return BLACK;
  throw std::runtime_error("no winner");
}

std::ostream& operator<<(std::ostream& os, Sennichite s) {
  if (s.isNormal()) return os << "sennichite normal";
  if (s.isDraw()) return os << "sennichite draw";
  // Of the four named values only the wins are left here, so winner() does not throw.
  const Player w = s.winner();
  return os << "sennichite " << w << " win";
}

RepetitionTable::RepetitionTable() {
  history_.reserve(RESERVE);
  previous.reserve(RESERVE);
  // Sized before clear(), which only overwrites existing slots. The size must stay a power of two
  // for the mask in probe().
  index.resize(2 * RESERVE);
  clear();
}

RepetitionTable::RepetitionTable(const state::NumEffectState& root) : RepetitionTable() { push(root); }

RepetitionTable::RepetitionTable(const RepetitionTable& other) { *this = other; }

RepetitionTable& RepetitionTable::operator=(const RepetitionTable& other) {
  if (this == &other) return *this;
  // Room for RESERVE positions more than the other holds, and for half as
  // many new keys, so that a search from a long game grows nothing.
  const auto copy = [&](auto& to, const auto& from) {
    to.reserve(from.size() + RESERVE);
    to = from;
  };
  copy(previous, other.previous);
  copy(checkCounts[0], other.checkCounts[0]);
  copy(checkCounts[1], other.checkCounts[1]);
  copy(history_, other.history_);
  entries = other.entries;
  // The load limit decides the size: 200 keys need 2 * (200 + 128) = 656 slots, so 512 becomes
  // 1024.
  size_t slots = other.index.size();
  while (2 * (entries + RESERVE / 2) > slots) slots *= 2;
  if (slots == other.index.size()) {
    // With equal sizes each key has the same home slot, so the slots can be taken over as they
    // are.
    index = other.index;
  } else {
    index.assign(slots, Slot{});
    // Reads history_, which therefore has to be copied before this point.
    rebuildSlots();
  }
  return *this;
}

void RepetitionTable::clear() {
  std::fill(index.begin(), index.end(), Slot{});
  entries = 0;
  previous.clear();
  for (auto& counts : checkCounts) {
    counts.clear();
    counts.reserve(RESERVE);
  }
  history_.clear();
  // A bottom zero in each stack lets push() and consecutiveChecks() call back() on an empty
  // history; pop() removes only what a push added.
  checkCounts[0].push_back(0);
  checkCounts[1].push_back(0);
}

// Returns the key's slot, or the free slot where it would go. The loop ends because at least half
// of the slots stay free.
uint32_t RepetitionTable::probe(const hash::HashKey& key) const {
  const uint32_t mask = static_cast<uint32_t>(index.size()) - 1;
  for (uint32_t i = key.signature() & mask;; i = (i + 1) & mask) {
    const Slot& s = index[i];
    if (s.latest < 0 || (s.signature == key.signature() && history_[s.latest] == key)) return i;
  }
}

void RepetitionTable::rebuildSlots() {
  // In history order, so that every key's entry is made where a push would
  // have made it.
  std::fill(index.begin(), index.end(), Slot{});
  for (size_t i = 0; i < history_.size(); ++i) {
    Slot& s = index[probe(history_[i])];
    s.signature = history_[i].signature();
    s.latest = static_cast<int32_t>(i);
  }
}

void RepetitionTable::push(const hash::HashKey& key, bool inCheck) {
  std::vector<int>& counts = checkCounts[countIndex(key)];
  // Runs are stacked rather than overwritten, so a pop brings back the earlier one: check, check,
  // no check gives 0, 1, 2, 0.
  counts.push_back(inCheck ? counts.back() + 1 : 0);
  const int32_t at = static_cast<int32_t>(history_.size());
  uint32_t i = probe(key);
  if (index[i].latest < 0) {
    // At most half full: with 512 slots the 257th key gives 514 > 512 and doubles the table. The
    // mask changes with it, so the slot found before is void and must be probed again.
    if (2 * (entries + 1) > index.size()) {
      index.resize(2 * index.size());
      rebuildSlots();
      i = probe(key);
    }
    ++entries;
  }
  previous.push_back(index[i].latest);
  index[i] = Slot{key.signature(), at};
  history_.push_back(key);
}

void RepetitionTable::push(const hash::HashKey& key, const state::NumEffectState& state) {
  push(key, state.inCheck());
}

void RepetitionTable::push(const state::NumEffectState& state) { push(hash::HashKey(state), state); }

void RepetitionTable::pushAfterMove(const state::NumEffectState& state, Move m) {
  push(hash::HashKey(state).afterMove(m), state.moveGivesCheck(m));
}

void RepetitionTable::pop() {
  assert(!history_.empty());
  // A copy, since the key is still needed after history_ drops it. The probe has to come before
  // that, as it compares against history_.
  const hash::HashKey key = history_.back();
  Slot& s = index[probe(key)];
  assert(s.latest == static_cast<int32_t>(history_.size()) - 1);
  // The older occurrence becomes the newest again; -1 frees the slot, and its stale signature is
  // then ignored.
  s.latest = previous.back();
  if (s.latest < 0) --entries;
  previous.pop_back();
  history_.pop_back();
  checkCounts[countIndex(key)].pop_back();
}

int RepetitionTable::firstOccurrence(const hash::HashKey& key) const {
  int first = index[probe(key)].latest;
  if (first < 0) return -1;
  while (previous[first] >= 0) first = previous[first];
  return first;
}

int RepetitionTable::lastOccurrence(const hash::HashKey& key) const { return index[probe(key)].latest; }

int RepetitionTable::countOccurrences(const hash::HashKey& key) const {
  int n = 0;
  for (int i = index[probe(key)].latest; i >= 0; i = previous[i]) ++n;
  return n;
}

RepetitionTable::OccurrenceList RepetitionTable::occurrenceList(const hash::HashKey& key) const {
  OccurrenceList list;
  auto end = list.before_begin();
  for (int i = index[probe(key)].latest; i >= 0; i = previous[i]) end = list.insert_after(end, i);
  return list;
}

Sennichite RepetitionTable::verdict(int first) const {
  // The size is the index the repeating move would get. With first = 4 and size 8 each side made 2
  // moves. The mover's run counts indices 4 and 6, the first occurrence standing in for the equal
  // position not yet pushed; the other side's counts 5 and 7.
  const int cycle = (static_cast<int>(history_.size()) - first) / 2;
  if (consecutiveChecks(BLACK) >= cycle) return Sennichite::WHITE_WINS();
  if (consecutiveChecks(WHITE) >= cycle) return Sennichite::BLACK_WINS();
  return Sennichite::DRAW();
}

RepetitionTable::Repetition RepetitionTable::repetitionAfter(const hash::HashKey& key, Player mover,
                                                             int upTo) const {
  Repetition r;
  int first = -1;
  for (int i = index[probe(key)].latest; i >= 0; i = previous[i]) {
    ++r.occurrences;
    if (i <= upTo) ++r.earlier;
    // The links run backwards, so the last value kept is the oldest occurrence.
    first = i;
  }
  if (first < 0) return r;
  const Sennichite v = verdict(first);
  if (v.isDraw()) {
    r.kind = Repetition::DRAW;
  } else {
    const bool moverWins = v.winner() == mover;
    // Three occurrences before the move make this one the fourth.
    if (r.occurrences >= 3)
      r.kind = moverWins ? Repetition::WIN : Repetition::LOSS;
    else
      r.kind = moverWins ? Repetition::OTHER_CHECKS : Repetition::OWN_CHECKS;
  }
  return r;
}

std::pair<Sennichite, int> RepetitionTable::isSennichite(const hash::HashKey& key) const {
  const int first = firstOccurrence(key);
  if (first < 0) return {Sennichite::NORMAL(), 0};
  // The verdict does not depend on the count, so the caller has to judge from the second value
  // whether the game is over.
  return {verdict(first), countOccurrences(key)};
}

Sennichite RepetitionTable::isSennichiteAfter(const state::NumEffectState& state, Move m) const {
  const hash::HashKey key = hash::HashKey(state).afterMove(m);
  if (countOccurrences(key) < 3) return Sennichite::NORMAL();
  return verdict(firstOccurrence(key));
}

void RepetitionTable::printOccurrences(const hash::HashKey& key) const {
  const int latest = index[probe(key)].latest;
  if (latest < 0) return;
  for (int i = latest; i >= 0; i = previous[i]) std::cerr << i << " ";
  std::cerr << "\n";
}

bool RepetitionTable::checkConsistency() const {
  // Popping empties the table, so the walk is done on a copy.
  RepetitionTable copy(*this);
  while (!copy.history_.empty()) {
    if (copy.lastOccurrence(copy.history_.back()) < 0) {
      std::cerr << "oops, " << static_cast<const void*>(this) << "\n";
      return false;
    }
    copy.pop();
  }
  return true;
}

bool RepetitionTable::sameHistory(const RepetitionTable& a, const RepetitionTable& b) {
  // The slots and links are left out: they follow from the history, and the slot count may differ
  // between equal lines.
  return a.checkCounts[0] == b.checkCounts[0] && a.checkCounts[1] == b.checkCounts[1] && a.history_ == b.history_;
}

}  // namespace kiv
