#include "checkmate/checkmate_searcher.h"

#include <gtest/gtest.h>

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

TEST(CheckmateSearcher, RecordBudgetStopsAsUndecided) {
  int stopped = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies < 15) continue;
    state::NumEffectState s(test::fromSfen(p.sfen));
    DominanceTable table(s.turn());
    CheckmateSearcher searcher(s.turn(), table, 100000000, 2000);
    Move best;
    const PDP r = searcher.findCheckmateMove(s, hash::HashKey(s), rootPath(s), 10000000, best);
    if (!searcher.stoppedByRecordLimit()) continue;
    ++stopped;
    EXPECT_FALSE(r.isSolved()) << p.line;
    // The table stays near the budget: one node's expansion past it at most.
    EXPECT_LT(table.recordCount(), 2000u + 1000u) << p.line;
  }
  EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace kiv::checkmate
