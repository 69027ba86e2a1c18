/*
 * Fills the tables of rectangular areas around board squares and the byte of move classes per
 * PtypeO, and prints a mask as digits. The table constructors do the filling, and the steps at the
 * end start the builds in the order of the Step enum, not of this file. The 5x3 areas read
 * Centering5x3, so that table must be ready first.
 */
#include "core/board_mask.h"

#include <algorithm>
#include <ostream>

#include "core/startup.h"
#include "core/tables.h"

namespace kiv {

StaticTableHolder<BoardMaskTable5x5> boardMaskTable5x5Holder;
StaticTableHolder<BoardMaskTable3x3> boardMaskTable3x3Holder;
StaticTableHolder<BoardMaskTable5x3> boardMaskTable5x3Holder;
StaticTableHolder<PtypeOMoveClasses> ptypeOMoveClassesHolder;

std::ostream& BoardMask::print(std::ostream& os, const BoardMask& mask) {
  for (int y = 1; y <= 9; ++y) {
    for (int x = 9; x >= 1; --x) os << (mask.test(Position(x, y)) ? '1' : '0');
    os << std::endl;
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, const BoardMask& mask) { return BoardMask::print(os, mask); }

namespace {
// Every board square gets the rectangle of files x0..x1, ranks y0..y1 that
// area(x, y, ...) chooses for it.
template <typename Area>
void fillTable(BoardMask (&masks)[Position::SIZE], Area area) {
  for (auto& m : masks) m = BoardMask();
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      int x0, x1, y0, y1;
      area(x, y, x0, x1, y0, y1);
      BoardMask m;
      // A new BoardMask has word 0 all ones; without clear() the squares of the low 64 indices
      // would all count as inside the area.
      m.clear();
      for (int ax = x0; ax <= x1; ++ax)
        for (int ay = y0; ay <= y1; ++ay) m.set(Position(ax, ay));
      masks[Position(x, y).index()] = m;
    }
}
}  // namespace

BoardMaskTable5x5::BoardMaskTable5x5() {
  fillTable(masks, [](int x, int y, int& x0, int& x1, int& y0, int& y1) {
    // Clipped at the sides: (1, 1) gets files 1 to 3 and ranks 1 to 3, nine squares instead of 25.
    x0 = std::max(1, x - 2), x1 = std::min(9, x + 2), y0 = std::max(1, y - 2), y1 = std::min(9, y + 2);
  });
}

BoardMaskTable3x3::BoardMaskTable3x3() {
  fillTable(masks, [](int x, int y, int& x0, int& x1, int& y0, int& y1) {
    x0 = std::max(1, x - 1), x1 = std::min(9, x + 1), y0 = std::max(1, y - 1), y1 = std::min(9, y + 1);
  });
}

BoardMaskTable5x3::BoardMaskTable5x3() {
  fillTable(masks, [](int x, int y, int& x0, int& x1, int& y0, int& y1) {
    // Nothing is clipped here, so the centre must lie in files 3 to 7 and ranks 2 to 8.
    const Position c = Centering5x3[Position(x, y).index()];
    x0 = c.x() - 2, x1 = c.x() + 2, y0 = c.y() - 1, y1 = c.y() + 1;
  });
}

PtypeOMoveClasses::PtypeOMoveClasses() {
  for (auto& c : classes) c = 0;
  struct Entry { Ptype t; uint8_t value; };
  // ROOK's 0x34 is bits 2, 4 and 5: sideways or straight back, straight forward, long forward.
  const Entry entries[] = {
      {PPAWN, 0x1C},   {PLANCE, 0x1C}, {PKNIGHT, 0x1C}, {PSILVER, 0x1C}, {PBISHOP, 0x1E},
      {PROOK, 0x3E},   {KING, 0x1E},   {GOLD, 0x1C},    {PAWN, 0x10},    {LANCE, 0x30},
      {KNIGHT, 0x01},  {SILVER, 0x1A}, {BISHOP, 0x0A},  {ROOK, 0x34},
  };
  for (const Entry& e : entries) {
    classes[ptypeOIndex(newPtypeO(BLACK, e.t))] = e.value;
    // Directions are relative to the owner, so WHITE differs only in bit 7: PAWN 0x10 becomes
    // 0x90.
    classes[ptypeOIndex(newPtypeO(WHITE, e.t))] = static_cast<uint8_t>(e.value | 0x80);
  }
  classes[ptypeOIndex(PTYPEO_EMPTY)] = 0;
  classes[ptypeOIndex(PTYPEO_EDGE)] = 0x80;
}

}  // namespace kiv

KIV_STARTUP_STEP(PTYPEO_MOVE_CLASSES, [] { kiv::ptypeOMoveClassesHolder.build(); });
KIV_STARTUP_STEP(BOARD_MASK_TABLE_5X5, [] { kiv::boardMaskTable5x5Holder.build(); });
KIV_STARTUP_STEP(BOARD_MASK_TABLE_3X3, [] { kiv::boardMaskTable3x3Holder.build(); });
KIV_STARTUP_STEP(BOARD_MASK_TABLE_5X3, [] { kiv::boardMaskTable5x3Holder.build(); });
