// NumEffectState at the unit level: construction and every temporary move
// against an effect computation from the board alone, nested take-backs,
// the change tracking, kings in hand, and the queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "effect/effect_query.h"
#include "record/record.h"
#include "state/num_effect_state.h"
#include "support/brute_force.h"

namespace kiv {
namespace {

using state::NumEffectState;
using state::SimpleState;
using test::BruteBoard;

struct Placed {
  Player owner;
  int x, y;  // x == 0: in hand
  Ptype ptype;
};

// The pieces not placed go to the hand of `rest`.
SimpleState position(std::initializer_list<Placed> placed, Player turn = BLACK, Player rest = WHITE) {
  SimpleState s;
  s.resetToEmpty();
  for (const Placed& p : placed) s.setPiece(p.owner, p.x == 0 ? Position::STAND() : Position(p.x, p.y), p.ptype);
  s.putAllRemainingInHand(rest);
  s.setTurn(turn);
  s.recountHandsAndPawnFiles();
  return s;
}

constexpr int offsetOf(int d) { return 16 * directionDx(static_cast<Direction>(d)) + directionDy(static_cast<Direction>(d)); }

// The first square that is not empty from sq in direction d (0-7), edge
// squares included.
Position firstNonEmpty(const SimpleState& s, Position sq, int offset) {
  Position t = sq + Offset(offset);
  while (s.pieceAt(t).isEmpty()) t += Offset(offset);
  return t;
}

// Whether the piece on `from` slides (not steps) in board direction d.
bool slidesIn(Piece p, int d) {
  test::Step steps[8];
  const int n = test::brutePtypeSteps(p.ptype(), steps);
  const int s = p.owner() == BLACK ? 1 : -1;
  for (int i = 0; i < n; ++i)
    if (steps[i].slide && 16 * s * steps[i].dx + s * steps[i].dy == offsetOf(d)) return true;
  return false;
}

// Everything the effect bookkeeping should hold, from the board alone.
void expectMatchesBoard(const NumEffectState& s) {
  const BruteBoard b(s);
  uint64_t effects[Position::SIZE] = {};
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece p = b.at(x, y);
      if (!p.isPiece()) continue;
      const int n = p.number();
      test::bruteForEachEffect(b, x, y, [&](int tx, int ty, bool slide) {
        uint64_t inc = (uint64_t(1) << n) | (p.owner() == BLACK ? uint64_t(0x10000) << 32 : uint64_t(0x400000) << 32);
        if (slide) inc |= uint64_t(1) << (n + 8);
        effects[Position(tx, ty).index()] += inc;
      });
    }
  PieceMask onBoard[2], promoted, effected[2];
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Position sq(x, y);
      ASSERT_EQ(s.effectSetAt(sq).value(), effects[sq.index()]) << sq << "\n" << s;
      const Piece p = s.pieceAt(sq);
      if (!p.isPiece()) continue;
      const int n = p.number();
      onBoard[playerToIndex(p.owner())].set(n);
      if (isPromoted(p.ptype())) promoted.set(n);
      if ((effects[sq.index()] >> 48) & 0x3f) effected[0].set(n);
      if ((effects[sq.index()] >> 54) & 0x3f) effected[1].set(n);
      // Lines of long pieces and the sources recorded at their ends.
      for (int d = 0; d < 8; ++d) {
        const Position behind = firstNonEmpty(s, sq, -offsetOf(d));
        const Piece l = s.pieceAt(behind);
        const int expected = l.isPiece() && slidesIn(l, d) ? l.number() : 0xff;
        EXPECT_EQ(s.longEffectSourceOf(n, d), expected) << sq << " d=" << d;
        if (n >= 32 && slidesIn(p, d)) {
          EXPECT_EQ(s.mobilityOf(n, d), firstNonEmpty(s, sq, offsetOf(d))) << sq;
        }
      }
    }
  for (int i = 0; i < 2; ++i) {
    const Player pl = indexToPlayer(i);
    EXPECT_EQ(s.piecesOnBoardOf(pl), onBoard[i]);
    EXPECT_EQ(s.effectedMaskOf(pl), effected[i]);
    // Pins and discovered-check candidates of pl's king.
    PieceMask pinOrOpen;
    const Position k = s.kingSquare(pl);
    for (int d = 0; d < 8; ++d) {
      if (k.isPieceStand()) {
        EXPECT_EQ(s.kingLineEnd(pl, d), Position::STAND());
        continue;
      }
      const Position first = firstNonEmpty(s, k, -offsetOf(d));
      EXPECT_EQ(s.kingLineEnd(pl, d), first);
      if (!s.pieceAt(first).isPiece()) continue;
      const Piece l = s.pieceAt(firstNonEmpty(s, first, -offsetOf(d)));
      if (l.isPiece() && l.owner() == alt(pl) && slidesIn(l, d)) pinOrOpen.set(s.pieceAt(first).number());
    }
    EXPECT_EQ(s.pinOrOpenOf(pl), pinOrOpen) << pl << "\n" << s;
  }
  EXPECT_EQ(s.promotedPieceMask(), promoted);
  EXPECT_TRUE(s.checkConsistency(true));
}

