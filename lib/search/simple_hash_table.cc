/*
 * Stores search records by position key and follows their best moves to build a principal
 * variation. A key selects a sub-table, whose index is probed linearly for an entry number, and
 * that number leads to a record in a block. Inserting, growing and probing work under the
 * sub-table's lock, while the counters are relaxed atomics that can be read without it. Clearing
 * and findWithoutLock take no lock, so they need a table that no other thread is changing.
 */
#include "search/simple_hash_table.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <type_traits>
#include <iostream>
#include <vector>

#include "search/search_state2.h"

namespace kiv::search {

using Guard = misc::SpinLock::Guard;

namespace {
// The index bits for n records at a load of one half or less.
uint32_t slotBitsFor(uint32_t n) { return std::bit_width(std::max(n, 1u) - 1) + 1; }
}  // namespace

SimpleHashTable::Storage::Storage(uint32_t capacity) : capacity_(capacity), share_(capacity / DIV_SIZE) {
  // The blocks are raw memory in which allocate constructs entries one by one. Neither the
  // destructor nor clear runs entry destructors, which is valid only while Entry is trivially
  // destructible.
  static_assert(std::is_trivially_destructible_v<Entry>);
  // Rounded up, so the last block may be shorter. A capacity of 4000000 gives a share of 250000
  // and two blocks, of 131072 and 118928 entries.
  const uint32_t blocks = (share_ + BLOCK_SIZE - 1) / BLOCK_SIZE;
  for (SubTable& t : tables) {
    t.blocks = std::make_unique<Entry*[]>(std::max(blocks, 1u));
    if (blocks > 0) t.blocks[0] = std::allocator<Entry>().allocate(blockSize(0));
    // For 131072 records this gives 18 bits, that is 262144 slots and a load of one half. Even a
    // share of 0 gets two slots, so probe finds a free one.
    t.slotBits = slotBitsFor(std::min(share_, BLOCK_SIZE));
    t.index = std::make_unique<Slot[]>(t.slotCount());
  }
}

SimpleHashTable::Storage::~Storage() {
  const uint32_t blocks = (share_ + BLOCK_SIZE - 1) / BLOCK_SIZE;
  for (SubTable& t : tables)
    for (uint32_t b = 0; b < blocks; ++b)
      if (t.blocks[b]) std::allocator<Entry>().deallocate(t.blocks[b], blockSize(b));
}

uint32_t SimpleHashTable::Storage::SubTable::probe(const hash::HashKey& key) const {
  const uint32_t mask = slotCount() - 1;
  // The loop ends because at least half of the slots are free. Comparing signatures first avoids
  // reading the entry for most foreign keys.
  for (uint32_t i = home(key);; i = (i + 1) & mask) {
    const Slot s = index[i];
    if (s.entry == 0 || (s.signature == key.signature() && entry(s.entry - 1)->key == key)) return i;
  }
}

SimpleHashRecord* SimpleHashTable::Storage::lookup(const SubTable& t, const hash::HashKey& key) {
  const Slot s = t.index[t.probe(key)];
  return s.entry == 0 ? nullptr : &t.entry(s.entry - 1)->record;
}

void SimpleHashTable::Storage::makeRoom(SubTable& t) {
  const uint32_t n = t.count.load(std::memory_order_relaxed);
  // Blocks survive clear, so a refilled table finds them already there and must not allocate them
  // again.
  if ((n & (BLOCK_SIZE - 1)) == 0 && !t.blocks[n >> BLOCK_BITS])
    t.blocks[n >> BLOCK_BITS] = std::allocator<Entry>().allocate(blockSize(n >> BLOCK_BITS));
  if (uint64_t{n + 1} * 2 <= t.slotCount()) return;
  // The new index is allocated before anything changes, so a failed allocation leaves the
  // sub-table usable. slotBits must grow before the entries are put back, since home and probe
  // depend on it.
  auto index = std::make_unique<Slot[]>(size_t{1} << (t.slotBits + 1));
  index.swap(t.index);
  ++t.slotBits;
  // Entries in the order of their insertion.
  for (uint32_t e = 0; e < n; ++e) t.index[t.probe(t.entry(e)->key)] = Slot{t.entry(e)->key.signature(), e + 1};
}

SimpleHashRecord* SimpleHashTable::Storage::allocate(const hash::HashKey& key) {
  SubTable& t = tables[subTableIndex(key)];
  Guard g(t.lock);
  uint32_t i = t.probe(key);
  if (t.index[i].entry != 0) {
    cacheHit_.fetch_add(1, std::memory_order_relaxed);
    return &t.entry(t.index[i].entry - 1)->record;
  }
  const uint32_t n = t.count.load(std::memory_order_relaxed);
  if (n < share_) {
    const uint32_t index = t.slotCount();
    makeRoom(t);
    // Growing the index moves the slots, so the position found before it no longer holds.
    if (t.slotCount() != index) i = t.probe(key);
    Entry* e = new (t.entry(n)) Entry{key, SimpleHashRecord()};
    t.index[i] = Slot{key.signature(), n + 1};
    t.count.store(n + 1, std::memory_order_relaxed);
    return &e->record;
  }
  // Not one record fits below 16: no table, as capacity 0.
  if (share_ == 0) return nullptr;
  tableFull_.fetch_add(1, std::memory_order_relaxed);
  if (quietWhenFull_.load(std::memory_order_relaxed)) return nullptr;
  // size() reads only the atomic counts, so it can be called while this sub-table is locked.
  if (capacity_ > 10000) std::cerr << "table full " << size() << " " << capacity_ << "\n";
  throw container::TableFull();
}

SimpleHashRecord* SimpleHashTable::Storage::find(const hash::HashKey& key) {
  const SubTable& t = tables[subTableIndex(key)];
  Guard g(t.lock);
  SimpleHashRecord* r = lookup(t, key);
  if (r) cacheHit_.fetch_add(1, std::memory_order_relaxed);
  return r;
}

// subTable must be the key's own index, as subTableIndex gives it; otherwise the key is not found.
// Hits are not counted here.
SimpleHashRecord* SimpleHashTable::Storage::findWithoutLock(int subTable, const hash::HashKey& key) {
  return lookup(tables[subTable], key);
}

void SimpleHashTable::Storage::clear() {
  for (SubTable& t : tables) {
    const uint32_t n = t.count.load(std::memory_order_relaxed);
    const uint32_t mask = t.slotCount() - 1;
    // From one eighth full on, the whole index is wiped; below that only the used runs are. With
    // 262144 slots the change comes at 32768 entries. Each walk clears up to the next free slot,
    // so it cannot leave a gap that hides a later entry's slot.
    if (uint64_t{n} * 8 >= t.slotCount()) {
      std::fill_n(t.index.get(), t.slotCount(), Slot{});
    } else {
      // Each entry's run of index from its home on, which holds its own slot.
      for (uint32_t e = 0; e < n; ++e)
        for (uint32_t i = t.home(t.entry(e)->key); t.index[i].entry != 0; i = (i + 1) & mask) t.index[i] = Slot{};
    }
    t.count.store(0, std::memory_order_relaxed);
  }
  cacheHit_.store(0, std::memory_order_relaxed);
  tableFull_.store(0, std::memory_order_relaxed);
}

uint32_t SimpleHashTable::Storage::size() const {
  uint32_t sum = 0;
  for (const SubTable& t : tables) sum += t.count.load(std::memory_order_relaxed);
  return sum;
}

SimpleHashTable::SimpleHashTable(uint32_t capacity, int minimumRecordLimit, int verbose)
    : storage(std::make_unique<Storage>(capacity)), minimumRecordLimit_(minimumRecordLimit), verbose_(verbose) {}

SimpleHashTable::~SimpleHashTable() {
  if (verbose_ > 1 && size() > 0)
    std::cerr << "SimpleHashTable size: " << size() << ", cache hit " << cacheHit() << ", table full "
              << tableFull() << "\n";
}

SimpleHashRecord* SimpleHashTable::findOrAllocate(const hash::HashKey& key, int limit) {
  // Below the minimum limit a known position is still found, but no new one takes up room.
  if (limit < minimumRecordLimit_) return find(key);
  return allocate(key);
}

QuiescenceRecord* SimpleHashTable::allocateQuiescenceRecord(const hash::HashKey& key, int limit,
                                                            SearchState2Core& state) {
  SimpleHashRecord* record = findOrAllocate(key, limit);
  if (!record) return nullptr;
  state.recordStack.setTop(record);
  return &record->qrecord;
}

void SimpleHashTable::getPrincipalVariation(const hash::HashKey& key, MoveVector& out, int* quiescenceStart) const {
  // The walk ends at a record seen before, and at the vector's capacity.
  std::vector<const SimpleHashRecord*> visited;
  const auto seen = [&](const SimpleHashRecord* r) {
    return std::find(visited.begin(), visited.end(), r) != visited.end();
  };
  hash::HashKey k = key;
  const SimpleHashRecord* record = find(k);
  for (;;) {
    // A position without a record ends the whole walk, and *quiescenceStart keeps the value the
    // caller gave it.
    if (!record) return;
    if (seen(record)) break;
    const Move m = record->bestMove().move;
    if (m.isSpecial() || out.full()) break;
    visited.push_back(record);
    out.push_back(m);
    k = k.afterMove(m);
    record = find(k);
  }
  // The quiescence part goes on from the record where the first walk stopped. If out was empty and
  // two best moves were added, the start is 2.
  if (!quiescenceStart) return;
  *quiescenceStart = static_cast<int>(out.size());
  for (;;) {
    Move m;
    {
      Guard g(record->qrecord.lock);
      if (record->qrecord.moves.empty()) return;
      m = record->qrecord.moves[0];
    }
    if (m.isSpecial() || out.full()) return;
    out.push_back(m);
    k = k.afterMove(m);
    record = find(k);
    if (!record || seen(record)) return;
    visited.push_back(record);
  }
}

}  // namespace kiv::search
