// Threads searching through copies of one two-sided handle share its
// tables; the answers and proofs are those of one thread.
#include <gtest/gtest.h>

#include <thread>

#include "checkmate/dual_dfpn.h"
#include "proof_checker.h"

namespace kiv::checkmate {
namespace {

TEST(DfpnThreads, CopiesOfOneHandleAgree) {
  std::vector<state::SimpleState> positions;
  std::vector<bool> expected;
  {
    DualDfpn reference;
    for (const auto& p : test::loadMateProblems()) {
      if (positions.size() >= 10) break;
      if (p.kind == "mate" && p.plies > 9) continue;
      const state::SimpleState s = test::fromSfen(p.sfen);
      state::NumEffectState e(s);
      // The reference handle serves one problem after another, so the cost of this search is taken
      // as the difference from the count before it.
      const int64_t before = reference.searchNodeCount();
      Move best;
      const bool mate = reference.findCheckmateMove(20000, e, hash::HashKey(e), {}, best, MOVE_INVALID);
      // Only answers well inside the budget, so that timing cannot change them.
      if (mate != (p.kind == "mate") || reference.searchNodeCount() - before > 4000) continue;
      positions.push_back(s);
      expected.push_back(mate);
    }
  }
  ASSERT_GE(positions.size(), 6u);
  DualDfpn shared;
  // Each thread writes only its own row. The elements are int because neighbouring vector<bool>
  // bits share storage and could not be written at once; -1 matches neither 0 nor 1, so a slot
  // left unfilled fails the comparison.
  std::vector<std::vector<int>> answers(4, std::vector<int>(positions.size(), -1));
  std::vector<std::thread> threads;
  // The init-capture copies the handle on the main thread, before the new thread starts.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t, copy = DualDfpn(shared)]() mutable {
      for (size_t k = 0; k < positions.size(); ++k) {
        // Staggered starts make the threads work on different positions at the same time: with 10
        // positions they begin at 0, 3, 6 and 9, and the last one wraps to 0 after its first
        // search.
        const size_t i = (k + static_cast<size_t>(t) * 3) % positions.size();
        state::NumEffectState e(positions[i]);
        Move best;
        answers[t][i] = copy.findCheckmateMove(20000, e, hash::HashKey(e), {}, best, MOVE_INVALID);
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(answers[t][i], expected[i] ? 1 : 0) << t << " " << i;
  for (size_t i = 0; i < positions.size(); ++i) {
    if (!expected[i]) continue;
    state::NumEffectState e(positions[i]);
    // No search ran through this handle itself, so the proofs found here were stored through the
    // copies.
    test::ProofChecker checker(shared.sharedTable(e.turn()));
    EXPECT_TRUE(checker.attack(e)) << i << ": " << checker.failure;
  }
}

TEST(DfpnThreads, ConcurrentStoresNeverReplaceAProof) {
  DfpnTable table(BLACK);
  const hash::HashKey base(test::fromSfen("4k4/9/9/9/9/9/9/9/9 b G 1"));
  constexpr int KEYS = 64;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 300; ++round)
        for (int i = 0; i < KEYS; ++i) {
          hash::HashKey k = base;
          // The offsets reach 63 * 0x01010101 = 0x3F3F3F3F without overflow, so the 64 signatures
          // differ.
          k.setSignature(base.signature() + static_cast<uint32_t>(i) * 0x01010101u);
          DfpnTableEntry e(k.blackStand(), PieceStand());
          e.numbers = (t == 0 && round == 0) ? ProofDisproofPair::Checkmate() : ProofDisproofPair(2 + round % 5, 3);
          table.store(k, e);
          const DfpnTableEntry r = table.probe(k, PieceStand());
          // Only thread 0 can expect a proof, having stored all of them in its own round 0; the
          // others cannot tell whether that has happened yet.
          if (t == 0 && round > 0) {
            EXPECT_TRUE(r.numbers.isProven()) << i;
          }
        }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(table.size(), static_cast<uint32_t>(KEYS));
}

// Threads store entries of their own boards at once, so that they reach
// the table's new storage together; every entry is found afterwards.
TEST(DfpnThreads, ConcurrentStoresAsTheTableGrows) {
  constexpr uint32_t PER_THREAD = 15000;
  DfpnTable table(BLACK);
  const auto keyOf = [](uint32_t n) {
    hash::HashKey k;
    // An odd multiplier is one-to-one modulo 2^32, so different n give different signatures.
    k.setSignature(n * 2654435761u);
    k.setWord(2, n);
    return k;
  };
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (uint32_t i = 0; i < PER_THREAD; ++i) {
        // Thread t owns the numbers with n % 4 == t, so no key is stored twice.
        const hash::HashKey k = keyOf(i * 4 + t);
        DfpnTableEntry e(k.blackStand(), PieceStand());
        e.numbers = ProofDisproofPair(2 + i % 9, 2 + t);
        table.store(k, e);
        // The neighbour may not have stored this key yet, so the result is ignored; the probe just
        // reads during the stores.
        if (i % 16 == 0) (void)table.probe(keyOf(i * 4 + (t + 1) % 4), PieceStand());
      }
    });
  for (auto& th : threads) th.join();
  ASSERT_EQ(table.size(), 4 * PER_THREAD);
  // Numbers are rebuilt from n: 41 was stored by thread 1 at i = 10, giving (2 + 10 % 9, 2 + 1) =
  // (3, 3).
  for (uint32_t n = 0; n < 4 * PER_THREAD; ++n)
    ASSERT_EQ(table.probe(keyOf(n), PieceStand()).numbers, ProofDisproofPair(2 + (n / 4) % 9, 2 + n % 4)) << n;
}

}  // namespace
}  // namespace kiv::checkmate