// The board position, hands and turn of a SimpleState as plain values.
void expectSamePosition(const NumEffectState& a, const NumEffectState& b) {
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.pawnMaskOf(BLACK), b.pawnMaskOf(BLACK));
  EXPECT_EQ(a.pawnMaskOf(WHITE), b.pawnMaskOf(WHITE));
  EXPECT_EQ(a.turn(), b.turn());
  EXPECT_EQ(a.effectedChangedOf(BLACK), b.effectedChangedOf(BLACK));
  EXPECT_EQ(a.effectedChangedOf(WHITE), b.effectedChangedOf(WHITE));
}

bool everySquareChanged(const NumEffectState& s) {
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y)
      if (!s.changedEffectsOf(BLACK).test(Position(x, y)) || !s.changedEffectsOf(WHITE).test(Position(x, y)))
        return false;
  return true;
}

// A few fixed positions: the even game, a game some moves in, a handicap
// start, an endgame with promoted pieces, and mate problems whose defending
// side holds every spare piece.
std::vector<SimpleState> positions() {
  std::vector<SimpleState> out;
  out.push_back(SimpleState(state::HIRATE));
  {
    SimpleState s(state::HIRATE);
    for (Move m : {Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK),
                   Move(Position(3, 3), Position(3, 4), PAWN, PTYPE_EMPTY, false, WHITE),
                   Move(Position(8, 8), Position(2, 2), PBISHOP, BISHOP, true, BLACK),
                   Move(Position(3, 1), Position(2, 2), SILVER, PBISHOP, false, WHITE)})
      s.makeMove(m);
    out.push_back(s);
  }
  {
    // Two-piece handicap: WHITE's rook and bishop go to BLACK's hand.
    SimpleState s(state::HIRATE);
    SimpleState h;
    h.resetToEmpty();
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) {
        const Piece p = s.pieceAt(Position(x, y));
        if (!p.isPiece() || (p.owner() == WHITE && (p.ptype() == ROOK || p.ptype() == BISHOP))) continue;
        h.setPiece(p.owner(), Position(x, y), p.ptype());
      }
    h.putAllRemainingInHand(BLACK);
    h.setTurn(WHITE);
    h.recountHandsAndPawnFiles();
    out.push_back(h);
  }
  out.push_back(position({{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 5, 5, PROOK}, {WHITE, 4, 4, PBISHOP},
                          {BLACK, 2, 3, PPAWN}, {WHITE, 8, 7, PSILVER}, {BLACK, 1, 9, LANCE}, {WHITE, 9, 1, LANCE},
                          {BLACK, 5, 7, GOLD}, {WHITE, 5, 3, SILVER}, {BLACK, 3, 7, KNIGHT}, {WHITE, 6, 2, PAWN},
                          {BLACK, 4, 8, PAWN}, {BLACK, 0, 0, GOLD}, {WHITE, 0, 0, PAWN}, {WHITE, 0, 0, ROOK}},
                         WHITE));
  {
    SimpleState s = position({{WHITE, 1, 1, KING}, {WHITE, 2, 1, LANCE}, {WHITE, 1, 3, PAWN}, {BLACK, 2, 3, PAWN},
                              {BLACK, 3, 3, BISHOP}, {BLACK, 0, 0, GOLD}, {BLACK, 0, 0, SILVER}});
    out.push_back(s);
  }
  return out;
}

