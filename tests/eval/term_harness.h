// Differential checks shared by the learned evaluation's terms: over random
// legal games and recorded games, a term's value kept up to date move by
// move equals a fresh evaluation at every ply, and the position turned by
// 180 degrees with the colours exchanged gives the negated value.
//
// A probe describes one term (or a group of terms kept together):
//   using Value = ...;                        // comparable with ==
//   static Value full(const NumEffectState&);
//   static Value update(const NumEffectState& before, const NumEffectState& after, Move, const Value& old);
//   static std::vector<int> terms(const Value&);          // the numbers the term adds
//   static std::vector<int> reversedTerms(const Value&);  // what the reversed position must give
#ifndef KIV_TESTS_EVAL_TERM_HARNESS_H
#define KIV_TESTS_EVAL_TERM_HARNESS_H

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <optional>
#include <tuple>

#include "container/move_vector.h"
#include "eval/ml_weight_blocks.h"
#include "eval/ml_weights.h"
#include "move_generator/legal_moves.h"
#include "progress/new_progress.h"
#include "record/csa_record.h"
#include "state/num_effect_state.h"

namespace kiv::eval::ml {
inline void PrintTo(const StageValues& v, std::ostream* os) {
  *os << '(' << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ')';
}
}  // namespace kiv::eval::ml

namespace kiv::test {

struct Game {
  std::string name;
  state::SimpleState initial;
  std::vector<Move> moves;
};

// Random legal games from the even-game position (seeded: the same games
// every run), ending at mate or after `plies` moves.
inline std::vector<Game> randomGames(int count, int plies, uint32_t seed) {
  std::vector<Game> games;
  std::mt19937 engine(seed);
  for (int g = 0; g < count; ++g) {
    Game game{"random game " + std::to_string(g), state::SimpleState(state::HIRATE), {}};
    state::NumEffectState s(game.initial);
    for (int ply = 0; ply < plies; ++ply) {
      MoveVector moves;
      move_generator::listLegalMoves(s, moves);
      if (moves.empty()) break;
      const Move m = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(engine)];
      game.moves.push_back(m);
      s.makeMove(m);
    }
    games.push_back(std::move(game));
  }
  return games;
}

inline Game recordGame(const std::string& file) {
  const record::csa::CsaFile csa(std::string(KIV_TEST_DATA) + "/record/" + file);
  return {file, csa.record().getInitialState(), csa.record().mainLineMoves()};
}

// The games every term is checked over.
inline const std::vector<Game>& harnessGames() {
  static const std::vector<Game> games = [] {
    std::vector<Game> g = randomGames(12, 160, 19);
    g.push_back(recordGame("floodgate-2017.csa"));
    g.push_back(recordGame("wcsc31.csa"));
    return g;
  }();
  return games;
}

template <class Probe>
std::vector<int> negatedTerms(const typename Probe::Value& v) {
  std::vector<int> t = Probe::terms(v);
  for (int& x : t) x = -x;
  return t;
}

// Checks the reversed position; true when it agrees.
template <class Probe>
bool reversalNegates(const state::NumEffectState& s, const typename Probe::Value& value, const std::string& where) {
  const state::NumEffectState reversed(s.turnedAndSwapped());
  const std::vector<int> expected = Probe::reversedTerms(value);
  const std::vector<int> actual = Probe::terms(Probe::full(reversed));
  EXPECT_EQ(actual, expected) << where << ": the colour-reversed position does not negate the term";
  return actual == expected;
}

// Runs the probe over every harness game; stops a game at its first fault.
// Returns the number of plies checked.
template <class Probe>
int checkTerm(const std::vector<Game>& games = harnessGames()) {
  int plies = 0;
  for (const Game& game : games) {
    state::NumEffectState s(game.initial);
    typename Probe::Value value = Probe::full(s);
    if (!reversalNegates<Probe>(s, value, game.name + " start")) continue;
    for (size_t i = 0; i < game.moves.size(); ++i) {
      const Move m = game.moves[i];
      if (!m.isNormal()) break;
      const state::NumEffectState before = s;
      s.makeMove(m);
      value = Probe::update(before, s, m, value);
      const typename Probe::Value fresh = Probe::full(s);
      const std::string where = game.name + " ply " + std::to_string(i + 1);
      ++plies;
      if (!(value == fresh)) {
        ADD_FAILURE() << where << ": the updated value differs from a fresh evaluation\n"
                      << ::testing::PrintToString(Probe::terms(value)) << "\nfresh\n"
                      << ::testing::PrintToString(Probe::terms(fresh));
        break;
      }
      if (!reversalNegates<Probe>(s, value, where)) break;
    }
  }
  return plies;
}

// The progress record: the reversed position exchanges every pair.
struct ProgressRecordProbe {
  using Value = progress::NewProgress;
  static Value full(const state::NumEffectState& s) { return progress::NewProgress(s); }
  static Value update(const state::NumEffectState&, const state::NumEffectState& after, Move m, Value v) {
    v.update(after, m);
    return v;
  }
  static std::vector<int> terms(const Value& v) { return {v.values().begin(), v.values().end()}; }
  static std::vector<int> reversedTerms(const Value& v) {
    std::vector<int> out = terms(v);
    for (size_t i = 0; i < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
  }
};

inline void appendLanes(std::vector<int>& out, const eval::ml::StageValues& v) {
  for (int i = 0; i < 4; ++i) out.push_back(v[i]);
}

// A position of the two kings and the given pieces (Position() for a piece
// in hand); the pieces not named go to `rest`'s hand, or stay out.
using Placed = std::tuple<Player, Position, Ptype>;
inline state::NumEffectState placedPosition(const std::vector<Placed>& pieces, Position blackKing,
                                            Position whiteKing, std::optional<Player> rest = std::nullopt) {
  state::SimpleState s;
  s.resetToEmpty();
  s.setPiece(BLACK, blackKing, KING);
  s.setPiece(WHITE, whiteKing, KING);
  for (const auto& [owner, square, ptype] : pieces) s.setPiece(owner, square, ptype);
  if (rest) s.putAllRemainingInHand(*rest);
  s.recountHandsAndPawnFiles();
  return state::NumEffectState(s);
}

// A complete set of weight values and its cells by block, for tables
// checked against the file's layout.
class RawWeights {
  std::vector<int16_t> values_;

 public:
  explicit RawWeights(std::vector<int16_t> values) : values_(std::move(values)) {}
  const std::vector<int16_t>& values() const { return values_; }
  int cell(int block, unsigned i) const {
    const eval::ml::WeightBlock& b = eval::ml::weightBlock(block);
    EXPECT_LT(i, b.size) << "block " << block;
    return values_[b.offset + i];
  }
  // Lane s from value s × n + i of one block.
  eval::ml::StageValues thirds(int block, unsigned n, unsigned i) const {
    return {cell(block, i), cell(block, n + i), cell(block, 2 * n + i)};
  }
  // Lane s from the stage blocks first, first + 25, first + 50.
  eval::ml::StageValues stageBlocks(int first, unsigned i) const {
    return {cell(first, i), cell(first + 25, i), cell(first + 50, i)};
  }
};

}  // namespace kiv::test

#endif
