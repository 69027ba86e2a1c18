#include <algorithm>
#include <ostream>

#include "core/tables.h"
#include "move_generator/evasion.h"
#include "move_generator/legal_moves.h"
#include "move_generator/piece_moves.h"
#include "rating/feature_set.h"

namespace kiv::rating {

std::ostream& operator<<(std::ostream& os, const RatedMove& m) {
  return os << m.move << "+rate " << m.rating << " " << m.optimisticRating;
}

std::ostream& operator<<(std::ostream& os, const RatedMoves& moves) {
  os << "RatedMoves" << std::endl;
  for (const RatedMove& m : moves) os << m << std::endl;
  return os << std::endl;
}

const RatedMove* RatedMoves::find(Move move) const {
  for (const RatedMove& m : *this)
    if (m.move == move) return &m;
  return nullptr;
}

void RatedMoves::sort() {
  std::sort(begin(), end(), [](const RatedMove& a, const RatedMove& b) {
    if (a.rating != b.rating) return a.rating > b.rating;
    if (a.optimisticRating != b.optimisticRating) return a.optimisticRating > b.optimisticRating;
    return static_cast<int32_t>(a.move.intValue()) < static_cast<int32_t>(b.move.intValue());
  });
}

bool RatedMoves::operator==(const RatedMoves& other) const {
  if (size() != other.size()) return false;
  for (size_t i = 0; i < size(); ++i)
    if ((*this)[i].move != other[i].move || (*this)[i].rating != other[i].rating) return false;
  return true;
}

namespace {
// Whether a generated move is one the side to move may play: the king
// does not step onto an attacked square, a pinned piece stays on its pin
// line, and a pawn drop does not mate.
bool isPlayable(const NumEffectState& state, Move m, PieceMask myPins) {
  const Player turn = state.turn();
  if (m.ptype() == KING) return !state.hasEffectAt(alt(turn), m.to());
  if (m.isDrop()) {
    if (m.ptype() != PAWN) return true;
    return turn == BLACK ? !move_generator::isPawnDropCheckmate<BLACK>(state, m.to())
                         : !move_generator::isPawnDropCheckmate<WHITE>(state, m.to());
  }
  if (myPins.none()) return true;
  const Position from = m.from();
  const uint32_t opponentLong = state.piecesOnBoardOf(alt(turn)).getWord(1);
  if ((state.effectSetAt(from).longMarks() & opponentLong) == 0) return true;
  if (!state.pinOrOpenOf(turn).test(state.pieceAt(from).number())) return true;
  const Position king = state.kingSquare(turn);
  return unitStepOf(king, m.to()) == unitStepOf(king, from);
}
}  // namespace

void FeatureSet::generateRatedMoves(const NumEffectState& state, const RatingContext& context, int limit,
                                    RatedMoves& out, bool fullRating) const {
  const bool inCheck = state.inCheck();
  MoveVector moves;
  if (inCheck)
    move_generator::generateCheckEvasions(state, moves);
  else
    move_generator::generatePseudoLegalMoves(state.turn(), state, moves);
  for (Move m : moves) {
    // The pin rule holds in check as well: the evasions are filtered like
    // the other moves, so an evasion of a pinned piece never slips through.
    if (!isPlayable(state, m, context.myPins)) continue;
    if (fullRating) {
      out.push_back(rate(state, inCheck, context, m));
    } else {
      const RatedMove r = rateWithLimit(state, inCheck, context, limit, m);
      if (r.rating > EARLY_STOP_RATING) out.push_back(r);
    }
  }
  out.sort();
}

}  // namespace kiv::rating
