// Read-only questions about the effects of a NumEffectState: attackers of a
// square, long pieces lined up behind them, squares that only the king
// defends, pinned pieces and reach toward a square's neighbours.
#ifndef KIV_EFFECT_EFFECT_QUERY_H
#define KIV_EFFECT_EFFECT_QUERY_H

#include <cstdint>
#include <cstdlib>
#include <iosfwd>

#include "container/bounded_vector.h"
#include "container/piece_vector.h"
#include "core/basic_type.h"
#include "core/tables.h"
#include "effect_tables/king8_direction_table.h"
#include "state/backed_attacker.h"
#include "state/num_effect_state.h"

namespace kiv::effect {

using SendOffSquareVector = container::BoundedVector<uint8_t, 8>;

namespace detail {
inline int countOf(const NumEffectState& s, Position sq, Player p) { return s.effectSetAt(sq).countEffect(p); }
inline bool holdsPiece(Piece p) { return p.isPiece(); }
inline bool holdsPieceOf(Piece p, Player pl) { return p.isPiece() && p.owner() == pl; }

template <Player P, bool OwnChain>
inline int countChains(const NumEffectState& s, Position sq) {
  // OwnChain: chains behind P's attackers; otherwise behind alt(P)'s.
  constexpr Player Attacker = OwnChain ? P : alt(P);
  PieceMask m = attackerMask<Attacker>(s, sq);
  int c = 0;
  while (m.any()) {
    const int g = m.takeOneBit();
    const int v = lineDirection(s.pieceOf(g).square(), sq);
    if (v < LONG_DIRECTION_MIN) continue;
    int cur = g;
    for (;;) {
      const uint8_t b = sourceOf(s, cur, v - LONG_DIRECTION_MIN);
      if (b == NO_SOURCE || s.pieceOf(b).owner() != P) break;
      if (++c == 2) return 2;
      cur = b;
    }
  }
  return c;
}
}  // namespace detail

// ------------------------------------------------------------ attackers
template <Player P>
inline void collectAttackers(const state::NumEffectState& s, Position sq, PieceVector& out) {
  PieceMask m = detail::attackerMask<P>(s, sq);
  while (m.any()) out.push_back(s.pieceOf(m.takeOneBit()));
}
inline void collectAttackers(Player p, const state::NumEffectState& s, Position sq, PieceVector& out) {
  forPlayer(p, [&]<Player Q>() { collectAttackers<Q>(s, sq, out); });
}

namespace detail {
// Whether the first piece behind one of the listed attackers belongs to P.
template <Player P>
inline bool firstBehindIsOf(const NumEffectState& s, Position sq, const PieceVector& attackers) {
  for (const Piece g : attackers) {
    const int v = lineDirection(g.square(), sq);
    if (v < LONG_DIRECTION_MIN) continue;
    const uint8_t b = sourceOf(s, g.number(), v - LONG_DIRECTION_MIN);
    if (b != NO_SOURCE && s.pieceOf(b).owner() == P) return true;
  }
  return false;
}
}  // namespace detail

inline bool hasBackedAttackerInList(const state::NumEffectState& s, Position sq, Player p) {
  PieceVector attackers;
  collectAttackers(p, s, sq, attackers);
  return forPlayer(p, [&]<Player Q>() { return detail::firstBehindIsOf<Q>(s, sq, attackers); });
}

// P's pieces in unbroken chains behind P's attackers of sq, at most 2.
template <Player P>
inline int countBackingAttackers(const state::NumEffectState& s, Position sq) {
  return detail::countChains<P, true>(s, sq);
}
inline int countBackingAttackers(const state::NumEffectState& s, Position sq, Player p) {
  return forPlayer(p, [&]<Player Q>() { return countBackingAttackers<Q>(s, sq); });
}

// P's pieces in unbroken chains behind alt(P)'s attackers of sq, at most 2.
template <Player P>
inline int countShadowEffects(const state::NumEffectState& s, Position sq) {
  return detail::countChains<P, false>(s, sq);
}
inline int countShadowEffects(const state::NumEffectState& s, Position sq, Player p) {
  return forPlayer(p, [&]<Player Q>() { return countShadowEffects<Q>(s, sq); });
}
inline bool hasShadowEffect(const state::NumEffectState& s, Position sq, Player p) {
  PieceVector attackers;
  collectAttackers(alt(p), s, sq, attackers);
  return forPlayer(p, [&]<Player Q>() { return detail::firstBehindIsOf<Q>(s, sq, attackers); });
}

// ------------------------------------------------------------ x-ray pieces
// Pieces of either side standing in line behind the given attackers of
// target, each appended to its own owner's list.
void collectXrayPieces(const state::NumEffectState& s, Position target, const PieceVector& attackers,
                       PieceVector& black, PieceVector& white);
void collectXrayPiecesOfBoth(const state::NumEffectState& s, Position target, PieceVector& black,
                             PieceVector& white);
void countXrayPieces(const state::NumEffectState& s, Position target, int& black, int& white);

// ------------------------------------------------------------ send-off squares
// Neighbours of the king of alt(A) on kingSquare that only the king defends
// and that lose that defence when the king recaptures on a neighbour piece
// which A attacks and only the king defends.
template <Player A>
inline void sendOffSquares(const state::NumEffectState& s, Position kingSquare, SendOffSquareVector& out) {
  constexpr Player D = alt(A);
  if (!kingSquare.isOnBoard()) return;
  const King8DirectionTable& table = king8DirectionTable();
  unsigned pattern = 0;
  for (int i = 0; i < 8; ++i) {
    const Position n = kingSquare + table.offsets[i];
    if (detail::holdsPieceOf(s.pieceAt(n), D) && detail::countOf(s, n, A) != 0 && detail::countOf(s, n, D) == 1)
      pattern |= 1u << i;
  }
  for (const Offset e : table.patternOffsets[pattern]) {
    const Position sq = kingSquare + e;
    if (s.pieceAt(sq) == PIECE_EDGE) continue;
    if (detail::countOf(s, sq, D) == 1) out.push_back(static_cast<uint8_t>(sq.uintValue()));
  }
}
inline void sendOffSquares(Player a, const state::NumEffectState& s, Position kingSquare, SendOffSquareVector& out) {
  forPlayer(a, [&]<Player Q>() { sendOffSquares<Q>(s, kingSquare, out); });
}

// ------------------------------------------------------------ pins
// P's pieces pinned against P's king on kingSquare, from the effects; empty
// when the king is not on the board.
PieceMask pinnedPieces(const state::NumEffectState& s, Position kingSquare, Player p);
// The same, with the lance line found by walking the board.
PieceMask pinnedPiecesScanLance(const state::NumEffectState& s, Position kingSquare, Player p);
// From the board alone, in all eight directions around sq.
PieceMask pinnedPiecesByScan(const state::NumEffectState& s, Position sq, Player p);

// ------------------------------------------------------------ reach
// Whether a piece of ptypeO on `from` attacks the neighbour of target in
// direction i (0-7, seen from BLACK), whatever stands there.
bool hasEffectOnNeighbour(const state::NumEffectState& s, PtypeO ptypeO, Position from, Position target, int i);
// Whether it attacks any of target's eight neighbours.
bool hasEffectAroundSquare(const state::NumEffectState& s, PtypeO ptypeO, Position from, Position target);

}  // namespace kiv::effect

#endif
