// Whether the value a search answers with claims a win or a loss, and
// whether the position holds it, by checks that share nothing with the
// alpha-beta searches: the slow rules of support/brute_force.h for a mate
// on the board, and the dominance checkmate searcher (the checkmate view's,
// which the searches do not use) for a forced mate.
#ifndef KIV_TESTS_SUPPORT_CLAIMED_OUTCOME_H
#define KIV_TESTS_SUPPORT_CLAIMED_OUTCOME_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checkmate/dual_checkmate_searcher.h"
#include "hash/hash_key.h"
#include "record/usi.h"
#include "search/alpha_beta2.h"
#include "state/num_effect_state.h"
#include "support/brute_force.h"

namespace kiv::test {

// A value in hundredths of a pawn at or beyond this claims a win or a loss:
// that of the searches' proven values (beyond 199999997 in the evaluation's
// units: a mate, a rule of the game).
template <class E>
int32_t claimThreshold() {
  return search::pawnHundredths(199999998, E::captureValue(newPtypeO(WHITE, PAWN)));
}

// Whether the dominance checkmate searcher proves, within its budget, that
// the side to move of s mates.
inline bool dominanceProvesMate(const state::NumEffectState& s, int budget = 400000) {
  checkmate::DualCheckmateSearcher searcher;
  state::NumEffectState copy(s);
  const search::MovePathHash path{s.turn() == WHITE ? 1u : 0u, 0};
  Move mate = MOVE_INVALID;
  return searcher.findCheckmateMove(budget, copy, hash::HashKey(copy), path, mate);
}

// The legal moves of s (by the slow rules) that mate at once.
inline std::vector<Move> matesInOne(const state::NumEffectState& s) {
  std::vector<Move> out;
  const BruteBoard b(s.simpleState());
  for (Move m : bruteLegalMoves(b)) {
    BruteBoard after = b;
    brutePlay(after, m);
    if (bruteIsMated(after)) out.push_back(m);
  }
  return out;
}

// Whether the side to move of s loses after `answer` (every legal move for a
// resignation): it has no legal move, or the other side mates.
inline bool lostAfter(const state::NumEffectState& s, Move answer) {
  const std::vector<Move> legal = bruteLegalMoves(BruteBoard(s.simpleState()));
  const auto mateFollows = [&](Move m) {
    state::NumEffectState after(s);
    after.makeMove(m);
    return bruteHasMateInOne(BruteBoard(after.simpleState())) || dominanceProvesMate(after);
  };
  if (answer == MOVE_INVALID) {
    for (Move m : legal)
      if (!mateFollows(m)) return false;
    return true;
  }
  return std::find(legal.begin(), legal.end(), answer) != legal.end() && mateFollows(answer);
}

// A value (hundredths of a pawn, BLACK's view) that claims a win or a loss
// for the side to move of s, answered with `answer`, holds: a win by a mate
// the side to move has, a loss by a mate of the other side after the answer.
template <class E>
testing::AssertionResult claimHolds(const state::NumEffectState& s, Move answer, int32_t value) {
  const int32_t own = s.turn() == BLACK ? value : -value;
  if (own < claimThreshold<E>() && own > -claimThreshold<E>()) return testing::AssertionSuccess();
  const bool win = own > 0;
  if (win ? (bruteHasMateInOne(BruteBoard(s.simpleState())) || dominanceProvesMate(s)) : lostAfter(s, answer))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << record::usi::moveToString(answer) << " with " << value << " claims a "
                                     << (win ? "win" : "loss") << " that no mate gives";
}

// claimHolds for the position after the game's moves from `start`, where a
// claim may also hold by the repetition rules: a win when the answer ends
// the game in one, a loss when the answer (every legal move, for a
// resignation) ends it in one or lets the other side mate or end it so.
template <class E>
testing::AssertionResult claimHoldsInGame(const state::SimpleState& start, const std::vector<Move>& moves,
                                          Move answer, int32_t value) {
  state::NumEffectState s(start);
  for (Move m : moves) s.makeMove(m);
  const Player turn = s.turn();
  const int32_t own = turn == BLACK ? value : -value;
  if (own < claimThreshold<E>() && own > -claimThreshold<E>()) return testing::AssertionSuccess();
  const BruteRepetitionEnd winsFor[2] = {BruteRepetitionEnd::BLACK_WINS, BruteRepetitionEnd::WHITE_WINS};
  const BruteRepetitionEnd mine = winsFor[playerToIndex(turn)], theirs = winsFor[playerToIndex(alt(turn))];
  const std::vector<Move> legal = bruteLegalMoves(BruteBoard(s.simpleState()));
  const bool isLegal = std::find(legal.begin(), legal.end(), answer) != legal.end();
  const auto lostBy = [&](Move m) {
    if (bruteRepetitionEndAfter(start, moves, m) == theirs) return true;
    std::vector<Move> after = moves;
    after.push_back(m);
    state::NumEffectState next(s);
    next.makeMove(m);
    for (Move r : bruteLegalMoves(BruteBoard(next.simpleState())))
      if (bruteRepetitionEndAfter(start, after, r) == theirs) return true;
    return bruteHasMateInOne(BruteBoard(next.simpleState())) || dominanceProvesMate(next);
  };
  bool holds;
  if (own > 0)
    holds = (isLegal && bruteRepetitionEndAfter(start, moves, answer) == mine) ||
            bruteHasMateInOne(BruteBoard(s.simpleState())) || dominanceProvesMate(s);
  else if (answer == MOVE_INVALID)
    holds = std::all_of(legal.begin(), legal.end(), lostBy);
  else
    holds = isLegal && lostBy(answer);
  if (holds) return testing::AssertionSuccess();
  return testing::AssertionFailure() << record::usi::moveToString(answer) << " with " << value << " claims a "
                                     << (own > 0 ? "win" : "loss") << " that neither a mate nor the repetition rules give";
}

}  // namespace kiv::test

#endif
