#include <gtest/gtest.h>

#include <set>

#include "checkmate/check_move_generator.h"
#include "checkmate/check_move_setup.h"
#include "checkmate/dominance_table.h"
#include "misc/random.h"
#include "move_generator/legal_moves.h"
#include "record/csa_record.h"
#include "mate_oracle.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;

// Positions from the problem set, two real game records and random legal
// play from each of them.
std::vector<state::NumEffectState> samplePositions() {
  std::vector<state::NumEffectState> out;
  std::vector<state::NumEffectState> starts;
  for (const auto& p : test::loadMateProblems()) starts.emplace_back(test::fromSfen(p.sfen));
  for (const char* name : {"/record/floodgate-2017.csa", "/record/wcsc31.csa"}) {
    const record::csa::CsaFile file(std::string(KIV_TEST_DATA) + name);
    state::NumEffectState s = file.initialEffectState();
    const auto& rec = file.record();
    for (int i = 0; i < rec.moveRecordCount(); ++i) {
      out.push_back(s);
      s.makeMove(rec.moveRecord(i)->getMove());
      if (i % 16 == 0) starts.push_back(s);
    }
  }
  for (int g = 0; g < 20; ++g) starts.emplace_back(state::SimpleState(state::HIRATE));
  for (const state::NumEffectState& start : starts) {
    state::NumEffectState s = start;
    for (int ply = 0; ply < 60; ++ply) {
      out.push_back(s);
      MoveVector legal;
      move_generator::listLegalMoves(s, legal);
      if (legal.empty()) break;
      // Prefer checks now and then so that many positions are in check.
      Move m = legal[misc::random() % legal.size()];
      if (misc::random() % 3 == 0)
        for (Move c : legal) {
          bool check = false;
          auto f = [&](Position) { check = s.inCheck(); };
          test::playMove(s, c, f);
          if (check) {
            m = c;
            break;
          }
        }
      s.makeMove(m);
    }
  }
  return out;
}

template <Player P>
void generateAttack(const state::NumEffectState& s, CheckMovePool& pool, CheckMoveList& list) {
  CheckMoveGenerator<P>::generateAttack(s, pool, list);
}

bool independentNoPromote(Move m) {
  if (m.isDrop() || m.isPromotion()) return false;
  if (m.ptype() != PAWN && m.ptype() != BISHOP && m.ptype() != ROOK) return false;
  auto zone = [&](Position p) { return m.player() == BLACK ? p.y() <= 3 : p.y() >= 7; };
  return zone(m.from()) || zone(m.to());
}

