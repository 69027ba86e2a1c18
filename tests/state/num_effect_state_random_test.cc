// The incremental effect bookkeeping against an effect computation from
// the board alone, over random legal games.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effect/effect_query.h"
#include "hash/hash_key.h"
#include "hash/hash_state.h"
#include "state/num_effect_state.h"
#include "support/brute_force.h"

namespace kiv {
namespace {

using state::NumEffectState;
using state::SimpleState;
using test::BruteBoard;

// ------------------------------------------------------------ accessors
uint64_t effectsAt(const NumEffectState& s, Position p) { return s.effectSetAt(p).value(); }
PieceMask onBoardOf(const NumEffectState& s, Player p) { return s.piecesOnBoardOf(p); }
PieceMask promotedOf(const NumEffectState& s) { return s.promotedPieceMask(); }
PieceMask pinOrOpenOf(const NumEffectState& s, Player p) { return s.pinOrOpenOf(p); }
PieceMask effectedMaskOf(const NumEffectState& s, Player p) { return s.effectedMaskOf(p); }
PieceMask effectedChangedOf(const NumEffectState& s, Player p) { return s.effectedChangedOf(p); }
// The low 40 bits stand for the piece numbers, one bit each, and can be compared directly with a
// PieceMask value.
uint64_t changedPiecesOf(const NumEffectState& s) { return s.changedPieceSet().value(); }
bool changedEffectOn(const NumEffectState& s, Player p, Position sq) { return s.changedEffectsOf(p).test(sq); }
uint32_t kingInfoOf(NumEffectState& s, Player p) { return s.kingNeighbourInfo(p).uint32Value(); }

// ------------------------------------------------------------ the oracle
struct Oracle {
  // Each word is laid out as the state keeps it: bits 0-39 name the attacking pieces, bits 40-47
  // mark those of pieces 32-39 that reach the square by sliding, bits 48-53 count BLACK's
  // attackers and bits 54-59 WHITE's.
  uint64_t effects[Position::SIZE] = {};
  PieceMask attackedBy[2][Position::SIZE];  // attacker numbers per square
  // The index of effected is the attacking player, that of pinOrOpen the player whose king stands
  // at the end of the line.
  PieceMask onBoard[2], promoted, effected[2], pinOrOpen[2];
  uint32_t kingInfo[2] = {0, 0};

  int count(Position sq, Player p) const {
    return static_cast<int>((effects[sq.index()] >> (p == BLACK ? 48 : 54)) & 0x3f);
  }
};

// Only a sliding effect counts. A piece that reaches the target by a single step gives no line
// that could pass on through it.
bool slidesOnto(const BruteBoard& b, Position from, Position target) {
  bool hit = false;
  test::bruteForEachEffect(b, from.x(), from.y(),
                           [&](int x, int y, bool slide) { hit |= slide && Position(x, y) == target; });
  return hit;
}

// The first non-empty square from sq in steps (dx, dy); 0 when it leaves the board.
Position walk(const BruteBoard& b, Position sq, int dx, int dy) {
  // The search begins one step away, so sq itself may be occupied, as it is in all the calls here.
  int x = sq.x() + dx, y = sq.y() + dy;
  while (test::bruteOnBoard(x, y) && b.at(x, y).isEmpty()) x += dx, y += dy;
  return test::bruteOnBoard(x, y) ? Position(x, y) : Position::STAND();
}

// Tells whether one of a's attackers of n has another piece of a behind it that slides onto it, so
// that a second attack appears once the first piece moves to n. Example: for BLACK with a gold on
// 5-5 and a rook on 5-9, n = 5-4 gives the direction (0, -1); walking the opposite way from the
// gold meets the rook, which slides onto 5-5.
bool backed(const BruteBoard& b, const Oracle& o, Position n, Player a) {
  PieceMask m = o.attackedBy[playerToIndex(a)][n.index()];
  while (m.any()) {
    const int g = m.takeOneBit();
    Position gs;
    // The attacker's square is looked up by scanning the board, which keeps the answer independent
    // of the bookkeeping under test. A piece in attackedBy is on the board, so gs is found.
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y)
        if (b.at(x, y).isPiece() && b.at(x, y).number() == g) gs = Position(x, y);
    const int dx = n.x() - gs.x(), dy = n.y() - gs.y();
    // A knight's target, one file and two ranks away, is on no common line with it, so nothing can
    // back it in this sense.
    if (!(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))) continue;
    const int ux = (dx > 0) - (dx < 0), uy = (dy > 0) - (dy < 0);
    const Position behind = walk(b, gs, -ux, -uy);
    if (behind.isPieceStand()) continue;
    const Piece q = b.at(behind);
    if (q.owner() == a && slidesOnto(b, behind, gs)) return true;
  }
  return false;
}

