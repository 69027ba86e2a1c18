// The king-area, hand, pin and mobility terms against their index formulas,
// worked out here cell by cell from the weights (see cell_check.h), with
// effects counted on the board by brute force.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>

#include "cell_check.h"
#include "eval/ml_king25.h"
#include "eval/ml_king_relative.h"
#include "eval/ml_king_x_blocked.h"
#include "eval/ml_piece_pair_king.h"
#include "eval/ml_piece_stand.h"
#include "eval/ml_pin_mobility.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using test::attacked;
using test::attackers;
using test::cellWeights;
using test::effectFrom;
using test::folded;

using test::cell;
using test::firstNumber;
using test::stages;
using test::thirds;

class TermCells : public test::CellTest {};

// A king seen from its owner: file X, rank Y, and the board square of an
// owner-frame square (the board turned by 180 degrees for WHITE).
struct OwnKing {
  Player p;
  Position k;
  // X and Y run from 1 to 9 in the owner's frame and k stays a board square; the helpers below
  // take only owner-frame coordinates, so adding an offset to k.x() or k.y() directly would turn
  // left into right for WHITE.
  int X, Y;
  OwnKing(const NumEffectState& s, Player owner)
      : p(owner), k(s.kingSquare(owner)), X(test::ownX(owner, k)), Y(test::ownY(owner, k)) {}
  // Turning by 180 degrees is its own inverse, so the same formula leads from the owner's frame to
  // the board and back. For WHITE, own-frame 5,9 is board 5,1.
  Position board(int x, int y) const { return p == BLACK ? Position(x, y) : Position(10 - x, 10 - y); }
  // The 9 by 9 box maps onto itself when the board is turned, so owner-frame coordinates can be
  // tested as they are. Callers make this test before board(), which does no range check of its
  // own.
  bool onBoard(int x, int y) const { return test::bruteOnBoard(x, y); }
};

// Entry 0 is BLACK's part and entry 1 is WHITE's part negated, so both entries are in BLACK's view
// and their sum is the whole term. The helpers that feed it work in the king owner's view and
// leave the sign to this step.
std::array<StageValues, 2> bySign(const StageValues& black, const StageValues& white) { return {black, -white}; }

// ---------------------------------------------------------- king X blocked
// Neighbour (dx, dy) of the king in its owner's frame (dx > 0 to the left,
// dy < 0 up) is blocked: off the board, the owner's piece, or attacked.
bool blocked(const NumEffectState& s, const OwnKing& k, int dx, int dy) {
  const int x = k.X + dx, y = k.Y + dy;
  // This has to come first: past the edge there is no square whose piece or attackers could be
  // looked up. For a king on own file 1, dx = -1 gives x = 0, and the neighbour counts as blocked.
  if (!k.onBoard(x, y)) return true;
  const Position sq = k.board(x, y);
  const Piece q = s.pieceAt(sq);
  // An opponent's piece does not block by itself, since the king could take it; it blocks only
  // when the opponent also attacks its square. An empty square follows the same rule.
  return (q.isPiece() && q.owner() == k.p) || attacked(s, sq, alt(k.p));
}
// The left side is closed only if the three neighbours with dx = 1 are blocked, diagonally ahead,
// beside and diagonally behind. A king on own file 9 has its left side closed by the edge alone.
bool leftClosed(const NumEffectState& s, const OwnKing& k) {
  return blocked(s, k, 1, -1) && blocked(s, k, 1, 0) && blocked(s, k, 1, 1);
}
bool rightClosed(const NumEffectState& s, const OwnKing& k) {
  return blocked(s, k, -1, -1) && blocked(s, k, -1, 0) && blocked(s, k, -1, 1);
}
// Folds the file onto 0..4 so that mirrored kings share cells: X = 1 and X = 9 give 0, X = 7 gives
// min(6, 2) = 2, and the middle file gives 4.
int foldedFromZero(int X) { return std::min(X - 1, 9 - X); }

// KingXBlocked + KingXBlockedY + KingXBothBlocked of one king, its owner's view.
StageValues kingXPart(const NumEffectState& s, Player p) {
  const OwnKing k(s, p);
  const int f = foldedFromZero(k.X);
  const bool left = leftClosed(s, k), right = rightClosed(s, k);
  // Own files grow to the left, so for X <= 5 the centre lies on the left and the edge on the
  // right; beyond that the roles swap. The middle file is put with the lower half, so its left
  // side reads the centre entries.
  const bool centre = k.X <= 5 ? left : right, edge = k.X <= 5 ? right : left;
  StageValues v;
  // Block 17 has one entry per folded file and block 18 nine ranks per folded file; the edge half
  // follows five files later. With X = 7 and Y = 9, f is 2: a closed centre side reads 17[2] and
  // 18[9 * 2 + 8 = 26], a closed edge side 17[7] and 18[71].
  if (centre) v += stages(17, f) + stages(18, 9 * f + k.Y - 1);
  if (edge) v += stages(17, 5 + f) + stages(18, 9 * (5 + f) + k.Y - 1);
  // A king closed on both sides gets this on top of the two one-sided parts. The order here is
  // rank first, unlike block 18: X = 7, Y = 9 reads 5 * 8 + 2 = 42 of the 45.
  if (left && right) v += thirds(117, 5, f) + thirds(118, 45, 5 * (k.Y - 1) + f);
  return v;
}

StageValues blockedSidePart(const NumEffectState& s, Player p) {
  const OwnKing k(s, p);
  const int f = foldedFromZero(k.X);
  // case_ has four bits, so there are 16 cases of 45 king squares in block 127 (720) and of 5
  // folded files in block 126 (80). Case 8 for a king with X = 7, Y = 9 reads 45 * 8 + 40 + 2 =
  // 402 and 5 * 8 + 2 = 42.
  auto entry = [&](int case_) {
    return thirds(127, 720, 45 * case_ + 5 * (k.Y - 1) + f) + thirds(126, 80, 5 * case_ + f);
  };
  StageValues v;
  // With one side closed, the case describes what is left: 8 for the neighbour beside the king on
  // the other side, 4 for the one diagonally ahead there, 2 for the one straight ahead. The lowest
  // bit says that the closed side faces the centre.
  if (leftClosed(s, k))
    v += entry(8 * blocked(s, k, -1, 0) + 4 * blocked(s, k, -1, -1) + 2 * blocked(s, k, 0, -1) + (k.X <= 5));
  // The mirror image of the case above, and both may add for the same king. The lowest bit tests X
  // >= 6 here, so for a king on the middle file a closed left side sets it and a closed right side
  // does not.
  if (rightClosed(s, k))
    v += entry(8 * blocked(s, k, 1, 0) + 4 * blocked(s, k, 1, -1) + 2 * blocked(s, k, 0, -1) + (k.X >= 6));
  return v;
}

