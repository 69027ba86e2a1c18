/*
 * Gives the learned evaluation's exchange scale and threat collector, then instantiates the search
 * that its header declares extern.
 */
#include "search/quiescence_learned.h"

#include <cstdlib>

#include "eval/threats.h"
#include "progress/new_progress.h"
#include "search/quiescence_search_impl.h"

namespace kiv::search {

int QuiescenceEval<eval::ml::OpenMidEndingEval>::exchangeScale(const E&) {
  return progress::NewProgress::maxProgress() / 16;
}

void QuiescenceEval<eval::ml::OpenMidEndingEval>::collectExchangePieces(const state::NumEffectState& state,
                                                                       Position square, PtypeO o, PieceVector& out) {
  // Ranks by magnitude, so whatever sign captureValue gives a piece for its owner cannot affect
  // the order.
  eval::findThreatsWith(state, square, o, out, [](PtypeO x) { return std::abs(E::captureValue(x)); });
}

}  // namespace kiv::search

KIV_INSTANTIATE_QUIESCENCE_SEARCH(kiv::eval::ml::OpenMidEndingEval)
