// Shared helpers of the search-infrastructure tests.
#ifndef KIV_TESTS_SEARCH_SEARCH_TEST_UTIL_H
#define KIV_TESTS_SEARCH_SEARCH_TEST_UTIL_H

#include <string>
#include <vector>

#include "checkmate/dual_dfpn.h"
#include "move_generator/move_test_util.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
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

// One df-pn handle for the search states of a test program.
inline checkmate::DualDfpn& sharedDfpn() {
  static checkmate::DualDfpn dfpn;
  return dfpn;
}

}  // namespace kiv::test

#endif