StageValues anagumaPart(const NumEffectState& s, Player p) {
  const OwnKing k(s, p);
  // Only a king in one of its own two home corners has this term; elsewhere the part is zero. X
  // and Y are in the owner's frame, so WHITE's corners are on board rank 1.
  if (k.Y != 9 || (k.X != 1 && k.X != 9)) return {};
  // The file next to the corner, towards the centre. With it the three corner neighbours are the
  // square ahead (entry 2), the one diagonally ahead (entry 3) and the one beside (entry 1).
  const int inner = k.X == 1 ? 2 : 8;
  auto empty = [&](int x, int y) { return s.pieceAt(k.board(x, y)).isEmpty(); };
  StageValues v;
  if (empty(k.X, 8)) v += stages(22, 2);
  if (empty(inner, 8)) v += stages(22, 3);
  if (empty(inner, 9)) v += stages(22, 1);
  return v;
}

TEST_F(TermCells, KingXBlockedAndAnagumaTerms) {
  test::compareOverPositions(
      "KingXBlocked + KingXBlockedY + KingXBothBlocked",
      [](const NumEffectState& s) { return bySign(kingXPart(s, BLACK), kingXPart(s, WHITE)); },
      [](const NumEffectState& s) {
        // kingXPart returns one total for the three terms, so their outputs are added entry by
        // entry before the comparison. Each eval fills two values, BLACK's at index 0 and WHITE's,
        // already negated, at index 1.
        std::array<StageValues, 2> both, blocked, y;
        KingXBothBlocked::eval(s, both.data());
        KingXBlocked::eval(s, blocked.data());
        KingXBlockedY::eval(s, y.data());
        return std::array<StageValues, 2>{both[0] + blocked[0] + y[0], both[1] + blocked[1] + y[1]};
      });
  test::compareOverPositions(
      "KingXBlockedSide",
      [](const NumEffectState& s) { return blockedSidePart(s, BLACK) - blockedSidePart(s, WHITE); },
      [](const NumEffectState& s) { return KingXBlockedSide::eval(s); });
  test::compareOverPositions(
      "AnagumaEmpty", [](const NumEffectState& s) { return anagumaPart(s, BLACK) - anagumaPart(s, WHITE); },
      [](const NumEffectState& s) { return AnagumaEmpty::eval(s); });
}


// ---------------------------------------------------------- piece pair king
// Block 8: T[k][i][j], the file's value with i < j read for both orders.
std::array<int, 2> piecePairKingValues(const NumEffectState& s) {
  std::array<int, 2> out{};
  for (Player p : {BLACK, WHITE}) {
    // Own view: WHITE's squares as they stand, BLACK's turned.
    auto own = [&](Position q) { return p == WHITE ? q : Position(10 - q.x(), 10 - q.y()); };
    // This view is the reverse of OwnKing's: home ranks come out as 1 to 3 for both sides. A BLACK
    // king on 8,8 becomes 2,2, while a WHITE king on 8,2 stays there and reaches file 2 through
    // the mirror below.
    const Position k = own(s.kingSquare(p));
    // A king that has left its own three home ranks has no cells in the table, and its entry in
    // out stays 0.
    if (k.y() > 3) continue;
    // The king decides the mirroring, and its pieces are then mirrored along with it; folding each
    // piece by its own file would lose which side of the king it stands on.
    const bool mirror = k.x() > 5;
    auto file = [&](int x) { return mirror ? 10 - x : x; };
    // Fifteen king squares, five folded files on three ranks. A king at 2,2 after folding gives 1
    // + 5 * 1 = 6.
    const int king = (file(k.x()) - 1) + 5 * (k.y() - 1);
    std::vector<int> list;
    for (int n = 0; n < 40; ++n) {
      const Piece q = s.pieceOf(n);
      if (!q.isOnBoard() || q.owner() != p || q.ptype() == KING || isPromoted(q.ptype())) continue;
      const Position o = own(q.square());
      // Pieces beyond the fifth rank from home take no part. The 45 squares left, with seven
      // unpromoted kinds each, make the 315 codes, and 315 * 315 = 99225 is the stride from one
      // king square to the next in the sum below.
      if (o.y() <= 5) list.push_back(7 * ((file(o.x()) - 1) + 9 * (o.y() - 1)) + q.ptype() - GOLD);
    }
    // The list follows piece numbers, not codes, so each pair is ordered with min and max before
    // the lookup. Two pieces cannot share a square, hence their codes differ and the diagonal i =
    // j is never read.
    int sum = 0;
    for (size_t a = 0; a < list.size(); ++a)
      for (size_t b = a + 1; b < list.size(); ++b)
        sum += cellWeights().cell(8, king * 99225 + std::min(list[a], list[b]) * 315 + std::max(list[a], list[b]));
    out[playerToIndex(p)] = p == BLACK ? sum : -sum;
  }
  return out;
}

TEST_F(TermCells, PiecePairKing) {
  test::compareOverPositions("PiecePairKing", piecePairKingValues, test::pairOf<int, &PiecePairKing::eval>);
}

// ---------------------------------------------------------- pieces in hand
constexpr Ptype HAND_KINDS[7] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};
// f(holder, entry first(t) + i) for every piece in hand.
template <class F>
StageValues overHands(const NumEffectState& s, F f) {
  // The entries depend on how many pieces of a kind are held, not on which numbers they have:
  // three pawns read entries first(PAWN) + 0, + 1 and + 2. A cell therefore stands for the gain of
  // the i-th piece, and an empty hand adds nothing.
  StageValues v;
  for (Player p : {BLACK, WHITE})
    for (Ptype t : HAND_KINDS)
      for (int i = 0; i < s.countPiecesOnStand(p, t); ++i) v += signedFor(p, f(p, t, firstNumber(t) + i));
  return v;
}
int nonPawnsInHand(const NumEffectState& s, Player p) {
  int n = 0;
  for (Ptype t : HAND_KINDS) n += t == PAWN ? 0 : s.countPiecesOnStand(p, t);
  return n;
}

