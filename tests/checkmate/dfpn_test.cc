#include "checkmate/dfpn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "checkmate/dual_checkmate_searcher.h"
#include "checkmate/dual_dfpn.h"
#include "checkmate/fixed_depth.h"
#include "checkmate/proof_pieces.h"
#include "checkmate/threatmate.h"
#include "hash/hash_state.h"
#include "proof_checker.h"
#include "record/usi.h"
#include "record_proof_checker.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;
using test::fromSfen;

constexpr uint64_t BUDGET = 30000;

const std::vector<test::MateProblem>& problems() {
  static const std::vector<test::MateProblem> p = test::loadMateProblems();
  return p;
}

struct Solved {
  PDP result;
  Move move;
};

Solved solve(DfpnTable& table, const state::NumEffectState& s, uint64_t budget = BUDGET) {
  Dfpn searcher;
  searcher.table = &table;
  Solved r;
  PieceStand pieces;
  r.result = searcher.findCheckmateMove(s, hash::HashKey(s), {}, budget, r.move, pieces, MOVE_INVALID);
  if (r.result.isProven()) {
    EXPECT_TRUE(pieceStandCovers(PieceStand(s.turn(), s), pieces));
  }
  return r;
}

TEST(Dfpn, ProblemSetProofsAreCheckedAndNonMatesNeverProven) {
  int mates = 0, proven = 0, walked = 0;
  for (const auto& p : problems()) {
    const std::string what = "problem " + std::to_string(p.line);
    state::NumEffectState s(fromSfen(p.sfen));
    const state::NumEffectState before(s);
    DfpnTable table(s.turn());
    const Solved r = solve(table, s);
    EXPECT_TRUE(s == before);
    if (p.kind == "mate") ++mates;
    if (!r.result.isProven()) continue;
    ++proven;
    EXPECT_EQ(p.kind, "mate") << what;
    test::ProofChecker checker(table);
    EXPECT_TRUE(checker.attack(s)) << what << ": " << checker.failure;
    // The colour-mirrored problem gives the same answer.
    state::NumEffectState m(s.turnedAndSwapped());
    DfpnTable mirrorTable(m.turn());
    const Solved rm = solve(mirrorTable, m);
    EXPECT_EQ(r.result.isProven(), rm.result.isProven()) << what;
    if (rm.result.isProven()) {
      test::ProofChecker mirrorChecker(mirrorTable);
      EXPECT_TRUE(mirrorChecker.attack(m)) << what << ": " << mirrorChecker.failure;
    }
    walked += checker.attackNodes;
  }
  EXPECT_GE(proven, 85) << "of " << mates;
  EXPECT_GT(walked, 2 * proven) << "the proofs are walked through the table";
}

// The check list holds every legal check (pawn drops that mate included,
// which the nodes refuse later); the complete escape list every legal
// escape, once.
TEST(Dfpn, MoveListsMatchTheLegalMoves) {
  for (const auto& p : problems()) {
    state::NumEffectState s(fromSfen(p.sfen));
    MoveVector legal, checks;
    move_generator::listLegalMoves(s, legal);
    if (s.turn() == BLACK) Dfpn::generateAttackMoves<BLACK>(s, checks);
    else Dfpn::generateAttackMoves<WHITE>(s, checks);
    std::set<unsigned> got, want;
    for (Move m : checks) got.insert(m.intValue());
    EXPECT_EQ(got.size(), checks.size()) << p.line;
    for (Move m : legal) {
      bool check = false;
      auto f = [&](Position) {
        check = s.inCheck();
        if (!check) return;
        MoveVector escapes, all;
        if (s.turn() == WHITE) Dfpn::generateDefenseMoves<BLACK>(s, true, Position(), escapes);
        else Dfpn::generateDefenseMoves<WHITE>(s, true, Position(), escapes);
        move_generator::listLegalMoves(s, all);
        std::set<unsigned> a, b;
        for (Move e : escapes) a.insert(e.intValue());
        for (Move e : all) b.insert(e.intValue());
        EXPECT_EQ(a.size(), escapes.size()) << p.line << " " << m;
        EXPECT_EQ(a, b) << p.line << " " << m;
      };
      test::playMove(s, m, f);
      if (check) want.insert(m.intValue());
    }
    if (!s.inCheck()) {
      for (unsigned m : want) EXPECT_TRUE(got.count(m)) << p.line << " " << Move::makeDirect(m);
    }
    for (unsigned m : got) {
      const Move move = Move::makeDirect(m);
      EXPECT_TRUE(want.count(m) || (move.isDrop() && move.ptype() == PAWN)) << p.line << " " << move;
    }
  }
}

