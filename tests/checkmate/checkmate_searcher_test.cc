#include "checkmate/checkmate_searcher.h"

#include <gtest/gtest.h>

#include "checkmate/dual_checkmate_searcher.h"
#include "record_proof_checker.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;

const std::vector<test::MateProblem>& problems() {
  static const std::vector<test::MateProblem> p = test::loadMateProblems();
  return p;
}

search::MovePathHash rootPath(const state::NumEffectState& s) { return {s.turn() == WHITE ? 1u : 0u, 0}; }

TEST(CheckmateSearcher, ProblemSetProofsAreCheckedAndNonMatesNeverProven) {
  int proven = 0, mates = 0;
  for (const auto& p : problems()) {
    state::NumEffectState s(test::fromSfen(p.sfen));
    const state::NumEffectState before(s);
    DominanceTable table(s.turn());
    CheckmateSearcher searcher(s.turn(), table, 1000000);
    Move best;
    const PDP r = searcher.findCheckmateMove(s, hash::HashKey(s), rootPath(s), 200000, best);
    EXPECT_TRUE(s == before) << p.line;
    table.confirmNoVisitedRecords();
    if (p.kind != "mate") {
      EXPECT_FALSE(r.isProven()) << p.line << " " << p.kind;
      continue;
    }
    ++mates;
    if (!r.isProven()) continue;
    ++proven;
    test::RecordProofChecker checker(table);
    EXPECT_TRUE(checker.attack(s)) << p.line << " " << checker.failure;
    // Asked again, the solved root answers without a node.
    Move again;
    EXPECT_EQ(searcher.findCheckmateMove(s, hash::HashKey(s), rootPath(s), 10, again), r);
    EXPECT_EQ(again, best);
  }
  std::cerr << "proven " << proven << " of " << mates << "\n";
  EXPECT_GE(proven, mates * 2 / 3);
}

TEST(CheckmateSearcher, PawnDropMateAndBudgets) {
  // P*5b leaves no escape, but a pawn-drop mate does not count.
  state::NumEffectState s(test::fromSfen("3rkr3/9/4G4/9/9/9/9/9/4K4 b P 1"));
  const Move drop(Position(5, 2), PAWN, BLACK);
  s.makeMove(drop);
  DominanceTable table(BLACK);
  CheckmateSearcher searcher(BLACK, table, 100000);
  EXPECT_EQ(searcher.hasNoEscape(s, hash::HashKey(s), rootPath(s), 1000, drop), PDP::PawnCheckmate());
  // A spent lifetime budget answers (1, 1) for an unsolved root.
  const auto& hard = problems()[0];
  state::NumEffectState h(test::fromSfen(hard.sfen));
  DominanceTable t2(h.turn());
  CheckmateSearcher tiny(h.turn(), t2, 10);
  Move best;
  for (int i = 0; i < 50 && tiny.totalNodeCount() <= 10; ++i)
    tiny.findCheckmateMove(h, hash::HashKey(h), rootPath(h), 1000, best);
  EXPECT_LT(tiny.totalNodeCount(), 40u);
  EXPECT_EQ(tiny.findCheckmateMove(h, hash::HashKey(h), rootPath(h), 1000, best), PDP(1, 1));
}

// The root record outlives clear(), but its move list lived in the cleared
// pool: the next search must not write through it.
TEST(CheckmateSearcher, SearchesAgainAfterTheTableIsCleared) {
  state::NumEffectState s(test::fromSfen("4k4/9/4G4/9/9/9/9/9/4K4 b G 1"));
  const Move drop(Position(5, 2), GOLD, BLACK);
  s.makeMove(drop);
  DominanceTable table(BLACK);
  CheckmateSearcher searcher(BLACK, table, 100000);
  EXPECT_EQ(searcher.hasNoEscape(s, hash::HashKey(s), rootPath(s), 1000, drop), PDP::NoEscape());
  EXPECT_FALSE(table.rootRecord()->moves.empty());
  table.clear();
  EXPECT_TRUE(table.rootRecord()->moves.empty());
  EXPECT_EQ(table.rootRecord()->bestMove, nullptr);
  EXPECT_EQ(searcher.hasNoEscape(s, hash::HashKey(s), rootPath(s), 1000, drop), PDP::NoEscape());
  EXPECT_EQ(table.rootRecord()->moves.size(), 1u);
  EXPECT_EQ(table.rootRecord()->bestMove->move, drop);
}

