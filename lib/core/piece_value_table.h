#ifndef KIV_CORE_PIECE_VALUE_TABLE_H
#define KIV_CORE_PIECE_VALUE_TABLE_H

#include "core/basic_type.h"

namespace kiv::eval {

// Piece values, promotion gains and capture values, indexed by PtypeO + 16.
struct PieceValueTable {
  int value[PTYPEO_SIZE];
  int promoteValue[PTYPEO_SIZE];
  int captureValue[PTYPEO_SIZE];
  void build();
};
extern PieceValueTable pieceValueTable;

inline int Ptype_Eval_Value(PtypeO o) { return pieceValueTable.value[ptypeOIndex(o)]; }
inline int pieceValue(PtypeO o) { return pieceValueTable.value[ptypeOIndex(o)]; }
inline int promoteValue(PtypeO o) { return pieceValueTable.promoteValue[ptypeOIndex(o)]; }
inline int captureValue(PtypeO o) { return pieceValueTable.captureValue[ptypeOIndex(o)]; }
// BLACK's value of a type (positive).
inline int pieceValue(Ptype t) { return pieceValueTable.value[ptypeOIndex(newPtypeO(BLACK, t))]; }

}  // namespace kiv::eval

#endif
