// The basic generators against a brute-force enumeration on random
// positions, each in the order its callers rely on, and the worked cases.
#include <gtest/gtest.h>

#include <random>

#include "move_generator/legal_attacker.h"
#include "move_generator/capture.h"
#include "move_generator/drop_lance_behind.h"
#include "move_generator/evasion.h"
#include "move_generator/legal_moves.h"
#include "move_generator/piece_moves.h"
#include "move_generator/quiet_promotions.h"
#include "move_test_util.h"

namespace kiv {
namespace {

using namespace move_generator;
using state::NumEffectState;
using state::SimpleState;
using test::BruteBoard;

// ------------------------------------------------------------ oracles
BruteBoard boardFor(const SimpleState& s, Player p) {
  BruteBoard b(s);
  // Overwriting the turn lets the brute-force generator enumerate moves for p even when the other
  // side is to move.
  b.turn = p;
  return b;
}

// Every move of p that movement, the dead-piece rule and the pawn-file
// rule allow.
std::vector<Move> brutePseudoLegal(const SimpleState& s, Player p) {
  const BruteBoard b = boardFor(s, p);
  std::vector<Move> all, out;
  test::brutePseudoMoves(b, all);
  for (Move m : all) {
    // The ptype of a board move is the type after moving, so a promoting pawn arrives as PPAWN and
    // passes the dead-piece test, while the plain variant on the last rank is dropped. Exposure of
    // the mover's own king is not looked at here.
    if (test::bruteDeadPiece(p, m.ptype(), m.to().y())) continue;
    if (m.isDrop() && m.ptype() == PAWN && test::bruteHasUnpromotedPawnOnFile(b, p, m.to().x())) continue;
    out.push_back(m);
  }
  return out;
}

// Board moves onto `to` by p's pieces except the one on `skip`, by piece
// number, the promoting variant first.
std::vector<Move> movesOnto(const SimpleState& s, Player p, Position to, Position skip = Position()) {
  // The default `skip` equals no origin square on the board, so nothing is left out unless a
  // caller names a piece.
  std::vector<Move> cands;
  for (Move m : brutePseudoLegal(s, p))
    if (!m.isDrop() && m.to() == to && m.from() != skip) cands.push_back(m);
  std::stable_sort(cands.begin(), cands.end(), [&](Move a, Move b) {
    const int na = s.pieceAt(a.from()).number(), nb = s.pieceAt(b.from()).number();
    if (na != nb) return na < nb;
    return a.isPromotion() && !b.isPromotion();
  });
  return cands;
}

// Drops onto an empty square in the order pawn to rook.
std::vector<Move> dropsOnto(const SimpleState& s, Player p, Position to) {
  // Membership in the pseudo-legal list enforces hand, occupancy, dead ranks and the pawn-file
  // rule, so an occupied square yields an empty list. Cheap-mode callers take front() as the
  // cheapest drop.
  std::vector<Move> out;
  const std::vector<Move> all = brutePseudoLegal(s, p);
  for (Ptype t : {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK}) {
    const Move m(to, t, p);
    if (std::find(all.begin(), all.end(), m) != all.end()) out.push_back(m);
  }
  return out;
}

std::vector<Position> attackersOf(const BruteBoard& b, Position sq, Player by) {
  std::vector<Position> out;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      // Attacks are purely geometric: pinned pieces and the king count as attackers, and callers
      // that care must filter them.
      const Piece q = b.at(x, y);
      if (q.isPiece() && q.owner() == by && test::bruteAttacks(b, x, y, sq.x(), sq.y())) out.push_back(Position(x, y));
    }
  return out;
}

// The squares strictly between two squares on one line (none for
// neighbours and knight jumps).
std::vector<Position> between(Position a, Position b) {
  std::vector<Position> out;
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  // The loop below ends only on reaching b, so unaligned squares have to leave here. From 5-5 to
  // 5-1 the step is (0, -1) and the result is 5-4, 5-3, 5-2, nearest to a first, an order the
  // block lists depend on.
  if (!(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))) return out;
  const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
  for (Position m(a.x() + sx, a.y() + sy); m != b; m = Position(m.x() + sx, m.y() + sy)) out.push_back(m);
  return out;
}

template <class T>
void append(std::vector<T>& a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
}

