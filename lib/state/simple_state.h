// The position without effect bookkeeping: the board, the 40 pieces, the
// hands, the pawn files and the side to move.
#ifndef KIV_STATE_SIMPLE_STATE_H
#define KIV_STATE_SIMPLE_STATE_H

#include <cstdint>
#include <iosfwd>

#include "core/basic_type.h"
#include "core/tables.h"

namespace kiv {

// Per player: bit x (1 to 9) is set when file x holds one of the player's
// unpromoted pawns.
class PawnMask {
  uint32_t mask = 0;

 public:
  constexpr PawnMask() = default;
  constexpr explicit PawnMask(uint32_t value) : mask(value) {}
  constexpr uint32_t value() const { return mask; }
  constexpr bool isSet(int x) const { return (mask >> x) & 1; }
  constexpr void set(int x) { mask |= 1u << x; }
  constexpr void clear(int x) { mask &= ~(1u << x); }
  constexpr void reset() { mask = 0; }
  constexpr bool operator==(const PawnMask&) const = default;
};
// Nine digits 0/1, file 1 to file 9.
std::ostream& operator<<(std::ostream& os, PawnMask m);

namespace state {

enum Handicap { HIRATE = 0 };

class SimpleState {
 protected:
  Piece board[Position::SIZE];
  Piece pieces[40];
  PieceMask standMask_[2];
  PawnMask pawnMask[2];
  // By basic type minus 8 (KING 0 stays 0).
  int8_t handCount[2][8];
  Player turn_;
  PieceMask usedMask_;

  static constexpr int handIndex(Ptype t) { return static_cast<int>(t) - 8; }
  void resetBoard();
  // Holds one and keeps its fields in step with the effects.
  friend class NumEffectState;

 public:
  SimpleState();
  explicit SimpleState(Handicap h);
  virtual ~SimpleState();
  SimpleState(const SimpleState&) = default;
  SimpleState& operator=(const SimpleState&) = default;

  void initFromHandicap(Handicap h);
  // No piece anywhere, no piece number in use, BLACK to move.
  void resetToEmpty();

  // Placing pieces one by one; recountHandsAndPawnFiles once all are placed.
  // setPiece throws CsaIOError when the type is not a piece or no number of
  // its kind is free; square 0 puts the piece in p's hand (basic types only).
  void setPiece(Player p, Position s, Ptype t);
  void putAllRemainingInHand(Player p);
  // Throws CsaIOError("2FU!") on two unpromoted pawns of one side in a file.
  void recountHandsAndPawnFiles();

  // Moves of the side to move; none changes the turn. They throw CsaIOError
  // instead of corrupting the position when the squares do not hold what
  // the move needs; legality is checkMoveValidity's business.
  void movePieceOnBoard(Position from, Position to, int promoteMask);
  void dropPieceFromStand(Position to, Ptype t);
  void capturePieceAndMove(Position from, Position to, Piece captured, int promoteMask);
  // Any move kind, then the turn changes. MOVE_INVALID and MOVE_DECLARE_WIN
  // are refused with CsaIOError.
  void makeMove(Move m);

  // Same side to move, pawn files, board types and owners, and hands.
  bool operator==(const SimpleState& other) const;

  SimpleState mirrored() const;
  SimpleState turnedAndSwapped() const;
  SimpleState withHandTransfer(Player from, Player to, Ptype t) const;
  SimpleState withPieceCaptured(Piece x, Player p) const;

  bool show() const;

  // Legality without attack information (own king left in check and mate
  // by a pawn drop are not tested).
  bool checkMoveValidity(Move m, bool showError = true) const;
  bool checkMoveShape(Move m, bool showError = true) const;
  bool checkMoveOnBoard(Move m, bool showError = true) const;
  bool checkConsistency(bool showError = true) const;

  // ---------------------------------------------------------- accessors
  Player turn() const { return turn_; }
  void setTurn(Player p) { turn_ = p; }
  void changeTurn() { turn_ = alt(turn_); }

  Piece pieceAt(Position s) const { return board[s.index()]; }
  Piece pieceOf(int num) const { return pieces[num]; }
  const Piece* boardArray() const { return board; }
  const Piece* pieceArray() const { return pieces; }
  PieceMask standMask(Player p) const { return standMask_[playerToIndex(p)]; }
  template <Player P>
  PieceMask standMask() const { return standMask_[playerToIndex(P)]; }
  PieceMask usedMask() const { return usedMask_; }
  PawnMask pawnMaskOf(Player p) const { return pawnMask[playerToIndex(p)]; }
  template <Player P>
  bool isPawnMaskSet(int x) const { return pawnMask[playerToIndex(P)].isSet(x); }
  bool isPawnMaskSet(Player p, int x) const { return pawnMask[playerToIndex(p)].isSet(x); }

  // Pieces of a basic type in hand.
  int countPiecesOnStand(Player p, Ptype t) const { return handCount[playerToIndex(p)][handIndex(t)]; }
  template <Player P>
  int countPiecesOnStand(Ptype t) const { return handCount[playerToIndex(P)][handIndex(t)]; }
  bool hasPieceOnStand(Player p, Ptype t) const { return countPiecesOnStand(p, t) != 0; }
  template <Player P>
  bool hasPieceOnStand(Ptype t) const { return countPiecesOnStand<P>(t) != 0; }

  static constexpr int kingNumber(Player p) { return PieceNumber::king(p); }
  Piece kingPiece(Player p) const { return pieces[kingNumber(p)]; }
  template <Player P>
  Piece kingPiece() const { return pieces[kingNumber(P)]; }
  // 0 when that king is not on the board.
  Position kingSquare(Player p) const { return kingPiece(p).square(); }
  template <Player P>
  Position kingSquare() const { return kingPiece<P>().square(); }

  bool isOnBoard(int num) const { return pieces[num].isOnBoard(); }
  // from and to on one line (or adjacent) and every square strictly
  // between them empty; false when they are not on a line.
  bool isEmptyBetween(Position from, Position to) const {
    const Offset step = unitStepOf(from, to);
    if (step.zero()) return false;
    for (Position s = from + step; s != to; s += step)
      if (!board[s.index()].isEmpty()) return false;
    return true;
  }
};

}  // namespace state

// CSA board text.
std::ostream& operator<<(std::ostream& os, const state::SimpleState& s);
namespace state {
using kiv::operator<<;  // found by argument-dependent lookup
}

}  // namespace kiv

#endif
