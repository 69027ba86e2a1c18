// The small value types every part of the library passes by value:
// side, piece type, piece type with owner, square, step, piece, move,
// pieces in hand and sets of piece numbers.
#ifndef KIV_CORE_BASIC_TYPE_H
#define KIV_CORE_BASIC_TYPE_H

#include <cassert>
#include <cstdint>
#include <compare>
#include <initializer_list>
#include <iosfwd>

#ifndef USE_GPL_POOL_ALLOCATOR
#define USE_GPL_POOL_ALLOCATOR 0
#endif

namespace kiv {

// Throws std::logic_error when a source file was built with another
// pool-allocator option than the library.
void checkPoolAllocatorOption(int value);
namespace {
// The unnamed namespace gives each source file that includes this header its own copy, so the
// check runs once per file during static initialisation.
[[maybe_unused]] const bool kivPoolAllocatorOptionChecked =
    (checkPoolAllocatorOption(USE_GPL_POOL_ALLOCATOR), true);
}

// ---------------------------------------------------------------- Player
enum Player { BLACK = 0, WHITE = -1 };

// Relies on the values 0 and -1: ~0 is -1 and ~-1 is 0.
constexpr Player alt(Player p) { return static_cast<Player>(~static_cast<int>(p)); }
constexpr int playerToIndex(Player p) { return -static_cast<int>(p); }
constexpr Player indexToPlayer(int index) { return static_cast<Player>(-index); }
// Calls f.template operator()<P>() with P the value of p: the one way from a
// run-time player to a per-player template, e.g.
//   forPlayer(p, [&]<Player P>() { return countAttackers<P>(state, sq); });
template <class F>
constexpr decltype(auto) forPlayer(Player p, F&& f) {
  // Both calls must return the same type, since decltype(auto) allows one deduced type; a callable
  // whose return type depends on P does not compile.
  if (p == BLACK) return f.template operator()<BLACK>();
  return f.template operator()<WHITE>();
}
// +1 for BLACK, -1 for WHITE.
constexpr int sign(Player p) { return 1 + (static_cast<int>(p) * 2); }
constexpr bool isValid(Player p) { return p == BLACK || p == WHITE; }
std::ostream& operator<<(std::ostream& os, Player p);

// ---------------------------------------------------------------- Ptype
enum Ptype {
  // Bit 3 tells basic from promoted: a promoted type is its basic type minus 8, so PAWN 10 becomes
  // PPAWN 2. KING 8 and GOLD 9 have no promoted form, and their slots 0 and 1 are used for empty
  // and edge. The packed words and tables below depend on these numbers.
  PTYPE_EMPTY = 0,
  PTYPE_EDGE = 1,
  PPAWN = 2,
  PLANCE = 3,
  PKNIGHT = 4,
  PSILVER = 5,
  PBISHOP = 6,
  PROOK = 7,
  KING = 8,
  GOLD = 9,
  PAWN = 10,
  LANCE = 11,
  KNIGHT = 12,
  SILVER = 13,
  BISHOP = 14,
  ROOK = 15,
  PTYPE_MIN = 0,
  PTYPE_BASIC_MIN = KING,
  PTYPE_PIECE_MIN = PPAWN,
  PTYPE_MAX = 15,
};
constexpr int PTYPE_SIZE = 16;

// A negative value becomes a large unsigned one, so one comparison checks both ends.
constexpr bool isValid(Ptype t) { return static_cast<unsigned>(t) < 16u; }
// A real piece type (not empty, not edge).
constexpr bool isPiece(Ptype t) { return static_cast<int>(t) >= PTYPE_PIECE_MIN; }
constexpr bool isBasic(Ptype t) { return static_cast<int>(t) > PROOK; }
constexpr bool isPromoted(Ptype t) { return static_cast<int>(t) < KING && isPiece(t); }
// True for the kinds that have a promoted form, also when already promoted: PPAWN gives 2 | 8 =
// 10. King and gold, and empty and edge, which map to 8 and 9, give false.
constexpr bool canPromote(Ptype t) { return (static_cast<int>(t) | 8) > GOLD; }
// Only for types that can promote.
constexpr Ptype promote(Ptype t) { return static_cast<Ptype>(static_cast<int>(t) - 8); }
// The basic type of a piece type; empty and edge stay as they are.
constexpr Ptype unpromote(Ptype t) {
  // Without the test, empty would become KING (0 | 8) and edge GOLD (1 | 8).
  return isPiece(t) ? static_cast<Ptype>(static_cast<int>(t) | 8) : t;
}
// A long (sliding) piece: lance, bishop, rook and their promoted forms.
constexpr bool isMajorBasic(Ptype t) { return t == BISHOP || t == ROOK; }
constexpr bool isMajor(Ptype t) { return isPiece(t) && isMajorBasic(unpromote(t)); }
std::ostream& operator<<(std::ostream& os, Ptype t);
// Reads one word and matches the enumerator names; PTYPE_EMPTY and a
// message on standard error when nothing matches.
std::istream& operator>>(std::istream& is, Ptype& t);

// The hand types in their fixed listing order.
constexpr Ptype PieceStandOrder[7] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};

