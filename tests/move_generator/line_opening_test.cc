// Line-opening moves against worked positions, and against a brute-force
// list over random positions: the blocker's moves (legal, or merely
// following piece movement) that leave the line and after which the moved
// piece does not attack the target, in the order steps, then slides
// nearest first, the promoting move before the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "move_generator/line_opening.h"
#include "support/brute_force.h"

namespace kiv {
namespace {

using move_generator::LineOpening;
using move_generator::PushLegalMove;
using move_generator::PushMove;
using state::NumEffectState;
using state::SimpleState;

struct Placed {
  Player owner;
  int x, y;
  Ptype ptype;
};

// Builds a state from nothing but the listed pieces. The rest go to the hand of the side not to
// move. The recount comes last because it depends on the final board and hands.
SimpleState position(const std::vector<Placed>& placed, Player turn) {
  SimpleState s;
  s.resetToEmpty();
  for (const Placed& p : placed) s.setPiece(p.owner, Position(p.x, p.y), p.ptype);
  s.putAllRemainingInHand(alt(turn));
  s.setTurn(turn);
  s.recountHandsAndPawnFiles();
  return s;
}

// Turns the long direction from the sliding piece to the target into an index starting at 0. The
// tests treat d and 7 - d as the same line seen from its two ends.
int directionBetween(Position line, Position target) { return longDirectionOf(line, target) - LONG_DIRECTION_MIN; }

// Runs the generator for a player known only at run time by choosing the matching template
// instance. With legal set, moves pass through PushLegalMove before they reach the list; otherwise
// PushMove stores them directly.
std::vector<Move> generate(const NumEffectState& s, Player p, Position blocker, Position target, int direction,
                           bool legal) {
  MoveVector out;
  PushMove push(out);
  const Piece b = s.pieceAt(blocker);
  if (legal) {
    PushLegalMove action(s, push);
    if (p == BLACK)
      LineOpening<BLACK>::generate(s, b, action, target, direction);
    else
      LineOpening<WHITE>::generate(s, b, action, target, direction);
  } else if (p == BLACK) {
    LineOpening<BLACK>::generateUnfiltered(s, b, push, target, direction);
  } else {
    LineOpening<WHITE>::generateUnfiltered(s, b, push, target, direction);
  }
  // The order of generation is kept, since the tests compare sequences and not sets.
  return std::vector<Move>(out.begin(), out.end());
}

// Writes a move as file, rank and a plus sign for promotion, so (5, 3) promoting becomes 53+.
// Origin, player and captured type are lost here and need checks of their own.
std::vector<std::string> texts(const std::vector<Move>& moves) {
  std::vector<std::string> r;
  for (Move m : moves)
    r.push_back(std::to_string(m.to().x()) + std::to_string(m.to().y()) + (m.isPromotion() ? "+" : ""));
  return r;
}

// ------------------------------------------------------------ worked cases
struct Case {
  const char* name;
  Player p;
  std::vector<Placed> pieces;
  // The sliding piece stands on line, the piece to move away on blocker, and target lies beyond it
  // on the same straight line in most cases. The target may be empty.
  Position line, blocker, target;
  // Chooses the filtered build. Several pinned positions appear twice, once per value, to show
  // what the filter removes.
  bool legal;
  std::vector<std::string> expected;
};

constexpr Player B = BLACK, W = WHITE;

// How the target removes moves, by the gold on (5, 5) with the rook behind it: 54 and 56 stay on
// the file and never open it. With the target on (5, 1), 64, 44, 65 and 45 remain. With it on (5,
// 3), a gold on 64 or 44 would attack it, leaving 65 and 45. With it on (5, 4), all four would
// attack it and the list is empty.
std::vector<Case> workedCases() {
  // Promotion can decide whether the target is attacked. A knight going from (5, 5) to 63 or 43
  // attacks (5, 1) if it stays a knight but not once promoted, so only 63+ and 43+ are expected.
  // The pawn reaching 53 is the reverse: promoted it attacks (4, 3), so only the plain move
  // remains.
  const Position P55(5, 5);
  // Sliding blockers lose single squares in the middle of a ray. The rook on (5, 5) with the
  // target on (2, 2) skips 52, from where it would attack along the rank, and 25, from where it
  // would attack along the file, yet goes on to 51 and 15. The generator may not stop a slide at
  // such a square.
  return {
      {"gold off the file", B, {{B, 5, 5, GOLD}, {B, 5, 9, ROOK}, {W, 5, 1, KING}}, {5, 9}, P55, {5, 1}, false,
       {"64", "44", "65", "45"}},
      {"gold next to the king drops the forward steps", B, {{B, 5, 5, GOLD}, {B, 5, 9, ROOK}, {W, 5, 3, KING}},
       {5, 9}, P55, {5, 3}, false, {"65", "45"}},
      {"gold beside the target", B, {{B, 5, 5, GOLD}, {B, 5, 9, ROOK}, {W, 5, 4, KING}}, {5, 9}, P55, {5, 4},
       false, {}},
      {"white gold", W, {{W, 5, 5, GOLD}, {W, 5, 1, ROOK}, {B, 5, 9, KING}}, {5, 1}, P55, {5, 9}, false,
       {"46", "66", "45", "65"}},
      {"gold pinned on its rank", B,
       {{B, 5, 5, GOLD}, {B, 5, 9, ROOK}, {W, 5, 1, KING}, {B, 8, 5, KING}, {W, 1, 5, ROOK}}, {5, 9}, P55,
       {5, 1}, true, {"65", "45"}},
      {"gold pinned on a diagonal", B,
       {{B, 5, 5, GOLD}, {B, 5, 9, ROOK}, {W, 5, 1, KING}, {B, 7, 3, KING}, {W, 3, 7, BISHOP}}, {5, 9}, P55,
       {5, 1}, true, {"64"}},
      {"gold pinned, plain build", B,
       {{B, 5, 5, GOLD}, {B, 5, 9, ROOK}, {W, 5, 1, KING}, {B, 7, 3, KING}, {W, 3, 7, BISHOP}}, {5, 9}, P55,
       {5, 1}, false, {"64", "44", "65", "45"}},
      {"bishop off the file", B, {{B, 5, 4, BISHOP}, {B, 5, 9, ROOK}, {W, 5, 1, KING}}, {5, 9}, {5, 4}, {5, 1},
       false, {"63+", "63", "72+", "72", "81+", "81", "43+", "43", "32+", "32", "21+", "21", "65", "76", "87",
               "98", "45", "36", "27", "18"}},
      {"bishop next to the target", B, {{B, 5, 4, BISHOP}, {B, 5, 9, ROOK}, {W, 5, 2, KING}}, {5, 9}, {5, 4},
       {5, 2}, false, {"72+", "72", "81+", "81", "32+", "32", "21+", "21", "65", "76", "87", "98", "45", "36",
                       "27", "18"}},
      {"bishop in the zone", B, {{B, 5, 3, BISHOP}, {B, 5, 9, ROOK}}, {5, 9}, {5, 3}, {5, 2}, false,
       {"62", "71+", "71", "42", "31+", "31", "64+", "64", "75+", "75", "86+", "86", "97+", "97", "44+", "44",
        "35+", "35", "26+", "26", "17+", "17"}},
      {"white bishop", W, {{W, 5, 6, BISHOP}, {W, 5, 1, ROOK}, {B, 5, 9, KING}}, {5, 1}, {5, 6}, {5, 9}, false,
       {"47+", "47", "38+", "38", "29+", "29", "67+", "67", "78+", "78", "89+", "89", "45", "34", "23", "12",
        "65", "74", "83", "92"}},
      {"rook off a diagonal", B, {{B, 5, 5, ROOK}, {B, 8, 8, BISHOP}, {W, 2, 2, KING}}, {8, 8}, P55, {2, 2},
       false, {"54", "53+", "53", "51+", "51", "65", "75", "85", "95", "45", "35", "15", "56", "57", "58", "59"}},
      {"rook pinned on its file", B,
       {{B, 5, 5, ROOK}, {B, 8, 8, BISHOP}, {W, 2, 2, KING}, {B, 5, 9, KING}, {W, 5, 1, LANCE}}, {8, 8}, P55,
       {2, 2}, true, {"54", "53+", "53", "51+", "51", "56", "57", "58"}},
      {"rook pinned, plain build", B,
       {{B, 5, 5, ROOK}, {B, 8, 8, BISHOP}, {W, 2, 2, KING}, {B, 5, 9, KING}, {W, 5, 1, LANCE}}, {8, 8}, P55,
       {2, 2}, false, {"54", "53+", "53", "51+", "51", "65", "75", "85", "95", "45", "35", "15", "56", "57", "58"}},
      {"dragon off the file", B, {{B, 5, 5, PROOK}, {B, 5, 9, LANCE}, {W, 5, 3, KING}}, {5, 9}, P55, {5, 3}, false,
       {"66", "46", "65", "75", "85", "95", "45", "35", "25", "15"}},
      {"dragon next to the target", B, {{B, 5, 5, PROOK}, {B, 5, 9, LANCE}, {W, 5, 4, KING}}, {5, 9}, P55, {5, 4},
       false, {"66", "46", "75", "85", "95", "35", "25", "15"}},
      {"dragon pinned on a diagonal", B, {{B, 5, 5, PROOK}, {B, 5, 9, ROOK}, {B, 7, 7, KING}, {W, 3, 3, BISHOP}},
       {5, 9}, P55, {5, 1}, true, {"44", "66"}},
      {"dragon pinned, plain build", B, {{B, 5, 5, PROOK}, {B, 5, 9, ROOK}, {B, 7, 7, KING}, {W, 3, 3, BISHOP}},
       {5, 9}, P55, {5, 1}, false, {"64", "44", "66", "46", "65", "75", "85", "95", "45", "35", "25", "15"}},
      {"horse pinned on its file", B, {{B, 5, 5, PBISHOP}, {B, 9, 5, ROOK}, {B, 5, 9, KING}, {W, 5, 1, ROOK}},
       {9, 5}, P55, {1, 5}, true, {"54", "56"}},
      {"horse pinned, plain build", B, {{B, 5, 5, PBISHOP}, {B, 9, 5, ROOK}, {B, 5, 9, KING}, {W, 5, 1, ROOK}},
       {9, 5}, P55, {1, 5}, false,
       {"54", "56", "64", "73", "82", "91", "44", "22", "11", "66", "77", "88", "99", "46", "28", "19"}},
      {"king off the file", B, {{B, 5, 5, KING}, {B, 5, 9, LANCE}}, {5, 9}, P55, {5, 1}, true,
       {"64", "44", "65", "45", "66", "46"}},
      {"pawn on rank 4", B, {{B, 5, 4, PAWN}, {B, 9, 4, ROOK}}, {9, 4}, {5, 4}, {1, 4}, false, {"53+", "53"}},
      {"pawn on rank 2", B, {{B, 5, 2, PAWN}, {B, 9, 2, ROOK}}, {9, 2}, {5, 2}, {1, 2}, false, {"51+"}},
      {"pawn on rank 5", B, {{B, 5, 5, PAWN}, {B, 9, 5, ROOK}}, {9, 5}, P55, {1, 5}, false, {"54"}},
      {"white pawn on rank 6", W, {{W, 5, 6, PAWN}, {W, 1, 6, ROOK}}, {1, 6}, {5, 6}, {9, 6}, false,
       {"57+", "57"}},
      {"white pawn on rank 8", W, {{W, 5, 8, PAWN}, {W, 1, 8, ROOK}}, {1, 8}, {5, 8}, {9, 8}, false, {"59+"}},
      {"white pawn on rank 5", W, {{W, 5, 5, PAWN}, {W, 1, 5, ROOK}}, {1, 5}, P55, {9, 5}, false, {"56"}},
      {"pawn on its file", B, {{B, 5, 5, PAWN}, {B, 5, 9, LANCE}}, {5, 9}, P55, {5, 1}, false, {}},
      {"pawn beside the target after promoting", B, {{B, 5, 4, PAWN}, {B, 7, 6, BISHOP}}, {7, 6}, {5, 4}, {4, 3},
       false, {"53"}},
      {"lance up to a capture", B, {{B, 5, 5, LANCE}, {B, 9, 5, ROOK}, {W, 5, 1, GOLD}}, {9, 5}, P55, {1, 5},
       false, {"54", "53+", "53", "52+", "52", "51+"}},
      {"knight on rank 5", B, {{B, 5, 5, KNIGHT}, {B, 9, 5, ROOK}}, {9, 5}, P55, {1, 5}, false,
       {"63+", "63", "43+", "43"}},
      {"knight on rank 4", B, {{B, 5, 4, KNIGHT}, {B, 9, 4, ROOK}}, {9, 4}, {5, 4}, {1, 4}, false, {"62+", "42+"}},
      {"knight on the edge file", B, {{B, 9, 5, KNIGHT}, {B, 9, 9, ROOK}}, {9, 9}, {9, 5}, {9, 1}, false, {"83+"}},
      {"knight with the target four ranks ahead", B, {{B, 5, 5, KNIGHT}, {B, 5, 9, LANCE}}, {5, 9}, P55, {5, 1},
       false, {"63+", "43+"}},
      {"pinned knight", B, {{B, 5, 5, KNIGHT}, {B, 7, 7, BISHOP}, {B, 5, 9, KING}, {W, 5, 1, ROOK}}, {7, 7}, P55,
       {3, 3}, true, {}},
      {"pinned knight, plain build", B, {{B, 5, 5, KNIGHT}, {B, 7, 7, BISHOP}, {B, 5, 9, KING}, {W, 5, 1, ROOK}},
       {7, 7}, P55, {3, 3}, false, {"63+", "63", "43"}},
      {"pawn pinned on its file", B, {{B, 5, 4, PAWN}, {B, 9, 4, ROOK}, {B, 5, 9, KING}, {W, 5, 1, ROOK}}, {9, 4},
       {5, 4}, {1, 4}, true, {"53+", "53"}},
      {"silver off the rank", B, {{B, 5, 5, SILVER}, {B, 9, 5, ROOK}}, {9, 5}, P55, {1, 5}, false,
       {"64", "54", "44", "66", "46"}},
      {"silver, target ahead", B, {{B, 5, 5, SILVER}, {B, 5, 9, ROOK}}, {5, 9}, P55, {5, 4}, false,
       {"64", "44", "66", "46"}},
      {"silver, target two ahead", B, {{B, 5, 5, SILVER}, {B, 5, 9, ROOK}}, {5, 9}, P55, {5, 3}, false,
       {"66", "46"}},
      {"silver into the zone", B, {{B, 5, 4, SILVER}, {B, 1, 4, ROOK}}, {1, 4}, {5, 4}, {9, 4}, false,
       {"63+", "63", "53+", "53", "43+", "43", "65", "45"}},
      {"silver in the zone", B, {{B, 5, 3, SILVER}, {B, 1, 3, ROOK}}, {1, 3}, {5, 3}, {9, 3}, false,
       {"62+", "62", "52+", "52", "42+", "42", "64+", "64", "44+", "44"}},
      {"silver on rank 1", B, {{B, 5, 1, SILVER}, {B, 1, 1, ROOK}}, {1, 1}, {5, 1}, {9, 1}, false,
       {"62+", "62", "42+", "42"}},
      {"silver near the target in the zone", B, {{B, 5, 3, SILVER}, {B, 1, 3, ROOK}}, {1, 3}, {5, 3}, {7, 3},
       false, {"62+", "52+", "52", "42+", "42", "44+", "44"}},
      {"silver near the target outside the zone", B, {{B, 5, 5, SILVER}, {B, 1, 5, ROOK}}, {1, 5}, P55, {7, 5},
       false, {"54", "44", "46"}},
      {"white silver", W, {{W, 5, 7, SILVER}, {W, 9, 7, ROOK}}, {9, 7}, {5, 7}, {3, 7}, false,
       {"48+", "58+", "58", "68+", "68", "66+", "66"}},
      {"pinned silver", B, {{B, 5, 5, SILVER}, {B, 5, 9, ROOK}, {B, 7, 7, KING}, {W, 3, 3, BISHOP}}, {5, 9}, P55,
       {5, 1}, true, {"44", "66"}},
      {"pinned silver, plain build", B, {{B, 5, 5, SILVER}, {B, 5, 9, ROOK}, {B, 7, 7, KING}, {W, 3, 3, BISHOP}},
       {5, 9}, P55, {5, 1}, false, {"64", "44", "66", "46"}},
  };
}

TEST(LineOpening, WorkedPositions) {
  for (const Case& c : workedCases()) {
    // Adds the case name to every failure in this scope, since the loop runs all cases in one
    // test.
    SCOPED_TRACE(c.name);
    const NumEffectState s(position(c.pieces, c.p));
    const int d = directionBetween(c.line, c.target);
    // A negative index means that the two squares share no straight line, so the table entry would
    // be wrong and the direction meaningless.
    ASSERT_GE(d, 0);
    // Either end of the line may be passed as the direction; both must give the same moves in the
    // same order.
    for (int direction : {d, 7 - d}) {
      const std::vector<Move> moves = generate(s, c.p, c.blocker, c.target, direction, c.legal);
      EXPECT_EQ(texts(moves), c.expected);
      if (!c.legal) {
        MoveVector out;
        PushMove push(out);
        // The entry point that takes the player as an argument has to produce exactly the list of
        // the template version.
        move_generator::generateLineOpeningUnfiltered(c.p, s, s.pieceAt(c.blocker), push, c.target, direction);
        EXPECT_EQ(std::vector<Move>(out.begin(), out.end()), moves);
      }
      // The texts compared above leave out origin and player, so these are checked on the moves
      // themselves.
      for (Move m : moves) {
        EXPECT_EQ(m.from(), c.blocker);
        EXPECT_EQ(m.player(), c.p);
      }
    }
  }
}

TEST(LineOpening, CapturesCarryTheCapturedType) {
  // The lance's last destination holds a white gold; a white dragon at the
  // end of a silver's step is recorded as PROOK.
  const NumEffectState s(position({{B, 5, 5, LANCE}, {B, 9, 5, ROOK}, {W, 5, 1, GOLD}}, B));
  // Direction 3 names the rank here: the rook on (9, 5) and the target on (1, 5) share rank 5.
  const std::vector<Move> moves = generate(s, B, Position(5, 5), Position(1, 5), 3, false);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().capturePtype(), GOLD);
  // On rank 1 a lance must promote, so the last move has no plain twin and carries the promoted
  // type.
  EXPECT_EQ(moves.back().ptype(), PLANCE);
  const NumEffectState t(position({{B, 5, 5, SILVER}, {B, 9, 5, ROOK}, {W, 5, 4, PROOK}, {B, 6, 4, GOLD}}, B));
  // The silver's step to 64 is missing because its own gold stands there. The other four steps
  // leave rank 5, and none promotes, since ranks 4 to 6 are outside black's zone.
  EXPECT_EQ(texts(generate(t, B, Position(5, 5), Position(1, 5), 3, false)),
            (std::vector<std::string>{"54", "44", "66", "46"}));
  // The first move is 54, onto the dragon. The captured type must keep the promotion and not be
  // reduced to ROOK.
  EXPECT_EQ(generate(t, B, Position(5, 5), Position(1, 5), 3, false)[0].capturePtype(), PROOK);
}

TEST(LineOpening, DirectionOutOfRangeGivesNothing) {
  const NumEffectState s(position({{B, 5, 5, GOLD}, {B, 5, 9, ROOK}, {W, 5, 1, KING}}, B));
  // Indexes 0 to 7 are valid. The position is one that has moves on its proper axis, and 9 and 17
  // are both 1 modulo 8, the file's index used in the test below, so cutting the value down to
  // three bits would produce moves instead of an empty list.
  for (int d : {8, 9, 17, -1, 1000}) EXPECT_TRUE(generate(s, B, Position(5, 5), Position(5, 1), d, false).empty());
}

#ifndef NDEBUG
// Built only when NDEBUG is not defined, because the assert macro does nothing otherwise and the
// call would not die.
TEST(LineOpeningDeathTest, LegalBuildRequiresTheMoverNotInCheck) {
  // The filter is exact only out of check; the legal build refuses to run
  // in check rather than answer wrongly.
  const NumEffectState s(position({{B, 5, 5, KING}, {B, 5, 9, LANCE}, {W, 9, 5, ROOK}}, B));
  // The white rook on (9, 5) has a clear rank to the king on (5, 5). The king is also the blocker
  // here, in front of its own lance.
  ASSERT_TRUE(s.inCheck(BLACK));
  EXPECT_DEATH(generate(s, B, Position(5, 5), Position(5, 1), 1, true), "");
}
#endif

// ------------------------------------------------------ brute-force oracle
// The order key of a move: steps by direction (knight jumps after the eight
// steps), then slides by direction and distance, the promoting move first.
std::tuple<int, int, int> orderKey(Piece mover, Move m) {
  // Flips white's displacements so that they can be compared with the steps, which are listed from
  // black's side.
  const int sign = mover.owner() == BLACK ? 1 : -1;
  const int dx = sign * (m.to().x() - m.from().x()), dy = sign * (m.to().y() - m.from().y());
  // The number of squares travelled in a straight line. A knight jump gets 2, which is why it
  // needs its own test below.
  const int n = std::max(std::abs(dx), std::abs(dy));
  test::Step steps[8];
  const int count = test::brutePtypeSteps(mover.ptype(), steps);
  for (int i = 0; i < count; ++i) {
    const test::Step& st = steps[i];
    // No straight move has a displacement of one by two, so this shape identifies a knight jump.
    // It must equal a step exactly, whereas a slide must be n times a step: a horse going from (5,
    // 5) to (7, 3) has n = 2 and matches the diagonal step taken twice.
    const bool knight = std::abs(dx) == 1 && std::abs(dy) == 2;
    const bool along = knight ? (st.dx == dx && st.dy == dy) : (st.dx * n == dx && st.dy * n == dy);
    if (!along) continue;
    int d = 0;
    for (int k = 0; k <= SHORT_DIRECTION_MAX; ++k)
      if (directionDx(static_cast<Direction>(k)) == st.dx && directionDy(static_cast<Direction>(k)) == st.dy) d = k;
    // A sliding direction gets the long index even at distance 1. That puts a dragon's diagonal
    // steps before all of its rook moves, as in 66, 46, 65, 75. Distance comes next, and 0 before
    // 1 puts the promoting move first.
    return {st.slide ? LONG_DIRECTION_MIN + d : d, n, m.isPromotion() ? 0 : 1};
  }
  // Records the failure but does not stop the sort, which still needs a key to return.
  ADD_FAILURE() << "no step of the mover gives " << m;
  return {99, 0, 0};
}

bool onAxis(Position from, Position to, int dx, int dy) {
  const int ex = to.x() - from.x(), ey = to.y() - from.y();
  // The cross product is zero exactly when the displacement is parallel to the axis, whichever way
  // either points. On a file axis (0, -1), going from (5, 5) to (5, 2) gives 0 on both sides,
  // while going to (6, 4) gives -1 against 0.
  return ex * dy == ey * dx;
}

std::vector<Move> bruteLineOpening(const test::BruteBoard& board, Player p, Position blocker, Position target,
                                   int adx, int ady, bool legal) {
  // Works on a copy with the turn set to p, because the blocker's owner need not be the side to
  // move in the position.
  test::BruteBoard b = board;
  b.turn = p;
  const Piece mover = b.at(blocker);
  std::vector<Move> out;
  const Ptype t = mover.ptype();
  test::bruteForEachEffect(b, blocker.x(), blocker.y(), [&](int tx, int ty, bool) {
    const Piece on = b.at(tx, ty);
    // The effect reaches squares held by the mover's own pieces too; those are protected, not
    // destinations.
    if (on.isPiece() && on.owner() == p) return;
    const Position to(tx, ty);
    // A piece that moves along the line still stands on it, so the line stays closed.
    if (onAxis(blocker, to, adx, ady)) return;
    std::vector<Move> variants;
    // Starting or ending in the zone is enough for a promotion, so a bishop leaving (5, 3) for (6,
    // 4) gets both forms. Already promoted pieces and types without a promotion keep the plain
    // move alone.
    if (isBasic(t) && canPromote(t) && (test::bruteInZone(p, blocker.y()) || test::bruteInZone(p, ty)))
      variants.push_back(Move(blocker, to, promote(t), on.isPiece() ? on.ptype() : PTYPE_EMPTY, true, p));
    variants.push_back(Move(blocker, to, t, on.isPiece() ? on.ptype() : PTYPE_EMPTY, false, p));
    for (Move m : variants) {
      // Drops plain moves to a rank from which the piece could never move again, such as a knight
      // on rank 2 for black. The promoting variant survives.
      if (test::bruteDeadPiece(p, m.ptype(), ty)) continue;
      test::BruteBoard next = b;
      test::brutePlay(next, m);
      // Tested after the move is played, with the new type on the new square. Promotion and the
      // vacated origin can both change what the piece attacks.
      if (test::bruteAttacks(next, tx, ty, target.x(), target.y())) continue;
      if (legal && test::bruteInCheck(next, p)) continue;
      out.push_back(m);
    }
  });
  // Brings the moves, found in effect order, into the order that the generator promises. The key
  // uses the type before the move, so a promoting move is sorted by the step it was made with.
  std::stable_sort(out.begin(), out.end(),
                   [&](Move a, Move c) { return orderKey(mover, a) < orderKey(mover, c); });
  return out;
}

// A random position: both kings (now and then one missing) and most other
// pieces, some promoted, on random squares.
SimpleState randomPosition(std::mt19937& rng) {
  for (;;) {
    SimpleState s;
    s.resetToEmpty();
    std::vector<Position> free;
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) free.push_back(Position(x, y));
    // Taking squares one after another from a shuffled list keeps pieces from landing on each
    // other. At most 40 of the 81 are used.
    std::shuffle(free.begin(), free.end(), rng);
    size_t next = 0;
    bool pawnOnFile[2][10] = {};
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    const int density = 30 + pick(50);  // percent of the other pieces on the board
    // Each king is left off with a chance of one in twenty, so positions with one king or none
    // occur as well.
    for (Player owner : {BLACK, WHITE})
      if (pick(20) != 0) s.setPiece(owner, free[next++], KING);
    for (Ptype t : {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN}) {
      // Two rooks, two bishops, eighteen pawns and four of each other kind: with the kings, the
      // full set of 40.
      const int count = t == PAWN ? 18 : (t == ROOK || t == BISHOP) ? 2 : 4;
      for (int i = 0; i < count; ++i) {
        // Rooks, bishops and lances are placed nine times in ten whatever the density, because
        // only sliding pieces form the lines this test needs.
        if (pick(100) >= ((isMajorBasic(t) || t == LANCE) ? 90 : density)) continue;
        const Player owner = pick(2) ? BLACK : WHITE;
        const Position sq = free[next++];
        Ptype placed = (canPromote(t) && pick(5) == 0) ? promote(t) : t;
        // Rank from the owner's side, so that 1 is the farthest rank for both players.
        const int rank = owner == BLACK ? sq.y() : 10 - sq.y();
        // Pawns and lances on the last rank and knights on the last two could not move, so they
        // are promoted instead.
        if (placed == PAWN || placed == LANCE || placed == KNIGHT) {
          if (rank <= (placed == KNIGHT ? 2 : 1)) placed = promote(placed);
        }
        if (placed == PAWN) {
          // A second unpromoted pawn on a file would break the rule against doubled pawns, so it
          // is placed as a promoted one.
          if (pawnOnFile[playerToIndex(owner)][sq.x()]) placed = PPAWN;
          pawnOnFile[playerToIndex(owner)][sq.x()] = true;
        }
        s.setPiece(owner, sq, placed);
      }
    }
    s.putAllRemainingInHand(WHITE);
    s.setTurn(BLACK);
    s.recountHandsAndPawnFiles();
    return s;
  }
}