// Plays random legal moves through the callbacks, checking every visited
// position against the board and every take-back against a copy.
struct Explorer {
  NumEffectState& state;
  std::mt19937& rng;
  int depth;
  int visited = 0;

  void explore(int level);

  template <Player P>
  void play(Move m, int level) {
    const NumEffectState before = state;
    const auto after = [&](Position to) {
      EXPECT_EQ(to, m.to());
      EXPECT_EQ(state.turn(), alt(P));
      ++visited;
      NumEffectState replay = before;
      replay.makeMove(m);
      expectSamePosition(state, replay);
      expectMatchesBoard(state);
      EXPECT_TRUE(state.checkChangedEffects(before, m, true)) << m;
      explore(level + 1);
    };
    state.callWithMove<P>(m, after);
    expectSamePosition(state, before);
    EXPECT_TRUE(everySquareChanged(state));
    EXPECT_EQ(state.changedPieceSet().value() & 0xffffffffffull, 0xffffffffffull);
  }
};

void Explorer::explore(int level) {
  if (level >= depth || ::testing::Test::HasFailure()) return;
  std::vector<Move> moves = test::bruteLegalMoves(static_cast<const SimpleState&>(state));
  std::shuffle(moves.begin(), moves.end(), rng);
  const size_t width = level == 0 ? 12 : 3;
  for (size_t i = 0; i < moves.size() && i < width; ++i) {
    if (state.turn() == BLACK)
      play<BLACK>(moves[i], level);
    else
      play<WHITE>(moves[i], level);
  }
}

TEST(NumEffectState, ConstructionMatchesTheBoard) {
  for (const SimpleState& s : positions()) {
    const NumEffectState e(s);
    expectMatchesBoard(e);
    EXPECT_TRUE(everySquareChanged(e));
    // Every piece on the board is named, effectedChanged is effectedMask.
    const PieceMask all = e.piecesOnBoardOf(BLACK) | e.piecesOnBoardOf(WHITE);
    EXPECT_EQ(e.changedPieceSet().pieces() & all, all);
    EXPECT_EQ(e.effectedChangedOf(BLACK), e.effectedMaskOf(BLACK));
    EXPECT_EQ(e.effectedChangedOf(WHITE), e.effectedMaskOf(WHITE));
    EXPECT_TRUE(e == NumEffectState(s));
  }
  const NumEffectState even;
  EXPECT_TRUE(even.pinOrOpenOf(BLACK).none() && even.pinOrOpenOf(WHITE).none());
  EXPECT_TRUE(even.promotedPieceMask().none());
  EXPECT_EQ(even.piecesOnBoardOf(BLACK).countBit(), 20);
  EXPECT_EQ(even.piecesOnBoardOf(WHITE).countBit(), 20);
}

TEST(NumEffectState, NestedTemporaryMovesRestoreThePosition) {
  std::mt19937 rng(20240611);
  for (const SimpleState& s : positions()) {
    NumEffectState state(s);
    Explorer explorer{state, rng, 3};
    explorer.explore(0);
    EXPECT_GT(explorer.visited, 10);
    expectMatchesBoard(state);
  }
}

