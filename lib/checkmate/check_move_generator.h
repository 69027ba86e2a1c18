// The move lists of the dominance checkmate searcher's records: the
// attacker's checks (only checking escapes while its own king is attacked)
// and the defender's escapes, with the flags that set entries aside
// (non-promoting major and pawn moves near the zone; interpositions that
// are likely to be taken at once).
#ifndef KIV_CHECKMATE_CHECK_MOVE_GENERATOR_H
#define KIV_CHECKMATE_CHECK_MOVE_GENERATOR_H

#include "checkmate/check_hash_record.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

template <Player P>
struct CheckMoveGenerator {
  // P to move; list empty on entry.
  static void generateAttack(const state::NumEffectState& state, CheckMovePool& pool, CheckMoveList& list);
  // alt(P) to move, in check; returns the kept king moves that capture
  // nothing. Pawn drops that would mate P's king are left out.
  static int generateEscape(const state::NumEffectState& state, CheckMovePool& pool, CheckMoveList& list);
};

// A board move of P that ends as an unpromoted pawn, bishop or rook with
// its origin or destination in P's promotion zone.
template <Player P>
constexpr bool isNoPromoteCheck(Move m) {
  if (m.isDrop() || m.isPromotion()) return false;
  const Ptype t = m.ptype();
  if (t != PAWN && t != BISHOP && t != ROOK) return false;
  return m.from().canPromote<P>() || m.to().canPromote<P>();
}

}  // namespace kiv::checkmate

#endif
