// Positions with their move histories and the rating sets the rating
// tests share.
#ifndef KIV_TESTS_RATING_RATING_TEST_UTIL_H
#define KIV_TESTS_RATING_RATING_TEST_UTIL_H

#include <random>
#include <string>
#include <vector>

#include "move_generator/legal_moves.h"
#include "move_generator/move_test_util.h"
#include "rating/standard_feature_set.h"
#include "support/record_games.h"
#include "record/usi.h"

namespace kiv::test {

struct RatedPosition {
  state::NumEffectState state;
  std::vector<Move> history;  // the moves that led to it, last move last
  std::string origin;
};

// A context with the position's own pins, the given progress and history.
inline rating::RatingContext contextFor(const RatedPosition& p, int progress) {
  rating::RatingContext c;
  for (Move m : p.history) c.history.push(m);
  const Player turn = p.state.turn();
  c.makeWithMasks(p.state, p.state.pinnedOf(turn), p.state.pinnedOf(alt(turn)), progress);
  return c;
}

inline std::vector<Move> legalMoves(const state::NumEffectState& s) {
  MoveVector v;
  move_generator::listLegalMoves(s, v);
  return toVector(v);
}

// Every `step`-th position of the game records, with the moves before it.
inline std::vector<RatedPosition> recordPositions(int step) {
  std::vector<RatedPosition> out;
  for (const RecordGame& game : recordGames(std::string(KIV_TEST_DATA) + "/record")) {
    state::NumEffectState s(game.initial);
    std::vector<Move> history;
    int ply = 0;
    for (Move m : game.moves) {
      if (ply % step == step - 1) out.push_back({s, history, game.name + " ply " + std::to_string(ply)});
      s.makeMove(m);
      history.push_back(m);
      ++ply;
    }
  }
  return out;
}

// Random positions reached by one or two random legal moves, so that the
// history holds real moves; `crowd` is the percentage of pieces placed on
// the board rather than in hand.
inline std::vector<RatedPosition> randomPositions(int count, unsigned seed, int crowd = 60) {
  std::mt19937 rng(seed);
  std::vector<RatedPosition> out;
  while (static_cast<int>(out.size()) < count) {
    state::NumEffectState s(randomPosition(rng, crowd));
    std::vector<Move> history;
    const int plies = 1 + static_cast<int>(rng() % 2);
    bool ok = true;
    for (int i = 0; i < plies && ok; ++i) {
      const std::vector<Move> moves = legalMoves(s);
      if (moves.empty()) {
        ok = false;
        break;
      }
      const Move m = moves[rng() % moves.size()];
      s.makeMove(m);
      history.push_back(m);
    }
    if (ok && !legalMoves(s).empty()) out.push_back({s, history, "random " + std::to_string(out.size())});
  }
  return out;
}

// The standard set's groups in their order.
inline const std::vector<std::string>& standardGroupNames() {
  static const std::vector<std::string> names = {
      "Capture", "PositionY", "KingRelAX", "PositionX", "TakeBack", "KingRelAY", "FromEffect", "PatternU",
      "KingRelDX", "PatternD", "PatLong0", "Check", "Block", "PtypeAttacked", "PatternUU", "ImmediateAddSupport",
      "PatternDR", "KingRelDY", "DefenseKing8", "PatternL", "PatternUL", "ToSupported", "PatternUR",
      "PatternBlockHI", "AttackKing8", "PatternR", "PatternDL", "PatternRR", "PatLong3", "PatternUUL",
      "PatternUUR", "PatternLL", "PatLong2", "Open", "PatternBlockKY", "Chase", "PatLong1", "PatLong21",
      "PatternBlockKA", "PatternURR", "PatLong20", "PatternULL", "ImmediateEscape", "PatLong23", "PatLong22",
      "Karanari", "BigramA=X", "BigramA!X", "BigramA=Y", "BigramA!Y", "DropCaptured", "Cont.Capture",
      "PawnAttack", "Threatmate", "BadLance", "CheckmateCap", "RookDefense", "SendOff", "PinAttack",
      "KingEscape", "EscapePin"};
  return names;
}

// A position given as USI sfen text (or "startpos") and the moves played
// from it, in USI notation.
inline RatedPosition playedPosition(const std::string& start, const std::vector<std::string>& moves) {
  state::SimpleState simple = start == "startpos" ? state::SimpleState(state::HIRATE) : fromSfen(start);
  state::NumEffectState s(simple);
  std::vector<Move> history;
  for (const std::string& text : moves) {
    const Move m = record::usi::strToMove(text, s);
    s.makeMove(m);
    history.push_back(m);
  }
  return {s, history, start + " " + std::to_string(moves.size()) + " moves"};
}

inline std::string dataRatingDirectory() { return std::string(KIV_DATA_HOME) + "/data/rating"; }

// The standard set over the build's generated rating files, built once.
inline const rating::StandardFeatureSet& standardSet() {
  static const rating::StandardFeatureSet set(false, dataRatingDirectory());
  return set;
}

}  // namespace kiv::test

#endif