TEST(NumEffectState, PermanentMovesAlongAGame) {
  std::mt19937 rng(7);
  NumEffectState state;
  for (int ply = 0; ply < 120; ++ply) {
    const std::vector<Move> moves = test::bruteLegalMoves(static_cast<const SimpleState&>(state));
    if (moves.empty()) break;
    const Move m = moves[rng() % moves.size()];
    const NumEffectState before = state;
    state.makeMove(m);
    SimpleState plain = before;
    plain.makeMove(m);
    EXPECT_TRUE(static_cast<const SimpleState&>(state) == plain);
    EXPECT_EQ(state.pawnMaskOf(BLACK), plain.pawnMaskOf(BLACK));
    EXPECT_EQ(state.pawnMaskOf(WHITE), plain.pawnMaskOf(WHITE));
    expectMatchesBoard(state);
    ASSERT_TRUE(state.checkChangedEffects(before, m, true)) << m;
  }
}

TEST(NumEffectState, PawnMasksDuringTemporaryMoves) {
  // A BLACK pawn on 2-4 can capture a WHITE pawn on 2-3 and promote.
  NumEffectState state(position({{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 2, 4, PAWN},
                                 {WHITE, 2, 3, PAWN}, {WHITE, 7, 7, PPAWN}, {BLACK, 0, 0, PAWN}}));
  struct Probe {
    NumEffectState& s;
    std::vector<uint32_t> seen;
    void operator()(Position) {
      seen.push_back(s.pawnMaskOf(BLACK).value());
      seen.push_back(s.pawnMaskOf(WHITE).value());
    }
  } probe{state, {}};
  const uint32_t black = state.pawnMaskOf(BLACK).value(), white = state.pawnMaskOf(WHITE).value();
  state.callWithCaptureMove<BLACK>(Position(2, 4), Position(2, 3), state.pieceAt(Position(2, 3)), Move::PROMOTE_MASK,
                                   probe);
  ASSERT_EQ(probe.seen.size(), 2u);
  EXPECT_EQ(probe.seen[0], black & ~(1u << 2));
  EXPECT_EQ(probe.seen[1], white & ~(1u << 2));
  state.callWithDropMove<BLACK>(Position(5, 5), PAWN, probe);
  EXPECT_EQ(probe.seen[2], black | (1u << 5));
  // Capturing the promoted pawn leaves WHITE's files alone.
  state.setTurn(BLACK);
  NumEffectState rook(position({{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 7, 9, ROOK}, {WHITE, 7, 7, PPAWN},
                                {WHITE, 3, 3, PAWN}}));
  Probe p2{rook, {}};
  rook.callWithCaptureMove<BLACK>(Position(7, 9), Position(7, 7), rook.pieceAt(Position(7, 7)), 0, p2);
  EXPECT_EQ(p2.seen[1], 1u << 3);
  EXPECT_EQ(state.pawnMaskOf(BLACK).value(), black);
  EXPECT_EQ(state.pawnMaskOf(WHITE).value(), white);
  expectMatchesBoard(state);
}

TEST(NumEffectState, LinesCutAndExtended) {
  NumEffectState s(position({{BLACK, 5, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 8, 9, ROOK}, {WHITE, 8, 2, SILVER},
                             {WHITE, 0, 0, GOLD}}, WHITE));
  const int rook = s.pieceAt(Position(8, 9)).number();
  const int silver = s.pieceAt(Position(8, 2)).number();
  EXPECT_TRUE(s.effectedMaskOf(BLACK).test(silver));
  s.makeDropMove(Position(8, 5), GOLD);
  const int gold = s.pieceAt(Position(8, 5)).number();
  EXPECT_EQ(s.mobilityOf(rook, U), Position(8, 5));
  EXPECT_EQ(s.longEffectSourceOf(gold, U), rook);
  EXPECT_EQ(s.longEffectSourceOf(silver, U), 0xff);
  EXPECT_FALSE(s.effectedMaskOf(BLACK).test(silver));
  EXPECT_TRUE(s.effectedChangedOf(BLACK).test(silver));
  EXPECT_TRUE(s.longEffectChanged(rook));
  expectMatchesBoard(s);
}

