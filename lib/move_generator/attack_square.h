// The moves of P after which P has one more effect on a target square, or
// an effect that bears on it once the one piece in front is gone: steps
// and slides onto squares from which the piece attacks the target, drops
// next to it or on its lines, discovered attacks, captures of a single
// opponent piece in the way, and x-ray support of a piece that already
// attacks it. Never a move onto the target. Built with PushLegalMove (P
// must not be in check) and with PushMove.
#ifndef KIV_MOVE_GENERATOR_ATTACK_SQUARE_H
#define KIV_MOVE_GENERATOR_ATTACK_SQUARE_H

#include "move_generator/target_neighbour_mask.h"

namespace kiv::move_generator {

template <Player P, class Action>
class AttackSquare {
  using State = state::NumEffectState;

 public:
  // Nothing when target is not on the board.
  static void generate(const State& state, Position target, Action& action);

  // The leaf of the shared walk (TargetWalk).
  static constexpr bool KING_MOVES = true;
  template <Ptype PT>
  static void onLongPiece(const State& state, Position from, Position target, TargetNeighbourMask mask,
                          Action& action, int num) {
    if constexpr (isPromoted(PT))
      generatePromoted<PT>(state, from, target, mask, action);
    else
      generateUnpromoted<PT>(state, from, target, mask, action);
  }
  template <Ptype PT>
  static void onLineDrops(const State& state, Position target, TargetNeighbourMask mask, Action& action) {
    if constexpr (PT == LANCE)
      lineDrops(state, target, U, LANCE, action);
    else if constexpr (PT == BISHOP)
      for (Direction d : {UL, UR, DL, DR}) lineDrops(state, target, d, BISHOP, action);
    else
      for (Direction d : {U, L, R, D}) lineDrops(state, target, d, ROOK, action);
  }

