// The figures of the status bar that the evaluation, progress and
// threatmate code will compute.  Until that code is there no data is
// loaded: the progress maximum is 0 and every figure is 0.
#ifndef KAVREL_GUI_MAIN_EVALUATION_STAND_IN_H
#define KAVREL_GUI_MAIN_EVALUATION_STAND_IN_H

#include "state/num_effect_state.h"

namespace kavrel::figures {

struct StageValues {
  int value = 0, opening = 0, midgame = 0, endgame = 0;
};

inline void setUpEvaluationData() {}
inline int progressMax() { return 0; }
inline StageValues learnedEvaluation(const kiv::state::NumEffectState&) { return {}; }
// Fills at least 24 progress parts.
inline void progressParts(const kiv::state::NumEffectState&, int (&parts)[24]) {
  for (int& p : parts) p = 0;
}
inline double threatmateProbability(const kiv::state::NumEffectState&, kiv::Move, int) { return 0.0; }
inline double threatmateProbabilityByRule(const kiv::state::NumEffectState&, kiv::Move) { return 0.0; }

}  // namespace kavrel::figures

#endif