TEST(NumEffectState, KingInHand) {
  // A mate problem: BLACK has no king on the board.
  SimpleState plain = position({{WHITE, 5, 1, KING}, {BLACK, 5, 3, GOLD}, {BLACK, 5, 5, ROOK}, {WHITE, 5, 2, PAWN},
                                {BLACK, 0, 0, KING}});
  NumEffectState s(plain);
  EXPECT_TRUE(s.kingSquare(BLACK).isPieceStand());
  EXPECT_EQ(s.kingNeighbourInfo(BLACK), KingNeighbourInfo());
  EXPECT_TRUE(effect::pinnedPieces(s, s.kingSquare(BLACK), BLACK).none());
  EXPECT_TRUE(s.pinOrOpenOf(BLACK).none());
  for (int d = 0; d < 8; ++d) EXPECT_EQ(s.kingLineEnd(BLACK, d), Position::STAND());
  EXPECT_TRUE(s.checkConsistency(true));
  EXPECT_TRUE(s == NumEffectState(plain));
  expectMatchesBoard(s);
  // Both kings in hand.
  SimpleState none = position({{BLACK, 5, 5, ROOK}, {BLACK, 0, 0, KING}, {WHITE, 0, 0, KING}});
  NumEffectState n(none);
  EXPECT_EQ(n.kingNeighbourInfo(WHITE), KingNeighbourInfo());
  EXPECT_TRUE(n.checkConsistency(true));
  n.makeMove(Move(Position(5, 5), Position(5, 1), PROOK, PTYPE_EMPTY, true, BLACK));
  EXPECT_TRUE(n.checkConsistency(true));
  // A capture of a king (allowed in problem positions) leaves no lines.
  SimpleState cap = position({{BLACK, 5, 9, KING}, {WHITE, 5, 2, KING}, {BLACK, 5, 5, ROOK}, {WHITE, 9, 2, ROOK}});
  NumEffectState c(cap);
  const NumEffectState before = c;
  struct Check {
    NumEffectState& s;
    void operator()(Position) {
      EXPECT_TRUE(s.pinOrOpenOf(WHITE).none());
      for (int d = 0; d < 8; ++d) EXPECT_EQ(s.kingLineEnd(WHITE, d), Position::STAND());
      EXPECT_EQ(s.kingNeighbourInfo(WHITE), KingNeighbourInfo());
      EXPECT_TRUE(s.checkConsistency(true));
    }
  } check{c};
  c.callWithCaptureMove<BLACK>(Position(5, 5), Position(5, 2), c.pieceAt(Position(5, 2)), 0, check);
  expectSamePosition(c, before);
}