TEST(CheckmateSearcher, MemoryLimitStopsAsUndecided) {
  constexpr size_t limit = 800000;
  int stopped = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies < 15) continue;
    state::NumEffectState s(test::fromSfen(p.sfen));
    DominanceTable table(s.turn());
    table.setMemoryLimit(limit);
    CheckmateSearcher searcher(s.turn(), table, 100000000);
    Move best;
    const PDP r = searcher.findCheckmateMove(s, hash::HashKey(s), rootPath(s), 10000000, best);
    if (!searcher.stoppedByMemoryLimit()) continue;
    ++stopped;
    EXPECT_FALSE(r.isSolved()) << p.line;
    // The table stays near the limit: one node's expansion past it at most.
    EXPECT_LT(table.memoryInUse(), limit + limit / 2) << p.line;
  }
  EXPECT_GT(stopped, 0);
}

// The table's measure counts what the search grows: at least the objects
// themselves of every record, twin, path entry and pool entry.
TEST(CheckmateSearcher, MemoryInUseCountsRecordsTwinsPathsAndMoves) {
  state::NumEffectState s(test::fromSfen("8k/9/9/9/5+R3/9/9/5K3/9 b P 1"));
  DominanceTable table(BLACK);
  const size_t empty = table.memoryInUse();
  CheckmateSearcher searcher(BLACK, table, 100000000);
  Move best;
  searcher.findCheckmateMove(s, hash::HashKey(s), rootPath(s), 30000, best);
  uint64_t records = 0, twins = 0, moves = 0;
  table.forEachRecord([&](CheckHashRecord& x) {
    ++records;
    twins += x.twinCount;
    moves += x.moves.size();
  });
  EXPECT_EQ(records, table.recordCount());
  EXPECT_EQ(twins, table.twinCount());
  EXPECT_GT(twins, 0u);
  EXPECT_GT(table.twinTable().entryCount(), 0u);
  EXPECT_GE(table.memoryInUse(), empty + records * sizeof(CheckHashRecord) + twins * sizeof(PathTwin) +
                                     table.twinTable().entryCount() * sizeof(TwinEntry) + moves * sizeof(CheckMove));
  table.clear();
  EXPECT_EQ(table.twinCount(), 0u);
  EXPECT_EQ(table.memoryInUse(), empty);
}

// With little memory the search on a position without a mate stops with
// its answer so far, unknown, whatever its node budget, and so does the
// checkmate view's searcher; nothing is thrown.
TEST(CheckmateSearcher, ShortOfMemoryTheSearchStopsUnknown) {
  state::NumEffectState s(test::fromSfen("8k/9/9/9/5+R3/9/9/5K3/9 b P 1"));
  const state::NumEffectState before(s);
  constexpr size_t limit = 2 << 20;
  DominanceTable table(BLACK);
  table.setMemoryLimit(limit);
  CheckmateSearcher searcher(BLACK, table, 100000000);
  Move best;
  const PDP r = searcher.findCheckmateMove(s, hash::HashKey(s), rootPath(s), 50000000, best);
  EXPECT_FALSE(r.isSolved());
  EXPECT_TRUE(searcher.stoppedByMemoryLimit());
  EXPECT_LT(searcher.totalNodeCount(), 1000000u);
  EXPECT_LT(table.memoryInUse(), limit + limit / 2);
  EXPECT_TRUE(s == before);
  table.confirmNoVisitedRecords();

  DualCheckmateSearcher dual(100000000, limit);
  EXPECT_FALSE(dual.findCheckmateMove(50000000, s, hash::HashKey(s), rootPath(s), best));
  EXPECT_LT(dual.allNodeCount(), 1000000u);
  EXPECT_LT(dual.mainTable(BLACK).memoryInUse(), limit + limit / 2);
  EXPECT_TRUE(s == before);
}

// The rook chases the lone king over the board and never mates: positions
// come back on ever new paths, so loop entries (twins and marked paths)
// pile up, about one for a node of the search or of a twin replay. Replays
// are charged a quarter of their nodes, so five entries per node of the
// budget is a generous bound; a replay that walks millions of paths for
// nothing breaks it.
TEST(CheckmateSearcher, LoopEntriesGrowInStepWithTheNodes) {
  state::NumEffectState s(test::fromSfen("8k/9/9/9/5+R3/9/9/5K3/9 b P 1"));
  for (const unsigned budget : {20000u, 100000u}) {
    DominanceTable table(BLACK);
    CheckmateSearcher searcher(BLACK, table, 100000000);
    Move best;
    const PDP r = searcher.findCheckmateMove(s, hash::HashKey(s), rootPath(s), budget, best);
    EXPECT_FALSE(r.isProven()) << budget;
    uint64_t twins = 0;
    table.forEachRecord([&](CheckHashRecord& x) { twins += x.twinCount; });
    EXPECT_LE(searcher.totalNodeCount(), budget + budget / 10) << budget;
    EXPECT_LE(table.twinTable().entryCount() + twins, 5 * uint64_t(budget)) << budget;
  }
}

}  // namespace
}  // namespace kiv::checkmate