TEST(CheckMoveGenerator, ListsMatchTheLegalMoves) {
  const auto positions = samplePositions();
  ASSERT_GE(positions.size(), 10000u);
  int checkedEscapes = 0, attackerInCheck = 0, pawnMatesLeftOut = 0;
  for (const state::NumEffectState& start : positions) {
    state::NumEffectState s = start;
    const Player attacker = s.turn();
    if (s.kingSquare(alt(attacker)).isPieceStand()) continue;
    DominanceTable table(attacker);
    CheckMoveList list;
    if (attacker == BLACK) generateAttack<BLACK>(s, table.movePool(), list);
    else generateAttack<WHITE>(s, table.movePool(), list);
    std::set<unsigned> got, want;
    for (const CheckMove& e : list) {
      got.insert(e.move.intValue());
      EXPECT_EQ(e.flags, independentNoPromote(e.move) ? CheckMove::NO_PROMOTE : 0) << e.move;
      EXPECT_EQ(e.record, nullptr);
    }
    EXPECT_EQ(got.size(), list.size());
    MoveVector legal;
    move_generator::listLegalMoves(s, legal);
    attackerInCheck += s.inCheck();
    for (Move m : legal) {
      bool check = false;
      auto f = [&](Position) {
        check = s.inCheck();
        if (!check) return;
        ++checkedEscapes;
        CheckMoveList escapes;
        const int kingMoves = attacker == BLACK
                                  ? CheckMoveGenerator<BLACK>::generateEscape(s, table.movePool(), escapes)
                                  : CheckMoveGenerator<WHITE>::generateEscape(s, table.movePool(), escapes);
        MoveVector all;
        move_generator::listLegalMoves(s, all);
        std::set<unsigned> a, b;
        int quietKing = 0;
        for (const CheckMove& e : escapes) {
          a.insert(e.move.intValue());
          if (e.move.ptype() == KING || e.move.isCapture()) {
            EXPECT_EQ(e.flags, 0) << e.move;
          }
          quietKing += e.move.ptype() == KING && !e.move.isCapture();
        }
        for (Move e : all) b.insert(e.intValue());
        EXPECT_EQ(a.size(), escapes.size());
        EXPECT_EQ(a, b) << m;
        EXPECT_EQ(kingMoves, quietKing);
      };
      test::playMove(s, m, f);
      if (check) want.insert(m.intValue());
    }
    // Every legal check is listed; what is listed beyond the legal checks
    // are pawn drops that would mate (refused later by the searches).
    for (unsigned m : want) EXPECT_TRUE(got.count(m)) << Move::makeDirect(m);
    for (unsigned m : got) {
      if (want.count(m)) continue;
      const Move move = Move::makeDirect(m);
      const bool pawnMate = move.isDrop() && move.ptype() == PAWN &&
                            (attacker == BLACK ? move_generator::isPawnDropCheckmate<BLACK>(s, move.to())
                                               : move_generator::isPawnDropCheckmate<WHITE>(s, move.to()));
      EXPECT_TRUE(pawnMate) << move;
      pawnMatesLeftOut += pawnMate;
    }
  }
  EXPECT_GT(checkedEscapes, 1000);
  EXPECT_GT(attackerInCheck, 100);
}

TEST(CheckMoveGenerator, FlagCases) {
  // A BLACK rook leaving rank 2 without promoting; a WHITE pawn onto rank 7.
  EXPECT_TRUE(isNoPromoteCheck<BLACK>(Move(Position(2, 2), Position(2, 5), ROOK, PTYPE_EMPTY, false, BLACK)));
  EXPECT_FALSE(isNoPromoteCheck<BLACK>(Move(Position(2, 5), Position(2, 6), ROOK, PTYPE_EMPTY, false, BLACK)));
  EXPECT_FALSE(isNoPromoteCheck<BLACK>(Move(Position(2, 4), Position(2, 3), SILVER, PTYPE_EMPTY, false, BLACK)));
  EXPECT_TRUE(isNoPromoteCheck<WHITE>(Move(Position(5, 6), Position(5, 7), PAWN, PTYPE_EMPTY, false, WHITE)));

  // A defender holding a pawn, a gold and a bishop: the bishop drop is
  // always set aside; pawn and gold drops only where nobody defends and the
  // attacker covers the square once.
  state::NumEffectState w(test::fromSfen("k8/9/9/9/9/9/9/9/R3K4 w pgb 1"));
  ASSERT_TRUE(w.inCheck());
  DominanceTable table(BLACK);
  CheckMoveList escapes;
  CheckMoveGenerator<BLACK>::generateEscape(w, table.movePool(), escapes);
  int bishops = 0;
  for (const CheckMove& e : escapes) {
    if (!e.move.isDrop()) continue;
    if (e.move.ptype() == BISHOP) {
      ++bishops;
      EXPECT_EQ(e.flags, CheckMove::BLOCK);
    }
    // Squares next to the king are covered by the defender: flag 0.
    if (e.move.ptype() == GOLD && e.move.to() == Position(9, 2)) {
      EXPECT_EQ(e.flags, 0);
    }
    if (e.move.ptype() == GOLD && e.move.to() == Position(9, 5)) {
      EXPECT_EQ(e.flags, CheckMove::BLOCK);
    }
  }
  EXPECT_EQ(bishops, 7);
}

