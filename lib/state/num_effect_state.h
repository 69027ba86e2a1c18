// The position that knows every attack: SimpleState plus, per square, the
// pieces that attack it, the pins and line ends around each king, a cached
// king-neighbourhood summary, and the change tracking of the last move.
// Moves are applied and taken back in place; the apply workers hand their
// undo data to the caller.
#ifndef KIV_STATE_NUM_EFFECT_STATE_H
#define KIV_STATE_NUM_EFFECT_STATE_H

#include <cstdint>
#include <cstring>
#include <iosfwd>

#include "core/basic_type.h"
#include "core/board_mask.h"
#include "misc/align16_new.h"
#include "state/effect_table.h"
#include "state/king_neighbour_info.h"
#include "state/simple_state.h"

namespace kiv::state {

class NumEffectState : public misc::Align16New {
  // Held, not inherited: a NumEffectState is readable as a const
  // SimpleState, but no SimpleState mutator can reach it and leave the
  // effects behind.
  SimpleState position_;

 public:
  // Per king and direction d (UL, U, UR, L, R, DL, D, DR): the first square
  // that is not empty walking from the king against d.
  struct alignas(16) KingLineEnds {
    uint8_t ends[2][8];
    bool operator==(const KingLineEnds& o) const { return std::memcmp(ends, o.ends, sizeof(ends)) == 0; }
  };

  // Undo data of the apply workers, kept by the caller until the revert.
  struct DropUndo {
    Piece oldPiece;  // the piece's word in hand
    int num;
    PtypeO ptypeO;
    int numIndex;
    uint32_t numMask;
    PieceMask pinOrOpen[2];
    KingLineEnds kingLineEnds;
    PieceMask effectedMask[2];
    PieceMask effectedChanged[2];
    MobilityTable mobility;
  };
  struct SimpleUndo {
    Piece oldPiece;
    int num;
    PtypeO oldPtypeO;
    PtypeO newPtypeO;
    PieceMask pinOrOpen[2];
    KingLineEnds kingLineEnds;
    PieceMask promoted;
    PieceMask effectedMask[2];
    PieceMask effectedChanged[2];
    MobilityTable mobility;
  };
  struct CaptureUndo {
    Piece oldPiece;
    int num;
    PtypeO oldPtypeO;
    PtypeO newPtypeO;
    PtypeO capturePtypeO;
    int capturedNum;
    int numIndex;
    uint32_t numMask;
    PieceMask pinOrOpen[2];
    KingLineEnds kingLineEnds;
    PieceMask promoted;
    PieceMask effectedMask[2];
    PieceMask effectedChanged[2];
    MobilityTable mobility;
  };

 protected:
  EffectTable effectTable;
  PieceMask piecesOnBoard[2];
  PieceMask promotedPieces;
  PieceMask pinOrOpen[2];
  KingLineEnds kingLineEnds;
  mutable KingNeighbourInfo king8infoCache[2];
  mutable bool king8infoValid[2];

 public:
  explicit NumEffectState(const SimpleState& s = SimpleState(HIRATE));
  NumEffectState(const NumEffectState&) = default;
  NumEffectState& operator=(const NumEffectState&) = default;
  virtual ~NumEffectState();

  // Board position, hands, side to move and all effect bookkeeping except
  // the change tracking and the king-neighbourhood cache.
  bool operator==(const NumEffectState& other) const;

  // ------------------------------------------------- the plain position
  operator const SimpleState&() const { return position_; }
  const SimpleState& simpleState() const { return position_; }

