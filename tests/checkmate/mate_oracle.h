// Test oracle: checkmate problems from the data set and a brute-force mate
// search over the library's legal moves alone (every attacker move a
// check, any legal defence, no pawn-drop mate).
#ifndef KIV_TESTS_CHECKMATE_MATE_ORACLE_H
#define KIV_TESTS_CHECKMATE_MATE_ORACLE_H

#include <fstream>
#include <string>
#include <vector>

#include "container/move_vector.h"
#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "state/num_effect_state.h"

namespace kiv::test {

struct MateProblem {
  std::string sfen, kind, first;
  int plies = 0;
  int line = 0;
};

inline std::string jsonString(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\":";
  size_t p = line.find(tag);
  if (p == std::string::npos) return "";
  p += tag.size();
  if (line[p] != '"') {
    size_t e = line.find_first_of(",}", p);
    return line.substr(p, e - p);
  }
  const size_t e = line.find('"', p + 1);
  return line.substr(p + 1, e - p - 1);
}

inline std::vector<MateProblem> loadMateProblems() {
  std::ifstream in(std::string(KIV_TEST_DATA) + "/checkmate/problems.jsonl");
  std::vector<MateProblem> out;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    MateProblem p;
    p.sfen = jsonString(line, "sfen");
    p.kind = jsonString(line, "kind");
    p.first = jsonString(line, "first");
    p.plies = std::stoi(jsonString(line, "plies"));
    p.line = n++;
    out.push_back(p);
  }
  return out;
}

inline state::SimpleState fromSfen(const std::string& sfen) {
  state::SimpleState s;
  record::usi::applyPosition("sfen " + sfen, s);
  return s;
}

template <class F>
void playMove(state::NumEffectState& s, Move m, F& f) {
  if (s.turn() == BLACK)
    s.callWithMove<BLACK>(m, f);
  else
    s.callWithMove<WHITE>(m, f);
}

inline bool bruteDefenderLoses(state::NumEffectState& s, Move last, int plies);

// The side to move mates within `plies` (odd) plies, checking at every move.
inline bool bruteMates(state::NumEffectState& s, int plies, Move* first = nullptr) {
  if (plies <= 0) return false;
  MoveVector moves;
  move_generator::listLegalMoves(s, moves);
  for (Move m : moves) {
    bool loses = false;
    auto f = [&](Position) { loses = s.inCheck() && bruteDefenderLoses(s, m, plies - 1); };
    playMove(s, m, f);
    if (loses) {
      if (first) *first = m;
      return true;
    }
  }
  return false;
}

// The side to move, in check after `last`, is mated within `plies`.
inline bool bruteDefenderLoses(state::NumEffectState& s, Move last, int plies) {
  MoveVector moves;
  move_generator::listLegalMoves(s, moves);
  if (moves.empty()) return !(last.isDrop() && last.ptype() == PAWN);
  if (plies < 2) return false;
  for (Move m : moves) {
    bool mated = false;
    auto f = [&](Position) { mated = bruteMates(s, plies - 1); };
    playMove(s, m, f);
    if (!mated) return false;
  }
  return true;
}

// `move` of the side to move checks and forces mate within `plies`.
inline bool bruteMoveMates(state::NumEffectState& s, Move move, int plies) {
  MoveVector moves;
  move_generator::listLegalMoves(s, moves);
  bool legal = false;
  for (Move m : moves) legal |= m == move;
  if (!legal) return false;
  bool loses = false;
  auto f = [&](Position) { loses = s.inCheck() && bruteDefenderLoses(s, move, plies - 1); };
  playMove(s, move, f);
  return loses;
}

}  // namespace kiv::test

#endif
