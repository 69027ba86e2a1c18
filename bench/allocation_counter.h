// Counts the heap allocations of a measuring program: it replaces the
// global operator new (plain and aligned; the array and non-throwing forms
// of the standard library go through these) with one that adds one to
// `allocationCount` (and calls `allocationHook`) before it takes the memory from malloc. Include it in
// exactly one source file of the program.
#ifndef KIV_BENCH_ALLOCATION_COUNTER_H
#define KIV_BENCH_ALLOCATION_COUNTER_H

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kiv::bench {
inline std::atomic<uint64_t> allocationCount{0};
// Called after each counted allocation when set; it must not allocate.
inline void (*allocationHook)() = nullptr;
inline uint64_t allocations() { return allocationCount.load(std::memory_order_relaxed); }
}  // namespace kiv::bench

void* operator new(std::size_t n) {
  kiv::bench::allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (kiv::bench::allocationHook) kiv::bench::allocationHook();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  kiv::bench::allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (kiv::bench::allocationHook) kiv::bench::allocationHook();
  const std::size_t align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, ((n ? n : 1) + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#endif