  Player turn() const { return position_.turn(); }
  // The effects do not depend on the side to move.
  void setTurn(Player p) { position_.setTurn(p); }
  void changeTurn() { position_.changeTurn(); }
  Piece pieceAt(Position s) const { return position_.pieceAt(s); }
  Piece pieceOf(int num) const { return position_.pieceOf(num); }
  const Piece* boardArray() const { return position_.boardArray(); }
  const Piece* pieceArray() const { return position_.pieceArray(); }
  PieceMask standMask(Player p) const { return position_.standMask(p); }
  template <Player P>
  PieceMask standMask() const { return position_.standMask<P>(); }
  PieceMask usedMask() const { return position_.usedMask(); }
  PawnMask pawnMaskOf(Player p) const { return position_.pawnMaskOf(p); }
  template <Player P>
  bool isPawnMaskSet(int x) const { return position_.isPawnMaskSet<P>(x); }
  bool isPawnMaskSet(Player p, int x) const { return position_.isPawnMaskSet(p, x); }
  int countPiecesOnStand(Player p, Ptype t) const { return position_.countPiecesOnStand(p, t); }
  template <Player P>
  int countPiecesOnStand(Ptype t) const { return position_.countPiecesOnStand<P>(t); }
  bool hasPieceOnStand(Player p, Ptype t) const { return position_.hasPieceOnStand(p, t); }
  template <Player P>
  bool hasPieceOnStand(Ptype t) const { return position_.hasPieceOnStand<P>(t); }
  static constexpr int kingNumber(Player p) { return SimpleState::kingNumber(p); }
  Piece kingPiece(Player p) const { return position_.kingPiece(p); }
  template <Player P>
  Piece kingPiece() const { return position_.kingPiece<P>(); }
  Position kingSquare(Player p) const { return position_.kingSquare(p); }
  template <Player P>
  Position kingSquare() const { return position_.kingSquare<P>(); }
  bool isOnBoard(int num) const { return position_.isOnBoard(num); }
  bool isEmptyBetween(Position from, Position to) const { return position_.isEmptyBetween(from, to); }
  bool show() const { return position_.show(); }
  SimpleState mirrored() const { return position_.mirrored(); }
  SimpleState turnedAndSwapped() const { return position_.turnedAndSwapped(); }
  SimpleState withHandTransfer(Player from, Player to, Ptype t) const { return position_.withHandTransfer(from, to, t); }
  SimpleState withPieceCaptured(Piece x, Player p) const { return position_.withPieceCaptured(x, p); }
  bool checkMoveValidity(Move m, bool showError = true) const { return position_.checkMoveValidity(m, showError); }
  bool checkMoveShape(Move m, bool showError = true) const { return position_.checkMoveShape(m, showError); }
  bool checkMoveOnBoard(Move m, bool showError = true) const { return position_.checkMoveOnBoard(m, showError); }

  // ------------------------------------------------------------ effects
  const EffectTable& effectTableRef() const { return effectTable; }
  EffectSet effectSetAt(Position p) const { return effectTable.effects[p.index()]; }
  template <Player P>
  int countEffect(Position p) const { return effectTable.effects[p.index()].countEffect<P>(); }
  int countEffect(Player pl, Position p) const { return effectTable.effects[p.index()].countEffect(pl); }
  // pl attacks p.
  template <Player P>
  bool hasEffectAt(Position p) const { return effectTable.effects[p.index()].hasEffect<P>(); }
  bool hasEffectAt(Player pl, Position p) const { return effectTable.effects[p.index()].hasEffect(pl); }
  // The piece (on the position_.board) attacks p.
  bool hasEffectByPiece(Piece attacker, Position p) const {
    return effectTable.effects[p.index()].test(attacker.number());
  }
  // pl's position_.pieces that attack p.
  PieceMask effectsOf(Player pl, Position p) const {
    return effectTable.effects[p.index()] & piecesOnBoard[playerToIndex(pl)];
  }
  // The first square that is not empty from long piece num (32-39) in
  // direction d (0-7); 0 when the piece is in hand.
  Position mobilityOf(int num, int d) const { return effectTable.mobilityTable.get(num, d); }
  const MobilityTable& mobilityTableRef() const { return effectTable.mobilityTable; }
  // The long piece whose line in direction d (0-7) stops at piece num, 0xff none.
  int longEffectSourceOf(int num, int d) const { return effectTable.longEffectSource.get(num, d); }

  // -------------------------------------------------- last-move changes
  const BoardMask& changedEffectsOf(Player pl) const { return effectTable.changedEffects[playerToIndex(pl)]; }
  EffectSet changedPieceSet() const { return effectTable.changedPieces; }
  // The long piece num (32-39) had its sliding effect changed.
  bool longEffectChanged(int num) const { return effectTable.changedPieces.hasLongMark(num); }
  PieceMask effectedMaskOf(Player pl) const { return effectTable.effectedMask[playerToIndex(pl)]; }
  PieceMask effectedChangedOf(Player pl) const { return effectTable.effectedChanged[playerToIndex(pl)]; }

