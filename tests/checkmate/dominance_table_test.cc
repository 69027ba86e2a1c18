#include "checkmate/dominance_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "mate_oracle.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;

PieceStand hand(std::initializer_list<std::pair<Ptype, int>> counts) {
  PieceStand s;
  for (auto [t, n] : counts) s.add(t, n);
  return s;
}

hash::HashKey keyWith(PieceStand black, uint32_t board = 7) {
  hash::BoardHashKey b;
  b[0] = board << 1;
  b[1] = 11;
  return hash::HashKey(b, 0x1234 + board, black);
}

search::MovePathHash pathOf(uint64_t v, int depth = 3) { return {v, depth}; }

TEST(CheckMovePool, ChunksAndWindows) {
  CheckMovePool pool;
  CheckMoveList empty;
  empty.assign(0, pool);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.begin(), nullptr);
  EXPECT_EQ(pool.chunkCount(), 0u);  // a fresh pool opens a chunk on its first request only
  CheckMoveList a;
  a.assign(120, pool);
  EXPECT_EQ(pool.chunkCount(), 1u);
  a[0].record = reinterpret_cast<CheckHashRecord*>(&a);
  CheckMoveList b;
  b.assign(10, pool);  // 120 + 10 > 128: a new chunk of 128, entries 0-9
  EXPECT_EQ(pool.chunkCount(), 2u);
  EXPECT_EQ(pool.currentChunkSize(), 128u);
  EXPECT_EQ(pool.usedInChunk(), 10u);
  for (const CheckMove& e : b) {
    EXPECT_EQ(e.record, nullptr);
    EXPECT_EQ(e.move, MOVE_INVALID);
    EXPECT_EQ(e.proofEstimate, 1);
  }
  CheckMoveList c;
  c.assign(200, pool);  // a chunk of exactly 200
  EXPECT_EQ(pool.currentChunkSize(), 200u);
  CheckMoveList d;
  d.assign(1, pool);  // the 200-entry chunk is full
  EXPECT_EQ(pool.chunkCount(), 4u);
  EXPECT_EQ(pool.currentChunkSize(), 128u);
  // No entry is handed out twice.
  EXPECT_TRUE(d.begin() < c.begin() || d.begin() >= c.end());
  pool.clear();
  EXPECT_EQ(pool.chunkCount(), 0u);
  EXPECT_EQ(pool.usedInChunk(), CheckMovePool::CHUNK_SIZE);
}

TEST(CheckMoveList, SetSingleAndFind) {
  CheckMovePool pool;
  const Move m1(Position(5, 2), GOLD, BLACK), m2(Position(4, 2), GOLD, BLACK);
  CheckMoveList list;
  EXPECT_EQ(list.find(m1), nullptr);
  list.setSingle(CheckMove(m1), pool);
  EXPECT_EQ(list.size(), 1u);
  CheckMoveList five;
  five.assign(5, pool);
  for (CheckMove& e : five) e.move = m2;
  five.setSingle(CheckMove(m1, CheckMove::SOLVED), pool);
  EXPECT_EQ(five.size(), 5u);
  EXPECT_EQ(five[0].move, m1);
  EXPECT_EQ(five[0].flags, CheckMove::SOLVED);
  EXPECT_EQ(five.find(m2), &five[1]);  // the first of equal moves
}

TEST(MovePathHash, PushMoveUsesTheTableRowsAndWraps) {
  const search::MovePathHashTable& t = search::movePathHashTable();
  const Move drop(Position(5, 5), PAWN, BLACK);
  search::MovePathHash p;
  p.pushMove(search::MovePathHash{10, 4}, drop);
  EXPECT_EQ(p.value, 10 + 1 + t.value(4, Position(5, 5), PAWN) + t.value(4, Position(), PAWN));
  EXPECT_EQ(p.depth, 5);
  const Move promote(Position(2, 4), Position(2, 3), PPAWN, PTYPE_EMPTY, true, BLACK);
  search::MovePathHash q;
  q.pushMove(search::MovePathHash{0, 256 + 7}, promote);
  EXPECT_EQ(q.value, 1 + t.value(7, Position(2, 3), PPAWN) + t.value(7, Position(2, 4), PAWN));
  EXPECT_EQ(q.depth, 264);
  EXPECT_EQ(q.value & 1, 1u);  // the side-to-move bit flips
}

