// Thrown by a table that has reached its capacity and takes no new entry.
#ifndef KIV_CONTAINER_TABLE_FULL_H
#define KIV_CONTAINER_TABLE_FULL_H

#include <stdexcept>

namespace kiv::container {

class TableFull : public std::runtime_error {
 public:
  TableFull() : std::runtime_error("table full") {}
};

}  // namespace kiv::container

#endif
