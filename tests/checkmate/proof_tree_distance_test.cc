#include "checkmate/proof_tree_distance.h"

#include <gtest/gtest.h>

#include "checkmate/dfpn.h"
#include "checkmate/dual_checkmate_searcher.h"
#include "mate_oracle.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;

int shortest(state::NumEffectState& s, int upTo) {
  for (int k = 1; k <= upTo; k += 2)
    if (test::bruteMates(s, k)) return k;
  return 0;
}

TEST(ProofTreeDistance, Rules) {
  CheckMovePool pool;
  CheckHashRecord a, d, a2, leafD, cyc;
  EXPECT_EQ(ProofTreeDistance::distance(nullptr, nullptr, true), 1);
  ProofTreeDistance* m = ProofTreeDistance::create();
  // Empty attack list: 0; a defense without children: 0.
  EXPECT_EQ(ProofTreeDistance::attackDistance(m, &a2), 0);
  EXPECT_EQ(ProofTreeDistance::defenseDistance(m, &leafD), 0);
  ProofTreeDistance::destroy(m);
  // A -> D -> A cycle first, then a real line A -> leaf.
  a.moves.assign(2, pool);
  a.moves[0].record = &d;
  a.moves[1].record = &leafD;
  d.pdp = leafD.pdp = PDP::Checkmate();
  d.moves.assign(1, pool);
  d.moves[0].record = &a;
  m = ProofTreeDistance::create();
  EXPECT_EQ(ProofTreeDistance::attackDistance(m, &a), 1);
  ProofTreeDistance::destroy(m);
  // A best move without a child is a mate in one.
  a.moves.setSingle(CheckMove(), pool);
  a.bestMove = a.moves.begin();
  a.bestMove->record = nullptr;
  m = ProofTreeDistance::create();
  EXPECT_EQ(ProofTreeDistance::attackDistance(m, &a), 1);
  // The defense takes the longest child plus one.
  CheckHashRecord def;
  def.moves.assign(2, pool);
  def.moves[0].record = &a;   // 1
  def.moves[1].record = &a2;  // 0
  EXPECT_EQ(ProofTreeDistance::defenseDistance(m, &def), 2);
  ProofTreeDistance::destroy(m);
  // Measured on the moves of the record whose result was adopted.
  CheckHashRecord adopted;
  adopted.final_by_dominance = &def;
  m = ProofTreeDistance::create();
  EXPECT_EQ(ProofTreeDistance::defenseDistance(m, &adopted), 2);
  ProofTreeDistance::destroy(m);
}

TEST(ProofTreeDistance, ProvenProblemsNeverShorterThanAMate) {
  int checked = 0, exact = 0, dfpnMeasured = 0;
  for (const auto& p : test::loadMateProblems()) {
    if (p.kind != "mate" || p.plies > 5) continue;
    state::NumEffectState s(test::fromSfen(p.sfen));
    const hash::HashKey key(s);
    DualCheckmateSearcher dual;
    Move best;
    if (!dual.findCheckmateMove(100000, s, key, {s.turn() == WHITE ? 1u : 0u, 0}, best)) continue;
    const CheckHashRecord* root = dual.mainTable(s.turn()).find(key);
    ProofTreeDistance* m = ProofTreeDistance::create();
    const int d = ProofTreeDistance::attackDistance(m, root);
    ProofTreeDistance::destroy(m);
    const int brute = shortest(s, 5);
    ASSERT_GT(d, 0) << p.line;
    EXPECT_EQ(d % 2, 1) << p.line;
    EXPECT_GE(d, brute) << p.line;
    // The proof's first move forces the mate within the distance.
    if (d <= 5) {
      EXPECT_TRUE(test::bruteMoveMates(s, root->bestMove->move, d)) << p.line << " " << d;
    }
    exact += d == brute;
    ++checked;
    // df-pn's table gives a distance by the same rule.
    DfpnTable table(s.turn());
    Dfpn dfpn;
    dfpn.table = &table;
    Move dm;
    if (dfpn.findCheckmateMove(s, key, {}, 100000, dm, MOVE_INVALID).isProven()) {
      DfpnProofDistance walk(&table);
      const int dd = walk.analyze(key, s, true);
      // -1 where the table keeps only the first move of a probe's mate.
      if (dd >= 0) {
        EXPECT_GE(dd, brute) << p.line;
        EXPECT_EQ(dd % 2, 1) << p.line;
        if (dd <= 5) {
          EXPECT_TRUE(test::bruteMoveMates(s, dm, dd)) << p.line;
        }
        ++dfpnMeasured;
      }
    }
  }
  EXPECT_GE(checked, 30);
  EXPECT_GE(exact, checked * 3 / 4);
  EXPECT_GE(dfpnMeasured, 10);
}

}  // namespace
}  // namespace kiv::checkmate