// Works on piece numbers, so the current promotion state plays no part. The order of the tests
// matters: n < 22 means knights only because numbers below 18 have already returned. Lances,
// numbered 32 to 35, still rank below knights. Numbers 30 and 31 fall through to 99.
int cheapRank(int n) {  // pawns, lances, knights, silvers, golds, bishops, rooks
  if (n < 18) return 0;
  if (n >= 32 && n < 36) return 1;
  if (n < 22) return 2;
  if (n < 26) return 3;
  if (n < 30) return 4;
  if (n >= 36 && n < 38) return 5;
  if (n >= 38) return 6;
  return 99;  // kings
}

// ------------------------------------------------------------ helpers
template <class F>
std::vector<Move> collect(F f) {
  MoveVector v;
  PushMove a(v);
  f(a);
  return test::toVector(v);
}

std::vector<SimpleState> samplePositions(unsigned seed, int n) {
  std::mt19937 rng(seed);
  std::vector<SimpleState> out;
  for (int i = 0; i < n; ++i) out.push_back(test::randomPosition(rng, 15 + (i * 13) % 75));
  append(out, test::randomGamePositions(seed, 60));
  return out;
}

// ------------------------------------------------------------ tests
TEST(PseudoLegalMoves, MatchBruteForce) {
  for (const SimpleState& simple : samplePositions(5, 200)) {
    const NumEffectState s(simple);
    for (Player p : {BLACK, WHITE}) {
      MoveVector v;
      generatePseudoLegalMoves(p, s, v);
      const std::vector<Move> moves = test::toVector(v), expected = brutePseudoLegal(simple, p);
      ASSERT_EQ(test::sorted(moves), test::sorted(expected)) << simple << test::difference(moves, expected);
      // The moves of one piece come from generatePieceMoves, in its order.
      std::vector<Move> byPiece;
      // Each pair is a mask over piece numbers, the second word starting at 32: 0x3ffff covers 0
      // to 17 and {0, 0xf} covers 32 to 35. The rows follow the order of cheapRank, with the kings
      // (30 and 31) last.
      const uint32_t kinds[8][2] = {{0x3ffffu, 0},    {0, 0xfu},    {0x3c0000u, 0}, {0x3c00000u, 0},
                                    {0x3c000000u, 0}, {0, 0x30u},   {0, 0xc0u},     {0xc0000000u, 0}};
      for (const auto& k : kinds) {
        PieceMask m = s.piecesOnBoardOf(p) & PieceMask(k[0], k[1]);
        while (m.any()) {
          MoveVector one;
          generatePieceMoves(p, s, s.pieceOf(m.takeOneBit()), one);
          append(byPiece, test::toVector(one));
        }
      }
      // Board moves form the front of the list; the drops after them are covered only by the
      // sorted comparison.
      ASSERT_EQ(std::vector<Move>(moves.begin(), moves.begin() + byPiece.size()), byPiece) << simple;
    }
  }
}

// Squares written file, rank; BLACK to move unless said otherwise.
std::vector<Move> pieceMoves(const char* sfen, Position sq) {
  const NumEffectState s(test::fromSfen(sfen));
  MoveVector v;
  generatePieceMoves(s.pieceAt(sq).owner(), s, s.pieceAt(sq), v);
  return test::toVector(v);
}