TEST_F(TermCells, PieceStandCounts) {
  test::compareOverPositions(
      "PieceStandValue",
      [](const NumEffectState& s) { return overHands(s, [](Player, Ptype, int e) { return stages(9, e); }); },
      [](const NumEffectState& s) { return PieceStandValue::eval(s); });
  test::compareOverPositions(
      "StandExceptPawn",
      [](const NumEffectState& s) { return stages(23, nonPawnsInHand(s, BLACK)) - stages(23, nonPawnsInHand(s, WHITE)); },
      [](const NumEffectState& s) {
        return StandExceptPawn::eval(StandExceptPawn::count(s, BLACK), StandExceptPawn::count(s, WHITE));
      });
  // Block 87: per stage 22 values for the holder not to move, then 22 for
  // the side to move, by first(t) - 18 + i.
  test::compareOverPositions(
      "PieceStandTurn",
      [](const NumEffectState& s) {
        // The term is worked out for both sides to move, since its eval returns a pair: entry 0 as
        // if the player with index 0 were to move, entry 1 for the other. The turn of the position
        // itself is not used here.
        std::array<StageValues, 2> v;
        for (int toMove = 0; toMove < 2; ++toMove)
          v[toMove] = overHands(s, [&](Player p, Ptype t, int e) {
            // Pawn numbers lie below 18, so e - 18 would be negative for them. The other kinds
            // begin at 18: the first rook, number 38, gives 20 for a holder who is not to move and
            // 22 + 20 = 42 for one who is.
            if (t == PAWN) return StageValues();
            return thirds(87, 44, (playerToIndex(p) == toMove ? 22 : 0) + e - 18);
          });
        return v;
      },
      test::pairOf<StageValues, &PieceStandTurn::eval>);
  // Block 92: by the opponent king's own-view rank, then (from 360) by the
  // holder's own king's.
  test::compareOverPositions(
      "PieceStandY",
      [](const NumEffectState& s) {
        return overHands(s, [&](Player p, Ptype, int e) {
          // Both ranks are measured in the holder's frame, so an opponent king at home has rank 1
          // and the holder's own king at home rank 9. Rook 38 with both kings at home reads 0 * 40
          // + 38 = 38 and 360 + 8 * 40 + 38 = 718.
          const int opp = test::ownY(p, s.kingSquare(alt(p))), own = test::ownY(p, s.kingSquare(p));
          return thirds(92, 720, (opp - 1) * 40 + e) + thirds(92, 720, 360 + (own - 1) * 40 + e);
        });
      },
      [](const NumEffectState& s) { return PieceStandY::eval(s); });
}


// ------------------------------------------------------ hand combinations
int combinationIndex(const NumEffectState& s, Player p) {
  // A mixed-radix number, bishop and rook counts in base 3 and the other four in base 5, which
  // gives 3 * 3 * 625 = 5625 values. One bishop and two silvers make ((15 * 5 + 2) * 5) * 5 =
  // 1925. Pawns are left out.
  auto n = [&](Ptype t) { return s.countPiecesOnStand(p, t); };
  return ((((n(BISHOP) * 3 + n(ROOK)) * 5 + n(GOLD)) * 5 + n(SILVER)) * 5 + n(KNIGHT)) * 5 + n(LANCE);
}
// The sum of W over the sub-combinations of c but the empty one; W[0] for 0.
StageValues subCombinations(int block, int c) {
  // Entry 0 belongs to an empty hand alone: the loops below skip the empty sub-combination, so a
  // hand with any of these pieces does not read it.
  if (c == 0) return thirds(block, 5625, 0);
  int count[6], radix[6] = {3, 3, 5, 5, 5, 5};
  // Digits come off from the last one, the lance, back to the bishop, the reverse of how
  // combinationIndex puts them together; both must keep the same order. 1925 gives the counts 1,
  // 0, 0, 2, 0, 0.
  for (int i = 5, rest = c; i >= 0; --i) count[i] = rest % radix[i], rest /= radix[i];
  // For one bishop and two silvers the loops visit 2 * 3 = 6 combinations and drop the empty one,
  // which leaves the entries 25, 50, 1875, 1900 and 1925. The last is the hand itself.
  StageValues sum;
  for (int b = 0; b <= count[0]; ++b)
    for (int r = 0; r <= count[1]; ++r)
      for (int g = 0; g <= count[2]; ++g)
        for (int sv = 0; sv <= count[3]; ++sv)
          for (int n = 0; n <= count[4]; ++n)
            for (int l = 0; l <= count[5]; ++l)
              if (const int sub = ((((b * 3 + r) * 5 + g) * 5 + sv) * 5 + n) * 5 + l) sum += thirds(block, 5625, sub);
  return sum;
}
int presenceMask(const NumEffectState& s, Player p) {
  const std::pair<Ptype, int> bits[7] = {{ROOK, 64},  {BISHOP, 32}, {GOLD, 16}, {SILVER, 8},
                                         {KNIGHT, 4}, {LANCE, 2},   {PAWN, 1}};
  // Only whether a kind is held counts, not how many. A rook and three pawns give 64 + 1 = 65, the
  // same as a rook and one pawn.
  int mask = 0;
  for (const auto& [t, bit] : bits) mask |= s.countPiecesOnStand(p, t) ? bit : 0;
  return mask;
}

TEST_F(TermCells, PieceStandCombinations) {
  // The threatened flags are arguments of eval and are not derived from the position, so the
  // comparison is run for each of the four combinations.
  for (int flags = 0; flags < 4; ++flags) {
    const bool blackThreatened = flags & 1, whiteThreatened = flags & 2;
    test::compareOverPositions(
        "PieceStandCombination",
        [&](const NumEffectState& s) {
          const int b = combinationIndex(s, BLACK), w = combinationIndex(s, WHITE);
          StageValues v = subCombinations(156, b) - subCombinations(156, w);
          // A threatened king makes the other side's hand count once more, from block 157: WHITE's
          // king for BLACK's hand here, BLACK's king for WHITE's hand below.
          if (whiteThreatened) v += subCombinations(157, b);
          if (blackThreatened) v -= subCombinations(157, w);
          return v;
        },
        [&](const NumEffectState& s) { return PieceStandCombination::eval(s, blackThreatened, whiteThreatened); });
  }
  test::compareOverPositions(
      "PieceStandCombinationBoth",
      [](const NumEffectState& s) {
        const int b = presenceMask(s, BLACK), w = presenceMask(s, WHITE);
        // The larger mask goes into the upper seven bits and the sign tells whose it is, so
        // swapping the two hands only changes the sign; equal masks give zero. A rook and a pawn
        // (65) for BLACK against a gold (16) read 65 * 128 + 16 = 8336.
        if (w < b) return thirds(136, 16384, (b << 7) | w);
        if (w > b) return -thirds(136, 16384, (w << 7) | b);
        return StageValues();
      },
      [](const NumEffectState& s) { return PieceStandCombinationBoth::eval(s); });
}

// ------------------------------------------------------------ pinned pieces
// p's pieces standing first on a line from p's king with an enemy long
// piece sliding towards the king right behind them.
std::vector<int> pinnedPieces(const NumEffectState& s, Player p) {
  std::vector<int> out;
  const Position k = s.kingSquare(p);
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      if (!dx && !dy) continue;
      int x = k.x() + dx, y = k.y() + dy;
      while (test::bruteOnBoard(x, y) && s.pieceAt(Position(x, y)).isEmpty()) x += dx, y += dy;
      // The first piece met must belong to the king's own side. If an opponent's piece comes
      // first, or the edge, nothing is pinned on this line.
      if (!test::bruteOnBoard(x, y) || s.pieceAt(Position(x, y)).owner() != p) continue;
      const Piece first = s.pieceAt(Position(x, y));
      // The step comes before the test because the walk starts on the first piece itself, where a
      // plain while loop would stop at once. Empty squares between the two pieces are allowed.
      do x += dx, y += dy;
      while (test::bruteOnBoard(x, y) && s.pieceAt(Position(x, y)).isEmpty());
      if (!test::bruteOnBoard(x, y)) continue;
      const Piece behind = s.pieceAt(Position(x, y));
      // The piece behind must slide against the direction of the walk. With a BLACK king on 5,9, a
      // gold on 5,7 and a WHITE lance on 5,3 the walk goes (0, -1) and the lance must slide (0,
      // 1), which it does, so the gold is listed.
      if (behind.owner() != p && test::slidesTowards(behind.ptypeO(), -dx, -dy)) out.push_back(first.number());
    }
  // The walk finds the pieces by direction; sorting by number makes the result independent of that
  // order. No piece appears twice, because it stands on only one line from the king.
  std::sort(out.begin(), out.end());
  return out;
}
bool unpromotedPawnOnFile(const NumEffectState& s, Player p, int x) {
  for (int y = 1; y <= 9; ++y) {
    const Piece q = s.pieceAt(Position(x, y));
    // A promoted pawn does not count, which matches the rule this serves: a side may not drop a
    // pawn on a file where it already has an unpromoted one.
    if (q.isPiece() && q.owner() == p && q.ptype() == PAWN) return true;
  }
  return false;
}

