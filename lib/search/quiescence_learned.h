// The quiescence search over the learned evaluation.
#ifndef KIV_SEARCH_QUIESCENCE_LEARNED_H
#define KIV_SEARCH_QUIESCENCE_LEARNED_H

#include "eval/ml_open_mid_ending_eval.h"
#include "search/quiescence_generator.h"
#include "search/quiescence_search.h"

namespace kiv::search {

template <>
struct QuiescenceEval<eval::ml::OpenMidEndingEval> {
  using E = eval::ml::OpenMidEndingEval;
  static int captureValue(PtypeO o) { return E::captureValue(o); }
  // The progress maximum over 16: evaluation units per exchange unit.
  static int exchangeScale(const E&);
  // Pinned against the own king, read from the position's effects, which
  // the evaluator's own masks follow.
  static PieceMask pinned(const E&, const state::NumEffectState& state, Player p) { return state.pinnedOf(p); }
  // The pieces a piece of type o on square attacks and could win, ranked by
  // the learned capture values.
  static void collectExchangePieces(const state::NumEffectState& state, Position square, PtypeO o,
                                    PieceVector& out);
  // Whether a take-back or threat m that wins material is played out: the
  // piece it places reaches the other king's area (its square and the eight
  // around it), or the piece it takes reached the mover's.
  static bool playsOut(const state::NumEffectState& state, Move m) {
    const Player p = m.player();
    return quiescence::reachesKingArea(state, newPtypeO(p, m.ptype()), m.to(), state.kingSquare(alt(p))) ||
           (m.isCapture() && quiescence::reachesKingArea(state, m.capturePtypeO(), m.to(), state.kingSquare(p)));
  }
};

using QuiescenceSearchLearned = QuiescenceSearch<eval::ml::OpenMidEndingEval>;
extern template class QuiescenceSearch<eval::ml::OpenMidEndingEval>;

}  // namespace kiv::search

#endif