TEST(PieceMoves, PromotionVariantsAndOrder) {
  const Move pp(Position(5, 2), Position(5, 1), PPAWN, PTYPE_EMPTY, true, BLACK);
  EXPECT_EQ(pieceMoves("k8/4P4/9/9/9/9/9/9/8K b - 1", Position(5, 2)),
            std::vector<Move>{pp});
  // Lance on rank 4 of an open file.
  const Position l(5, 4);
  // Nearest square first, promoting before plain. On rank 1 a plain lance could never move again,
  // so that square has the promoting move alone. The plain move to rank 2 is kept here, though the
  // preferring capture form leaves such moves out.
  EXPECT_EQ(pieceMoves("k8/9/9/4L4/9/9/9/9/8K b - 1", l),
            (std::vector<Move>{Move(l, Position(5, 3), PLANCE, PTYPE_EMPTY, true, BLACK),
                               Move(l, Position(5, 3), LANCE, PTYPE_EMPTY, false, BLACK),
                               Move(l, Position(5, 2), PLANCE, PTYPE_EMPTY, true, BLACK),
                               Move(l, Position(5, 2), LANCE, PTYPE_EMPTY, false, BLACK),
                               Move(l, Position(5, 1), PLANCE, PTYPE_EMPTY, true, BLACK)}));
  // Knight on rank 3: two promoting jumps, UUL first.
  const Position n(5, 3);
  // A plain knight would be stuck on rank 1, so neither jump has a plain variant.
  EXPECT_EQ(pieceMoves("k8/9/4N4/9/9/9/9/9/8K b - 1", n),
            (std::vector<Move>{Move(n, Position(6, 1), PKNIGHT, PTYPE_EMPTY, true, BLACK),
                               Move(n, Position(4, 1), PKNIGHT, PTYPE_EMPTY, true, BLACK)}));
  // Bishop on 5-5 of an empty board.
  const Position b(5, 5);
  // The expected order goes ray by ray: up-left, up-right, down-left, down-right. The step to 6-4
  // stops on rank 4, outside the zone, and so has one variant; from 7-3 on both are listed,
  // promotion first.
  std::vector<Move> expected = {Move(b, Position(6, 4), BISHOP, PTYPE_EMPTY, false, BLACK)};
  for (int i : {7, 8, 9}) {
    expected.push_back(Move(b, Position(i, 10 - i), PBISHOP, PTYPE_EMPTY, true, BLACK));
    expected.push_back(Move(b, Position(i, 10 - i), BISHOP, PTYPE_EMPTY, false, BLACK));
  }
  expected.push_back(Move(b, Position(4, 4), BISHOP, PTYPE_EMPTY, false, BLACK));
  for (int i : {3, 2, 1}) {
    expected.push_back(Move(b, Position(i, i), PBISHOP, PTYPE_EMPTY, true, BLACK));
    expected.push_back(Move(b, Position(i, i), BISHOP, PTYPE_EMPTY, false, BLACK));
  }
  for (int i : {6, 7, 8, 9}) expected.push_back(Move(b, Position(i, i), BISHOP, PTYPE_EMPTY, false, BLACK));
  for (int i : {4, 3, 2, 1}) expected.push_back(Move(b, Position(i, 10 - i), BISHOP, PTYPE_EMPTY, false, BLACK));
  EXPECT_EQ(pieceMoves("9/9/9/9/4B4/9/9/9/9 b - 1", b), expected);
  // The same bishop for WHITE on the turned square gives the turned moves.
  std::vector<Move> turned;
  // Rays are ordered as the mover sees them, so turning each square by 180 degrees keeps the
  // sequence and no separate WHITE list is needed.
  for (Move m : expected)
    turned.push_back(Move(m.from().rotate180(), m.to().rotate180(), m.ptype(), PTYPE_EMPTY, m.isPromotion(), WHITE));
  EXPECT_EQ(pieceMoves("9/9/9/9/4b4/9/9/9/9 w - 1", b), turned);
  // A rook's ray stops at an opponent's dragon, recorded as PROOK.
  const std::vector<Move> rook = pieceMoves("9/4+r4/9/9/4R4/9/9/9/9 b - 1", b);
  // The upward ray fills index 0 with 5-4, 1 and 2 with 5-3, and 3 and 4 with the capture on 5-2;
  // index 5 then starts the ray to the left.
  EXPECT_EQ(rook[3], Move(b, Position(5, 2), PROOK, PROOK, true, BLACK));
  EXPECT_EQ(rook[4], Move(b, Position(5, 2), ROOK, PROOK, false, BLACK));
  EXPECT_EQ(rook[5].to(), Position(6, 5));
}