struct DominanceCase {
  const char* name;
  Player attacker;
  PieceStand known;     // BLACK's hand of the solved record
  bool proven;          // the solved record is proven (else disproven)
  PieceStand request;   // BLACK's hand asked for
  int expect;           // 1 proven, 2 disproven, 0 open
};

TEST(DominanceTable, HandDominanceForBothAttackers) {
  const PieceStand g = hand({{GOLD, 1}}), gp = hand({{GOLD, 1}, {PAWN, 1}});
  const DominanceCase cases[] = {
      {"black proof, more pieces", BLACK, g, true, gp, 1},
      {"black proof, fewer pieces", BLACK, gp, true, g, 0},
      {"black disproof, fewer pieces", BLACK, gp, false, g, 2},
      {"black disproof, more pieces", BLACK, g, false, gp, 0},
      {"white proof, fewer black pieces", WHITE, gp, true, g, 1},
      {"white proof, more black pieces", WHITE, g, true, gp, 0},
      {"white disproof, more black pieces", WHITE, g, false, gp, 2},
      {"white disproof, fewer black pieces", WHITE, gp, false, g, 0},
  };
  for (const DominanceCase& c : cases) {
    DominanceTable table(c.attacker);
    CheckHashRecord* known = table.findOrCreate(keyWith(c.known), PieceStand(), pathOf(1));
    known->pdp = c.proven ? PDP::Checkmate() : PDP::NoCheckmate();
    known->proof_pieces_type = c.proven ? 1 : 2;
    // Proof pieces that the requests' attacker hands do not all cover, so
    // the answer comes from comparing hands.
    known->pieces = PieceStand();
    if (c.proven) known->pieces = hand({{ROOK, 1}});
    CheckHashRecord* r = table.findOrCreate(keyWith(c.request), PieceStand(), pathOf(2));
    ASSERT_NE(r, known) << c.name;
    EXPECT_EQ(r->isProven(), c.expect == 1) << c.name;
    EXPECT_EQ(r->isDisproven(), c.expect == 2) << c.name;
    if (c.expect) {
      EXPECT_EQ(r->final_by_dominance, known) << c.name;
      EXPECT_EQ(r->pieces, known->pieces) << c.name;
      EXPECT_EQ(r->proof_pieces_type, c.expect) << c.name;
    }
    EXPECT_EQ(table.size(), 1u) << c.name;
    EXPECT_EQ(table.recordCount(), 2u) << c.name;
  }
}

TEST(DominanceTable, ProofPiecesCoveredByTheRequestProve) {
  DominanceTable table(WHITE);
  CheckHashRecord* known = table.findOrCreate(keyWith(PieceStand()), hand({{GOLD, 1}}), pathOf(1));
  known->pdp = PDP::Checkmate();
  known->proof_pieces_type = 1;
  known->pieces = hand({{GOLD, 1}});
  // A BLACK hand the WHITE attacker would prefer less, but WHITE still holds the gold.
  CheckHashRecord* r = table.findOrCreate(keyWith(hand({{PAWN, 1}})), hand({{GOLD, 1}}), pathOf(2));
  EXPECT_TRUE(r->isProven());
  EXPECT_EQ(r->final_by_dominance, known);
}