TEST(LineOpening, MatchesBruteForceOnRandomPositions) {
  std::mt19937 rng(20261221);
  int compared[2] = {0, 0}, nonEmpty = 0, byType[16] = {};
  for (int round = 0; round < 300; ++round) {
    const SimpleState simple = randomPosition(rng);
    const NumEffectState s(simple);
    const test::BruteBoard board(simple);
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) {
        const Piece line = s.pieceAt(Position(x, y));
        if (!line.isPiece()) continue;
        const Player p = line.owner();
        test::Step steps[8];
        const int n = test::brutePtypeSteps(line.ptype(), steps);
        for (int i = 0; i < n; ++i) {
          // Only sliding directions can be blocked. Dragons and horses also have short steps,
          // which are passed over here.
          if (!steps[i].slide) continue;
          const int sign = p == BLACK ? 1 : -1, dx = sign * steps[i].dx, dy = sign * steps[i].dy;
          // Walks from the sliding piece to the first occupied square. It counts as a blocker only
          // if it belongs to the same player.
          int bx = x + dx, by = y + dy;
          while (test::bruteOnBoard(bx, by) && board.at(bx, by).isEmpty()) bx += dx, by += dy;
          if (!test::bruteOnBoard(bx, by) || !board.at(bx, by).isOwnerOf(p)) continue;
          const Position blocker(bx, by);
          // Tries each square behind the blocker as the target, up to and including the first
          // occupied one, where the break below ends the walk because the line reaches no further.
          for (int tx = bx + dx, ty = by + dy; test::bruteOnBoard(tx, ty); tx += dx, ty += dy) {
            const Position target(tx, ty);
            const int d = directionBetween(Position(x, y), target);
            // Picks one of the two equivalent directions at random. The draw comes from the
            // generator that also makes the positions, so removing it changes every later round.
            const int direction = (rng() & 1) ? d : 7 - d;
            for (bool legal : {false, true}) {
              // The filtered build may not be called for a player in check. Either side can be in
              // check in these positions, whoever has the turn.
              if (legal && s.inCheck(p)) continue;
              SCOPED_TRACE(::testing::Message() << "round " << round << " blocker " << blocker << " target "
                                                << target << (legal ? " legal" : " plain"));
              const std::vector<Move> got = generate(s, p, blocker, target, direction, legal);
              const std::vector<Move> want = bruteLineOpening(board, p, blocker, target, dx, dy, legal);
              // Compares the sequences as they stand, so a wrong order fails just like a missing
              // move.
              ASSERT_EQ(got, want);
              ++compared[legal];
              ++byType[s.pieceAt(blocker).ptype()];
              nonEmpty += !got.empty();
            }
            if (!board.at(tx, ty).isEmpty()) break;
          }
        }
      }
  }
  // The lower bounds keep the test from passing on too little: enough calls of both builds, enough
  // lists with moves in them, and more than 20 comparisons for each blocker type from PPAWN to
  // ROOK.
  EXPECT_GT(compared[0], 1000);
  EXPECT_GT(compared[1], 500);
  EXPECT_GT(nonEmpty, 500);
  for (int t = PPAWN; t <= ROOK; ++t) EXPECT_GT(byType[t], 20) << Ptype(t);
}

}  // namespace
}  // namespace kiv