TEST(Dfpn, EntriesOutsideThePremises) {
  Dfpn searcher;
  // Not in check: NoCheckmate even without a table.
  state::NumEffectState quiet(fromSfen("4k4/9/9/9/9/9/9/9/4K4 w - 1"));
  EXPECT_EQ(searcher.hasNoEscape(quiet, hash::HashKey(quiet), {}, 100, MOVE_INVALID), PDP::NoCheckmate());
  // No table: unknown, outputs untouched.
  state::NumEffectState mate1(fromSfen("4k4/9/4P4/9/9/9/9/9/9 b G 1"));
  Move best = Move::PASS(BLACK);
  PieceStand pieces(7);
  EXPECT_EQ(searcher.findCheckmateMove(mate1, hash::HashKey(mate1), {}, 100, best, pieces, MOVE_INVALID), PDP(1, 1));
  EXPECT_EQ(best, Move::PASS(BLACK));
  EXPECT_EQ(pieces, PieceStand(7));
  // No defender king: no table read, no proof.
  DfpnTable table(BLACK);
  searcher.table = &table;
  state::NumEffectState noKing(fromSfen("9/9/9/9/4K4/9/9/9/9 b G 1"));
  EXPECT_EQ(searcher.findCheckmateMove(noKing, hash::HashKey(noKing), {}, 100, best, MOVE_INVALID),
            PDP::NoCheckmate());
  EXPECT_EQ(table.size(), 0u);
  DualDfpn dual;
  EXPECT_FALSE(dual.findCheckmateMove(100, noKing, hash::HashKey(noKing), {}, best, MOVE_INVALID));
  // A pawn drop that leaves no escape is no mate.
  state::NumEffectState pawnMate(fromSfen("3nkn3/4P4/4G4/9/9/9/9/9/9 w - 1"));
  DfpnTable wt(BLACK);
  searcher.table = &wt;
  EXPECT_EQ(searcher.hasNoEscape(pawnMate, hash::HashKey(pawnMate), {}, 100, Move(Position(5, 2), PAWN, BLACK)),
            PDP::PawnCheckmate());
  EXPECT_EQ(searcher.hasNoEscape(pawnMate, hash::HashKey(pawnMate), {}, 100,
                                 Move(Position(5, 3), Position(5, 2), PAWN, PTYPE_EMPTY, false, BLACK)),
            PDP::NoEscape());
  // A proven root with its table: a pawn-drop-only problem is never proven.
  for (const auto& p : problems())
    if (p.kind == "pawn-drop-only") {
      state::NumEffectState s(fromSfen(p.sfen));
      DfpnTable t(s.turn());
      EXPECT_FALSE(solve(t, s, 2000).result.isProven()) << p.line;
    }
}

// The table's lookup rules on one board with several hands.
TEST(DfpnTable, ProbeBoundsAndHandDominance) {
  const state::SimpleState base = fromSfen("4k4/9/9/9/9/9/9/9/9 b - 1");
  const hash::HashKey key(base);
  auto hands = [&](unsigned black) {
    hash::HashKey k = key;
    k.setBlackStand(PieceStand(black));
    return k;
  };
  const unsigned G = 1u << PieceStand::shift(GOLD), P = 1u << PieceStand::shift(PAWN),
                 S = 1u << PieceStand::shift(SILVER);
  struct Case {
    const char* what;
    unsigned storedBlack, storedWhite;
    PDP stored;
    unsigned pieces;
    unsigned probeBlack, probeWhite;
    PDP expected;
  };
  const Case cases[] = {
      {"undecided with more attacker pieces bounds the proof", G | P, 0, PDP(40, 3), 0, G, 0, PDP(25, 1)},
      {"small bound kept", G | P, 0, PDP(10, 3), 0, G, 0, PDP(10, 1)},
      {"undecided with fewer attacker pieces bounds the disproof", 0, 0, PDP(3, 500), 0, G, 0, PDP(1, 110)},
      {"proof pieces covered", G, 0, PDP::Checkmate(), G, G | P, 0, PDP::Checkmate()},
      {"proof pieces not covered", G, 0, PDP::Checkmate(), G, P, 0, PDP(1, 1)},
      {"defender holds more than when proven", G, 0, PDP::Checkmate(), G, G, P, PDP(1, 1)},
      {"disproof through the defender's hand", 0, P, PDP::NoCheckmate(), P, 0, P | S, PDP::NoCheckmate()},
      {"disproof never through the attacker's hand", S, P, PDP::NoCheckmate(), P, S | G, P, PDP(1, 1)},
      // Same pieces in hand altogether: the pieces alone decide.
      {"proof pieces hold when the defender took a kind they do not name", G | P, 0, PDP::Checkmate(), G, G, P,
       PDP::Checkmate()},
      {"proof pieces lost to the defender", G | P, 0, PDP::Checkmate(), G, P, G, PDP(1, 1)},
      {"disproof pieces hold when the attacker took a kind they do not name", 0, S | P, PDP::NoCheckmate(), P, S, P,
       PDP::NoCheckmate()},
      {"disproof pieces lost to the attacker", 0, S | P, PDP::NoCheckmate(), P, P, S, PDP(1, 1)},
  };
  for (const Case& c : cases) {
    DfpnTable table(BLACK);
    DfpnTableEntry e(PieceStand(c.storedBlack), PieceStand(c.storedWhite));
    e.numbers = c.stored;
    e.pieces = PieceStand(c.pieces);
    e.bestMove = Move(Position(5, 2), GOLD, BLACK);
    table.store(hands(c.storedBlack), e);
    const DfpnTableEntry r = table.probe(hands(c.probeBlack), PieceStand(c.probeWhite));
    EXPECT_EQ(r.numbers, c.expected) << c.what;
    EXPECT_EQ(r.blackHand, PieceStand(c.probeBlack)) << c.what;
    EXPECT_EQ(r.whiteHand, PieceStand(c.probeWhite)) << c.what;
  }
}

