#include "search/simple_hash_table.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "search/search_state2.h"

namespace kiv::search {

using Guard = misc::SpinLock::Guard;

SimpleHashTable::Storage::Storage(uint32_t capacity) : capacity_(capacity) {
  const std::size_t buckets = std::min<uint32_t>(capacity, 3000000) / DIV_SIZE;
  for (int i = 0; i < DIV_SIZE; ++i) {
    tables[i].rehash(buckets);
    counts[i].store(0, std::memory_order_relaxed);
  }
}

SimpleHashRecord* SimpleHashTable::Storage::allocate(const hash::HashKey& key) {
  const int i = subTableIndex(key);
  Guard g(locks[i]);
  Map& table = tables[i];
  if (table.size() < capacity_ / DIV_SIZE) {
    const auto [it, inserted] = table.try_emplace(key);
    if (inserted)
      counts[i].store(static_cast<uint32_t>(table.size()), std::memory_order_relaxed);
    else
      cacheHit_.fetch_add(1, std::memory_order_relaxed);
    return &it->second;
  }
  const auto it = table.find(key);
  if (it != table.end()) {
    cacheHit_.fetch_add(1, std::memory_order_relaxed);
    return &it->second;
  }
  if (capacity_ == 0) return nullptr;
  if (capacity_ > 10000) std::cerr << "table full " << size() << " " << capacity_ << "\n";
  tableFull_.fetch_add(1, std::memory_order_relaxed);
  throw container::TableFull();
}

SimpleHashRecord* SimpleHashTable::Storage::find(const hash::HashKey& key) {
  const int i = subTableIndex(key);
  Guard g(locks[i]);
  const auto it = tables[i].find(key);
  if (it == tables[i].end()) return nullptr;
  cacheHit_.fetch_add(1, std::memory_order_relaxed);
  return &it->second;
}

SimpleHashRecord* SimpleHashTable::Storage::findWithoutLock(int subTable, const hash::HashKey& key) {
  const auto it = tables[subTable].find(key);
  return it == tables[subTable].end() ? nullptr : &it->second;
}

void SimpleHashTable::Storage::clear() {
  for (int i = 0; i < DIV_SIZE; ++i) {
    tables[i].clear();
    counts[i].store(0, std::memory_order_relaxed);
  }
  cacheHit_.store(0, std::memory_order_relaxed);
  tableFull_.store(0, std::memory_order_relaxed);
}

uint32_t SimpleHashTable::Storage::size() const {
  uint32_t sum = 0;
  for (const auto& c : counts) sum += c.load(std::memory_order_relaxed);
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
    if (!record) return;
    if (seen(record)) break;
    const Move m = record->bestMove().move;
    if (m.isSpecial() || out.full()) break;
    visited.push_back(record);
    out.push_back(m);
    k = k.afterMove(m);
    record = find(k);
  }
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