TEST(NumEffectState, SpecialMovesAndPass) {
  NumEffectState s;
  const NumEffectState before = s;
  EXPECT_THROW(s.makeMove(MOVE_INVALID), std::invalid_argument);
  EXPECT_THROW(s.makeMove(MOVE_DECLARE_WIN), std::invalid_argument);
  EXPECT_TRUE(s == before);
  EXPECT_TRUE(s.checkConsistency(true));
  const KingNeighbourInfo info = s.kingNeighbourInfo(BLACK);
  s.makeMove(Move::PASS(BLACK));
  EXPECT_EQ(s.turn(), WHITE);
  EXPECT_TRUE(static_cast<const SimpleState&>(s).turn() == WHITE);
  EXPECT_TRUE(s.changedPieceSet().value() == 0);
  EXPECT_FALSE(s.changedEffectsOf(BLACK).test(Position(5, 5)));
  EXPECT_TRUE(s.effectedChangedOf(BLACK).none());
  EXPECT_EQ(s.kingNeighbourInfo(BLACK), info);
  s.setTurn(BLACK);
  EXPECT_TRUE(s == before);
  // Moves that do not fit the position are refused, the state unchanged.
  const std::vector<Move> bad = {
      Move(Position(5, 5), PAWN, BLACK),                                          // no pawn in hand
      Move(Position(5, 5), Position(5, 4), PAWN, PTYPE_EMPTY, false, BLACK),      // no piece there
      Move(Position(5, 1), Position(5, 2), KING, PTYPE_EMPTY, false, BLACK),      // the other side's king
      Move(Position(7, 7), Position(7, 7), PAWN, PTYPE_EMPTY, false, BLACK),      // onto itself
      Move::makeDirect(0x0a0000ff),                                               // from off the board
  };
  // A promoted piece cannot promote again.
  NumEffectState promoted(position({{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 2, 2, PPAWN}}));
  const NumEffectState promotedBefore = promoted;
  EXPECT_THROW(promoted.makeSimpleMove(Position(2, 2), Position(2, 1), Move::PROMOTE_MASK), std::invalid_argument);
  EXPECT_TRUE(promoted == promotedBefore);
  for (Move m : bad) {
    EXPECT_THROW(s.makeMove(m), std::invalid_argument) << m;
    EXPECT_TRUE(s == before) << m;
  }
}

TEST(NumEffectState, IsAttackedWithoutPiece) {
  const NumEffectState s(position({{BLACK, 9, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 5, 9, ROOK},
                                   {WHITE, 5, 6, PAWN}, {BLACK, 3, 6, GOLD}, {BLACK, 2, 8, SILVER}}));
  // v empty: whether BLACK attacks t.
  EXPECT_EQ(s.isAttackedWithoutPiece<BLACK>(Position(4, 5), Position(4, 6)), s.hasEffectAt(BLACK, Position(4, 5)));
  // The gold is BLACK's only attacker of 3-5 and no BLACK line runs through it.
  EXPECT_FALSE(s.isAttackedWithoutPiece<BLACK>(Position(3, 5), Position(3, 6)));
  EXPECT_TRUE(s.hasEffectAt(BLACK, Position(3, 5)));
  // The rook's line stops at the WHITE pawn on 5-6: lifting it uncovers 5-5.
  EXPECT_TRUE(s.isAttackedWithoutPiece<BLACK>(Position(5, 5), Position(5, 6)));
  // The pawn is WHITE's only attacker of 5-7 and nothing of WHITE stands behind it.
  EXPECT_TRUE(s.hasEffectAt(WHITE, Position(5, 7)));
  EXPECT_FALSE(s.isAttackedWithoutPiece<WHITE>(Position(5, 7), Position(5, 6)));
#ifndef NDEBUG
  // A piece between the two squares breaks the precondition.
  EXPECT_DEATH((void)s.isAttackedWithoutPiece<BLACK>(Position(5, 4), Position(5, 9)), "");
#endif
}

