// The move list type that the viewer's signals and tab pages pass around.
#ifndef KAVREL_GUI_BOARD_MOVE_VECTOR_TYPE_H
#define KAVREL_GUI_BOARD_MOVE_VECTOR_TYPE_H

#include "core/basic_type.h"

#include <vector>

namespace kiv::stl {
template <class T>
using vector = std::vector<T>;
}  // namespace kiv::stl

#endif