// Computes by plain scans what NumEffectState keeps up to date move by move. The order of the
// passes matters: the attackers come first, the attacked pieces and the pins are read off them and
// the board, and the king information needs both the attacker counts and the pins.
Oracle makeOracle(const SimpleState& s) {
  Oracle o;
  const BruteBoard b(s);
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece p = b.at(x, y);
      if (!p.isPiece()) continue;
      const int n = p.number();
      const int side = playerToIndex(p.owner());
      o.onBoard[side].set(n);
      if (isPromoted(p.ptype())) o.promoted.set(n);
      test::bruteForEachEffect(b, x, y, [&](int tx, int ty, bool slide) {
        uint64_t& e = o.effects[Position(tx, ty).index()];
        e |= uint64_t(1) << n;
        if (slide && n >= 32) e |= uint64_t(1) << (n + 8);
        // The counter is added to while the bits are or-ed in. Six bits hold up to 63, so BLACK's
        // count cannot run over into WHITE's.
        e += uint64_t(1) << (p.owner() == BLACK ? 48 : 54);
        o.attackedBy[side][Position(tx, ty).index()].set(n);
      });
    }
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece p = b.at(x, y);
      if (!p.isPiece()) continue;
      for (Player q : {BLACK, WHITE})
        if (o.count(Position(x, y), q) > 0) o.effected[playerToIndex(q)].set(p.number());
    }
  for (Player d : {BLACK, WHITE}) {
    const Position k = test::bruteKingSquare(b, d);
    if (k.isPieceStand()) continue;
    for (int ux = -1; ux <= 1; ++ux)
      for (int uy = -1; uy <= 1; ++uy) {
        if (!ux && !uy) continue;
        const Position first = walk(b, k, ux, uy);
        if (first.isPieceStand()) continue;
        const Position second = walk(b, first, ux, uy);
        if (second.isPieceStand()) continue;
        // The owner of the first piece is not asked. If it is d's own it is pinned; if it is the
        // opponent's, moving it away would open a check.
        if (b.at(second).owner() == alt(d) && slidesOnto(b, second, first))
          o.pinOrOpen[playerToIndex(d)].set(b.at(first).number());
      }
  }
  for (Player d : {BLACK, WHITE}) {
    const Position k = test::bruteKingSquare(b, d);
    if (k.isPieceStand()) continue;
    const Player a = alt(d);
    // Keeping only d's own pieces turns the mixed set into the real pins.
    const PieceMask pinned = o.pinOrOpen[playerToIndex(d)] & o.onBoard[playerToIndex(d)];
    // Whether d guards n with something other than the king. An unpinned guard is enough; a pinned
    // one counts only when n lies between it and the king, where moving keeps the line shut. With
    // the king on 5-9 and a pinned rook on 5-6, the rook guards 5-8 in this sense.
    auto defended = [&](Position n) {
      PieceMask g = o.attackedBy[playerToIndex(d)][n.index()];
      g.reset(PieceNumber::king(d));
      if (g.none()) return false;
      if ((g & ~pinned).any()) return true;
      while (g.any()) {
        const Piece q = s.pieceOf(g.takeOneBit());
        const int dx = q.square().x() - k.x(), dy = q.square().y() - k.y();
        const int ux = (dx > 0) - (dx < 0), uy = (dy > 0) - (dy < 0);
        if (Position(k.x() + ux, k.y() + uy) == n && (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)))
          return true;
      }
      return false;
    };
    // The word has four groups of eight bits, one bit per direction seen from d: from bit 0 the
    // drop targets, from 8 the liberties, from 16 the open squares, from 24 the move targets. An
    // empty square in direction 0 that is attacked twice and unguarded gives 0x01010001.
    uint32_t info = 0;
    for (int i = 0; i < 8; ++i) {
      const Offset off = directionOffset(d, static_cast<Direction>(i));
      const Position n = k + off;
      if (!n.isOnBoard()) continue;
      const Piece q = b.at(n);
      const int ca = o.count(n, a);
      if (q.isPiece() && q.owner() == d) {
        // On d's own piece the attacker can only capture, so just the move bit is possible. It
        // takes a second attacker, direct or backing, because otherwise the king could take the
        // capturing piece.
        if (!defended(n) && (ca >= 2 || backed(b, o, n, a))) info |= 1u << (24 + i);
        continue;
      }
      if (ca == 0) {
        // An opponent's piece that nothing guards comes here as well: the king can capture it, so
        // its square is a liberty.
        info |= (1u << (8 + i)) | (1u << (16 + i));
      } else if (q.isPiece() || defended(n)) {
        // The square is attacked, so the king cannot go there, and it is either held by the
        // opponent's piece or guarded by d. Neither the drop bit nor the move bit applies.
        info |= 1u << (16 + i);
      } else {
        info |= (1u << i) | (1u << (16 + i));
        if (ca >= 2 || backed(b, o, n, a)) info |= 1u << (24 + i);
      }
    }
    o.kingInfo[playerToIndex(d)] = info;
  }
  return o;
}

