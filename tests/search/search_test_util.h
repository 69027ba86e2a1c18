// Shared helpers of the search-infrastructure tests.
#ifndef KIV_TESTS_SEARCH_SEARCH_TEST_UTIL_H
#define KIV_TESTS_SEARCH_SEARCH_TEST_UTIL_H

#include <string>
#include <vector>

#include "checkmate/dual_dfpn.h"
#include "move_generator/move_test_util.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "search/search_state2.h"
#include "state/num_effect_state.h"

namespace kiv::test {

inline state::NumEffectState effectFromSfen(const std::string& sfen) { return state::NumEffectState(fromSfen(sfen)); }

// Plays CSA move texts ("+7776FU") on s and returns the moves.
inline std::vector<Move> playCsa(state::NumEffectState& s, const std::vector<std::string>& texts) {
  std::vector<Move> moves;
  for (const std::string& t : texts) {
    const Move m = record::csa::strToMove(t, s);
    s.makeMove(m);
    moves.push_back(m);
  }
  return moves;
}

inline Move csaMove(const state::NumEffectState& s, const std::string& text) { return record::csa::strToMove(text, s); }

inline std::vector<Move> recordMoves(const std::string& file) {
  return record::csa::CsaFile(std::string(KIV_TEST_DATA) + "/record/" + file).record().mainLineMoves();
}

// Plays the CSA moves texts[i...] one inside the other on the search state
// (each made and taken back by doUndoMove), then f() inside the last.
template <class F>
void playNested(search::SearchState2Core& st, const std::vector<std::string>& texts, F f, size_t i = 0) {
  if (i == texts.size()) return f();
  const Move m = csaMove(st.state, texts[i]);
  const auto next = [&] { playNested(st, texts, f, i + 1); };
  if (st.state.turn() == BLACK)
    st.doUndoMove<BLACK>(m, next);
  else
    st.doUndoMove<WHITE>(m, next);
}

// One df-pn handle for the search states of a test program.
inline checkmate::DualDfpn& sharedDfpn() {
  static checkmate::DualDfpn dfpn;
  return dfpn;
}

}  // namespace kiv::test

#endif
