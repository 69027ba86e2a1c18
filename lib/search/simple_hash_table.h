// The transposition table that all threads of one search share: 16
// sub-tables chosen by key bits, each with its own spin lock and a fixed
// share of the capacity. It never evicts; a full sub-table refuses new
// positions with container::TableFull. Records keep their address until
// clear or destruction.
#ifndef KIV_SEARCH_SIMPLE_HASH_TABLE_H
#define KIV_SEARCH_SIMPLE_HASH_TABLE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "container/move_vector.h"
#include "container/table_full.h"
#include "hash/hash_key.h"
#include "misc/spin_lock.h"
#include "search/simple_hash_record.h"

namespace kiv::search {

class SearchState2Core;

class SimpleHashTable {
 public:
  static constexpr int DIV_SIZE = 16;
  struct KeyHash {
    std::size_t operator()(const hash::HashKey& k) const { return k.signature(); }
  };
  using Map = std::unordered_map<hash::HashKey, SimpleHashRecord, KeyHash>;

  class Storage {
    misc::SpinLock locks[DIV_SIZE];
    Map tables[DIV_SIZE];
    // Sizes of the sub-tables, for readers that take no lock.
    std::atomic<uint32_t> counts[DIV_SIZE];
    uint32_t capacity_;
    std::atomic<uint64_t> cacheHit_{0};
    std::atomic<uint64_t> tableFull_{0};

   public:
    explicit Storage(uint32_t capacity);
    SimpleHashRecord* allocate(const hash::HashKey& key);
    SimpleHashRecord* find(const hash::HashKey& key);
    // No lock: only while no search uses the table.
    SimpleHashRecord* findWithoutLock(int subTable, const hash::HashKey& key);
    void clear();
    uint32_t size() const;
    uint32_t capacity() const { return capacity_; }
    uint64_t cacheHit() const { return cacheHit_.load(std::memory_order_relaxed); }
    uint64_t tableFull() const { return tableFull_.load(std::memory_order_relaxed); }
  };

  SimpleHashTable(uint32_t capacity, int minimumRecordLimit = 0, int verbose = 0);
  ~SimpleHashTable();
  SimpleHashTable(const SimpleHashTable&) = delete;
  SimpleHashTable& operator=(const SimpleHashTable&) = delete;

  // find below the minimum record limit, allocate from it on.
  SimpleHashRecord* findOrAllocate(const hash::HashKey& key, int limit);
  // Null only when the capacity is 0; throws container::TableFull.
  SimpleHashRecord* allocate(const hash::HashKey& key) { return storage->allocate(key); }
  SimpleHashRecord* find(const hash::HashKey& key) { return storage->find(key); }
  const SimpleHashRecord* find(const hash::HashKey& key) const { return storage->find(key); }
  // The record also goes into the top entry of the state's record stack.
  QuiescenceRecord* allocateQuiescenceRecord(const hash::HashKey& key, int limit, SearchState2Core& state);
  // Appends the chain of best moves, then (when quiescenceStart is given)
  // the first stored quiescence moves, whose start it writes.
  void getPrincipalVariation(const hash::HashKey& key, MoveVector& out, int* quiescenceStart = nullptr) const;
  void clear() { storage->clear(); }
  uint32_t size() const { return storage->size(); }
  int minimumRecordLimit() const { return minimumRecordLimit_; }
  void setMinimumRecordLimit(int limit) { minimumRecordLimit_ = limit; }
  int verbose() const { return verbose_; }
  void setVerbose(int v) { verbose_ = v; }
  uint32_t capacity() const { return storage->capacity(); }
  uint64_t cacheHit() const { return storage->cacheHit(); }
  uint64_t tableFull() const { return storage->tableFull(); }
  static constexpr int divSize() { return DIV_SIZE; }
  static int subTableIndex(const hash::HashKey& key) { return static_cast<int>((key.signature() >> 24) & 15); }

 private:
  std::unique_ptr<Storage> storage;
  int minimumRecordLimit_;
  int verbose_;
};

}  // namespace kiv::search

#endif
