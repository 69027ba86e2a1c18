// Proven and disproven records of one attacker's searches, kept by the
// surroundings of the defender's king so that a later position with the
// same 3x3 block around that king can replay them first. Each table has
// its own spin lock; copies of a searcher share one store.
#ifndef KIV_CHECKMATE_SHARED_ORACLES_H
#define KIV_CHECKMATE_SHARED_ORACLES_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "checkmate/check_hash_record.h"
#include "hash/hash_key.h"
#include "misc/spin_lock.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

// The sum of the key entries of the nine squares of the 3x3 block that
// holds the defender's king (the block moved inside the board).
hash::HashKey kingNeighbourhoodKey(const state::NumEffectState& state, Player defender);

struct OracleEntry {
  CheckHashRecord* record = nullptr;
  int16_t attackerEffects = 0;
  int16_t defenderEffects = 0;
  int32_t nodeCount = 0;
};

class OracleTable {
  struct KeyHasher {
    size_t operator()(const hash::HashKey& k) const { return k.word(4); }
  };
  mutable misc::SpinLock lock;
  std::unordered_map<hash::HashKey, std::vector<OracleEntry>, KeyHasher> map;
  Player defender;

 public:
  static constexpr size_t MAX_ENTRIES = 17;
  explicit OracleTable(Player defender) : defender(defender) {}
  void add(const state::NumEffectState& state, CheckHashRecord* record, int nodeCount);
  // The next entry from cursor on whose record passes `usable`.
  template <class F>
  CheckHashRecord* find(const state::NumEffectState& state, uint16_t& cursor, F usable) const;
  size_t keyCount() const;
  int entryCount() const;
};

class OraclePool {
  std::unique_ptr<OracleTable> proofTable;
  std::unique_ptr<OracleTable> disproofTable;
  Player attacker;

 public:
  explicit OraclePool(Player attacker);
  void addProof(const state::NumEffectState& state, CheckHashRecord* record, int nodeCount);
  // Only records holding disproof pieces are kept.
  void addDisproof(const state::NumEffectState& state, CheckHashRecord* record, int nodeCount);
  CheckHashRecord* findProof(const state::NumEffectState& state, PieceStand blackStand, uint16_t& cursor) const;
  CheckHashRecord* findDisproof(const state::NumEffectState& state, PieceStand blackStand, uint16_t& cursor) const;
  unsigned keyCount() const;
  int entryCount() const;
};

class MoveOracleTable {
  mutable misc::SpinLock lock;
  std::unordered_map<uint32_t, CheckHashRecord*> map;
  Player defender;

 public:
  explicit MoveOracleTable(Player defender) : defender(defender) {}
  static uint32_t moveKey(const state::NumEffectState& state, Move lastMove, Player defender);
  void store(const state::NumEffectState& state, Move lastMove, CheckHashRecord* record);
  CheckHashRecord* find(const state::NumEffectState& state, Move lastMove, PieceStand blackStand,
                        uint16_t& cursor) const;
};

class SharedOracles {
 public:
  OraclePool checkmatePool;
  MoveOracleTable moveTable;
  OraclePool escapePool;
  explicit SharedOracles(Player attacker)
      : checkmatePool(attacker), moveTable(alt(attacker)), escapePool(attacker) {}
};

}  // namespace kiv::checkmate

#endif
