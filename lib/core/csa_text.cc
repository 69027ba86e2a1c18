/*
 * Writes sides, squares, piece types, board cells and moves as CSA text. Each string starts as a
 * sample of the right length, and the helpers overwrite its characters in place, so they need a
 * buffer that already reaches past their offset.
 */
#include "core/csa_text.h"

#include <iostream>

#include "core/tables.h"

namespace kiv::record::csa {

namespace {

void writeSign(std::string& buf, size_t at, Player p) { buf[at] = (p == BLACK) ? '+' : '-'; }

// The high bits hold the file and the low four the rank plus one: (7, 6) is 119, written as "76".
// Zero needs its own branch, since its rank digit would come out as '/'.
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

}  // namespace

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
  // Each result is three characters wide, which keeps printed cells aligned.
  if (p.isEdge()) return "   ";
  if (!p.isPiece()) return " * ";
  std::string buf = "+OU";
  writeSign(buf, 0, p.owner());
  writePtype(buf, 1, p.ptype());
  return buf;
}

std::string toText(Move m, std::string& buf) {
  buf.resize(7);
  // The special values are ruled out before squares and type are read. Each branch assigns a whole
  // literal, so buf ends up with that literal's length.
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
