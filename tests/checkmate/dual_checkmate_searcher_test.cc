#include "checkmate/dual_checkmate_searcher.h"

#include <gtest/gtest.h>

#include "checkmate/dfpn.h"
#include "checkmate/light_prover.h"
#include "checkmate/shared_oracles.h"
#include "record/usi.h"
#include "record_proof_checker.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;

const std::vector<test::MateProblem>& problems() {
  static const std::vector<test::MateProblem> p = test::loadMateProblems();
  return p;
}

search::MovePathHash rootPath(const state::NumEffectState& s) { return {s.turn() == WHITE ? 1u : 0u, 0}; }

TEST(SharedOracles, KingNeighbourhoodKeys) {
  // A king in the corner and one on the edge: the block is moved inside.
  state::NumEffectState a(test::fromSfen("8k/9/9/9/9/9/9/9/K8 b - 1"));
  state::NumEffectState b(test::fromSfen("8k/9/9/9/9/9/9/9/K7G b 2p 1"));  // differs outside the block and in hand
  state::NumEffectState c(test::fromSfen("8k/8p/9/9/9/9/9/9/K8 b - 1"));   // differs inside the block
  state::NumEffectState d(test::fromSfen("9/7k1/9/9/9/9/9/9/K8 b - 1"));   // 2b: same block as 1a
  EXPECT_EQ(kingNeighbourhoodKey(a, WHITE), kingNeighbourhoodKey(b, WHITE));
  EXPECT_FALSE(kingNeighbourhoodKey(a, WHITE) == kingNeighbourhoodKey(c, WHITE));
  EXPECT_FALSE(kingNeighbourhoodKey(a, WHITE) == kingNeighbourhoodKey(d, WHITE));  // the king itself moved
  EXPECT_EQ(centering3x3(Position(1, 1)), Position(2, 2));
  EXPECT_EQ(centering3x3(Position(9, 5)), Position(8, 5));
}

TEST(SharedOracles, CapDuplicatesCursorsAndMoveKey) {
  state::NumEffectState s(test::fromSfen("4k4/9/9/9/9/9/9/9/4K4 b G 1"));
  SharedOracles oracles(BLACK);
  CheckMovePool pool;
  CheckHashRecord r1, r2, r3;
  const Move gold(Position(5, 2), GOLD, BLACK);
  for (CheckHashRecord* r : {&r1, &r2}) {
    r->moves.setSingle(CheckMove(gold), pool);
    r->bestMove = r->moves.begin();
    r->pieces.add(GOLD);
    r->proof_pieces_type = 1;
  }
  oracles.checkmatePool.addProof(s, &r1, 10);
  oracles.checkmatePool.addProof(s, &r1, 10);  // same move and nodes: refused
  oracles.checkmatePool.addProof(s, &r2, 10);  // another record, same move and nodes: refused too
  EXPECT_EQ(oracles.checkmatePool.entryCount(), 1);
  oracles.checkmatePool.addProof(s, &r2, 11);
  EXPECT_EQ(oracles.checkmatePool.entryCount(), 2);
  for (int i = 0; i < 30; ++i) oracles.checkmatePool.addProof(s, &r3, i);  // no best move: never a duplicate
  EXPECT_EQ(oracles.checkmatePool.entryCount(), 17);
  EXPECT_EQ(oracles.checkmatePool.keyCount(), 1u);
  uint16_t cursor = 0;
  EXPECT_EQ(oracles.checkmatePool.findProof(s, PieceStand(BLACK, s), cursor), &r1);
  EXPECT_EQ(oracles.checkmatePool.findProof(s, PieceStand(BLACK, s), cursor), &r2);
  EXPECT_EQ(cursor, 2);
  // Without the gold in hand the proof pieces are not covered.
  state::NumEffectState poor(test::fromSfen("4k4/9/9/9/9/9/9/9/4K4 b P 1"));
  uint16_t c2 = 0;
  EXPECT_EQ(oracles.checkmatePool.findProof(poor, PieceStand(BLACK, poor), c2), &r3);  // r3 needs nothing
  // A disproof needs disproof pieces.
  oracles.checkmatePool.addDisproof(s, &r1, 5);
  EXPECT_EQ(oracles.checkmatePool.keyCount(), 1u);
  r3.proof_pieces_type = 2;
  oracles.checkmatePool.addDisproof(s, &r3, 5);
  EXPECT_EQ(oracles.checkmatePool.keyCount(), 2u);
  uint16_t c3 = 0;
  EXPECT_EQ(oracles.checkmatePool.findDisproof(s, PieceStand(BLACK, s), c3), &r3);

  // Move oracles: a pass stores nothing; one try per cursor.
  const Move step(Position(5, 8), Position(5, 7), KING, PTYPE_EMPTY, false, BLACK);
  oracles.moveTable.store(s, Move::PASS(BLACK), &r1);
  uint16_t m0 = 0;
  EXPECT_EQ(oracles.moveTable.find(s, Move::PASS(BLACK), PieceStand(BLACK, s), m0), nullptr);
  oracles.moveTable.store(s, step, &r1);
  EXPECT_EQ(oracles.moveTable.find(s, step, PieceStand(BLACK, s), m0), &r1);
  EXPECT_EQ(m0, 1);
  EXPECT_EQ(oracles.moveTable.find(s, step, PieceStand(BLACK, s), m0), nullptr);
  EXPECT_EQ(MoveOracleTable::moveKey(s, step, WHITE) & 0xf, static_cast<uint32_t>(KING));
}

