#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search_state2.h"
#include "search/search_test_util.h"
#include "search/simple_hash_table.h"

namespace kiv::search {
namespace {

// A key of sub-table `sub`; n tells keys of one sub-table apart.
hash::HashKey key(int sub, uint32_t n) {
  hash::HashKey k;
  k.setSignature((static_cast<uint32_t>(sub) << 24) | n);
  k.setWord(1, n * 7919u);
  return k;
}

// Below 16 records not one of the 16 sub-tables has room for a record: such
// a table holds nothing, as one of capacity 0, and refuses nothing.
TEST(SimpleHashTable, CapacityBelowSixteenHoldsNothing) {
  for (uint32_t capacity : {0u, 1u, 15u}) {
    SCOPED_TRACE(capacity);
    SimpleHashTable t(capacity);
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.allocate(key(3, 1)), nullptr);
    EXPECT_EQ(t.allocate(key(9, 1)), nullptr);
    EXPECT_EQ(t.findOrAllocate(key(0, 1), 1000), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.cacheHit(), 0u);
    EXPECT_EQ(t.tableFull(), 0u);
    EXPECT_EQ(t.capacity(), capacity);
  }
  try {
    SimpleHashTable t(16);
    ASSERT_NE(t.allocate(key(0, 1)), nullptr);
    t.allocate(key(0, 2));
    FAIL();
  } catch (const container::TableFull& e) {
    EXPECT_STREQ(e.what(), "table full");
  }
}

// A table told to refuse quietly answers a new key of a full sub-table with
// no record, as a table of capacity 0, counting the refusal and writing
// nothing; told no more, it throws again.
TEST(SimpleHashTable, QuietWhenFullRefusesWithoutThrowing) {
  for (uint32_t capacity : {32u, 160000u}) {
    SCOPED_TRACE(capacity);
    SimpleHashTable t(capacity);
    const uint32_t share = capacity / 16;
    for (uint32_t n = 0; n < share; ++n) ASSERT_NE(t.allocate(key(2, n)), nullptr);
    SimpleHashRecord* kept = t.find(key(2, 0));
    t.setQuietWhenFull(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.allocate(key(2, share)), nullptr);
    EXPECT_EQ(t.findOrAllocate(key(2, share + 1), 1000), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.tableFull(), 2u);
    EXPECT_EQ(t.allocate(key(2, 0)), kept);
    EXPECT_NE(t.allocate(key(4, 1)), nullptr);
    t.setQuietWhenFull(false);
    testing::internal::CaptureStderr();
    EXPECT_THROW(t.allocate(key(2, share)), container::TableFull);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.tableFull(), 3u);
  }
}

TEST(SimpleHashTable, EachSubTableTakesItsShare) {
  SimpleHashTable t(32);
  SimpleHashRecord* a = t.allocate(key(5, 1));
  SimpleHashRecord* b = t.allocate(key(5, 2));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(t.cacheHit(), 0u);
  EXPECT_THROW(t.allocate(key(5, 3)), container::TableFull);
  EXPECT_NE(t.allocate(key(6, 3)), nullptr);
  EXPECT_EQ(t.allocate(key(5, 1)), a);
  EXPECT_EQ(t.find(key(5, 2)), b);
  EXPECT_EQ(t.find(key(5, 3)), nullptr);
  EXPECT_EQ(t.cacheHit(), 2u);
  EXPECT_EQ(t.tableFull(), 1u);
  EXPECT_EQ(t.size(), 3u);
  t.clear();
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.cacheHit(), 0u);
  EXPECT_EQ(t.tableFull(), 0u);
  EXPECT_EQ(t.capacity(), 32u);
  EXPECT_NE(t.allocate(key(5, 3)), nullptr);
  EXPECT_EQ(SimpleHashTable::subTableIndex(key(11, 4)), 11);
}

TEST(SimpleHashTable, LargeTableWritesTheFullLine) {
  SimpleHashTable t(160000);
  for (uint32_t n = 0; n < 10000; ++n) t.allocate(key(2, n));
  t.allocate(key(4, 1));
  testing::internal::CaptureStderr();
  EXPECT_THROW(t.allocate(key(2, 10000)), container::TableFull);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "table full 10001 160000\n");
}

TEST(SimpleHashTable, MinimumRecordLimit) {
  SimpleHashTable t(1000, 5);
  EXPECT_EQ(t.findOrAllocate(key(1, 1), 4), nullptr);
  EXPECT_EQ(t.size(), 0u);
  SimpleHashRecord* r = t.findOrAllocate(key(1, 1), 5);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(t.findOrAllocate(key(1, 1), -3), r);

  SearchState2Core s(state::NumEffectState(), test::sharedDfpn());
  s.recordStack.push();
  EXPECT_EQ(t.allocateQuiescenceRecord(key(1, 2), 4, s), nullptr);
  EXPECT_EQ(s.recordStack.top(), nullptr);
  EXPECT_EQ(t.allocateQuiescenceRecord(key(1, 1), 4, s), &r->qrecord);
  EXPECT_EQ(s.recordStack.top(), r);
}