TEST(DominanceTable, ExactSolvedRecordVisitedLoopsAndClear) {
  DominanceTable table(BLACK);
  const PieceStand g = hand({{GOLD, 1}}), gp = hand({{GOLD, 1}, {PAWN, 1}});
  CheckHashRecord* a = table.findOrCreate(keyWith(g), PieceStand(), pathOf(1));
  a->pdp = PDP::NoCheckmate();
  a->proof_pieces_type = 2;
  CheckHashRecord* b = table.findOrCreate(keyWith(gp), PieceStand(), pathOf(1));
  b->pdp = PDP::Checkmate();
  b->proof_pieces_type = 1;
  // Found exactly and solved: returned unchanged although b would prove it.
  EXPECT_EQ(table.findOrCreate(keyWith(g), PieceStand(), pathOf(5)), a);
  EXPECT_TRUE(a->isDisproven());

  // A visited record at least as good for the attacker makes a loop twin.
  DominanceTable t2(BLACK);
  CheckHashRecord* v = t2.findOrCreate(keyWith(gp), PieceStand(), pathOf(1));
  v->visited = true;
  v->pdp = PDP(5, 7);
  CheckHashRecord* r = t2.findOrCreate(keyWith(g), PieceStand(), pathOf(9));
  EXPECT_EQ(r->pdp, PDP(1, 1));
  ASSERT_EQ(r->twinCount, 1u);
  EXPECT_EQ(r->twins->loopTo, v);
  EXPECT_EQ(r->twins->path.value, 9u);
  // The same path finds the record at once.
  EXPECT_EQ(t2.findOrCreate(keyWith(g), PieceStand(), pathOf(9, 77)), r);
  EXPECT_EQ(r->twinCount, 1u);

  testing::internal::CaptureStderr();
  t2.confirmNoVisitedRecords();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "DominanceTable::confirmNoVisitedRecords 1 visited nodes found\n");
  t2.count = 1;
  testing::internal::CaptureStderr();
  t2.confirmNoVisitedRecords();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  t2.rootRecord()->distance = 4;
  t2.clear();
  EXPECT_EQ(t2.find(keyWith(g)), nullptr);
  EXPECT_EQ(t2.size(), 0u);
  EXPECT_EQ(t2.count, 1);
  EXPECT_EQ(t2.rootRecord()->distance, 4);
}

TEST(DominanceTable, PropagationReachesTheRecordsOfTheBoard) {
  DominanceTable table(BLACK);
  CheckHashRecord* small = table.findOrCreate(keyWith(hand({{PAWN, 1}})), PieceStand(), pathOf(1));
  CheckHashRecord* big = table.findOrCreate(keyWith(hand({{PAWN, 2}})), PieceStand(), pathOf(1));
  CheckHashRecord* other = table.findOrCreate(keyWith(hand({{GOLD, 1}})), PieceStand(), pathOf(1));
  small->pdp = PDP::Checkmate();
  small->pieces = hand({{PAWN, 1}});
  small->proof_pieces_type = 1;
  small->propagateProof<BLACK>();
  EXPECT_TRUE(big->isProven());
  EXPECT_EQ(big->final_by_dominance, small);
  EXPECT_FALSE(other->isProven());
  // A disproof clears the loop twins of the records it reaches.
  DominanceTable t2(WHITE);
  CheckHashRecord* x = t2.findOrCreate(keyWith(PieceStand()), hand({{PAWN, 1}}), pathOf(1));
  CheckHashRecord* y = t2.findOrCreate(keyWith(hand({{PAWN, 1}})), PieceStand(), pathOf(1));
  y->pushTwin(pathOf(4), nullptr, MOVE_INVALID, nullptr);
  x->pdp = PDP::NoCheckmate();
  x->pieces = PieceStand();
  x->proof_pieces_type = 2;
  x->propagateDisproof<WHITE>();
  EXPECT_TRUE(y->isDisproven());
  EXPECT_EQ(y->twins, nullptr);
  EXPECT_EQ(y->twinCount, 0u);
}

