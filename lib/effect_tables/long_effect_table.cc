/*
 * Precomputes, for a BLACK piece and each difference from it to a king, which of the king's
 * neighbours the piece does not cover outright. coversNeighbour() decides for one neighbour; the
 * constructor collects its negative answers in neighbourMask, and makeLongEffect() keeps those on
 * which the piece still has an effect, nearest first. The effect values and steps come from
 * ptypeTable and relativeTables, which must be built before this step.
 */
#include "effect_tables/long_effect_table.h"

#include <utility>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <ostream>

#include "core/startup.h"
#include "core/tables.h"

namespace kiv {

namespace effect {
StaticTableHolder<LongEffectTable> longEffectTableHolder;
}

namespace {

constexpr bool inRange(int dx, int dy) { return std::abs(dx) <= 8 && std::abs(dy) <= 8; }

int effectOf(Ptype p, int dx, int dy) {
  return ptypeTable.effect[ptypeOIndex(newPtypeO(BLACK, p))][relativeIndex(dx, dy)];
}

uint8_t neighbourBit(int dx, int dy) {
  for (int i = 0; i < 8; ++i)
    if (directionDx(static_cast<Direction>(i)) == dx && directionDy(static_cast<Direction>(i)) == dy)
      return static_cast<uint8_t>(1u << i);
  return 0;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const LongEffect& e) {
  os << "LongEffect(" << e.offset() << ",[";
  // Masks are filled from the front, so the first zero ends the list. std::dec keeps the hex
  // setting out of later output.
  for (int i = 0; i < 3 && e.masks[i] != 0; ++i)
    os << "0x" << std::hex << static_cast<unsigned>(e.masks[i]) << std::dec << ",";
  return os << "])";
}

bool LongEffectTable::coversNeighbour(Ptype p, int ndx, int ndy, int kdx, int kdy) {
  if (!inRange(ndx, ndy)) return false;
  const int e = effectOf(p, ndx, ndy);
  if (e == 0) return false;
  const Offset s(relativeTables.shortStep[relativeIndex(ndx, ndy)]);
  // The neighbour counts as covered here only if the king stands on the first square of the line.
  if ((e & 1) == 0)  // a long effect beyond the first step
    return Offset(kdx, kdy) == s;
  const int bdx = ndx + s.dx(), bdy = ndy + s.dy();
  // The neighbour is reached directly and counts unless the line runs on to a square within one of
  // the king. For a rook with the king at (0, -2), the values at (0, -1) and (0, -2) are -1 and
  // -2, so (0, -1) is not covered and becomes a record in makeLongEffect().
  if (std::abs(bdx - kdx) >= 2 || std::abs(bdy - kdy) >= 2) return true;
  if (!inRange(bdx, bdy)) return true;
  const int eb = effectOf(p, bdx, bdy);
  return !(eb != 0 && (eb & 1) == 0);
}

LongEffect LongEffectTable::makeLongEffect(Ptype p, int kdx, int kdy) {
  LongEffect result;
  if (kdx == 0 && kdy == 0) return result;
  struct Record {
    int distance, offset;
    uint8_t bit;
  };
  Record records[8];
  int count = 0;
  for (int i = 0; i < 8; ++i) {
    const Direction d = static_cast<Direction>(i);
    const int ndx = kdx + directionDx(d), ndy = kdy + directionDy(d);
    if (!inRange(ndx, ndy)) continue;
    if (coversNeighbour(p, ndx, ndy, kdx, kdy)) continue;
    if (effectOf(p, ndx, ndy) == 0) continue;
    records[count++] = {std::abs(ndx) + std::abs(ndy), blackDirectionOffset(d), static_cast<uint8_t>(1u << i)};
  }
  // Ties are settled by offset and bit, which fixes the order. A rook with the king at (0, -3)
  // records (0, -2) and (0, -4); the nearer one supplies offset 1 and the first mask, the other
  // the second mask.
  auto before = [](const Record& a, const Record& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.offset != b.offset) return a.offset < b.offset;
    return a.bit < b.bit;
  };
  for (int i = 1; i < count; ++i)  // at most eight records
    for (int j = i; j > 0 && before(records[j], records[j - 1]); --j) std::swap(records[j], records[j - 1]);
  if (count == 0) return result;
  result.offsetValue = static_cast<int8_t>(records[0].offset);
  for (int i = 0; i < count && i < 3; ++i) result.masks[i] = records[i].bit;
  return result;
}

LongEffectTable::LongEffectTable() {
  std::memset(neighbourMask, 0, sizeof(neighbourMask));
  std::memset(static_cast<void*>(longEffects), 0, sizeof(longEffects));
  std::memset(static_cast<void*>(rookDiagonalEffects), 0, sizeof(rookDiagonalEffects));
  for (int t = ROOK; t >= PPAWN; --t) {
    const Ptype p = static_cast<Ptype>(t);
    for (int dx = -8; dx <= 8; ++dx) {
      for (int dy = -8; dy <= 8; ++dy) {
        const int index = relativeIndex(dx, dy);
        if (dx == 0 && dy == 0) {
          neighbourMask[p][index] = 0xFF;
          continue;
        }
        uint8_t mask = 0;
        for (int i = 0; i < 8; ++i) {
          const Direction d = static_cast<Direction>(i);
          // A neighbour more than 8 files or ranks from the piece is not covered, so its bit is
          // set.
          if (!coversNeighbour(p, dx + directionDx(d), dy + directionDy(d), dx, dy))
            mask |= static_cast<uint8_t>(1u << i);
        }
        neighbourMask[p][index] = mask;
      }
    }
  }
  // PLANCE has single steps only, which coversNeighbour() accepts, so no records arise and its
  // entries hold the default result.
  for (Ptype p : {LANCE, BISHOP, ROOK, PLANCE, PBISHOP, PROOK}) {
    for (int dx = -8; dx <= 8; ++dx) {
      for (int dy = -8; dy <= 8; ++dy) {
        const int index = relativeIndex(dx, dy);
        // With the king at (1, 1) the file passes (0, 1) and (0, 2), kept in longEffects, and the
        // rank passes (1, 0) and (2, 0), kept in rookDiagonalEffects. That second table has no
        // type index; ROOK and PROOK write equal values to it.
        if (unpromote(p) == ROOK && std::abs(dx) == 1 && std::abs(dy) == 1) {
          // The rook's file and rank each pass two of the king's neighbours.
          LongEffect& first = longEffects[p][index];
          first.offsetValue = static_cast<int8_t>(Offset(-dx, 0).intValue());
          first.masks[0] = neighbourBit(-dx, 0);
          first.masks[1] = neighbourBit(-dx, dy);
          first.masks[2] = 0;
          LongEffect& second = rookDiagonalEffects[index];
          second.offsetValue = 0;
          second.masks[0] = neighbourBit(0, -dy);
          second.masks[1] = neighbourBit(dx, -dy);
          second.masks[2] = 0;
          continue;
        }
        longEffects[p][index] = makeLongEffect(p, dx, dy);
      }
    }
  }
}

KIV_STARTUP_STEP(LONG_EFFECT_TABLE, [] { kiv::effect::longEffectTableHolder.build(); });

}  // namespace kiv