// ---------------------------------------------------------------- PtypeO
enum PtypeO {
  // A BLACK piece has its type number, a WHITE one that number minus 16, so the sign gives the
  // owner and the low four bits the type. A white king is 8 - 16 = -8. Empty decodes as BLACK and
  // edge as WHITE, so test for a piece before using the owner.
  PTYPEO_MIN = -16,
  PTYPEO_EMPTY = 0,
  PTYPEO_EDGE = -15,
  PTYPEO_MAX = 15,
};
constexpr int PTYPEO_SIZE = 32;

constexpr PtypeO newPtypeO(Player p, Ptype t) {
  return static_cast<PtypeO>(static_cast<int>(t) - (static_cast<int>(p) & 16));
}
constexpr Ptype getPtype(PtypeO o) { return static_cast<Ptype>(static_cast<int>(o) & 15); }
constexpr Player getOwner(PtypeO o) { return static_cast<Player>(static_cast<int>(o) >> 4); }
constexpr bool isValidPtypeO(int o) { return o >= PTYPEO_MIN && o <= PTYPEO_MAX; }
constexpr int ptypeOIndex(PtypeO o) { return static_cast<int>(o) + 16; }
constexpr PtypeO alt(PtypeO o) {
  return isPiece(getPtype(o)) ? newPtypeO(alt(getOwner(o)), getPtype(o)) : o;
}
constexpr PtypeO promote(PtypeO o) { return static_cast<PtypeO>(static_cast<int>(o) - 8); }
// The operand must be a piece: unlike the Ptype version there is no test, and PTYPEO_EMPTY would
// turn into a black king. Negative values work too: -14 | 8 is -6, the white pawn.
constexpr PtypeO unpromote(PtypeO o) { return static_cast<PtypeO>(static_cast<int>(o) | 8); }
constexpr bool isPromoted(PtypeO o) { return isPromoted(getPtype(o)); }
// The type a capture turns the piece into: the capturer's basic type.
constexpr PtypeO captured(PtypeO o) { return alt(unpromote(o)); }
std::ostream& operator<<(std::ostream& os, PtypeO o);

// ---------------------------------------------------------------- Offset
class Offset {
  // Packed as 16 * dx + dy, the same scale as Position, so moving along a step is one integer
  // addition.
  int offset;

 public:
  constexpr Offset() : offset(0) {}
  constexpr explicit Offset(int value) : offset(value) {}
  constexpr Offset(int dx, int dy) : offset(dx * 16 + dy) {}
  static constexpr Offset makeDirect(int value) { return Offset(value); }
  constexpr int intValue() const { return offset; }
  constexpr bool zero() const { return offset == 0; }
  constexpr Offset operator-() const { return Offset(-offset); }
  constexpr Offset operator*(int n) const { return Offset(offset * n); }
  constexpr Offset operator+(Offset o) const { return Offset(offset + o.offset); }
  constexpr Offset operator-(Offset o) const { return Offset(offset - o.offset); }
  constexpr bool operator==(const Offset&) const = default;
  // The offset as seen by P: negated for WHITE.
  template <Player P>
  constexpr Offset blackOffset() const { return P == BLACK ? *this : Offset(-offset); }
  constexpr Offset blackOffset(Player p) const { return p == BLACK ? *this : Offset(-offset); }
  // File and rank components of a single step (knight jumps included).
  int dx() const;
  int dy() const;
};
constexpr Offset Offset_ZERO = Offset(0);
std::ostream& operator<<(std::ostream& os, Offset o);

