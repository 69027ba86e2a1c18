// The proof-number checkmate search of one attacker over a dominance
// table: depth-first with proof and disproof thresholds, repetitions
// handled path by path through twins, dominated repetitions as loops,
// results spread to the records of the same board, and look-alike sibling
// moves solved by replaying a solved sibling's subtree.
#ifndef KIV_CHECKMATE_CHECKMATE_SEARCHER_H
#define KIV_CHECKMATE_CHECKMATE_SEARCHER_H

#include <cstddef>

#include "checkmate/check_move_setup.h"
#include "checkmate/dominance_table.h"
#include "checkmate/oracle_disprover.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

class CheckmateSearcher {
  state::NumEffectState* state = nullptr;
  DominanceTable* table_;
  CheckMoveSetUp setUp;
  hash::HashKey key;
  search::MovePathHash path;
  unsigned nodeCount = 0;
  unsigned nodeLimit = 0;
  unsigned totalNodeCount_ = 0;
  int totalNodeLimit_;
  bool verbose_ = false;
  Player attacker;
  bool outOfMemory_ = false;
  bool outOfBudget_ = false;

 public:
  static constexpr uint32_t ROOT_LIMIT = 0x4000000u;

  // A search stops as undecided when the table reaches its memory limit.
  CheckmateSearcher(Player attacker, DominanceTable& table, int totalNodeLimit);
  CheckmateSearcher(const CheckmateSearcher&) = delete;
  CheckmateSearcher& operator=(const CheckmateSearcher&) = delete;
  ~CheckmateSearcher();

  // The attacker is to move.
  ProofDisproofPair findCheckmateMove(state::NumEffectState& s, const hash::HashKey& k,
                                      const search::MovePathHash& p, unsigned limit, Move& bestMove);
  // The defender is to move and in check after lastMove.
  ProofDisproofPair hasNoEscape(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p,
                                unsigned limit, Move lastMove);

  unsigned totalNodeCount() const { return totalNodeCount_; }
  int totalNodeLimit() const { return totalNodeLimit_; }
  bool verbose() const { return verbose_; }
  void setVerbose(bool v) { verbose_ = v; }
  DominanceTable& table() { return *table_; }
  // The last search stopped because the table reached its memory limit.
  bool stoppedByMemoryLimit() const { return outOfMemory_; }
  // The last search was cut short somewhere by its node budget or by the
  // total node limit, so that a larger limit may end it differently. A
  // search that spent less than its budget everywhere ends the same way
  // with any larger limit.
  bool stoppedByNodeLimit() const { return outOfBudget_; }
  void flushNodeCount() {
    totalNodeCount_ += nodeCount;
    nodeCount = 0;
  }
  bool exceedsLimit(unsigned n) const { return nodeCount + n > nodeLimit || nodeCount > nodeLimit; }

  template <Player P>
  ProofDisproofPair findCheckmateMove(Move& bestMove);
  template <Player P>
  ProofDisproofPair hasNoEscape(Move lastMove);

 private:
  bool outOfMemory() {
    if (table_->full()) outOfMemory_ = true;
    return outOfMemory_;
  }
  // The nodes left of the running search's budget.
  unsigned nodesLeft() const { return nodeLimit > nodeCount ? nodeLimit - nodeCount : 0; }
  // exceedsLimit, remembering that the budget decided.
  bool budgetSpent(unsigned n) {
    if (!exceedsLimit(n)) return false;
    outOfBudget_ = true;
    return true;
  }
  // A replay given what was left of the budget ran out of it.
  void noteReplay(const OracleDisprover& d) {
    if (d.outOfBudget()) outOfBudget_ = true;
  }
  CheckHashRecord* rootOfSearch();
  template <Player P, bool Attack>
  bool nodeStart(CheckHashRecord* parent, CheckHashRecord* record);
  template <Player P>
  void attack(uint32_t proofLimit, uint32_t disproofLimit, CheckHashRecord* parent, CheckHashRecord* record);
  template <Player P>
  void defense(uint32_t proofLimit, uint32_t disproofLimit, CheckHashRecord* parent, CheckHashRecord* record);
  template <Player Mover, class F>
  void withMove(Move m, const hash::HashKey& childKey, const search::MovePathHash& childPath, F f);
  CheckHashRecord* childOf(CheckMove& e, CheckHashRecord* record, hash::HashKey& childKey,
                           search::MovePathHash& childPath);

 public:
  // Sibling replays.
  template <Player P>
  void disproveSiblingDrops(CheckHashRecord* record, CheckMove& solved);
  template <Player P>
  void disproveNonPromotion(CheckHashRecord* record, CheckMove& promoting);
  template <Player P>
  void proveSiblingMoves(CheckHashRecord* record, CheckMove& solved);
  // The oracle of a refuted sibling's child, for the disprover.
  template <Player P>
  static DefenseOracle siblingDefenseOracle(CheckHashRecord* child);
};

}  // namespace kiv::checkmate

#endif
