/*
 * Looks for a mate in one without playing a move, from the neighbour info around the king and the
 * effect sets of the board. search tries board moves to squares next to the king, then knight
 * checks, then drops, and stops at the first hit. Lookup tables reject most pieces and directions
 * cheaply; the remaining tests ask whether the moved or dropped piece would take away cover that a
 * neighbouring square depends on. The output move is written only on success.
 */
#include "checkmate/one_move_mate.h"

#include "checkmate/one_move_mate_table.h"
#include "core/tables.h"
#include "move_generator/pin_rule.h"

namespace kiv::checkmate {

namespace {

// The offset is subtracted, so d is the direction from the neighbour to the king as P sees it: d =
// U gives the square in front of the king on P's side.
template <Player P>
inline Position neighbour(Position king, int d) {
  return king - directionOffset<P>(static_cast<Direction>(d));
}
inline Offset step(Position a, Position b) { return unitStepOf(a, b); }
// a lies strictly between b and c on one line.
inline bool between(Position a, Position b, Position c) {
  // The unit steps from a to b and from a to c cancel when the two lie on opposite sides, as (1,
  // 0) and (-1, 0) do. A zero step is ruled out first, or two zero steps would pass as well.
  const Offset sb = step(a, b), sc = step(a, c);
  return !sb.zero() && !sc.zero() && (sb + sc).zero();
}
// The long pieces (bit k for piece 32 + k) of `owner` that reach sq along a line.
template <Player Owner>
inline uint32_t longReaching(const state::NumEffectState& s, Position sq) {
  return s.effectSetAt(sq).longMarks() & s.piecesOnBoardOf<Owner>().getWord(1);
}
// Some long piece in `longs` sees `sq` between itself and `target`.
inline bool anyBetween(const state::NumEffectState& s, uint32_t longs, Position sq, Position target) {
  for (; longs; longs &= longs - 1)
    if (between(sq, s.pieceOf(PieceNumber::LANCE_MIN + __builtin_ctz(longs)).square(), target)) return true;
  return false;
}
// P's piece on `from` may go to `to` without uncovering P's king.
template <Player P>
inline bool pinSafe(const state::NumEffectState& s, Piece piece, Position to) {
  return move_generator::keepsPinLine<P>(s, piece.square(), to);
}
// Empty or an attacker's piece (for attacker P).
template <Player P>
inline bool emptyOrAttacker(Piece w) {
  return w.isEmpty() || w.isOwnerOf(P);
}

}  // namespace

template <Player P>
bool OneMoveMate::tryBoardMove(const State& state, Position king, KingNeighbourInfo info, int d, Position target,
                               Piece mover, Move& out) {
  const Position from = mover.square();
  // If a defender's long piece stands behind the mover on the line to target, leaving from opens
  // that line and the mover could be captured on arrival.
  if (anyBetween(state, longReaching<alt(P)>(state, from), from, target)) return false;
  const Ptype t = mover.ptype();
  const OneMoveMateDropTable& table = oneMoveMateDropTable();
  // Bit 8 lies beyond the eight neighbours, so a table entry with that bit set is turned down
  // whatever the liberties are.
  const unsigned escapes = info.liberties() | 0x100u;
  Ptype candidates[2];
  int count = 0;
  // Promotion is open when the move starts or ends in the zone. A promoted pawn, bishop or rook
  // keeps its old moves, so only the promoted form is tried; lance, knight and silver lose some,
  // so both forms are. A silver entering the zone yields two candidates, promoted first.
  if (isBasic(t) && canPromote(t) && (from.inPromotionZone<P>() || target.inPromotionZone<P>())) {
    candidates[count++] = promote(t);
    if (t == LANCE || t == KNIGHT || t == SILVER) candidates[count++] = t;
  } else {
    candidates[count++] = t;
  }
  for (int i = 0; i < count; ++i) {
    // A liberty that the piece would not cover from its new square is an escape, so this form
    // cannot mate.
    if (table.uncoveredNeighbours[candidates[i]][d] & escapes) continue;
    if (testBoardMove<P>(state, king, info, d, target, mover, candidates[i], out)) return true;
  }
  return false;
}

// Tests what the table cannot see: squares P covers now but may lose once the mover has left from
// and stands on target. It expects the liberties to have been checked by tryBoardMove.
template <Player P>
bool OneMoveMate::testBoardMove(const State& state, Position king, KingNeighbourInfo info, int d, Position target,
                                Piece mover, Ptype after, Move& out) {
  const Position from = mover.square();
  const int num = mover.number();
  if (after == PROOK && target.x() != king.x() && target.y() != king.y()) {
    // A dragon stepping diagonally next to the king: a piece beside it on
    // the king's file or rank stops its line to the far neighbour, and a
    // defender piece it pinned there may capture it.
    const Offset file(0, target.y() - king.y()), rank(target.x() - king.x(), 0);
    // For the first call target is king + file + rank, a is king + file, beyond is king + file -
    // rank and far is king + 2 file. A piece on a stops the dragon's line to beyond, so beyond
    // needs cover from a piece other than the mover.
    auto blocked = [&](Position a, Position beyond, Position far) {
      if (state.pieceAt(a).isEmpty()) return false;
      if (emptyOrAttacker<P>(state.pieceAt(beyond)) && beyond.isOnBoard()) {
        const int c = state.countEffect<P>(beyond);
        if (c == 0 || (c == 1 && state.effectSetAt(beyond).test(num))) return true;
      }
      return from == far && state.pieceAt(a).isPiece() && state.effectSetAt(target).test(state.pieceAt(a).number());
    };
    const Position a = king + file, e = king + rank;
    if (blocked(a, a - rank, a + file)) return false;
    if (blocked(e, e - file, e + rank)) return false;
  }
  const OneMoveMateDropTable& table = oneMoveMateDropTable();
  // The mover is left out, since its own lines from the old square are gone anyway; the other long
  // pieces reaching target may be cut by its arrival.
  const uint32_t attackerLongsAtTarget = longReaching<P>(state, target) & ~(num >= PieceNumber::LANCE_MIN ? 1u << (num - PieceNumber::LANCE_MIN) : 0u);
  for (unsigned m = table.uncoveredNeighbours[after][d] & info.openSquares(); m; m &= m - 1) {
    const Position y = neighbour<P>(king, __builtin_ctz(m));
    const EffectSet ey = state.effectSetAt(y);
    // Counts the cover of y that survives the move. If y is covered by the mover and by a lance
    // whose line runs through target, c starts at 2 - 1 = 1, the cut line brings it to 0, and the
    // king could step there.
    int c = ey.countEffect<P>() - (ey.test(num) ? 1 : 0);
    if (c <= 0) return false;
    for (uint32_t longs = attackerLongsAtTarget & ey.longMarks(); longs; longs &= longs - 1)
      if (between(target, state.pieceOf(PieceNumber::LANCE_MIN + __builtin_ctz(longs)).square(), y) && --c == 0) return false;
  }
  if (!pinSafe<P>(state, mover, target)) return false;
  const Piece captured = state.pieceAt(target);
  out = Move(from, target, after, captured.isPiece() ? captured.ptype() : PTYPE_EMPTY, after != mover.ptype(), P);
  return true;
}

// Tells whether a knight on square would cut a forward line of a lance or rook that the king's
// neighbours need. From a knight's checking square, the next three squares ahead are the king's
// neighbours on that file.
template <Player P>
bool OneMoveMate::knightCutsFileCover(const State& state, Position square) {
  const uint32_t longs = longReaching<P>(state, square);
  bool line = (longs & 0xfu) != 0;
  for (uint32_t rooks = longs & 0xc0u; rooks && !line; rooks &= rooks - 1) {
    const Position r = state.pieceOf(PieceNumber::LANCE_MIN + __builtin_ctz(rooks)).square();
    // A rook counts only when it looks forward through square; lances reach no other way, so they
    // need no such test.
    line = longDirectionOf(r, square) == (P == BLACK ? LONG_U : LONG_D);
  }
  if (!line) return false;
  const Offset f = directionOffset<P>(U);
  Position q = square;
  for (int i = 0; i < 3; ++i) {
    q += f;
    const Piece w = state.pieceAt(q);
    // The line gives the king's side nothing to lose past the board edge or a defender's piece.
    if (w.isEdge() || w.isOwnerOf(alt(P))) return false;
    // A cover of 1 is the line itself, so the knight would open this square. P's own piece on the
    // way is treated as a cut too, without looking at its cover.
    if (state.countEffect<P>(q) == 1 || w.isOwnerOf(P)) return true;
  }
  return false;
}

// The same question for a bishop line that passes square just before reaching the neighbour in
// front of the king.
template <Player P>
bool OneMoveMate::knightCutsDiagonalCover(const State& state, Position square, Position king,
                                          KingNeighbourInfo info) {
  if (!((info.openSquares() >> U) & 1)) return false;
  const Position n = neighbour<P>(king, U);
  const uint32_t bishops = longReaching<P>(state, n) & 0x30u;
  if (bishops == 0) return false;
  const bool single = state.countEffect<P>(n) == 1;
  for (uint32_t b = bishops; b; b &= b - 1) {
    const Offset s = step(n, state.pieceOf(PieceNumber::LANCE_MIN + __builtin_ctz(b)).square());
    if (n + s != square) continue;
    if (single) return true;
    // With n covered twice, the line may still matter one step further on: if n is empty it runs
    // to a square beside the king, which escapes when this is its only cover.
    const Position beyond = n - s;
    if (state.pieceAt(n).isEmpty() && emptyOrAttacker<P>(state.pieceAt(beyond)) && beyond.isOnBoard() &&
        state.countEffect<P>(beyond) == 1)
      return true;
  }
  return false;
}

template <Player P>
bool OneMoveMate::knightOn(const State& state, Position king, Position square, KingNeighbourInfo info,
                           bool withDrop, Move& out) {
  (void)king;
  if (!square.isOnBoard()) return false;
  const Piece w = state.pieceAt(square);
  // A knight that can be captured does not mate, so the square must be free of defender effect.
  if (!w.canMoveOn<P>() || state.hasEffectAt<alt(P)>(square)) return false;
  if (knightCutsFileCover<P>(state, square) || knightCutsDiagonalCover<P>(state, square, king, info)) return false;
  for (uint32_t knights = (state.effectSetAt(square) & state.piecesOnBoardOf<P>()).getWord(0) & PieceNumber::KNIGHT_BITS; knights;
       knights &= knights - 1) {
    const Piece k = state.pieceOf(__builtin_ctz(knights));
    // Only an unpromoted knight has the jump, and the move keeps it unpromoted, since a promoted
    // one would give no check from there.
    if (k.isPromoted() || !pinSafe<P>(state, k, square)) continue;
    out = Move(k.square(), square, KNIGHT, w.isPiece() ? w.ptype() : PTYPE_EMPTY, false, P);
    return true;
  }
  // Dropping comes after the board knights and needs an empty square, while a board knight may
  // also capture.
  if (withDrop && w.isEmpty()) {
    out = Move(square, KNIGHT, P);
    return true;
  }
  return false;
}

template <Player P>
bool OneMoveMate::tryKnightMoveOrDrop(const State& state, Position king, Position square, KingNeighbourInfo info,
                                      Move& out) {
  return knightOn<P>(state, king, square, info, true, out);
}
template <Player P>
bool OneMoveMate::tryKnightMove(const State& state, Position king, Position square, KingNeighbourInfo info,
                                Move& out) {
  return knightOn<P>(state, king, square, info, false, out);
}

template <Player P>
bool OneMoveMate::tryKnightChecks(const State& state, Position king, KingNeighbourInfo info, Move& out) {
  // A knight checking from its jump covers none of the king's neighbours, so one liberty is enough
  // to rule out mate.
  if (info.liberties() != 0) return false;
  const bool inHand = state.hasPieceOnStand<P>(KNIGHT);
  for (Direction jump : {UUR, UUL}) {
    // The jump is subtracted from the king's square to find where the knight must land to attack
    // it.
    const Position q = king - directionOffset<P>(jump);
    if (knightOn<P>(state, king, q, info, inHand, out)) return true;
  }
  return false;
}

template <Player P>
bool OneMoveMate::tryDrops(const State& state, Position king, KingNeighbourInfo info, Move& out) {
  const OneMoveMateDropTable& table = oneMoveMateDropTable();
  PieceMask candidates = state.standMask<P>() & table.dropPieceMask[info.uint32Value() & 0xffff];
  const unsigned escapes = info.liberties(), targets = info.dropTargets();
  while (candidates.any()) {
    const Ptype t = PieceNumberPtypeTable[candidates.lowestNumber()];
    for (unsigned ks = table.dropDirections[escapes][t] & targets; ks; ks &= ks - 1) {
      const int k = __builtin_ctz(ks);
      const Position z = neighbour<P>(king, k);
      // A drop leaves existing cover in place except where it cuts a line, so only open squares
      // picked by the table are looked at again.
      const unsigned r = table.dropLineNeighbours[t][k] & info.openSquares();
      const uint32_t longs = longReaching<P>(state, z);
      bool cuts = false;
      if (r != 0 && longs != 0) {
        for (unsigned ms = r; ms && !cuts; ms &= ms - 1) {
          const Position y = neighbour<P>(king, __builtin_ctz(ms));
          // A drop on z can cut only one line to y, because of the pieces lined up behind z just
          // the nearest reaches through. Two covers therefore leave one standing.
          if (state.countEffect<P>(y) > 1) continue;
          const uint32_t both = longs & state.effectSetAt(y).longMarks();
          if (both && between(z, state.pieceOf(PieceNumber::LANCE_MIN + __builtin_ctz(both)).square(), y)) cuts = true;
        }
      }
      if (!cuts) {
        out = Move(z, t, P);
        return true;
      }
    }
    // Clears the whole type, not just one piece: three golds in hand are tried once.
    for (int n = ptypeTable.numberBegin[t]; n < ptypeTable.numberEnd[t]; ++n) candidates.reset(n);
  }
  return false;
}

template <Player P>
bool OneMoveMate::search(const State& state, KingNeighbourInfo info, Position king, Move& out) {
  // The tests below do not ask whether a move answers a check on P's own king, so such positions
  // are refused here.
  if (!king.isOnBoard() || state.inCheck(P)) return false;
  const PieceMask movers = state.piecesOnBoardOf<P>();
  for (unsigned ds = info.moveTargets(); ds; ds &= ds - 1) {
    const int d = __builtin_ctz(ds);
    const Position x = neighbour<P>(king, d);
    PieceMask attackers = state.effectSetAt(x) & movers;
    // P's king may not give check, so it is taken out of the movers.
    attackers.reset(state::SimpleState::kingNumber(P));
    while (attackers.any())
      if (tryBoardMove<P>(state, king, info, d, x, state.pieceOf(attackers.takeOneBit()), out)) return true;
  }
  if (tryKnightChecks<P>(state, king, info, out)) return true;
  return tryDrops<P>(state, king, info, out);
}

template <Player P>
bool OneMoveMate::findMate(const State& state, Move& out) {
  const Position king = state.kingSquare<alt(P)>();
  if (!king.isOnBoard()) return false;
  return search<P>(state, state.kingNeighbourInfo(alt(P)), king, out);
}
template <Player P>
bool OneMoveMate::hasMate(const State& state) {
  Move discarded;
  return findMate<P>(state, discarded);
}
bool OneMoveMate::hasMate(Player attacker, const State& state) {
  return attacker == WHITE ? hasMate<WHITE>(state) : hasMate<BLACK>(state);
}
bool OneMoveMate::findMate(Player attacker, const State& state, Move& out) {
  return attacker == WHITE ? findMate<WHITE>(state, out) : findMate<BLACK>(state, out);
}

#define KIV_ONE_MOVE_MATE_INSTANCES(P)                                                                         \
  template bool OneMoveMate::hasMate<P>(const State&);                                                         \
  template bool OneMoveMate::findMate<P>(const State&, Move&);                                                 \
  template bool OneMoveMate::search<P>(const State&, KingNeighbourInfo, Position, Move&);                      \
  template bool OneMoveMate::tryBoardMove<P>(const State&, Position, KingNeighbourInfo, int, Position, Piece,  \
                                             Move&);                                                           \
  template bool OneMoveMate::testBoardMove<P>(const State&, Position, KingNeighbourInfo, int, Position, Piece, \
                                              Ptype, Move&);                                                   \
  template bool OneMoveMate::tryKnightChecks<P>(const State&, Position, KingNeighbourInfo, Move&);             \
  template bool OneMoveMate::tryKnightMoveOrDrop<P>(const State&, Position, Position, KingNeighbourInfo, Move&); \
  template bool OneMoveMate::tryKnightMove<P>(const State&, Position, Position, KingNeighbourInfo, Move&);     \
  template bool OneMoveMate::knightCutsFileCover<P>(const State&, Position);                                   \
  template bool OneMoveMate::knightCutsDiagonalCover<P>(const State&, Position, Position, KingNeighbourInfo);
KIV_ONE_MOVE_MATE_INSTANCES(BLACK)
KIV_ONE_MOVE_MATE_INSTANCES(WHITE)
#undef KIV_ONE_MOVE_MATE_INSTANCES

}  // namespace kiv::checkmate
