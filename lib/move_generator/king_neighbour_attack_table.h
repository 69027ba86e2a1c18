// For every piece type: the squares to which a piece can move, or onto
// which it can be dropped, so that it then attacks a square next to the
// opponent king that it did not attack before. BLACK's geometry on an empty
// board; WHITE reads the same rows with the board turned by 180 degrees.
//
// Drop rows are indexed by the king square, move rows by the piece's
// relative position from the king (RelativeOffset + 264). Moves store plain
// Offsets from the king square. Every list ends with a 0 entry.
#ifndef KIV_MOVE_GENERATOR_KING_NEIGHBOUR_ATTACK_TABLE_H
#define KIV_MOVE_GENERATOR_KING_NEIGHBOUR_ATTACK_TABLE_H

#include <cstdint>

#include "core/basic_type.h"
#include "core/static_table.h"

namespace kiv::move_generator {

struct KingNeighbourAttackTable {
  // Squares on which a drop attacks a neighbour (GOLD, PAWN, KNIGHT, SILVER:
  // all of them; LANCE, BISHOP, ROOK: those inside the neighbourhood).
  int32_t dropSquares[PTYPE_SIZE][Position::SIZE][32];
  // Offsets l from the king: the line k+l, k+2l, ... reaching the king.
  int32_t dropLines[PTYPE_SIZE][Position::SIZE][8];
  // {start square s, step}: s touches exactly the neighbour s - step.
  int32_t dropRays[PTYPE_SIZE][Position::SIZE][32][2];
  // {start square s, step 1, step 2}: s touches s - step 1 and s - step 2.
  int32_t dropDoubleRays[PTYPE_SIZE][Position::SIZE][8][3];
  // Target offsets of moves without promotion (or of promoted pieces).
  int32_t moveTargets[PTYPE_SIZE][RELATIVE_INDEX_SIZE][32];
  // Target offsets of promoting moves.
  int32_t promoteTargets[PTYPE_SIZE][RELATIVE_INDEX_SIZE][32];
  // {target offset, neighbour offset}: from the target the piece reaches
  // that neighbour only along a line.
  int32_t lineTargets[PTYPE_SIZE][RELATIVE_INDEX_SIZE][32][2];
  // {neighbour offset n, unit step u}: the piece's own line enters the
  // neighbourhood at n travelling by u; {0, 0} when none.
  int32_t lineEntry[PTYPE_SIZE][RELATIVE_INDEX_SIZE][2];

  KingNeighbourAttackTable();

 private:
  void fillShortDrops();
  void fillLongDrops();
  void fillMoves();
};

// Built by the start-up initialiser.
extern StaticTableHolder<KingNeighbourAttackTable> kingNeighbourAttackTableHolder;
inline const KingNeighbourAttackTable& kingNeighbourAttackTable() { return kingNeighbourAttackTableHolder.table; }

}  // namespace kiv::move_generator

#endif
