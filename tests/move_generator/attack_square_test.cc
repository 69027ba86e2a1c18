/*
 * Checks the generators of moves that attack a given square against brute force: each legal move
 * is played and the mover's effect count on the target is compared before and after. AttackSquare
 * runs with two actions, PushMove, which stores whatever is generated, and PushLegalMove, which
 * drops moves that expose the mover's own king. Positions and targets come from fixed seeds, so a
 * failure can be repeated.
 */
#include <gtest/gtest.h>

#include "attack_test_util.h"
#include "move_generator/attack_square.h"
#include "move_generator/check.h"

namespace kiv::test {
namespace {

using move_generator::AttackPinned;
using move_generator::AttackSquare;
using move_generator::PushLegalMove;
using move_generator::PushMove;

// Runs the generator for one side. The legal variant wraps the same push, so in both cases the
// moves end up in v.
template <Player P, class Action>
std::vector<Move> attacks(const state::NumEffectState& s, Position target) {
  MoveVector v;
  PushMove push(v);
  if constexpr (std::is_same_v<Action, PushMove>) {
    AttackSquare<P, PushMove>::generate(s, target, push);
  } else {
    PushLegalMove legal(s, push);
    AttackSquare<P, PushLegalMove>::generate(s, target, legal);
  }
  return toVector(v);
}
// Turns the side to move, known only at run time, into the template argument.
template <class Action>
std::vector<Move> attacks(const state::NumEffectState& s, Position target) {
  return s.turn() == BLACK ? attacks<BLACK, Action>(s, target) : attacks<WHITE, Action>(s, target);
}

// Gives the enemy king's square, if that king is on the board, and three random squares. These may
// repeat and may be occupied.
std::vector<Position> targetsOf(const state::NumEffectState& s, std::mt19937& rng) {
  std::vector<Position> out;
  if (!s.kingSquare(alt(s.turn())).isPieceStand()) out.push_back(s.kingSquare(alt(s.turn())));
  for (int i = 0; i < 3; ++i) out.push_back(Position::nth(rng() % 81));
  return out;
}

// Every legal move that raises the mover's effect count on the target is
// listed; every listed move is legal, none goes to the target, none twice.
TEST(AttackSquare, ListsEveryLegalMoveThatAddsAnEffect) {
  std::mt19937 rng(7);
  int listed = 0;
  for (const state::SimpleState& simple : attackPositions(31, 2, 100, 150)) {
    const state::NumEffectState s(simple);
    // In check a legal move must also answer the check, so such positions are left out of the
    // comparison.
    if (s.inCheck()) continue;
    const Player p = s.turn();
    const std::vector<Move> legal = legalMoves(s);
    std::vector<state::NumEffectState> next;
    for (Move m : legal) next.push_back(after(s, m));
    for (Position target : targetsOf(s, rng)) {
      const std::vector<Move> got = attacks<PushLegalMove>(s, target);
      listed += static_cast<int>(got.size());
      EXPECT_FALSE(hasDuplicates(got)) << s << target << show(got);
      for (Move m : got) {
        EXPECT_NE(m.to(), target) << s << m;
        const bool isLegal = std::find(legal.begin(), legal.end(), m) != legal.end();
        // A pawn drop that mates is against the rules and thus missing from legalMoves, yet the
        // generator may list it.
        const bool pawnDropMate =
            m.isDrop() && m.ptype() == PAWN &&
            (p == BLACK ? move_generator::isPawnDropCheckmate<BLACK>(s, m.to())
                        : move_generator::isPawnDropCheckmate<WHITE>(s, m.to()));
        ASSERT_TRUE(isLegal || pawnDropMate) << s << target << " " << m;
      }
      for (size_t i = 0; i < legal.size(); ++i) {
        // A move is required only if it strictly raises the count; one that gains an effect and
        // loses another is not. Moves to or from the target itself are left out.
        if (legal[i].to() == target || legal[i].from() == target || next[i].countEffect(p, target) <= s.countEffect(p, target)) continue;
        ASSERT_TRUE(std::find(got.begin(), got.end(), legal[i]) != got.end())
            << s << "target " << target << " missing " << legal[i];
      }
    }
  }
  // Keeps the test from passing because hardly anything was generated.
  EXPECT_GT(listed, 3000);
}

TEST(AttackSquare, PlainBuildAddsExactlyTheMovesTheFilterDrops) {
  std::mt19937 rng(3);
  int extra = 0;
  for (const state::SimpleState& simple : attackPositions(41, 2, 100, 200)) {
    const state::NumEffectState s(simple);
    for (Position target : targetsOf(s, rng)) {
      const std::vector<Move> plain = attacks<PushMove>(s, target);
      std::vector<Move> kept;
      for (Move m : plain) {
        ASSERT_TRUE(s.isPossibleMove(m)) << s << m;
        // A drop takes no piece away from a line to the king, so only moves on the board need the
        // test.
        if (m.isDrop() || keepsKingSafe(s, m))
          kept.push_back(m);
        else
          ++extra;
      }
      if (!s.inCheck()) {
        // Compares order as well as content: the filter may only leave moves out.
        EXPECT_EQ(kept, attacks<PushLegalMove>(s, target)) << s << target;
      }
    }
  }
  EXPECT_GT(extra, 0);
}

TEST(AttackPinned, OneListPerPinnedPiece) {
  // A WHITE silver alone between BLACK's rook and WHITE's king on file 5,
  // and a WHITE gold pinned by BLACK's bishop.
  const state::NumEffectState s(fromSfen("4k4/3g5/2B6/4s4/9/4R4/9/9/K8 b G 1"));
  MoveVector v;
  PushMove push(v);
  AttackPinned<BLACK>::generate(s, push);
  MoveVector expected;
  PushMove e(expected);
  // The order counts in the comparison: first the silver on (5, 4), then the gold on (6, 2).
  AttackSquare<BLACK, PushMove>::generate(s, Position(5, 4), e);
  AttackSquare<BLACK, PushMove>::generate(s, Position(6, 2), e);
  EXPECT_EQ(toVector(v), toVector(expected));
  EXPECT_FALSE(v.empty());
  // A second piece between rook and silver: no list for the rook.
  const state::NumEffectState t(fromSfen("4k4/9/9/4s4/4p4/4R4/9/9/K8 b G 1"));
  MoveVector w;
  PushMove pw(w);
  AttackPinned<BLACK>::generate(t, pw);
  EXPECT_TRUE(w.empty());
}

// Targets without a king, and vectors that are almost full, are handled.
TEST(AttackGenerators, MissingKingAndFullVector) {
  const state::NumEffectState s(fromSfen("9/9/9/9/9/9/9/9/K8 b RBGSNLP 1"));
  MoveVector v;
  PushMove push(v);
  PushLegalMove legal(s, push);
  // Without a WHITE king this square is not on the board, and the generator has to return without
  // a move.
  move_generator::Check<BLACK, PushLegalMove>::generate(s, s.kingSquare(WHITE), legal);
  AttackPinned<BLACK>::generate(s, push);
  EXPECT_TRUE(v.empty());
  for (const state::SimpleState& simple : attackPositions(51, 1, 60, 60)) {
    const state::NumEffectState x(simple);
    MoveVector full;
    while (full.size() < 590) full.push_back(MOVE_INVALID);
    // Ten places are left below the limit of 600. Going through 81 targets with one vector tries
    // to add further moves after it has filled up.
    PushMove pf(full);
    for (int i = 0; i < 81; ++i) {
      if (x.turn() == BLACK)
        AttackSquare<BLACK, PushMove>::generate(x, Position::nth(i), pf);
      else
        AttackSquare<WHITE, PushMove>::generate(x, Position::nth(i), pf);
    }
    if (x.turn() == BLACK)
      AttackPinned<BLACK>::generate(x, pf);
    else
      AttackPinned<WHITE>::generate(x, pf);
    EXPECT_LE(full.size(), 600u);
  }
}

}  // namespace
}  // namespace kiv::test
