// Shared set-up of the quiescence-search tests: the evaluations loaded from
// the data home, and a search state with a table around one position.
#ifndef KIV_TESTS_SEARCH_QUIESCENCE_TEST_UTIL_H
#define KIV_TESTS_SEARCH_QUIESCENCE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "progress/new_progress.h"
#include "search/quiescence_learned.h"
#include "search/quiescence_progress.h"
#include "search/search_test_util.h"

namespace kiv::test {

inline bool setUpEvaluation(eval::ProgressEval*) {
  return eval::ProgressEval::setUp((std::string(KIV_DATA_HOME) + "/data/sibling-attack.pair").c_str());
}
inline bool setUpEvaluation(eval::ml::OpenMidEndingEval*) {
  const std::string home = std::string(KIV_DATA_HOME) + "/data/";
  if (!progress::NewProgress::initialized() && !progress::NewProgress::setUpFromFile(home + "test-progress.txt"))
    return false;
  return eval::ml::OpenMidEndingEval::setUp(home + "test-eval.txt");
}

// The fixture of the tests typed over both evaluations: their data loaded
// once per suite.
template <class E>
class EvaluationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(setUpEvaluation(static_cast<E*>(nullptr))); }
};
using Evaluations = ::testing::Types<eval::ProgressEval, eval::ml::OpenMidEndingEval>;

// One position with what a quiescence search needs around it.
template <class E>
struct QuiescenceBed {
  std::unique_ptr<search::SearchState2> state;
  std::unique_ptr<search::SimpleHashTable> table;

  explicit QuiescenceBed(const state::NumEffectState& s, uint32_t capacity = 100000, int minimumLimit = -16)
      : state(std::make_unique<search::SearchState2>(s, sharedDfpn())),
        table(std::make_unique<search::SimpleHashTable>(capacity, minimumLimit)) {}
  search::QuiescenceSearch<E> searcher() { return search::QuiescenceSearch<E>(*state, *table); }
  int fullWindow(int depthLimit = 8) {
    E eval(state->state);
    auto q = searcher();
    return q.searchFullWindow(state->state.turn(), eval, Move::PASS(alt(state->state.turn())), depthLimit);
  }
};

struct Problem {
  std::string sfen, kind;
  int plies;
};

// The checkmate problems copied from the shared set.
inline std::vector<Problem> problems() {
  std::vector<Problem> out;
  std::ifstream in(std::string(KIV_TEST_DATA) + "/checkmate/problems.jsonl");
  std::string line;
  auto field = [&](const std::string& name) {
    const size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) return std::string();
    size_t b = at + name.size() + 3;
    while (line[b] == ' ') ++b;
    if (line[b] == '"') {
      const size_t e = line.find('"', b + 1);
      return line.substr(b + 1, e - b - 1);
    }
    size_t e = b;
    while (e < line.size() && line[e] != ',' && line[e] != '}') ++e;
    return line.substr(b, e - b);
  };
  while (std::getline(in, line)) out.push_back({field("sfen"), field("kind"), std::stoi(field("plies"))});
  return out;
}

// The problem with a king added for the attacker when it has none, on a
// square the defender does not attack, as far from the defender's king as
// possible.
inline state::NumEffectState withBothKings(const std::string& sfen) {
  state::SimpleState s = fromSfen(sfen);
  const Player attacker = s.turn();
  if (!s.kingPiece(attacker).isOnBoard()) {
    const state::NumEffectState e(s);
    const Position k = e.kingSquare(alt(attacker));
    Position best = Position::STAND();
    int far = -1;
    for (unsigned i = 0; i < 81; ++i) {
      const Position p = Position::nth(i);
      if (!e.pieceAt(p).isEmpty() || e.hasEffectAt(alt(attacker), p)) continue;
      const int d = std::abs(p.x() - k.x()) + std::abs(p.y() - k.y());
      if (d > far) far = d, best = p;
    }
    if (best.isOnBoard()) s.setPiece(attacker, best, KING);
  }
  return state::NumEffectState(s);
}

}  // namespace kiv::test

#endif
