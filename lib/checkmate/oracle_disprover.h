// Shows that the attacker has no checkmate by replaying a known refutation
// (a disproven record, or one whose result depends on a repetition): every
// check of an attack position is refuted with the oracle's refutation of
// the corresponding check; at a defense position the oracle's refuting
// escape is played. Results go into the table's records.
#ifndef KIV_CHECKMATE_ORACLE_DISPROVER_H
#define KIV_CHECKMATE_ORACLE_DISPROVER_H

#include "checkmate/dominance_table.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

struct AttackOracle {
  CheckHashRecord* record = nullptr;
  search::MovePathHash path;
};

struct DefenseOracle {
  CheckHashRecord* record = nullptr;
  CheckHashRecord* nextRecord = nullptr;
  search::MovePathHash path;
  Move move = MOVE_INVALID;
};

class OracleDisprover {
  DominanceTable* table;
  state::NumEffectState* state = nullptr;
  hash::HashKey key;
  search::MovePathHash path;
  Player attacker;
  unsigned nodes = 0;
  unsigned nodeLimit = ~0u;

 public:
  explicit OracleDisprover(DominanceTable& t) : table(&t), attacker(t.attacker()) {}
  unsigned nodeCount() const { return nodes; }
  // Past this many nodes, or once the table is full, every node gives up as
  // where the oracle has no answer. A replay of a record against itself at
  // another path walks every path through its subtree, which may be many
  // more than its records.
  void setNodeLimit(unsigned n) { nodeLimit = n; }
  bool outOfBudget() const { return nodes >= nodeLimit || table->full(); }

  template <Player P>
  bool proveNoCheckmate(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p,
                        const AttackOracle& oracle);
  template <Player P>
  bool proveEscape(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p,
                   const DefenseOracle& oracle, Move& best, Move lastMove);
  bool proveNoCheckmate(state::NumEffectState& s, const search::MovePathHash& p, CheckHashRecord* oracle,
                        const search::MovePathHash& oraclePath);
  bool proveEscape(state::NumEffectState& s, const search::MovePathHash& p, CheckHashRecord* oracle,
                   const search::MovePathHash& oraclePath, Move& best, Move lastMove);

  template <Player P>
  void attack(CheckHashRecord* record, const AttackOracle& oracle);
  template <Player P>
  void defense(CheckHashRecord* record, const DefenseOracle& oracle);
  template <Player P>
  static DefenseOracle makeDefenseOracle(const AttackOracle& oracle, const CheckMove& entry);

  // The attack oracle of record at path: the record with the path kept, or
  // moved to the path of its first twin; no record when it is neither
  // disproven nor looping.
  static AttackOracle makeAttackOracle(CheckHashRecord* record, const search::MovePathHash& path);

 private:
  template <Player P>
  CheckHashRecord* enterRoot(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p);
  template <Player P>
  CheckHashRecord* boardLoop(const CheckHashRecord* record) const;
  template <Player Mover, class F>
  void descend(Move m, CheckHashRecord* child, const hash::HashKey& childKey, const search::MovePathHash& childPath,
               F f);
  template <Player P>
  static DefenseOracle completeDefenseOracle(CheckHashRecord* s, const search::MovePathHash& path);
  template <Player P>
  void markNoEscape(CheckHashRecord* record);
};

}  // namespace kiv::checkmate

#endif