TEST(NumEffectState, SelectCheapestPiece) {
  // Promoted pawn number 3 and unpromoted pawn number 9 on the board.
  SimpleState s;
  s.resetToEmpty();
  s.setTurn(BLACK);
  s.setPiece(BLACK, Position(5, 9), KING);
  s.setPiece(WHITE, Position(5, 1), KING);
  for (int n = 0; n < 9; ++n) s.setPiece(BLACK, Position(n + 1, 7), n == 3 ? PPAWN : PAWN);
  s.setPiece(BLACK, Position(4, 6), PAWN);  // number 9
  s.setPiece(BLACK, Position(2, 5), KNIGHT);
  s.setPiece(BLACK, Position(3, 5), PSILVER);
  s.setPiece(BLACK, Position(4, 5), GOLD);
  s.setPiece(BLACK, Position(5, 5), BISHOP);
  s.setPiece(BLACK, Position(6, 5), BISHOP);
  s.setPiece(BLACK, Position(7, 5), ROOK);
  s.putAllRemainingInHand(WHITE);
  s.recountHandsAndPawnFiles();
  const NumEffectState e(s);
  const auto mask = [&](std::initializer_list<Position> squares) {
    PieceMask m;
    for (Position p : squares) m.set(e.pieceAt(p).number());
    return m;
  };
  EXPECT_EQ(e.pieceAt(Position(4, 7)).number(), 3);
  EXPECT_EQ(e.pieceAt(Position(4, 6)).number(), 9);
  EXPECT_EQ(e.selectCheapestPiece(mask({Position(4, 7), Position(4, 6)})), e.pieceAt(Position(4, 6)));
  EXPECT_EQ(e.selectCheapestPiece(mask({Position(4, 7)})), e.pieceAt(Position(4, 7)));
  EXPECT_EQ(e.selectCheapestPiece(mask({Position(2, 5), Position(3, 5), Position(4, 5)})), e.pieceAt(Position(2, 5)));
  EXPECT_EQ(e.selectCheapestPiece(mask({Position(7, 5), Position(6, 5)})).ptype(), BISHOP);
  EXPECT_EQ(e.selectCheapestPiece(mask({Position(5, 9), Position(5, 1)})), e.pieceAt(Position(5, 9)));
  EXPECT_EQ(e.selectCheapestPiece(PieceMask()), PIECE_EMPTY);
  EXPECT_EQ(e.attackersOfPtype(BLACK, GOLD, Position(4, 4)), 1u << e.pieceAt(Position(4, 5)).number());
  EXPECT_EQ(e.attackersOfPtype(BLACK, PROOK, Position(7, 4)), 1u << (e.pieceAt(Position(7, 5)).number() - 32));
  EXPECT_EQ(e.attackersOfPtype(BLACK, PTYPE_EMPTY, Position(7, 4)), 0u);
}

TEST(NumEffectState, IsPossibleMove) {
  const NumEffectState s(position({{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 3, 5, PPAWN},
                                   {BLACK, 4, 5, PAWN}, {BLACK, 2, 4, PSILVER}, {WHITE, 2, 3, GOLD},
                                   {BLACK, 0, 0, PAWN}}));
  struct Case {
    Move m;
    bool possible;
  };
  const std::vector<Case> cases = {
      {Move(Position(3, 4), PAWN, BLACK), true},    // file with a promoted pawn only
      {Move(Position(4, 4), PAWN, BLACK), false},   // file with an unpromoted pawn
      {Move(Position(3, 5), PAWN, BLACK), false},   // occupied
      {Move(Position(3, 4), GOLD, BLACK), false},   // not in hand
      {Move(Position(4, 5), Position(4, 4), PAWN, PTYPE_EMPTY, false, BLACK), true},
      {Move(Position(2, 4), Position(2, 3), PSILVER, GOLD, false, BLACK), true},
      {Move(Position(2, 4), Position(2, 3), PSILVER, PTYPE_EMPTY, false, BLACK), false},  // capture field 0
      {Move(Position(2, 4), Position(2, 3), PSILVER, GOLD, true, BLACK), false},          // already promoted
      {Move(Position(4, 5), Position(4, 3), PAWN, PTYPE_EMPTY, false, BLACK), false},     // no effect there
      {Move(Position(4, 5), Position(4, 4), PAWN, PTYPE_EMPTY, false, WHITE), false},     // not the owner
      {Move(Position(3, 4), PPAWN, BLACK), false},                                        // promoted type in hand
      {Move::makeDirect(Move(Position(3, 4), PAWN, BLACK).intValue() | 0x50000000u), false},  // no such player
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.isPossibleMove(c.m), c.possible) << c.m;
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.isPossibleMove(c.m, true), c.possible) << c.m;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.empty(), c.possible) << err;
  }
}

