#include "search/repetition_table.h"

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
  const Player w = s.winner();
  return os << "sennichite " << w << " win";
}

RepetitionTable::RepetitionTable() {
  history_.reserve(256);
  clear();
}

RepetitionTable::RepetitionTable(const state::NumEffectState& root) : RepetitionTable() { push(root); }

void RepetitionTable::clear() {
  table.clear();
  for (auto& counts : checkCounts) {
    counts.clear();
    counts.reserve(256);
  }
  history_.clear();
  checkCounts[0].push_back(0);
  checkCounts[1].push_back(0);
}

void RepetitionTable::push(const hash::HashKey& key, bool inCheck) {
  std::vector<int>& counts = checkCounts[countIndex(key)];
  counts.push_back(inCheck ? counts.back() + 1 : 0);
  table[key].push_front(static_cast<int>(history_.size()));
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
  const hash::HashKey key = history_.back();
  history_.pop_back();
  checkCounts[countIndex(key)].pop_back();
  const auto it = table.find(key);
  assert(it != table.end());
  it->second.pop_front();
  if (it->second.empty()) table.erase(it);
}

int RepetitionTable::firstOccurrence(const hash::HashKey& key) const {
  const auto it = table.find(key);
  if (it == table.end()) return -1;
  int last = -1;
  for (int i : it->second) last = i;
  return last;
}

int RepetitionTable::lastOccurrence(const hash::HashKey& key) const {
  const auto it = table.find(key);
  return it == table.end() ? -1 : it->second.front();
}

int RepetitionTable::countOccurrences(const hash::HashKey& key) const {
  const auto it = table.find(key);
  if (it == table.end()) return 0;
  int n = 0;
  for ([[maybe_unused]] int i : it->second) ++n;
  return n;
}

RepetitionTable::OccurrenceList RepetitionTable::occurrenceList(const hash::HashKey& key) const {
  const auto it = table.find(key);
  return it == table.end() ? OccurrenceList() : it->second;
}

Sennichite RepetitionTable::verdict(int first) const {
  const int cycle = (static_cast<int>(history_.size()) - first) / 2;
  if (consecutiveChecks(BLACK) >= cycle) return Sennichite::WHITE_WINS();
  if (consecutiveChecks(WHITE) >= cycle) return Sennichite::BLACK_WINS();
  return Sennichite::DRAW();
}

std::pair<Sennichite, int> RepetitionTable::isSennichite(const hash::HashKey& key) const {
  const int first = firstOccurrence(key);
  if (first < 0) return {Sennichite::NORMAL(), 0};
  return {verdict(first), countOccurrences(key)};
}

Sennichite RepetitionTable::isSennichiteAfter(const state::NumEffectState& state, Move m) const {
  const hash::HashKey key = hash::HashKey(state).afterMove(m);
  if (countOccurrences(key) < 3) return Sennichite::NORMAL();
  return verdict(firstOccurrence(key));
}

void RepetitionTable::printOccurrences(const hash::HashKey& key) const {
  const auto it = table.find(key);
  if (it == table.end()) return;
  for (int i : it->second) std::cerr << i << " ";
  std::cerr << "\n";
}

bool RepetitionTable::checkConsistency() const {
  std::vector<hash::HashKey> keys = history_;
  auto map = table;
  std::vector<int> counts[2] = {checkCounts[0], checkCounts[1]};
  while (!keys.empty()) {
    const hash::HashKey key = keys.back();
    keys.pop_back();
    if (!counts[countIndex(key)].empty()) counts[countIndex(key)].pop_back();
    const auto it = map.find(key);
    if (it == map.end()) {
      std::cerr << "oops, " << static_cast<const void*>(this) << "\n";
      return false;
    }
    it->second.pop_front();
    if (it->second.empty()) map.erase(it);
  }
  return true;
}

bool RepetitionTable::sameHistory(const RepetitionTable& a, const RepetitionTable& b) {
  return a.checkCounts[0] == b.checkCounts[0] && a.checkCounts[1] == b.checkCounts[1] && a.history_ == b.history_;
}

}  // namespace kiv
