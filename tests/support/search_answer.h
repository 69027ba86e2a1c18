// Replays of what a search answers, with the library's legality test, move
// by move from the position searched: the answer with its expected line,
// and the engine lines ("info ... pv") the search printed. Also whether an
// answer, its line and its value are one of the printed lines.
#ifndef KIV_TESTS_SUPPORT_SEARCH_ANSWER_H
#define KIV_TESTS_SUPPORT_SEARCH_ANSWER_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "record/usi.h"
#include "state/num_effect_state.h"
#include "support/engine_lines.h"
#include "support/legal_move.h"

namespace kiv::test {

// A line as USI moves, each followed by a space; a pass shows as "pass".
inline std::string usiLine(const std::vector<Move>& line) {
  std::string out;
  for (Move m : line) out += (m.isPass() ? std::string("pass") : record::usi::moveToString(m)) + " ";
  return out;
}

// The answer is a legal move of s, or a resignation (MOVE_INVALID) or a
// declared win without a line, and its line plays after it.
inline testing::AssertionResult answerPlays(const state::NumEffectState& s, Move move, const std::vector<Move>& pv) {
  if (move == MOVE_INVALID || move == MOVE_DECLARE_WIN) {
    if (pv.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << record::usi::moveToString(move) << " with the line " << usiLine(pv);
  }
  if (!isLegalMove(s, move)) return testing::AssertionFailure() << "the answer " << move << " is not a legal move";
  const size_t n = playableLength(s, move, pv);
  if (n == pv.size() + 1) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "move " << n + 1 << " of " << record::usi::moveToString(move) << " "
                                     << usiLine(pv) << "is not legal where it stands";
}

// Any result with move and pv (the players' SearchResult, AlphaBeta2Result).
template <class Result>
testing::AssertionResult answerPlays(const state::NumEffectState& s, const Result& r) {
  return answerPlays(s, r.move, r.pv);
}

using tools::EngineLine;
using tools::engineLines;

// Every engine line of `out` plays from s, each move a legal one.
inline testing::AssertionResult engineLinesPlay(const state::NumEffectState& s, const std::string& out) {
  for (const EngineLine& e : engineLines(out)) {
    state::NumEffectState copy(s);
    for (const std::string& text : e.moves) {
      Move m = MOVE_INVALID;
      try {
        m = record::usi::strToMove(text, copy);
      } catch (const std::exception&) {
      }
      if (!m.isNormal() || !isLegalMove(copy, m))
        return testing::AssertionFailure() << text << " is not legal where it stands in \"" << e.text << "\"";
      copy.makeMove(m);
    }
  }
  return testing::AssertionSuccess();
}

// An answer with a line is one of the engine lines of `out`, value and all
// (value in hundredths of a pawn from BLACK's view); the engine lines end
// before a pass, which USI has not. An answer without a line is not checked.
inline testing::AssertionResult answerIsAnEngineLine(const state::NumEffectState& s, Move move, int value,
                                                     const std::vector<Move>& pv, const std::string& out) {
  if (pv.empty() || tools::isPrinted(engineLines(out), move, value, pv, s.turn())) return testing::AssertionSuccess();
  return testing::AssertionFailure() << record::usi::moveToString(move) << " " << usiLine(pv) << "with score "
                                     << (s.turn() == BLACK ? value : -value) << " was not printed";
}

template <class Result>
testing::AssertionResult answerIsAnEngineLine(const state::NumEffectState& s, const Result& r,
                                              const std::string& out) {
  return answerIsAnEngineLine(s, r.move, r.value, r.pv, out);
}

}  // namespace kiv::test

#endif