StageValues longPieceToKingPart(const NumEffectState& s, Player p) {
  const Player e = alt(p);
  const Position k = s.kingSquare(p);
  StageValues v;
  for (int n : pinnedPieces(s, p)) {
    const Piece q = s.pieceOf(n);
    const Position sq = q.square();
    // Only pinned pieces that their own side defends are valued here; the Pin term below takes the
    // others too.
    if (!attacked(s, sq, p)) continue;
    auto enemyAttacker = [&](Position at, Ptype t) {
      for (int a : attackers(s, at, e))
        if (s.pieceOf(a).ptype() == t) return true;
      return false;
    };
    // Kind 0 is a pin along the file, 4 the same when an enemy lance attacks the piece, 1 along
    // the rank, and 2 and 3 along a diagonal with the piece ahead of or behind its king. The
    // distance is 1 to 7, since the pinning piece needs a square beyond, so five kinds of 16 piece
    // types and 7 distances fill the 560.
    int kind, d;
    if (sq.x() == k.x()) kind = enemyAttacker(sq, LANCE) ? 4 : 0, d = std::abs(sq.y() - k.y());
    else if (sq.y() == k.y()) kind = 1, d = std::abs(sq.x() - k.x());
    else kind = (p == BLACK ? sq.y() < k.y() : sq.y() > k.y()) ? 2 : 3, d = std::abs(sq.x() - k.x());
    const int t = q.ptype();
    v += thirds(152, 80, kind * 16 + t) + thirds(153, 560, (kind * 16 + t) * 7 + d - 1);
    // The square ahead of the pinned piece in its owner's view, from which an enemy pawn would
    // attack it. A piece on its last rank has none, hence the board test before any lookup.
    const Position front(sq.x(), sq.y() + (p == BLACK ? -1 : 1));
    // Counts pins off the king's file where a pawn can reach the front square: one already attacks
    // it, or the square is empty and the enemy has no unpromoted pawn on the file, so that a drop
    // would be legal there. Whether the enemy holds a pawn is not asked. Kinds 1 to 3 map to 48
    // entries.
    if (kind >= 1 && kind <= 3 && test::onBoard(front) &&
        (enemyAttacker(front, PAWN) || (!unpromotedPawnOnFile(s, e, sq.x()) && s.pieceAt(front).isEmpty())))
      v += thirds(161, 48, (kind - 1) * 16 + t);
  }
  return v;
}

TEST_F(TermCells, PinnedPieces) {
  test::compareOverPositions(
      "LongPieceToKing",
      [](const NumEffectState& s) { return longPieceToKingPart(s, BLACK) - longPieceToKingPart(s, WHITE); },
      [](const NumEffectState& s) { return LongPieceToKing::eval(s); });
  // The pin table has no block in the file: set it here, value per stage.
  auto value = [](int stage, unsigned i) { return test::cellValue(200 + stage, i); };
  for (int stage = 0; stage < 3; ++stage) {
    // One table per stage, filled before the comparison because eval reads what setUp stored. The
    // size is 14 piece types times 9 file distances times 17 rank differences, 2142.
    Weights w(2142);
    for (unsigned i = 0; i < 2142; ++i) w.setValue(i, value(stage, i));
    Pin::setUp(w, stage);
  }
  test::compareOverPositions(
      "Pin",
      [&](const NumEffectState& s) {
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          const Position k = s.kingSquare(p);
          for (int n : pinnedPieces(s, p)) {
            const Position q = s.pieceOf(n).square();
            // Positive when the piece stands ahead of its king in its owner's view. The range
            // -8..8 is shifted by 8 into 17 slots: a BLACK king on 5,9 and a gold on 5,7 give dy =
            // 2 and slot 10 of file distance 0.
            const int dy = p == BLACK ? k.y() - q.y() : q.y() - k.y();
            const unsigned i = (s.pieceOf(n).ptype() - 2) * 153 + std::abs(q.x() - k.x()) * 17 + dy + 8;
            v += signedFor(p, StageValues(value(0, i), value(1, i), value(2, i)));
          }
        }
        return v;
      },
      [](const NumEffectState& s) {
        return Pin::eval(s, s.pinOrOpenOf(BLACK) & s.piecesOnBoardOf(BLACK), s.pinOrOpenOf(WHITE) & s.piecesOnBoardOf(WHITE));
      });
}

// ------------------------------------------------------------ mobility
// Squares a piece could move to from sq in steps of (dx, dy), a capture
// included.
int reach(const NumEffectState& s, Position sq, int dx, int dy) {
  const Player owner = s.pieceAt(sq).owner();
  int n = 0;
  for (int x = sq.x() + dx, y = sq.y() + dy; test::bruteOnBoard(x, y); x += dx, y += dy) {
    const Piece q = s.pieceAt(Position(x, y));
    if (q.isEmpty()) {
      ++n;
      continue;
    }
    // The piece that ends the line adds one square if it can be taken and none if it is the
    // owner's. Two empty squares and then an opponent's piece give 3, two and then an own piece 2.
    n += q.owner() != owner;
    break;
  }
  return n;
}