// Long twin lists are looked up through an index; the answer is the list
// walk's: the first twin from the head that carries the path's value.
TEST(CheckHashRecord, LongTwinListsAnswerAsTheListWalk) {
  DominanceTable table(BLACK);
  CheckHashRecord* r = table.findOrCreate(keyWith(PieceStand()), PieceStand(), pathOf(1));
  CheckHashRecord* other = table.findOrCreate(keyWith(hand({{PAWN, 1}})), PieceStand(), pathOf(1));
  other->pushTwin(pathOf(7), nullptr, MOVE_INVALID, nullptr);
  auto walk = [&](uint64_t v) -> const PathTwin* {
    for (const PathTwin* t = r->twins; t; t = t->next)
      if (t->path.value == v) return t;
    return nullptr;
  };
  for (int n = 1; n <= 60; ++n) {
    // Values repeat every 23 twins, with other depths: later twins shadow earlier ones.
    r->pushTwin(pathOf(1000 + n % 23, n), nullptr, Move(Position(n % 9 + 1, 5), PAWN, BLACK), nullptr);
    EXPECT_EQ(r->twinCount, unsigned(n));
    EXPECT_EQ(table.twinCount(), unsigned(n) + 1);
    for (uint64_t v = 995; v < 1030; ++v) EXPECT_EQ(r->findTwin(pathOf(v)), walk(v)) << n << " " << v;
  }
  EXPECT_NE(r->twinIndex, nullptr);
  r->clearTwins();
  EXPECT_EQ(r->findTwin(pathOf(1001)), nullptr);
  EXPECT_EQ(table.twinCount(), 1u);
  // A disproof that reaches a record clears its long list too.
  for (int n = 0; n < 40; ++n) r->pushTwin(pathOf(2000 + n), nullptr, MOVE_INVALID, nullptr);
  other->pdp = PDP::NoCheckmate();
  other->pieces = PieceStand();
  other->proof_pieces_type = 2;
  other->propagateDisproof<BLACK>();
  EXPECT_TRUE(r->isDisproven());
  EXPECT_EQ(r->findTwin(pathOf(2005)), nullptr);
  EXPECT_EQ(table.twinCount(), 1u);
  const size_t held = table.memoryInUse();
  table.clear();
  EXPECT_EQ(table.twinCount(), 0u);
  EXPECT_LT(table.memoryInUse(), held);
}

TEST(TwinTable, MarksPathsByValue) {
  DominanceTable table(BLACK);
  TwinEntry& e = table.twinTable().findOrInsert(pathOf(42, 1));
  EXPECT_EQ(e.mark, 0);
  EXPECT_EQ(findOnPath(table, pathOf(42, 1)), nullptr);  // not marked yet
  CheckHashRecord loop;
  e.loopTo = &loop;
  table.twinTable().markOnPath(pathOf(42, 9), nullptr, MOVE_INVALID, nullptr);  // same value, other depth
  const TwinEntry* hit = findOnPath(table, pathOf(42, 5));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->mark, -1);
  EXPECT_EQ(hit->loopTo, &loop);  // an existing entry keeps its loop target
  table.twinTable().markOnPath(pathOf(43), nullptr, MOVE_INVALID, &loop);
  EXPECT_EQ(findOnPath(table, pathOf(43))->loopTo, &loop);
  table.TwinTableHolder::clear();
  EXPECT_EQ(findOnPath(table, pathOf(42)), nullptr);
}

