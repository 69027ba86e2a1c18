// The library's players by the names the measuring programs take.
#ifndef KIV_BENCH_PLAYERS_H
#define KIV_BENCH_PLAYERS_H

#include <memory>
#include <stdexcept>
#include <string>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "game_playing/computer_player.h"
#include "game_playing/search_players.h"

namespace kiv::bench {

// A search player with a large table, once its evaluation's data are read.
template <class Player>
std::unique_ptr<game_playing::ComputerPlayer> searchPlayer(bool ready, const std::string& missing) {
  if (!ready) throw std::runtime_error(missing + " could not be read from the data home");
  auto p = std::make_unique<Player>();
  p->setTableLimit(1000000, 0);
  return p;
}

// random, progress, learned or AlphaBeta3.
inline std::unique_ptr<game_playing::ComputerPlayer> makePlayer(const std::string& name) {
  using namespace game_playing;
  const auto learned = [] {
    return eval::ml::OpenMidEndingEval::initialized() || eval::ml::OpenMidEndingEval::setUp();
  };
  if (name == "random") return std::make_unique<RandomPlayer>();
  if (name == "progress")
    return searchPlayer<AlphaBeta2ProgressEvalPlayer>(
        eval::ProgressEval::initialized() || eval::ProgressEval::setUp(), "progress player: the piece-pair table");
  if (name == "learned")
    return searchPlayer<AlphaBeta2OpenMidEndingEvalPlayer>(learned(), "learned player: the evaluation weights");
  if (name == "AlphaBeta3")
    return searchPlayer<AlphaBeta3OpenMidEndingEvalPlayer>(learned(), "AlphaBeta3 player: the evaluation weights");
  throw std::invalid_argument("unknown player " + name + " (random, progress, learned, AlphaBeta3)");
}

}  // namespace kiv::bench

#endif
