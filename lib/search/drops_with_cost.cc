/*
 * Builds the drops onto one square by testing the cheapest kinds first, so a low limit ends the
 * work before the dearer pieces are looked at.
 */
#include "search/drops_with_cost.h"

#include <algorithm>

#include "core/tables.h"

namespace kiv::search {

namespace {
// A piece of p may stand on the square's rank.
bool rankAllows(Player p, Ptype t, Position square) {
  return p == BLACK ? square.y() >= ptypeTable.minRank[t] : square.y() <= ptypeTable.maxRank[t];
}
}  // namespace

void generateDropsWithCost(int limit, const state::NumEffectState& state, Position square, int cost,
                           LogProbVector& out) {
  const Player p = state.turn();
  // The floor of 150 keeps the pawn's price, c - 100, at 50 or more. A cost of 120 gives pawn 50,
  // lance 100 and the rest 150, so with limit 100 only pawn and lance can be dropped.
  const int c = std::max(cost, 150);
  const auto drop = [&](Ptype t, int dropCost) { pushBounded(out, Move(square, t, p), dropCost); };
  if (state.hasPieceOnStand(p, PAWN) && !state.isPawnMaskSet(p, square.x()) && rankAllows(p, PAWN, square) &&
      c - 100 <= limit)
    drop(PAWN, c - 100);
  if (state.hasPieceOnStand(p, LANCE) && rankAllows(p, LANCE, square) && c - 50 <= limit) drop(LANCE, c - 50);
  if (c > limit) return;
  if (state.hasPieceOnStand(p, KNIGHT) && rankAllows(p, KNIGHT, square)) drop(KNIGHT, c);
  for (Ptype t : {SILVER, GOLD, BISHOP, ROOK})
    if (state.hasPieceOnStand(p, t)) drop(t, c);
}

}  // namespace kiv::search
