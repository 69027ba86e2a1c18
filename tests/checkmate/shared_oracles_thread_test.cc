// Four threads add to and look up one oracle store at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "checkmate/shared_oracles.h"
#include "mate_oracle.h"

namespace kiv::checkmate {
namespace {

TEST(SharedOraclesThreads, ConcurrentAddAndFind) {
  const char* sfens[] = {"4k4/9/9/9/9/9/9/9/4K4 b G 1", "8k/9/9/9/9/9/9/9/K8 b S 1",
                         "k8/9/9/9/9/9/9/9/8K b R 1", "9/4k4/9/9/9/9/9/9/4K4 b B 1"};
  SharedOracles oracles(BLACK);
  // Sized once before the threads start, so the record pointers handed to the store stay valid.
  std::vector<CheckHashRecord> records(4 * 64);
  for (CheckHashRecord& r : records) r.proof_pieces_type = 2;
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t uses only records t * 64 to t * 64 + 63. The shift by t puts the threads on
      // different positions at the same i, yet each position gets 16 adds from every thread.
      for (int i = 0; i < 64; ++i) {
        // Each thread keeps its own position: only the store is shared.
        const state::NumEffectState s(test::fromSfen(sfens[(t + i) % 4]));
        CheckHashRecord* r = &records[t * 64 + i];
        oracles.checkmatePool.addProof(s, r, i);
        oracles.checkmatePool.addDisproof(s, r, i);
        oracles.moveTable.store(s, Move(Position(5, 8), Position(4, 8), KING, PTYPE_EMPTY, false, BLACK), r);
        uint16_t c = 0, d = 0, m = 0;
        // The thread has just added a proof for this very position and hand, so each lookup must
        // succeed whatever the others do.
        if (oracles.checkmatePool.findProof(s, PieceStand(BLACK, s), c)) ++found;
        oracles.checkmatePool.findDisproof(s, PieceStand(BLACK, s), d);
        oracles.moveTable.find(s, Move(Position(5, 8), Position(4, 8), KING, PTYPE_EMPTY, false, BLACK),
                               PieceStand(BLACK, s), m);
        (void)oracles.checkmatePool.keyCount();
        (void)oracles.checkmatePool.entryCount();
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(found.load(), 4 * 64);
  // Four positions, each with a proof key and a disproof key.
  EXPECT_EQ(oracles.checkmatePool.keyCount(), 8u);
  // Each key received 64 adds but keeps 17 entries, so 512 adds leave 136.
  EXPECT_EQ(oracles.checkmatePool.entryCount(), 8 * 17);
}

}  // namespace
}  // namespace kiv::checkmate
