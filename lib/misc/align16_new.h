// Base class whose heap objects start on a 16-byte boundary, for classes
// that are copied and cleared with aligned 128-bit moves.
#ifndef KIV_MISC_ALIGN16_NEW_H
#define KIV_MISC_ALIGN16_NEW_H

#include <cstddef>

namespace kiv::misc {

struct Align16New {
  static void* operator new(std::size_t size);
  static void operator delete(void* p);
  static void* operator new[](std::size_t size);
  static void operator delete[](void* p);
};

}  // namespace kiv::misc

#endif
