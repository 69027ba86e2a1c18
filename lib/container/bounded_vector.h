// Fixed-capacity vectors that live on the stack or inside larger objects,
// so that move generation and ordering never allocate.
#ifndef KIV_CONTAINER_BOUNDED_VECTOR_H
#define KIV_CONTAINER_BOUNDED_VECTOR_H

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace kiv::container {

// T must have a trivial destructor: the union declares none, so another T would not compile, and
// pop_back and clear just lower the count.
template <typename T, size_t Capacity>
class BoundedVector {
 protected:
  // Left uninitialised: only the first `count` elements are meaningful.
  union Storage {
    // The empty body keeps the elements' default constructors from running for the whole capacity.
    Storage() {}
    T items[Capacity];
  } storage;
  uint32_t count = 0;
  T* data() { return storage.items; }
  const T* data() const { return storage.items; }

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  static constexpr size_t capacity() { return Capacity; }

  BoundedVector() {}
  // The capacity is checked by assert alone, so a caller that may fill the vector must test full()
  // or room() first.
  void push_back(const T& e) {
    assert(count < Capacity);
    storage.items[count++] = e;
  }
  void push(const T& e) { push_back(e); }
  // The vector must not be empty: count is unsigned and would wrap from 0 to 4294967295.
  void pop_back() { --count; }
  void clear() { count = 0; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  bool full() const { return count == Capacity; }
  size_t room() const { return Capacity - count; }
  // Sets the count alone: added elements hold whatever the storage held, and n must not exceed
  // Capacity.
  void resize(size_t n) { count = static_cast<uint32_t>(n); }
  T* begin() { return data(); }
  T* end() { return data() + count; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + count; }
  T& operator[](size_t i) { return storage.items[i]; }
  const T& operator[](size_t i) const { return storage.items[i]; }
  T& back() { return storage.items[count - 1]; }
  const T& back() const { return storage.items[count - 1]; }
  T& front() { return storage.items[0]; }
  const T& front() const { return storage.items[0]; }
  bool isMember(const T& e) const {
    for (const T& x : *this)
      if (x == e) return true;
    return false;
  }
};

}  // namespace kiv::container

#endif
