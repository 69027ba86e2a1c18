// A table entry that does not fit the position it was found for.
#ifndef KIV_HASH_HASH_COLLISION_H
#define KIV_HASH_HASH_COLLISION_H

#include <stdexcept>

namespace kiv::hash {

class HashCollision : public std::runtime_error {
 public:
  HashCollision() : std::runtime_error("hash collision") {}
};

}  // namespace kiv::hash

#endif
