#include "misc/non_block_delete.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>

namespace kiv::misc {

namespace {
std::atomic<bool> stopping{false};
NonBlockDelete* created = nullptr;
}  // namespace

NonBlockDelete::NonBlockDelete() : queue_(std::make_shared<Queue>()) {
  queue_->thread = new std::thread(Runner{queue_});
}

NonBlockDelete& NonBlockDelete::instance() {
  // Never destroyed: the exit handler stops the worker and drops what is
  // still queued, but leaves the queue in place.
  static NonBlockDelete* deleter = [] {
    NonBlockDelete* d = new NonBlockDelete();
    created = d;
    std::atexit(&NonBlockDelete::shutDown);
    return d;
  }();
  return *deleter;
}

void NonBlockDelete::Runner::operator()() const {
  for (;;) {
    std::shared_ptr<void> taken;
    {
      std::unique_lock<std::mutex> lock(queue->mutex);
      // Empty entries are skipped; the worker sleeps only on an empty queue.
      for (;;) {
        if (stopping.load()) return;
        while (!queue->entries.empty() && !taken) {
          taken = std::move(queue->entries.front());
          queue->entries.pop_front();
        }
        if (taken) break;
        queue->condition.wait(lock);
      }
    }
    if (taken.use_count() > 1)
      std::cerr << "NonBlockDelete " << taken.use_count() << " > 1 " << taken.get() << std::endl;
    taken.reset();
  }
}

void NonBlockDelete::push(std::shared_ptr<void>& ptr) {
  {
    // The flag is tested under the lock, which the exit handler takes after
    // setting it: what is queued here the handler drops once the worker is
    // gone, and nothing is queued after that.
    std::lock_guard<std::mutex> lock(queue_->mutex);
    if (!stopping.load()) {
      queue_->entries.emplace_back();
      queue_->entries.back().swap(ptr);
      queue_->condition.notify_one();
      return;
    }
  }
  ptr.reset();
}

void NonBlockDelete::queueRelease(std::shared_ptr<void>& ptr) {
  if (stopping.load()) {
    ptr.reset();
    return;
  }
  instance().push(ptr);
}

void NonBlockDelete::deleteAllNow() {
  NonBlockDelete& d = instance();
  for (;;) {
    std::shared_ptr<void> taken;
    {
      std::lock_guard<std::mutex> lock(d.queue_->mutex);
      if (d.queue_->entries.empty()) break;
      taken = std::move(d.queue_->entries.front());
      d.queue_->entries.pop_front();
    }
    taken.reset();
  }
  std::this_thread::yield();
}

std::size_t NonBlockDelete::size() const {
  std::lock_guard<std::mutex> lock(queue_->mutex);
  return queue_->entries.size();
}

void NonBlockDelete::shutDown() {
  NonBlockDelete* d = created;
  if (d == nullptr) return;
  stopping.store(true);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  {
    std::lock_guard<std::mutex> lock(d->queue_->mutex);
    d->queue_->condition.notify_one();
  }
  d->queue_->thread->join();
  delete d->queue_->thread;
  d->queue_->thread = nullptr;
  // Entries still queued are dropped here, in the exiting thread, once the
  // worker is gone (a parallel search's object joins its finished workers).
  // The queue itself stays, with its mutex: a search may still hand over a
  // table, or empty the queue, while the process ends.
  deleteAllNow();
}

}  // namespace kiv::misc