// ---------------------------------------------------------------- Direction
enum Direction {
  // The order matters: opposite single steps add up to 7, the knight jumps follow at 8 and 9, and
  // the long lines repeat the first eight 10 higher. The conversions and inverse() below are plain
  // arithmetic on it.
  UL = 0,
  U = 1,
  UR = 2,
  L = 3,
  R = 4,
  DL = 5,
  D = 6,
  DR = 7,
  UUL = 8,
  UUR = 9,
  LONG_UL = 10,
  LONG_U = 11,
  LONG_UR = 12,
  LONG_L = 13,
  LONG_R = 14,
  LONG_DL = 15,
  LONG_D = 16,
  LONG_DR = 17,
  DIRECTION_MIN = 0,
  SHORT_DIRECTION_MIN = 0,
  SHORT8_DIRECTION_MAX = 7,
  SHORT_DIRECTION_MAX = 9,
  LONG_DIRECTION_MIN = 10,
  LONG_DIRECTION_MAX = 17,
  DIRECTION_MAX = 17,
};
constexpr int DIRECTION_SIZE = 18;
constexpr bool isValid(Direction d) { return static_cast<unsigned>(d) < 18u; }
constexpr bool isShort(Direction d) { return d <= SHORT_DIRECTION_MAX; }
constexpr bool isLong(Direction d) { return d >= LONG_DIRECTION_MIN; }
constexpr Direction longToShort(Direction d) { return static_cast<Direction>(d - 10); }
constexpr Direction shortToLong(Direction d) { return static_cast<Direction>(d + 10); }
// The opposite of one of the eight single steps or long lines.
constexpr Direction inverse(Direction d) {
  // U (1) gives 7 - 1 = 6, which is D; LONG_U (11) gives 10 + 17 - 11 = 16, LONG_D.
  return d <= DR ? static_cast<Direction>(7 - d)
                 : static_cast<Direction>(LONG_DIRECTION_MIN + LONG_DIRECTION_MAX - d);
}
// Offsets seen from BLACK, as compile-time constants for the hot loops.
constexpr int blackDirectionOffset(Direction d) {
  // L is +16 because files grow to the left as BLACK sees the board, and U is -1 because ranks
  // grow downwards. A long direction has the offset of a single step, so a slider's squares are
  // reached by adding it repeatedly.
  constexpr int table[18] = {15, -1, -17, 16, -16, 17, 1, -15, 14, -18,
                             15, -1, -17, 16, -16, 17, 1, -15};
  return table[d];
}
constexpr Offset blackOffset(Direction d) { return Offset(blackDirectionOffset(d)); }
template <Player P>
constexpr Offset directionOffset(Direction d) {
  // WHITE looks from the other side, so its step is the negated BLACK one: forward is -1 for BLACK
  // and +1 for WHITE.
  return P == BLACK ? blackOffset(d) : -blackOffset(d);
}
constexpr Offset directionOffset(Player p, Direction d) {
  return p == BLACK ? blackOffset(d) : -blackOffset(d);
}
constexpr int directionDx(Direction d) {
  constexpr int table[18] = {1, 0, -1, 1, -1, 1, 0, -1, 1, -1, 1, 0, -1, 1, -1, 1, 0, -1};
  return table[d];
}
constexpr int directionDy(Direction d) {
  constexpr int table[18] = {-1, -1, -1, 0, 0, 1, 1, 1, -2, -2, -1, -1, -1, 0, 0, 1, 1, 1};
  return table[d];
}
std::ostream& operator<<(std::ostream& os, Direction d);

// ---------------------------------------------------------------- Position
class Position {
  // File in the upper four bits, rank plus 1 in the lower four: square (5,5) is 86, or 0x56. The
  // board runs from 0x12 to 0x9A with gaps between files, so a single step or knight jump off the
  // edge lands on a value that is not a board square; 0 is the stand.
  unsigned int position;
  constexpr explicit Position(unsigned int value, int) : position(value) {}

