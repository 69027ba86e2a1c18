// The checking moves of P against the opponent king on `target`: board
// moves after which the moved piece attacks the king, drops that do, and
// discovered checks (through the line-opening generator). Built with
// PushLegalMove (no move leaves P's king attacked; P must not be in check)
// and with PushMove (the same list plus the moves that filter would drop).
// Drops are never filtered and pawn drops are not tested for mate.
#ifndef KIV_MOVE_GENERATOR_CHECK_H
#define KIV_MOVE_GENERATOR_CHECK_H

#include "move_generator/target_neighbour_mask.h"

namespace kiv::move_generator {

// Long pieces are handled in two ways. One that already shares an attack line with the king gives
// check by capturing or opening a single blocker. For one that does not, tables indexed by the
// relation of piece and king name the few squares it could attack from, and the state's effect
// sets tell which of them it reaches.
template <Player P, class Action>
class Check {
  using State = state::NumEffectState;

 public:
  // Nothing when target is not on the board (a position without that king).
  static void generate(const State& state, Position target, Action& action);

  // In these generators num is the piece number of the piece on `from`, so the two must match. The
  // low 16 bits of mask stand for the king's neighbour squares, the bits above them for the lines
  // through the king, both indexed by direction.
  static void generateLance(const State& state, Position from, Position target, TargetNeighbourMask mask,
                            Action& action, int num);
  static void generateBishop(const State& state, Position from, Position target, TargetNeighbourMask mask,
                             Action& action, int num);
  static void generateRook(const State& state, Position from, Position target, TargetNeighbourMask mask,
                           Action& action, int num);
  static void generateHorse(const State& state, Position from, Position target, TargetNeighbourMask mask,
                            Action& action, int num);
  static void generateDragon(const State& state, Position from, Position target, TargetNeighbourMask mask,
                             Action& action, int num);

  // The leaf of the shared walk (TargetWalk): a king gives no check.
  static constexpr bool KING_MOVES = false;
  template <Ptype PT>
  static void onLongPiece(const State& state, Position from, Position target, TargetNeighbourMask mask,
                          Action& action, int num) {
    // The last branch takes both BISHOP and ROOK, which share one body because each may promote
    // and keeps its long moves when it does.
    if constexpr (PT == LANCE)
      generateLance(state, from, target, mask, action, num);
    else if constexpr (PT == PBISHOP)
      generateHorse(state, from, target, mask, action, num);
    else if constexpr (PT == PROOK)
      generateDragon(state, from, target, mask, action, num);
    else
      generateBishopOrRook<PT>(state, from, target, mask, action, num);
  }
  template <Ptype PT>
  static void onLineDrops(const State& state, Position target, TargetNeighbourMask mask, Action& action) {
    lineDrops<PT>(state, target, mask.value(), action);
  }

