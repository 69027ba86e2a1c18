// What a search, a perft or a checkmate search needs of a position that
// comes from outside the program (a file, a command line, a player's
// caller): the kings on the board, the side not to move out of check and
// every piece on a rank it may stand on (a SimpleState already refuses two
// unpromoted pawns of a side on a file). A record or an editor that only
// shows a position asks nothing.
#ifndef KIV_STATE_PLAYABLE_POSITION_H
#define KIV_STATE_PLAYABLE_POSITION_H

#include <string>

#include "state/num_effect_state.h"

namespace kiv::state {

enum class KingsRequired {
  BOTH,
  // A checkmate problem: the side to move, the attacker, may lack its king.
  DEFENDER,
};

// Empty when the position can be searched, else the first reason why not.
std::string unplayableReason(const NumEffectState& state, KingsRequired kings = KingsRequired::BOTH);

}  // namespace kiv::state

#endif
