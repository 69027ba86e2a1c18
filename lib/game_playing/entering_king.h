// Whether the side to move may declare a win by the entering-king rule: its
// king stands in the opponent's camp out of check with at least ten more of
// its pieces there, and those pieces with its hand make 28 points (BLACK)
// or 27 (WHITE), a bishop or rook (promoted or not) counting 5 and any other
// piece 1, the king not counted.
#ifndef KIV_GAME_PLAYING_ENTERING_KING_H
#define KIV_GAME_PLAYING_ENTERING_KING_H

#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::game_playing {

template <Player P>
bool isWinningByEnteringKing(const state::NumEffectState& state);
bool isWinningByEnteringKing(const state::NumEffectState& state);

}  // namespace kiv::game_playing

#endif
