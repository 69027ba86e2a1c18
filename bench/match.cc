// match [options]: plays games between two of the library's players at a
// fixed time per move, from the even game or from USI positions ("sfen ..."
// or "startpos moves ...", one a line), under the game's rules (repetition,
// entering-king declaration, no pawn-drop mate). Writes each game as a CSA
// record and prints every result and the score.
//   --first NAME --second NAME   random | progress | learned | AlphaBeta3
//                   (default progress, random)
//   --games N       games (default 2); the players change sides every game
//   --ms T          milliseconds per move (default 500)
//   --plies N       a game longer than this is a draw (default 256)
//   --positions FILE  start positions, used in turn (default the even game)
//   --out DIR       where the records go (default the current directory)
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/csa_text.h"
#include "game_playing/computer_player.h"
#include "game_playing/entering_king.h"
#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "misc/data_file.h"
#include "state/simple_state.h"
#include "support/program_input.h"
#include "players.h"

namespace {

using namespace kiv;
using game_playing::ComputerPlayer;
using game_playing::GameState;

struct Options {
  std::string first = "progress", second = "random";
  int games = 2, ms = 500, plies = 256;
  std::string positions, out = ".";
};

// +1 when BLACK wins, -1 when WHITE wins, 0 for a draw.
struct Outcome {
  int blackScore = 0;
  std::string ending;
};

Outcome play(ComputerPlayer& black, ComputerPlayer& white, const state::SimpleState& start, int ms, int maxPlies,
             std::ostream& csa) {
  GameState game(start);
  for (int ply = 0; ply < maxPlies; ++ply) {
    const Player turn = game.state().turn();
    const int sign = turn == BLACK ? 1 : -1;
    ComputerPlayer& mover = turn == BLACK ? black : white;
    game_playing::SearchResult r;
    if (auto* s = dynamic_cast<game_playing::SearchPlayer*>(&mover)) {
      r = game_playing::isWinningByEnteringKing(game.state())
              ? game_playing::SearchResult{MOVE_DECLARE_WIN, 0, {}, {}}
              : s->searchForSeconds(game, game_playing::TimeAssigned{ms, ms});
    } else {
      r = mover.chooseMove(game, 0, 0, 0);
    }
    if (r.move == MOVE_DECLARE_WIN) {
      csa << "%KACHI\n";
      if (game_playing::isWinningByEnteringKing(game.state())) return {sign, "declared win"};
      return {-sign, "wrong declaration"};
    }
    if (!r.move.isNormal()) {
      csa << "%TORYO\n";
      return {-sign, "resigned"};
    }
    if (game.classifyMove(r.move) != GameState::LEGAL) {
      csa << "%ILLEGAL_MOVE\n";
      return {-sign, "illegal move " + record::csa::toText(r.move)};
    }
    csa << record::csa::toText(r.move) << "\n";
    const auto verdict = game.playMove(r.move, r.value);
    if (verdict.isDraw()) {
      csa << "%SENNICHITE\n";
      return {0, "repetition"};
    }
    if (!verdict.isNormal()) {
      csa << "%ILLEGAL_MOVE\n";
      return {verdict.value() == Sennichite::BLACK_WINS_VALUE ? 1 : -1, "perpetual check"};
    }
  }
  csa << "%JISHOGI\n";
  return {0, "move limit"};
}

}  // namespace

const char* const USAGE =
    "usage: match [--first P] [--second P] [--games N] [--ms T] [--plies N] [--positions FILE] [--out DIR]\n";

int main(int argc, char** argv) {
  return tools::runProgram("match", USAGE, argc, argv, [&] {
    Options o;
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      auto value = [&] { return kiv::tools::optionValue(argc, argv, i); };
      if (a == "--first") o.first = value();
      else if (a == "--second") o.second = value();
      else if (a == "--games") o.games = static_cast<int>(tools::parseInteger(a, value(), 1, 1000000));
      else if (a == "--ms") o.ms = static_cast<int>(tools::parseInteger(a, value(), 1, 3600000));
      else if (a == "--plies") o.plies = static_cast<int>(tools::parseInteger(a, value(), 1, 10000));
      else if (a == "--positions") o.positions = value();
      else if (a == "--out") o.out = value();
      else throw tools::UsageError("unknown option " + a);
    }
    std::vector<state::SimpleState> starts;
    if (o.positions.empty())
      starts.push_back(state::SimpleState(state::HIRATE));
    else
      for (const tools::UsiPosition& p : tools::readPositionFile(o.positions, state::KingsRequired::BOTH))
        starts.push_back(p.state);

    // Before any game: a game whose record cannot be kept is lost.
    if (std::string error; !misc::makeWritableFolder(o.out, error)) throw tools::InputError(error);
#ifdef KIV_DATA_HOME
    tools::useDataHome(KIV_DATA_HOME);
#endif
    tools::loadMoveRating();
    const std::unique_ptr<ComputerPlayer> first = bench::makePlayer(o.first), second = bench::makePlayer(o.second);
    double firstScore = 0;
    for (int g = 0; g < o.games; ++g) {
      const bool firstIsBlack = g % 2 == 0;
      ComputerPlayer& black = firstIsBlack ? *first : *second;
      ComputerPlayer& white = firstIsBlack ? *second : *first;
      const std::string blackName = firstIsBlack ? o.first : o.second, whiteName = firstIsBlack ? o.second : o.first;
      const std::string path = o.out + "/match-" + std::to_string(g + 1) + ".csa";
      // Nor is a game whose record has no place.
      misc::ReplaceTarget target;
      if (std::string reason; !misc::findReplaceTarget(path, target, reason))
        throw tools::InputError("cannot write " + path + ": " + reason);
      // Written whole when the game is over: an old record stays until then.
      std::ostringstream csa;
      const state::SimpleState& start = starts[static_cast<size_t>(g) % starts.size()];
      csa << "V2.2\nN+" << blackName << "\nN-" << whiteName << "\n" << start;
      const Outcome r = play(black, white, start, o.ms, o.plies, csa);
      if (std::string error; !misc::replaceDataFile(path, csa.str(), error)) throw tools::InputError(error);
      const int firstSign = firstIsBlack ? 1 : -1;
      firstScore += r.blackScore == 0 ? 0.5 : (r.blackScore * firstSign > 0 ? 1 : 0);
      std::cout << "game " << g + 1 << ": " << blackName << " (black) - " << whiteName << " (white): "
                << (r.blackScore > 0 ? "black wins" : r.blackScore < 0 ? "white wins" : "draw") << " by " << r.ending
                << ", " << path << std::endl;
    }
    std::cout << o.first << " " << firstScore << " - " << o.games - firstScore << " " << o.second << "\n";
    return 0;
  });
}