TEST(DfpnTable, StoreRulesClearAndBudget) {
  const hash::HashKey key(fromSfen("4k4/9/9/9/9/9/9/9/9 b G 1"));
  DfpnTable table(BLACK);
  const DfpnTableEntry empty = table.probe(key, PieceStand());
  EXPECT_EQ(empty.numbers, PDP(1, 1));
  EXPECT_EQ(empty.bestMove, MOVE_INVALID);
  EXPECT_EQ(empty.settledMinimum, PDP::INFINITE_NUMBER);
  DfpnTableEntry solved = empty;
  solved.numbers = PDP::Checkmate();
  table.store(key, solved);
  DfpnTableEntry stale = empty;
  stale.numbers = PDP(3, 4);
  table.store(key, stale);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.probe(key, PieceStand()).numbers, PDP::Checkmate()) << "a stale store replaced a proof";
  // Same BLACK hand, another WHITE hand: another position.
  DfpnTableEntry other(key.blackStand(), PieceStand(1u << PieceStand::shift(PAWN)));
  other.numbers = PDP(5, 6);
  table.store(key, other);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.probe(key, other.whiteHand).numbers, PDP(5, 6));
  // An earlier position of the game holds for exactly its hands.
  hash::HashKey history = key;
  history.setSignature(key.signature() ^ 0x5a000000u);
  table.storeHistoryPosition(history, PieceStand());
  EXPECT_EQ(table.probe(history, PieceStand()).numbers, PDP::NoCheckmate());
  EXPECT_EQ(table.probe(history, PieceStand(1u << PieceStand::shift(PAWN))).numbers, PDP(1, 1));
  hash::HashKey fewer = history;
  fewer.setBlackStand(PieceStand());
  EXPECT_EQ(table.probe(fewer, PieceStand()).numbers, PDP(1, 1));
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.probe(key, PieceStand()).numbers, PDP(1, 1));
  // Budget: undecided entries beyond it are dropped, solved ones kept in the reserve.
  table.setMaxEntries(8);
  hash::HashKey k = key;
  for (uint32_t i = 0; i < 20; ++i) {
    k.setSignature(key.signature() + i * 0x01000001u);
    DfpnTableEntry e(k.blackStand(), PieceStand());
    e.numbers = i < 15 ? PDP(2, 2) : PDP::NoCheckmate();
    table.store(k, e);
  }
  EXPECT_EQ(table.size(), 10u);
  EXPECT_GT(table.droppedStores(), 0u);
}

// Boards spread over the sub-tables, three hands each: every entry is found
// again after the table's storage has grown several times, and clear
// empties it for reuse.
TEST(DfpnTable, ManyEntriesStayFoundAsTheTableGrows) {
  constexpr uint32_t BOARDS = 70000;
  DfpnTable table(BLACK);
  const auto keyOf = [](uint32_t board, uint32_t pawns) {
    hash::HashKey k;
    k.setSignature(board * 2654435761u);
    k.setWord(1, board);
    k.setBlackStand(PieceStand(pawns << PieceStand::shift(PAWN)));
    return k;
  };
  const auto numbers = [](uint32_t board, uint32_t pawns) { return PDP(2 + (board + pawns) % 7, 3 + board % 5); };
  for (int round = 0; round < 2; ++round) {
    for (uint32_t pawns = 0; pawns < 3; ++pawns)
      for (uint32_t b = 0; b < BOARDS; ++b) {
        const hash::HashKey k = keyOf(b, pawns);
        DfpnTableEntry e(k.blackStand(), PieceStand());
        e.numbers = numbers(b, pawns);
        table.store(k, e);
      }
    ASSERT_EQ(table.size(), 3 * BOARDS);
    for (uint32_t b = 0; b < BOARDS; ++b)
      for (uint32_t pawns = 0; pawns < 3; ++pawns)
        ASSERT_EQ(table.probe(keyOf(b, pawns), PieceStand()).numbers, numbers(b, pawns)) << b << " " << pawns;
    table.clear();
    EXPECT_EQ(table.probe(keyOf(5, 1), PieceStand()).numbers, PDP(1, 1));
  }
}

// Of two proven entries that both settle a position, the older one is the
// answer unless the newer one was entered by the asked move.
// Two positions of one board whose hands hold different numbers of pieces
// (a piece that is in neither hand in one of them) share a table. A proof
// of the first, taken over for the second's hands, holds there only as far
// as the first's pieces reach; what is built on it must not claim more.
// Here the defender of the second holds one gold more: it can interpose
// twice where the first could once, and no proof of the second may rest on
// the first's.
TEST(DfpnTable, AProofTakenFromOtherPieceTotalsClaimsNoMoreThanItHolds) {
  const char* first = "9/9/9/9/9/9/9/3b1K3/k2B3+r1 w Gg 1";
  const char* second = "9/9/9/9/9/9/9/3b1K3/k2B3+r1 w 2Gg 1";
  state::NumEffectState a(fromSfen(first)), b(fromSfen(second));
  DfpnTable table(WHITE);
  ASSERT_TRUE(solve(table, a, 20000).result.isProven());
  test::ProofChecker checkFirst(table);
  EXPECT_TRUE(checkFirst.attack(a)) << checkFirst.failure;
  const Solved r = solve(table, b, 20000);
  if (r.result.isProven()) {
    test::ProofChecker checker(table);
    EXPECT_TRUE(checker.attack(b)) << second << ": " << checker.failure;
  }
  // Checked apart: the first proof's mating check, answered by the second
  // gold's interposition, leaves no mate in three.
  hash::HashState<state::NumEffectState> after(b);
  after.makeMove(record::usi::strToMove("2i2h", after));
  after.makeMove(record::usi::strToMove("G*3h", after));
  EXPECT_FALSE(test::bruteMates(after, 3));
  EXPECT_FALSE(table.probe(after.hashKey(), PieceStand(WHITE, after)).numbers.isProven());
}