  // ------------------------------------------------------------- position_.pieces
  PieceMask piecesOnBoardOf(Player pl) const { return piecesOnBoard[playerToIndex(pl)]; }
  template <Player P>
  PieceMask piecesOnBoardOf() const { return piecesOnBoard[playerToIndex(P)]; }
  PieceMask promotedPieceMask() const { return promotedPieces; }
  // Pieces of either side first on a line from pl's king with a long piece
  // of alt(pl) right behind them aiming at the king.
  PieceMask pinOrOpenOf(Player pl) const { return pinOrOpen[playerToIndex(pl)]; }
  // pl's position_.pieces pinned to pl's king.
  PieceMask pinnedOf(Player pl) const { return pinOrOpen[playerToIndex(pl)] & piecesOnBoard[playerToIndex(pl)]; }
  // attacker's position_.pieces whose departure would uncover a check on alt(attacker)'s king.
  PieceMask checkShadowOf(Player attacker) const {
    return pinOrOpen[playerToIndex(alt(attacker))] & piecesOnBoard[playerToIndex(attacker)];
  }
  bool isPinOrOpen(Player king, Piece p) const { return pinOrOpen[playerToIndex(king)].test(p.number()); }
  // d: 0-7. 0 when the king has never been on the position_.board.
  Position kingLineEnd(Player king, int d) const {
    return Position::makeDirect(kingLineEnds.ends[playerToIndex(king)][d]);
  }
  // The side to move's king is attacked.
  bool inCheck(Player pl) const {
    const Position k = kingSquare(pl);
    return !k.isPieceStand() && hasEffectAt(alt(pl), k);
  }
  bool inCheck() const { return inCheck(turn()); }

  // ------------------------------------------------------------ queries
  // Cached summary of the squares around pl's king (attacker alt(pl)); the
  // empty word when that king is not on the position_.board.
  KingNeighbourInfo kingNeighbourInfo(Player pl) const;
  template <Player P>
  KingNeighbourInfo kingNeighbourInfo() const { return kingNeighbourInfo(P); }
  // Pieces first on a line from the king at k with a long piece of
  // alt(pl) behind them; writes kingLineEnds of pl. Empty (line ends
  // zeroed) when k is 0.
  PieceMask computePinned(Position k, Player pl);
  void recomputePinOrOpen(Player pl) { pinOrOpen[playerToIndex(pl)] = computePinned(kingSquare(pl), pl); }
  // Cheapest kind first; m holds piece bits only. PIECE_EMPTY for none.
  Piece selectCheapestPiece(PieceMask m) const;
  // One PieceMask word: pl's position_.pieces of kind t (promoted forms included)
  // that attack sq; word 1 for lances, bishops and rooks.
  uint32_t attackersOfPtype(Player pl, Ptype t, Position sq) const;
  // Whether P would attack target with the piece on vacated lifted off.
  // Both squares are on the position_.board and the squares strictly between them,
  // when they lie on one line, are empty (vacated next to target, or a
  // piece leaving the line toward target).
  template <Player P>
  bool isAttackedWithoutPiece(Position target, Position vacated) const;
  bool isPossibleMove(Move m) const;
  bool isPossibleMove(Move m, bool verbose) const { return verbose ? isPossibleMoveVerbose(m) : isPossibleMove(m); }
  bool isPossibleMoveVerbose(Move m) const;
  bool sideToMoveInCheck() const { return inCheck(); }
  // Whether m of the side to move attacks the other king, directly or by
  // uncovering a line; false for a pass. The state is not changed.
  bool moveGivesCheck(Move m) const;

  // ------------------------------------------------------------- checks
  bool checkConsistency(bool showError = true) const;
  // Called on the state after move was made on a copy of previous.
  bool checkChangedEffects(const NumEffectState& previous, Move move, bool showError = true) const;

  // ------------------------------------------------- incremental moves
  // P moves; neither the side to move nor the PawnMasks change.
  template <Player P>
  DropUndo applyDropMove(Position to, Ptype ptype);
  template <Player P>
  SimpleUndo applySimpleMove(Position from, Position to, int promoteMask);
  template <Player P>
  CaptureUndo applyCaptureMove(Position from, Position to, Piece captured, int promoteMask);
  template <Player P>
  void revertDropMove(Position to, Ptype ptype, const DropUndo& u);
  template <Player P>
  void revertSimpleMove(Position from, Position to, const SimpleUndo& u);
  template <Player P>
  void revertCaptureMove(Position from, Position to, Piece captured, const CaptureUndo& u);

