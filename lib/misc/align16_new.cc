#include "misc/align16_new.h"

#include <cstdint>
#include <new>

namespace kiv::misc {

namespace {
// The object goes 1 to 16 bytes into a block 16 bytes larger than asked;
// the byte before it holds that distance.
void* allocate(std::size_t size) {
  if (size > SIZE_MAX - 16) throw std::bad_alloc();
  char* block = static_cast<char*>(::operator new(size + 16));
  const unsigned d = 16 - static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(block) % 16);
  char* object = block + d;
  object[-1] = static_cast<char>(d);
  return object;
}
void release(void* p) {
  if (p == nullptr) return;
  char* object = static_cast<char*>(p);
  const unsigned d = static_cast<unsigned char>(object[-1]);
  ::operator delete(object - d);
}
}  // namespace

void* Align16New::operator new(std::size_t size) { return allocate(size); }
void Align16New::operator delete(void* p) { release(p); }
void* Align16New::operator new[](std::size_t size) { return allocate(size); }
void Align16New::operator delete[](void* p) { release(p); }

}  // namespace kiv::misc
