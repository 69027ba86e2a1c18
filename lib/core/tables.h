// Constant tables built once by the central start-up initialiser and read
// without locks afterwards.
#ifndef KIV_CORE_TABLES_H
#define KIV_CORE_TABLES_H

#include "core/basic_type.h"

namespace kiv {

// Offsets of the 18 directions, seen from BLACK.
extern int directionOffsets[DIRECTION_SIZE];
// Ptype of each of the 40 piece numbers.
extern Ptype PieceNumberPtypeTable[40];

struct RelativeTables {
  int longDirection[RELATIVE_INDEX_SIZE];  // long Direction 10-17 on a line, else 0
  int shortStep[RELATIVE_INDEX_SIZE];      // unit step on a line, knight step at knight relations
  int unitStep[RELATIVE_INDEX_SIZE];       // unit step on a line only
  void build();
};
extern RelativeTables relativeTables;

struct PtypeInfoTable {
  uint32_t maskBits[PTYPE_SIZE];
  uint32_t maskIndex[PTYPE_SIZE];
  const char* name[PTYPE_SIZE];
  const char* csaName[PTYPE_SIZE];
  uint8_t betterToPromote[PTYPE_SIZE];
  uint32_t moveDirections[PTYPE_SIZE];
  int numberBegin[PTYPE_SIZE];
  int numberEnd[PTYPE_SIZE];
  int minRank[PTYPE_SIZE];
  int maxRank[PTYPE_SIZE];
  int effect[PTYPEO_SIZE][RELATIVE_INDEX_SIZE];
  void build();

  int getEffect(PtypeO o, int relative) const { return effect[ptypeOIndex(o)][relative]; }
  int getEffect(PtypeO o, Position from, Position to) const {
    return effect[ptypeOIndex(o)][relativeIndex(from, to)];
  }
  // The effect column queries; false when |dx| or |dy| exceeds 8.
  bool hasDirectEffect(PtypeO o, int dx, int dy) const;
  bool hasShortEffectOnly(PtypeO o, int dx, int dy) const;
  bool hasEffect(PtypeO o, int dx, int dy) const;
  bool canMove(Ptype t, Direction d) const { return (moveDirections[t] >> d) & 1; }
  // The number range of a kind, for any piece type of that kind.
  int begin(Ptype t) const { return numberBegin[t | 8]; }
  int end(Ptype t) const { return numberEnd[t | 8]; }
  int count(Ptype t) const { return end(t) - begin(t); }
};
extern PtypeInfoTable ptypeTable;

inline bool isCollinear(int dx1, int dy1, int dx2, int dy2) { return dx1 * dy2 == dy1 * dx2; }

// The centre of the 3x3 (5 files by 3 ranks) block containing a square and
// lying wholly on the board; 0 for indices that are not board squares.
extern Position Centering3x3[Position::SIZE];
extern Position Centering5x3[Position::SIZE];
Position centering3x3(Position p);

// (x - 1) * 9 + y for board squares, 0 for the stand, 255 elsewhere.
extern unsigned char SquareIndex81[Position::SIZE];

// Runs the 28 start-up steps in their fixed order (once).
void setUpStaticTables();

inline Direction longDirectionOf(Position from, Position to) {
  return static_cast<Direction>(relativeTables.longDirection[relativeIndex(from, to)]);
}
// Unit step from `from` toward `to` when both lie on one line (0 otherwise).
inline Offset unitStepOf(Position from, Position to) {
  return Offset(relativeTables.unitStep[relativeIndex(from, to)]);
}
// Like unitStepOf, but also the knight jump at knight relations.
inline Offset shortStepOf(Position from, Position to) {
  return Offset(relativeTables.shortStep[relativeIndex(from, to)]);
}

}  // namespace kiv

#endif
