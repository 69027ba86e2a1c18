// What the tests of the evaluation dialogs share: a real game from the
// test records and a viewer whose record tab shows it.
#ifndef KAVREL_TESTS_GUI_DEBUG_TEST_UTIL_H
#define KAVREL_TESTS_GUI_DEBUG_TEST_UTIL_H

#include <string>
#include <vector>

#include "main/viewer.h"
#include "record/csa_record.h"
#include "tabs/kifu_viewer.h"

namespace debug_test {

struct Game {
  kiv::state::SimpleState initial;
  kiv::stl::vector<kiv::Move> moves;
};

inline Game floodgate() {
  const kiv::record::csa::CsaFile file(std::string(KIV_TEST_DATA) + "/record/floodgate-2017.csa");
  const std::vector<kiv::Move> moves = file.record().mainLineMoves();
  return {file.record().getInitialState(), kiv::stl::vector<kiv::Move>(moves.begin(), moves.end())};
}

inline kiv::stl::vector<kiv::Move> firstMoves(const Game& g, int n) {
  return kiv::stl::vector<kiv::Move>(g.moves.begin(), g.moves.begin() + n);
}

inline kiv::state::SimpleState afterPlies(const Game& g, int plies) {
  kiv::state::SimpleState s = g.initial;
  for (int i = 0; i < plies; ++i) s.makeMove(g.moves[i]);
  return s;
}

// The record tab shows the game from its initial position.
struct ViewerWithGame {
  Viewer viewer;
  KifuViewer* tab;
  Game game = floodgate();
  ViewerWithGame() : tab(viewer.recordTab()) {
    tab->setState(game.initial, game.moves);
    tab->toInitialState();
  }
};

}  // namespace debug_test

#endif
