// The games of the records copied into tests/data/record, as an initial
// position and the main line, for tests that walk every ply of real play.
#ifndef KIV_TESTS_SUPPORT_RECORD_GAMES_H
#define KIV_TESTS_SUPPORT_RECORD_GAMES_H

#include <random>
#include <string>
#include <vector>

#include "record/csa_record.h"
#include "state/simple_state.h"
#include "support/brute_force.h"

namespace kiv::test {

struct RecordGame {
  std::string name;
  state::SimpleState initial;
  std::vector<Move> moves;
};

inline std::vector<RecordGame> recordGames(const std::string& directory) {
  std::vector<RecordGame> games;
  for (const char* name : {"floodgate-2017.csa", "wcsc31.csa"}) {
    const record::csa::CsaFile file(directory + "/" + name);
    games.push_back({name, file.record().getInitialState(), file.record().mainLineMoves()});
  }
  return games;
}

// A random game from the even game, captures preferred now and then so
// that the hands fill up.
inline RecordGame randomGame(unsigned seed, int plies) {
  std::mt19937 rng(seed);
  RecordGame game{"random " + std::to_string(seed), state::SimpleState(state::HIRATE), {}};
  state::SimpleState s = game.initial;
  for (int i = 0; i < plies; ++i) {
    const std::vector<Move> moves = bruteLegalMoves(s);
    if (moves.empty()) break;
    std::vector<Move> captures;
    for (Move m : moves)
      if (m.isCapture()) captures.push_back(m);
    const std::vector<Move>& pool = (!captures.empty() && rng() % 3 == 0) ? captures : moves;
    const Move m = pool[rng() % pool.size()];
    s.makeMove(m);
    game.moves.push_back(m);
  }
  return game;
}

// The records and a few random games.
inline std::vector<RecordGame> testGames(const std::string& recordDirectory) {
  std::vector<RecordGame> games = recordGames(recordDirectory);
  for (unsigned seed : {21u, 22u, 23u}) games.push_back(randomGame(seed, 160));
  return games;
}

// Calls f(position after the move, move) along every game.
template <typename F>
void forEachPly(const std::vector<RecordGame>& games, F f) {
  for (const RecordGame& g : games) {
    state::SimpleState s = g.initial;
    for (Move m : g.moves) {
      s.makeMove(m);
      f(s, m);
    }
  }
}

}  // namespace kiv::test

#endif