TEST(SimpleHashTable, StatisticsLineOnlyWhenVerboseAndNotEmpty) {
  struct Case {
    int verbose;
    bool fill;
    std::string expected;
  };
  const Case cases[] = {{0, true, ""}, {1, true, ""}, {2, false, ""},
                        {2, true, "SimpleHashTable size: 1, cache hit 1, table full 0\n"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    {
      SimpleHashTable t(100, 0, c.verbose);
      if (c.fill) {
        t.allocate(key(0, 1));
        t.allocate(key(0, 1));
      }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.verbose;
  }
}

// Keys are told apart by all six words, and a record allocated after clear
// starts afresh even where an earlier record lay.
TEST(SimpleHashTable, FullKeysAndFreshRecordsAfterClear) {
  SimpleHashTable t(1000);
  hash::HashKey a = key(3, 5), b = a;
  b.setWord(5, 1);
  SimpleHashRecord* ra = t.allocate(a);
  SimpleHashRecord* rb = t.allocate(b);
  ASSERT_NE(ra, rb);
  EXPECT_EQ(t.find(b), rb);
  ra->setAbsoluteValue(MoveLogProb(MOVE_DECLARE_WIN, 100), 77, 300);
  ra->addNodeCount(5);
  t.clear();
  EXPECT_EQ(t.find(a), nullptr);
  EXPECT_EQ(t.find(b), nullptr);
  const SimpleHashRecord* fresh = t.allocate(b);
  EXPECT_FALSE(fresh->hasLowerBound());
  EXPECT_FALSE(fresh->hasUpperBound());
  EXPECT_EQ(fresh->nodeCount, 0u);
  EXPECT_EQ(fresh->bestMove().move, MOVE_INVALID);
}

// A sub-table that outgrows the storage made at construction adds a block
// and a larger index; every record keeps its address and stays found.
TEST(SimpleHashTable, RecordsBeyondTheFirstBlockKeepTheirAddresses) {
  constexpr uint32_t n = SimpleHashTable::Storage::BLOCK_SIZE + 500;
  SimpleHashTable t(16 * (n + 10));
  std::vector<SimpleHashRecord*> records;
  for (uint32_t i = 0; i < n; ++i) records.push_back(t.allocate(key(7, i)));
  EXPECT_EQ(t.size(), n);
  for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(t.find(key(7, i)), records[i]) << i;
  EXPECT_EQ(t.find(key(7, n)), nullptr);
  t.clear();
  EXPECT_EQ(t.find(key(7, 1)), nullptr);
  for (uint32_t i = 0; i < n; i += 97) EXPECT_NE(t.allocate(key(7, i)), nullptr);
  EXPECT_EQ(t.size(), (n + 96) / 97);
}

class PrincipalVariation : public testing::Test {
 protected:
  SimpleHashTable table{100000};
  state::NumEffectState s;
  std::vector<Move> moves;
  std::vector<hash::HashKey> keys;
  // Records along the kings' walk out and back, each with its move as best.
  void SetUp() override {
    state::NumEffectState walk;
    for (const char* text : {"+5948OU", "-5142OU", "+4859OU", "-4251OU"}) {
      keys.push_back(hash::HashKey(walk));
      const Move m = test::csaMove(walk, text);
      moves.push_back(m);
      table.allocate(keys.back())->setAbsoluteValue(m, 0, 100);
      walk.makeMove(m);
    }
  }
};

TEST_F(PrincipalVariation, StopsAtTheFirstRecordSeenTwice) {
  MoveVector pv;
  int quiescenceStart = -1;
  table.getPrincipalVariation(keys[0], pv, &quiescenceStart);
  EXPECT_EQ(test::toVector(pv), moves);
  EXPECT_EQ(quiescenceStart, 4);
}

TEST_F(PrincipalVariation, MissingRecordAndDeclaredWin) {
  MoveVector pv;
  int quiescenceStart = -1;
  table.getPrincipalVariation(key(0, 77), pv, &quiescenceStart);
  EXPECT_TRUE(pv.empty());
  EXPECT_EQ(quiescenceStart, -1);
  table.find(keys[2])->setAbsoluteValue(MoveLogProb(MOVE_DECLARE_WIN, 100), 0, 100);
  table.getPrincipalVariation(keys[0], pv, &quiescenceStart);
  EXPECT_EQ(test::toVector(pv), std::vector<Move>(moves.begin(), moves.begin() + 2));
  EXPECT_EQ(quiescenceStart, 2);
}

TEST_F(PrincipalVariation, ContinuesWithTheQuiescenceMoves) {
  // The third record has no best move but a stored quiescence move; the walk
  // goes on through it and the fourth record's stored move.
  table.find(keys[2])->setAbsoluteValue(MOVE_INVALID, 0, 100);
  table.find(keys[2])->qrecord.setLowerBound(0, 0, moves[2]);
  table.find(keys[3])->qrecord.setLowerBound(0, 0, moves[3]);
  MoveVector pv;
  int quiescenceStart = -1;
  table.getPrincipalVariation(keys[0], pv, &quiescenceStart);
  EXPECT_EQ(test::toVector(pv), moves);
  EXPECT_EQ(quiescenceStart, 2);
  // Without the pointer only the main part is read.
  MoveVector main;
  table.getPrincipalVariation(keys[0], main);
  EXPECT_EQ(main.size(), 2u);
}

TEST_F(PrincipalVariation, StopsAtTheVectorsCapacity) {
  MoveVector pv;
  for (size_t i = 0; i + 2 < pv.capacity(); ++i) pv.push_back(MOVE_INVALID);
  table.getPrincipalVariation(keys[0], pv);
  EXPECT_TRUE(pv.full());
  EXPECT_EQ(pv[pv.size() - 1], moves[1]);
}

}  // namespace
}  // namespace kiv::search