TEST(CheckMoveSetUp, ChecksGetCostsAndTheRefutingEscapeGoesFirst) {
  // No checks while in check: PawnCheckmate rather than NoCheckmate.
  {
    state::NumEffectState s(test::fromSfen("8k/9/9/9/9/9/9/9/7rK b - 1"));
    ASSERT_TRUE(s.inCheck());
    DominanceTable table(BLACK);
    CheckMoveSetUp setUp{&s, &table};
    CheckHashRecord* r = table.findOrCreate(hash::HashKey(s), PieceStand(WHITE, s), {});
    EXPECT_TRUE(setUp.setUpCheckMoves<BLACK>(r));
    EXPECT_EQ(r->pdp, PDP::PawnCheckmate());
    EXPECT_EQ(r->proof_pieces_type, 2);
  }
  // A pawn drop onto a square defended once and attacked by nothing else
  // costs 1; a gold drop there costs 4; a mate in one solves at once.
  {
    state::NumEffectState s(test::fromSfen("4k4/9/9/9/9/9/9/9/4K4 b PG 1"));
    DominanceTable table(BLACK);
    CheckMoveSetUp setUp{&s, &table};
    CheckHashRecord* r = table.findOrCreate(hash::HashKey(s), PieceStand(WHITE, s), {});
    EXPECT_FALSE(setUp.setUpCheckMoves<BLACK>(r));
    const CheckMove* pawn = r->moves.find(Move(Position(5, 2), PAWN, BLACK));
    const CheckMove* gold = r->moves.find(Move(Position(5, 2), GOLD, BLACK));
    ASSERT_TRUE(pawn && gold);
    EXPECT_EQ(pawn->proofCost, 1);
    EXPECT_EQ(gold->proofCost, 4);
    state::NumEffectState m(test::fromSfen("4k4/9/4P4/9/9/9/9/9/4K4 b G 1"));
    DominanceTable t2(BLACK);
    CheckMoveSetUp mate{&m, &t2};
    CheckHashRecord* q = t2.findOrCreate(hash::HashKey(m), PieceStand(WHITE, m), {});
    EXPECT_TRUE(mate.setUpCheckMoves<BLACK>(q));
    EXPECT_EQ(q->pdp, PDP::Checkmate());
    ASSERT_EQ(q->moves.size(), 1u);
    EXPECT_EQ(q->bestMove->flags, CheckMove::IMMEDIATE_CHECKMATE);
    EXPECT_EQ(q->pieces.count(GOLD), 1u);
  }
  // On every checked position of the problem set, the escape list keeps
  // every legal escape exactly once, also when an escape refutes the check
  // and is moved to the front.
  int proven = 0;
  for (const auto& p : test::loadMateProblems()) {
    state::NumEffectState s(test::fromSfen(p.sfen));
    const Player attacker = s.turn();
    MoveVector legal;
    move_generator::listLegalMoves(s, legal);
    for (Move m : legal) {
      auto f = [&](Position) {
        if (!s.inCheck()) return;
        DominanceTable table(attacker);
        CheckMoveSetUp setUp{&s, &table};
        const hash::HashKey key(s);
        CheckHashRecord* r = table.findOrCreate(key, PieceStand(WHITE, s), {});
        const bool solved = attacker == BLACK ? setUp.setUpEscapeMoves<BLACK>(r, key, {})
                                              : setUp.setUpEscapeMoves<WHITE>(r, key, {});
        MoveVector all;
        move_generator::listLegalMoves(s, all);
        std::multiset<unsigned> a, b;
        for (const CheckMove& e : r->moves) a.insert(e.move.intValue());
        for (Move e : all) b.insert(e.intValue());
        EXPECT_EQ(a, b) << p.line << " " << m;
        EXPECT_EQ(solved, all.empty());
        if (all.empty()) return;
        // Escapes proven at set-up are mated in one indeed.
        for (const CheckMove& e : r->moves)
          if (e.record && e.record->isProven()) {
            bool mated = false;
            auto g = [&](Position) { mated = test::bruteMates(s, 1); };
            test::playMove(s, e.move, g);
            EXPECT_TRUE(mated) << p.line << " " << e.move;
            ++proven;
          }
      };
      test::playMove(s, m, f);
    }
  }
  EXPECT_GT(proven, 10);
}

}  // namespace
}  // namespace kiv::checkmate