  // Permanent moves of the side to move: the PawnMasks follow, the side to
  // move does not change. They throw std::invalid_argument when the squares
  // do not hold what the move needs.
  void makeDropMove(Position to, Ptype ptype);
  void makeSimpleMove(Position from, Position to, int promoteMask);
  void makeCaptureMove(Position from, Position to, Piece captured, int promoteMask);
  // Any move of the side to move, then the side to move changes. A pass
  // only changes the side and clears the change tracking; MOVE_INVALID and
  // MOVE_DECLARE_WIN throw std::invalid_argument.
  void makeMove(Move m);
  void makeMovePass();

  // Temporary moves: apply a move of P (the side to move), call f(to) on
  // the new position with alt(P) to move, take the move back. f must leave
  // the state as it got it.
  template <Player P, class F>
  void callWithDropMove(Position to, Ptype ptype, F& f) {
    const DropUndo u = applyDropMove<P>(to, ptype);
    const int idx = playerToIndex(P);
    if (ptype == PAWN) position_.pawnMask[idx].set(to.x());
    position_.turn_ = alt(P);
    f(to);
    position_.turn_ = P;
    if (ptype == PAWN) position_.pawnMask[idx].clear(to.x());
    revertDropMove<P>(to, ptype, u);
  }
  template <Player P, class F>
  void callWithSimpleMove(Position from, Position to, int promoteMask, F& f) {
    const SimpleUndo u = applySimpleMove<P>(from, to, promoteMask);
    const int idx = playerToIndex(P);
    const bool pawnPromoted = promoteMask != 0 && PieceNumber::isPawn(u.num);
    if (pawnPromoted) position_.pawnMask[idx].clear(from.x());
    position_.turn_ = alt(P);
    f(to);
    position_.turn_ = P;
    if (pawnPromoted) position_.pawnMask[idx].set(from.x());
    revertSimpleMove<P>(from, to, u);
  }
  template <Player P, class F>
  void callWithCaptureMove(Position from, Position to, Piece captured, int promoteMask, F& f) {
    const CaptureUndo u = applyCaptureMove<P>(from, to, captured, promoteMask);
    const int idx = playerToIndex(P);
    position_.turn_ = alt(P);
    const bool pawnCaptured = (static_cast<int>(captured.ptypeO()) & 15) == PAWN;
    if (pawnCaptured) position_.pawnMask[1 - idx].clear(to.x());
    const bool pawnPromoted = promoteMask != 0 && PieceNumber::isPawn(u.num);
    if (pawnPromoted) position_.pawnMask[idx].clear(from.x());
    f(to);
    if (pawnCaptured) position_.pawnMask[1 - idx].set(to.x());
    if (pawnPromoted) position_.pawnMask[idx].set(from.x());
    position_.turn_ = P;
    revertCaptureMove<P>(from, to, captured, u);
  }
  // Dispatch of a move of P by kind, as makeMove does (no pass).
  template <Player P, class F>
  void callWithMove(Move m, F& f) {
    const Position from = m.from(), to = m.to();
    if (from.isPieceStand())
      callWithDropMove<P>(to, m.ptype(), f);
    else if (position_.board[to.index()] == PIECE_EMPTY)
      callWithSimpleMove<P>(from, to, m.promoteMask(), f);
    else
      callWithCaptureMove<P>(from, to, position_.board[to.index()], m.promoteMask(), f);
  }

 private:
  void initEffects();
  void markArrivedPiece(int num, Position to);
  // The tracking fields shared by the three undo records.
  template <class Undo>
  void saveTracking(Undo& u) const;
  template <class Undo>
  void restoreTracking(const Undo& u);
  template <Player R>
  void refreshKingLine(Position s);
  template <Player R>
  void refreshKingLines(Position from, Position to);
  void clearKingLines(Player king);
  friend class EffectTable;
};

// SimpleState text, nine rows of pieces with their EffectSets, the pieces
// in hand.
std::ostream& operator<<(std::ostream& os, const NumEffectState& s);

}  // namespace kiv::state

#endif
