// Start-up tables of the one-move checkmate test and of the fixed-depth
// checkmate search. Neighbour d (UL..DR) of a king on K is K - offset(P, d)
// for the attacker P: the square from which P's step d lands on the king.
// Everything is stated in BLACK's geometry and serves both players.
#ifndef KIV_CHECKMATE_ONE_MOVE_MATE_TABLE_H
#define KIV_CHECKMATE_ONE_MOVE_MATE_TABLE_H

#include <cstdint>

#include "core/basic_type.h"
#include "core/static_table.h"

namespace kiv::checkmate {

struct OneMoveMateDropTable {
  // [dropTargets | escapes << 8]: the piece numbers of every type that
  // mates by a drop for that pattern (silvers, golds, lances, bishops,
  // rooks only).
  PieceMask dropPieceMask[1 << 16];
  // [escapes][ptype]: neighbours on which a drop of the type checks and
  // covers every escape.
  uint8_t dropDirections[256][PTYPE_SIZE];
  // [ptype][d]: neighbours whose cover a drop on d could cut.
  uint8_t dropLineNeighbours[PTYPE_SIZE][8];
  // [ptype][d]: neighbours that the type on d does not cover, or 0x1ff when
  // it does not check from d.
  uint16_t uncoveredNeighbours[PTYPE_SIZE][8];

  OneMoveMateDropTable();
};

// [king owner index][king square]: a KingNeighbourInfo mask that removes
// the escapes onto the outermost ring of the board.
struct KingNeighbourBoardMask {
  uint32_t mask[2][256];
  KingNeighbourBoardMask();
};

// Built by the start-up initialiser in its fixed order.
extern StaticTableHolder<OneMoveMateDropTable> oneMoveMateDropTableHolder;
extern StaticTableHolder<KingNeighbourBoardMask> kingNeighbourBoardMaskHolder;
inline const OneMoveMateDropTable& oneMoveMateDropTable() { return oneMoveMateDropTableHolder.table; }
inline const KingNeighbourBoardMask& kingNeighbourBoardMask() { return kingNeighbourBoardMaskHolder.table; }

}  // namespace kiv::checkmate

#endif