TEST(CaptureOnSquare, BothFormsMatchBruteForce) {
  for (const SimpleState& simple : samplePositions(6, 150)) {
    const NumEffectState s(simple);
    for (Player p : {BLACK, WHITE})
      for (int i = 0; i < 81; ++i) {
        const Position sq = Position::nth(i);
        const Piece target = s.pieceAt(sq);
        // Empty squares stay in, so the generators are also held to moves onto a free square. A
        // square holding p's own piece is no valid target.
        if (target.isPiece() && target.owner() == p) continue;
        const std::vector<Move> expected = movesOnto(simple, p, sq);
        std::vector<Move> all = collect([&](PushMove& a) {
          if (p == BLACK) CaptureOnSquare<BLACK>::generateAllVariants(s, sq, a);
          else CaptureOnSquare<WHITE>::generateAllVariants(s, sq, a);
        });
        ASSERT_EQ(all, expected) << simple << sq;
        // The preferring form leaves out plain moves that could promote
        // (pawn, bishop, rook) and plain lance moves onto the two far ranks.
        std::vector<Move> preferred;
        for (Move m : expected) {
          // Leaving the zone allows promotion just as entering it does, hence both ends are
          // tested.
          const bool zone = m.from().canPromote(p) || m.to().canPromote(p);
          const Ptype t = m.ptype();
          if (!m.isPromotion() && (t == PAWN || t == BISHOP || t == ROOK) && zone) continue;
          // Plain lance moves to the last rank are already missing from `expected`, so this line
          // takes effect on the second rank; a plain move to the third stays.
          if (!m.isPromotion() && t == LANCE && m.to().yForBlack(p) <= 2) continue;
          preferred.push_back(m);
        }
        MoveVector v;
        if (p == BLACK) captureToSquareWithAction<BLACK>(s, sq, v);
        else captureToSquareWithAction<WHITE>(s, sq, v);
        ASSERT_EQ(test::toVector(v), preferred) << simple << sq;
        // All but one piece.
        if (!expected.empty()) {
          // The excluded piece is the highest-numbered attacker; all its variants must disappear
          // while the others keep their order.
          const Position skip = expected.back().from();
          const std::vector<Move> except = collect([&](PushMove& a) {
            generateCaptureExcept(p, s, sq, s.pieceAt(skip), a);
          });
          ASSERT_EQ(except, movesOnto(simple, p, sq, skip)) << simple << sq;
        }
      }
  }
}

TEST(QuietPromotions, MatchBruteForce) {
  for (const SimpleState& simple : samplePositions(7, 200)) {
    const NumEffectState s(simple);
    for (Player p : {BLACK, WHITE}) {
      const std::vector<Move> moves = collect([&](PushMove& a) {
        if (p == BLACK) QuietPromotions<BLACK>::generate(s, a);
        else QuietPromotions<WHITE>::generate(s, a);
      });
      std::vector<Move> expected;
      for (Move m : brutePseudoLegal(simple, p))
        if (m.isPromotion() && !m.isCapture()) expected.push_back(m);
      ASSERT_FALSE(test::hasDuplicates(moves));
      ASSERT_EQ(test::sorted(moves), test::sorted(expected)) << simple << test::difference(moves, expected);
    }
  }
}

TEST(QuietPromotions, LongPiecesOrder) {
  auto rook = [](const char* sfen) {
    const NumEffectState s(test::fromSfen(sfen));
    return collect([&](PushMove& a) { QuietPromotions<BLACK>::generateRook(s, a); });
  };
  const Position r(5, 6);
  // The rook's list starts at the far end of its ray and comes back: 5-1, 5-2, 5-3. With a pawn on
  // 5-1 that square would be a capture, so the next list starts at 5-2.
  EXPECT_EQ(rook("9/9/9/9/9/4R4/9/9/9 b - 1"),
            (std::vector<Move>{Move(r, Position(5, 1), PROOK, PTYPE_EMPTY, true, BLACK),
                               Move(r, Position(5, 2), PROOK, PTYPE_EMPTY, true, BLACK),
                               Move(r, Position(5, 3), PROOK, PTYPE_EMPTY, true, BLACK)}));
  EXPECT_EQ(rook("4p4/9/9/9/9/4R4/9/9/9 b - 1"),
            (std::vector<Move>{Move(r, Position(5, 2), PROOK, PTYPE_EMPTY, true, BLACK),
                               Move(r, Position(5, 3), PROOK, PTYPE_EMPTY, true, BLACK)}));
  const NumEffectState lance(test::fromSfen("9/9/4L4/9/9/9/9/9/9 b - 1"));
  const Position l(5, 3);
  // The lance list runs the other way, nearest square first.
  EXPECT_EQ(collect([&](PushMove& a) { QuietPromotions<BLACK>::generateLance(lance, a); }),
            (std::vector<Move>{Move(l, Position(5, 2), PLANCE, PTYPE_EMPTY, true, BLACK),
                               Move(l, Position(5, 1), PLANCE, PTYPE_EMPTY, true, BLACK)}));
  // WHITE, turned: a rook on rank 4 yields ranks 9, 8, 7.
  const NumEffectState white(test::fromSfen("9/9/9/4r4/9/9/9/9/9 w - 1"));
  const Position w(5, 4);
  EXPECT_EQ(collect([&](PushMove& a) { QuietPromotions<WHITE>::generateRook(white, a); }),
            (std::vector<Move>{Move(w, Position(5, 9), PROOK, PTYPE_EMPTY, true, WHITE),
                               Move(w, Position(5, 8), PROOK, PTYPE_EMPTY, true, WHITE),
                               Move(w, Position(5, 7), PROOK, PTYPE_EMPTY, true, WHITE)}));
}

