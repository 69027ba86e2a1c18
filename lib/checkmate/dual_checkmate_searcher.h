// What the checkmate view asks: "Checkmate" or not for the side to move,
// or whether the side to move, in check, has no escape. Each attacker has
// a main table kept across requests, a scratch sub table for small
// requests, an oracle prover and disprover on the main table and the
// shared oracles of its proofs and refutations, tried before any search.
#ifndef KIV_CHECKMATE_DUAL_CHECKMATE_SEARCHER_H
#define KIV_CHECKMATE_DUAL_CHECKMATE_SEARCHER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "checkmate/checkmate_searcher.h"
#include "checkmate/oracle_disprover.h"
#include "checkmate/oracle_prover.h"
#include "checkmate/shared_oracles.h"

namespace kiv::checkmate {

class DualCheckmateSearcher {
 public:
  // The searchers hold pointers into their own tables, so a side is never
  // copied; threads that want to share oracles share the SharedOracles.
  struct SideSearcher {
    DominanceTable mainTable;
    CheckmateSearcher mainSearcher;
    DominanceTable subTable;
    CheckmateSearcher subSearcher;
    OracleProver prover;
    OracleDisprover disprover;
    int clearCount = 0;
    std::shared_ptr<SharedOracles> oracles;
    // The searcher that ran the last request's proof-number search, if any.
    const CheckmateSearcher* lastSearch = nullptr;

    // memoryLimit: of each of the two tables.
    SideSearcher(Player attacker, int totalNodeLimit, size_t memoryLimit,
                 std::shared_ptr<SharedOracles> shared = nullptr);
    SideSearcher(const SideSearcher&) = delete;
    SideSearcher& operator=(const SideSearcher&) = delete;
  };

  unsigned lightProverNodes = 0;
  unsigned oracleProven = 0, oracleUnknown = 0, oracleDisproven = 0;
  unsigned searchProven = 0, searchUnknown = 0, searchDisproven = 0;

  static constexpr int DEFAULT_TOTAL_NODE_LIMIT = 20000000;
  // The total limit for a repeated request: doubled, stopping at the
  // largest int.
  static int doubledNodeLimit(int limit) { return limit > INT32_MAX / 2 ? INT32_MAX : limit * 2; }

  explicit DualCheckmateSearcher(int totalNodeLimit = DEFAULT_TOTAL_NODE_LIMIT,
                                 size_t memoryLimit = DominanceTable::defaultMemoryLimit());
  // A searcher of its own whose sides share the oracle stores of `other`.
  DualCheckmateSearcher(const DualCheckmateSearcher& other, int totalNodeLimit);
  DualCheckmateSearcher& operator=(const DualCheckmateSearcher&) = delete;
  ~DualCheckmateSearcher();

  // The side to move attacks. cursor: proof oracles, last-move oracle,
  // disproof oracles; all 0 on a first request for the position.
  bool findCheckmateMove(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                         const search::MovePathHash& path, Move& bestMove, int16_t cursor[3],
                         Move lastMove = MOVE_INVALID);
  bool findCheckmateMove(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                         const search::MovePathHash& path, Move& bestMove, Move lastMove = MOVE_INVALID);
  // The side to move is in check after lastMove.
  bool hasNoEscape(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                   const search::MovePathHash& path, Move lastMove);
  bool testLastMoveOracle(state::NumEffectState& state, const hash::HashKey& key, const search::MovePathHash& path,
                          Move& bestMove, Move lastMove, int16_t& cursor);

  SideSearcher& side(Player attacker) { return attacker == BLACK ? black : white; }
  const SideSearcher& side(Player attacker) const { return attacker == BLACK ? black : white; }
  DominanceTable& mainTable(Player attacker) { return side(attacker).mainTable; }
  CheckmateSearcher& mainSearcher(Player attacker) { return side(attacker).mainSearcher; }
  SharedOracles& oracles(Player attacker) { return *side(attacker).oracles; }
  void setVerbose(bool v) {
    black.mainSearcher.setVerbose(v);
    white.mainSearcher.setVerbose(v);
  }
  unsigned totalNodeCount() const;
  unsigned allNodeCount() const;
  // Whether the search of the attacker's last request was cut short by its
  // node limit or the total node limit (a larger limit may end it
  // otherwise), or stopped by a table's memory limit. Both false when the
  // request was answered without a search.
  bool stoppedByNodeLimit(Player attacker) const;
  bool stoppedByMemoryLimit(Player attacker) const;

  // The positions of the game before the current one (keys in game order
  // for the attacker, and the moves played) become loops in the
  // attacker's main table.
  void markHistory(const std::vector<hash::HashKey>& attackerKeys, const std::vector<Move>& moves,
                   const state::NumEffectState& state, Player attacker);

 private:
  SideSearcher black;
  SideSearcher white;

  template <Player P>
  bool findCheckmateMove(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                         const search::MovePathHash& path, Move& bestMove, int16_t cursor[3], Move lastMove);
  template <Player P>
  bool hasNoEscape(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                   const search::MovePathHash& path, Move lastMove);
  template <Player P>
  bool tryLastMoveOracle(int nodeLimit, state::NumEffectState& state, const hash::HashKey& key,
                         const search::MovePathHash& path, Move& bestMove, Move lastMove, int16_t& cursor);
};

}  // namespace kiv::checkmate

#endif