 public:
  static constexpr unsigned int SIZE = 256;
  constexpr Position() : position(0) {}
  constexpr Position(int x, int y) : position(static_cast<unsigned>(x * 16 + y + 1)) {}
  static constexpr Position makeDirect(unsigned int value) { return Position(value, 0); }
  static constexpr Position STAND() { return Position(); }
  static constexpr Position nth(unsigned int i) {  // i-th board square, 0 to 80
    // Runs down one file before the next: 0 is (1,1), 9 is (2,1), 80 is (9,9).
    return Position(static_cast<int>(i / 9) + 1, static_cast<int>(i % 9) + 1);
  }
  constexpr unsigned int uintValue() const { return position; }
  constexpr unsigned int index() const { return position; }
  constexpr int x() const { return static_cast<int>(position >> 4); }
  constexpr int y() const { return static_cast<int>(position & 15) - 1; }
  // Rank as seen by P: the same for BLACK, 10 - y for WHITE.
  template <Player P>
  constexpr int yForBlack() const { return P == BLACK ? y() : 10 - y(); }
  constexpr int yForBlack(Player p) const { return p == BLACK ? y() : 10 - y(); }
  constexpr bool isPieceStand() const { return position == 0; }
  static constexpr bool isOnBoardValue(unsigned int v) {
    // Tests file and rank for 1 to 9 without branches. After subtracting 0x12, the first part
    // keeps the top bit of each four-bit digit, set when the digit is 8 or more; the second part
    // lets exactly 8 through. 0x56 gives 0x44, no top bit, and passes; 0x9A gives 0x88, but the
    // second part is 0xFFFFFF77, so it passes too; 0x5B, rank 10, leaves 8 and fails.
    return (((v - 0x12u) & 0xFFFFFF88u) & (((v & 0x77u) ^ 0x12u) + 0xFFFFFF77u)) == 0;
  }
  constexpr bool isOnBoard() const { return isOnBoardValue(position); }
  // Not a board square and not the stand: one of the sentinel squares.
  constexpr bool isEdge() const { return position != 0 && !isOnBoard(); }
  constexpr bool isValid() const { return position == 0 || isOnBoard(); }
  // 172 is the sum of 0x12 and 0x9A, so (1,1) and (9,9) change places. Use it for board squares:
  // the stand would turn into 172.
  constexpr Position rotate180() const { return Position(172u - position, 0); }
  constexpr Position rotate180If(bool flag) const { return flag ? rotate180() : *this; }
  template <Player P>
  constexpr Position forBlack() const { return P == BLACK ? *this : rotate180(); }
  constexpr Position forBlack(Player p) const { return p == BLACK ? *this : rotate180(); }
  constexpr Position flipHorizontal() const { return Position(10 - x(), y()); }
  // Promotion zone of P, for a board square: ranks 1-3 for BLACK, 7-9 for
  // WHITE.
  template <Player P>
  constexpr bool inPromotionZone() const {
    return P == BLACK ? y() <= 3 : y() >= 7;
  }
  constexpr bool inPromotionZone(Player p) const { return p == BLACK ? y() <= 3 : y() >= 7; }
  // The same for any square: false in hand.
  template <Player P>
  constexpr bool canPromote() const {
    // The stand has a y() of -1, which passes the BLACK rank test, so the board test is needed for
    // pieces in hand.
    return inPromotionZone<P>() && isOnBoard();
  }
  constexpr bool canPromote(Player p) const { return inPromotionZone(p) && isOnBoard(); }
  constexpr Position operator+(Offset o) const {
    // A negative offset becomes a large unsigned number and the sum wraps back to the right
    // square. The result is not checked and may lie off the board.
    return Position(position + static_cast<unsigned>(o.intValue()), 0);
  }
  constexpr Position operator-(Offset o) const {
    return Position(position - static_cast<unsigned>(o.intValue()), 0);
  }
  constexpr Position& operator+=(Offset o) {
    position += static_cast<unsigned>(o.intValue());
    return *this;
  }
  constexpr Position& operator-=(Offset o) {
    position -= static_cast<unsigned>(o.intValue());
    return *this;
  }
  constexpr Offset operator-(Position other) const {
    return Offset(static_cast<int>(position) - static_cast<int>(other.position));
  }
  template <Player P>
  constexpr Position neighbor(Direction d) const { return *this + directionOffset<P>(d); }
  constexpr bool operator==(const Position&) const = default;
  constexpr auto operator<=>(const Position&) const = default;
};
std::ostream& operator<<(std::ostream& os, Position p);
// Relative index of t seen from s: 32 * dx + dy + 264, 0 to 528.
constexpr int relativeIndex(Position from, Position to) {
  // Adding the file bits once more makes a file worth 32. With 16, one file and -8 ranks would
  // collide with 8 ranks; with 32 each pair of dx and dy from -8 to 8 has its own index. From
  // (5,5) to (4,3) it is -32 - 2 + 264 = 230. Both must be board squares.
  const int t = static_cast<int>(to.uintValue()), s = static_cast<int>(from.uintValue());
  return (t + (t & 0xF0)) - (s + (s & 0xF0)) + 264;
}
constexpr int relativeIndex(int dx, int dy) { return 32 * dx + dy + 264; }
constexpr int RELATIVE_INDEX_SIZE = 529;

// ---------------------------------------------------------------- PieceNumber
// The bits of piece numbers first..last inside their word of a PieceMask
// (numbers 0-31 are word 0, 32-39 bits 0-7 of word 1).
constexpr uint32_t pieceNumberBits(int first, int last) {
  // Both numbers must lie in the same word. The 64-bit shift is needed for last = 31, where the
  // shift count is 32. Numbers 18 to 21 give 0x3FFFFF without the low 18 bits, 0x3C0000.
  return static_cast<uint32_t>(((uint64_t(1) << (last % 32 + 1)) - 1) & ~((uint64_t(1) << (first % 32)) - 1));
}

