// For a piece type and the position of a target relative to the piece: the
// squares to which the piece can go in one move so that it then has an
// effect on the target, and the direction of that effect. BLACK's geometry
// on an empty board; the generators check the real board afterwards.
#ifndef KIV_MOVE_GENERATOR_ATTACK_SQUARE_TABLE_H
#define KIV_MOVE_GENERATOR_ATTACK_SQUARE_TABLE_H

#include <cstdint>

#include "core/basic_type.h"
#include "core/static_table.h"

namespace kiv::move_generator {

struct AttackSquareTable {
  // Indexed [ptype][RelativeOffset(target - piece) + 264].
  // Bit d (0-9): moved unpromoted to target - step(d), the piece touches the
  // target by its step d.
  uint32_t shortMask[PTYPE_SIZE][RELATIVE_INDEX_SIZE];
  // Bit d: moved to target - step(d) and promoted there, the promoted type
  // touches the target by its step d (PAWN, LANCE, KNIGHT, SILVER, BISHOP,
  // ROOK rows only).
  uint32_t shortPromoteMask[PTYPE_SIZE][RELATIVE_INDEX_SIZE];
  // Bit d (next to the target) or 16 + d (2 to 8 squares away): a slide to
  // target + longOffset[d] from where the line d runs to the target.
  uint32_t longMask[PTYPE_SIZE][RELATIVE_INDEX_SIZE];
  int32_t longOffset[PTYPE_SIZE][RELATIVE_INDEX_SIZE][8];
  // The same for destinations reached by one step of a horse or a dragon.
  uint32_t pbishopStepLineMask[RELATIVE_INDEX_SIZE];
  int32_t pbishopStepLineOffset[RELATIVE_INDEX_SIZE][8];
  uint32_t prookStepLineMask[RELATIVE_INDEX_SIZE];
  int32_t prookStepLineOffset[RELATIVE_INDEX_SIZE][8];

  AttackSquareTable();
  void fillLong(Ptype ptype, int dx, int dy);
};

// Built by the start-up initialiser.
extern StaticTableHolder<AttackSquareTable> attackSquareTableHolder;
inline const AttackSquareTable& attackSquareTable() { return attackSquareTableHolder.table; }

}  // namespace kiv::move_generator

#endif