// Everything a state holds about its position, against the oracle.
void expectMatchesOracle(NumEffectState& s, const Oracle& o, const char* where) {
  SCOPED_TRACE(where);
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Position p(x, y);
      // An ASSERT returns only from the function it stands in, so callers have to look at
      // HasFatalFailure to stop as well.
      ASSERT_EQ(effectsAt(s, p), o.effects[p.index()]) << p << "\n" << static_cast<const SimpleState&>(s);
    }
  for (Player p : {BLACK, WHITE}) {
    const int i = playerToIndex(p);
    ASSERT_EQ(onBoardOf(s, p), o.onBoard[i]) << p;
    ASSERT_EQ(effectedMaskOf(s, p), o.effected[i]) << p;
    ASSERT_EQ(pinOrOpenOf(s, p), o.pinOrOpen[i]) << p << "\n" << static_cast<const SimpleState&>(s);
    // Without a king on the board the oracle has no neighbour squares to describe and leaves its
    // word at 0, so the comparison is skipped.
    if (!s.kingSquare(p).isPieceStand()) {
      ASSERT_EQ(kingInfoOf(s, p), o.kingInfo[i]) << p << "\n" << static_cast<const SimpleState&>(s);
    }
  }
  ASSERT_EQ(promotedOf(s), o.promoted);
  ASSERT_TRUE(s.checkConsistency(true));
}

// The change records after a move cover every change between two oracles.
void expectChangesCovered(const NumEffectState& s, const Oracle& before, const Oracle& after, Move m) {
  // The test goes one way only: whatever changed must be recorded, but the records may name more.
  // The state must be in the position after the move when this is called.
  const uint64_t changed = changedPiecesOf(s);
  for (Player p : {BLACK, WHITE}) {
    const int i = playerToIndex(p);
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) {
        const Position sq(x, y);
        // The exclusive or leaves the pieces that attack the square in just one of the two
        // positions, those that gained it and those that lost it.
        const PieceMask diff = before.attackedBy[i][sq.index()] ^ after.attackedBy[i][sq.index()];
        if (diff.none()) continue;
        ASSERT_TRUE(changedEffectOn(s, p, sq)) << m << " " << sq << " " << p;
        ASSERT_EQ(diff.value() & ~changed, 0u) << m << " " << sq;
        const Piece q = s.pieceAt(sq);
        if (q.isPiece()) {
          ASSERT_TRUE(effectedChangedOf(s, p).test(q.number())) << m << " " << sq;
        }
      }
    // The piece that moved is expected in the records of both players, even when its new square
    // has the same attackers as before.
    ASSERT_TRUE(effectedChangedOf(s, p).test(s.pieceAt(m.to()).number())) << m;
  }
}

// The queries over the effects against the board-only answers.
void expectQueriesMatch(const NumEffectState& s, const SimpleState& simple, const Oracle& o) {
  const BruteBoard b(simple);
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Position sq(x, y);
      for (Player p : {BLACK, WHITE}) {
        const bool expected = backed(b, o, sq, p);
        // Three routes to the same fact are held against one answer, so a disagreement shows which
        // of them is wrong. The third returns a number, of which only zero or not zero is
        // compared.
        ASSERT_EQ(effect::hasBackedAttacker(s, sq, p), expected) << sq << " " << p << "\n" << simple;
        ASSERT_EQ(effect::hasBackedAttackerInList(s, sq, p), expected) << sq;
        ASSERT_EQ(effect::countBackingAttackers(s, sq, p) > 0, expected) << sq;
      }
    }
  for (Player p : {BLACK, WHITE}) {
    const Position k = s.kingSquare(p);
    if (k.isPieceStand()) continue;
    const PieceMask pinned = o.pinOrOpen[playerToIndex(p)] & o.onBoard[playerToIndex(p)];
    // The same is done for the pins: the three implementations must each give the oracle's set of
    // p's own pieces.
    ASSERT_EQ(effect::pinnedPieces(s, k, p), pinned) << p << "\n" << simple;
    ASSERT_EQ(effect::pinnedPiecesScanLance(s, k, p), pinned) << p;
    ASSERT_EQ(effect::pinnedPiecesByScan(s, k, p), pinned) << p;
  }
}

