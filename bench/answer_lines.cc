// answer_lines [options] [FILE]: repeated searches of each position of FILE
// (USI text, one a line, "startpos moves ..." or "sfen ... moves ..."; standard
// input without FILE) by the AlphaBeta2 players, each given
// TimeAssigned{ms, ms}, with the engine lines on. A search answers with the
// value and the line of the root search that chose its move; counted are the
// answers whose line does not play after the move and those whose move, line
// and value are not one of the engine lines the search printed (an answer
// without a line is not compared). Prints per position, player and thread
// count the searches, those two counts, the answers that are not the first
// move of the last engine line printed, the answers without a line and the
// resignations; exits with 1 when an answer was counted.
//   --players P,P,...   progress, learned (default both)
//   --threads N,N,...   search threads (default 1)
//   --count N           searches of each position (default 16)
//   --ms MS             budget in milliseconds (default 70)
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game_playing/game_state.h"
#include "game_playing/search_players.h"
#include "misc/config.h"
#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "support/engine_lines.h"
#include "support/program_input.h"
#include "players.h"

namespace {

using namespace kiv;

struct Options {
  std::vector<std::string> players{"progress", "learned"};
  std::vector<int64_t> threads{1};
  int count = 16;
  int64_t ms = 70;
  std::string file;
};

const char* const USAGE =
    "usage: answer_lines [--players P,P,...] [--threads N,N,...] [--count N] [--ms MS] [FILE]\n";

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] { return tools::optionValue(argc, argv, i); };
    if (a == "--players") {
      o.players = bench::searchPlayerNames(a, value());
      for (const std::string& p : o.players)
        if (!bench::printsEngineLines(p)) throw tools::UsageError("--players: " + p + " prints no engine lines");
    } else if (a == "--threads") {
      o.threads = tools::parseIntegerList(a, value(), 1, Config::MaxThreads);
    } else if (a == "--count") {
      o.count = static_cast<int>(tools::parseInteger(a, value(), 1, 1000000));
    } else if (a == "--ms") {
      o.ms = tools::parseInteger(a, value(), 0, 3600000);
    } else if (!a.empty() && a[0] == '-') {
      throw tools::UsageError("unknown option " + a);
    } else if (!o.file.empty()) {
      throw tools::UsageError("more than one FILE");
    } else {
      o.file = a;
    }
  }
  return o;
}

// Whether the answer with its line plays from s; a resignation has no line.
bool plays(const state::NumEffectState& s, const game_playing::SearchResult& r) {
  if (r.move == MOVE_INVALID) return r.pv.empty();
  return tools::playableLength(s, r.move, r.pv) == r.pv.size() + 1;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runProgram("answer_lines", USAGE, argc, argv, [&] {
    const Options o = parse(argc, argv);
    const std::vector<tools::UsiPosition> positions = tools::readPositionFile(o.file, state::KingsRequired::BOTH);
#ifdef KIV_DATA_HOME
    tools::useDataHome(KIV_DATA_HOME);
#endif
    tools::loadMoveRating();
    bool allOne = true;
    for (const tools::UsiPosition& p : positions)
      for (const std::string& name : o.players)
        for (const int64_t threads : o.threads) {
          Config::setConcurrency(static_cast<int>(threads));
          const std::unique_ptr<game_playing::ComputerPlayer> made = bench::makePlayer(name);
          auto& player = dynamic_cast<game_playing::SearchPlayer&>(*made);
          int unplayable = 0, unprinted = 0, notLast = 0, noLine = 0, resigned = 0;
          for (int i = 0; i < o.count; ++i) {
            game_playing::GameState game(p.start);
            for (Move m : p.moves) game.playMove(m);
            std::ostringstream out;
            std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
            Config::setSearchFlag(true);
            const game_playing::SearchResult r =
                player.searchForSeconds(game, game_playing::TimeAssigned{o.ms, o.ms});
            Config::setSearchFlag(false);
            std::cout.rdbuf(saved);
            const std::vector<tools::EngineLine> lines = tools::engineLines(out.str());
            unplayable += !plays(game.state(), r);
            unprinted += !r.pv.empty() && !tools::isPrinted(lines, r.move, r.value, r.pv, game.state().turn());
            notLast += !lines.empty() && lines.back().moves.front() != record::usi::moveToString(r.move);
            noLine += r.pv.empty();
            resigned += r.move == MOVE_INVALID;
          }
          std::cout << p.where << "\t" << name << "\tthreads " << threads << "\tsearches " << o.count
                    << "\tline does not play " << unplayable << "\tnot printed " << unprinted
                    << "\tnot the last line " << notLast << "\tno line " << noLine << "\tresigned " << resigned
                    << std::endl;
          allOne = allOne && unplayable == 0 && unprinted == 0;
        }
    return allOne ? 0 : 1;
  });
}