// The fixed numbering of the 40 pieces by kind, so that each kind is one
// range of bits of one word of a PieceMask (the *_BITS masks, in the kind's
// word).
struct PieceNumber {
  static constexpr int SIZE = 40;
  static constexpr int PAWN_MIN = 0, PAWN_MAX = 17;
  static constexpr int KNIGHT_MIN = 18, KNIGHT_MAX = 21;
  static constexpr int SILVER_MIN = 22, SILVER_MAX = 25;
  static constexpr int GOLD_MIN = 26, GOLD_MAX = 29;
  static constexpr int BLACK_KING = 30, WHITE_KING = 31;
  static constexpr int LANCE_MIN = 32, LANCE_MAX = 35;
  static constexpr int BISHOP_MIN = 36, BISHOP_MAX = 37;
  static constexpr int ROOK_MIN = 38, ROOK_MAX = 39;

  static constexpr int king(Player p) { return p == BLACK ? BLACK_KING : WHITE_KING; }
  static constexpr bool isPawn(int num) { return num <= PAWN_MAX; }

  // Word 0.
  static constexpr uint32_t PAWN_BITS = pieceNumberBits(PAWN_MIN, PAWN_MAX);
  static constexpr uint32_t KNIGHT_BITS = pieceNumberBits(KNIGHT_MIN, KNIGHT_MAX);
  static constexpr uint32_t SILVER_BITS = pieceNumberBits(SILVER_MIN, SILVER_MAX);
  static constexpr uint32_t GOLD_BITS = pieceNumberBits(GOLD_MIN, GOLD_MAX);
  static constexpr uint32_t KING_BITS = pieceNumberBits(BLACK_KING, WHITE_KING);
  // One range works because knights, silvers and golds have adjacent numbers; renumbering must
  // keep that.
  static constexpr uint32_t MINOR_BITS = pieceNumberBits(KNIGHT_MIN, GOLD_MAX);  // knights, silvers, golds
  static constexpr uint32_t kingBits(Player p) { return p == BLACK ? 1u << BLACK_KING : 1u << WHITE_KING; }
  // Word 1.
  static constexpr uint32_t LANCE_BITS = pieceNumberBits(LANCE_MIN, LANCE_MAX);
  static constexpr uint32_t BISHOP_BITS = pieceNumberBits(BISHOP_MIN, BISHOP_MAX);
  static constexpr uint32_t ROOK_BITS = pieceNumberBits(ROOK_MIN, ROOK_MAX);
  static constexpr uint32_t LONG_BITS = pieceNumberBits(LANCE_MIN, ROOK_MAX);  // lances, bishops, rooks
};
static_assert(PieceNumber::PAWN_BITS == 0x3ffffu && PieceNumber::KNIGHT_BITS == 0x3c0000u &&
              PieceNumber::SILVER_BITS == 0x3c00000u && PieceNumber::GOLD_BITS == 0x3c000000u &&
              PieceNumber::KING_BITS == 0xc0000000u && PieceNumber::MINOR_BITS == 0x3ffc0000u &&
              PieceNumber::kingBits(BLACK) == 0x40000000u && PieceNumber::kingBits(WHITE) == 0x80000000u &&
              PieceNumber::LANCE_BITS == 0xfu && PieceNumber::BISHOP_BITS == 0x30u &&
              PieceNumber::ROOK_BITS == 0xc0u && PieceNumber::LONG_BITS == 0xffu);

// ---------------------------------------------------------------- Piece
class Piece {
  // Square in bits 0-7, piece number in bits 8-15, signed PtypeO in bits 16-31. A WHITE piece is
  // therefore negative, and shifting right by 16 or 20 brings back the type with owner, or the
  // owner alone.
  int piece;
  constexpr explicit Piece(int value, int) : piece(value) {}