TEST_F(TermCells, Mobility) {
  test::compareOverPositions(
      "RookMobility",
      [](const NumEffectState& s) {
        StageValues v;
        for (int num : {38, 39}) {
          const Piece r = s.pieceOf(num);
          if (!r.isOnBoard()) continue;
          const Position sq = r.square();
          // Only the sliding lines count, so a promoted rook's single diagonal steps are not
          // included; promotion picks the second half of each table instead. An unpromoted rook
          // with vert 3 and hor 5 reads 3 and 9 + 5 = 14 in block 26 and the total 8 in block 149.
          const int p = isPromoted(r.ptype()), vert = reach(s, sq, 0, -1) + reach(s, sq, 0, 1),
                    hor = reach(s, sq, -1, 0) + reach(s, sq, 1, 0);
          const int x = folded(sq.x()), y = test::ownY(r.owner(), sq);
          v += signedFor(r.owner(), stages(26, 18 * p + vert) + stages(26, 18 * p + 9 + hor) +
                                        thirds(149, 34, 17 * p + vert + hor) + thirds(150, 180, 5 * p + x - 1) +
                                        thirds(150, 180, 10 + 5 * p + x - 1) + thirds(151, 324, 9 * p + y - 1) +
                                        thirds(151, 324, 18 + 9 * p + y - 1));
        }
        return v;
      },
      test::valueOf<&RookMobility::eval>);
  test::compareOverPositions(
      "BishopMobility",
      [](const NumEffectState& s) {
        StageValues v;
        for (int num : {36, 37}) {
          const Piece b = s.pieceOf(num);
          if (!b.isOnBoard()) continue;
          const Position sq = b.square();
          // The two diagonals are counted apart because block 154 is read once for each, with the
          // same entries for both, while block 27 takes the total. With m1 = 3 and m2 = 5 that is
          // 8 in block 27 and 3 and 5 in block 154.
          const int p = isPromoted(b.ptype()), m1 = reach(s, sq, 1, -1) + reach(s, sq, -1, 1),
                    m2 = reach(s, sq, -1, -1) + reach(s, sq, 1, 1);
          v += signedFor(b.owner(),
                         stages(27, 18 * p + m1 + m2) + thirds(154, 18, 9 * p + m1) + thirds(154, 18, 9 * p + m2));
        }
        return v;
      },
      test::valueOf<&BishopMobility::eval>);
  test::compareOverPositions(
      "LanceMobility",
      [](const NumEffectState& s) {
        StageValues v;
        for (int num = 32; num < 36; ++num) {
          const Piece l = s.pieceOf(num);
          // A promoted lance no longer slides and is left out. For the others only the squares
          // ahead count, towards rank 1 for BLACK and rank 9 for WHITE.
          if (l.isOnBoard() && l.ptype() == LANCE)
            v += signedFor(l.owner(), stages(28, reach(s, l.square(), 0, l.owner() == BLACK ? -1 : 1)));
        }
        return v;
      },
      test::valueOf<&LanceMobility::eval>);
}


// ------------------------------------------------------ king-relative terms
// E[t][dx][dy + 8] + O[...], by the enemy and the own king; dy is positive
// in front of the king as the piece's owner sees it.
template <class Table>
StageValues kingOffsets(const NumEffectState& s, Piece q, Table table) {
  const Player p = q.owner();
  auto index = [&](Position k) {
    // The frame is that of the piece's owner for both kings. A BLACK piece on 5,7 has its own king
    // on 5,9 at dy = 2, slot 10, and a WHITE king on 5,1 at dy = -6, slot 2.
    const int dy = p == BLACK ? k.y() - q.square().y() : q.square().y() - k.y();
    return (q.ptype() - 2) * 153 + std::abs(q.square().x() - k.x()) * 17 + dy + 8;
  };
  // The enemy king's table comes first and the own king's follows 2142 entries later, which makes
  // the 4284 per stage used by NoSupport. The caller's table function decides how the stages are
  // laid out.
  return table(index(s.kingSquare(alt(p)))) + table(2142 + index(s.kingSquare(p)));
}
template <class Keep, class Table>
StageValues overPieces(const NumEffectState& s, Keep keep, Table table) {
  StageValues v;
  for (int n = 0; n < 40; ++n) {
    const Piece q = s.pieceOf(n);
    if (q.isOnBoard() && keep(q)) v += signedFor(q.owner(), kingOffsets(s, q, table));
  }
  return v;
}

TEST_F(TermCells, KingRelativePieces) {
  test::compareOverPositions(
      "KingTableValue",
      [](const NumEffectState& s) {
        return overPieces(s, [](Piece) { return true; },
                          [](int e) { return StageValues(cell(84, e), cell(85, e), cell(86, e)); });
      },
      [](const NumEffectState& s) { return KingTableValue::eval(s); });
  test::compareOverPositions(
      "NoSupport",
      [](const NumEffectState& s) {
        // Pieces on the board that their own side does not cover. Kings are kept out by the
        // filter, whereas KingTableValue above takes them as well.
        return overPieces(
            s, [&](Piece q) { return q.ptype() != KING && !attacked(s, q.square(), q.owner()); },
            [](int e) { return thirds(98, 4284, e); });
      },
      [](const NumEffectState& s) { return NoSupport::eval(s); });
  test::compareOverPositions(
      "PtypeYY",
      [](const NumEffectState& s) {
        auto y = [](int k, int r, PtypeO o) { return thirds(100, 2592, ((k - 1) * 9 + (r - 1)) * 32 + o + 16); };
        const int yB = s.kingSquare(BLACK).y(), yW = s.kingSquare(WHITE).y();
        StageValues v;
        for (int n = 0; n < 40; ++n) {
          const Piece q = s.pieceOf(n);
          if (!q.isOnBoard()) continue;
          const int r = q.square().y();
          // WHITE's king reads the same table with the board turned and the owners swapped, and is
          // subtracted. A WHITE king on rank 1 with a piece on rank 3 uses row 8 * 9 + 6 = 78, as
          // does a BLACK king on rank 9 with a piece on rank 7.
          v += y(yB, r, q.ptypeO()) - y(10 - yW, 10 - r, newPtypeO(alt(q.owner()), q.ptype()));
        }
        return v;
      },
      [](const NumEffectState& s) { return PtypeYY::eval(s); });
}

// ------------------------------------------------------ king three pieces
StageValues king3Part(const NumEffectState& s, Player p) {
  const Position k = s.kingSquare(p);
  const int f = p == BLACK ? 1 : -1;
  // The code of the neighbour (dx, dy) in the king's own view (dx > 0 left).
  auto code = [&](int dx, int dy) {
    const int x = k.x() + f * dx, y = k.y() + f * dy;
    if (!test::bruteOnBoard(x, y)) return 1;
    const Piece q = s.pieceAt(Position(x, y));
    if (q.isEmpty()) return 16;
    // Swapping the owner for WHITE's king makes its own pieces look like BLACK's, so both kings
    // share one table. The shift by 16 brings the signed value into 0..31, the five bits that
    // pair() gives each neighbour.
    return newPtypeO(p == BLACK ? q.owner() : alt(q.owner()), q.ptype()) + 16;
  };
  auto pair = [&](int ax, int ay, int bx, int by) { return 32 * code(ax, ay) + code(bx, by); };
  // The first neighbour of a pair fills the upper five bits, so order matters. D1 and D2 are
  // mirror images of each other, both starting with the square diagonally ahead, and so they can
  // share kind 2.
  const int H = pair(1, 0, -1, 0), V = pair(0, -1, 0, 1), D1 = pair(1, -1, -1, 1), D2 = pair(-1, -1, 1, 1);
  const int X = test::ownX(p, k), fx = folded(X), ry = test::ownY(p, k);
  // Only the file-folded table needs the mirrored row. Mirroring leaves V alone and merely
  // exchanges D1 and D2, whose sum stays the same; the rank table and the plain one do not fold
  // files and keep H.
  const int Hx = X > 5 ? pair(-1, 0, 1, 0) : H;
  // One stage holds 5 folded files and then 9 ranks, each with 3 kinds of 1024 pairs: 15360 +
  // 27648 = 43008. That is why ky starts at 15360.
  auto split = [](unsigned e) { return StageValues(cell(104, e), cell(104, 43008 + e), cell(104, 86016 + e)); };
  auto kx = [&](int kind, int i) { return split(((fx - 1) * 3 + kind) * 1024 + i); };
  auto ky = [&](int kind, int i) { return split(15360 + ((ry - 1) * 3 + kind) * 1024 + i); };
  auto k0 = [](int kind, int i) { return thirds(103, 3072, kind * 1024 + i); };
  return k0(0, H) + k0(1, V) + k0(2, D1) + k0(2, D2) + kx(0, Hx) + kx(1, V) + kx(2, D1) + kx(2, D2) + ky(0, H) +
         ky(1, V) + ky(2, D1) + ky(2, D2);
}

