/*
 * Classifies checking moves and finds moves that cover an own piece attacked by the piece the
 * opponent just moved. checkKind() combines the moved piece's direct effect on the king with the
 * line opened by leaving the origin, which isOpenCheck() decides. ImmediateAddSupport tests the
 * squares that the opponent's piece attacks. Both groups scale their number by eight and add the
 * context bucket.
 */
#include "rating/check_features.h"

#include <string>

namespace kiv::rating {

namespace {
const char* const checkNames[4] = {"Di", "DO", "OC", "Bo"};
}

Check::Check(int k) : Feature(checkNames[k]), kind(k) {}

bool Check::isOpenCheck(const NumEffectState& state, Move move) {
  if (move.isDrop()) return false;
  const Player mover = move.player();
  const Position from = move.from(), king = state.kingSquare(alt(mover));
  if (!king.isOnBoard()) return false;
  // The low eight bits of this word stand for pieces 32 to 39, the ones with long effects.
  const uint32_t myLong = state.piecesOnBoardOf(mover).getWord(1) & 0xff;
  if ((state.effectSetAt(from).longMarks() & myLong) == 0) return false;
  // The moving piece must itself be what stands between a long piece and the opponent king.
  if (!state.pinOrOpenOf(alt(mover)).test(state.pieceAt(from).number())) return false;
  // Moving along the line to the king keeps it blocked: with the king on (5,1), going from (5,5)
  // to (5,4) leaves the unit step unchanged, so nothing is opened.
  return unitStepOf(from, king) != unitStepOf(move.to(), king);
}

int Check::checkKind(const NumEffectState& state, Move move) {
  const Player mover = move.player();
  const Position king = state.kingSquare(alt(mover));
  if (!king.isOnBoard()) return -1;
  const bool direct = hasEffectFrom(state, move.ptypeO(), move.to(), king);
  const bool open = isOpenCheck(state, move);
  // Kinds: 0 direct, 1 direct with a long piece of the mover behind the origin square, 2 only
  // opened, 3 both direct and opened. Drops return before the origin is looked at, as they have
  // none.
  if (!direct) return open ? 2 : -1;
  if (open) return 3;
  if (move.isDrop()) return 0;
  return (state.effectsOf(mover, move.from()).getWord(1) & 0xff) != 0 ? 1 : 0;
}

bool Check::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  return checkKind(state, move) == kind;
}

int CheckGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  const int kind = Check::checkKind(state, move);
  return kind < 0 ? -1 : 8 * kind + context.bucket();
}

// ------------------------------------------------------------------ support
ImmediateAddSupport::ImmediateAddSupport(int p, int last)
    : Feature(std::string(csaName(static_cast<Ptype>(p))) + ":" + csaName(static_cast<Ptype>(last))),
      ptype(p),
      lastPtype(last) {}

void ImmediateAddSupport::SupportTest::operator()(Position square) const {
  // The walk does not stop early, so testing found first spares the remaining squares the effect
  // lookup.
  if (!found && state.pieceAt(square).isOwnerOf(state.turn()) &&
      hasEffectFrom(state, move.ptypeO(), move.to(), square))
    found = true;
}

int ImmediateAddSupport::index(const NumEffectState& state, Move move, const RatingContext& context) {
  const Move last = context.lastMove(1);
  // Capturing the piece just moved removes the attacker, so it does not count as adding support.
  if (last.to().isPieceStand() || move.to() == last.to()) return -1;
  const Piece q = state.pieceAt(last.to());
  if (!q.isPiece()) return -1;
  const Player mover = state.turn();
  bool found = false;
  // For a piece numbered 32 or above this goes through the mover's attacked pieces and asks the
  // effect sets whether q is among the attackers, instead of walking its lines square by square.
  if (q.number() >= 32) {
    PieceMask candidates = state.piecesOnBoardOf(mover) & state.effectedMaskOf(alt(mover));
    while (candidates.any() && !found) {
      const Piece c = state.pieceOf(candidates.takeOneBit());
      if (state.effectSetAt(c.square()).test(q.number()) && hasEffectFrom(state, move.ptypeO(), move.to(), c.square()))
        found = true;
    }
  } else {
    forEachEffectOfPiece(state, q, SupportTest{found, state, move});
  }
  // Types run from 2 to 15, fourteen values each: mover type 3 and last type 5 give 1 * 14 + 3 =
  // 17, which the group turns into 136 plus the bucket.
  return found ? (move.ptype() - 2) * 14 + (last.ptype() - 2) : -1;
}

bool ImmediateAddSupport::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  const Move last = context.lastMove(1);
  if (move.ptype() != ptype || last.to().isPieceStand() || last.ptype() != lastPtype || move.to() == last.to())
    return false;
  const Piece q = state.pieceAt(last.to());
  if (!q.isPiece()) return false;
  bool found = false;
  forEachEffectOfPiece(state, q, SupportTest{found, state, move});
  return found;
}

ImmediateAddSupportGroup::ImmediateAddSupportGroup() : TopGroup("ImmediateAddSupport") {
  // Mover type outermost, bucket innermost: this order has to stay in step with index() and
  // matchingFeature().
  for (int p = PPAWN; p <= ROOK; ++p)
    for (int last = PPAWN; last <= ROOK; ++last)
      for (int c = 0; c < 8; ++c) push_back(new ImmediateAddSupport(p, last));
}

int ImmediateAddSupportGroup::matchingFeature(const NumEffectState& state, Move move,
                                              const RatingContext& context) const {
  const int i = ImmediateAddSupport::index(state, move, context);
  return i < 0 ? i : i * 8 + context.bucket();
}

}  // namespace kiv::rating
