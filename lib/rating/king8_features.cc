/*
 * Decides whether a move brings an effect near the opponent king or helps guard the squares around
 * the own king, and turns the answer into a feature index. Static helpers work out the geometry
 * from the position before the move, and both a feature's matches() and its group's
 * matchingFeature() rely on them. The group finds the index by arithmetic instead of trying
 * features one by one, so its formula has to follow the order in which the constructor pushes the
 * features.
 */
#include "rating/king8_features.h"

#include <cstdlib>
#include <sstream>

#include "core/tables.h"
#include "effect_tables/reach_table.h"
#include "rating/chase_features.h"

namespace kiv::rating {

namespace {
// The last test rejects a == b: a square is not next to itself.
bool isNextTo(Position a, Position b) {
  const int dx = std::abs(a.x() - b.x()), dy = std::abs(a.y() - b.y());
  return dx <= 1 && dy <= 1 && (dx | dy) != 0;
}
}  // namespace

// ------------------------------------------------------------------ attack
AttackKing8::AttackKing8(int my, int opponent, Ptype s, Ptype t, bool same)
    : Feature([&] {
        std::ostringstream os;
        os << s << "-" << t << (same ? "=" : "!") << my << opponent;
        return os.str();
      }()),
      CountEffect2(my, opponent),
      self(s),
      target(t),
      sameOwner(same) {}

Position AttackKing8::targetSquare(const NumEffectState& state, Move move) {
  const Position king = state.kingSquare(alt(move.player()));
  if (!king.isOnBoard()) return Position();
  const Position to = move.to();
  const effect::ReachEntry& e = effect::reachTable().entry(move.ptypeO(), to, king);
  Position d;
  if (e.direct) {
    d = to;
  } else {
    if (e.longOffset.zero()) return Position();
    d = to + e.longOffset;
    if (!d.isOnBoard()) return Position();
    // A line counts only when the squares strictly between the destination and d are empty. d
    // itself may be occupied; matches() compares what stands there with the target.
    const Offset step = unitStepOf(to, d);
    for (Position q = to + step; q != d; q += step)
      if (!state.pieceAt(q).isEmpty()) return Position();
  }
  if (d == move.from()) return Position();
  // Only a new attack counts, so the moving piece is looked up by number among the attackers of d
  // before the move. A drop has no piece on the board to look up.
  if (!move.isDrop() && state.effectSetAt(d).test(state.pieceAt(move.from()).number())) return Position();
  return d;
}

bool AttackKing8::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  if (move.ptype() != self) return false;
  const Position d = targetSquare(state, move);
  if (d.isPieceStand()) return false;
  const Piece p = state.pieceAt(d);
  if (p.ptype() != target || !match(state, d, context)) return false;
  // An empty square has no owner, so sameOwner plays no part for it.
  return target == PTYPE_EMPTY || p.isOwnerOf(move.player()) == sameOwner;
}

// The eight features of one combination share name and matches() result; their position alone
// tells the buckets apart. Each moving type takes 29 * 8 = 232 places: 14 target types for two
// owners, then the empty square.
AttackKing8Group::AttackKing8Group() : TopGroup("AttackKing8") {
  for (int my = 0; my <= 2; ++my)
    for (int opponent = 0; opponent <= 2; ++opponent)
      for (int s = PPAWN; s <= ROOK; ++s) {
        for (int t = PPAWN; t <= ROOK; ++t)
          for (int same = 1; same >= 0; --same)
            for (int c = 0; c < 8; ++c)
              push_back(new AttackKing8(my, opponent, static_cast<Ptype>(s), static_cast<Ptype>(t), same != 0));
        for (int c = 0; c < 8; ++c) push_back(new AttackKing8(my, opponent, static_cast<Ptype>(s), PTYPE_EMPTY, true));
      }
}

int AttackKing8Group::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  const Position d = AttackKing8::targetSquare(state, move);
  if (d.isPieceStand()) return -1;
  const int v = CountEffect2::cachedIndex(state, d, context);
  const Piece p = state.pieceAt(d);
  const int slot = p.isEmpty() ? 28 : 2 * (p.ptype() - 2) + (p.isOwnerOf(move.player()) ? 0 : 1);
  // Bucket varies fastest, effect class slowest. With v = 1, moving type 3, an opponent piece of
  // type 4 and bucket 5, slot is 5 and the index ((14 + 1) * 29 + 5) * 8 + 5 = 3525.
  return ((v * 14 + move.ptype() - 2) * 29 + slot) * 8 + context.bucket();
}

