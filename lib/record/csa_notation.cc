#include "record/csa_notation.h"

#include <iostream>

#include "core/tables.h"
#include "state/simple_state.h"

namespace kiv::record::csa {

namespace {

bool isDigit1to9(char c) { return c >= '1' && c <= '9'; }

}  // namespace

Player playerFromChar(char c) {
  if (c == '+') return BLACK;
  if (c == '-') return WHITE;
  std::cerr << "oops " << c << "\n";
  throw CsaIOError(std::string("not a csa PlayerCharacter ") + c);
}

Position strToPosition(const std::string& s) {
  if (s.size() >= 2) {
    if (s[0] == '0' && s[1] == '0') return Position::STAND();
    if (isDigit1to9(s[0]) && isDigit1to9(s[1])) return Position(s[0] - '0', s[1] - '0');
  }
  throw CsaIOError("not a csa square in csa::strToPosition " + s);
}

Ptype strToPtype(const std::string& s) {
  for (int t = 0; t < PTYPE_SIZE; ++t)
    if (s == ptypeTable.csaName[t]) return static_cast<Ptype>(t);
  throw CsaIOError("unknown std::string in csa::strToPtype " + s);
}

Move strToMove(const std::string& s, const state::SimpleState& state) {
  if (s == "%KACHI") return MOVE_DECLARE_WIN;
  if (s == "%TORYO") return MOVE_INVALID;
  if (s == "%PASS") return Move::PASS(state.turn());
  if (s.size() < 7) throw CsaIOError("too short a move in csa::strToMove " + s);
  const Player owner = playerFromChar(s[0]);
  const Position from = strToPosition(s.substr(1, 2));
  const Position to = strToPosition(s.substr(3, 2));
  const Ptype t = strToPtype(s.substr(5, 2));
  if (to.isPieceStand()) throw CsaIOError("no destination in csa::strToMove " + s);
  if (!from.isPieceStand()) {
    const Piece w = state.pieceAt(from);
    const Ptype d = w.ptype();
    if (!w.isPiece() || !isPiece(t) || (t != d && d != unpromote(t)))
      throw CsaIOError("bad promotion in csa::strToMove " + s);
    return Move(from, to, t, state.pieceAt(to).ptype(), t != d, owner);
  }
  if (!isBasic(t)) throw CsaIOError("drop with promote ?! in csa::strToMove " + s);
  if (t == KING) throw CsaIOError("drop of a king in csa::strToMove " + s);
  return Move(to, t, owner);
}

}  // namespace kiv::record::csa
