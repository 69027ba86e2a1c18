// The status bar's evaluation, progress and threatmate figures, from the
// learned evaluation and the progress estimator of the library. The data
// are loaded once, from the data home, when the viewer's tabs are built.
#ifndef KAVREL_GUI_MAIN_EVALUATION_FIGURES_H
#define KAVREL_GUI_MAIN_EVALUATION_FIGURES_H

#include "checkmate/threatmate.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "progress/new_progress.h"
#include "state/num_effect_state.h"

namespace kavrel::figures {

struct StageValues {
  int value = 0, opening = 0, midgame = 0, endgame = 0;
};

// Loads the learned weights and the progress weights (each loader reads
// its file once per process).
inline void setUpEvaluationData() { kiv::eval::ml::OpenMidEndingEval::setUp(); }
// Both files loaded: the figures mean something.
inline bool evaluationDataLoaded() {
  return kiv::eval::ml::OpenMidEndingEval::initialized() && kiv::progress::NewProgress::initialized();
}
inline int progressMax() { return kiv::progress::NewProgress::initialized() ? kiv::progress::NewProgress::maxProgress() : 0; }
inline StageValues learnedEvaluation(const kiv::state::NumEffectState& state) {
  if (!evaluationDataLoaded()) return {};
  const kiv::eval::ml::OpenMidEndingEval e(state);
  return {e.value(), e.openingValue(), e.midgameValue(), e.endgameValue()};
}
// Fills the 24 progress parts.
inline void progressParts(const kiv::state::NumEffectState& state, int (&parts)[24]) {
  const kiv::progress::NewProgress p(state);
  for (int i = 0; i < 24; ++i) parts[i] = kiv::progress::NewProgress::initialized() ? p[i] : 0;
}
// The mover's progress for the threatmate estimate: record elements 0, 2, 4,
// 6 and 20 when BLACK moved, 1, 3, 5, 7 and 21 when WHITE did.
inline kiv::threatmate::MoverProgress moverProgress(const kiv::state::NumEffectState& state, kiv::Move move) {
  if (!kiv::progress::NewProgress::initialized()) return {};
  const kiv::progress::NewProgress p(state);
  const int o = move.player() == kiv::BLACK ? 0 : 1;
  return {p[0 + o] + p[2 + o] + p[4 + o] + p[6 + o] + p[20 + o], kiv::progress::NewProgress::maxProgress()};
}
inline double threatmateProbability(const kiv::state::NumEffectState& state, kiv::Move move, int row) {
  return kiv::threatmate::threatmateProbability(state, move, row, moverProgress(state, move));
}
inline double threatmateProbabilityByRule(const kiv::state::NumEffectState& state, kiv::Move move) {
  return kiv::threatmate::threatmateProbabilityByRule(state, move, moverProgress(state, move));
}

}  // namespace kavrel::figures

#endif