TEST(DropLanceBehind, WalksBackUntilBlockedOrAttacked) {
  for (const SimpleState& simple : samplePositions(8, 100)) {
    const NumEffectState s(simple);
    for (Player p : {BLACK, WHITE})
      for (int i = 0; i < 81; ++i) {
        const Position t = Position::nth(i);
        MoveVector v;
        if (p == BLACK) DropLanceBehind<BLACK>::generateIfInHand(s, t, v);
        else DropLanceBehind<WHITE>::generateIfInHand(s, t, v);
        std::vector<Move> expected;
        if (simple.hasPieceOnStand(p, LANCE)) {
          const BruteBoard b(simple);
          const int dy = p == BLACK ? 1 : -1;
          // Starts one rank behind t from the player's view, so what stands on t is not examined.
          // Walking backwards cannot reach the player's last rank, which is why no dead-piece test
          // is needed.
          for (int y = t.y() + dy; y >= 1 && y <= 9; y += dy) {
            const Position sq(t.x(), y);
            // Either condition ends the walk for good: squares beyond an attacked one are not
            // offered even if they are unattacked themselves.
            if (!b.at(sq).isEmpty() || test::bruteAttackCount(b, sq, alt(p)) > 0) break;
            expected.push_back(Move(sq, LANCE, p));
          }
        }
        ASSERT_EQ(test::toVector(v), expected) << simple << t;
      }
  }
}

// The escapes of a piece other than the king: captures of a single
// attacker by the other pieces, safe moves of the piece, interpositions.
void expectPieceEscapes(const SimpleState& simple, const NumEffectState& s, Player p, Piece target, bool cheap) {
  const BruteBoard b = boardFor(simple, p);
  const Position sq = target.square();
  const std::vector<Position> attackers = attackersOf(b, sq, alt(p));
  std::vector<Move> front, away, back;
  // With several attackers no capture or block is expected, and with none there is nothing to
  // answer, so in both cases the escapes are the target's own moves alone.
  if (attackers.size() == 1) {
    // The target's own captures belong to `away`, where the arrival square is checked for attacks,
    // so it is skipped here.
    front = movesOnto(simple, p, attackers[0], sq);
    for (Position m : between(sq, attackers[0])) {
      if (!cheap) {
        append(back, movesOnto(simple, p, m, sq));
        append(back, dropsOnto(simple, p, m));
        continue;
      }
      // The target counts as a defender too and may become the blocker. Two defenders mean that
      // one can step in while another still covers the square.
      const std::vector<Position> defenders = attackersOf(b, m, p);
      if (defenders.size() >= 2) {
        Position best;
        int bestKey = 1 << 20;
        for (Position d : defenders) {
          // The rank is scaled by 64, more than any piece number, so the number only breaks ties:
          // silver 22 gets 3 * 64 + 22 = 214. Kings count as defenders but are passed over as
          // movers.
          const int n = simple.pieceAt(d).number(), key = cheapRank(n) * 64 + n;
          if (cheapRank(n) < 99 && key < bestKey) bestKey = key, best = d;
        }
        if (bestKey < (1 << 20))
          for (Move mv : movesOnto(simple, p, m))
            if (mv.from() == best) back.push_back(mv);
      }
      // One defender is enough for a drop, since no defender leaves its place, and just the
      // cheapest type is taken.
      if (!defenders.empty()) {
        const std::vector<Move> d = dropsOnto(simple, p, m);
        if (!d.empty()) back.push_back(d.front());
      }
    }
  }
  for (Move m : brutePseudoLegal(simple, p)) {
    if (m.isDrop() || m.from() != sq) continue;
    // The move is played before attacks are counted, so a line that stays open behind the piece is
    // seen: a gold retreating from 5-5 to 5-6 is still hit by a rook on 5-1. Whether p's own king
    // becomes attacked is not asked.
    BruteBoard next = b;
    test::brutePlay(next, m);
    if (test::bruteAttackCount(next, m.to(), alt(p)) == 0) away.push_back(m);
  }
  const std::vector<Move> moves = collect([&](PushMove& a) {
    if (p == BLACK) cheap ? Evasion<BLACK>::generateCheap(s, target, a) : Evasion<BLACK>::generate(s, target, a);
    else cheap ? Evasion<WHITE>::generateCheap(s, target, a) : Evasion<WHITE>::generate(s, target, a);
  });
  // The slices below use these sizes as offsets, so a wrong total must end the helper first.
  ASSERT_EQ(moves.size(), front.size() + away.size() + back.size()) << simple << sq << test::show(moves);
  EXPECT_EQ(std::vector<Move>(moves.begin(), moves.begin() + front.size()), front) << simple << sq;
  // Only the middle part is compared sorted: the order of the target's own moves is left open,
  // that of captures and blocks is fixed.
  EXPECT_EQ(test::sorted(std::vector<Move>(moves.begin() + front.size(), moves.end() - back.size())),
            test::sorted(away))
      << simple << sq;
  EXPECT_EQ(std::vector<Move>(moves.end() - back.size(), moves.end()), back) << simple << sq;
}

