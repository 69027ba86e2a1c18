/*
 * Sorts the squares around a king by who attacks and who defends them, and packs the answers into
 * the four bytes of one word. The overloads that take a Player look up the king and dispatch to
 * the templates, which all end in makeWithPinned; a caller can pass its own pinned set there in
 * place of the state's. Effects and pins are read as they stand, so the state's tables must be up
 * to date before a word is built.
 */
#include "state/king_neighbour_info.h"

#include <iostream>

#include "core/tables.h"
#include "state/backed_attacker.h"
#include "state/num_effect_state.h"

namespace kiv {

namespace {

// Some piece of D other than its king may act on n.
template <Player D>
inline bool isDefended(const state::NumEffectState& s, Position k, Position n, PieceMask pinned) {
  constexpr uint64_t withoutKing = D == BLACK ? ~(uint64_t(1) << 30) : ~(uint64_t(1) << 31);
  PieceMask g((s.effectSetAt(n) & s.piecesOnBoardOf<D>()).value() & withoutKing);
  if (g.none()) return false;
  if ((g & ~pinned).any()) return true;
  // The defenders left are all pinned. toN is the single step from the king to n, so a pinned
  // piece counts only if n lies on its own line to the king, where it can go without exposing him.
  const Offset toN = n - k;
  while (g.any()) {
    const int p = g.takeOneBit();
    if (unitStepOf(k, s.pieceOf(p).square()) == toN) return true;
  }
  return false;
}

}  // namespace

template <Player A>
KingNeighbourInfo KingNeighbourInfo::makeWithPinned(const state::NumEffectState& s, Position k, uint32_t pinned0,
                                                    uint32_t pinned1) {
  constexpr Player D = alt(A);
  const PieceMask pinned(pinned0, pinned1);
  uint32_t drop = 0, liberty = 0, open = 0, move = 0;
  for (int d = 0; d < 8; ++d) {
    const Position n = k + directionOffset<D>(static_cast<Direction>(d));
    const Piece p = s.pieceAt(n);
    if (p.isEdge()) continue;
    const uint32_t bit = 1u << d;
    const int count = s.countEffect<A>(n);
    // A piece of the king's side can only be captured, so its bits in the other three bytes stay
    // clear.
    if (p.isPiece() && p.owner() == D) {
      if (count != 0 && !isDefended<D>(s, k, n, pinned) &&
          (count >= 2 || effect::hasBackedAttacker<A>(s, n)))
        move |= bit;
      continue;
    }
    if (count == 0) {
      liberty |= bit;
      open |= bit;
      continue;
    }
    open |= bit;
    if (p.isPiece() || isDefended<D>(s, k, n, pinned)) continue;
    drop |= bit;
    // A drop keeps the attacker as its support while a move uses it up, so a move needs a second
    // or a backed attacker. For d = 1, empty and undefended, one unbacked attacker gives
    // 0x00020002 and two give 0x02020002.
    if (count >= 2 || effect::hasBackedAttacker<A>(s, n)) move |= bit;
  }
  return KingNeighbourInfo(drop | (liberty << 8) | (open << 16) | (move << 24));
}

template <Player A>
KingNeighbourInfo KingNeighbourInfo::make(const state::NumEffectState& s, Position k) {
  const PieceMask pinned = s.pinnedOf(alt(A));
  return makeWithPinned<A>(s, k, pinned.getWord(0), pinned.getWord(1));
}

template KingNeighbourInfo KingNeighbourInfo::make<BLACK>(const state::NumEffectState&, Position);
template KingNeighbourInfo KingNeighbourInfo::make<WHITE>(const state::NumEffectState&, Position);
template KingNeighbourInfo KingNeighbourInfo::makeWithPinned<BLACK>(const state::NumEffectState&, Position, uint32_t,
                                                                    uint32_t);
template KingNeighbourInfo KingNeighbourInfo::makeWithPinned<WHITE>(const state::NumEffectState&, Position, uint32_t,
                                                                    uint32_t);

KingNeighbourInfo KingNeighbourInfo::make(Player attacker, const state::NumEffectState& s) {
  const Position k = s.kingSquare(alt(attacker));
  if (!k.isOnBoard()) return KingNeighbourInfo();
  return forPlayer(attacker, [&]<Player Q>() { return make<Q>(s, k); });
}

KingNeighbourInfo KingNeighbourInfo::make(Player attacker, const state::NumEffectState& s, PieceMask pinned) {
  const Position k = s.kingSquare(alt(attacker));
  if (!k.isOnBoard()) return KingNeighbourInfo();
  return forPlayer(attacker, [&]<Player Q>() { return makeWithPinned<Q>(s, k, pinned.getWord(0), pinned.getWord(1)); });
}

std::ostream& operator<<(std::ostream& os, KingNeighbourInfo info) {
  const uint32_t v = info.uint32Value();
  for (int byte = 3; byte >= 0; --byte) {
    for (int b = 7; b >= 0; --b) os << ((v >> (8 * byte + b)) & 1);
    if (byte) os << ' ';
  }
  return os;
}

}  // namespace kiv
