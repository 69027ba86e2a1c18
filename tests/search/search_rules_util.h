// What a search leaves behind, checked by the slow rules of
// support/brute_force.h: its answer, the line after it, the best move its
// tables keep for each position of that line, and what a mate value says.
#ifndef KIV_TESTS_SEARCH_SEARCH_RULES_UTIL_H
#define KIV_TESTS_SEARCH_SEARCH_RULES_UTIL_H

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "hash/hash_key.h"
#include "record/usi.h"
#include "state/num_effect_state.h"
#include "support/brute_force.h"
#include "support/search_answer.h"

namespace kiv::test {

// The answer `move` and every move of `pv` after it are legal; for the key
// of each position of that line (the root's first) kept(key) gives the moves
// the tables keep there, each of which must be legal there when it is a
// board move or a drop. With mateFor set, the value claims a mate for that
// side: the line ends in it (the other side mated, or that side to move with
// a mate in one).
template <class Kept>
void expectSearchByTheRules(const state::NumEffectState& s, Move move, const std::vector<Move>& pv, Kept kept,
                            std::optional<Player> mateFor = std::nullopt) {
  std::vector<Move> line{move};
  line.insert(line.end(), pv.begin(), pv.end());
  const BruteBoard root(s.simpleState());
  ASSERT_EQ(brutePlayableLength(root, line), line.size()) << usiLine(line) << "from\n" << s.simpleState();
  BruteBoard b = root;
  hash::HashKey key(s);
  for (size_t i = 0; i <= line.size(); ++i) {
    for (Move k : kept(key)) {
      if (!k.isNormal()) continue;
      EXPECT_TRUE(bruteIsLegalMove(b, k)) << record::usi::moveToString(k) << " kept after " << i << " moves of "
                                          << usiLine(line) << "from\n"
                                          << s.simpleState();
    }
    if (i == line.size()) break;
    brutePlay(b, line[i]);
    key = key.afterMove(line[i]);
  }
  if (mateFor) {
    EXPECT_TRUE(b.turn == *mateFor ? bruteHasMateInOne(b) : bruteIsMated(b))
        << "a mate for " << (*mateFor == BLACK ? "BLACK" : "WHITE") << " after " << usiLine(line) << "from\n"
        << s.simpleState();
  }
}

}  // namespace kiv::test

#endif
