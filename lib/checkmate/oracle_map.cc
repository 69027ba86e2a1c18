/*
 * Linear-probing hash table from a six-word key to a short list; find, insert and the rehash go
 * through probe, which ends because growth keeps at least half of the slots free.
 */
#include "checkmate/oracle_map.h"

#include <algorithm>

namespace kiv::checkmate {

OracleMap::OracleMap() : table(std::make_unique<Slot[]>(INITIAL_SLOTS)) {}

OracleMap::Slot& OracleMap::probe(const Key& key) const {
  const uint32_t mask = slotCount - 1;
  // Word 4 of a key is the sum of the squares' signature words.
  for (uint32_t i = static_cast<uint32_t>((uint64_t{key[4]} * 0x9E3779B97F4A7C15ull) >> 40) & mask;;
       i = (i + 1) & mask) {
    Slot& s = table[i];
    if (s.list.count == 0 || s.key == key) return s;
  }
}

const OracleMap::List* OracleMap::find(const Key& key) const {
  const Slot& s = probe(key);
  return s.list.count == 0 ? nullptr : &s.list;
}

OracleMap::List& OracleMap::insert(const Key& key) {
  // A new list counts as free until its count rises above zero, so the caller must fill it before
  // the next insert.
  if (Slot& s = probe(key); s.list.count != 0) return s.list;
  // The 129th key gives 129 * 2 = 258 > 256 and doubles the slots to 512.
  if ((keys + 1) * 2 > slotCount) {
    auto more = std::make_unique<Slot[]>(size_t{slotCount} * 2);
    more.swap(table);
    const uint32_t oldCount = slotCount;
    slotCount *= 2;
    for (uint32_t i = 0; i < oldCount; ++i)
      if (more[i].list.count != 0) probe(more[i].key) = more[i];
  }
  ++keys;
  Slot& s = probe(key);
  s.key = key;
  return s.list;
}

void OracleMap::clear() {
  keys = 0;
  std::fill_n(table.get(), slotCount, Slot{});
}

}  // namespace kiv::checkmate
