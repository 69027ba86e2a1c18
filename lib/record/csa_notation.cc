#include "record/csa_notation.h"

#include <iostream>

#include "core/tables.h"
#include "state/simple_state.h"

namespace kiv::record::csa {

namespace {

void writeSign(std::string& buf, size_t at, Player p) { buf[at] = (p == BLACK) ? '+' : '-'; }

void writeSquare(std::string& buf, size_t at, Position s) {
  const unsigned v = s.uintValue();
  if (v == 0) {
    buf[at] = '0';
    buf[at + 1] = '0';
    return;
  }
  buf[at] = static_cast<char>('0' + (v >> 4));
  buf[at + 1] = static_cast<char>('0' + (v & 15) - 1);
}

void writePtype(std::string& buf, size_t at, Ptype t) {
  const char* name = ptypeTable.csaName[t & 15];
  buf[at] = name[0];
  buf[at + 1] = name[1];
}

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

std::string toText(Player p) {
  std::string buf = "+";
  writeSign(buf, 0, p);
  return buf;
}

std::string toText(Position p) {
  std::string buf = "00";
  writeSquare(buf, 0, p);
  return buf;
}

std::string toText(Ptype t) {
  std::string buf = "OU";
  writePtype(buf, 0, t);
  return buf;
}

std::string toText(Piece p) {
  if (p.isEdge()) return "   ";
  if (!p.isPiece()) return " * ";
  std::string buf = "+OU";
  writeSign(buf, 0, p.owner());
  writePtype(buf, 1, p.ptype());
  return buf;
}

std::string toText(Move m, std::string& buf) {
  buf.resize(7);
  if (m.intValue() == Move::DECLARE_WIN) {
    buf = "%KACHI";
  } else if (m.intValue() == Move::INVALID_VALUE) {
    buf = "%TORYO";
  } else if (m.isPass()) {
    buf = "%PASS";
  } else {
    buf = "+7776FU";
    buf[0] = m.intValue() < 0x10000000u ? '+' : '-';
    writeSquare(buf, 1, m.from());
    writeSquare(buf, 3, m.to());
    writePtype(buf, 5, m.ptype());
  }
  return buf;
}

std::string toText(Move m) {
  std::string buf;
  return toText(m, buf);
}

std::ostream& toText(Move m, std::ostream& os) { return os << toText(m); }
std::ostream& toText(Ptype t, std::ostream& os) { return os << toText(t); }
std::ostream& toText(Position p, std::ostream& os) { return os << toText(p); }
std::ostream& toText(Piece p, std::ostream& os) { return os << toText(p); }

}  // namespace kiv::record::csa