 public:
  // Real numbers end at 39, so bits 14 and 15 of the word are free as flags: 0xFF sets both for
  // empty, 0x40 sets bit 14 alone for edge.
  static constexpr int EMPTY_NUM = 0xFF;
  static constexpr int EDGE_NUM = 0x40;
  constexpr Piece() : piece(0x0000FF00) {}
  constexpr Piece(Player owner, Ptype ptype, int number, Position square)
      : piece(static_cast<int>((static_cast<unsigned>(static_cast<int>(newPtypeO(owner, ptype))) << 16) |
                               (static_cast<unsigned>(number) << 8) | square.uintValue())) {}
  static constexpr Piece makeDirect(int value) { return Piece(value, 0); }
  static constexpr Piece EMPTY() { return Piece(0x0000FF00, 0); }
  static constexpr Piece EDGE() { return Piece(static_cast<int>(0xFFF14000u), 0); }
  static constexpr Piece makeKing(Player owner, Position square) {
    return Piece(owner, KING, PieceNumber::king(owner), square);
  }
  constexpr int intValue() const { return piece; }
  constexpr Ptype ptype() const { return static_cast<Ptype>((piece >> 16) & 15); }
  constexpr PtypeO ptypeO() const { return static_cast<PtypeO>(piece >> 16); }
  constexpr Player owner() const { return static_cast<Player>(piece >> 20); }
  constexpr int number() const { return (piece >> 8) & 0xFF; }
  constexpr Position square() const { return Position::makeDirect(static_cast<unsigned>(piece) & 0xFF); }
  constexpr bool isOnBoard() const { return (piece & 0xFF) != 0; }
  constexpr bool isEmpty() const { return (piece & 0x8000) != 0; }
  constexpr bool isEdge() const { return (piece & 0xC000) == 0x4000; }
  // A real piece: neither of the two top bits of the number field is set.
  constexpr bool isPiece() const { return (piece & 0xC000) == 0; }
  constexpr bool isEmptyOrEdge() const { return !isPiece(); }
  // Bit 19 is bit 3 of the type, clear in promoted types; empty and edge have it clear too, hence
  // the isPiece() test.
  constexpr bool isPromoted() const { return isPiece() && (piece & (1 << 19)) == 0; }
  template <Player P>
  constexpr bool isOnBoardByOwner() const { return isOnBoard() && owner() == P; }
  // A piece of P (not empty, not edge).
  template <Player P>
  constexpr bool pieceIsBlackOrWhite() const { return isPiece() && owner() == P; }
  constexpr bool isOwnerOf(Player p) const { return isPiece() && owner() == p; }
  // Empty square or a piece of the other side of P: P may move there.
  template <Player P>
  constexpr bool canMoveOn() const {
    // For BLACK, an enemy piece is negative but so is edge, which bit 14 rules out, and empty is
    // positive and compared by value. For WHITE, empty and black pieces are the non-negative
    // values, and edge is excluded by its sign.
    return P == BLACK ? (piece == 0x0000FF00 || (piece < 0 && (piece & 0x4000) == 0)) : piece >= 0;
  }
  constexpr bool canMoveOn(Player p) const { return forPlayer(p, [&]<Player Q>() { return canMoveOn<Q>(); }); }
  constexpr Piece movedTo(Position to) const {
    // Changes the square byte alone: both squares fit in 8 bits, so the difference does not
    // disturb the number field. It works from the stand, square 0, as well.
    return Piece(piece + static_cast<int>(to.uintValue()) - static_cast<int>(square().uintValue()), 0);
  }
  // Takes 0 or 0x80000, as Move::promoteMask() returns it, so no branch is needed. Subtracting bit
  // 19 lowers the type by 8; with the mask set, the piece must be unpromoted and able to promote.
  constexpr Piece promoteWithMask(int promoteMask) const { return Piece(piece - promoteMask, 0); }
  constexpr Piece promoted() const { return Piece(piece - 0x80000, 0); }
  constexpr bool operator==(const Piece&) const = default;
};
constexpr Piece PIECE_EMPTY = Piece::EMPTY();
constexpr Piece PIECE_EDGE = Piece::EDGE();
std::ostream& operator<<(std::ostream& os, Piece p);

// ---------------------------------------------------------------- Move
class Move {
  // Origin in bits 0-7, destination in 8-15, promotion flag in bit 19, captured type in 20-23,
  // type after the move in 24-27 and owner in 28-31. A drop has origin 0, a pass has both squares
  // 0.
  unsigned int move;
  constexpr explicit Move(unsigned int value, int) : move(value) {}