 private:
  template <Ptype PT>
  static void generateUnpromoted(const State& state, Position from, Position target, TargetNeighbourMask mask,
                                 Action& action);
  template <Ptype PT>
  static void generatePromoted(const State& state, Position from, Position target, TargetNeighbourMask mask,
                               Action& action);
  // Walks from the target back to the long piece; returns the square of an
  // opponent piece to capture, or 0 (after opening the line when the one
  // piece in the way is P's).
  static Position lineWalk(const State& state, Position from, Position target, Action& action, int relation);
  // The squares from q towards the target are empty, or the first piece
  // met attacks the target; `passed` tells which.
  static bool lineUsable(const State& state, Position q, Position target, bool& passed);
  static void lineDrops(const State& state, Position target, Direction d, Ptype t, Action& action);
};

// The player dispatcher of the legality-filtering build.
void generateAttackSquare(Player player, const state::NumEffectState& state, Position target, PushMove& action);

template <Player P, class Action>
bool AttackSquare<P, Action>::lineUsable(const State& state, Position q, Position target, bool& passed) {
  passed = false;
  const Offset u = shortStepOf(q, target);
  for (Position s = q + u; s != target; s += u) {
    const Piece x = state.pieceAt(s);
    if (x.isEmpty()) continue;
    passed = true;
    return x.isPiece() && state.effectSetAt(target).test(x.number());
  }
  return true;
}

template <Player P, class Action>
void AttackSquare<P, Action>::lineDrops(const State& state, Position target, Direction d, Ptype t, Action& action) {
  const Offset away = -directionOffset<P>(d);
  Position q = target + away;
  for (; state.pieceAt(q).isEmpty(); q += away) attack_detail::drop<P>(action, q, t);
  const Piece x = state.pieceAt(q);
  if (!x.isPiece() || !state.effectSetAt(target).test(x.number())) return;
  for (q += away; state.pieceAt(q).isEmpty(); q += away) attack_detail::drop<P>(action, q, t);
}

template <Player P, class Action>
Position AttackSquare<P, Action>::lineWalk(const State& state, Position from, Position target, Action& action,
                                           int relation) {
  const Offset u(relation >> 1);
  const int num = state.pieceAt(from).number();
  const EffectSet atTarget = state.effectSetAt(target);
  Position x = target - u;
  while (state.pieceAt(x).isEmpty()) x -= u;
  if (x == from) return Position();
  Position blocker = x;
  if (atTarget.test(state.pieceAt(x).number())) {
    Position y = x - u;
    while (state.pieceAt(y).isEmpty()) y -= u;
    if (y == from) return state.pieceAt(x).owner() == P ? Position() : x;
    blocker = y;
  }
  if (!state.effectSetAt(blocker).test(num)) return Position();
  const Piece b = state.pieceAt(blocker);
  if (b.owner() != P) return blocker;
  attack_detail::lineOpening<P>(state, b, action, target,
                                relativeTables.longDirection[relativeIndex(from, target)] - LONG_DIRECTION_MIN);
  return Position();
}

template <Player P, class Action>
template <Ptype PT>
void AttackSquare<P, Action>::generateUnpromoted(const State& state, Position from, Position target,
                                                 TargetNeighbourMask mask, Action& action) {
  constexpr Ptype PROMOTED = promote(PT);
  const int r = attack_detail::relation<P, PT>(from, target);
  if (r & 1) return;
  const bool fromInZone = from.inPromotionZone<P>();
  if (r != 0) {
    const Position x = lineWalk(state, from, target, action, r);
    if (x.isPieceStand()) return;
    const Piece captured = state.pieceAt(x);
    if ((fromInZone || x.inPromotionZone<P>()) &&
        (PT != LANCE || x == TargetNeighbourMask::square<P>(target, U)))
      attack_detail::store<P>(action, from, x, captured, PROMOTED, true);
    attack_detail::store<P>(action, from, x, captured, PT, false);
    return;
  }
  PromotedNeighbourAttack<P, PT>::generate(state, from, target, mask, action);
  if constexpr (PT != LANCE) {
    const AttackSquareTable& table = attackSquareTable();
    const int index = attack_detail::tableIndex<P>(from, target);
    const int num = state.pieceAt(from).number();
    for (uint32_t bits = table.longMask[PT][index]; bits; bits &= bits - 1) {
      const int b = __builtin_ctz(bits) & 0xf;
      const Position q = attack_detail::fromTarget<P>(target, table.longOffset[PT][index][b]);
      if (!q.isOnBoard()) continue;
      const Piece w = state.pieceAt(q);
      bool passed;
      if (!w.canMoveOn<P>() || !state.effectSetAt(q).test(num) || !lineUsable(state, q, target, passed)) continue;
      if (fromInZone || q.inPromotionZone<P>()) attack_detail::store<P>(action, from, q, w, PROMOTED, true);
      attack_detail::store<P>(action, from, q, w, PT, false);
    }
  }
}

template <Player P, class Action>
template <Ptype PT>
void AttackSquare<P, Action>::generatePromoted(const State& state, Position from, Position target,
                                               TargetNeighbourMask mask, Action& action) {
  constexpr Ptype BASIC = unpromote(PT);
  const int r = attack_detail::relation<P, BASIC>(from, target);
  if (r & 1) return;
  const AttackSquareTable& table = attackSquareTable();
  const int index = attack_detail::tableIndex<P>(from, target);
  const int num = state.pieceAt(from).number();
  if (r != 0) {
    if constexpr (PT == PROOK)
      attack_detail::stepMoves<P>(state, from, target, mask.value() & table.shortMask[PROOK][index], PROOK, action);
    const Position x = lineWalk(state, from, target, action, r);
    if (!x.isPieceStand()) attack_detail::store<P>(action, from, x, state.pieceAt(x), PT, false);
    return;
  }
  for (uint32_t bits = mask.value() & table.shortMask[PT][index]; bits; bits &= bits - 1) {
    const Position to = TargetNeighbourMask::square<P>(target, __builtin_ctz(bits));
    if (state.effectSetAt(to).test(num)) attack_detail::store<P>(action, from, to, state.pieceAt(to), PT, false);
  }
  for (uint32_t bits = table.longMask[PT][index]; bits; bits &= bits - 1) {
    const int b = __builtin_ctz(bits) & 0xf;
    const Position q = attack_detail::fromTarget<P>(target, table.longOffset[PT][index][b]);
    if (!q.isOnBoard()) continue;
    const Piece w = state.pieceAt(q);
    bool passed;
    if (!w.canMoveOn<P>() || !state.effectSetAt(q).test(num) || !lineUsable(state, q, target, passed)) continue;
    attack_detail::store<P>(action, from, q, w, PT, false);
  }
  const uint32_t stepMask = PT == PBISHOP ? table.pbishopStepLineMask[index] : table.prookStepLineMask[index];
  const EffectSet atTarget = state.effectSetAt(target);
  for (uint32_t bits = stepMask; bits; bits &= bits - 1) {
    const int b = __builtin_ctz(bits) & 0xf;
    const int offset = PT == PBISHOP ? table.pbishopStepLineOffset[index][b] : table.prookStepLineOffset[index][b];
    const Position q1 = attack_detail::fromTarget<P>(target, offset);
    if (!q1.isOnBoard()) continue;
    bool passed;
    if (!lineUsable(state, q1, target, passed)) continue;
    const Offset away = unitStepOf(target, q1);
    // The next square is taken past an empty one, or past the first piece
    // on the line when that piece attacks the target.
    auto next = [&](Piece w) {
      if (w.isEmpty()) return true;
      if (passed || !w.isPiece() || !atTarget.test(w.number())) return false;
      passed = true;
      return true;
    };
    const Piece w1 = state.pieceAt(q1);
    if (w1.canMoveOn<P>()) attack_detail::store<P>(action, from, q1, w1, PT, false);
    if (!next(w1)) continue;
    const Position q2 = q1 + away;
    const Piece w2 = state.pieceAt(q2);
    if (w2.canMoveOn<P>()) attack_detail::store<P>(action, from, q2, w2, PT, false);
    if constexpr (PT == PROOK) {
      if (!next(w2)) continue;
      const Position q3 = q2 + away;
      const Piece w3 = state.pieceAt(q3);
      if (w3.canMoveOn<P>()) attack_detail::store<P>(action, from, q3, w3, PT, false);
    }
  }
}

template <Player P, class Action>
void AttackSquare<P, Action>::generate(const State& state, Position target, Action& action) {
  TargetWalk<P, AttackSquare>::generate(state, target, action);
}

// The moves of P that add an effect on an opponent piece pinned against
// the opponent's king by one of P's rooks, bishops or lances (promoted or
// not), one add-effect list per pinned piece, unfiltered.
template <Player P>
struct AttackPinned {
  static void generate(const state::NumEffectState& state, PushMove& action) {
    const Position king = state.kingSquare<alt(P)>();
    if (!king.isOnBoard()) return;
    struct Slot {
      int begin, end;
      Ptype line;
    };
    static constexpr Slot longSlots[] = {{38, 40, ROOK}, {36, 38, BISHOP}, {32, 36, LANCE}};
    for (const Slot& slot : longSlots)
      for (int n = slot.begin; n < slot.end; ++n) {
        const Piece w = state.pieceOf(n);
        if (!w.isOnBoard() || w.owner() != P) continue;
        const int r = ptypeTable.effect[ptypeOIndex(newPtypeO(P, slot.line))][relativeIndex(w.square(), king)];
        if (r == 0) continue;
        const Offset step(r >> 1);
        Position x = king - step;
        while (state.pieceAt(x).isEmpty()) x -= step;
        const Piece pinned = state.pieceAt(x);
        if (pinned.isOwnerOf(alt(P)) && state.effectSetAt(x).test(n))
          AttackSquare<P, PushMove>::generate(state, x, action);
      }
  }
};
void generateAttackPinned(Player player, const state::NumEffectState& state, PushMove& action);

extern template class AttackSquare<BLACK, PushMove>;
extern template class AttackSquare<WHITE, PushMove>;
extern template class AttackSquare<BLACK, PushLegalMove>;
extern template class AttackSquare<WHITE, PushLegalMove>;

}  // namespace kiv::move_generator

#endif
