// What a search printed and answered, read back: the engine lines ("info
// ... score cp N ... pv ...") of its standard output, whether a line of
// moves plays, and whether an answer with its line and value is one of the
// printed lines. For the programs that measure the searches and for the
// tests.
#ifndef KIV_TOOLS_SUPPORT_ENGINE_LINES_H
#define KIV_TOOLS_SUPPORT_ENGINE_LINES_H

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "state/num_effect_state.h"

namespace kiv::tools {

struct EngineLine {
  std::string text;
  int score = 0;  // hundredths of a pawn, the side to move's view
  std::vector<std::string> moves;
};

// The engine lines of a search's standard output.
inline std::vector<EngineLine> engineLines(const std::string& out) {
  std::vector<EngineLine> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    const size_t pv = l.find(" pv "), cp = l.find(" score cp ");
    if (l.rfind("info ", 0) != 0 || pv == std::string::npos || cp == std::string::npos) continue;
    EngineLine e{l, std::stoi(l.substr(cp + 10)), {}};
    std::istringstream moves(l.substr(pv + 4));
    for (std::string m; moves >> m;) e.moves.push_back(m);
    lines.push_back(e);
  }
  return lines;
}

// How many moves of `line` play from `s` one after the other, each a legal
// move where it stands; a pass of the side to move counts and only changes
// the side. The whole line plays when this is line.size().
inline size_t playableLength(state::NumEffectState s, const std::vector<Move>& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    const Move m = line[i];
    if (m == Move::PASS(s.turn())) {
      s.changeTurn();
      continue;
    }
    if (!move_generator::isLegalMove(s, m)) return i;
    s.makeMove(m);
  }
  return line.size();
}

// The same for `first` followed by `rest`.
inline size_t playableLength(const state::NumEffectState& s, Move first, const std::vector<Move>& rest) {
  std::vector<Move> line{first};
  line.insert(line.end(), rest.begin(), rest.end());
  return playableLength(s, line);
}

// Whether `move` with its line `pv` and `value` (hundredths of a pawn from
// BLACK's view) is one of `lines`, printed in a position with `turn` to
// move; the engine lines end before a pass, which USI has not.
inline bool isPrinted(const std::vector<EngineLine>& lines, Move move, int value, const std::vector<Move>& pv,
                      Player turn) {
  std::vector<std::string> moves{record::usi::moveToString(move)};
  for (size_t i = 0; i < pv.size() && !pv[i].isPass(); ++i) moves.push_back(record::usi::moveToString(pv[i]));
  const int score = turn == BLACK ? value : -value;
  for (const EngineLine& e : lines)
    if (e.moves == moves && e.score == score) return true;
  return false;
}

}  // namespace kiv::tools

#endif