 public:
  static constexpr unsigned int INVALID_VALUE = 1;
  static constexpr unsigned int DECLARE_WIN = 2;
  static constexpr int PROMOTE_MASK = 0x80000;
  constexpr Move() : move(INVALID_VALUE) {}
  // A board move.
  constexpr Move(Position from, Position to, Ptype ptypeAfter, Ptype capturePtype, bool isPromote, Player owner)
      : move(from.uintValue() | (to.uintValue() << 8) |
             (static_cast<unsigned>(capturePtype) << 20) | (static_cast<unsigned>(ptypeAfter) << 24) |
             (static_cast<unsigned>(static_cast<int>(owner)) << 28) | (isPromote ? 0x80000u : 0u)) {}
  // A drop.
  constexpr Move(Position to, Ptype ptype, Player owner)
      : move((to.uintValue() << 8) | (static_cast<unsigned>(ptype) << 24) |
             (static_cast<unsigned>(static_cast<int>(owner)) << 28)) {}
  static constexpr Move makeDirect(unsigned int value) { return Move(value, 0); }
  static constexpr Move INVALID() { return Move(INVALID_VALUE, 0); }
  static constexpr Move DeclareWin() { return Move(DECLARE_WIN, 0); }
  // BLACK's pass is the word 0 and WHITE's is 0xF0000000, so test with isPass() and not by
  // comparing with one constant.
  static constexpr Move PASS(Player p) { return Move(static_cast<unsigned>(static_cast<int>(p)) << 28, 0); }
  constexpr unsigned int intValue() const { return move; }
  constexpr Position from() const { return Position::makeDirect(move & 0xFF); }
  constexpr Position to() const { return Position::makeDirect((move >> 8) & 0xFF); }
  constexpr bool isPromotion() const { return (move & 0x80000) != 0; }
  constexpr int promoteMask() const { return static_cast<int>(move & 0x80000); }
  constexpr Ptype capturePtype() const { return static_cast<Ptype>((move >> 20) & 15); }
  constexpr bool isCapture() const { return capturePtype() != PTYPE_EMPTY; }
  constexpr Ptype ptype() const { return static_cast<Ptype>((move >> 24) & 15); }
  // The signed shift joins the owner bits and the type into one PtypeO: for WHITE 0xF8 becomes -8,
  // the white king.
  constexpr PtypeO ptypeO() const { return static_cast<PtypeO>(static_cast<int>(move) >> 24); }
  constexpr PtypeO oldPtypeO() const {
    // Bit 19 moved down by 16 is 8, the distance between promoted and basic type: a pawn move that
    // promotes stores PPAWN 2 and gives back PAWN 10. Otherwise 0 is added.
    return static_cast<PtypeO>((static_cast<int>(move) >> 24) + static_cast<int>((move >> 16) & 8));
  }
  constexpr Ptype oldPtype() const { return getPtype(oldPtypeO()); }
  constexpr PtypeO capturePtypeO() const {
    return isCapture() ? newPtypeO(alt(player()), capturePtype()) : PTYPEO_EMPTY;
  }
  constexpr Player player() const { return static_cast<Player>(static_cast<int>(move) >> 28); }
  constexpr bool isDrop() const { return (move & 0xFF) == 0 && (move & 0xFF00) != 0; }
  constexpr bool isPass() const { return (move & 0xFFFF) == 0; }
  constexpr bool isInvalid() const { return move == INVALID_VALUE; }
  constexpr bool isDeclareWin() const { return move == DECLARE_WIN; }
  // MOVE_INVALID or MOVE_DECLARE_WIN.
  constexpr bool isSpecial() const { return move == INVALID_VALUE || move == DECLARE_WIN; }
  constexpr bool isNormal() const { return (move & 0xFF00) != 0; }
  bool isValid() const;
  // Adds 8 to the type in bits 24-27 and clears the flag, so the move must be a promoting one;
  // promote() is the reverse and needs an unpromoted type that can promote.
  constexpr Move unpromote() const { return Move((move & ~0x80000u) + 0x08000000u, 0); }
  constexpr Move promote() const { return Move((move | 0x80000u) - 0x08000000u, 0); }
  constexpr bool operator==(const Move&) const = default;
  constexpr bool operator<(const Move& o) const { return move < o.move; }
};
constexpr Move MOVE_INVALID = Move::INVALID();
constexpr Move MOVE_DECLARE_WIN = Move::DeclareWin();
std::ostream& operator<<(std::ostream& os, Move m);

// ---------------------------------------------------------------- PieceStand
namespace state { class SimpleState; }

class PieceStand {
  // One count per basic type, packed with a spare guard bit above each, so two stands are added or
  // subtracted field by field in one integer operation.
  unsigned int flags;

