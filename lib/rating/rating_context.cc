/*
 * Gathers what rating needs once per position, before its moves are rated. make computes pins and
 * stage itself, makeWithMasks takes them from the caller, and both end in makeCommon, which
 * recounts king exposure and empties the two caches. update records the move first and then runs
 * make on the given state.
 */
#include "rating/rating_context.h"

#include <cstring>

#include "effect_tables/king8_direction_table.h"
#include "progress/king_area_progress.h"

namespace kiv::rating {

RatingContext::RatingContext() {
  std::memset(countEffect2Cache, NOT_COMPUTED, sizeof(countEffect2Cache));
  for (int32_t& v : squareValueCache) v = -1;
}

int countAttackedAroundKing(const state::NumEffectState& state) {
  const Player turn = state.turn();
  const Position king = state.kingSquare(turn);
  if (!king.isOnBoard()) return 0;
  int attacked = 0;
  // A king at the edge has neighbours off the board; these read as PIECE_EDGE and are skipped
  // before the effect lookup.
  for (const Offset o : effect::king8DirectionTable().offsets) {
    const Position n = king + o;
    if (state.pieceAt(n) != PIECE_EDGE && state.hasEffectAt(alt(turn), n)) ++attacked;
  }
  if (king.x() == 1 || king.x() == 9) ++attacked;
  // Two attacked neighbours and a king on file 1 give 3; more still gives 3.
  return attacked < 3 ? attacked : 3;
}

void RatingContext::makeCommon(const state::NumEffectState& state) {
  attackedAroundKing = countAttackedAroundKing(state);
  // Cached values hold for one position only; entries left over would pass as computed.
  std::memset(countEffect2Cache, NOT_COMPUTED, sizeof(countEffect2Cache));
  for (int32_t& v : squareValueCache) v = -1;
}

int ratingProgress(const state::NumEffectState& state) { return progress::KingAreaProgress(state).stage(); }

namespace {
void findSendOffs(const state::NumEffectState& state, effect::SendOffSquareVector& out) {
  out.clear();
  const Player turn = state.turn();
  effect::sendOffSquares(turn, state, state.kingSquare(alt(turn)), out);
}
}  // namespace

void RatingContext::make(const state::NumEffectState& state) {
  const int stage = ratingProgress(state);
  findSendOffs(state, sendOffs);
  const Player turn = state.turn();
  myPins = state.pinnedOf(turn);
  opponentPins = state.pinnedOf(alt(turn));
  progress = stage;
  makeCommon(state);
}

void RatingContext::makeWithMasks(const state::NumEffectState& state, PieceMask my, PieceMask opponent, int stage) {
  findSendOffs(state, sendOffs);
  myPins = my;
  opponentPins = opponent;
  progress = stage;
  makeCommon(state);
}

void RatingContext::update(const state::NumEffectState& state, Move move) {
  history.push(move);
  make(state);
}

}  // namespace kiv::rating