TEST(DfpnTable, ProvenEntryPrefersTheEnteringMove) {
  const hash::HashKey key(fromSfen("4k4/9/9/9/9/9/9/9/9 b 2G 1"));
  DfpnTable table(BLACK);
  const Move older = Move::makeDirect(0x1234u), newer = Move::makeDirect(0x2345u);
  for (int i = 0; i < 2; ++i) {
    hash::HashKey k = key;
    k.setBlackStand(PieceStand((1u + i) << PieceStand::shift(GOLD)));
    DfpnTableEntry e(k.blackStand(), PieceStand());
    e.numbers = PDP::Checkmate();
    e.pieces = PieceStand(1u << PieceStand::shift(GOLD));
    e.bestMove = e.enteringMove = i == 0 ? older : newer;
    table.store(k, e);
  }
  hash::HashKey probe = key;
  probe.setBlackStand(PieceStand(3u << PieceStand::shift(GOLD)));
  EXPECT_EQ(table.findProvenEntry(probe, PieceStand(), MOVE_INVALID).bestMove, older);
  EXPECT_EQ(table.findProvenEntry(probe, PieceStand(), newer).bestMove, newer);
  EXPECT_EQ(table.findProvenEntry(probe, PieceStand(), older).bestMove, older);
}

TEST(Dfpn, SearchWithinATinyTableBudgetStaysSound) {
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies > 9) continue;
    state::NumEffectState s(fromSfen(p.sfen));
    DfpnTable table(s.turn());
    table.setMaxEntries(64);
    const Solved r = solve(table, s, 5000);
    EXPECT_LE(table.size(), 80u);
    if (r.result.isProven()) {
      DfpnTable fresh(s.turn());
      EXPECT_TRUE(solve(fresh, s).result.isProven()) << p.line;
    }
  }
}

// A defence node first proven on its narrower escape set is stored undecided
// with the mark that makes its next visit look at every escape. On a table
// already at its entry budget that mark must stay, or the node is proven on
// the narrow set again at every visit and never settles.
TEST(Dfpn, FullTableKeepsTheAllDefencesMark) {
  auto fullTable = [](Player attacker, const state::NumEffectState& s) {
    auto table = std::make_unique<DfpnTable>(attacker);
    constexpr uint32_t budget = 2000;
    table->setMaxEntries(budget);
    hash::HashKey filler(s);
    for (uint32_t i = 0; i < budget; ++i) {
      filler.setSignature(filler.signature() + 0x01000193u);
      DfpnTableEntry e(filler.blackStand(), PieceStand());
      e.numbers = PDP(3, 3);
      table->store(filler, e);
    }
    EXPECT_TRUE(table->full());
    return table;
  };
  int tried = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies > 7) continue;
    state::NumEffectState s(fromSfen(p.sfen));
    DfpnTable fresh(s.turn());
    const Solved expected = solve(fresh, s);
    if (!expected.result.isProven()) continue;
    ++tried;
    auto table = fullTable(s.turn(), s);
    const Solved r = solve(*table, s);
    EXPECT_TRUE(r.result.isProven()) << p.line << " " << p.sfen;
    if (r.result.isProven()) {
      test::ProofChecker checker(*table);
      EXPECT_TRUE(checker.attack(s)) << p.line << ": " << checker.failure;
    }
    // The escapes after the mating check, at the root: its second run
    // looks at every escape.
    state::NumEffectState after(s);
    after.makeMove(expected.move);
    auto defence = fullTable(s.turn(), after);
    Dfpn searcher;
    searcher.table = defence.get();
    EXPECT_TRUE(searcher.hasNoEscape(after, hash::HashKey(after), {}, BUDGET, expected.move).isProven())
        << p.line << " " << p.sfen;
  }
  EXPECT_GT(tried, 10);
}

// A search resumed with growing budgets on one table (settled checks and
// escapes carried over from visit to visit) ends in a proof that walks.
TEST(Dfpn, ResumedSearchesKeepTheirProofsSound) {
  int proven = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies > 13) continue;
    state::NumEffectState s(fromSfen(p.sfen));
    DfpnTable table(s.turn());
    PDP r;
    for (uint64_t budget = 60; budget <= BUDGET && !r.isSolved(); budget *= 2) r = solve(table, s, budget).result;
    if (!r.isProven()) continue;
    ++proven;
    test::ProofChecker checker(table);
    EXPECT_TRUE(checker.attack(s)) << p.line << ": " << checker.failure;
  }
  EXPECT_GT(proven, 20);
}

// The path map keeps the distance from the game's start at which each
// position was entered.
TEST(Dfpn, PathDistancesCountFromTheCallersPath) {
  const auto& p = *std::find_if(problems().begin(), problems().end(),
                                [](const test::MateProblem& q) { return q.kind == "mate" && q.plies == 3; });
  state::NumEffectState s(fromSfen(p.sfen));
  DfpnTable table(s.turn());
  Dfpn searcher;
  searcher.table = &table;
  EXPECT_EQ(searcher.pathDistance(hash::HashKey(s)), -1);
  search::MovePathHash path;
  path.depth = 7;
  Move best;
  ASSERT_TRUE(searcher.findCheckmateMove(s, hash::HashKey(s), path, BUDGET, best, MOVE_INVALID).isProven());
  const hash::HashKey root(s);
  EXPECT_EQ(searcher.pathDistance(root), 7);
  const hash::HashKey child = root.afterMove(best);
  const int d = searcher.pathDistance(child);
  EXPECT_TRUE(d == -1 || d == 8) << d;
  // An earlier position of the game is at distance 0 until the next search.
  state::NumEffectState other(fromSfen("4k4/9/4P4/9/9/9/9/9/9 b G 1"));
  searcher.registerHistoryPosition(hash::HashKey(other), PieceStand(WHITE, other));
  EXPECT_EQ(searcher.pathDistance(hash::HashKey(other)), 0);
}