TEST_F(TermCells, King3Pieces) {
  test::compareOverPositions(
      "King3Pieces", [](const NumEffectState& s) { return king3Part(s, BLACK) - king3Part(s, WHITE); },
      [](const NumEffectState& s) { return King3Pieces::eval(s); });
}


// ------------------------------------------------------------ king-25 area
// The record of P's king worked out on the board.
King25Info king25Record(const NumEffectState& s, Player p) {
  const Player a = alt(p);
  const Position k = s.kingSquare(p);
  King25Info r;
  // A bit per piece number, so a piece that covers several squares of the area counts once among
  // the pieces, while attack and defense add up every square it covers.
  uint64_t pieces = 0;
  int attack = 0, defense = 0;
  for (int i = 0; i < 5; ++i) {
    // Entry i: file x - 2 + i for BLACK's king, x + 2 - i for WHITE's; bit
    // j: rank y - 2 + j, or y + 2 - j.
    const int x = p == BLACK ? k.x() - 2 + i : k.x() + 2 - i;
    // A file off the board is skipped as a whole and its two masks keep the values King25Info
    // starts with; a rank off the board on a valid file is marked as attacked instead.
    if (!test::bruteOnBoard(x, 1)) continue;
    // Inside this loop the local name hides the helper function attacked(); the call after the
    // loop reaches the function again.
    int attacked = 0, free = 0;
    for (int j = 0; j < 5; ++j) {
      const int y = p == BLACK ? k.y() - 2 + j : k.y() + 2 - j;
      if (!test::bruteOnBoard(x, y)) {
        attacked |= 1 << j;
        continue;
      }
      const Position sq(x, y);
      const std::vector<int> byA = attackers(s, sq, a), byP = attackers(s, sq, p);
      for (int n : byA) pieces |= uint64_t(1) << n;
      for (int n : byP) pieces |= uint64_t(1) << n;
      attack += static_cast<int>(byA.size());
      defense += static_cast<int>(byP.size());
      const Piece q = s.pieceAt(sq);
      // A square is free for the king's side if the opponent does not attack it and no piece of
      // the king's own stands there. An unattacked own piece thus sets neither bit.
      if (!byA.empty()) attacked |= 1 << j;
      else if (q.isEmpty() || q.owner() == a) free |= 1 << j;
    }
    r.attackedMasks[i] = attacked;
    r.freeMasks[i] = free;
  }
  int attackPieces = 0, defensePieces = 0, supported = 0;
  for (int n = 0; n < 40; ++n) {
    if (!(pieces >> n & 1)) continue;
    const Piece q = s.pieceOf(n);
    if (q.owner() == p) ++defensePieces;
    else {
      ++attackPieces;
      // An attacker is supported when its own side also covers the square it stands on. It need
      // not stand inside the area itself.
      if (attacked(s, q.square(), a)) ++supported, r.supportedAttackers.set(n);
    }
  }
  // The caps keep the indices in range: 16 pieces and 127 effects give 16 * 128 + 127 = 2175, the
  // last of the 2176 entries that King25Effect uses per rank.
  r.attackEffect = std::min(attack, 127);
  r.defenseEffect = std::min(defense, 127);
  r.attackPieces = std::min(attackPieces, 16);
  r.defensePieces = std::min(defensePieces, 16);
  r.supportedAttackPieces = std::min(supported, 16);
  r.effectPieces = PieceMask(pieces);
  return r;
}
template <Player P>
King25Info codeRecord(const NumEffectState& s) {
  King25Info r;
  King25Effect::countEffectAndPieces<P>(s, r);
  r.effectPieces &= PieceMask(0xffffffffffull);  // its other bits are not pieces
  return r;
}

std::vector<int> fields(const King25Info& r) {
  // The 64-bit masks are split into two halves because one int would drop the pieces numbered 32
  // to 39.
  std::vector<int> out = {r.attackEffect, r.attackPieces, r.defenseEffect, r.defensePieces, r.supportedAttackPieces,
                          int(r.supportedAttackers.value()), int(r.supportedAttackers.value() >> 32),
                          int(r.effectPieces.value()), int(r.effectPieces.value() >> 32)};
  out.insert(out.end(), r.attackedMasks, r.attackedMasks + 5);
  out.insert(out.end(), r.freeMasks, r.freeMasks + 5);
  return out;
}

TEST_F(TermCells, King25Records) {
  test::compareOverPositions(
      "King25Info, BLACK's king", [](const NumEffectState& s) { return fields(king25Record(s, BLACK)); },
      [](const NumEffectState& s) { return fields(codeRecord<BLACK>(s)); });
  test::compareOverPositions(
      "King25Info, WHITE's king", [](const NumEffectState& s) { return fields(king25Record(s, WHITE)); },
      [](const NumEffectState& s) { return fields(codeRecord<WHITE>(s)); });
}

int strongInHand(const NumEffectState& s, Player p) {
  return s.countPiecesOnStand(p, ROOK) + s.countPiecesOnStand(p, BISHOP) + s.countPiecesOnStand(p, GOLD) +
         s.countPiecesOnStand(p, SILVER);
}
int rankIndex(const NumEffectState& s, Player p) { return test::ownY(p, s.kingSquare(p)) - 1; }

TEST_F(TermCells, King25EffectCounts) {
  test::compareOverPositions(
      "King25Effect",
      [](const NumEffectState& s) {
        King25Effect::Value v;
        for (Player p : {BLACK, WHITE}) {
          const King25Info r = king25Record(s, p);
          // At most 2 + 2 + 4 + 4 = 12 strong pieces can be in hand, hence the factor 13, and the
          // effects are capped at 63 here instead of 127. Three attackers with 5 effects and one
          // strong piece in hand give attack = 389 and hand = 13 * 197 + 1 = 2562.
          const int Y = rankIndex(s, p), attack = r.attackPieces * 128 + r.attackEffect,
                    defense = r.defensePieces * 128 + r.defenseEffect,
                    hand = 13 * (r.attackPieces * 64 + std::min(r.attackEffect, 63)) + strongInHand(s, alt(p)),
                    support = r.supportedAttackPieces * 17 + r.attackPieces;
          // Read for the WHITE king's record and added, BLACK's subtracted;
          // the defence the other way round.
          const int sign = p == WHITE ? 1 : -1;
          v.integer += sign * (cell(3, attack) + cell(4, Y * 2176 + attack));
          v.stages -= signedFor(p == WHITE ? BLACK : WHITE, stages(24, defense) + stages(25, Y * 2176 + defense));
          v.stages += signedFor(p == WHITE ? BLACK : WHITE,
                                thirds(114, 14144, hand) + thirds(115, 127296, hand * 9 + Y) +
                                    thirds(121, 289, support) + thirds(122, 2601, support * 9 + Y));
        }
        return v;
      },
      [](const NumEffectState& s) { return King25Effect::eval(s, codeRecord<BLACK>(s), codeRecord<WHITE>(s)); });
}

