/*
 * Runs several threads at once against the structures a parallel search shares: the hash table,
 * the killer and reply tables, the node counter with its timer, and a record read by move
 * generators. Each test starts its threads, joins them and asserts only afterwards on the main
 * thread. Since the interleaving differs from run to run, the assertions are ones that hold in
 * whatever order the threads ran: sums that balance, pointers that agree, moves that come from a
 * known set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <cstdlib>

#include "move_generator/legal_moves.h"
#include "search/count_recorder.h"
#include "search/move_generator.h"
#include "search/search_state2.h"
#include "checkmate/dual_dfpn.h"
#include "search/killer_moves.h"
#include "search/search_timer.h"
#include "search/simple_hash_table.h"
#include "record/usi.h"
#include "state/num_effect_state.h"

namespace kiv::search {
namespace {

constexpr int THREADS = 4;

// The multiplier is odd, so the product modulo 2^32 differs for different n, and so does the word
// set to n itself.
hash::HashKey key(uint32_t n) {
  hash::HashKey k;
  k.setSignature(n * 2654435761u);
  k.setWord(2, n);
  return k;
}

// Threads allocate overlapping keys of a table that fills up, store bounds
// and add node counts; every key ends with one record, and every record's
// count is the sum of what the threads added.
TEST(SimpleHashTableThreads, AllocateAndStore) {
  // 600 keys compete for 16 * 30 = 480 records, so some allocations must be refused.
  constexpr uint32_t KEYS = 600;
  SimpleHashTable table(16 * 30);
  std::atomic<int> refused{0};
  std::vector<std::vector<SimpleHashRecord*>> seen(THREADS, std::vector<SimpleHashRecord*>(KEYS));
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (uint32_t n = 0; n < KEYS; ++n) {
          // 7 shares no factor with 600, so a round visits each key once, and t shifts the
          // starting point. Key 7 comes up at n = 1 in thread 0 and at n = 68 in thread 1 (476 +
          // 131 = 607), so the two store different bounds in the same record.
          const uint32_t k = (n * 7 + t * 131) % KEYS;
          try {
            SimpleHashRecord* r = table.allocate(key(k));
            // Each thread writes only its own row, so no lock is needed; a key refused in every
            // round stays null.
            seen[t][k] = r;
            r->addNodeCount(1);
            r->setLowerBound(BLACK, n % 8, MoveLogProb(Move::makeDirect(0x100u + k), 100), static_cast<int>(n));
            r->setUpperBound(BLACK, n % 5, MoveLogProb(), static_cast<int>(n) + 50);
            r->qrecord.setLowerBound(n % 3, static_cast<int>(n), Move::makeDirect(0x200u + (n % 6)));
            (void)r->bestMove();
            (void)table.size();
          } catch (const container::TableFull&) {
            // Relaxed order is enough because the total is read only after the joins.
            refused.fetch_add(1, std::memory_order_relaxed);
          }
        }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(table.size(), 16u * 30u);
  EXPECT_EQ(table.tableFull(), static_cast<uint64_t>(refused.load()));
  uint64_t counted = 0;
  for (uint32_t k = 0; k < KEYS; ++k) {
    SimpleHashRecord* r = table.find(key(k));
    for (int t = 0; t < THREADS; ++t)
      if (seen[t][k]) {
        EXPECT_EQ(seen[t][k], r);
      }
    if (r) {
      counted += r->nodeCount;
      EXPECT_GE(r->qrecord.moves.size(), 1u);
    }
  }
  // Each of the 4 * 3 * 600 = 7200 attempts either adds one node to a record or is counted as
  // refused.
  EXPECT_EQ(counted + static_cast<uint64_t>(refused.load()), uint64_t(THREADS) * 3 * KEYS);
}

// Writers remember replies while readers take them out; every move read is
// one that was written.
TEST(KillerTablesThreads, RememberWhileReading) {
  auto shared = std::make_unique<SearchState2Shared>();
  const state::NumEffectState s;
  const Move last = Move(Position(3, 3), Position(3, 4), PAWN, PTYPE_EMPTY, false, WHITE);
  const Move replies[2] = {Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK),
                           Move(Position(2, 7), Position(2, 6), PAWN, PTYPE_EMPTY, false, BLACK)};
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (t % 2 == 0) {
          shared->replies.slot(last).remember(replies[(i + t) % 2]);
          shared->killers[i % 64].remember(replies[i % 2]);
        } else {
          MoveVector out;
          shared->replies.getMoves(s, last, out);
          for (Move m : out) bad = bad || !(m == replies[0] || m == replies[1]);
          // A reader may get here before a writer has filled this slot, so MOVE_INVALID is
          // accepted too.
          const Move k = shared->killers[i % 64].first;
          bad = bad || !(k == MOVE_INVALID || k == replies[0] || k == replies[1]);
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_FALSE(bad.load());
}

// Threads share one recorder and one timer block: the counts add up and a
// stop from one thread ends the others' tests.
TEST(SearchTimerThreads, SharedCountsAndStop) {
  CountRecorder recorder;
  SearchTimer timer;
  timer.startSearch();
  // Left alone, the threads would add 4 * 1000 nodes, twice this limit of 2000, so the stop must
  // come while some thread is still counting.
  timer.setNodeLimit(THREADS * 500);
  std::atomic<int> stopped{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, copy = SearchTimer(timer)]() mutable {
      try {
        for (int i = 0; i < 1000; ++i) {
          recorder.addNodeCount();
          recorder.addQuiescenceCount(2);
          if (recorder.allNodeCount() >= copy.nextNodeCount()) copy.testNodeCount(recorder.allNodeCount());
        }
      } catch (const misc::NoMoreTime&) {
        stopped.fetch_add(1);
      }
    });
  for (auto& th : threads) th.join();
  // Holds despite the early exits, because both counts are added before the test that may throw.
  EXPECT_EQ(recorder.nodeCount() * 2, recorder.quiescenceCount());
  EXPECT_GT(stopped.load(), 0);
  EXPECT_TRUE(timer.stopping());
}

// Generators of several threads share the rating model and one record whose
// threat move another thread keeps changing.
TEST(MoveGeneratorThreads, SharedRecordAndRatingModel) {
  // Set before the threads start, since changing the environment while another thread reads it is
  // a data race.
  setenv("KAVREL_HOME", KIV_DATA_HOME, 1);
  state::NumEffectState root;
  for (const char* m : {"7g7f", "3c3d", "8h2b+", "3a2b"}) root.makeMove(record::usi::strToMove(m, root));
  state::NumEffectState passed(root);
  // BLACK is to move after the four moves, so the pass makes the listed threats WHITE's moves.
  passed.makeMovePass();
  MoveVector threats;
  move_generator::listLegalMoves(passed, threats);
  SimpleHashRecord record;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (size_t i = 0; !done.load(); ++i) record.qrecord.threatmate.setThreatmate(BLACK, threats[i % threats.size()]);
  });
  std::vector<std::thread> readers;
  std::atomic<int> produced{0};
  checkmate::DualDfpn dfpn;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      MoveGenerator::initOnce();
      SearchState2 s(root, dfpn);
      MoveGenerator g;
      for (int node = 0; node < 2; ++node) {
        g.init(1000, &record, s.state, PieceMask(), PieceMask(), 4, false, MOVE_INVALID, false);
        LogProbVector out;
        g.generateAll(BLACK, s, out);
        produced.fetch_add(static_cast<int>(out.size()));
      }
    });
  for (auto& th : readers) th.join();
  // Set only after the readers have finished, so the record keeps changing while they generate;
  // the writer loops until it sees this.
  done = true;
  writer.join();
  EXPECT_GT(produced.load(), 0);
}

}  // namespace
}  // namespace kiv::search
