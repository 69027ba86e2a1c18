/*
 * Writes a move as kanji text with just enough qualifiers for KanjiMoveParser to find it again.
 * moveToString puts down mark, square and piece, then counts the mover's pieces of the same kind
 * that reach the destination. If there are several, it classes them by their side and height
 * relative to that square and picks a word that singles out the mover. The promotion mark comes
 * last, where the parser looks for it.
 */
#include "record/characters.h"
#include "record/kanji.h"
#include "record/ki2.h"
#include "state/num_effect_state.h"

namespace kiv::record::ki2 {
namespace {

// The owner's pieces of exactly type t that have an effect on `to`.
int attackersOfType(const state::NumEffectState& state, Player owner, Ptype t, Position to, Piece out[8]) {
  // The mask covers 32 piece numbers, so numbers from 32 up need the base added back. Promoted and
  // unpromoted pieces share numbers, hence the filter on the promoted mask.
  const uint32_t word = state.attackersOfPtype(owner, t, to);
  const int base = ptypeTable.begin(t) >= 32 ? 32 : 0;
  const PieceMask promoted = state.promotedPieceMask();
  int n = 0;
  for (uint32_t w = word; w != 0 && n < 8; w &= w - 1) {
    const int number = base + __builtin_ctz(w);
    if (promoted.test(number) != isPromoted(t)) continue;
    out[n++] = state.pieceOf(number);
  }
  return n;
}

}  // namespace

std::string squareText(Position s) {
  if (!s.isOnBoard()) return std::string();
  const StandardCharacters chars;
  return chars.fileText(s.x()) + chars.rankText(s.y());
}

std::string squareOrSameText(Position s, Position lastTo) {
  return s == lastTo ? kanji::SAME : squareText(s);
}

std::string ptypeText(Ptype t) {
  const StandardCharacters chars;
  if (t == PLANCE || t == PKNIGHT || t == PSILVER) return kanji::PROMOTE + chars.ptypeText(unpromote(t));
  return chars.ptypeText(t);
}

std::string moveToString(Move m, const state::NumEffectState& state, Move lastMove) {
  const Player owner = m.player();
  std::string result = owner == BLACK ? kanji::BLACK_MARK : kanji::WHITE_MARK;
  if (m.isPass()) return result + kanji::PASS;
  // Other special moves have no square or piece to name, so the mark stands alone.
  if (m.isSpecial()) return result;
  const Ptype t = m.oldPtype();
  const Position to = m.to();
  Piece c[8];
  // This counts effects, not legal moves: a pinned piece is included. The text may then carry a
  // qualifier that legality makes needless, which the parser tolerates.
  const int count = attackersOfType(state, owner, t, to, c);
  if (m.isDrop()) {
    result += squareText(to) + ptypeText(t);
    if (count > 0) result += kanji::DROP;
    return result;
  }
  result += lastMove.isNormal() && lastMove.to() == to ? kanji::SAME : squareText(to);
  result += ptypeText(t);

  if (count >= 2) {
    const Position from = m.from();
    // The sign turns coordinates to the mover's view, so one set of comparisons serves both
    // players.
    const int s = sign(owner);
    const int tx = to.x(), ty = to.y();
    enum { SAME = 0, LEFT = 1, RIGHT = 2 };              // horizontal
    enum { LEVEL = 0, BEHIND = 1, IN_FRONT = 2 };        // vertical
    auto hClass = [&](Position p) { return p.x() == tx ? SAME : (p.x() - tx) * s > 0 ? LEFT : RIGHT; };
    auto vClass = [&](Position p) { return p.y() == ty ? LEVEL : (p.y() - ty) * s > 0 ? BEHIND : IN_FRONT; };
    int hCount[3] = {}, vCount[3] = {};
    for (int i = 0; i < count; ++i) {
      ++hCount[hClass(c[i].square())];
      ++vCount[vClass(c[i].square())];
    }
    const int h = hClass(from), v = vClass(from);
    // A height shared with no other piece is enough by itself and is tried before the side.
    if (vCount[v] == 1) {
      result += v == LEVEL ? kanji::SIDEWAYS : v == BEHIND ? kanji::UP : kanji::BACK;
    } else if (hCount[h] == 1) {
      if (h == RIGHT) {
        result += kanji::RIGHT;
      } else if (h == LEFT) {
        result += kanji::LEFT;
      } else if (t == PBISHOP || t == PROOK) {
        // The mover is the only one on the destination's file: it is the
        // leftmost when the others stand to its right, else the rightmost.
        bool othersOnRight = true;
        for (int i = 0; i < count; ++i)
          if (c[i].square() != from && (c[i].square().x() - from.x()) * s > 0) othersOnRight = false;
        result += othersOnRight ? kanji::LEFT : kanji::RIGHT;
        return result;
      } else {
        result += kanji::STRAIGHT;
      }
    } else if (from.x() == tx) {
      // With golds on 5九, 6九 and 5七 heading for 5八, the one on 5九 shares both its height and its
      // file, so it is told apart as standing directly behind.
      result += (ty - from.y()) * s < 0 ? kanji::STRAIGHT : kanji::BACK;
    } else {
      // Neither class is unique, so both are named. With golds on 6九, 6八 and 4九 going to 5八, the
      // first gets left and up: left keeps file 6, up then keeps rank 9.
      result += h == RIGHT ? kanji::RIGHT : kanji::LEFT;
      result += from.y() == ty ? kanji::SIDEWAYS : (ty - from.y()) * s < 0 ? kanji::UP : kanji::BACK;
    }
  }

  // Refusal is written only where promotion was possible, that is, when the move starts or ends in
  // the zone. Golds, kings and promoted pieces get no mark.
  if (t == PAWN || t == LANCE || t == KNIGHT || t == SILVER || t == BISHOP || t == ROOK) {
    if (m.isPromotion())
      result += kanji::PROMOTE;
    else if (m.from().canPromote(owner) || to.canPromote(owner))
      result += kanji::NOT_PROMOTE;
  }
  return result;
}

}  // namespace kiv::record::ki2
