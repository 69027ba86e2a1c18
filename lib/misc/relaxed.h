// A value that one thread may write while others read it without a lock:
// every access is a relaxed atomic load or store, so a reader sees the old
// or the new value whole. Copying copies the value.
#ifndef KIV_MISC_RELAXED_H
#define KIV_MISC_RELAXED_H

#include <atomic>

namespace kiv::misc {

template <typename T>
class Relaxed {
  std::atomic<T> value_;

 public:
  constexpr Relaxed() : value_(T()) {}
  constexpr Relaxed(T v) : value_(v) {}
  Relaxed(const Relaxed& o) noexcept : value_(o.load()) {}
  Relaxed& operator=(const Relaxed& o) noexcept {
    store(o.load());
    return *this;
  }
  Relaxed& operator=(T v) noexcept {
    store(v);
    return *this;
  }
  operator T() const noexcept { return load(); }
  T load() const noexcept { return value_.load(std::memory_order_relaxed); }
  void store(T v) noexcept { value_.store(v, std::memory_order_relaxed); }
  T fetchAdd(T d) noexcept { return value_.fetch_add(d, std::memory_order_relaxed); }
};

}  // namespace kiv::misc

#endif