// A proven position stays proven with more attacker pieces in hand.
TEST(Dfpn, MorePiecesInHandKeepAProof) {
  int checked = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies > 11) continue;
    const state::SimpleState original = fromSfen(p.sfen);
    state::NumEffectState s(original);
    DfpnTable table(s.turn());
    if (!solve(table, s).result.isProven()) continue;
    const Player attacker = s.turn();
    for (Ptype t : PieceStandOrder) {
      if (!original.hasPieceOnStand(alt(attacker), t)) continue;
      state::NumEffectState more(original.withHandTransfer(alt(attacker), attacker, t));
      // The same table answers by dominance, and a fresh search agrees.
      Dfpn searcher;
      searcher.table = &table;
      Move m;
      const PDP viaTable = searcher.findCheckmateMove(more, hash::HashKey(more), {}, BUDGET, m, MOVE_INVALID);
      EXPECT_TRUE(viaTable.isProven()) << p.line << " plus " << t;
      test::ProofChecker checker(table);
      EXPECT_TRUE(checker.attack(more)) << p.line << " plus " << t << ": " << checker.failure;
      ++checked;
      break;
    }
  }
  EXPECT_GT(checked, 10);
}

// A pawn drop that checks but leaves an escape, every escape mated at
// once: the defence is proven through its escapes, which is no pawn-drop
// mate. Black attacks in the first, white in its colour-swapped twin; with
// a lance in hand instead of the pawn nothing hangs on the pawn rule.
TEST(Dfpn, PawnDropAnsweredByEscapesIsNoPawnDropMate) {
  struct Case {
    const char* sfen;
    const char* drop;
  };
  const Case cases[] = {
      {"5k3/9/4+R2G1/3r5/9/9/9/9/K8 b P 1", "P*4b"},
      {"8k/9/9/9/9/5R3/1g2+r4/9/3K5 w p 1", "P*6h"},
      {"5k3/9/4+R2G1/3r5/9/9/9/9/K8 b L 1", "L*4b"},
  };
  for (const Case& c : cases) {
    state::NumEffectState s(fromSfen(c.sfen));
    const Move drop = record::usi::strToMove(c.drop, s);
    ASSERT_TRUE(test::bruteMoveMates(s, drop, 5)) << c.sfen;
    const hash::HashKey key(s);
    const search::MovePathHash root{s.turn() == WHITE ? 1u : 0u, 0};
    DfpnTable table(s.turn());
    const Solved r = solve(table, s, 100000);
    ASSERT_TRUE(r.result.isProven()) << c.sfen << " " << r.result;
    test::ProofChecker checker(table);
    EXPECT_TRUE(checker.attack(s)) << c.sfen << ": " << checker.failure;
    hash::HashState<state::NumEffectState> after(s);
    after.makeMove(drop);
    // The defence after the drop has a legal move, so it never carries the
    // mark of a king without one.
    const DfpnTableEntry e = table.probe(after.hashKey(), PieceStand(WHITE, after));
    EXPECT_FALSE(e.numbers == PDP::NoEscape()) << c.sfen;
    {
      DfpnTable fresh(s.turn());
      Dfpn searcher;
      searcher.table = &fresh;
      const PDP n = searcher.hasNoEscape(after, after.hashKey(), {}, 100000, drop);
      EXPECT_TRUE(n.isProven()) << c.sfen << " " << n;
    }
    DualDfpn dual;
    Move best;
    EXPECT_TRUE(dual.findCheckmateMove(100000, s, key, root, best, MOVE_INVALID)) << c.sfen;
    DualDfpn other;
    EXPECT_TRUE(other.hasNoEscape(100000, after, after.hashKey(), {}, drop)) << c.sfen;
    DualCheckmateSearcher dominance;
    const search::MovePathHash defence{after.turn() == WHITE ? 1u : 0u, 0};
    EXPECT_TRUE(dominance.hasNoEscape(100000, after, after.hashKey(), defence, drop)) << c.sfen;
    Move dominanceBest;
    ASSERT_TRUE(dominance.findCheckmateMove(100000, s, key, root, dominanceBest)) << c.sfen;
    test::RecordProofChecker recordChecker(dominance.mainTable(s.turn()));
    EXPECT_TRUE(recordChecker.attack(s)) << c.sfen << ": " << recordChecker.failure;
  }
}

// A stop that answers yes from the first time it is asked at or after
// `after` nodes of a run.
struct StopAfter : DfpnStop {
  uint64_t after;
  mutable uint64_t firstYes = 0;
  explicit StopAfter(uint64_t n) : after(n) {}
  bool stopRun(uint64_t runNodes) const override {
    if (runNodes >= after && firstYes == 0) firstYes = runNodes;
    return firstYes != 0;
  }
  bool stopping() const override { return firstYes != 0; }
};

