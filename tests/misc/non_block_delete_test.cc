/*
 * Exercises a process-wide queue that takes over shared_ptr references and drops them on a worker
 * thread. Tracked objects report their destruction through atomics owned by the test, and waitFor
 * polls those atomics because the worker sends no signal. A test therefore has to wait for its
 * objects before the atomics they point to leave scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "misc/non_block_delete.h"

namespace kiv::misc {
namespace {

struct Slow {
  ~Slow() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
};

// Reports its own destruction; where may be null when the thread does not matter. Copying is
// deleted, so one object adds exactly one to the count.
struct Tracked {
  std::atomic<int>* destroyed;
  std::atomic<std::thread::id>* where;
  Tracked(std::atomic<int>* d, std::atomic<std::thread::id>* w) : destroyed(d), where(w) {}
  Tracked(const Tracked&) = delete;
  ~Tracked() {
    // The thread id is stored before the count rises, so a test that has seen the count also reads
    // the final id.
    if (where) where->store(std::this_thread::get_id());
    destroyed->fetch_add(1);
  }
};

// Polls up to 500 times at 10 ms, about five seconds. A count beyond the value also passes, so
// exact totals need a check of their own.
bool waitFor(const std::atomic<int>& counter, int value) {
  for (int i = 0; i < 500 && counter.load() < value; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return counter.load() >= value;
}

TEST(NonBlockDelete, DestroysOnTheWorkerThread) {
  std::atomic<int> destroyed{0};
  std::atomic<std::thread::id> where{};
  std::shared_ptr<void> p = std::make_shared<Tracked>(&destroyed, &where);
  NonBlockDelete::queueRelease(p);
  EXPECT_FALSE(p);
  ASSERT_TRUE(waitFor(destroyed, 1));
  EXPECT_NE(where.load(), std::this_thread::get_id());
}

TEST(NonBlockDelete, SharedObjectStaysWithItsOtherOwner) {
  std::atomic<int> destroyed{0};
  auto owner = std::make_shared<Tracked>(&destroyed, nullptr);
  std::shared_ptr<void> p = owner;
  testing::internal::CaptureStderr();
  NonBlockDelete::queueRelease(p);
  for (int i = 0; i < 500 && owner.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The warning is written before the reference goes.
  const std::string err = testing::internal::GetCapturedStderr();
  std::ostringstream expected;
  // The 2 counts owner and the reference that was handed over.
  expected << "NonBlockDelete 2 > 1 " << static_cast<void*>(owner.get()) << "\n";
  EXPECT_EQ(err, expected.str());
  EXPECT_EQ(owner.use_count(), 1);
  EXPECT_EQ(destroyed.load(), 0);
}

TEST(NonBlockDelete, DrainsPastEmptyEntries) {
  // An empty hand-over between two objects must not leave the second one
  // waiting for another wake-up.
  std::atomic<int> destroyed{0};
  {
    // While the worker is busy, an empty entry and an object queue up behind.
    std::shared_ptr<void> slow = std::make_shared<Slow>();
    std::shared_ptr<void> none;
    std::shared_ptr<void> b = std::make_shared<Tracked>(&destroyed, nullptr);
    NonBlockDelete::queueRelease(slow);
    // Gives the worker time to enter the 50 ms destructor, so the next two entries queue up behind
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    NonBlockDelete::queueRelease(none);
    NonBlockDelete::queueRelease(b);
    ASSERT_TRUE(waitFor(destroyed, 1));
  }
  for (int round = 0; round < 20; ++round) {
    std::shared_ptr<void> a = std::make_shared<Tracked>(&destroyed, nullptr);
    std::shared_ptr<void> none;
    std::shared_ptr<void> b = std::make_shared<Tracked>(&destroyed, nullptr);
    NonBlockDelete::queueRelease(a);
    NonBlockDelete::queueRelease(none);
    NonBlockDelete::queueRelease(b);
  }
  // One object from the block above plus two in each of 20 rounds make 41.
  ASSERT_TRUE(waitFor(destroyed, 41));
  EXPECT_EQ(NonBlockDelete::instance().size(), 0u);
}

TEST(NonBlockDelete, DeleteAllNowEmptiesTheQueue) {
  NonBlockDelete::deleteAllNow();  // with nothing queued
  std::atomic<int> destroyed{0};
  const int n = 200;
  for (int i = 0; i < n; ++i) {
    std::shared_ptr<void> p = std::make_shared<Tracked>(&destroyed, nullptr);
    NonBlockDelete::queueRelease(p);
  }
  NonBlockDelete::deleteAllNow();
  EXPECT_EQ(NonBlockDelete::instance().size(), 0u);
  // An empty queue does not prove that the last destructor has finished, so the count is awaited.
  ASSERT_TRUE(waitFor(destroyed, n));
  EXPECT_EQ(destroyed.load(), n);
}

TEST(NonBlockDelete, HandOversFromManyThreads) {
  std::atomic<int> destroyed{0};
  std::thread threads[4];
  for (auto& t : threads)
    t = std::thread([&] {
      for (int i = 0; i < 100; ++i) {
        auto typed = std::make_shared<Tracked>(&destroyed, nullptr);
        NonBlockDelete::queueRelease(typed);
        if (typed) std::abort();
        // Runs at i = 0, 25, 50 and 75, so explicit drains compete with hand-overs from the other
        // threads.
        if (i % 25 == 0) NonBlockDelete::deleteAllNow();
      }
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(waitFor(destroyed, 400));
  EXPECT_EQ(destroyed.load(), 400);
}

}  // namespace
}  // namespace kiv::misc