 private:
  template <Ptype PT>
  static void generateBishopOrRook(const State& state, Position from, Position target, TargetNeighbourMask mask,
                                   Action& action, int num);
  template <Ptype PT>
  static void generateStepLines(const State& state, Position from, Position target, TargetNeighbourMask mask,
                                Action& action, int num);
  // The one piece between the long piece and the king: opened when it is
  // P's, captured when it is the opponent's. Returns that square and
  // whether it holds an opponent piece to capture.
  static bool singleBlockerToCapture(const State& state, Position from, Position target, Action& action, int num,
                                     Position& blocker);
  // The drops of T (LANCE, BISHOP or ROOK) on the empty squares of T's
  // lines through the target, up to the first piece.
  template <Ptype T>
  static void lineDrops(const State& state, Position target, uint32_t mask, Action& action);
};

// The player dispatcher of the legality-filtering build.
void generateCheck(Player player, const state::NumEffectState& state, Position target, PushMove& action);

template <Player P, class Action>
bool Check<P, Action>::singleBlockerToCapture(const State& state, Position from, Position target,
                                              Action& action, int num, Position& blocker) {
  // Needs `from` and target on one line, which the callers establish with relation() first; d is
  // the direction from the piece towards the king.
  const int d = relativeTables.longDirection[relativeIndex(from, target)] - LONG_DIRECTION_MIN;
  const Position e1 = state.kingLineEnd(alt(P), d);
  const Position e2 = state.mobilityOf(num, d);
  // The line is followed from both ends, and equal ends mean exactly one piece in between. With a
  // lance on (5,9), a king on (5,1) and pieces on (5,5) and (5,3), the lance stops at (5,5) but
  // the king's line at (5,3), so one move cannot clear it.
  if (e1 != e2 || !e1.isOnBoard()) return false;
  const Piece x = state.pieceAt(e1);
  if (!x.isPiece()) return false;
  // P's own blocker gives discovered checks by stepping off the line. The long piece itself has
  // nothing to capture then, so the result is false and `blocker` stays unset.
  if (x.owner() == P) {
    attack_detail::lineOpening<P>(state, x, action, target, d);
    return false;
  }
  blocker = e1;
  return true;
}

template <Player P, class Action>
template <Ptype T>
void Check<P, Action>::lineDrops(const State& state, Position target, uint32_t mask, Action& action) {
  // Each bit is the direction in which the dropped piece attacks, in P's frame. A lance attacks
  // only forwards, hence the single U.
  constexpr uint32_t lines = T == LANCE    ? 1u << U
                             : T == BISHOP ? 1u << UL | 1u << UR | 1u << DL | 1u << DR
                                           : 1u << U | 1u << L | 1u << R | 1u << D;
  static_assert(T == LANCE || T == BISHOP || T == ROOK);
  for (uint32_t bits = (mask >> 16) & lines; bits; bits &= bits - 1) {
    // The walk starts at the king and runs against the attack direction: for U it goes to the
    // squares behind the king as P sees it.
    const Offset step = -directionOffset<P>(static_cast<Direction>(__builtin_ctz(bits)));
    for (Position q = target + step; state.pieceAt(q).isEmpty(); q += step) attack_detail::drop<P>(action, q, T);
  }
}

template <Player P, class Action>
void Check<P, Action>::generateLance(const State& state, Position from, Position target, TargetNeighbourMask mask,
                                     Action& action, int num) {
  // Off the king's file, or not behind the king, an unpromoted lance cannot come to attack it,
  // which leaves only promotion on a neighbour square.
  if (attack_detail::relation<P, LANCE>(from, target) == 0)
    return PromotedNeighbourAttack<P, LANCE>::generate(state, from, target, mask, action);
  Position e;
  if (!singleBlockerToCapture(state, from, target, action, num, e)) return;
  const Piece captured = state.pieceAt(e);
  // A promoted lance loses its long move and attacks forwards by one square only. For BLACK with
  // the king on (5,1), promoting on (5,2) gives check while promoting on (5,3) does not.
  if (e == TargetNeighbourMask::square<P>(target, U) &&
      (from.inPromotionZone<P>() || e.inPromotionZone<P>()))
    attack_detail::store<P>(action, from, e, captured, PLANCE, true);
  // The king stands ahead of e, so e cannot be P's far rank, where an unpromoted lance would have
  // no move.
  attack_detail::store<P>(action, from, e, captured, LANCE, false);
}

template <Player P, class Action>
template <Ptype PT>
void Check<P, Action>::generateBishopOrRook(const State& state, Position from, Position target,
                                            TargetNeighbourMask mask, Action& action, int num) {
  constexpr Ptype PROMOTED = promote(PT);
  const bool fromInZone = from.inPromotionZone<P>();
  // From a blocked line, capturing the only blocker is the one move of the piece itself that can
  // give check, so the tables are skipped.
  if (attack_detail::relation<P, PT>(from, target) != 0) {
    Position e;
    if (!singleBlockerToCapture(state, from, target, action, num, e)) return;
    const Piece captured = state.pieceAt(e);
    if (fromInZone || e.inPromotionZone<P>()) attack_detail::store<P>(action, from, e, captured, PROMOTED, true);
    attack_detail::store<P>(action, from, e, captured, PT, false);
    return;
  }
  PromotedNeighbourAttack<P, PT>::generate(state, from, target, mask, action);
  const AttackSquareTable& table = attackSquareTable();
  const int r = attack_detail::tableIndex<P>(from, target);
  // The table gives the squares where a line of the piece crosses a line of the king. A rook on
  // (2,8) and a king on (5,1) cross at (5,8) and (2,1).
  for (uint32_t bits = mask.value() & table.longMask[PT][r]; bits; bits &= bits - 1) {
    const int b = __builtin_ctz(bits);
    const Position q = attack_detail::fromTarget<P>(target, table.longOffset[PT][r][b & 0xf]);
    // Crossings can fall outside the board and must be dropped before any lookup: a bishop on
    // (8,8) and a king on (5,1) cross at (3,3), but also at (10,6).
    if (!q.isOnBoard()) continue;
    const Piece w = state.pieceAt(q);
    // The effect test proves the way from `from` to q is clear; emptyBetween then checks the
    // second leg, from q to the king.
    if (!w.canMoveOn<P>() || !state.effectSetAt(q).test(num)) continue;
    if (!attack_detail::emptyBetween(state, q, target)) continue;
    // Starting or ending in the zone is enough to promote, and both variants are stored because
    // either one attacks along the line.
    if (fromInZone || q.inPromotionZone<P>()) attack_detail::store<P>(action, from, q, w, PROMOTED, true);
    attack_detail::store<P>(action, from, q, w, PT, false);
  }
}

template <Player P, class Action>
void Check<P, Action>::generateBishop(const State& state, Position from, Position target, TargetNeighbourMask mask,
                                      Action& action, int num) {
  generateBishopOrRook<BISHOP>(state, from, target, mask, action, num);
}
template <Player P, class Action>
void Check<P, Action>::generateRook(const State& state, Position from, Position target, TargetNeighbourMask mask,
                                    Action& action, int num) {
  generateBishopOrRook<ROOK>(state, from, target, mask, action, num);
}

// Short steps, long placements and step placements of a horse (PT PBISHOP)
// or a dragon (PT PROOK) that is on none of its lines through the king.
template <Player P, class Action>
template <Ptype PT>
void Check<P, Action>::generateStepLines(const State& state, Position from, Position target,
                                         TargetNeighbourMask mask, Action& action, int num) {
  const AttackSquareTable& table = attackSquareTable();
  const int r = attack_detail::tableIndex<P>(from, target);
  // Unlike the loops below, this one does not test whether P may move onto the square, so it
  // relies on the mask's low bits to leave out squares P cannot enter.
  for (uint32_t bits = mask.value() & table.shortMask[PT][r]; bits; bits &= bits - 1) {
    const Position to = TargetNeighbourMask::square<P>(target, __builtin_ctz(bits));
    if (state.effectSetAt(to).test(num)) attack_detail::store<P>(action, from, to, state.pieceAt(to), PT, false);
  }
  for (uint32_t bits = mask.value() & table.longMask[PT][r]; bits; bits &= bits - 1) {
    const int b = __builtin_ctz(bits);
    const Position q = attack_detail::fromTarget<P>(target, table.longOffset[PT][r][b & 0xf]);
    if (!q.isOnBoard()) continue;
    const Piece w = state.pieceAt(q);
    if (!w.canMoveOn<P>() || !state.effectSetAt(q).test(num)) continue;
    if (!attack_detail::emptyBetween(state, q, target)) continue;
    attack_detail::store<P>(action, from, q, w, PT, false);
  }
  // Here the one-square step that promotion added puts the piece on a line of the king. The table
  // gives the nearest such square q, and the others follow outwards. With a king on (5,1), a horse
  // on (2,5) has (2,4) then (1,5), and a dragon on (4,5) has (5,4), (5,5) and (5,6).
  const uint32_t stepMask = PT == PBISHOP ? table.pbishopStepLineMask[r] : table.prookStepLineMask[r];
  for (uint32_t bits = mask.value() & stepMask; bits; bits &= bits - 1) {
    const int b = __builtin_ctz(bits) & 0xf;
    const int offset = PT == PBISHOP ? table.pbishopStepLineOffset[r][b] : table.prookStepLineOffset[r][b];
    const Position q = attack_detail::fromTarget<P>(target, offset);
    // If q is off the board or cut off from the king, the squares farther out on the same line are
    // too, so the whole line is dropped. No effect test is needed, as these squares adjoin `from`.
    if (!q.isOnBoard() || !attack_detail::emptyBetween(state, q, target)) continue;
    const Piece w = state.pieceAt(q);
    if (w.canMoveOn<P>()) attack_detail::store<P>(action, from, q, w, PT, false);
    // Any piece on q shields the king from q2 and beyond, even one that could be captured.
    if (!w.isEmpty()) continue;
    const Offset away = unitStepOf(target, q);
    const Position q2 = q + away;
    const Piece w2 = state.pieceAt(q2);
    if (w2.canMoveOn<P>()) attack_detail::store<P>(action, from, q2, w2, PT, false);
    // Two diagonal steps of a dragon on the same side lie two squares apart, so its line has a
    // third square; a horse's two steps are adjacent on the diagonal.
    if constexpr (PT == PROOK) {
      if (!w2.isEmpty()) continue;
      const Position q3 = q2 + away;
      const Piece w3 = state.pieceAt(q3);
      if (w3.canMoveOn<P>()) attack_detail::store<P>(action, from, q3, w3, PT, false);
    }
  }
}

template <Player P, class Action>
void Check<P, Action>::generateHorse(const State& state, Position from, Position target, TargetNeighbourMask mask,
                                     Action& action, int num) {
  // On a shared diagonal the horse's single steps cannot help: they change square colour, and from
  // two or more squares away they do not reach a square beside the king.
  if (attack_detail::relation<P, BISHOP>(from, target) != 0) {
    Position e;
    if (singleBlockerToCapture(state, from, target, action, num, e))
      attack_detail::store<P>(action, from, e, state.pieceAt(e), PBISHOP, false);
    return;
  }
  generateStepLines<PBISHOP>(state, from, target, mask, action, num);
}

template <Player P, class Action>
void Check<P, Action>::generateDragon(const State& state, Position from, Position target, TargetNeighbourMask mask,
                                      Action& action, int num) {
  if (attack_detail::relation<P, ROOK>(from, target) != 0) {
    const int r = attack_detail::tableIndex<P>(from, target);
    // A dragon two squares away can still check around the blocker by a diagonal step: with a king
    // on (5,1), a dragon on (5,3) and a piece on (5,2), the squares (4,2) and (6,2) attack the
    // king. The horse has no such case.
    attack_detail::stepMoves<P>(state, from, target, mask.value() & attackSquareTable().shortMask[PROOK][r], PROOK,
                                action);
    Position e;
    if (singleBlockerToCapture(state, from, target, action, num, e))
      attack_detail::store<P>(action, from, e, state.pieceAt(e), PROOK, false);
    return;
  }
  generateStepLines<PROOK>(state, from, target, mask, action, num);
}

template <Player P, class Action>
void Check<P, Action>::generate(const State& state, Position target, Action& action) {
  // The walk calls back into onLongPiece and onLineDrops, which is why these are public.
  TargetWalk<P, Check>::generate(state, target, action);
}

// Users of the header link to the instances built in check.cc, so both lists must name the same
// arguments.
extern template class Check<BLACK, PushMove>;
extern template class Check<WHITE, PushMove>;
extern template class Check<BLACK, PushLegalMove>;
extern template class Check<WHITE, PushLegalMove>;

}  // namespace kiv::move_generator

#endif