// ------------------------------------------------------------------ defence
DefenseKing8::DefenseKing8(Ptype s, bool drop, int attacked)
    : Feature([&] {
        std::ostringstream os;
        os << s << "-" << (drop ? "d" : "m") << attacked;
        return os.str();
      }()),
      self(s),
      isDrop(drop),
      attackedAroundKing(attacked) {}

bool DefenseKing8::reachesKing8(const NumEffectState& state, PtypeO kind, Position square, Position king) {
  return reachesKingBlock(state, kind, square, king);
}

namespace {
// An opponent bishop, rook or unpromoted lance attacking the square
// reaches the block of the own king.
bool opponentLineReaches(const NumEffectState& state, Position square, Position king) {
  // The attackers come from state.turn() but the callers take the king from move.player(), so the
  // move must belong to the side to move.
  const Player opponent = alt(state.turn());
  const uint32_t word = state.effectsOf(opponent, square).getWord(1);
  // Bits 4 and 5 of this word are piece numbers 36 and 37; when both are set the lower one is
  // used. The non-zero test must come first because __builtin_ctz(0) is undefined.
  if (word & 0x30) {
    const Piece b = state.pieceOf(32 + __builtin_ctz(word & 0x30));
    if (DefenseKing8::reachesKing8(state, newPtypeO(opponent, BISHOP), b.square(), king)) return true;
  }
  if (word & 0xc0) {
    const Piece r = state.pieceOf(32 + __builtin_ctz(word & 0xc0));
    if (DefenseKing8::reachesKing8(state, newPtypeO(opponent, ROOK), r.square(), king)) return true;
  }
  if (word & 0x0f) {
    const Piece l = state.pieceOf(32 + __builtin_ctz(word & 0x0f));
    // A promoted lance keeps its number but loses its line, hence the type test that bishop and
    // rook do without.
    if (l.ptype() == LANCE && DefenseKing8::reachesKing8(state, newPtypeO(opponent, LANCE), l.square(), king))
      return true;
  }
  return false;
}
}  // namespace

bool DefenseKing8::defendsByDrop(const NumEffectState& state, Move move) {
  if (!move.isDrop()) return false;
  const Position king = state.kingSquare(move.player());
  if (!king.isOnBoard()) return false;
  const Position to = move.to();
  if (isNextTo(to, king)) return true;
  if (reachesKing8(state, move.ptypeO(), to, king)) return true;
  return opponentLineReaches(state, to, king);
}

bool DefenseKing8::defendsByMove(const NumEffectState& state, Move move) {
  if (move.isDrop()) return false;
  if (move.ptype() == KING) return true;
  const Position king = state.kingSquare(move.player());
  if (!king.isOnBoard()) return false;
  const Position to = move.to();
  // Leaving a square beside the king counts just as arriving on one does.
  if (isNextTo(to, king) || isNextTo(move.from(), king)) return true;
  if (reachesKing8(state, move.ptypeO(), to, king)) return true;
  return opponentLineReaches(state, to, king);
}

bool DefenseKing8::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  // The count is computed from the state here but read from the context in matchingFeature(), so
  // the two agree only when the context was prepared for this position.
  if (move.ptype() != self || countAttackedAroundKing(state) != attackedAroundKing) return false;
  return isDrop ? defendsByDrop(state, move) : defendsByMove(state, move);
}

DefenseKing8Group::DefenseKing8Group() : TopGroup("DefenseKing8") {
  for (int a = 0; a <= 4; ++a)
    for (int s = PPAWN; s <= ROOK; ++s)
      for (int drop = 1; drop >= 0; --drop)
        for (int c = 0; c < 8; ++c) push_back(new DefenseKing8(static_cast<Ptype>(s), drop != 0, a));
}

int DefenseKing8Group::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  // Holds for counts 0 to 4, the range of the constructor's loop. Count 2 and type 5 give base 31;
  // a board move in bucket 3 then gets (31 * 2 + 1) * 8 + 3 = 507.
  const int base = context.attackedAroundKing * 14 + move.ptype() - 2;
  if (move.isDrop()) return DefenseKing8::defendsByDrop(state, move) ? (base * 2) * 8 + context.bucket() : -1;
  return DefenseKing8::defendsByMove(state, move) ? (base * 2 + 1) * 8 + context.bucket() : -1;
}

}  // namespace kiv::rating