// ------------------------------------------------------------ games
SimpleState evenGame() { return SimpleState(state::HIRATE); }

// WHITE gives the rook, the bishop and a lance; the pieces wait in
// BLACK's hand, and WHITE moves first.
SimpleState handicapGame() {
  const SimpleState even = evenGame();
  SimpleState s;
  s.resetToEmpty();
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece p = even.pieceAt(Position(x, y));
      if (!p.isPiece()) continue;
      if (p.owner() == WHITE && (p.ptype() == ROOK || p.ptype() == BISHOP || (p.ptype() == LANCE && x == 1)))
        continue;
      s.setPiece(p.owner(), Position(x, y), p.ptype());
    }
  // This hands over whatever has not been placed, so it must follow the loop. The recount then
  // brings the hand counts and pawn files in line with the finished position.
  s.putAllRemainingInHand(BLACK);
  s.recountHandsAndPawnFiles();
  s.setTurn(WHITE);
  return s;
}

// The list must not be empty, since its size is used as a divisor; the caller ends the game first.
// The generator's raw output is used directly, so the same seed replays the same game.
Move pickMove(const std::vector<Move>& moves, std::mt19937& rng) {
  // Captures and drops are where the bookkeeping is hardest; favour them.
  std::vector<Move> sharp;
  for (Move m : moves)
    if (m.isCapture() || m.isDrop() || m.isPromotion()) sharp.push_back(m);
  // About half the time the choice is narrowed to captures, drops and promotions; otherwise it is
  // made among all moves, which include these too.
  if (!sharp.empty() && rng() % 2 == 0) return sharp[rng() % sharp.size()];
  return moves[rng() % moves.size()];
}

SimpleState after(const SimpleState& s, Move m) {
  SimpleState next = s;
  next.makeMove(m);
  return next;
}

template <typename F>
void callWithMove(NumEffectState& s, Move m, F& f) {
  const Position to = m.to();
  // The side to move is a template argument of the state's functions, so the run-time turn has to
  // be spelled out as two branches. In each, the kind of move selects the entry point, f runs
  // while the move stands on the board, and the move is gone again on return.
  if (s.turn() == BLACK) {
    if (m.isDrop())
      s.callWithDropMove<BLACK>(to, m.ptype(), f);
    else if (s.pieceAt(to) == PIECE_EMPTY)
      s.callWithSimpleMove<BLACK>(m.from(), to, m.promoteMask(), f);
    else
      s.callWithCaptureMove<BLACK>(m.from(), to, s.pieceAt(to), m.promoteMask(), f);
  } else {
    if (m.isDrop())
      s.callWithDropMove<WHITE>(to, m.ptype(), f);
    else if (s.pieceAt(to) == PIECE_EMPTY)
      s.callWithSimpleMove<WHITE>(m.from(), to, m.promoteMask(), f);
    else
      s.callWithCaptureMove<WHITE>(m.from(), to, s.pieceAt(to), m.promoteMask(), f);
  }
}

// Temporary moves nested to `depth`, checking each position on the way
// against a fresh state; every level must come back exactly.
void nestedCheck(NumEffectState& s, const SimpleState& simple, int depth, std::mt19937& rng) {
  // A failure deeper down ends the remaining levels too, so the first broken position is the one
  // reported. With depth 3 and two moves a level, up to 2 + 4 + 8 = 14 moves are tried.
  if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
  const std::vector<Move> moves = test::bruteLegalMoves(simple);
  for (int k = 0; k < 2 && !moves.empty(); ++k) {
    const Move m = moves[rng() % moves.size()];
    const SimpleState next = after(simple, m);
    const NumEffectState copy = s;
    auto f = [&](Position) {
      ASSERT_TRUE(s == NumEffectState(next)) << m;
      ASSERT_EQ(s.turn(), next.turn());
      ASSERT_EQ(s.pawnMaskOf(BLACK), next.pawnMaskOf(BLACK));
      ASSERT_EQ(s.pawnMaskOf(WHITE), next.pawnMaskOf(WHITE));
      // The recursion happens inside the callback, while the outer move is still on the board, so
      // the saved data of several levels is in use at once.
      nestedCheck(s, next, depth - 1, rng);
    };
    callWithMove(s, m, f);
    ASSERT_TRUE(s == copy) << m;
    ASSERT_EQ(s.pawnMaskOf(BLACK), copy.pawnMaskOf(BLACK));
    ASSERT_EQ(s.pawnMaskOf(WHITE), copy.pawnMaskOf(WHITE));
    ASSERT_EQ(s.turn(), copy.turn());
  }
}

