/*
 * Builds two start-up lookup tables, so that the mate test can index a bit pattern instead of
 * looping over the king's neighbours. The drop table tries each piece type on each neighbour and
 * records what it checks and covers from there; dropPieceMask is then derived from the finished
 * dropDirections. The board mask depends only on the king's square and its owner. Both are filled
 * by the start-up steps at the end, and ptypeTable and relativeTables must be ready by then.
 */
#include "checkmate/one_move_mate_table.h"

#include <cstring>

#include "core/startup.h"
#include "core/tables.h"

namespace kiv::checkmate {

StaticTableHolder<OneMoveMateDropTable> oneMoveMateDropTableHolder;
StaticTableHolder<KingNeighbourBoardMask> kingNeighbourBoardMaskHolder;

namespace {

bool checksFrom(int t, int d) {
  return ((ptypeTable.moveDirections[t] >> d) & 1) || ((ptypeTable.moveDirections[t] >> (LONG_DIRECTION_MIN + d)) & 1);
}
// neighbour e - neighbour d = offset(d) - offset(e).
int relativeIndexBetween(int d, int e) {
  const Direction dd = static_cast<Direction>(d), de = static_cast<Direction>(e);
  return relativeIndex(directionDx(dd) - directionDx(de), directionDy(dd) - directionDy(de));
}
bool covers(int t, int d, int e) { return ptypeTable.effect[t + 16][relativeIndexBetween(d, e)] != 0; }
bool aligned(int d, int e) { return relativeTables.unitStep[relativeIndexBetween(d, e)] != 0; }
bool opposite(int d, int e) { return d + e == 7; }

}  // namespace

OneMoveMateDropTable::OneMoveMateDropTable() {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  for (int h = 0; h < 256; ++h)
    for (int t = KING; t <= ROOK; ++t) {
      // These rows stay zero: a king is never in hand, and mating by a pawn drop is illegal in
      // shogi.
      if (t == KING || t == PAWN) continue;
      uint8_t bits = 0;
      for (int k = 0; k < 8; ++k) {
        // A drop on an escape square is ruled out, as the king could take the piece there. With h
        // = 0 each checking neighbour qualifies.
        if (((h >> k) & 1) || !checksFrom(t, k)) continue;
        bool all = true;
        for (int m = 0; m < 8; ++m)
          if (((h >> m) & 1) && !covers(t, k, m)) all = false;
        if (all) bits |= static_cast<uint8_t>(1 << k);
      }
      dropDirections[h][t] = bits;
    }
  for (int i = 0; i < (1 << 16); ++i) {
    const int low = i & 0xff, high = i >> 8;
    PieceMask m;
    for (Ptype t : {GOLD, LANCE, KNIGHT, SILVER, BISHOP, ROOK})
      if (dropDirections[high][t] & low)
        for (int n = ptypeTable.numberBegin[t]; n < ptypeTable.numberEnd[t]; ++n) m.set(n);
    dropPieceMask[i] = m;
  }
  for (int t = KING; t <= ROOK; ++t)
    for (int k = 0; k < 8; ++k) {
      if (!checksFrom(t, k)) continue;
      uint8_t bits = 0;
      // An opposite pair such as 0 and 7 is left out: the line between them runs through the
      // king's own square.
      for (int m = 0; m < 8; ++m)
        if (!covers(t, k, m) && aligned(k, m) && !opposite(k, m)) bits |= static_cast<uint8_t>(1 << m);
      dropLineNeighbours[t][k] = bits;
    }
  for (int t = PPAWN; t <= ROOK; ++t)
    for (int k = 0; k < 8; ++k) {
      if (!checksFrom(t, k)) {
        // Bit 8 cannot arise from the loop below, so this value differs from every computed set.
        uncoveredNeighbours[t][k] = 0x1ff;
        continue;
      }
      uint16_t bits = 0;
      for (int m = 0; m < 8; ++m)
        if (m != k && !covers(t, k, m)) bits |= static_cast<uint16_t>(1 << m);
      uncoveredNeighbours[t][k] = bits;
    }
}

KingNeighbourBoardMask::KingNeighbourBoardMask() {
  for (auto& row : mask)
    for (uint32_t& w : row) w = 0xffffffffu;
  auto inner = [](unsigned s) {
    const int x = static_cast<int>(s >> 4), y = static_cast<int>(s & 15) - 1;
    return x >= 2 && x <= 8 && y >= 2 && y <= 8;
  };
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const unsigned k = Position(x, y).uintValue();
      for (int d = 0; d < 8; ++d) {
        const int o = directionOffsets[d];
        // Bits 8 to 15 hold the escapes. A king on (2, 5) loses the three that lead to x = 1.
        if (!inner(k + static_cast<unsigned>(o))) mask[0][k] &= ~(1u << (8 + d));
        if (!inner(k - static_cast<unsigned>(o))) mask[1][k] &= ~(1u << (8 + d));
      }
    }
}

}  // namespace kiv::checkmate

KIV_STARTUP_STEP(ONE_MOVE_MATE_DROP_TABLE, [] { kiv::checkmate::oneMoveMateDropTableHolder.build(); });
KIV_STARTUP_STEP(KING_NEIGHBOUR_BOARD_MASK, [] { kiv::checkmate::kingNeighbourBoardMaskHolder.build(); });