TEST(DualCheckmateSearcher, ProblemSetAgreesWithDfpnAndProofsAreChecked) {
  int proven = 0, both = 0;
  for (const auto& p : problems()) {
    state::NumEffectState s(test::fromSfen(p.sfen));
    const hash::HashKey key(s);
    DualCheckmateSearcher dual(2000000);
    Move best;
    const bool mate = dual.findCheckmateMove(100000, s, key, rootPath(s), best);
    if (p.kind != "mate") {
      EXPECT_FALSE(mate) << p.line;
    }
    if (!mate) {
      // A refutation of a known mate would be a wrong answer too.
      const CheckHashRecord* root = dual.mainTable(s.turn()).find(key);
      if (p.kind == "mate" && root) {
        EXPECT_FALSE(root->isDisproven()) << p.line;
      }
      continue;
    }
    ++proven;
    test::RecordProofChecker checker(dual.mainTable(s.turn()));
    EXPECT_TRUE(checker.attack(s)) << p.line << " " << checker.failure;
    DfpnTable table(s.turn());
    Dfpn dfpn;
    dfpn.table = &table;
    Move dm;
    const PDP d = dfpn.findCheckmateMove(s, key, {}, 100000, dm, MOVE_INVALID);
    if (d.isSolved()) {
      ++both;
      EXPECT_TRUE(d.isProven()) << p.line;
    }
  }
  EXPECT_GE(proven, 90);
  EXPECT_GT(both, 50);
}

