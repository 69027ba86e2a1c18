// The effect bookkeeping of NumEffectState: who attacks every square, where
// the lines of the long pieces end, which long piece stops at which piece,
// and what the last move changed.
#ifndef KIV_STATE_EFFECT_TABLE_H
#define KIV_STATE_EFFECT_TABLE_H

#include <cstdint>
#include <cstring>
#include <iosfwd>

#include "core/basic_type.h"
#include "core/board_mask.h"

namespace kiv {

namespace state {
class SimpleState;
}

// The attackers of one square. Word 0: pieces 0-31. Word 1: bits 0-7
// pieces 32-39, bits 8-15 long marks of pieces 32-39 (the square is reached
// along a sliding line), bits 16-21 the BLACK count, bits 22-27 the WHITE
// count.
class EffectSet {
  uint64_t value_;

 public:
  static constexpr uint64_t BLACK_COUNT_MASK = uint64_t(0x3f0000) << 32;
  static constexpr uint64_t WHITE_COUNT_MASK = uint64_t(0xfc00000) << 32;
  static constexpr uint64_t LONG_MARK_MASK = uint64_t(0xff00) << 32;
  static constexpr uint64_t PIECE_BITS_MASK = 0xffffffffffull;

  constexpr EffectSet() : value_(0) {}
  constexpr explicit EffectSet(uint64_t v) : value_(v) {}
  constexpr uint64_t value() const { return value_; }
  constexpr uint32_t getWord(int i) const { return static_cast<uint32_t>(value_ >> (32 * i)); }

  template <Player P>
  static constexpr uint64_t countUnit() {
    return P == BLACK ? uint64_t(0x10000) << 32 : uint64_t(0x400000) << 32;
  }
  template <Player P>
  static constexpr uint64_t countMask() {
    return P == BLACK ? BLACK_COUNT_MASK : WHITE_COUNT_MASK;
  }
  // One effect that reaches a square by a single step.
  template <Player P>
  static constexpr uint64_t shortIncrement(int num) {
    return (uint64_t(1) << num) | countUnit<P>();
  }
  // One sliding effect of long piece num (32-39): piece bit and long mark.
  template <Player P>
  static constexpr uint64_t longIncrement(int num) {
    return (uint64_t(0x101) << num) | countUnit<P>();
  }

  // The increments never carry between the words: a piece's bit is clear
  // before it is added and set before it is removed.
  constexpr void add(uint64_t inc) { value_ += inc; }
  constexpr void sub(uint64_t inc) { value_ -= inc; }
  constexpr void merge(uint64_t bits) { value_ |= bits; }

  template <Player P>
  constexpr int countEffect() const {
    return P == BLACK ? static_cast<int>((value_ >> 48) & 0x3f) : static_cast<int>((value_ >> 54) & 0x3f);
  }
  constexpr int countEffect(Player p) const { return forPlayer(p, [&]<Player Q>() { return countEffect<Q>(); }); }
  template <Player P>
  constexpr bool hasEffect() const { return (value_ & countMask<P>()) != 0; }
  constexpr bool hasEffect(Player p) const { return forPlayer(p, [&]<Player Q>() { return hasEffect<Q>(); }); }
  // Piece num has an effect here.
  constexpr bool test(int num) const { return (value_ >> num) & 1; }
  // Long piece num (32-39) reaches here along one of its lines.
  constexpr bool hasLongMark(int num) const { return (value_ >> (num + 8)) & 1; }
  // Long marks shifted down: bit k for piece 32 + k.
  constexpr uint32_t longMarks() const { return (getWord(1) >> 8) & 0xff; }
  // The attacking pieces as a set of piece numbers.
  constexpr PieceMask pieces() const { return PieceMask(value_ & PIECE_BITS_MASK); }
  constexpr PieceMask operator&(PieceMask m) const { return PieceMask(value_ & m.value()); }
  constexpr bool operator==(const EffectSet&) const = default;
};
// The PieceMask form.
std::ostream& operator<<(std::ostream& os, EffectSet e);

// Where each long piece's lines end: for pieces 32-39 four slots, the slot
// of direction d (0-7) being d / 2. 0 means no entry.
class alignas(16) MobilityTable {
  uint8_t slots_[8][4];