TEST(PathHelpers, ChildRecordsTwinsAndLoops) {
  state::NumEffectState s(test::fromSfen("4k4/9/9/9/9/9/9/9/4K4 w 2P 1"));
  DominanceTable table(WHITE);
  const hash::HashKey key(s);
  CheckHashRecord* parent = table.findOrCreate(key, PieceStand(WHITE, s), {});
  parent->distance = 3;
  // A WHITE capture of a promoted piece adds its basic type; a WHITE drop
  // removes one; a BLACK move leaves WHITE's hand alone.
  CheckMove capture(Move(Position(5, 1), Position(5, 2), KING, PPAWN, false, WHITE));
  CheckMove blackDrop(Move(Position(5, 5), PAWN, BLACK));
  CheckHashRecord* c1 = createChildRecord(capture.move, capture, table, keyWith(PieceStand(), 1), pathOf(5), parent);
  EXPECT_EQ(c1->whiteHand.count(PAWN), 1u);
  EXPECT_EQ(capture.record, c1);
  EXPECT_EQ(c1->parent, parent);
  EXPECT_EQ(c1->distance, 4);
  CheckHashRecord* c2 = createChildRecord(blackDrop.move, blackDrop, table, keyWith(PieceStand(), 2), pathOf(6), c1);
  EXPECT_EQ(c2->whiteHand, c1->whiteHand);
  // A child keeps its first parent.
  CheckMove again(blackDrop.move);
  createChildRecord(again.move, again, table, keyWith(PieceStand(), 2), pathOf(7), parent);
  EXPECT_EQ(c2->parent, c1);

  // A child without twins never loops, whatever the path map holds.
  search::MovePathHash after;
  after.pushMove(pathOf(5), capture.move);
  table.twinTable().markOnPath(after, nullptr, MOVE_INVALID, parent);
  EXPECT_FALSE(findLoopAfterMove(capture, pathOf(5), table));
  c1->pdp = PDP::Checkmate();
  c1->addTwin(pathOf(99), blackDrop, parent);
  EXPECT_EQ(c1->pdp, PDP(1, 1));  // even a final record
  EXPECT_EQ(findLoopAfterMove(capture, pathOf(5), table).loopTo, parent);  // through the path map
  c1->addTwin(after, blackDrop, c2);
  EXPECT_EQ(findLoopAfterMove(capture, pathOf(5), table).loopTo, c2);  // its own twin first
  EXPECT_EQ(c1->twinCount, 2u);

  // Disproof pieces before an escape.
  const PieceStand d = hand({{PAWN, 1}});
  EXPECT_EQ(disproofPiecesBeforeEscape(d, Move(Position(5, 5), PAWN, WHITE), hand({{PAWN, 2}})).count(PAWN), 2u);
  EXPECT_EQ(disproofPiecesBeforeEscape(d, Move(Position(5, 5), PAWN, WHITE), hand({{PAWN, 1}})).count(PAWN), 1u);
  EXPECT_EQ(disproofPiecesBeforeEscape(d, capture.move, PieceStand()).count(PAWN), 0u);
  c2->bestMove = &capture;
  c1->pieces = d;
  c2->setDisproofPiecesFromBest(WHITE);
  EXPECT_EQ(c2->proof_pieces_type, 2);
  EXPECT_EQ(c2->pieces.count(PAWN), 0u);
}

// Children summaries: a small record with hand-made children.
struct SummaryFixture : testing::Test {
  DominanceTable table{BLACK};
  CheckHashRecord record;
  CheckHashRecord kids[4];
  void SetUp() override {
    record.moves.assign(4, table.movePool());
    for (int i = 0; i < 4; ++i) {
      record.moves[i].move = Move(Position(i + 1, 2), GOLD, BLACK);
      kids[i].distance = 2;
    }
    record.distance = 0;
  }
  uint32_t a = 0, b = 0, c = 0, d = 0;
  PDP result;
  CheckMove* best = nullptr;
  unsigned attack() { return record.summarizeAttack({}, table, a, b, c, d, result, best); }
  unsigned defense() { return record.summarizeDefense({}, table, a, b, c, d, result, best); }
};

TEST_F(SummaryFixture, AttackPicksProvenAndOrdersByNumbers) {
  record.moves[0].proofEstimate = 1;
  record.moves[1].record = &kids[1];
  kids[1].pdp = PDP::Checkmate();
  EXPECT_EQ(attack(), 0u);
  EXPECT_EQ(best, &record.moves[1]);

  kids[1].pdp = PDP(3, 5);
  record.moves[0].record = &kids[0];
  kids[0].pdp = PDP(3, 5);
  record.moves[2].record = &kids[2];
  kids[2].pdp = PDP(3, 2);
  record.moves[3].record = &kids[3];
  kids[3].pdp = PDP(9, 9);
  attack();
  EXPECT_EQ(best, &record.moves[2]);  // proof 3 with the smallest disproof
  EXPECT_EQ(a, 3u);
  EXPECT_EQ(b, 3u);
  EXPECT_EQ(c, 5u + 5 + 2 + 9);
}

TEST_F(SummaryFixture, PawnDropMateIsSetAsideAndNoPromoteAdmitted) {
  record.moves[0].move = Move(Position(5, 2), PAWN, BLACK);
  record.moves[0].record = &kids[0];
  kids[0].pdp = PDP::NoEscape();
  for (int i = 1; i < 4; ++i) {
    record.moves[i].flags = CheckMove::NO_PROMOTE;
    record.moves[i].record = &kids[i];
    kids[i].pdp = PDP(2 + i, 4);
  }
  attack();
  EXPECT_EQ(record.solvedBest, PDP::PawnCheckmate());
  EXPECT_EQ(record.moves[0].flags, CheckMove::SOLVED);
  EXPECT_EQ(best, &record.moves[1]);
  EXPECT_FALSE(record.skipMask & CheckMove::NO_PROMOTE);
}

