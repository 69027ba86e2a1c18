/*
 * Plays a move and asks whether the side that made it mates after each capture of the moved piece.
 * The call object given to callWithMove runs captureLeadsToCheckmate on the position after the
 * move and leaves the answer in its result field.
 */
#include "checkmate/capture_checkmate.h"

#include "checkmate/fixed_depth.h"
#include "move_generator/capture.h"

namespace kiv::checkmate {

void CaptureCheckmateCall::operator()(Position to) { result = captureLeadsToCheckmate(*state, to, depth); }

bool captureLeadsToCheckmate(state::NumEffectState& state, Position square, int depth) {
  if (!square.isOnBoard()) return false;
  const Player capturer = state.turn();
  if (state.inCheck(alt(capturer))) return false;
  MoveVector captures;
  move_generator::PushMove push(captures);
  if (capturer == BLACK)
    move_generator::CaptureOnSquare<BLACK>::generateAllVariants(state, square, push);
  else
    move_generator::CaptureOnSquare<WHITE>::generateAllVariants(state, square, push);
  // Without this test the loop would run zero times and an empty capture list would read as
  // success.
  if (captures.empty()) return false;
  for (Move capture : captures) {
    FixedDepthCheckmateSearch search(state);
    // Proof 0 means mate; a search that finds none within depth ends the test.
    if (search.searchAfterDefenseMove(capture, depth).proof() != 0) return false;
  }
  return true;
}

bool everyCaptureLeadsToCheckmate(state::NumEffectState& state, Move move, int depth) {
  if (move.isPass() || !move.isNormal()) return false;
  CaptureCheckmateCall call{&state, depth, false};
  if (state.turn() == BLACK)
    state.callWithMove<BLACK>(move, call);
  else
    state.callWithMove<WHITE>(move, call);
  return call.result;
}

}  // namespace kiv::checkmate
