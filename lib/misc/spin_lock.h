// A one-word lock for short sections of shared tables: test and exchange,
// pause-spin, and yield the thread when the holder keeps it.
#ifndef KIV_MISC_SPIN_LOCK_H
#define KIV_MISC_SPIN_LOCK_H

#include <atomic>
#include <cstdint>
#include <thread>

namespace kiv::misc {

class SpinLock {
 public:
  SpinLock() = default;
  // A copy is a new, free lock: copying a guarded object never copies the lock's state.
  SpinLock(const SpinLock&) noexcept {}
  SpinLock& operator=(const SpinLock&) noexcept { return *this; }

  void lock() noexcept {
    for (;;) {
      if (word_.load(std::memory_order_relaxed) == 0 &&
          word_.exchange(1, std::memory_order_acquire) == 0)
        return;
      // Two passes; a pass in which the word never read free yields at once.
      Pass first = spinPass();
      if (first == Pass::TAKEN) return;
      if (first == Pass::LOST && spinPass() == Pass::TAKEN) return;
      std::this_thread::yield();
    }
  }
  bool tryLock() noexcept {
    return word_.load(std::memory_order_relaxed) == 0 &&
           word_.exchange(1, std::memory_order_acquire) == 0;
  }
  void unlock() noexcept { word_.store(0, std::memory_order_release); }
  bool isLocked() const noexcept { return word_.load(std::memory_order_relaxed) != 0; }

  class Guard {
   public:
    explicit Guard(SpinLock& lock) noexcept : lock_(&lock) { lock_->lock(); }
    ~Guard() { lock_->unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    SpinLock* lock_;
  };


 private:
  static void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
  enum class Pass { TAKEN, LOST, BUSY };
  // Up to 100 pause-and-read steps. A pass ends at the first free read: one
  // exchange is tried, and it either takes the lock or is lost to another thread.
  Pass spinPass() noexcept {
    for (int i = 0; i < 100; ++i) {
      pause();
      if (word_.load(std::memory_order_relaxed) == 0) {
        return word_.load(std::memory_order_relaxed) == 0 &&
                       word_.exchange(1, std::memory_order_acquire) == 0
                   ? Pass::TAKEN
                   : Pass::LOST;
      }
    }
    return Pass::BUSY;
  }

  std::atomic<std::uint32_t> word_{0};
};

}  // namespace kiv::misc

#endif