TEST(DualCheckmateSearcher, OraclesLimitsAndNoEscape) {
  // A mate found once is registered; a second, similar position (another
  // piece outside the king's block) is proven by the oracle.
  state::NumEffectState a(test::fromSfen("7Bk/7l1/5+B1l1/7R1/9/9/9/9/9 b Pr4g4s4n2l17p 1"));
  DualCheckmateSearcher dual;
  Move best;
  ASSERT_TRUE(dual.findCheckmateMove(100000, a, hash::HashKey(a), rootPath(a), best));
  EXPECT_EQ(dual.searchProven, 1u);
  state::NumEffectState b(test::fromSfen("7Bk/7l1/5+B1l1/7R1/9/9/9/9/P8 b r4g4s4n2l17p 1"));
  Move other;
  EXPECT_TRUE(dual.findCheckmateMove(1000, b, hash::HashKey(b), rootPath(b), other));
  EXPECT_EQ(dual.oracleProven, 1u);
  EXPECT_EQ(dual.searchProven, 1u);
  dual.setVerbose(true);
  testing::internal::CaptureStderr();
  {
    DualCheckmateSearcher quiet;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Limits of 79 and below go to the sub table, 80 and above to the main one.
  const auto& p = problems()[1];  // a mate in 7
  for (int limit : {79, 80}) {
    state::NumEffectState s(test::fromSfen(p.sfen));
    DualCheckmateSearcher d;
    Move m;
    d.findCheckmateMove(limit, s, hash::HashKey(s), rootPath(s), m);
    EXPECT_EQ(d.side(s.turn()).subTable.size() > 0, limit == 79) << limit;
    if (limit == 80) {
      EXPECT_GT(d.mainTable(s.turn()).size(), 0u);
    }
  }
  // Node limit 0: only the quick oracle tests.
  {
    state::NumEffectState s(test::fromSfen(p.sfen));
    DualCheckmateSearcher d;
    Move m;
    EXPECT_FALSE(d.findCheckmateMove(0, s, hash::HashKey(s), rootPath(s), m));
    EXPECT_EQ(d.mainTable(s.turn()).size(), 0u);
  }
  // No escape after a mating check; a pawn-drop mate is none.
  {
    state::NumEffectState s(test::fromSfen("4k4/9/4P4/9/9/9/9/9/4K4 b G 1"));
    const Move g(Position(5, 2), GOLD, BLACK);
    s.makeMove(g);
    DualCheckmateSearcher d;
    EXPECT_TRUE(d.hasNoEscape(100, s, hash::HashKey(s), rootPath(s), g));
    state::NumEffectState t(test::fromSfen("3rkr3/9/4G4/9/9/9/9/9/4K4 b P 1"));
    const Move pawn(Position(5, 2), PAWN, BLACK);
    t.makeMove(pawn);
    EXPECT_FALSE(d.hasNoEscape(100, t, hash::HashKey(t), rootPath(t), pawn));
  }
}

// What ended a search: a search cut short nowhere by its node budget goes
// the same way with a larger one, node for node, to the same root record;
// only one that the budget cut short may end otherwise. Checked by running
// each problem again, fresh, with twice the limit, for the checkmate
// search and for the escape search after the mate's first check.
TEST(DualCheckmateSearcher, OnlyASearchCutShortByItsLimitEndsOtherwiseWithALargerOne) {
  struct Outcome {
    PDP root;
    bool loop;
    unsigned nodes;
    bool cut;
  };
  auto search = [](const state::NumEffectState& position, Move lastMove, int limit) {
    state::NumEffectState s(position);
    const hash::HashKey key(s);
    DualCheckmateSearcher dual;
    const Player attacker = lastMove.isSpecial() ? s.turn() : alt(s.turn());
    if (lastMove.isSpecial()) {
      Move best;
      dual.findCheckmateMove(limit, s, key, rootPath(s), best);
    } else {
      dual.hasNoEscape(limit, s, key, rootPath(s), lastMove);
    }
    DominanceTable& table = dual.mainTable(attacker);
    const CheckHashRecord* root = table.find(key);
    return Outcome{root ? root->pdp : PDP(), root && root->hasLoopAt(rootPath(s), table), dual.allNodeCount(),
                   dual.stoppedByNodeLimit(attacker)};
  };
  int cut = 0, whole = 0;
  for (const auto& p : problems()) {
    const state::NumEffectState s(test::fromSfen(p.sfen));
    std::vector<std::pair<state::NumEffectState, Move>> searches{{s, MOVE_INVALID}};
    if (p.kind == "mate" && p.plies >= 3) {
      state::NumEffectState after(s);
      const Move check = record::usi::strToMove(p.first, after);
      after.makeMove(check);
      searches.push_back({after, check});
    }
    for (const auto& [position, lastMove] : searches) {
      for (int limit : {200, 1500}) {
        const Outcome small = search(position, lastMove, limit);
        const Outcome large = search(position, lastMove, 2 * limit);
        const std::string what = std::to_string(p.line) + (lastMove.isSpecial() ? " mate " : " escape ") +
                                 std::to_string(limit);
        if (small.cut) {
          ++cut;
          // A larger budget goes further, or ends with an answer.
          EXPECT_TRUE(large.nodes != small.nodes || large.root.isSolved() || large.loop) << what;
          continue;
        }
        ++whole;
        EXPECT_EQ(large.nodes, small.nodes) << what;
        EXPECT_EQ(large.root, small.root) << what;
        EXPECT_EQ(large.loop, small.loop) << what;
        EXPECT_FALSE(large.cut) << what;
      }
    }
  }
  EXPECT_GT(cut, 0);
  EXPECT_GT(whole, 0);
}

TEST(LightProver, ReplaysStoredProofs) {
  int replayed = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies < 5 || p.plies > 11) continue;
    state::NumEffectState s(test::fromSfen(p.sfen));
    DualCheckmateSearcher dual;
    Move best;
    if (!dual.findCheckmateMove(100000, s, hash::HashKey(s), rootPath(s), best)) continue;
    CheckHashRecord* root = dual.mainTable(s.turn()).find(hash::HashKey(s));
    LightProver light;
    Move m;
    const state::NumEffectState before(s);
    const bool ok = s.turn() == BLACK ? light.proveCheckmate<BLACK>(s, root, m) : light.proveCheckmate<WHITE>(s, root, m);
    EXPECT_TRUE(s == before);
    if (!ok) continue;
    ++replayed;
    EXPECT_TRUE(test::bruteMoveMates(s, m, 1) || light.nodeCount() > 0) << p.line;
  }
  EXPECT_GT(replayed, 5);
}