 public:
  constexpr MobilityTable() : slots_{} {}
  static constexpr int slotOf(int d) { return d >> 1; }
  Position get(int num, int d) const { return Position::makeDirect(slots_[num - 32][d >> 1]); }
  Position getSlot(int num, int slot) const { return Position::makeDirect(slots_[num - 32][slot]); }
  void set(int num, int d, Position p) { slots_[num - 32][d >> 1] = static_cast<uint8_t>(p.uintValue()); }
  void clear() { std::memset(slots_, 0, sizeof(slots_)); }
  bool operator==(const MobilityTable& o) const { return std::memcmp(slots_, o.slots_, sizeof(slots_)) == 0; }
  // "[" and the eight directions' squares separated by ",", "]".
  static std::ostream& printPiece(std::ostream& os, const Position ends[4]);
};
std::ostream& operator<<(std::ostream& os, const MobilityTable& t);

namespace state {

// For piece p and direction d (0-7): the number of the long piece whose
// effect, travelling in direction d, stops at p; 0xff for none.
class LongEffectSourceTable {
  uint8_t src_[40][8];

 public:
  static constexpr uint8_t NONE = 0xff;
  LongEffectSourceTable() { clear(); }
  uint8_t get(int num, int d) const { return src_[num][d]; }
  void set(int num, int d, int source) { src_[num][d] = static_cast<uint8_t>(source); }
  void clearPiece(int num) { std::memset(src_[num], 0xff, 8); }
  void copyPiece(int to, int from) { std::memcpy(src_[to], src_[from], 8); }
  void clear() { std::memset(src_, 0xff, sizeof(src_)); }
  const uint8_t* row(int num) const { return src_[num]; }
  bool operator==(const LongEffectSourceTable& o) const { return std::memcmp(src_, o.src_, sizeof(src_)) == 0; }
};

// "[", one line " [" + eight numbers + "]," per piece, "]" (defined with
// the effect queries).
std::ostream& printLongEffectSource(std::ostream& os, const LongEffectSourceTable& t);

class EffectTable {
 public:
  EffectSet effects[Position::SIZE];
  BoardMask changedEffects[2];
  EffectSet changedPieces;
  PieceMask effectedMask[2];
  PieceMask effectedChanged[2];
  MobilityTable mobilityTable;
  LongEffectSourceTable longEffectSource;

  // The start values of construction: no effects, the change marks as
  // after construction, no line ends, no long-effect sources.
  EffectTable();

  void clearLongEffectSource() { longEffectSource.clear(); }
  // Clears the change tracking before the first effect update of a move.
  void clearChangeTracking() {
    changedEffects[0].clear();
    changedEffects[1].clear();
    changedPieces = EffectSet();
    effectedChanged[0] = effectedChanged[1] = PieceMask();
  }
  // Every board square changed, for both players.
  void markAllSquaresChanged();
  // After a take-back: every board square and every piece changed.
  void markEverythingChanged();

  // Effects of every piece on the board from scratch (tracked adds).
  void initFromState(const SimpleState& state);

  // The four updates of one piece, dispatched on its PtypeO. The tracked
  // pair keeps the change tracking of the move being made; the untracked
  // pair changes only the EffectSets and the long-effect sources (the
  // removal reads the line ends from mobilityTable).
  void addPieceEffects(const SimpleState& state, PtypeO o, Position pos, int num);
  void removePieceEffectsTracked(const SimpleState& state, PtypeO o, Position pos, int num);
  void addPieceEffectsUntracked(const SimpleState& state, PtypeO o, Position pos, int num);
  void removePieceEffects(const SimpleState& state, PtypeO o, Position pos, int num);

  // The per-player, per-ptype routines behind the dispatch.
  template <Player P, Ptype T>
  void addPieceEffects(const Piece* board, Position pos, int num);
  template <Player P, Ptype T>
  void removePieceEffectsTracked(const Piece* board, Position pos, int num);
  template <Player P, Ptype T>
  void addPieceEffectsUntracked(const Piece* board, Position pos, int num);
  template <Player P, Ptype T>
  void removePieceEffects(const Piece* board, Position pos, int num);

  // sq has just been occupied by piece num: the lines through it stop there.
  void updateLongEffectsAtSquare(const SimpleState& state, Position sq, int num);
  // sq has just been emptied: the lines that stopped there run on.
  void extendLongEffectsAtSquare(const SimpleState& state, Position sq);
  // The untracked counterparts used by the take-backs.
  void reExtendLongEffectsAtSquare(const SimpleState& state, Position sq);
  void reCutLongEffectsAtSquare(const SimpleState& state, Position sq, int num);

  // EffectSets of the 81 board squares, effectedMask, mobilityTable and
  // longEffectSource.
  bool operator==(const EffectTable& other) const;
};

// "Effect" and nine rows of EffectSets, written twice.
std::ostream& operator<<(std::ostream& os, const EffectTable& t);

}  // namespace state

// An 8-bit set printed as "Signature[" + bits 7..0 + "]".
struct Signature {
  uint8_t value = 0;
};
std::ostream& operator<<(std::ostream& os, Signature s);

}  // namespace kiv

#endif
