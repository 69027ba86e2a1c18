/*
 * Checks that SpinLock excludes other threads, that its Guard releases on every way out of a
 * scope, and that copying a structure does not copy the held state of its lock.
 */
#include "misc/spin_lock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using kiv::misc::SpinLock;

// Two plain fields that must always change together under the lock.
struct Guarded {
  SpinLock lock;
  long a = 0;
  long b = 0;
};

TEST(SpinLockThread, GuardsSectionsAcrossThreads) {
  Guarded shared;
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&shared, t] {
      for (int i = 0; i < kRounds; ++i) {
        SpinLock::Guard guard(shared.lock);
        // Another thread inside the section could be seen here between the two additions.
        EXPECT_EQ(shared.a, shared.b);
        shared.a += t + 1;
        shared.b += t + 1;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  long expected = 0;
  // The sum is 20000 * (1 + ... + 8) = 720000; a lost update would leave less.
  for (int t = 0; t < kThreads; ++t) expected += static_cast<long>(t + 1) * kRounds;
  EXPECT_EQ(shared.a, expected);
  EXPECT_EQ(shared.b, expected);
  EXPECT_FALSE(shared.lock.isLocked());
}

TEST(SpinLockThread, ReleasedWhenAnExceptionLeavesTheSection) {
  SpinLock lock;
  try {
    SpinLock::Guard guard(lock);
    EXPECT_TRUE(lock.isLocked());
    throw 1;
  } catch (int) {
  }
  EXPECT_FALSE(lock.isLocked());
  EXPECT_TRUE(lock.tryLock());
  // The lock does not nest: a second attempt fails even on the thread that holds it.
  EXPECT_FALSE(lock.tryLock());
  lock.unlock();
}

TEST(SpinLockThread, ACopyIsAFreeLock) {
  Guarded held;
  held.lock.lock();
  held.a = 3;
  Guarded copy = held;
  EXPECT_FALSE(copy.lock.isLocked());
  EXPECT_EQ(copy.a, 3);
  copy = held;
  EXPECT_FALSE(copy.lock.isLocked());
  held.lock.unlock();
}

}  // namespace