// A run told to stop ends within a few nodes of the first poll that says
// so, its answer is no false proof, and the table it leaves behind lets a
// later search with more budget prove what a fresh one proves, with a
// proof that walks.
TEST(Dfpn, ARunEndsSoonAfterItsStopAndItsTableStaysSound) {
  constexpr uint64_t STOP_AT = 300, RUN = 8000;
  int cut = 0;
  for (const auto& p : problems()) {
    state::NumEffectState s(fromSfen(p.sfen));
    DfpnTable freshTable(s.turn());
    Dfpn fresh;
    fresh.table = &freshTable;
    Move freshMove;
    const PDP expected = fresh.findCheckmateMove(s, hash::HashKey(s), {}, RUN, freshMove, MOVE_INVALID);
    if (fresh.nodeCount < 4 * STOP_AT) continue;
    // Eight such problems show it.
    if (++cut > 8) break;
    DfpnTable table(s.turn());
    Dfpn searcher;
    searcher.table = &table;
    const StopAfter stop(STOP_AT);
    searcher.stop = &stop;
    Move move;
    const PDP stopped = searcher.findCheckmateMove(s, hash::HashKey(s), {}, RUN, move, MOVE_INVALID);
    EXPECT_TRUE(searcher.stopped) << p.line;
    ASSERT_NE(stop.firstYes, 0u) << p.line;
    EXPECT_LE(stop.firstYes, STOP_AT + Dfpn::POLL_INTERVAL) << p.line;
    EXPECT_LE(searcher.nodeCount, stop.firstYes + 100) << p.line;
    if (stopped.isProven()) {
      test::ProofChecker checker(table);
      EXPECT_TRUE(checker.attack(s)) << p.line << ": " << checker.failure;
    }
    // Again on the same table, without the stop.
    searcher.stop = nullptr;
    const PDP resumed = searcher.findCheckmateMove(s, hash::HashKey(s), {}, 4 * RUN, move, MOVE_INVALID);
    EXPECT_FALSE(searcher.stopped);
    if (expected.isProven()) {
      EXPECT_TRUE(resumed.isProven()) << p.line;
    }
    if (resumed.isProven()) {
      EXPECT_EQ(p.kind, "mate") << p.line;
      test::ProofChecker checker(table);
      EXPECT_TRUE(checker.attack(s)) << p.line << ": " << checker.failure;
    }
  }
  EXPECT_GT(cut, 8);
}

// The handle's stop reaches every copy; once it has been seen, runs only
// look up what the tables know.
TEST(DualDfpn, AfterItsStopAHandleOnlyLooksUp) {
  state::NumEffectState mate(fromSfen("4k4/9/4P4/9/9/9/9/9/9 b G 1"));
  // A problem whose search takes many polls.
  const auto longOne = std::find_if(problems().begin(), problems().end(), [](const test::MateProblem& q) {
    state::NumEffectState s(fromSfen(q.sfen));
    DfpnTable table(s.turn());
    Dfpn searcher;
    searcher.table = &table;
    Move m;
    searcher.findCheckmateMove(s, hash::HashKey(s), {}, BUDGET, m, MOVE_INVALID);
    return searcher.nodeCount > 20 * Dfpn::POLL_INTERVAL;
  });
  ASSERT_NE(longOne, problems().end());
  state::NumEffectState hard(fromSfen(longOne->sfen));
  DualDfpn dual;
  Move best;
  ASSERT_TRUE(dual.findCheckmateMove(1000, mate, hash::HashKey(mate), {}, best, MOVE_INVALID));
  const StopAfter stop(0);
  dual.setStop(&stop);
  DualDfpn copy(dual);
  EXPECT_EQ(copy.stop(), &stop);
  // The first poll of a run says stop.
  EXPECT_FALSE(copy.findCheckmateMove(1000000, hard, hash::HashKey(hard), {}, best, MOVE_INVALID));
  EXPECT_TRUE(stop.stopping());
  EXPECT_LE(dual.searchNodeCount(), 1000 + static_cast<int64_t>(Dfpn::POLL_INTERVAL) + 100);
  const int64_t spent = dual.nodeCountWithOracles();
  EXPECT_FALSE(dual.findCheckmateMove(1000000, hard, hash::HashKey(hard), {}, best, MOVE_INVALID));
  EXPECT_EQ(dual.nodeCountWithOracles(), spent) << "only look-ups";
  // An escape search gets no budget either: a king without escapes is
  // still seen at its root.
  state::NumEffectState mated(mate);
  mated.makeMove(Move(Position(5, 2), GOLD, BLACK));
  EXPECT_TRUE(copy.hasNoEscape(1000000, mated, hash::HashKey(mated), {}, Move(Position(5, 2), GOLD, BLACK)));
  EXPECT_LE(dual.nodeCountWithOracles(), spent + 2);
  // What the table knows still answers.
  EXPECT_TRUE(copy.findCheckmateMove(1000, mate, hash::HashKey(mate), {}, best, MOVE_INVALID));
  dual.setStop(nullptr);
  EXPECT_EQ(copy.stop(), nullptr);
}

TEST(DualDfpn, LimitLadderTakesItsPaths) {
  state::NumEffectState s(fromSfen("4k4/9/4P4/9/9/9/9/9/9 b G 1"));
  const hash::HashKey key(s);
  Move best;
  {
    DualDfpn dual;
    EXPECT_FALSE(dual.findCheckmateMove(0, s, key, {}, best, MOVE_INVALID)) << "limit 0 only looks up";
    EXPECT_EQ(dual.searchNodeCount(), 0);
    EXPECT_TRUE(dual.findCheckmateMove(80, s, key, {}, best, MOVE_INVALID));
    EXPECT_EQ(dual.workAreas(), 1) << "80 and more skip the quick run";
    EXPECT_GT(dual.searchNodeCount(), 0);
    const int64_t spent = dual.searchNodeCount();
    EXPECT_TRUE(dual.findCheckmateMove(0, s, key, {}, best, MOVE_INVALID)) << "proof found by the lookup";
    EXPECT_EQ(dual.searchNodeCount(), spent);
    EXPECT_EQ(best, Move(Position(5, 2), GOLD, BLACK));
  }
  {
    DualDfpn dual;
    DualDfpn copy(dual);
    EXPECT_EQ(copy.workAreas(), 0) << "a copy allocates its work areas on first use";
  }
  for (int limit : {20, 79}) {
    DualDfpn dual;
    EXPECT_TRUE(dual.findCheckmateMove(limit, s, key, {}, best, MOVE_INVALID)) << limit;
    EXPECT_EQ(dual.workAreas(), 2) << limit << ": quick run, then the shared table";
  }
  // The handle's total limit: once spent, only look-ups.
  DualDfpn capped(0);
  EXPECT_FALSE(capped.findCheckmateMove(1000, s, key, {}, best, MOVE_INVALID));
  EXPECT_EQ(capped.searchNodeCount(), 0);
}