// b of a square from the two effect counts.
int effectClass(int own, int opp) { return opp == 0 ? std::min(own, 2) : 5 + std::clamp(own - opp, -2, 2); }

StageValues king25EachPart(const NumEffectState& s, Player p) {
  const OwnKing k(s, p);
  const int K = k.X <= 5 ? k.X - 1 : 9 - k.X, Y = k.Y - 1;
  StageValues v;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) {
      if (!k.onBoard(k.X + dx, k.Y + dy)) continue;
      const Position sq = k.board(k.X + dx, k.Y + dy);
      const Piece q = s.pieceAt(sq);
      const int a = q.isEmpty() ? 0 : q.owner() == p ? 1 : 2;
      // Without opposing effect the class is the own count capped at 2; otherwise the difference,
      // clamped to -2..2, maps to 3..7. Own 3 against 0 is class 2, own 1 against 3 is class 3,
      // and equal non-zero counts give 5.
      const int b = effectClass(static_cast<int>(attackers(s, sq, p).size()),
                                static_cast<int>(attackers(s, sq, alt(p)).size()));
      // c is turned with the king's half of the board, so 0 is two files towards the centre in
      // either half; r ignores left and right altogether. With X = 7, dx = -2 and dy = -1 they are
      // c = 0, e = 1 and r = 11.
      const int c = k.X <= 5 ? 2 - dx : 2 + dx, e = dy + 2, r = std::abs(dx) * 5 + e;
      // Blocks 88 and 105 hold the three stages one after the other, while the plain table has a
      // block of its own for each stage: 10, 35 and 60.
      for (int st = 0; st < 3; ++st)
        v[st] += cell(88, st * 3000 + a * 1000 + b * 125 + c * 25 + e * 5 + K) +
                 cell(88, 9000 + st * 3240 + a * 1080 + b * 135 + r * 9 + Y) + cell(10 + 25 * st, a * 120 + b * 15 + r) +
                 cell(105, st * 27000 + a * 9000 + b * 1125 + c * 225 + e * 45 + Y * 5 + K);
    }
  return v;
}

TEST_F(TermCells, King25EffectEach) {
  test::compareOverPositions(
      "King25EffectEach",
      [](const NumEffectState& s) { return bySign(king25EachPart(s, BLACK), king25EachPart(s, WHITE)); },
      test::pairOf<StageValues, &King25EffectEach::eval>);
}


// ------------------------------------------------------------ king lines
// Empty squares along the eight lines of the king, by the slots down-right,
// down, down-left, right, left, up-right, up, up-left of its owner's frame.
std::array<int, 8> kingReach(const NumEffectState& s, Player p) {
  const OwnKing k(s, p);
  const int slots[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  // Unlike reach(), this counts empty squares only: a piece of either side ends the line and adds
  // nothing.
  std::array<int, 8> out{};
  for (int d = 0; d < 8; ++d)
    for (int x = k.X + slots[d][0], y = k.Y + slots[d][1];
         k.onBoard(x, y) && s.pieceAt(k.board(x, y)).isEmpty(); x += slots[d][0], y += slots[d][1])
      ++out[d];
  return out;
}

TEST_F(TermCells, KingMobility) {
  test::compareOverPositions(
      "KingMobility",
      [](const NumEffectState& s) {
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          const OwnKing k(s, p);
          const std::array<int, 8> r = kingReach(s, p);
          const int m = r[0] + r[1] + r[2] + r[3] + r[4] + r[5] + r[6] + r[7];
          // The total of the eight lines starts at row 8, each row having 45 king squares. A total
          // of 10 for a king with X = 2, Y = 9 reads 45 * 18 + 40 + 1 = 851.
          v += signedFor(p, thirds(132, 2925, 45 * (m + 8) + 5 * (k.Y - 1) + foldedFromZero(k.X)));
        }
        return v;
      },
      [](const NumEffectState& s) { return KingMobility::eval(s); });
  test::compareOverPositions(
      "KingMobilityWithRookBishop",
      [](const NumEffectState& s) {
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          const OwnKing k(s, p);
          const std::array<int, 8> r = kingReach(s, p);
          // The hand looked at is the opponent's: a rook or bishop there could be dropped on the
          // king's open lines, and each adds its own table. Both are read with the index of the
          // plain one.
          const bool rook = s.countPiecesOnStand(alt(p), ROOK), bishop = s.countPiecesOnStand(alt(p), BISHOP);
          for (int d = 0; d < 8; ++d) {
            // Reach first, then slot, then king square, so nine reaches fill 9 * 360 = 3240. Three
            // empty squares straight ahead (slot 6) of a king with X = 2, Y = 9 give 1080 + 270 +
            // 40 + 1 = 1391.
            const unsigned i = 360 * r[d] + 45 * d + 5 * (k.Y - 1) + foldedFromZero(k.X);
            StageValues line = thirds(131, 3240, i);
            if (rook) line += thirds(141, 3240, i);
            if (bishop) line += thirds(142, 3240, i);
            v += signedFor(p, line);
          }
        }
        return v;
      },
      [](const NumEffectState& s) { return KingMobilityWithRookBishop::eval(s); });
}