// Three versions of the game run side by side: a plain position as reference, the effect state,
// and the hashed state. All must take the same move at the end of each ply, as the next ply draws
// its moves from the plain one and tries them on the effect state.
void playRandomGame(const SimpleState& start, unsigned seed, int plies) {
  std::mt19937 rng(seed);
  SimpleState simple = start;
  NumEffectState s(simple);
  hash::HashState<NumEffectState> hashed(simple);
  {
    Oracle o = makeOracle(simple);
    expectMatchesOracle(s, o, "start");
    ASSERT_TRUE(hashed.checkConsistency(true));
  }
  for (int ply = 0; ply < plies; ++ply) {
    const std::vector<Move> moves = test::bruteLegalMoves(simple);
    if (moves.empty()) break;

    // Taken once per ply, before anything moves, and used for every temporary move and for the
    // permanent one.
    const Oracle before = makeOracle(simple);
    // Every legal move made and taken back.
    for (Move m : moves) {
      const SimpleState next = after(simple, m);
      const NumEffectState copy = s;
      auto f = [&](Position) {
        ASSERT_TRUE(s == NumEffectState(next)) << m << "\n" << static_cast<const SimpleState&>(copy);
        const Oracle o = makeOracle(next);
        expectChangesCovered(s, before, o, m);
        expectMatchesOracle(s, o, "temporary move");
      };
      callWithMove(s, m, f);
      // The assertions in the callback leave only the lambda, so the failure is picked up here,
      // with the move and the position it came from.
      ASSERT_FALSE(::testing::Test::HasFatalFailure()) << m << "\n" << simple;
      ASSERT_TRUE(s == copy) << m;
      ASSERT_TRUE(s.checkConsistency(true)) << m;
      ASSERT_EQ(s.turn(), copy.turn());
      ASSERT_EQ(s.pawnMaskOf(BLACK), copy.pawnMaskOf(BLACK));
      ASSERT_EQ(s.pawnMaskOf(WHITE), copy.pawnMaskOf(WHITE));
      // After a take-back everything counts as changed.
      ASSERT_EQ(changedPiecesOf(s) & 0xFFFFFFFFFFull, 0xFFFFFFFFFFull);
      ASSERT_EQ(s.changedEffectsOf(BLACK).word(0), ~uint64_t(0));
      ASSERT_EQ(s.changedEffectsOf(WHITE).word(0), ~uint64_t(0));
    }
    // The nested check runs at plies 3, 11, 19 and so on, at most eight times in a game of 60
    // plies.
    if (ply % 8 == 3) {
      nestedCheck(s, simple, 3, rng);
      ASSERT_FALSE(::testing::Test::HasFatalFailure()) << simple;
    }
    // One move played for good.
    const Move m = pickMove(moves, rng);
    // The key must be predicted before hashed makes the move, since afterMove starts from the key
    // of the old position.
    const hash::HashKey expectedKey = hashed.hashKey().afterMove(m);
    s.makeMove(m);
    hashed.makeMove(m);
    simple.makeMove(m);
    const Oracle o = makeOracle(simple);
    expectChangesCovered(s, before, o, m);
    expectMatchesOracle(s, o, "permanent move");
    expectQueriesMatch(s, simple, o);
    ASSERT_TRUE(s == NumEffectState(simple)) << m;
    // The key kept up to date by the move is compared with one computed from scratch and with the
    // predicted one, so all three ways must agree.
    ASSERT_EQ(hashed.hashKey(), hash::HashKey(simple)) << m;
    ASSERT_EQ(hashed.hashKey(), expectedKey) << m;
    ASSERT_TRUE(hashed.checkConsistency(true)) << m;
    ASSERT_TRUE(hashed == s);
  }
}

TEST(NumEffectStateRandomGames, EvenGame) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    playRandomGame(evenGame(), seed, 60);
    // This stops at the first failing seed and names it, which is what is needed to replay that
    // game.
    ASSERT_FALSE(HasFatalFailure()) << "seed " << seed;
  }
}

TEST(NumEffectStateRandomGames, Handicap) {
  for (unsigned seed = 11; seed <= 13; ++seed) {
    // The pieces in BLACK's hand make drops possible from BLACK's first turn, whereas the even
    // game must first reach a capture.
    playRandomGame(handicapGame(), seed, 60);
    ASSERT_FALSE(HasFatalFailure()) << "seed " << seed;
  }
}

}  // namespace
}  // namespace kiv