TEST(Evasion, PieceEscapesMatchBruteForce) {
  for (const SimpleState& simple : samplePositions(9, 120)) {
    const NumEffectState s(simple);
    for (Player p : {BLACK, WHITE}) {
      PieceMask m = s.piecesOnBoardOf(p);
      while (m.any()) {
        const Piece target = s.pieceOf(m.takeOneBit());
        if (target.ptype() == KING) continue;
        for (bool cheap : {false, true}) {
          expectPieceEscapes(simple, s, p, target, cheap);
          // A fatal assertion in the helper returns from the helper alone, so the loop has to look
          // for failures itself.
          ASSERT_FALSE(HasFailure()) << (cheap ? "cheap" : "full");
        }
      }
    }
  }
}

// The king in check: legal captures of a single checker, legal king steps,
// legal interpositions nearest the king first.
void expectKingEscapes(const SimpleState& simple, const NumEffectState& s, bool cheap) {
  const Player p = simple.turn();
  const BruteBoard b(simple);
  const Position k = simple.kingSquare(p);
  const std::vector<Position> checkers = attackersOf(b, k, alt(p));
  auto legal = [&](const std::vector<Move>& v) {
    std::vector<Move> out;
    for (Move m : v)
      if (test::bruteIsLegalIgnoringDropMate(b, m)) out.push_back(m);
    return out;
  };
  std::vector<Move> expected;
  // k is skipped because the king's own captures appear among its steps. A double check leaves
  // those steps only.
  if (checkers.size() == 1) append(expected, legal(movesOnto(simple, p, checkers[0], k)));
  // The order is part of what is tested: steps back toward the player's own side come first. A
  // target off the board matches no generated move, so the edge needs no test.
  for (Direction d : {DR, D, DL, R, L, UR, U, UL}) {
    const Position to = k + directionOffset(p, d);
    for (Move m : legal(brutePseudoLegal(simple, p)))
      if (m.from() == k && m.to() == to) expected.push_back(m);
  }
  if (checkers.size() == 1)
    for (Position m : between(k, checkers[0])) {
      append(expected, legal(movesOnto(simple, p, m, k)));
      // Drops bypass the legality filter, as filling a square between the king and a single
      // checker stops that check and uncovers nothing. Cheap mode limits drops to the first type
      // but keeps the legal board moves, and unlike the escapes of other pieces it asks for no
      // defender.
      const std::vector<Move> d = dropsOnto(simple, p, m);
      if (cheap && !d.empty()) expected.push_back(d.front());
      if (!cheap) append(expected, d);
    }
  const std::vector<Move> moves = collect([&](PushMove& a) {
    if (p == BLACK) cheap ? Evasion<BLACK>::generateForKingCheap(s, a) : Evasion<BLACK>::generateForKing(s, a);
    else cheap ? Evasion<WHITE>::generateForKingCheap(s, a) : Evasion<WHITE>::generateForKing(s, a);
  });
  ASSERT_EQ(moves, expected) << simple << (cheap ? "cheap" : "full") << test::difference(moves, expected);
  // The escape entry hands the king to the same routines.
  const Piece king = s.kingPiece(p);
  const std::vector<Move> entry = collect([&](PushMove& a) {
    if (p == BLACK) cheap ? Evasion<BLACK>::generateCheap(s, king, a) : Evasion<BLACK>::generate(s, king, a);
    else cheap ? Evasion<WHITE>::generateCheap(s, king, a) : Evasion<WHITE>::generate(s, king, a);
  });
  ASSERT_EQ(entry, expected) << simple << (cheap ? "cheap" : "full") << " entry" << test::difference(entry, expected);
}

TEST(Evasion, KingEscapesMatchBruteForce) {
  std::mt19937 rng(10);
  int checks = 0;
  // Up to 2000 positions are tried until 200 checks have been seen; fewer than 100 fails the test
  // at the end.
  for (int i = 0; i < 2000 && checks < 200; ++i) {
    const SimpleState simple = test::randomPosition(rng, 20 + (i * 11) % 70);
    const NumEffectState s(simple);
    if (!s.inCheck()) {
      if (i % 4 != 0) continue;
      // Out of check the king gets its safe steps only.
      const Player p = simple.turn();
      const std::vector<Move> steps = collect([&](PushMove& a) {
        if (p == BLACK) Evasion<BLACK>::generate(s, s.kingPiece(BLACK), a);
        else Evasion<WHITE>::generate(s, s.kingPiece(WHITE), a);
      });
      std::vector<Move> expected;
      // Without a checker there is nothing to capture or block, so the list is exactly the legal
      // king moves, compared without regard to order.
      for (Move m : test::bruteLegalMoves(simple))
        if (m.ptype() == KING) expected.push_back(m);
      ASSERT_EQ(test::sorted(steps), test::sorted(expected)) << simple;
      continue;
    }
    ++checks;
    expectKingEscapes(simple, s, false);
    expectKingEscapes(simple, s, true);
    ASSERT_FALSE(HasFatalFailure());
    // generateCheckEvasions equals the full escapes of the side to move.
    MoveVector v;
    generateCheckEvasions(s, v);
    const std::vector<Move> full = collect([&](PushMove& a) {
      if (simple.turn() == BLACK) Evasion<BLACK>::generateForKing(s, a);
      else Evasion<WHITE>::generateForKing(s, a);
    });
    ASSERT_EQ(test::toVector(v), full);
  }
  EXPECT_GE(checks, 100);
}

TEST(Evasion, WorkedPieceEscapes) {
  // Silver 5-5, gold 4-3, king 6-4, knight 6-3 (BLACK), rook 5-1 (WHITE);
  // BLACK holds a pawn and a gold.
  const SimpleState simple = test::fromSfen("k3r4/9/3N1G3/3K5/4S4/9/9/9/9 b GP 1");
  const NumEffectState s(simple);
  const Piece silver = s.pieceAt(Position(5, 5));
  const std::vector<Move> captures = collect([&](PushMove& a) {
    Capture<BLACK>::generateExcept(s, Position(5, 1), silver, a);
  });
  // Only the knight on 6-3 reaches 5-1, and it must promote because it lands on the last rank.
  EXPECT_EQ(captures, std::vector<Move>{Move(Position(6, 3), Position(5, 1), PKNIGHT, ROOK, true, BLACK)});
  const std::vector<Move> blocks = collect([&](PushMove& a) {
    Evasion<BLACK>::generateBlocksExcept(s, silver, Position(5, 5), Position(5, 1), a);
  });
  const Position g(4, 3), k(6, 4);
  // The silver is excluded and the squares run from 5-4 to 5-2. The king appears on 5-4 and 5-3,
  // on the rook's line, because blocks for a piece are not tested for legality. Gold precedes king
  // by piece number, and moves precede drops on each square.
  EXPECT_EQ(blocks, (std::vector<Move>{
                        Move(k, Position(5, 4), KING, PTYPE_EMPTY, false, BLACK), Move(Position(5, 4), PAWN, BLACK),
                        Move(Position(5, 4), GOLD, BLACK), Move(g, Position(5, 3), GOLD, PTYPE_EMPTY, false, BLACK),
                        Move(k, Position(5, 3), KING, PTYPE_EMPTY, false, BLACK), Move(Position(5, 3), PAWN, BLACK),
                        Move(Position(5, 3), GOLD, BLACK), Move(g, Position(5, 2), GOLD, PTYPE_EMPTY, false, BLACK),
                        Move(Position(5, 2), PAWN, BLACK), Move(Position(5, 2), GOLD, BLACK)}));
  const std::vector<Move> cheap = collect([&](PushMove& a) {
    Evasion<BLACK>::generateCheapBlocks(s, silver, Position(5, 5), Position(5, 1), a);
  });
  // On 5-4 silver and king both defend, the king is not used as a mover, and so the silver itself
  // steps in. On 5-3 the gold moves with the king as support. On 5-2 the gold is the only
  // defender, so just the pawn drop remains.
  EXPECT_EQ(cheap, (std::vector<Move>{Move(Position(5, 5), Position(5, 4), SILVER, PTYPE_EMPTY, false, BLACK),
                                      Move(Position(5, 4), PAWN, BLACK),
                                      Move(g, Position(5, 3), GOLD, PTYPE_EMPTY, false, BLACK),
                                      Move(Position(5, 3), PAWN, BLACK), Move(Position(5, 2), PAWN, BLACK)}));
  // Squares that share no line: nothing, and no endless walk.
  EXPECT_TRUE(collect([&](PushMove& a) {
                Evasion<BLACK>::generateBlocksExcept(s, silver, Position(5, 5), Position(2, 1), a);
                Evasion<BLACK>::generateCheapBlocks(s, silver, Position(5, 5), Position(2, 1), a);
                Evasion<BLACK>::generateBlocks(s, s.kingPiece(BLACK), Position(1, 2), a);
              }).empty());
}

TEST(FindLegalAttacker, MatchesBruteForce) {
  for (const SimpleState& simple : samplePositions(12, 150)) {
    const NumEffectState s(simple);
    const Player p = simple.turn();
    // With no check pending, a capture by a piece other than the king is illegal only if it
    // uncovers that king, so this test isolates pins.
    if (s.inCheck()) continue;
    const BruteBoard b(simple);
    for (int i = 0; i < 81; ++i) {
      const Position sq = Position::nth(i);
      const Piece there = s.pieceAt(sq);
      if (there.isPiece() && there.owner() == p) continue;
      bool expected = false;
      for (Position from : attackersOf(b, sq, p)) {
        if (from == simple.kingSquare(p)) continue;
        // The capture is played unpromoted; whether it uncovers the king depends on the vacated
        // square, not on the type that arrives.
        BruteBoard next = b;
        test::brutePlay(next, Move(from, sq, simple.pieceAt(from).ptype(),
                                   there.isPiece() ? there.ptype() : PTYPE_EMPTY, false, p));
        expected |= !test::bruteInCheck(next, p);
      }
      const Piece found = eval::findLegalAttacker(p, s, sq, s.kingPiece(p));
      // Only existence is compared here, since several legal attackers may qualify; the preference
      // test covers the choice among them.
      ASSERT_EQ(found != PIECE_EMPTY, expected) << simple << sq;
      if (found != PIECE_EMPTY) {
        ASSERT_EQ(found.owner(), p);
        ASSERT_TRUE(s.hasEffectByPiece(found, sq));
      }
    }
  }
}

TEST(FindLegalAttacker, Preferences) {
  // A pawn and a rook attack 5-4: the pawn. A lance comes before a dragon.
  const NumEffectState s(test::fromSfen("k8/9/9/9/4p4/4P4/9/4R4/K8 b - 1"));
  // The target is the WHITE pawn on 5-5, and the last argument names the piece to leave out, here
  // the king.
  EXPECT_EQ(eval::findLegalAttacker<BLACK>(s, Position(5, 5), s.kingPiece(BLACK)).ptype(), PAWN);
  const NumEffectState t(test::fromSfen("k8/9/9/9/4p4/9/4L4/4+R4/K8 b - 1"));
  EXPECT_EQ(eval::findLegalAttacker<BLACK>(t, Position(5, 5), s.kingPiece(BLACK)).ptype(), LANCE);
  // The excluded piece as only attacker gives nothing; the king is found
  // when not excluded, defended square or not.
  const NumEffectState u(test::fromSfen("k8/9/9/9/9/9/9/1p7/K8 b - 1"));
  EXPECT_EQ(eval::findLegalAttacker<BLACK>(u, Position(8, 8), u.kingPiece(BLACK)), PIECE_EMPTY);
  // Piece number 0 is not a king's, so the king becomes eligible and, as BLACK's only piece on the
  // board, is the one returned.
  EXPECT_EQ(eval::findLegalAttacker<BLACK>(u, Position(8, 8), u.pieceOf(0)).ptype(), KING);
}

}  // namespace
}  // namespace kiv
