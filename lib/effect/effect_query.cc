/*
 * Answers questions about pins, x-ray pieces and reach around a square from the board, the effect
 * sets of NumEffectState and the effect values of ptypeTable. The usual path is to look up the
 * value for two squares, turn it into a step and walk with firstNonEmpty() to a piece or the edge.
 * The three pin queries differ in how much they take from the effect sets and how much from
 * walking the board.
 */
#include "effect/effect_query.h"

#include <ostream>

namespace kiv::effect {

namespace {

using state::NumEffectState;

// Judges by piece type and geometry alone and ignores pieces in between, which the chain walk in
// collectXrayPieces() relies on.
bool hasEffectToward(Piece p, Position target) {
  const Position from = p.square();
  return ptypeTable.getEffect(p.ptypeO(), relativeIndex(from, target)) != 0;
}

void appendByOwner(Piece p, PieceVector& black, PieceVector& white) {
  (p.owner() == BLACK ? black : white).push_back(p);
}

// Walks from sq in steps of u over empty squares to the first square that is
// not empty (a piece or an edge square).
Position firstNonEmpty(const NumEffectState& s, Position sq, Offset u) {
  // The step comes first, so the content of the starting square does not matter. u must not be
  // zero, or the loop would never leave an empty square.
  do {
    sq += u;
  } while (s.pieceAt(sq).isEmpty());
  return sq;
}

// The pins by the rooks and bishops of alt(P) along their lines.
PieceMask pinsByMajors(const NumEffectState& s, Position k, Player p) {
  PieceMask result;
  const Player other = alt(p);
  static constexpr int numbers[4] = {38, 39, 36, 37};
  for (const int n : numbers) {
    const Piece major = s.pieceOf(n);
    if (!major.isOnBoard() || major.owner() != other) continue;
    // The basic type leaves out the extra single steps of a promoted major, which cannot pin.
    const Ptype basic = n >= 38 ? ROOK : BISHOP;
    // Rook and bishop lines are symmetric, so the lookup can start at the king and gives the step
    // toward the major: king (5, 9) and rook (5, 5) give -2, hence u = -1. An odd value means the
    // two are adjacent, with no room for a pinned piece.
    const int e = ptypeTable.getEffect(newPtypeO(other, basic), relativeIndex(k, major.square()));
    if (e == 0 || (e & 1) != 0) continue;
    const Offset u(e / 2);
    const Position sq = firstNonEmpty(s, k, u);
    const Piece q = s.pieceAt(sq);
    // The major's effect on sq shows that the squares between them are empty, so no second walk is
    // needed.
    if (detail::holdsPieceOf(q, p) && s.effectSetAt(sq).test(n)) result.set(q.number());
  }
  return result;
}

}  // namespace

void collectXrayPieces(const NumEffectState& s, Position target, const PieceVector& attackers, PieceVector& black,
                       PieceVector& white) {
  for (const Piece w : attackers) {
    // u points away from the target, so the walk goes on behind the attacker. It is zero for a
    // knight's attack, which has no line.
    const Offset u(relativeTables.unitStep[relativeIndex(target, w.square())]);
    if (u.zero()) continue;
    Position sq = firstNonEmpty(s, w.square(), u);
    Piece q = s.pieceAt(sq);
    // These pieces stand on a line at least two squares from the target, where just long moves
    // have an effect. The first piece without one blocks the rest.
    while (q.isPiece() && hasEffectToward(q, target)) {
      appendByOwner(q, black, white);
      sq = firstNonEmpty(s, sq, u);
      q = s.pieceAt(sq);
    }
  }
}

void collectXrayPiecesOfBoth(const NumEffectState& s, Position target, PieceVector& black, PieceVector& white) {
  PieceVector attackers;
  collectAttackers<BLACK>(s, target, attackers);
  collectXrayPieces(s, target, attackers, black, white);
  // collectAttackers() appends, so without this the chains behind BLACK's attackers would be
  // listed twice.
  attackers.clear();
  collectAttackers<WHITE>(s, target, attackers);
  collectXrayPieces(s, target, attackers, black, white);
}

void countXrayPieces(const NumEffectState& s, Position target, int& black, int& white) {
  PieceVector b, w;
  collectXrayPiecesOfBoth(s, target, b, w);
  black = static_cast<int>(b.size());
  white = static_cast<int>(w.size());
}

PieceMask pinnedPieces(const NumEffectState& s, Position k, Player p) {
  if (!k.isOnBoard()) return PieceMask();
  PieceMask result = pinsByMajors(s, k, p);
  // An opposing lance comes from the king's front, lower ranks for BLACK. Its owner needs no test
  // below: p's own lance would have to attack through the king or stand on the empty squares
  // before sq.
  const Position sq = firstNonEmpty(s, k, Offset(p == BLACK ? -1 : 1));
  const Piece q = s.pieceAt(sq);
  // Long marks of the lances 32-35 are bits 8-11 of word 1.
  if (detail::holdsPieceOf(q, p) && (s.effectSetAt(sq).value() >> 40) & PieceNumber::LANCE_BITS) result.set(q.number());
  return result;
}

PieceMask pinnedPiecesScanLance(const NumEffectState& s, Position k, Player p) {
  if (!k.isOnBoard()) return PieceMask();
  PieceMask result = pinsByMajors(s, k, p);
  const Offset u(p == BLACK ? -1 : 1);
  const Position sq = firstNonEmpty(s, k, u);
  const Piece q = s.pieceAt(sq);
  // The second walk starts from a real piece only; from an edge square it could leave the board.
  // canMove() takes the mover's own view, so LONG_U fits lances of both sides. A rook passes too,
  // but its bit is already set.
  if (detail::holdsPieceOf(q, p)) {
    const Piece behind = s.pieceAt(firstNonEmpty(s, sq, u));
    if (detail::holdsPieceOf(behind, alt(p)) && ptypeTable.canMove(behind.ptype(), LONG_U)) result.set(q.number());
  }
  return result;
}

PieceMask pinnedPiecesByScan(const NumEffectState& s, Position k, Player p) {
  PieceMask result;
  if (!k.isOnBoard()) return result;
  for (int i = 0; i < 8; ++i) {
    const Direction d = static_cast<Direction>(i);
    // The opponent's view is turned by 180 degrees, so the same d, made long, is the direction in
    // which a piece behind q moves toward the king.
    const Offset u = directionOffset(p, d);
    const Position sq = firstNonEmpty(s, k, u);
    const Piece q = s.pieceAt(sq);
    if (!detail::holdsPieceOf(q, p)) continue;
    const Piece behind = s.pieceAt(firstNonEmpty(s, sq, u));
    if (detail::holdsPieceOf(behind, alt(p)) && ptypeTable.canMove(behind.ptype(), shortToLong(d)))
      result.set(q.number());
  }
  return result;
}

bool hasEffectOnNeighbour(const NumEffectState& s, PtypeO ptypeO, Position from, Position target, int i) {
  const Position t = target + blackOffset(static_cast<Direction>(i));
  if (!t.isOnBoard() || !from.isOnBoard()) return false;
  const int e = ptypeTable.getEffect(ptypeO, relativeIndex(from, t));
  if (e == 0) return false;
  if (e & 1) return true;
  // The squares strictly between from and t must be empty, so a piece on target blocks too when it
  // lies on the way.
  const Offset u(e / 2);
  for (Position sq = from + u; sq != t; sq += u)
    if (!s.pieceAt(sq).isEmpty()) return false;
  return true;
}

bool hasEffectAroundSquare(const NumEffectState& s, PtypeO ptypeO, Position from, Position target) {
  const Ptype t = getPtype(ptypeO);
  const int dx = std::abs(from.x() - target.x()), dy = std::abs(from.y() - target.y());
  // Neighbours lie one square from target and the listed pieces move at most one file and two
  // ranks, hence the limits 2 and 3. A lance stays on its file.
  switch (t) {
    case PAWN: case KNIGHT: case SILVER: case GOLD: case KING: case PPAWN: case PKNIGHT: case PSILVER:
      if (dy > 3 || dx > 2) return false;
      break;
    case LANCE:
      if (dx > 1) return false;
      break;
    default:
      break;
  }
  for (int i = 0; i < 8; ++i)
    if (hasEffectOnNeighbour(s, ptypeO, from, target, i)) return true;
  return false;
}

}  // namespace kiv::effect

namespace kiv::state {

std::ostream& printLongEffectSource(std::ostream& os, const LongEffectSourceTable& table) {
  os << "[\n";
  for (int n = 0; n < 40; ++n) {
    os << " [";
    for (int d = 0; d < 8; ++d) {
      if (d) os << ",";
      // The cast prints a number where a uint8_t would go out as a character.
      os << static_cast<unsigned>(table.get(n, d));
    }
    os << "],\n";
  }
  return os << "]\n";
}

}  // namespace kiv::state
