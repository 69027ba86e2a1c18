// The position key: a 128-bit board code with the side to move in bit 0,
// a signature word and BLACK's pieces in hand, summed from a random table
// built at start-up and updated move by move.
#ifndef KIV_HASH_HASH_KEY_H
#define KIV_HASH_HASH_KEY_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/basic_type.h"
#include "core/static_table.h"

namespace kiv::state { class SimpleState; }

namespace kiv::hash {

// Words 0-3 of a key; bit 0 of word 0 is the side to move (1 for WHITE).
class BoardHashKey {
 protected:
  uint32_t words_[4] = {0, 0, 0, 0};

 public:
  constexpr BoardHashKey() = default;
  static constexpr std::size_t size() { return 4; }
  constexpr uint32_t operator[](std::size_t i) const { return words_[i]; }
  constexpr uint32_t& operator[](std::size_t i) { return words_[i]; }
  constexpr BoardHashKey& operator+=(const BoardHashKey& o) {
    for (int i = 0; i < 4; ++i) words_[i] += o.words_[i];
    return *this;
  }
  constexpr BoardHashKey& operator-=(const BoardHashKey& o) {
    for (int i = 0; i < 4; ++i) words_[i] -= o.words_[i];
    return *this;
  }
  constexpr void changeTurn() { words_[0] ^= 1u; }
  constexpr void setPlayer(Player p) { words_[0] = (words_[0] & ~1u) | (p == BLACK ? 0u : 1u); }
  constexpr bool playerBit() const { return words_[0] & 1u; }
  constexpr Player turn() const { return playerBit() ? WHITE : BLACK; }
  constexpr bool isPlayerOfTurn(Player p) const { return playerBit() == (p == WHITE); }
  constexpr bool operator==(const BoardHashKey&) const = default;
};

class HashKey {
  // 0-3 board, 4 signature, 5 BLACK's stand.
  uint32_t words_[6] = {0, 0, 0, 0, 0, 0};

 public:
  constexpr HashKey() = default;
  explicit HashKey(const state::SimpleState& state);
  constexpr HashKey(const BoardHashKey& board, uint32_t signature, PieceStand blackStand)
      : words_{board[0], board[1], board[2], board[3], signature, blackStand.getFlags()} {}

  // The key of the position after m, which must be legal in this one (or a pass).
  HashKey afterMove(Move m) const;

  constexpr uint32_t word(int i) const { return words_[i]; }
  constexpr void setWord(int i, uint32_t w) { words_[i] = w; }
  constexpr void changeTurn() { words_[0] ^= 1u; }
  constexpr void setPlayer(Player p) { words_[0] = (words_[0] & ~1u) | (p == BLACK ? 0u : 1u); }
  constexpr bool playerBit() const { return words_[0] & 1u; }
  constexpr Player turn() const { return playerBit() ? WHITE : BLACK; }
  constexpr bool isPlayerOfTurn(Player p) const { return playerBit() == (p == WHITE); }
  constexpr uint32_t signature() const { return words_[4]; }
  constexpr void setSignature(uint32_t s) { words_[4] = s; }
  constexpr PieceStand blackStand() const { return PieceStand(words_[5]); }
  constexpr void setBlackStand(PieceStand s) { words_[5] = s.getFlags(); }
  constexpr BoardHashKey board() const {
    BoardHashKey b;
    for (int i = 0; i < 4; ++i) b[i] = words_[i];
    return b;
  }

  constexpr HashKey& operator+=(const HashKey& o) {
    for (int i = 0; i < 6; ++i) words_[i] += o.words_[i];
    return *this;
  }
  constexpr HashKey& operator-=(const HashKey& o) {
    for (int i = 0; i < 6; ++i) words_[i] -= o.words_[i];
    return *this;
  }
  constexpr bool operator==(const HashKey&) const = default;
  // Words 0-4: same board and side to move, hands ignored.
  constexpr bool isSameBoard(const HashKey& o) const {
    for (int i = 0; i < 5; ++i)
      if (words_[i] != o.words_[i]) return false;
    return true;
  }

  // Stand text, then ":" and words 4, 0, 1, 2, 3 in 8 hex digits, and ":".
  static std::ostream& print(std::ostream& os, const HashKey& key);
  // Words 5, 4, 0, 1, 2, 3 in decimal, blank-separated.
  void write(std::ostream& os) const;
  void dump() const;
  void read(std::istream& is);
  static HashKey fromString(const std::string& text);
};

std::ostream& operator<<(std::ostream& os, const HashKey& key);
bool operator==(const std::vector<HashKey>& a, const std::vector<HashKey>& b);
void printHashKeys(const std::vector<HashKey>& keys);

// Per square (0 for the hand) and PtypeO + 16, the amount a piece there
// adds to a key. Hand entries hold only a BLACK stand unit; the king's hand
// entries are zero, since a king in a hand is no stand count.
class HashRandomTable {
 public:
  HashKey keys[Position::SIZE][PTYPEO_SIZE];

  // Takes the first 5 x 32 x 255 outputs of kiv::misc::random.
  HashRandomTable();
  const HashKey& value(Position square, PtypeO o) const { return keys[square.index()][ptypeOIndex(o)]; }
  const HashKey& value(unsigned square, int ptypeOIdx) const { return keys[square][ptypeOIdx]; }
};

extern StaticTableHolder<HashRandomTable> hashRandomTableHolder;
inline const HashRandomTable& hashRandomTable() { return hashRandomTableHolder.table; }

inline HashKey HashKey::afterMove(Move m) const {
  HashKey r = *this;
  const unsigned v = m.intValue();
  if ((v & 0xFFFF) != 0) {
    const HashRandomTable& t = hashRandomTable();
    const unsigned from = v & 0xFF, to = (v >> 8) & 0xFF;
    const int newIndex = ptypeOIndex(m.ptypeO());
    // Masked so that a word no legal move has still stays inside the table.
    const int oldIndex = (newIndex + static_cast<int>((v >> 16) & 8)) & 31;
    const Ptype capture = m.capturePtype();
    if (capture != PTYPE_EMPTY) {
      const Player mover = m.player();
      r -= t.value(to, ptypeOIndex(newPtypeO(alt(mover), capture)));
      r += t.value(0u, ptypeOIndex(newPtypeO(mover, unpromote(capture))));
    }
    r -= t.value(from, oldIndex);
    r += t.value(to, newIndex);
  }
  r.changeTurn();
  return r;
}

}  // namespace kiv::hash

#endif
