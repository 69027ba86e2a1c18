// Frees large objects on a background thread: a caller hands over its
// reference and a single worker drops it later.
#ifndef KIV_MISC_NON_BLOCK_DELETE_H
#define KIV_MISC_NON_BLOCK_DELETE_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace kiv::misc {

class NonBlockDelete {
 public:
  struct Queue {
    std::deque<std::shared_ptr<void>> entries;
    std::condition_variable condition;
    std::mutex mutex;
    std::thread* thread = nullptr;
  };
  struct Runner {
    std::shared_ptr<Queue> queue;
    void operator()() const;
  };

  static NonBlockDelete& instance();
  // ptr is empty afterwards; its reference is queued (or dropped at once
  // once the deleter is stopping).
  static void queueRelease(std::shared_ptr<void>& ptr);
  template <typename T>
  static void queueRelease(std::shared_ptr<T>& ptr) {
    std::shared_ptr<void> p(std::move(ptr));
    ptr.reset();
    queueRelease(p);
  }
  // Drops every queued reference in the calling thread.
  static void deleteAllNow();
  std::size_t size() const;

  NonBlockDelete(const NonBlockDelete&) = delete;
  NonBlockDelete& operator=(const NonBlockDelete&) = delete;

 private:
  NonBlockDelete();
  void push(std::shared_ptr<void>& ptr);
  static void shutDown();
  std::shared_ptr<Queue> queue_;
};

}  // namespace kiv::misc

#endif
