#ifndef KIV_CONTAINER_PTYPE_O_POSITION_VECTOR_H
#define KIV_CONTAINER_PTYPE_O_POSITION_VECTOR_H

#include <utility>

#include "container/bounded_vector.h"
#include "core/basic_type.h"

namespace kiv {

using PtypeOPosition = std::pair<PtypeO, Position>;

class PtypeOPositionVector : public container::BoundedVector<PtypeOPosition, 40> {
 public:
  // Smallest absolute capture value first, equal values by square number.
  void sortByPieceValue();
};

}  // namespace kiv

#endif
