// How many plies a proof still needs from a record (or a df-pn position):
// the checkmate view writes it beside each move of the proof tree. The
// attacker's side takes the first proven move that gives a distance, the
// defender's side the longest resistance; -1 when no distance is found.
#ifndef KIV_CHECKMATE_PROOF_TREE_DISTANCE_H
#define KIV_CHECKMATE_PROOF_TREE_DISTANCE_H

#include <unordered_map>

#include "checkmate/check_hash_record.h"
#include "checkmate/dfpn_table.h"
#include "hash/hash_key.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

class ProofTreeDistance {
  struct AddressHasher {
    size_t operator()(const CheckHashRecord* r) const { return reinterpret_cast<uintptr_t>(r) / 8; }
  };
  std::unordered_map<const CheckHashRecord*, int, AddressHasher> memo;

 public:
  static ProofTreeDistance* create() { return new ProofTreeDistance; }
  static void destroy(ProofTreeDistance* memo) { delete memo; }
  // A null record gives 1.
  static int distance(ProofTreeDistance* memo, const CheckHashRecord* record, bool attack);
  static int attackDistance(ProofTreeDistance* memo, const CheckHashRecord* record);
  static int defenseDistance(ProofTreeDistance* memo, const CheckHashRecord* record);
};

// The same rule over the df-pn table, following the moves on a board of
// its own (made and unmade along the walk, each node with its own hands).
class DfpnProofDistance {
  struct KeyHasher {
    size_t operator()(const hash::HashKey& k) const { return k.word(4); }
  };
  std::unordered_map<hash::HashKey, int, KeyHasher> memo;
  state::NumEffectState board;
  const DfpnTable* table;

  int attackDistance(const hash::HashKey& key);
  int defenseDistance(const hash::HashKey& key);

 public:
  explicit DfpnProofDistance(const DfpnTable* t) : board(state::SimpleState(state::HIRATE)), table(t) {}
  int analyze(const hash::HashKey& key, const state::NumEffectState& state, bool attack);
};

}  // namespace kiv::checkmate

#endif