// An oracle taken from another position may name a drop that cannot be made
// here: a piece the attacker does not hold, or a square that is taken. The
// drop would mate if it could be played; the prover must refuse it and
// leave the position as it was. Each case is tried for both colours.
TEST(LightProver, RefusesOracleDropsThatCannotBeMade) {
  struct Case {
    const char* sfen;
    Position to;
    Ptype ptype;
    const char* what;
  };
  const Case cases[] = {
      {"4k4/9/4P4/9/9/9/9/9/4K4 b - 1", Position(5, 2), GOLD, "gold not in hand"},
      {"4k4/9/4P4/9/9/9/9/9/4K4 b S 1", Position(5, 2), GOLD, "gold not in hand, a silver is"},
      {"4k4/4p4/4P4/9/9/9/9/9/4K4 b G 1", Position(5, 2), GOLD, "square taken by a defender's pawn"},
      {"4k4/4B4/4P4/9/9/9/9/9/4K4 b G 1", Position(5, 2), GOLD, "square taken by an attacker's bishop"},
  };
  for (const Case& c : cases) {
    for (const Player attacker : {BLACK, WHITE}) {
      const state::NumEffectState black(test::fromSfen(c.sfen));
      state::NumEffectState s = attacker == BLACK ? black : state::NumEffectState(black.turnedAndSwapped());
      const Position to = attacker == BLACK ? c.to : c.to.rotate180();
      const std::string what = std::string(c.what) + (attacker == BLACK ? " (black)" : " (white)");
      ASSERT_FALSE(test::bruteMates(s, 3)) << what;
      CheckMovePool pool;
      CheckHashRecord oracle, reply;
      reply.pdp = PDP::Checkmate();
      oracle.pdp = PDP::Checkmate();
      oracle.moves.setSingle(CheckMove(Move(to, c.ptype, attacker)), pool);
      oracle.bestMove = oracle.moves.begin();
      oracle.bestMove->record = &reply;
      const state::NumEffectState before(s);
      LightProver light;
      Move best = MOVE_INVALID;
      const bool proven = attacker == BLACK ? light.proveCheckmate<BLACK>(s, &oracle, best)
                                            : light.proveCheckmate<WHITE>(s, &oracle, best);
      EXPECT_FALSE(proven) << what << " " << best.intValue();
      EXPECT_TRUE(s == before) << what;
    }
  }
}

}  // namespace
}  // namespace kiv::checkmate