// After the proven first check the defender has no escape; the other
// side's answer is asked of the same handle.
TEST(DualDfpn, NoEscapeAfterTheMatingCheck) {
  int checked = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies > 9 || checked >= 12) continue;
    hash::HashState<state::NumEffectState> s(fromSfen(p.sfen));
    DualDfpn dual;
    Move best;
    if (!dual.findCheckmateMove(30000, s, s.hashKey(), {}, best, MOVE_INVALID)) continue;
    hash::HashState<state::NumEffectState> after(s);
    after.makeMove(best);
    const int64_t before = dual.searchNodeCount();
    EXPECT_TRUE(dual.hasNoEscape(30000, after, after.hashKey(), {}, best)) << p.line;
    EXPECT_GT(dual.searchNodeCount(), before) << p.line;
    // Not in check: no question of escaping.
    EXPECT_FALSE(dual.hasNoEscape(30000, s, s.hashKey(), {}, MOVE_INVALID)) << p.line;
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

// The checking side may not repeat the positions of its current run of
// checks: a proof never passes through them.
TEST(DualDfpn, RegisteredRunOfChecksIsNoMate) {
  int tried = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies < 5 || p.plies > 9 || tried >= 4) continue;
    hash::HashState<state::NumEffectState> s(fromSfen(p.sfen));
    const Player attacker = s.turn();
    std::vector<std::pair<hash::HashKey, PieceStand>> banned;
    for (int round = 0; round < 4; ++round) {
      DualDfpn dual;
      std::vector<hash::HashKey> history;
      MoveStack moves;
      for (const auto& b : banned) history.push_back(b.first);
      history.push_back(s.hashKey());
      Move best;
      // Only the current position's WHITE hand is used for all of them here:
      // the banned positions follow a check, which leaves WHITE's hand alone
      // when BLACK attacks; skip other cases.
      if (attacker != BLACK) break;
      for (size_t i = 0; i < history.size(); ++i) moves.push(MOVE_INVALID);
      dual.registerGameHistory(history, static_cast<int>(history.size()), moves, s, attacker);
      if (!dual.findCheckmateMove(30000, s, s.hashKey(), {}, best, MOVE_INVALID)) break;
      test::ProofChecker checker(dual.sharedTable(attacker));
      for (const auto& b : banned) checker.forbid(b.first, b.second);
      if (round > 0) ++tried;
      // Only the first check is guaranteed to come from the table; a check
      // proven by the root's fixed-depth probe is a mate in three that the
      // history cannot touch, so stop there.
      hash::HashState<state::NumEffectState> after(s);
      after.makeMove(best);
      bool viaTable = dual.sharedTable(attacker).probe(after.hashKey(), PieceStand(WHITE, after)).numbers.isProven();
      if (!viaTable) break;
      EXPECT_TRUE(checker.attack(s)) << p.line << " round " << round << ": " << checker.failure;
      banned.emplace_back(after.hashKey(), PieceStand(WHITE, after));
    }
  }
}

// With a small budget the quick run comes first, on a table that knows
// nothing of the game. Here the position after the quick run's first check
// is an earlier position of the game, which the shared table holds: the
// quick proof runs through a repetition, the shared run cannot confirm it,
// and the answer is no mate.
TEST(DualDfpn, QuickProofThroughAnEarlierPositionIsNoMate) {
  int shown = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies < 5 || shown >= 2) continue;
    hash::HashState<state::NumEffectState> s(fromSfen(p.sfen));
    DfpnTable quickTable(s.turn());
    Dfpn quick;
    quick.table = &quickTable;
    Move quickMove;
    if (!quick.findCheckmateMove(s, s.hashKey(), {}, DualDfpn::QUICK_LIMIT, quickMove, MOVE_INVALID).isProven())
      continue;
    if (FixedDepthCheckmateSearch(s).searchCheckmate(2, quickMove).isProven()) continue;
    hash::HashState<state::NumEffectState> after(s);
    after.makeMove(quickMove);
    DualDfpn dual;
    dual.sharedTable(s.turn()).storeHistoryPosition(after.hashKey(), PieceStand(WHITE, after));
    Dfpn main;
    main.table = &dual.sharedTable(s.turn());
    Move mainMove;
    if (main.findCheckmateMove(s, s.hashKey(), {}, DualDfpn::QUICK_LIMIT, mainMove, MOVE_INVALID).isProven()) continue;
    dual.sharedTable(s.turn()).clear();
    dual.sharedTable(s.turn()).storeHistoryPosition(after.hashKey(), PieceStand(WHITE, after));
    Move best;
    const int64_t before = dual.searchNodeCount();
    EXPECT_FALSE(dual.findCheckmateMove(DualDfpn::QUICK_LIMIT, s, s.hashKey(), {}, best, MOVE_INVALID)) << p.line;
    EXPECT_GT(dual.searchNodeCount(), before) << "the quick run and the shared run were both made";
    ++shown;
  }
  EXPECT_GE(shown, 1);
}

