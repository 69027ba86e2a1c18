// The move generators of the quiescence search, one set per side to move:
// each lists a small tactical selection (captures of one kind, escapes,
// holdable promotions, attacks on particular pieces, safe moves) judged by
// the effect balance on the destination. They append to the caller's list
// without ever passing its capacity, and they do not test whether a move
// leaves the mover's own king attacked: the search refutes such a move in
// the child node.
#ifndef KIV_SEARCH_QUIESCENCE_GENERATOR_H
#define KIV_SEARCH_QUIESCENCE_GENERATOR_H

#include "container/move_vector.h"
#include "container/piece_vector.h"
#include "core/basic_type.h"
#include "effect/effect_query.h"
#include "state/num_effect_state.h"

namespace kiv::search {

// Appends while the list has room; a full list drops the move.
inline void pushBounded(MoveVector& out, Move m) {
  if (!out.full()) out.push_back(m);
}
inline void appendBounded(MoveVector& out, const MoveVector& in) {
  for (Move m : in) pushBounded(out, m);
}

// The store action of the generators of other areas, bounded likewise.
class PushBounded {
  MoveVector& out;

 public:
  explicit PushBounded(MoveVector& v) : out(v) {}
  void store(Move m) { pushBounded(out, m); }
  void operator()(Move m) { pushBounded(out, m); }
  MoveVector& vector() { return out; }
};

namespace quiescence {
// Piece value of a type, pawn 128.
int pieceValue(Ptype t);
// Whether a piece of type o on `from` attacks `target` on the current board
// (a step, or a line whose squares between are empty).
bool attacksSquare(const state::NumEffectState& state, PtypeO o, Position from, Position target);
// Whether a piece of type o on `from` reaches the 3x3 block around `king`.
bool reachesKingArea(const state::NumEffectState& state, PtypeO o, Position from, Position king);
// The piece numbers of one kind (promoted or not), as a mask.
PieceMask kindMask(Ptype t);
}  // namespace quiescence

template <Player P>
class QuiescenceGenerator {
  using State = state::NumEffectState;
  static constexpr Player O = alt(P);

 public:
  // ------------------------------------------------ captures and escapes
  template <Ptype T>
  static void capture(const State& state, MoveVector& moves) {
    captureKind(state, moves, T, PIECE_EMPTY);
  }
  template <Ptype T>
  static void captureExcept(const State& state, MoveVector& moves, Piece except) {
    captureKind(state, moves, T, except);
  }
  static void captureKind(const State& state, MoveVector& moves, Ptype kind, Piece except);
  static void generateEscapes(const State& state, MoveVector& moves);
  static bool generateCheckEscapes(const State& state, MoveVector& moves, bool checkerBacked);

  // ------------------------------------ promotions, drops and safe moves
  static void generatePromotions(const State& state, PieceMask pins, MoveVector& moves);
  static void generateMajorDrops(const State& state, MoveVector& moves);
  static void generateSafeBishopAdvances(const State& state, MoveVector& moves);
  static void generateKingMoves(const State& state, MoveVector& moves);
  static void generateSafePieceMoves(const State& state, Piece piece, MoveVector& moves);
  static bool hasSafeMove(const State& state, Piece piece, MoveVector& moves);
  static void generatePawnAttacksOnGolds(const State& state, PieceMask pins, MoveVector& moves);
  static void generatePawnAttacksOnSilvers(const State& state, PieceMask pins, MoveVector& moves);
  static void generatePawnAttacksOnKnights(const State& state, PieceMask pins, MoveVector& moves);
  static void generateKnightAttack(const State& state, PieceMask pins, Position k, bool knightInHand,
                                   MoveVector& moves);

  // ------------------------------------ attacks on the king and long pieces
  static void generateAddEffectMoves(const State& state, PieceMask pins, bool noLiberty,
                                     const effect::SendOffSquareVector& sendoffs, MoveVector& moves);
  static void generateAttacksOnKingNeighbours(const State& state, PieceMask pins, MoveVector& moves, bool noLiberty);
  static void generateKingNeighbourAttacks(const State& state, PieceMask pins, MoveVector& moves);
  static void generateAlignedAttacks(const State& state, PieceMask pins, MoveVector& moves);
  static void generateAttacksOnLongPieces(const State& state, PieceMask pins, MoveVector& moves);

  // ------------------------------------------------------------ defence
  static void generateDefenseOf(const State& state, Piece target, MoveVector& moves, bool supportOnly);
  static void generateDefenseOfMinorPieces(const State& state, MoveVector& moves);
  // The threat defence after O's lastMove, given the pieces the moved piece
  // threatens as the evaluation ranks them.
  static void generateThreatDefense(const State& state, Move lastMove, const PieceVector& threatened,
                                    MoveVector& moves);
  static void generateBreakThreatmate(const State& state, Move threatmate, PieceMask pins, MoveVector& moves);

  // ------------------------------------------------------------ helpers
  static int relativeRank(Position s) { return P == BLACK ? s.y() : 10 - s.y(); }
  static bool inZone(Position s) { return relativeRank(s) <= 3; }
  static bool inOwnCamp(Position s) { return relativeRank(s) >= 7; }
  static Offset forward() { return directionOffset<P>(U); }
  static Offset back() { return directionOffset<P>(D); }
  static int own(const State& s, Position sq) { return s.countEffect(P, sq); }
  static int opp(const State& s, Position sq) { return s.countEffect(O, sq); }
  static int effectiveOpp(const State& s, Position sq, PieceMask pins) {
    return s.countEffect(O, sq) - (s.effectSetAt(sq) & pins & s.piecesOnBoardOf(O)).countBit();
  }
  static int withBacking(const State& s, Position sq, int ownCount, int oppCount) {
    return ownCount <= oppCount ? ownCount + effect::countBackingAttackers(s, sq, P) : ownCount;
  }
  // A pawn, bishop or rook move that could promote and does not.
  static bool redundantNonPromotion(Move m) {
    if (m.isDrop() || m.isPromotion()) return false;
    const Ptype t = m.ptype();
    return (t == PAWN || t == BISHOP || t == ROOK) && (inZone(m.from()) || inZone(m.to()));
  }
  static bool pawnInFront(const State& s, Position d) {
    const Piece p = s.pieceAt(d + forward());
    return p.isOwnerOf(O) && p.ptype() == PAWN;
  }
  static bool canDropPawnOn(const State& s, Position sq) {
    return s.hasPieceOnStand(P, PAWN) && !s.isPawnMaskSet(P, sq.x()) && relativeRank(sq) >= 2;
  }
  static void knightAttacksFrom(const State& state, PieceMask pins, Position b2, bool knightInHand,
                                MoveVector& moves);
  static bool isDiscovered(const State& s, Move m, Position target);
  static Move drop(Position to, Ptype t);
  static Move quiet(Position from, Position to, Ptype t);
};

extern template class QuiescenceGenerator<BLACK>;
extern template class QuiescenceGenerator<WHITE>;

}  // namespace kiv::search

#endif