 public:
  // The guard bits, just above the counts: bit 2 for rooks, 5 for bishops, 9, 13 and 17 for
  // silvers, knights and lances, 23 for pawns, 27 for golds and 30 for kings.
  static constexpr unsigned int CARRY_MASK = 0x48822224u;
  // Only basic types have a field. A promoted type gives shift 0, so add() with one would change
  // the rook count; pass it through unpromote() first.
  static constexpr unsigned char shift(Ptype t) {
    constexpr unsigned char table[16] = {0, 0, 0, 0, 0, 0, 0, 0, 28, 24, 18, 14, 10, 6, 3, 0};
    return table[t];
  }
  static constexpr unsigned char mask(Ptype t) {
    constexpr unsigned char table[16] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 7, 31, 7, 7, 7, 3, 3};
    return table[t];
  }
  constexpr PieceStand() : flags(0) {}
  constexpr explicit PieceStand(unsigned int value) : flags(value) {}
  PieceStand(Player p, const state::SimpleState& s);
  constexpr unsigned int getFlags() const { return flags; }
  constexpr unsigned int count(Ptype t) const { return (flags >> shift(t)) & mask(t); }
  // Makes no check against the number of pieces that exist; tryAdd() does. sub() needs at least n
  // pieces in the field, or it borrows from the bits above.
  constexpr void add(Ptype t, unsigned int n = 1) { flags += n << shift(t); }
  constexpr void sub(Ptype t, unsigned int n = 1) { flags -= n << shift(t); }
  bool canAdd(Ptype t) const;
  void tryAdd(Ptype t) {
    if (canAdd(t)) add(t);
  }
  constexpr PieceStand operator+(PieceStand o) const { return PieceStand(flags + o.flags); }
  constexpr PieceStand operator-(PieceStand o) const { return PieceStand(flags - o.flags); }
  // Carry checks of r = a - b and r = a + b: false (with a line on standard error) on an overflow.
  static bool carryUnchangedAfterSub(PieceStand a, PieceStand b, PieceStand r);
  static bool carryUnchangedAfterAdd(PieceStand a, PieceStand b, PieceStand r);
  constexpr bool operator==(const PieceStand&) const = default;
};
std::ostream& operator<<(std::ostream& os, PieceStand s);

// ---------------------------------------------------------------- PieceMask
// A set of piece numbers: word 0 holds 0-31, bits 0-7 of word 1 hold 32-39.
class PieceMask {
  uint64_t mask;

 public:
  constexpr PieceMask() : mask(0) {}
  constexpr explicit PieceMask(uint64_t value) : mask(value) {}
  constexpr PieceMask(uint32_t word0, uint32_t word1) : mask(uint64_t(word0) | (uint64_t(word1) << 32)) {}
  constexpr uint64_t value() const { return mask; }
  constexpr uint32_t getWord(int index) const { return static_cast<uint32_t>(mask >> (32 * index)); }
  constexpr void setWord(int index, uint32_t w) {
    mask = (mask & ~(uint64_t(0xFFFFFFFFu) << (32 * index))) | (uint64_t(w) << (32 * index));
  }
  constexpr bool test(int num) const { return (mask >> num) & 1; }
  constexpr void set(int num) { mask |= uint64_t(1) << num; }
  constexpr void reset(int num) { mask &= ~(uint64_t(1) << num); }
  constexpr void flip(int num) { mask ^= uint64_t(1) << num; }
  constexpr bool any() const { return mask != 0; }
  constexpr bool none() const { return mask == 0; }
  constexpr int countBit() const { return __builtin_popcountll(mask); }
  // Lowest number in the set; the set must not be empty.
  constexpr int takeOneBit() {
    // On an empty set the result of __builtin_ctzll is undefined. mask & (mask - 1) clears the
    // lowest set bit: binary 10100 returns 2 and leaves 10000, so repeated calls walk the set
    // upwards.
    const int n = __builtin_ctzll(mask);
    mask &= mask - 1;
    return n;
  }
  constexpr int lowestNumber() const { return __builtin_ctzll(mask); }
  constexpr PieceMask operator&(PieceMask o) const { return PieceMask(mask & o.mask); }
  constexpr PieceMask operator|(PieceMask o) const { return PieceMask(mask | o.mask); }
  constexpr PieceMask operator^(PieceMask o) const { return PieceMask(mask ^ o.mask); }
  // Keeps the 40 bits of real piece numbers, so a complement holds no number above 39 and
  // countBit() and any() do not count stray bits.
  constexpr PieceMask operator~() const { return PieceMask(~mask & 0xFFFFFFFFFFull); }
  constexpr PieceMask& operator&=(PieceMask o) { mask &= o.mask; return *this; }
  constexpr PieceMask& operator|=(PieceMask o) { mask |= o.mask; return *this; }
  constexpr PieceMask& operator^=(PieceMask o) { mask ^= o.mask; return *this; }
  constexpr bool operator==(const PieceMask&) const = default;
};
std::ostream& operator<<(std::ostream& os, PieceMask m);

}  // namespace kiv

#endif
