/*
 * Prints the basic types as text, reads a piece type by name, and makes the few checks that need
 * the piece table or report on standard error. The printers test for empty, edge and other special
 * values before decoding fields, because those fields mean nothing there. Names and piece totals
 * come from ptypeTable, so reading matches the same names that printing writes.
 */
#include "core/basic_type.h"

#include <iomanip>
#include <iostream>
#include <string>

#include "core/tables.h"

namespace kiv {

std::ostream& operator<<(std::ostream& os, Player p) { return os << (p == BLACK ? "+" : "-"); }

// The mask keeps the index inside the table of 16 names even for a value out of range.
std::ostream& operator<<(std::ostream& os, Ptype t) { return os << ptypeTable.name[t & 15]; }

std::istream& operator>>(std::istream& is, Ptype& t) {
  std::string word;
  is >> word;
  for (int i = 0; i < PTYPE_SIZE; ++i) {
    if (word == ptypeTable.name[i]) {
      t = static_cast<Ptype>(i);
      return is;
    }
  }
  std::cerr << "Incorrect input : " << word << std::endl;
  // An unknown word does not put the stream into a failed state; the caller sees PTYPE_EMPTY
  // instead.
  t = PTYPE_EMPTY;
  return is;
}

std::ostream& operator<<(std::ostream& os, PtypeO o) {
  os << "PtypeO(";
  // Empty and edge have no owner, so their raw number is printed in its place.
  if (isPiece(getPtype(o)))
    os << getOwner(o);
  else
    os << static_cast<int>(o);
  return os << "," << getPtype(o) << ")";
}

std::ostream& operator<<(std::ostream& os, Offset o) { return os << "offset(" << o.intValue() << ")"; }

// A step is 16 * dx + dy, so 15 is one file and -1 rank, and -14 is -16 + 2, a rank step of 2.
int Offset::dy() const {
  switch (offset) {
    case 1: case 17: case -15: return 1;
    case -1: case 15: case -17: return -1;
    case 14: case -18: return -2;
    case 18: case -14: return 2;
    default: return 0;
  }
}

int Offset::dx() const {
  if (offset == 1 || offset == -1) return 0;
  if (offset >= 14 && offset <= 18) return 1;
  if (offset >= -18 && offset <= -14) return -1;
  std::cerr << static_cast<unsigned>(offset + 256) << " " << 256u << std::endl;
  return 0;
}

std::ostream& operator<<(std::ostream& os, Direction d) {
  static const char* const names[DIRECTION_SIZE] = {
      "UL", "U", "UR", "L", "R", "DL", "D", "DR", "UUL", "UUR",
      "LONG_UL", "LONG_U", "LONG_UR", "LONG_L", "LONG_R", "LONG_DL", "LONG_D", "LONG_DR"};
  if (!isValid(d)) return os << "Direction(" << static_cast<int>(d) << ")";
  return os << names[d];
}

std::ostream& operator<<(std::ostream& os, Position p) {
  if (p.isPieceStand()) return os << "OFF";
  return os << "Position(" << p.x() << p.y() << ")";
}

std::ostream& operator<<(std::ostream& os, Piece p) {
  if (p == PIECE_EMPTY) return os << "PIECE_EMPTY";
  if (p == PIECE_EDGE) return os << "PIECE_EDGE";
  if (!p.isPiece()) return os << "unkown piece?!";
  return os << "Piece(" << p.owner() << "," << p.ptype() << ",num=" << p.number() << "," << p.square() << ")";
}

bool Move::isValid() const {
  // A zero destination covers pass and the two special values; a zero origin is accepted below, as
  // it marks a drop.
  if (to().uintValue() == 0) return false;
  if (!from().isValid()) return false;
  if (!to().isOnBoard()) return false;
  if (capturePtype() == KING) return false;
  return kiv::isValid(player());
}

std::ostream& operator<<(std::ostream& os, Move m) {
  if (m.intValue() == Move::DECLARE_WIN) return os << "MOVE_DECLARE_WIN";
  if (m.intValue() == Move::INVALID_VALUE) return os << "MOVE_INVALID";
  if (m.isPass()) return os << "MOVE_PASS";
  if (m.isValid()) {
    if (m.from().isPieceStand()) return os << "Drop(" << m.player() << "," << m.ptype() << "," << m.to() << ")";
    os << "Move(" << m.player() << "," << m.ptype() << "," << m.from() << "->" << m.to();
    if (m.isPromotion()) os << ",promote";
    if (m.isCapture()) os << ",capture=" << m.capturePtype();
    return os << ")";
  }
  return os << "InvalidMove " << m.from() << " " << m.to() << " " << m.ptypeO() << " " << m.oldPtypeO() << " "
            << (m.intValue() & 0x80000) << " " << m.capturePtype() << "\n";
}

// False once the stand holds the table's full number of that kind.
bool PieceStand::canAdd(Ptype t) const { return static_cast<int>(count(t)) != ptypeTable.count(t); }

namespace {
bool carryCheck(PieceStand a, PieceStand b, PieceStand r, const char* op) {
  // Each count has a guard bit above it, and a borrow or overflow flips that bit: 3 rooks plus 1
  // is binary 100, which sets bit 2. Comparing with a alone works as long as the guard bits of b
  // are clear.
  if ((r.getFlags() & PieceStand::CARRY_MASK) == (a.getFlags() & PieceStand::CARRY_MASK)) return true;
  std::cerr << a << op << b << " = " << r << "\n";
  return false;
}
}  // namespace

bool PieceStand::carryUnchangedAfterSub(PieceStand a, PieceStand b, PieceStand r) { return carryCheck(a, b, r, " - "); }
bool PieceStand::carryUnchangedAfterAdd(PieceStand a, PieceStand b, PieceStand r) { return carryCheck(a, b, r, " + "); }

std::ostream& operator<<(std::ostream& os, PieceStand s) {
  os << "(stand";
  for (Ptype t : PieceStandOrder) os << " " << s.count(t);
  return os << ")";
}

std::ostream& operator<<(std::ostream& os, PieceMask m) {
  os << "(" << std::hex << std::setfill('0') << std::setw(4) << m.getWord(1) << std::setw(8) << m.getWord(0) << ")"
     << std::dec;
  for (int i = 0; i < 32; ++i) os << '0';
  for (int i = 31; i >= 0; --i) os << ((m.getWord(0) >> i) & 1);
  return os;
}

}  // namespace kiv
