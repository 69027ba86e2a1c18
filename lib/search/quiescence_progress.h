// The quiescence search over the progress evaluation.
#ifndef KIV_SEARCH_QUIESCENCE_PROGRESS_H
#define KIV_SEARCH_QUIESCENCE_PROGRESS_H

#include "eval/progress_eval.h"
#include "search/quiescence_generator.h"
#include "search/quiescence_search.h"

namespace kiv::search {

template <>
struct QuiescenceEval<eval::ProgressEval> {
  static int captureValue(PtypeO o) { return eval::ProgressEval::captureValue(o); }
  // Evaluation units per exchange unit (a pawn is 128 exchange units).
  static int exchangeScale(const eval::ProgressEval&) { return eval::ProgressEval::seeScale(); }
  static PieceMask pinned(const eval::ProgressEval& e, const state::NumEffectState&, Player p) {
    return e.pinnedPieces(p);
  }
  // The pieces a piece of type o on square attacks and could win, ranked by
  // the progress evaluation's capture values.
  static void collectExchangePieces(const state::NumEffectState& state, Position square, PtypeO o,
                                    PieceVector& out) {
    eval::ProgressEval::findThreats(state, square, o, out);
  }
  // Whether a take-back or threat m that wins material is played out: it
  // gives check, or the piece it takes, standing where m lands, would attack
  // the mover's king.
  static bool playsOut(const state::NumEffectState& state, Move m) {
    const Player p = m.player();
    return quiescence::attacksSquare(state, newPtypeO(p, m.ptype()), m.to(), state.kingSquare(alt(p))) ||
           (m.isCapture() && quiescence::attacksSquare(state, m.capturePtypeO(), m.to(), state.kingSquare(p)));
  }
};

using QuiescenceSearchProgress = QuiescenceSearch<eval::ProgressEval>;
extern template class QuiescenceSearch<eval::ProgressEval>;

}  // namespace kiv::search

#endif