TEST_F(SummaryFixture, LoopsVisitedChildrenAndUpwardRelaxation) {
  record.moves.shrink(2);
  record.moves[0].record = &kids[0];
  kids[0].visited = true;
  record.moves[1].record = &kids[1];
  kids[1].pdp = PDP(2, 2);
  kids[1].distance = 0;  // not deeper than the record
  attack();
  EXPECT_EQ(record.moves[1].flags & CheckMove::UPWARD, CheckMove::UPWARD);
  EXPECT_TRUE(record.maxForSums);
  EXPECT_FALSE(record.skipMask & CheckMove::UPWARD);
  EXPECT_EQ(best, &record.moves[1]);
  EXPECT_FALSE(record.solvedBest == PDP::LoopDetection());

  // A loop through the path map turns the result into LoopDetection.
  SetUp();
  record.moves.shrink(1);
  record.moves[0].record = &kids[0];
  kids[0].visited = false;
  kids[0].pushTwin({12345, 1}, nullptr, MOVE_INVALID, nullptr);
  search::MovePathHash after;
  after.pushMove({}, record.moves[0].move);
  table.twinTable().markOnPath(after, nullptr, MOVE_INVALID, nullptr);
  attack();
  EXPECT_EQ(result, PDP::LoopDetection());
  EXPECT_EQ(best, nullptr);
}

TEST_F(SummaryFixture, EmptyListsAndSaturatedSums) {
  CheckHashRecord empty;
  uint32_t x, y, z, w;
  PDP r;
  CheckMove* bm = nullptr;
  EXPECT_EQ(empty.summarizeAttack({}, table, x, y, z, w, r, bm), 1u);
  EXPECT_EQ(bm, nullptr);
  EXPECT_EQ(x, ProofDisproofPair::INFINITE_NUMBER);
  EXPECT_EQ(r, empty.solvedBest);
  EXPECT_EQ(empty.summarizeDefense({}, table, x, y, z, w, r, bm), 1u);
  // Sums of huge numbers stop at infinity instead of wrapping round to small ones.
  for (int i = 0; i < 4; ++i) {
    record.moves[i].record = &kids[i];
    kids[i].pdp = PDP(0xfffff00u, 0xfffff00u);
  }
  attack();
  EXPECT_EQ(c, ProofDisproofPair::INFINITE_NUMBER);
  defense();
  EXPECT_EQ(c, ProofDisproofPair::INFINITE_NUMBER);
}

TEST_F(SummaryFixture, DefenseKingEscapesConverge) {
  record.skipMask = CheckMove::SOLVED;
  record.separateKingEscapes = true;
  CheckHashRecord reply;
  CheckMove replyEntry;
  replyEntry.record = &reply;
  for (int i = 0; i < 3; ++i) {
    record.moves[i].move = Move(Position(5, 1), Position(4 + i, 2), KING, PTYPE_EMPTY, false, WHITE);
    record.moves[i].record = &kids[i];
    kids[i].pdp = PDP(4, 3);
    kids[i].bestMove = &replyEntry;
  }
  record.moves[3].record = &kids[3];
  kids[3].pdp = PDP(7, 1);
  defense();
  EXPECT_TRUE(record.kingEscapesConverge);
  EXPECT_EQ(best, &record.moves[3]);  // smallest disproof
  // 4 + max(4, 4) by the second escape on... king total: 4 (sum) then max.
  EXPECT_EQ(c, 7u + 4u);
  // A disproven child ends the defense summary.
  kids[1].pdp = PDP::NoCheckmate();
  EXPECT_EQ(defense(), 0u);
  EXPECT_EQ(best, &record.moves[1]);
}

}  // namespace
}  // namespace kiv::checkmate