TEST(NumEffectState, KingNeighbourInfo) {
  // The square behind the BLACK king on the checking rook's file is not
  // attacked in the effects: a liberty.
  const NumEffectState s(position({{BLACK, 5, 8, KING}, {WHITE, 1, 1, KING}, {WHITE, 5, 2, ROOK},
                                   {WHITE, 4, 6, GOLD}, {BLACK, 6, 9, GOLD}}));
  const KingNeighbourInfo info = s.kingNeighbourInfo(BLACK);
  EXPECT_TRUE(info.liberties() & (1u << D));
  // 5-7 (U) holds nothing and is attacked by the rook and the gold, defended only by the king.
  EXPECT_TRUE(info.dropTargets() & (1u << U));
  EXPECT_TRUE(info.moveTargets() & (1u << U));
  // 4-7 (UR) attacked once by the gold, which nothing backs.
  EXPECT_TRUE(info.dropTargets() & (1u << UR));
  EXPECT_FALSE(info.moveTargets() & (1u << UR));
  // 5-9 (D) is defended by the gold on 6-9 but not attacked: a liberty either way.
  EXPECT_FALSE(info.dropTargets() & (1u << D));
  // 6-9 holds BLACK's gold: no drop, liberty or open bit.
  EXPECT_FALSE((info.dropTargets() | info.liberties() | info.openSquares()) & (1u << DL));
  std::ostringstream os;
  os << KingNeighbourInfo(0x01020304);
  EXPECT_EQ(os.str(), "00000001 00000010 00000011 00000100");
}

TEST(NumEffectState, ConsistencyCheckFindsDamage) {
  // A position whose promoted piece is missing from promotedPieces.
  struct Damaged : NumEffectState {
    using NumEffectState::NumEffectState;
    void dropPromoted(int n) { promotedPieces.reset(n); }
    void staleKingInfo() {
      king8infoCache[0] = KingNeighbourInfo(0xffffffff);
      king8infoValid[0] = true;
    }
    void staleButInvalid() {
      king8infoCache[0] = KingNeighbourInfo(0xffffffff);
      king8infoValid[0] = false;
    }
  };
  const SimpleState plain = position({{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 3, 3, PROOK}});
  Damaged a(plain);
  a.dropPromoted(a.pieceAt(Position(3, 3)).number());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(a.checkConsistency(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("promoted differs ", 0), 0u);
  Damaged b(plain);
  b.staleKingInfo();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(b.checkConsistency(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("king8info for ", 0), 0u);
  Damaged c(plain);
  c.staleButInvalid();
  EXPECT_TRUE(c.checkConsistency(false));
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(NumEffectState, Printers) {
  const state::NumEffectState s;
  std::ostringstream os;
  os << s;
  const std::string text = os.str();
  // The CSA board, then nine rows of cells with their attackers.
  EXPECT_NE(text.find("P1-KY(0000"), std::string::npos) << text;
  EXPECT_NE(text.find("P9+KY"), std::string::npos);
  std::ostringstream mt;
  mt << s.mobilityTableRef();
  const std::string mobility = mt.str();
  EXPECT_EQ(mobility.rfind("MobilityTable(\nnum=32,[", 0), 0u) << mobility;
  EXPECT_EQ(std::count(mobility.begin(), mobility.end(), '\n'), 10);
  std::ostringstream et;
  et << s.effectTableRef();
  const std::string table = et.str();
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 20);
  std::ostringstream sig;
  sig << Signature{0x81};
  EXPECT_EQ(sig.str(), "Signature[10000001]");
}

}  // namespace
}  // namespace kiv

// The effect state is readable as a plain position but never writable as
// one: a SimpleState mutator would leave the effects behind.
static_assert(std::is_convertible_v<const kiv::state::NumEffectState&, const kiv::state::SimpleState&>);
static_assert(!std::is_convertible_v<kiv::state::NumEffectState&, kiv::state::SimpleState&>);
static_assert(!std::is_invocable_v<decltype(&kiv::record::applyRecordMove), kiv::state::NumEffectState&, kiv::Move>);
