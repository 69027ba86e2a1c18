// The library's players by the names the measuring programs take.
#ifndef KIV_BENCH_PLAYERS_H
#define KIV_BENCH_PLAYERS_H

#include <memory>
#include <string>
#include <vector>

#include "game_playing/computer_player.h"
#include "game_playing/search_players.h"
#include "support/program_input.h"

namespace kiv::bench {

// A search player with a large table; `load` reads its evaluation's data.
template <class Player>
std::unique_ptr<game_playing::ComputerPlayer> searchPlayer(void (*load)()) {
  load();
  auto p = std::make_unique<Player>();
  p->setTableLimit(1000000, 0);
  return p;
}

// random, progress, learned or AlphaBeta3.
inline std::unique_ptr<game_playing::ComputerPlayer> makePlayer(const std::string& name) {
  using namespace game_playing;
  if (name == "random") return std::make_unique<RandomPlayer>();
  if (name == "progress") return searchPlayer<AlphaBeta2ProgressEvalPlayer>(&tools::loadProgressEvaluation);
  if (name == "learned") return searchPlayer<AlphaBeta2OpenMidEndingEvalPlayer>(&tools::loadLearnedEvaluation);
  if (name == "AlphaBeta3") return searchPlayer<AlphaBeta3OpenMidEndingEvalPlayer>(&tools::loadLearnedEvaluation);
  throw tools::UsageError("unknown player " + name + " (random, progress, learned, AlphaBeta3)");
}

// Whether the search player prints engine lines ("info ... score cp ...
// pv ...") while the engine output is on: the AlphaBeta2 players do;
// AlphaBeta3 prints none.
inline bool printsEngineLines(const std::string& name) { return name != "AlphaBeta3"; }

// The search players of a comma-separated list (progress, learned,
// AlphaBeta3); a UsageError names `option` and any other name.
inline std::vector<std::string> searchPlayerNames(const std::string& option, const std::string& text) {
  const std::vector<std::string> out = tools::splitList(text);
  for (const std::string& name : out)
    if (name != "progress" && name != "learned" && name != "AlphaBeta3")
      throw tools::UsageError(option + ": \"" + name + "\" is not a search player (progress, learned, AlphaBeta3)");
  return out;
}

}  // namespace kiv::bench

#endif
