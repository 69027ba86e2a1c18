// Counts the heap allocations of a measuring program: it replaces every
// form of the global operator new (the allocator linked in would otherwise
// serve some of them itself) with one that adds one to `allocationCount`
// and calls `allocationHook` before it takes the memory from malloc.
// Include it in exactly one source file of the program.
#ifndef KIV_BENCH_ALLOCATION_COUNTER_H
#define KIV_BENCH_ALLOCATION_COUNTER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kiv::bench {
inline std::atomic<uint64_t> allocationCount{0};
// Called after each counted allocation when set; it must not allocate.
inline void (*allocationHook)() = nullptr;
inline uint64_t allocations() { return allocationCount.load(std::memory_order_relaxed); }
}  // namespace kiv::bench

namespace kiv::bench {
inline void* countedAllocation(std::size_t n, std::size_t align) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (allocationHook) allocationHook();
  if (n == 0) n = 1;
  return align <= alignof(std::max_align_t) ? std::malloc(n) : std::aligned_alloc(align, (n + align - 1) / align * align);
}
inline void* countedOrThrow(std::size_t n, std::size_t align) {
  if (void* p = countedAllocation(n, align)) return p;
  throw std::bad_alloc();
}
}  // namespace kiv::bench

void* operator new(std::size_t n) { return kiv::bench::countedOrThrow(n, 0); }
void* operator new[](std::size_t n) { return kiv::bench::countedOrThrow(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return kiv::bench::countedOrThrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return kiv::bench::countedOrThrow(n, std::size_t(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return kiv::bench::countedAllocation(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return kiv::bench::countedAllocation(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return kiv::bench::countedAllocation(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return kiv::bench::countedAllocation(n, std::size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif
