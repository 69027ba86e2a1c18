#ifndef KIV_CONTAINER_PIECE_VECTOR_H
#define KIV_CONTAINER_PIECE_VECTOR_H

#include <iosfwd>

#include "container/bounded_vector.h"
#include "core/basic_type.h"

namespace kiv {

class PieceVector : public container::BoundedVector<Piece, 40> {
 public:
  // Largest absolute capture value first; short lists keep the order of
  // pieces of equal value.
  void sortByPieceValue();
  // Smallest value of the unpromoted type first.
  void sortByBasicPieceValue();
};
std::ostream& operator<<(std::ostream& os, const PieceVector& v);

}  // namespace kiv

#endif
