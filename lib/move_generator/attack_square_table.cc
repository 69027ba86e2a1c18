/*
 * Fills the lookup table once at start-up, working backwards from the target: for each piece type
 * and target offset it steps back along a direction and asks the effect tables whether the piece
 * reaches that square. shortBits handles contact by a single step, fillLong contact along a line.
 */
#include "move_generator/attack_square_table.h"

#include <cstring>

#include "core/startup.h"
#include "core/tables.h"

namespace kiv::move_generator {

StaticTableHolder<AttackSquareTable> attackSquareTableHolder;

namespace {

bool inWindow(int dx, int dy) { return dx >= -8 && dx <= 8 && dy >= -8 && dy <= 8; }
int reach(Ptype p, int dx, int dy) { return ptypeTable.effect[p + 16][relativeIndex(dx, dy)]; }
int lineOf(int dx, int dy) { return relativeTables.longDirection[relativeIndex(dx, dy)]; }
bool hasDirection(Ptype p, int d) { return (ptypeTable.moveDirections[p] >> d) & 1; }

// The short masks of p (or of p promoted, when `promoted`) at (dx, dy).
uint32_t shortBits(Ptype p, Ptype stepper, int dx, int dy) {
  uint32_t bits = 0;
  for (int d = 0; d <= SHORT_DIRECTION_MAX; ++d) {
    if (!hasDirection(stepper, d)) continue;
    const int u = dx - directionDx(static_cast<Direction>(d)), v = dy - directionDy(static_cast<Direction>(d));
    if (!inWindow(u, v) || reach(p, u, v) == 0) continue;
    const int line = lineOf(u, v);
    // Coming closer along line d opens no new line: a lance already facing its target gets no
    // promoting bit for the square just short of it.
    if (line != 0 && hasDirection(p, line) && line == LONG_DIRECTION_MIN + d) continue;
    bits |= 1u << d;
  }
  return bits;
}

}  // namespace

AttackSquareTable::AttackSquareTable() {
  // Entries skipped below stay zero, so the generators' loops over their bits do not run.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  for (int t = ROOK; t >= PPAWN; --t) {
    const Ptype p = static_cast<Ptype>(t);
    for (int dx = -8; dx <= 8; ++dx)
      for (int dy = -8; dy <= 8; ++dy) {
        if (dx == 0 && dy == 0) continue;
        const int index = relativeIndex(dx, dy);
        shortMask[p][index] = shortBits(p, p, dx, dy);
        if (p == PAWN || p == LANCE || p == KNIGHT || p == SILVER || p == BISHOP || p == ROOK)
          shortPromoteMask[p][index] = shortBits(p, promote(p), dx, dy);
        if (p == PLANCE || p == PBISHOP || p == PROOK || p == LANCE || p == BISHOP || p == ROOK)
          fillLong(p, dx, dy);
      }
  }
}

void AttackSquareTable::fillLong(Ptype p, int dx, int dy) {
  const int index = relativeIndex(dx, dy);
  if ((dx == 0 && dy == 0) || (reach(p, dx, dy) & 1)) return;
  uint32_t longBits = 0, stepBits = 0;
  for (int i = 0; i < 8; ++i) {
    if (!hasDirection(p, LONG_DIRECTION_MIN + i)) continue;
    const Direction di = static_cast<Direction>(i);
    for (int n = 1; n <= 8; ++n) {
      const int u = dx - n * directionDx(di), v = dy - n * directionDy(di);
      if (!inWindow(u, v)) break;
      const int line = lineOf(u, v);
      if (line == 0) continue;
      // From here on, every square lies on the line through piece and target, so going further
      // back finds no crossing.
      if (line == LONG_DIRECTION_MIN + i || lineOf(-u, -v) == LONG_DIRECTION_MIN + i) break;
      // For i = 2 and n = 3 this is bit 18; the generators take 18 & 0xf = 2 to get the direction
      // back.
      const uint32_t bit = n == 1 ? 1u << i : 1u << (16 + i);
      const int offset = -n * blackDirectionOffset(di);
      const bool unit = u * 16 + v == relativeTables.shortStep[relativeIndex(u, v)];
      // Only the nearest step square is stored, since generatePromoted walks outward from it to
      // the others.
      if (unit && hasDirection(p, line - LONG_DIRECTION_MIN)) {
        stepBits |= bit;
        if (p == PBISHOP) pbishopStepLineOffset[index][i] = offset;
        else prookStepLineOffset[index][i] = offset;
        break;
      }
      if (hasDirection(p, line)) {
        longBits |= bit;
        longOffset[p][index][i] = offset;
        break;
      }
    }
  }
  longMask[p][index] = longBits;
  if (p == PBISHOP) pbishopStepLineMask[index] = stepBits;
  if (p == PROOK) prookStepLineMask[index] = stepBits;
}

}  // namespace kiv::move_generator

// This must run before any generator does, because attackSquareTable() returns the table without
// checking that it is built.
KIV_STARTUP_STEP(ATTACK_SQUARE_TABLE, [] { kiv::move_generator::attackSquareTableHolder.build(); });
