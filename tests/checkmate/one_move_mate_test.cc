#include <gtest/gtest.h>

#include "move_generator/attack_test_util.h"
#include "checkmate/one_move_mate.h"
#include "checkmate/one_move_mate_table.h"
#include "record/usi.h"

namespace kiv::test {
namespace {

using checkmate::OneMoveMate;

state::NumEffectState withTurn(const state::SimpleState& simple, Player p) {
  state::SimpleState s(simple);
  s.setTurn(p);
  return state::NumEffectState(s);
}

// m is a legal move of the side to move after which the opponent is in
// check and has no legal move.
bool mates(const state::NumEffectState& s, Move m) {
  bool legal = false;
  for (Move x : legalMoves(s)) legal |= x == m;
  if (!legal) return false;
  const state::NumEffectState next = after(s, m);
  return next.inCheck() && legalMoves(next).empty();
}

TEST(OneMoveMate, NeverReportsAMateThatIsNone) {
  int asked = 0, found = 0;
  for (const state::SimpleState& simple : attackPositions(5, 3, 100, 1500)) {
    for (Player attacker : {BLACK, WHITE}) {
      const state::NumEffectState s = withTurn(simple, attacker);
      if (s.inCheck(attacker) || s.kingSquare(alt(attacker)).isPieceStand()) continue;
      ++asked;
      Move m = MOVE_INVALID;
      const bool has = OneMoveMate::hasMate(attacker, s);
      const bool fin = OneMoveMate::findMate(attacker, s, m);
      ASSERT_EQ(has, fin) << s;
      if (!fin) {
        EXPECT_EQ(m, MOVE_INVALID);
        continue;
      }
      ++found;
      EXPECT_FALSE(m.isDrop() && m.ptype() == PAWN) << s << m;
      ASSERT_TRUE(mates(s, m)) << s << m;
    }
  }
  EXPECT_GT(asked, 2000);
  EXPECT_GT(found, 50);
}

struct Problem {
  const char* sfen;
  Player attacker;
  const char* mate;  // USI text of the expected move, "" when none is found
};

TEST(OneMoveMate, FindsTheMatesOfHandMadeProblems) {
  const Problem problems[] = {
      // Gold drop on the king's head; the silver there leaves two escapes.
      {"4k4/9/4P4/9/9/9/9/9/8K b GS 1", BLACK, "G*5b"},
      {"4k4/9/4P4/9/9/9/9/9/8K b S 1", BLACK, ""},
      // Only a pawn drop would mate, and pawn drops do not count.
      {"4k4/9/4P4/9/9/9/9/9/8K b P 1", BLACK, ""},
      {"8k/7s1/7P1/9/9/9/9/9/K8 b P 1", BLACK, ""},
      // Knight checks into a king boxed in by its own pieces.
      {"7nk/7bl/9/9/9/9/9/9/4K4 b N 1", BLACK, "N*2c"},
      {"7nk/7bl/9/9/6N2/9/9/9/4K4 b N 1", BLACK, "3e2c"},
      // A promoting pawn push supported by a gold.
      {"4k4/9/4PG3/9/9/9/9/9/8K b - 1", BLACK, "5c5b+"},
      // The same problems for WHITE.
      {"k8/9/9/9/9/9/4p4/9/4K4 w gs 1", WHITE, "G*5h"},
      {"4k4/9/9/9/9/9/9/LB7/KN7 w n 1", WHITE, "N*8g"},
      // A rook drop mate next to the king in the corner.
      {"7gk/9/8P/9/9/9/9/9/K8 b R 1", BLACK, ""},
      {"8k/6s2/7PP/9/9/9/9/9/K8 b G 1", BLACK, "G*1b"},
  };
  for (const Problem& p : problems) {
    const state::NumEffectState s(fromSfen(p.sfen));
    Move m = MOVE_INVALID;
    const bool found = OneMoveMate::findMate(p.attacker, s, m);
    if (*p.mate == 0) {
      EXPECT_FALSE(found) << p.sfen << " " << m;
      continue;
    }
    ASSERT_TRUE(found) << p.sfen;
    EXPECT_EQ(record::usi::moveToUsi(m), p.mate) << p.sfen;
    EXPECT_TRUE(mates(withTurn(s, p.attacker), m)) << p.sfen;
  }
}

TEST(OneMoveMate, NoDefenderKingNoMate) {
  const state::NumEffectState s(fromSfen("9/9/4P4/9/9/9/9/9/8K b GSRB 1"));
  Move m = MOVE_INVALID;
  EXPECT_FALSE(OneMoveMate::findMate(BLACK, s, m));
  EXPECT_FALSE(OneMoveMate::hasMate(BLACK, s));
  EXPECT_EQ(m, MOVE_INVALID);
}

TEST(OneMoveMateTables, TellingEntries) {
  const checkmate::OneMoveMateDropTable& t = checkmate::oneMoveMateDropTable();
  auto bits = [](std::initializer_list<int> ds) {
    unsigned v = 0;
    for (int d : ds) v |= 1u << d;
    return v;
  };
  EXPECT_EQ(t.dropDirections[0][GOLD], bits({UL, U, UR, L, R, D}));
  EXPECT_EQ(t.dropDirections[0][SILVER], bits({UL, U, UR, DL, DR}));
  EXPECT_EQ(t.dropDirections[0][LANCE], bits({U}));
  EXPECT_EQ(t.dropDirections[1 << D][GOLD], bits({L, R}));
  EXPECT_EQ(t.dropDirections[1 << D][ROOK], bits({U}));
  EXPECT_EQ(t.dropDirections[1 << UL][BISHOP], bits({DR}));
  for (int h = 0; h < 256; ++h)
    for (Ptype x : {KNIGHT, PAWN, KING}) ASSERT_EQ(t.dropDirections[h][x], 0);
  EXPECT_TRUE(t.dropPieceMask[0].none());
  // Drop target U, escape D: lances and rooks, nothing else.
  EXPECT_EQ(t.dropPieceMask[(1 << U) | (1 << (8 + D))].value(), (uint64_t(0xcf) << 32));
  EXPECT_EQ(t.dropPieceMask[1 << UL].value(), uint64_t(0x3fc00000) | (uint64_t(0x30) << 32));
  EXPECT_EQ(t.uncoveredNeighbours[ROOK][UL], 0x1ff);
  EXPECT_EQ(t.uncoveredNeighbours[PROOK][UL], bits({R, D, DR}));
  EXPECT_EQ(t.uncoveredNeighbours[GOLD][U], bits({DL, D, DR}));
  EXPECT_EQ(t.dropLineNeighbours[SILVER][DL], bits({UL, L, D, DR}));
  EXPECT_EQ(t.dropLineNeighbours[ROOK][U], bits({L, R}));
  const checkmate::KingNeighbourBoardMask& b = checkmate::kingNeighbourBoardMask();
  EXPECT_EQ(b.mask[1][Position(5, 5).index()], 0xffffffffu);
  EXPECT_EQ(b.mask[1][Position(5, 8).index()], 0xfffff8ffu);
  EXPECT_EQ(b.mask[0][Position(5, 8).index()], 0xffff1fffu);
  EXPECT_EQ(b.mask[0][Position(1, 1).index()], 0xffff20ffu);
  EXPECT_EQ(b.mask[1][Position(1, 1).index()], 0xffff04ffu);
}

}  // namespace
}  // namespace kiv::test