// A proof is filed as an oracle under the king's surroundings and replayed
// on a position that differs far from the king.
TEST(DualDfpn, OracleReplaysAResemblingProof) {
  state::NumEffectState first(fromSfen("8k/6B2/4B2pS/6+P2/9/9/9/9/9 b P2r4g3s4n4l15p 1"));
  state::NumEffectState second(fromSfen("8k/6B2/4B2pS/6+P2/9/9/9/9/P8 b P2r4g3s4n4l14p 1"));
  EXPECT_EQ(DualDfpn::kingAreaKey(first, WHITE, true), DualDfpn::kingAreaKey(second, WHITE, true));
  DualDfpn dual;
  Move best;
  ASSERT_TRUE(dual.findCheckmateMove(100000, first, hash::HashKey(first), {}, best, MOVE_INVALID));
  EXPECT_EQ(dual.oracleKeys(BLACK), 2u);
  EXPECT_EQ(dual.oracleCount(BLACK, DualDfpn::kingAreaKey(first, WHITE, false)), 1);
  const int64_t searched = dual.searchNodeCount(), all = dual.nodeCountWithOracles();
  ASSERT_TRUE(dual.findCheckmateMove(1000, second, hash::HashKey(second), {}, best, MOVE_INVALID));
  EXPECT_EQ(dual.searchNodeCount(), searched) << "proved by the oracle, without a search";
  EXPECT_GT(dual.nodeCountWithOracles(), all);
  test::ProofChecker checker(dual.sharedTable(BLACK));
  EXPECT_TRUE(checker.attack(second)) << checker.failure;
  // The read-only replay proves it too and leaves the table as it was.
  DualDfpn again;
  ASSERT_TRUE(again.findCheckmateMove(100000, first, hash::HashKey(first), {}, best, MOVE_INVALID));
  const uint32_t size = again.sharedTable(BLACK).size();
  EXPECT_TRUE(again.findCheckmateMove(20, second, hash::HashKey(second), {}, best, MOVE_INVALID));
  EXPECT_EQ(again.sharedTable(BLACK).size(), size);
  EXPECT_TRUE(test::bruteMoveMates(second, best, 7));
}

// Keys that share their hashed word or differ in it, past several
// doublings of the slots: each keeps its own list, and clear forgets all.
TEST(OracleMap, KeysKeepTheirListsAsTheMapGrows) {
  OracleMap map;
  const auto keyOf = [](uint32_t n) { return OracleMap::Key{n, 7, n % 3, 0, n / 4, 1}; };
  constexpr uint32_t KEYS = 2000;
  for (uint32_t n = 0; n < KEYS; ++n) {
    OracleMap::List& list = map.insert(keyOf(n));
    ASSERT_EQ(list.count, 0) << n;
    list.entries[list.count++].serial = n;
  }
  EXPECT_EQ(map.size(), KEYS);
  EXPECT_EQ(&map.insert(keyOf(17)), map.find(keyOf(17)));
  EXPECT_EQ(map.size(), KEYS);
  for (uint32_t n = 0; n < KEYS; ++n) {
    const OracleMap::List* list = map.find(keyOf(n));
    ASSERT_NE(list, nullptr) << n;
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(list->entries[0].serial, n);
  }
  EXPECT_EQ(map.find(keyOf(KEYS)), nullptr);
  map.clear();
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.find(keyOf(3)), nullptr);
  EXPECT_EQ(map.insert(keyOf(3)).count, 0);
}

TEST(Threatmate, RulesAndModel) {
  // A quiet move far from the king, level 8 (progress sum 0).
  state::NumEffectState s(fromSfen("4k4/9/9/9/9/9/9/9/P3K4 w - 1"));
  const Move quiet(Position(9, 9), Position(9, 8), PAWN, PTYPE_EMPTY, false, BLACK);
  const threatmate::MoverProgress progress{0, 64};
  int level = 0;
  ASSERT_TRUE(threatmate::progressLevel(progress, level));
  EXPECT_EQ(level, 8);
  EXPECT_FALSE(threatmate::reachesKingArea(s, quiet));
  EXPECT_DOUBLE_EQ(threatmate::threatmateProbabilityByRule(s, quiet, progress), 0.14094);
  EXPECT_FALSE(threatmate::isThreatmateByRule(s, quiet, progress));
  EXPECT_NEAR(threatmate::threatmateScore(s, quiet, 0, progress), -3.7460724 + 0.2046128 * 8, 1e-9);
  // Low level: the fixed low probability.
  EXPECT_DOUBLE_EQ(threatmate::threatmateProbabilityByRule(s, quiet, {-1000, 64}), 0.041633);
  // A progress sum beyond the scale is clamped.
  int high = 0, clamped = 0;
  threatmate::progressLevel({1000, 64}, high);
  threatmate::progressLevel({48, 64}, clamped);
  EXPECT_EQ(high, clamped);
  // No usable progress scale: no division by zero, both probabilities 0.
  for (int m : {0, 1, 15}) {
    EXPECT_FALSE(threatmate::progressLevel({5, m}, level)) << m;
    EXPECT_EQ(threatmate::threatmateProbability(s, quiet, 0, {5, m}), 0.0);
    EXPECT_EQ(threatmate::threatmateProbabilityByRule(s, quiet, {5, m}), 0.0);
  }
}

}  // namespace
}  // namespace kiv::checkmate
