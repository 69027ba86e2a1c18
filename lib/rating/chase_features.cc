/*
 * Computes features for chasing the piece just moved, for quiet rook and bishop promotions, and
 * for threatening mate. Chase and Karanari have groups that work out an index directly from the
 * move, so the push order in the group constructors has to follow that numbering. Threatmate has
 * no index and instead asks the one-move mate search about the position after the move.
 */
#include "rating/chase_features.h"

#include <cstdlib>
#include <string>

#include "checkmate/one_move_mate.h"
#include "core/tables.h"
#include "effect_tables/reach_table.h"

namespace kiv::rating {

// ------------------------------------------------------------------ chase
namespace {
const char* kindName(int kind) { return kind == 0 ? "c" : kind == 1 ? "d" : "e"; }
}  // namespace

Chase::Chase(Ptype m, Ptype t, bool drop, int kind)
    : Feature(std::string(csaName(m)) + (drop ? "d" : "m") + ">" + csaName(t) + kindName(kind)),
      moverPtype(m),
      targetPtype(t),
      isDrop(drop),
      lastMoveKind(kind) {}

// The first case that applies wins, so a capture is 0 wherever it came from. The drop test has to
// precede the last line because a drop has no origin square on the board.
int Chase::lastMoveKindOf(const NumEffectState& state, Move last) {
  if (last.isCapture()) return 0;
  if (last.isDrop()) return 1;
  return state.countEffect(state.turn(), last.from()) != 0 ? 2 : 3;
}

bool Chase::chases(const NumEffectState& state, Move move, Move last) {
  // Takes the type the piece has after the move, so a promoting move chases with its promoted
  // effects.
  return hasEffectFrom(state, move.ptypeO(), move.to(), last.to());
}

bool Chase::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  const Move last = context.lastMove(1);
  if (last.to().isPieceStand() || move.ptype() != moverPtype || last.ptype() != targetPtype ||
      move.isDrop() != isDrop)
    return false;
  const int kind = lastMoveKindOf(state, last);
  const bool kindOk = lastMoveKind == 3 ? kind >= 2 : kind == lastMoveKind;
  return kindOk && chases(state, move, last);
}

ChaseGroup::ChaseGroup() : TopGroup("Chase") {
  for (int k = 0; k < 4; ++k)
    for (int t = PPAWN; t <= ROOK; ++t)
      for (int m = PPAWN; m <= ROOK; ++m) {
        push_back(new Chase(static_cast<Ptype>(m), static_cast<Ptype>(t), false, k));
        // Only the basic types, from KING up, get a second feature for drops. Each target thus
        // takes 6 + 8 * 2 = 22 places and each kind 14 * 22 = 308.
        if (m >= KING) push_back(new Chase(static_cast<Ptype>(m), static_cast<Ptype>(t), true, k));
      }
}

int ChaseGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  const Move last = context.lastMove(1);
  if (last.to().isPieceStand() || !Chase::chases(state, move, last)) return -1;
  const int k = Chase::lastMoveKindOf(state, last), t = last.ptype(), m = move.ptype();
  // Promoted movers fill places 0 to 5, then each basic type takes two, the board move before the
  // drop. With k = 1, t = 3 and a king moving (m = 8) the index is 308 + 22 + 6 = 336.
  const int s = m < KING ? m - 2 : 2 * m - 10 + (move.isDrop() ? 1 : 0);
  return 308 * k + 22 * (t - 2) + s;
}

// ------------------------------------------------------------------ karanari
bool reachesKingBlock(const NumEffectState& state, PtypeO p, Position s, Position king) {
  if (!king.isOnBoard()) return false;
  const effect::ReachEntry& e = effect::reachTable().entry(p, s, king);
  if (e.direct) return true;
  if (e.longOffset.zero()) return false;
  const Position end = s + e.longOffset;
  if (!end.isOnBoard()) return false;
  const Offset step = unitStepOf(s, end);
  // Only the squares strictly between s and end must be empty; end itself may be occupied, since
  // an effect reaches the first piece on its line.
  for (Position q = s + step; q != end; q += step)
    if (!state.pieceAt(q).isEmpty()) return false;
  return true;
}

Karanari::Karanari(bool b, bool zone) : Feature(b ? "Bishop" : "Rook"), bishop(b), inZone(zone) {}

namespace {
bool kingNextTo(const NumEffectState& state, Player p, Position square) {
  const Position k = state.kingSquare(p);
  if (!k.isOnBoard()) return false;
  const int dx = std::abs(k.x() - square.x()), dy = std::abs(k.y() - square.y());
  // The last test excludes the king's own square, where both distances are zero.
  return dx <= 1 && dy <= 1 && (dx | dy) != 0;
}
}  // namespace

int Karanari::index(const NumEffectState& state, Move move) {
  // The move carries the type after promotion, so PROOK and PBISHOP here mean a rook or bishop
  // promoting with this move.
  if (!move.isPromotion() || move.isCapture() || (move.ptype() != PROOK && move.ptype() != PBISHOP)) return -1;
  const Player mover = move.player();
  if (!move.from().canPromote(mover)) return -1;
  const Position king = state.kingSquare(alt(mover));
  // Drops moves that newly gain reach to the block around the king. A piece that already had it,
  // or lacks it afterwards too, goes on.
  if (!reachesKingBlock(state, move.oldPtypeO(), move.from(), king) &&
      reachesKingBlock(state, move.ptypeO(), move.to(), king))
    return -1;
  const bool isBishop = move.ptype() == PBISHOP;
  // The order is rook inside the zone, rook outside, bishop inside, bishop outside, as
  // KaranariGroup pushes them. A bishop landing outside the zone beside its own king gets no
  // index.
  if (move.to().canPromote(mover)) return isBishop ? 2 : 0;
  if (!isBishop) return 1;
  return kingNextTo(state, mover, move.to()) ? -1 : 3;
}

bool Karanari::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  const int i = index(state, move);
  if (i < 0 || (i >= 2) != bishop) return false;
  if (inZone) return move.to().canPromote(move.player());
  return bishop ? !kingNextTo(state, move.player(), move.to()) : true;
}

KaranariGroup::KaranariGroup() : AllGroup("Karanari") {
  push_back(new Karanari(false, true));
  push_back(new Karanari(false, false));
  push_back(new Karanari(true, true));
  push_back(new Karanari(true, false));
}

int KaranariGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext&) const {
  return Karanari::index(state, move);
}

// ------------------------------------------------------------------ threatmate
bool Threatmate::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  const Player mover = state.turn();
  // A pass leaves the board as it is, so the mate search runs on the given position without a
  // copy.
  if (move.isPass()) {
    if (state.hasEffectAt(mover, state.kingSquare(alt(mover))) || state.inCheck(mover)) return false;
    return checkmate::OneMoveMate::hasMate(mover, state);
  }
  NumEffectState after(state);
  after.makeMove(move);
  const Position opponentKing = after.kingSquare(alt(mover));
  // A move that gives check is no threatmate, because the search below supposes the opponent could
  // pass. The first test keeps a king that is off the board out of the effect lookup.
  if (!opponentKing.isPieceStand() && after.hasEffectAt(mover, opponentKing)) return false;
  // Also rejects a move that leaves the mover's own king attacked.
  if (after.inCheck(mover)) return false;
  return checkmate::OneMoveMate::hasMate(mover, after);
}

}  // namespace kiv::rating
