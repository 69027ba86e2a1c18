#ifndef KIV_CONTAINER_MOVE_VECTOR_H
#define KIV_CONTAINER_MOVE_VECTOR_H

#include <iosfwd>

#include "container/bounded_vector.h"
#include "core/basic_type.h"

namespace kiv {

// The output of every move generator.
using MoveVector = container::BoundedVector<Move, 600>;
std::ostream& operator<<(std::ostream& os, const MoveVector& moves);

}  // namespace kiv

#endif
