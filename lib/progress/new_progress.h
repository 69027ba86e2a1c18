// The learned progress estimate: 24 integers about the surroundings of both
// kings, the attacking material, the hands and where the pieces stand
// relative to the kings; fourteen of them are progress parts whose sums are
// read, the other ten are counts the update needs.
#ifndef KIV_PROGRESS_NEW_PROGRESS_H
#define KIV_PROGRESS_NEW_PROGRESS_H

#include <array>
#include <string>
#include <vector>

#include "core/basic_type.h"

namespace kiv::state {
class NumEffectState;
}

namespace kiv::progress {

class NewProgress {
 public:
  static constexpr int SIZE = 24;
  static constexpr int VALUE_COUNT = 26275;
  static constexpr int MIN_MAX_PROGRESS = 32;
  static constexpr int MAX_MAX_PROGRESS = 1 << 24;
  // Every weight lies within +-MAX_WEIGHT, so that no sum of the estimate
  // leaves an int.
  static constexpr int MAX_WEIGHT = 1 << 18;

  // Every position 0 when a king is missing.
  explicit NewProgress(const state::NumEffectState& state);
  NewProgress() = default;

  template <Player P>
  void update(const state::NumEffectState& after, Move moved);
  void update(const state::NumEffectState& after, Move moved) {
    if (moved.player() == BLACK) update<BLACK>(after, moved);
    else update<WHITE>(after, moved);
  }
  template <Player P>
  void updateKing5x5(const state::NumEffectState& state);
  void updatePieceKing(const state::NumEffectState& state);

  int operator[](int i) const { return values_[i]; }
  const std::array<int, SIZE>& values() const { return values_; }
  // The fourteen progress parts (positions 0-9 and 20-23).
  int total() const;
  // BLACK: 1, 3, 5, 7, 9, 21, 22; WHITE: 0, 2, 4, 6, 8, 20, 23.
  int sideTotal(Player p) const;
  // {1, 3, 5, 7, 21}, {8, 23}, {0, 2, 4, 6, 20}, {9, 22}.
  std::array<int, 4> groups() const;
  // Progress stage 0..15 of the total; 0 before a successful load.
  int stage() const;
  bool operator==(const NewProgress&) const = default;

  // "/data/test-progress.txt" under the home directory.
  static std::string filePath();
  static bool setUp();
  // Reads every value into staging storage and commits only a complete,
  // well-formed file whose weights lie within +-MAX_WEIGHT and whose
  // maximum is at least 32 (and at most MAX_MAX_PROGRESS); otherwise prints
  // the reason and "Failed to load
  // NewProgress data " with the index of the first value that could not
  // be used, keeps the tables as they were and returns false.
  static bool setUpFromFile(const std::string& path);
  // The same from text; `error` says what went wrong.
  static bool setUpFromText(const std::string& text, std::string& error, int& failedIndex);
  static bool initialized() { return initialized_; }
  static int maxProgress() { return maxProgress_; }
  // Clears the tables and the flag (for tests).
  static void reset();

 private:
  std::array<int, SIZE> values_{};
  static bool initialized_;
  static int maxProgress_;
  template <Player King>
  void effect5x3(const state::NumEffectState& state);
  template <Player King>
  void attackPieces(const state::NumEffectState& state);
  void stand(const state::NumEffectState& state, Player p);
};

}  // namespace kiv::progress

#endif
