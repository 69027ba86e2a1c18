// The two-sided df-pn handle through which the searches, players and views
// ask for checkmates and escapes with either side attacking. Copies share
// the two df-pn tables (one per attacker) and the node counters; each copy
// has its own searchers and small quick tables, created on first use.
#ifndef KIV_CHECKMATE_DUAL_DFPN_H
#define KIV_CHECKMATE_DUAL_DFPN_H

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "checkmate/dfpn.h"
#include "checkmate/dfpn_table.h"
#include "checkmate/oracle_map.h"
#include "container/move_stack.h"
#include "hash/hash_key.h"
#include "misc/spin_lock.h"
#include "hash/move_path_hash.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

class DualDfpn {
 public:
  static constexpr uint64_t UNLIMITED = ~uint64_t(0);
  // Quick runs are for budgets up to this many nodes.
  static constexpr int QUICK_LIMIT = 79;
  // A quick table is cleared before a run once it holds more entries.
  static constexpr uint32_t QUICK_TABLE_ENTRIES = 39999;

  // totalLimit caps the nodes that all searches through this handle and
  // its copies spend together; -1 (all bits) for no cap. Once it is spent
  // the searches only look up what the tables already know.
  explicit DualDfpn(uint64_t totalLimit = UNLIMITED);
  DualDfpn(const DualDfpn& other);
  DualDfpn& operator=(const DualDfpn&) = delete;
  ~DualDfpn();

  // P attacks and is to move; true on a proof, best then holds the mating
  // check.
  template <Player P>
  bool findCheckmateMove(int limit, const state::NumEffectState& state, const hash::HashKey& key,
                         search::MovePathHash path, Move& best, Move lastMove);
  bool findCheckmateMove(int limit, const state::NumEffectState& state, const hash::HashKey& key,
                         search::MovePathHash path, Move& best, Move lastMove);
  // P attacks; alt(P), to move, has no escape.
  template <Player P>
  bool hasNoEscape(int limit, const state::NumEffectState& state, const hash::HashKey& key,
                   search::MovePathHash path, Move lastMove);
  bool hasNoEscape(int limit, const state::NumEffectState& state, const hash::HashKey& key,
                   search::MovePathHash path, Move lastMove);

  int64_t searchNodeCount() const { return shared->mainNodes.load(std::memory_order_relaxed); }
  int64_t nodeCountWithOracles() const {
    return shared->mainNodes.load(std::memory_order_relaxed) + shared->oracleNodes.load(std::memory_order_relaxed);
  }
  uint64_t totalLimit() const { return shared->totalLimit; }

  // The stop every run of this handle and its copies polls (none when
  // null); it must outlive the runs made while it is set.
  void setStop(const DfpnStop* stop) { shared->stop.store(stop, std::memory_order_relaxed); }
  const DfpnStop* stop() const { return shared->stop.load(std::memory_order_relaxed); }

  void enablePlayerFlags(Player player);
  void copyPlayerFlags();

  // The run of consecutive checks that `player` has given up to the
  // current position: history holds the keys of the game's positions
  // (oldest first, the current one last), moves the moves played, checks
  // the length of the run. Those earlier positions become repetitions the
  // player may not force.
  void registerGameHistory(const std::vector<hash::HashKey>& history, int checks, const MoveStack& moves,
                           const state::NumEffectState& state, Player player);
  int pathDistance(Player player, const hash::HashKey& key) const;

  // The keys of the pieces around `defender`'s king: the 5-by-3 block
  // (wide) and the 3-by-3 block (narrow), shifted inward at the edges.
  using AreaKey = OracleMap::Key;
  static AreaKey kingAreaKey(const state::NumEffectState& state, Player defender, bool wide);
  // Oracles filed under a key (0 to 2) for attacker P.
  int oracleCount(Player attacker, const AreaKey& key) const;
  size_t oracleKeys(Player attacker) const;

  // Empties the shared tables and the oracles (a long-lived handle does
  // this for each new position it is asked about).
  void clear();
  DfpnTable& sharedTable(Player attacker) { return shared->tables[playerToIndex(attacker)]; }
  // Allocated searcher work areas of this copy (0 to 4).
  int workAreas() const;

 private:
  using OracleList = OracleMap::List;
  struct Shared {
    DfpnTable tables[2]{DfpnTable(BLACK), DfpnTable(WHITE)};
    OracleMap oracles[2];
    std::atomic<int64_t> mainNodes{0};
    std::atomic<int64_t> oracleNodes{0};
    std::atomic<bool> playerFlags[2]{true, true};
    std::atomic<const DfpnStop*> stop{nullptr};
    uint64_t totalLimit;
    explicit Shared(uint64_t limit) : totalLimit(limit) {}
  };
  struct PerCopy {
    std::unique_ptr<Dfpn> main[2];
    std::unique_ptr<Dfpn> quick[2];
    std::unique_ptr<DfpnTable> quickTables[2];
  };
  std::shared_ptr<Shared> shared;
  std::unique_ptr<PerCopy> perCopy;

  template <Player P>
  void recordOracle(const state::NumEffectState& state, const hash::HashKey& key, PieceStand proofPieces);
  Dfpn& mainSearcher(Player attacker);
  Dfpn& quickSearcher(Player attacker);
  // The node limit of one run: the caller's, within what is left of the
  // total; 0 (look-ups only) once the stop has been seen.
  uint64_t runLimit(int limit) const;
  void addMainNodes(uint64_t n) { shared->mainNodes.fetch_add(static_cast<int64_t>(n), std::memory_order_relaxed); }
};

}  // namespace kiv::checkmate

#endif
