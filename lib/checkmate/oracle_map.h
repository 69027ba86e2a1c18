// The proved positions that the two-sided df-pn handle keeps for replay,
// filed under the key of the pieces around the defending king: up to two
// oracles a key. Keys are found by open addressing in slots made with the
// map (a slot whose list is empty is free); keys are only added, and the
// slots double when half of them are taken. The owner guards it with `lock`.
#ifndef KIV_CHECKMATE_ORACLE_MAP_H
#define KIV_CHECKMATE_ORACLE_MAP_H

#include <array>
#include <cstdint>
#include <memory>

#include "checkmate/dfpn.h"
#include "misc/spin_lock.h"

namespace kiv::checkmate {

class OracleMap {
 public:
  using Key = std::array<uint32_t, 6>;
  struct List {
    DfpnOracle entries[2];
    int count = 0;
  };

  mutable misc::SpinLock lock;

  OracleMap();
  const List* find(const Key& key) const;
  // The key's list, added empty when the key is new; may throw std::bad_alloc.
  List& insert(const Key& key);
  // Keys added since construction or the last clear.
  uint32_t size() const { return keys; }
  void clear();

 private:
  struct Slot {
    Key key{};
    List list;
  };
  static constexpr uint32_t INITIAL_SLOTS = 256;
  uint32_t keys = 0;
  uint32_t slotCount = INITIAL_SLOTS;
  std::unique_ptr<Slot[]> table;

  Slot& probe(const Key& key) const;
};

}  // namespace kiv::checkmate

#endif