// ------------------------------------------------------ king-25 file masks
TEST_F(TermCells, King25FilePairsAndCountCombinations) {
  const int filePairs[8][2] = {{2, 0}, {3, 0}, {4, 0}, {2, 1}, {3, 1}, {4, 1}, {3, 2}, {4, 2}};
  auto kingIndices = [](const NumEffectState& s, Player p) {
    const OwnKing k(s, p);
    return std::make_tuple(foldedFromZero(k.X), k.Y - 1, k.X >= 6);
  };
  for (Player p : {BLACK, WHITE})
    test::compareOverPositions(
        "King25EffectFilePair",
        [&](const NumEffectState& s) {
          const King25Info r = king25Record(s, p);
          const auto [K, Y, mirror] = kingIndices(s, p);
          const int* m = r.attackedMasks;
          StageValues v;
          for (int k = 0; k < 8; ++k) {
            const int i = filePairs[k][0], j = filePairs[k][1];
            // Only the lookup by folded file mirrors the masks, exchanging entry i with 4 - i; the
            // rank and plain lookups take them as recorded. The bits inside a mask stand for ranks
            // and are not changed by a left-right mirror.
            const int mi = mirror ? m[4 - i] : m[i], mj = mirror ? m[4 - j] : m[j];
            // A pair of five-bit masks makes 1024 values per file pair. Pair 3, files 2 and 1,
            // with the masks 14 and 7 gives 3072 + 448 + 7 = 3527, which is then multiplied by 5
            // or 9 to make room for the king's file or rank.
            v += thirds(138, 40960, (k * 1024 + mi * 32 + mj) * 5 + K) +
                 thirds(139, 73728, (k * 1024 + m[i] * 32 + m[j]) * 9 + Y) + thirds(137, 8192, k * 1024 + m[i] * 32 + m[j]);
          }
          return v;
        },
        [&](const NumEffectState& s) {
          return p == BLACK ? King25EffectFilePair::eval<BLACK>(s, codeRecord<BLACK>(s))
                            : King25EffectFilePair::eval<WHITE>(s, codeRecord<WHITE>(s));
        });
  test::compareOverPositions(
      "King25EffectCountCombination",
      [&](const NumEffectState& s) {
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          const King25Info r = king25Record(s, p);
          const auto [K, Y, mirror] = kingIndices(s, p);
          const int* f = r.freeMasks;
          for (int c = 0; c < 4; ++c) {
            // The four pairs are neighbouring files, the higher entry in the upper bits. These are
            // the free masks, not the attacked masks that the file pairs above read.
            const int i = c + 1, j = c, fi = mirror ? f[4 - i] : f[i], fj = mirror ? f[4 - j] : f[j];
            v += signedFor(p, thirds(162, 4096, c * 1024 + f[i] * 32 + f[j]) +
                                  thirds(163, 20480, (c * 1024 + fi * 32 + fj) * 5 + K) +
                                  thirds(164, 36864, (c * 1024 + f[i] * 32 + f[j]) * 9 + Y));
          }
        }
        return v;
      },
      [](const NumEffectState& s) {
        return King25EffectCountCombination::eval(s, codeRecord<BLACK>(s), codeRecord<WHITE>(s));
      });
}

// ------------------------------------------------------ king-25 piece terms
bool strong(Piece q) {
  const Ptype t = q.ptype();
  // Only the three unpromoted kinds are excluded: a promoted pawn, lance or knight is strong, and
  // so is a king.
  return !(t == PAWN || t == LANCE || t == KNIGHT);
}
int strongWithEffect(const NumEffectState& s, const King25Info& r, Player side) {
  int n = 0;
  for (int num = 0; num < 40; ++num)
    n += r.effectPieces.test(num) && s.pieceOf(num).owner() == side && strong(s.pieceOf(num));
  return n;
}
// Counts from the king's home rank, 0 there and 8 at the far end, the reverse of rankIndex. The
// piece terms below need this direction, the effect counts above the other.
int backRankIndex(const NumEffectState& s, Player p) { return 9 - test::ownY(p, s.kingSquare(p)); }

TEST_F(TermCells, King25PieceTerms) {
  test::compareOverPositions(
      "King25PieceCount",
      [](const NumEffectState& s) {
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          const King25Info r = king25Record(s, p);
          // Strong pieces with effect in the area and strong pieces in hand are added before the
          // cap at 9, so 10 * def + att stays within 0..99. Four attackers and three in hand
          // against two defenders and none give 27.
          const int att = std::min(9, strongWithEffect(s, r, alt(p)) + strongInHand(s, alt(p)));
          const int def = std::min(9, strongWithEffect(s, r, p) + strongInHand(s, p));
          const int i = 10 * def + att;
          v += signedFor(alt(p), thirds(165, 100, i) + thirds(167, 900, 9 * i + backRankIndex(s, p)));
        }
        return v;
      },
      [](const NumEffectState& s) { return King25PieceCount::eval(s, codeRecord<BLACK>(s), codeRecord<WHITE>(s)); });
  test::compareOverPositions(
      "King25PieceEffect",
      [](const NumEffectState& s) {
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          const Player a = alt(p);
          const King25Info r = king25Record(s, p);
          const int N = std::min(9, strongWithEffect(s, r, a)), H = std::min(9, strongInHand(s, a));
          bool kin = false;
          // Numbers 18 to 21 are the knights. One that has promoted is already counted in N as a
          // strong piece, so the type is tested too.
          for (int num = 18; num < 22; ++num) kin |= r.effectPieces.test(num) && s.pieceOf(num).owner() == a &&
                                                      s.pieceOf(num).ptype() == KNIGHT;
          const int khand = s.countPiecesOnStand(a, KNIGHT) > 0;
          // A's pieces attacking P's silvers, golds, king, bishops and rooks,
          // less A's strong pieces with effect in the area.
          std::set<int> busy;
          for (int num = 22; num < 40; ++num) {
            const Piece q = s.pieceOf(num);
            // Numbers 32 to 35 are lances, and the loop begins after pawns and knights, so attacks
            // on those three kinds are not looked at.
            if ((num >= 32 && num < 36) || !q.isOnBoard() || q.owner() != p) continue;
            // The set counts a piece once even if it attacks several targets. Strong pieces with
            // effect in the area are left out because N already holds them.
            for (int n : attackers(s, q.square(), a))
              if (!(r.effectPieces.test(n) && strong(s.pieceOf(n)))) busy.insert(n);
          }
          const int T = std::min(static_cast<int>(busy.size()), 5);
          // T up to 5 and the knight in hand make 12 values, then come 10 for H, 2 for kin and 10
          // for N, 2400 in all. T = 2, khand = 1, H = 3, kin = 0 and N = 4 give ((5 * 10 + 3) * 2
          // + 0) * 10 + 4 = 1064.
          const int i = (((2 * T + khand) * 10 + H) * 2 + kin) * 10 + N;
          v += signedFor(a, thirds(146, 2400, i) + thirds(158, 21600, 9 * i + backRankIndex(s, p)));
        }
        return v;
      },
      [](const NumEffectState& s) { return King25PieceEffect::eval(s, codeRecord<BLACK>(s), codeRecord<WHITE>(s)); });
}


// ------------------------------------------------------------ material
// Over all forty pieces, which a game always has.
TEST_F(TermCells, LearnedMaterial) {
  test::compareOverPositions(
      "LearnedPieceValues",
      [](const NumEffectState& s) {
        int v = 0;
        for (int n = 0; n < 40; ++n) {
          const Piece q = s.pieceOf(n);
          if (q.ptype() == KING) continue;  // the kings' 12800 cancel
          // A piece in hand is valued as its unpromoted kind, a piece on the board as it stands,
          // so the expected total changes when a piece promotes and when a promoted one is
          // captured.
          const Ptype t = q.isOnBoard() ? q.ptype() : unpromote(q.ptype());
          v += q.owner() == BLACK ? cell(1, t) : -cell(1, t);
        }
        return v;
      },
      [](const NumEffectState& s) { return LearnedPieceValues::eval(s); }, true);
}

}  // namespace
}  // namespace kiv::eval::ml
