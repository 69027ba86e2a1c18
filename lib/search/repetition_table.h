// The positions of one line of play (a game or a search path) in order,
// with each side's run of consecutive checks, and the repetition verdicts:
// a draw, or a loss for the side that checked with every move of the cycle.
#ifndef KIV_SEARCH_REPETITION_TABLE_H
#define KIV_SEARCH_REPETITION_TABLE_H

#include <forward_list>
#include <iosfwd>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/basic_type.h"
#include "hash/hash_key.h"
#include "state/num_effect_state.h"

namespace kiv {

class Sennichite {
  int value_;

 public:
  enum Value { NORMAL_VALUE = 0, DRAW_VALUE = 1, WHITE_WINS_VALUE = 2, BLACK_WINS_VALUE = 3 };
  constexpr explicit Sennichite(int v = NORMAL_VALUE) : value_(v) {}
  static constexpr Sennichite NORMAL() { return Sennichite(NORMAL_VALUE); }
  static constexpr Sennichite DRAW() { return Sennichite(DRAW_VALUE); }
  static constexpr Sennichite WHITE_WINS() { return Sennichite(WHITE_WINS_VALUE); }
  static constexpr Sennichite BLACK_WINS() { return Sennichite(BLACK_WINS_VALUE); }
  constexpr int value() const { return value_; }
  constexpr bool isNormal() const { return value_ == NORMAL_VALUE; }
  constexpr bool isDraw() const { return value_ == DRAW_VALUE; }
  // Throws std::runtime_error "no winner" unless one side wins.
  Player winner() const;
  constexpr bool operator==(const Sennichite&) const = default;
};
std::ostream& operator<<(std::ostream& os, Sennichite s);

class RepetitionTable {
 public:
  // History indices, newest first.
  using OccurrenceList = std::forward_list<int>;

  // What a move into a position makes of the line by the rules, for the
  // side that makes it. The fourth occurrence ends the game; before it
  // nothing is decided, but a side that repeats by checking with every
  // move cannot go on so: it has to turn off before the fourth.
  struct Repetition {
    enum Kind : uint8_t {
      NONE,          // the position is new to the line
      DRAW,          // a repetition without perpetual check (at the fourth, the game's end in a draw)
      WIN,           // the fourth occurrence, the other side's checks covering the cycle
      LOSS,          // the fourth occurrence, the mover's own checks covering it
      OWN_CHECKS,    // an earlier one repeated by the mover's perpetual check
      OTHER_CHECKS,  // an earlier one repeated while the other side checks throughout
    };
    Kind kind = NONE;
    // The position's occurrences before the move, and those of them at
    // history indices up to the one asked for.
    int occurrences = 0;
    int earlier = 0;
  };

  RepetitionTable();
  explicit RepetitionTable(const state::NumEffectState& root);
  // A copy has room for as many positions more as a new table.
  RepetitionTable(const RepetitionTable& other);
  RepetitionTable& operator=(const RepetitionTable& other);

  void clear();
  // inCheck: the side to move in that position stands in check.
  void push(const hash::HashKey& key, bool inCheck);
  void push(const hash::HashKey& key, const state::NumEffectState& state);
  void push(const state::NumEffectState& state);
  // The position after m, without making it.
  void pushAfterMove(const state::NumEffectState& state, Move m);
  void pop();

  int firstOccurrence(const hash::HashKey& key) const;
  int lastOccurrence(const hash::HashKey& key) const;
  int countOccurrences(const hash::HashKey& key) const;
  OccurrenceList occurrenceList(const hash::HashKey& key) const;
  // The verdict for a key that occurred before, and its number of occurrences.
  std::pair<Sennichite, int> isSennichite(const hash::HashKey& key) const;
  // NORMAL unless the position after m would occur the fourth time or more.
  Sennichite isSennichiteAfter(const state::NumEffectState& state, Move m) const;
  // The verdict of a repetition whose first occurrence is `first`.
  Sennichite verdict(int first) const;
  // The repetition that `mover`'s move into the position `key` makes;
  // `earlier` counts the occurrences at history indices up to upTo.
  Repetition repetitionAfter(const hash::HashKey& key, Player mover, int upTo) const;
  const std::vector<hash::HashKey>& history() const { return history_; }
  int consecutiveChecks(Player p) const { return checkCounts[playerToIndex(p)].back(); }
  void printOccurrences(const hash::HashKey& key) const;
  bool checkConsistency() const;
  static bool sameHistory(const RepetitionTable& a, const RepetitionTable& b);

 private:
  static constexpr size_t RESERVE = 256;
  // The count vector a key's position feeds: that of the side not to move there.
  static int countIndex(const hash::HashKey& key) { return key.playerBit() ? 0 : 1; }

  // Open addressing over the keys that occur: the newest history index of
  // each, -1 in a free slot. Entries come and go in stack order (a key's
  // entry is made by its oldest occurrence and removed with it), so a pop
  // frees its slot without disturbing any other key's probe.
  struct Slot {
    uint32_t signature = 0;
    int32_t latest = -1;
  };
  std::vector<Slot> index;
  uint32_t entries = 0;
  // Per history index, the previous occurrence of its key, or -1.
  std::vector<int32_t> previous;
  std::vector<int> checkCounts[2];
  std::vector<hash::HashKey> history_;

  uint32_t probe(const hash::HashKey& key) const;
  void rebuildSlots();
};

}  // namespace kiv

#endif
