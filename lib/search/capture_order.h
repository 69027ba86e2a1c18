// Orders of move lists by material: captures by their gain, recaptures by
// the value of the moving piece; and the threatmate-breaking moves of the
// side to move with their costs.
#ifndef KIV_SEARCH_CAPTURE_ORDER_H
#define KIV_SEARCH_CAPTURE_ORDER_H

#include "container/log_prob_vector.h"
#include "container/move_vector.h"
#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::search {

// The captured value, less the mover's value when the destination is
// attacked; of equal gains the promotion first.
class CaptureValueOrder {
  const state::NumEffectState& state;

 public:
  explicit CaptureValueOrder(const state::NumEffectState& s) : state(s) {}
  int gain(Move m) const;
  bool operator()(Move a, Move b) const;
};

void sortCapturesByGain(const state::NumEffectState& state, MoveVector& moves);
// Cheapest moving piece (by the value of its kind before the move) first;
// of two moves of one kind the promotion first.
void sortByMovingPieceValue(MoveVector& moves);
// Moves from `from` first, each part as sortByMovingPieceValue.
void sortByMovingPieceValueFrom(MoveVector& moves, Position from);
bool movingPieceValueLess(Move a, Move b);
bool movingPieceValueFromLess(Move a, Move b, Position from);
// The material the capturer gains when a piece of type t is taken.
int captureGain(Ptype t);

// The moves of the side to move's piece on `square`: captures 50, moves to
// attacked squares 400, others 100, each while within the limit.
void generatePieceMovesWithCost(int limit, const state::NumEffectState& state, Position square,
                                LogProbVector& out);
// The defender's interpositions on the lines along which the attacker's
// long pieces support the threat move; out is cleared first.
void generateThreatmateSupportBlocks(const state::NumEffectState& state, Move threat, MoveVector& out);
// The side to move's moves against the opponent's threat move, with costs.
void generateBreakThreatmateWithCost(int limit, const state::NumEffectState& state, Move threat,
                                     LogProbVector& out);

}  // namespace kiv::search

#endif
