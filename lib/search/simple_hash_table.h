// The transposition table that all threads of one search share: 16
// sub-tables chosen by key bits, each with its own spin lock and a fixed
// share of the capacity. It never evicts; a full sub-table refuses new
// positions with container::TableFull, or quietly with no record while it is
// told so. A capacity below 16 gives no sub-table room for a record: such a
// table holds nothing, as one of capacity 0. Records keep their address
// until clear or destruction.
#ifndef KIV_SEARCH_SIMPLE_HASH_TABLE_H
#define KIV_SEARCH_SIMPLE_HASH_TABLE_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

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

  // Each sub-table keeps its records in blocks of entries that never move,
  // with an open-addressing index of entry numbers. The blocks for the
  // first BLOCK_SIZE records of a sub-table (all of them, for capacities up
  // to 16 * BLOCK_SIZE) and an index big enough for them are allocated at
  // construction, so the search allocates nothing; beyond that a sub-table
  // adds one block and doubles its index when it needs to.
  class Storage {
   public:
    static constexpr uint32_t BLOCK_BITS = 17, BLOCK_SIZE = 1u << BLOCK_BITS;

    explicit Storage(uint32_t capacity);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    SimpleHashRecord* allocate(const hash::HashKey& key);
    SimpleHashRecord* find(const hash::HashKey& key);
    // No lock: only while no search uses the table.
    SimpleHashRecord* findWithoutLock(int subTable, const hash::HashKey& key);
    void clear();
    uint32_t size() const;
    uint32_t capacity() const { return capacity_; }
    uint64_t cacheHit() const { return cacheHit_.load(std::memory_order_relaxed); }
    uint64_t tableFull() const { return tableFull_.load(std::memory_order_relaxed); }
    void setQuietWhenFull(bool on) { quietWhenFull_.store(on, std::memory_order_relaxed); }

   private:
    struct Entry {
      hash::HashKey key;
      SimpleHashRecord record;
    };
    // The key's signature, and its entry number plus 1 (0 for a free slot).
    struct Slot {
      uint32_t signature;
      uint32_t entry;
    };
    struct alignas(64) SubTable {
      mutable misc::SpinLock lock;
      // Records held, for readers that take no lock.
      std::atomic<uint32_t> count{0};
      uint32_t slotBits = 0;
      std::unique_ptr<Slot[]> index;
      // Entry n is blocks[n >> BLOCK_BITS][n & (BLOCK_SIZE - 1)]; null until needed.
      std::unique_ptr<Entry*[]> blocks;

      uint32_t slotCount() const { return 1u << slotBits; }
      Entry* entry(uint32_t n) const { return blocks[n >> BLOCK_BITS] + (n & (BLOCK_SIZE - 1)); }
      uint32_t home(const hash::HashKey& key) const {
        return static_cast<uint32_t>((uint64_t{key.signature()} * 0x9E3779B97F4A7C15ull) >> (64 - slotBits));
      }
      // The slot of the key, or the free slot where it would go.
      uint32_t probe(const hash::HashKey& key) const;
    };

    SubTable tables[DIV_SIZE];
    uint32_t capacity_;
    uint32_t share_;  // capacity / 16, the records a sub-table may hold
    std::atomic<uint64_t> cacheHit_{0};
    std::atomic<uint64_t> tableFull_{0};
    std::atomic<bool> quietWhenFull_{false};

    uint32_t blockSize(uint32_t block) const { return std::min(BLOCK_SIZE, share_ - block * BLOCK_SIZE); }
    static SimpleHashRecord* lookup(const SubTable& t, const hash::HashKey& key);
    // Room for one more record in a sub-table below its share.
    void makeRoom(SubTable& t);
  };

  SimpleHashTable(uint32_t capacity, int minimumRecordLimit = 0, int verbose = 0);
  ~SimpleHashTable();
  SimpleHashTable(const SimpleHashTable&) = delete;
  SimpleHashTable& operator=(const SimpleHashTable&) = delete;

  // find below the minimum record limit, allocate from it on.
  SimpleHashRecord* findOrAllocate(const hash::HashKey& key, int limit);
  // Null when the capacity is below 16, or when the key's sub-table is full
  // while the table refuses quietly; else throws container::TableFull there.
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
  // While on, a full sub-table answers a new key with null (counted in
  // tableFull, with no line written), so that a search goes on without
  // storing, as with a table of capacity 0. Off after construction.
  void setQuietWhenFull(bool on) { storage->setQuietWhenFull(on); }
  static constexpr int divSize() { return DIV_SIZE; }
  static int subTableIndex(const hash::HashKey& key) { return static_cast<int>((key.signature() >> 24) & 15); }

 private:
  std::unique_ptr<Storage> storage;
  int minimumRecordLimit_;
  int verbose_;
};

}  // namespace kiv::search

#endif
