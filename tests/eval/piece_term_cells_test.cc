// The single-kind terms against their index formulas, worked out here cell
// by cell from the weights (see cell_check.h).
#include <gtest/gtest.h>

#include <array>

#include "cell_check.h"
#include "eval/ml_attacked.h"
#include "eval/ml_major_pieces.h"
#include "eval/ml_piece_pair.h"
#include "eval/ml_piece_terms.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using test::CellCase;
using test::folded;
using test::ownX;
using test::ownY;

// Checks the evaluation terms for single kinds of piece by working each value out a second time,
// straight from the weight cells with simple board scans. Each test hands compareOverPositions two
// functions of a state, the expected value first and the term's own eval second; the piece count
// test also runs fixed cases. Helpers turn squares and pieces into the owner's view, and signedFor
// then gives a player's part its sign in the total. Squares relative to a king mostly become |dx|
// * 17 + dy + 8, which is 0..152, so 153 keeps coming back as a table stride. Some evals take a
// record (PtypeCounts, PawnRanks, NearKingCounts) that has to be filled from the same state first.
class PieceTermCells : public test::CellTest {};

using test::cell;
using test::firstNumber;
using test::stages;
using test::thirds;
using test::attacked;
using test::attackers;

// Offsets of a square from a king in the view of the piece's owner.
struct ViewOffset {
  int dx, dy;
};
// Turning the board for WHITE means negating both differences, so a negative dy is ahead of the
// king for either owner. BLACK with king (5, 9) and square (4, 7) gets {-1, -2}; WHITE with king
// (5, 1) and square (6, 3) gets the same.
ViewOffset viewOffset(Player owner, Position sq, Position king) {
  return owner == BLACK ? ViewOffset{sq.x() - king.x(), sq.y() - king.y()} : ViewOffset{king.x() - sq.x(), king.y() - sq.y()};
}
// The code of what stands on a square as the owner sees it: t + 16 for its
// own piece of type t, t for the opponent's, 16 for an empty square, 1 off
// the board.
int viewCode(const NumEffectState& s, Player owner, int x, int y) {
  // The board test has to come before pieceAt, since callers pass squares one step past the edge,
  // such as the end of a rook line that met no piece.
  if (!test::bruteOnBoard(x, y)) return 1;
  const Piece q = s.pieceAt(Position(x, y));
  if (q.isEmpty()) return 16;
  return q.ptype() + (q.owner() == owner ? 16 : 0);
}

// ------------------------------------------------------------- piece counts
// Blocks 125 (base, folded into the own-king file part), 128 (own king) and
// 129 (opponent king); rows (q × 40 + slot), file part by folded file, rank
// part from 800 by the rank each king's owner sees.
StageValues countValue(Player p, Ptype t, int q, int n, Position ownKing, Position oppKing) {
  // The slot stands for the total n, not for one piece: a player with three pawns reads the single
  // row firstNumber(PAWN) + 2, and the rows for one and two pawns are not added. n must be at
  // least 1.
  const int slot = firstNumber(unpromote(t)) + n - 1, row = q * 40 + slot;
  auto t3 = [](int block, int i) { return test::cellWeights().thirds(block, 2240, i); };
  // There are 4 * 40 = 160 rows. The file part takes 160 * 5 = 800 cells, so the rank part starts
  // at 800 and takes 160 * 9 = 1440 more, which gives the third size of 2240.
  return test::cellWeights().thirds(125, 160, row) + t3(128, row * 5 + folded(ownKing.x()) - 1) +
         t3(128, 800 + row * 9 + ownY(p, ownKing) - 1) + t3(129, row * 5 + folded(oppKing.x()) - 1) +
         t3(129, 800 + row * 9 + ownY(alt(p), oppKing) - 1);
}

StageValues pieceCountValue(const NumEffectState& s) {
  // First index 0 is BLACK and 1 is WHITE. count covers board and hand, board leaves the hand out,
  // and both are indexed by the piece type as it stands, promoted or not.
  int count[2][16] = {}, board[2][16] = {};
  for (int n = 0; n < 40; ++n) {
    const Piece q = s.pieceOf(n);
    if (!s.usedMask().test(n) || q.ptype() == KING) continue;
    const int p = q.owner() == WHITE;
    if (q.isOnBoard()) ++count[p][q.ptype()], ++board[p][q.ptype()];
    else ++count[p][unpromote(q.ptype())];
  }
  // Filled in two passes because a row depends on the final number of pieces of a kind, which is
  // known only after the loop over the 40 pieces.
  StageValues expected;
  for (Player p : {BLACK, WHITE}) {
    const Position own = s.kingSquare(p), opp = s.kingSquare(alt(p));
    for (int t = PPAWN; t <= ROOK; ++t) {
      if (t == KING) continue;
      // q becomes 0 or 1 for the count with the hand and 2 or 3 for the count on the board, the
      // odd values being promoted kinds. One unpromoted silver on the board and one in hand read q
      // = 0 with n = 2 and q = 2 with n = 1.
      const int promoted = isPromoted(Ptype(t));
      if (int n = count[p == WHITE][t]) expected += signedFor(p, countValue(p, Ptype(t), promoted, n, own, opp));
      // A promoted piece is never in hand, so for promoted kinds both counts agree and both rows
      // are added.
      if (int n = board[p == WHITE][t]) expected += signedFor(p, countValue(p, Ptype(t), 2 + promoted, n, own, opp));
    }
  }
  return expected;
}
// Uses the evaluator's own counting, so a mismatch in the tests that call this can come from
// computePtypeCounts as well as from the term. PtypeCombination reads its ptypeOMask from the same
// struct.
PtypeCounts counts(const NumEffectState& s) {
  PtypeCounts c;
  computePtypeCounts(s, c);
  return c;
}
StageValues pieceCounts(const NumEffectState& s, const PtypeCounts& c) { return PtypeCountValue::eval(s, c); }

TEST_F(PieceTermCells, PieceCountsByBothKings) {
  // The cases put kings on the middle file, on edge files and on both far ranks, and mix board,
  // hand and promoted pieces, so that the ends of the file and rank ranges are reached. Position()
  // with no square places the piece in hand.
  const CellCase cases[] = {
      {"gold on 1i, kings 5i and 5b", {{BLACK, Position(1, 9), GOLD}}, Position(5, 9), Position(5, 2)},
      {"both sides, kings on edge files",
       {{BLACK, Position(2, 7), PAWN}, {BLACK, Position(3, 7), PAWN}, {BLACK, Position(), SILVER},
        {WHITE, Position(7, 3), PPAWN}, {WHITE, Position(), GOLD}, {WHITE, Position(4, 4), PROOK}},
       Position(1, 9), Position(9, 1)},
      {"kings on rank 5 and rank 1",
       {{BLACK, Position(5, 3), PSILVER}, {BLACK, Position(6, 3), SILVER}, {BLACK, Position(), BISHOP},
        {WHITE, Position(2, 2), BISHOP}, {WHITE, Position(8, 8), LANCE}, {WHITE, Position(), KNIGHT},
        {WHITE, Position(), KNIGHT}},
       Position(7, 5), Position(3, 1)},
      {"kings on their far ranks",
       {{BLACK, Position(), ROOK}, {BLACK, Position(1, 1), PLANCE}, {WHITE, Position(9, 9), PKNIGHT},
        {WHITE, Position(), PAWN}, {WHITE, Position(6, 6), PBISHOP}},
       Position(6, 1), Position(4, 9)},
  };
  for (const CellCase& c : cases) {
    const NumEffectState s = c.state();
    EXPECT_EQ(pieceCounts(s, counts(s)), pieceCountValue(s)) << c.name;
  }
  test::compareOverPositions("PtypeCountValue", pieceCountValue,
                             [](const NumEffectState& s) { return pieceCounts(s, counts(s)); });
}


// ------------------------------------------------------ rook and bishop lines
// Every line of a rook (bishop): swept squares with the attack or defence
// table, the line end with its weight from the big block and, against the
// opponent's king, the piece table.
StageValues lineEffectPart(const NumEffectState& s, Piece piece, bool rook) {
  const Player o = piece.owner();
  // f turns a step in the owner's view into a board step: forward is (0, -1) for BLACK and (0, 1)
  // for WHITE.
  const int prom = isPromoted(piece.ptype()), f = o == BLACK ? 1 : -1;
  const int stageBlock = rook ? 29 : 30, pieceBlock = rook ? 90 : 91, endBlock = rook ? 93 : 94;
  // Lines in the owner's view: (dx, dy) with dx > 0 left, dy < 0 forward;
  // the rook's line kind, the bishop's diagonal type.
  const int rookLines[4][3] = {{0, -1, 0}, {0, 1, 0}, {1, 0, 1}, {-1, 0, 1}};
  // The shape must stay equal to rookLines: the range-for below picks one of the two with ?:, and
  // arrays of different lengths would decay to pointers that cannot be looped over.
  const int bishopLines[4][3] = {{1, -1, 0}, {-1, 1, 0}, {-1, -1, 1}, {1, 1, 1}};
  StageValues v;
  for (int side = 0; side < 2; ++side) {
    // Side 0 measures from the opponent's king and side 1 from the owner's own, so each line is
    // walked twice with different offsets.
    const Position k = s.kingSquare(side == 0 ? alt(o) : o);
    // The three stages of a swept square lie in separate blocks 25 apart. One side holds 612 = 4 *
    // 153 cells: two promotion states times two line groups times the king offsets.
    auto table = [&](int i) {
      return StageValues(cell(stageBlock, side * 612 + i), cell(stageBlock + 25, side * 612 + i),
                         cell(stageBlock + 50, side * 612 + i));
    };
    for (const auto& line : rook ? rookLines : bishopLines) {
      int x = piece.square().x() + f * line[0], y = piece.square().y() + f * line[1];
      // Only empty squares count as swept. The loop leaves x and y on the first occupied square or
      // one step off the board, and the code after it relies on that.
      for (; test::bruteOnBoard(x, y) && s.pieceAt(Position(x, y)).isEmpty(); x += f * line[0], y += f * line[1]) {
        const ViewOffset d = viewOffset(o, Position(x, y), k);
        // A bishop's squares on the right of the king are folded onto the left by |dx|, which
        // mirrors the board and so swaps the two diagonal types. Rook lines look the same in a
        // mirror and keep their kind.
        const int group = rook ? line[2] : d.dx >= 0 ? line[2] : 1 - line[2];
        // BLACK's unpromoted rook sweeping (2, 5) along its file with the king on (5, 1) has d =
        // {-3, 4}, which gives 3 * 17 + 4 + 8 = 63.
        v += table(((prom * 2 + group) * 9 + std::abs(d.dx)) * 17 + d.dy + 8);
      }
      const int code = viewCode(s, o, x, y);
      // Offsets of the end, beyond the board too.
      const int ex = o == BLACK ? x - k.x() : k.x() - x, ey = o == BLACK ? y - k.y() : k.y() - y;
      // The fold at the line end works on the other side from the one for swept squares: here the
      // type is swapped for ex > 0. A line that runs off the board keeps its type, because no king
      // offset enters its slot.
      const int h = rook ? line[2] : code == 1 ? line[2] : ex > 0 ? 1 - line[2] : line[2];
      const int base = side * 19584 + (prom * 2 + h) * 4896;
      // Off the board the offset is left out, since ex and ey can exceed 8 there and would run
      // into a neighbouring slot. With an offset, ey is subtracted from 8, the reverse of the dy
      // order in the swept table. A promoted rook's sideways line off the board, on the own-king
      // side, gives 19584 + 3 * 4896 + 153 = 34425.
      const int slot = code == 1 ? base + 153 : base + code * 153 + std::abs(ex) * 17 + (8 - ey);
      // All three stages sit in one block here, 39168 = 2 * 19584 cells apart.
      v += StageValues(cell(endBlock, slot), cell(endBlock, 39168 + slot), cell(endBlock, 78336 + slot));
      // The piece table has no king in its index, so it is added on one side only; adding it on
      // both would count it twice.
      if (side == 0) v += thirds(pieceBlock, 32, code);
    }
  }
  return signedFor(o, v);
}

TEST_F(PieceTermCells, RookAndBishopLines) {
  for (bool rook : {true, false})
    test::compareOverPositions(
        rook ? "RookEffect" : "BishopEffect",
        [&](const NumEffectState& s) {
          StageValues v;
          // Piece numbers 38 and 39 are the rooks and 36 and 37 the bishops, whoever owns them and
          // whether promoted or not; one in hand has no lines.
          for (int n : rook ? std::vector<int>{38, 39} : std::vector<int>{36, 37})
            if (s.pieceOf(n).isOnBoard()) v += lineEffectPart(s, s.pieceOf(n), rook);
          return v;
        },
        [&](const NumEffectState& s) { return rook ? RookEffect::eval(s) : BishopEffect::eval(s); });
}

// ------------------------------------------------------ rook and bishop pieces
TEST_F(PieceTermCells, BishopHead) {
  test::compareOverPositions(
      "BishopHead",
      [](const NumEffectState& s) {
        StageValues v;
        for (int n : {36, 37}) {
          const Piece b = s.pieceOf(n);
          if (!b.isOnBoard() || b.ptype() != BISHOP) continue;
          const Player o = b.owner();
          const Position sq = b.square();
          const int fy = sq.y() + (o == BLACK ? -1 : 1);
          // The term applies only while the square in front of the bishop exists and its owner
          // does not guard it. The bishop itself cannot guard it, as it moves diagonally before
          // promotion.
          if (!test::bruteOnBoard(sq.x(), fy) || attacked(s, Position(sq.x(), fy), o)) continue;
          const int k = viewCode(s, o, sq.x(), fy);
          const Position king = s.kingSquare(o);
          const int dy = o == BLACK ? sq.y() - king.y() : king.y() - sq.y();
          // k runs below 32, so the king-offset table needs 32 * 153 = 4896 cells and the file
          // table 32 * 5 = 160. BLACK's bishop on (8, 8) with its king on (5, 9) and an empty
          // square in front reads (16 * 9 + 3) * 17 - 1 + 8 = 2506.
          v += signedFor(o, thirds(107, 4896, (k * 9 + std::abs(sq.x() - king.x())) * 17 + dy + 8) +
                                thirds(106, 32, k) + thirds(169, 160, k * 5 + folded(sq.x()) - 1));
        }
        return v;
      },
      [](const NumEffectState& s) { return BishopHead::eval(s); });
}

TEST_F(PieceTermCells, RookPromoteDefense) {
  test::compareOverPositions(
      "RookPromoteDefense",
      [](const NumEffectState& s) {
        StageValues v;
        for (int n : {38, 39}) {
          const Piece r = s.pieceOf(n);
          // Rooks already on the owner's first three ranks are left out, as they stand in the
          // promotion zone.
          if (!r.isOnBoard() || r.ptype() != ROOK || test::ownY(r.owner(), r.square()) < 4) continue;
          const Player o = r.owner();
          const int x = r.square().x(), step = o == BLACK ? -1 : 1;
          int y = r.square().y() + step;
          while (test::bruteOnBoard(x, y) && s.pieceAt(Position(x, y)).isEmpty()) y += step;
          // What stops the rook's way forward must be an opposing piece. The board test comes
          // first, so that pieceAt is not asked about a square past the edge.
          if (!test::bruteOnBoard(x, y) || s.pieceAt(Position(x, y)).owner() == o) continue;
          const std::vector<int> defenders = attackers(s, Position(x, y), alt(o));
          // The index has room for one defender's type, so a target with no guard or with several
          // adds nothing.
          if (defenders.size() != 1) continue;
          const Piece d = s.pieceOf(defenders[0]);
          const int blocked = s.pieceAt(Position(x, y)).ptype();
          StageValues part = thirds(110, 256, blocked * 16 + d.ptype());
          // The extra part is for a defending unpromoted rook on another file, one that guards the
          // target along the rank.
          if (d.ptype() == ROOK && d.square().x() != x) {
            auto end = [&](int dx) {
              // Walks from the attacking rook along its own rank, not along the defender's, and
              // ends on the first piece or on file 0 or 10.
              int ex = x + dx;
              while (ex >= 1 && ex <= 9 && s.pieceAt(Position(ex, r.square().y())).isEmpty()) ex += dx;
              const bool enemy = ex >= 1 && ex <= 9 && s.pieceAt(Position(ex, r.square().y())).owner() != o;
              return std::make_pair(ex, enemy);
            };
            const auto [xl, enemyLeft] = end(1);
            const auto [xr, enemyRight] = end(-1);
            // xl - xr - 2 is the number of empty squares beside the rook, and an opposing piece at
            // an end adds one more it can move to. With the rook on file 5, an own piece on 7 and
            // an opposing one on 2 this is 7 - 2 - 2 + 1 = 4. The sum stays within 0..8, which
            // fits the 9 slots for each blocked type.
            part += thirds(168, 144, blocked * 9 + xl - xr - 2 + enemyLeft + enemyRight);
          }
          v += signedFor(o, part);
        }
        return v;
      },
      [](const NumEffectState& s) { return RookPromoteDefense::eval(s); });
}

TEST_F(PieceTermCells, RookPawn) {
  test::compareOverPositions(
      "RookPawn",
      [](const NumEffectState& s) {
        StageValues v;
        for (int n : {38, 39}) {
          const Piece r = s.pieceOf(n);
          if (!r.isOnBoard()) continue;
          const Player o = r.owner();
          const int x = r.square().x(), prom = isPromoted(r.ptype());
          // 0 stands for no own unpromoted pawn on the rook's file; real ranks start at 1, so ten
          // values are needed.
          int pawn = 0;
          for (int y = 1; y <= 9; ++y) {
            const Piece q = s.pieceAt(Position(x, y));
            if (q.isPiece() && q.owner() == o && q.ptype() == PAWN) pawn = test::ownY(o, Position(x, y));
          }
          // BLACK's rook on rank 8 with its pawn on rank 6 gives 7 * 10 + 6 = 76. The value stays
          // below 90, the stride used for promotion and for king distance below.
          const int i = (test::ownY(o, r.square()) - 1) * 10 + pawn;
          v += signedFor(o, thirds(89, 180, prom * 90 + i) +
                                thirds(95, 3240, prom * 810 + std::abs(x - s.kingSquare(alt(o)).x()) * 90 + i) +
                                thirds(95, 3240, 1620 + prom * 810 + std::abs(x - s.kingSquare(o).x()) * 90 + i));
        }
        return v;
      },
      [](const NumEffectState& s) {
        PawnRanks ranks;
        // RookPawn::eval reads the pawns from this record, so it must be filled from the same
        // state before the call.
        computePawnRanks(s, ranks);
        return RookPawn::eval(s, ranks);
      });
}

TEST_F(PieceTermCells, BishopAndKing) {
  test::compareOverPositions(
      "BishopAndKing",
      [](const NumEffectState& s) {
        StageValues v;
        for (int n : {36, 37}) {
          const Piece b = s.pieceOf(n);
          if (!b.isOnBoard()) continue;
          const Player o = b.owner();
          const Position k = s.kingSquare(alt(o)), sq = b.square();
          // 8 marks a bishop that shares no diagonal with the king. A count cannot reach it,
          // because at most 7 squares lie between two squares of a diagonal.
          int own = 8, opp = 8;
          if (sq.x() + sq.y() == k.x() + k.y() || sq.x() - sq.y() == k.x() - k.y()) {
            own = opp = 0;
            const int dx = test::sgn(k.x() - sq.x()), dy = test::sgn(k.y() - sq.y());
            // Testing x alone is enough to stop: on a shared diagonal both coordinates arrive at
            // the king together. Off a diagonal this walk could miss the king's square, hence the
            // condition above.
            for (int x = sq.x() + dx, y = sq.y() + dy; x != k.x(); x += dx, y += dy) {
              const Piece q = s.pieceAt(Position(x, y));
              if (q.isPiece()) ++(q.owner() == o ? own : opp);
            }
          }
          // Without the special case an unaligned bishop would give 8 + 8 = 16, outside the 9
          // slots. On a diagonal with one own and two opposing pieces between, the three slots are
          // 1, 2 and 3.
          const int all = own == 8 ? 8 : own + opp;
          v += signedFor(o, thirds(143, 9, own) + thirds(144, 9, opp) + thirds(145, 9, all));
        }
        return v;
      },
      [](const NumEffectState& s) { return BishopAndKing::eval(s); });
}

// ------------------------------------------------------ king, rook and bishop
TEST_F(PieceTermCells, KingRookBishop) {
  for (Player p : {BLACK, WHITE})
    test::compareOverPositions(
        "KingRookBishop",
        [&](const NumEffectState& s) {
          // The value belongs to one king, so it is compared for each player separately and
          // signedFor is not applied.
          const Position k = s.kingSquare(p);
          auto cellOf = [&](Piece q) {
            // Both pieces are seen from the side of the king's owner p, whoever owns them;
            // ownership enters through the bits of g instead.
            const ViewOffset d = viewOffset(p, q.square(), k);
            return std::abs(d.dx) * 17 + d.dy + 8;
          };
          StageValues v;
          for (int r : {38, 39})
            for (int b : {36, 37}) {
              const Piece rook = s.pieceOf(r), bishop = s.pieceOf(b);
              if (!rook.isOnBoard() || !bishop.isOnBoard()) continue;
              // Four yes-or-no facts give 16 groups, each with 153 * 153 pairs of offsets: 16 *
              // 23409 = 374544. For two own unpromoted pieces g is 3.
              const int g = 8 * isPromoted(bishop.ptype()) + 4 * isPromoted(rook.ptype()) + 2 * (rook.owner() == p) +
                            (bishop.owner() == p);
              v += thirds(119, 374544, (g * 153 + cellOf(rook)) * 153 + cellOf(bishop));
            }
          return v;
        },
        [&](const NumEffectState& s) {
          return p == BLACK ? KingRookBishop::eval<BLACK>(s) : KingRookBishop::eval<WHITE>(s);
        });
}

// ------------------------------------------------------ rook and bishop pairs
// The piece between two long pieces of different owners on one line, if
// it is the only one; `line` tells whether they share a file.
StageValues pairTerm(const NumEffectState& s, int first, int block, bool rooks) {
  const Piece a = s.pieceOf(first), b = s.pieceOf(first + 1);
  // Promoted pieces are let through here; the conditions ask for both on the board and for
  // different owners.
  if (!a.isOnBoard() || !b.isOnBoard() || a.owner() == b.owner()) return {};
  const int dx = b.square().x() - a.square().x(), dy = b.square().y() - a.square().y();
  const bool ok = rooks ? (dx == 0 || dy == 0) : std::abs(dx) == std::abs(dy);
  // The walk below ends only on reaching b, so pairs that share no line have to leave here.
  if (!ok) return {};
  std::vector<Piece> between;
  for (int x = a.square().x() + test::sgn(dx), y = a.square().y() + test::sgn(dy); Position(x, y) != b.square();
       x += test::sgn(dx), y += test::sgn(dy))
    if (s.pieceAt(Position(x, y)).isPiece()) between.push_back(s.pieceAt(Position(x, y)));
  if (between.size() != 1) return {};
  // The sign and the meaning of own and other follow the owner of the piece in between, not the
  // order of the two long pieces.
  const Player p = between[0].owner();
  const Piece own = a.owner() == p ? a : b, other = a.owner() == p ? b : a;
  const int sOwn = attacked(s, own.square(), own.owner()), sOpp = attacked(s, other.square(), other.owner());
  // The support bits say whether each long piece is guarded by its own side, with the other side's
  // piece worth 2. With only that one guarded, i is 32 plus the type of the piece between; rooks
  // on one file add 64.
  const int i = (2 * sOpp + sOwn) * 16 + between[0].ptype();
  return signedFor(p, rooks ? thirds(block, 128, (dx == 0) * 64 + i) : thirds(block, 64, i));
}

// RookRookY's table entry e of block 159 as the setter expands it.
StageValues rookRookYEntry(int g, int a, int b) {
  // Turns the board for a rank, but keeps 0, the code for a rook in hand, as 0.
  auto f = [](int y) { return y == 0 ? 0 : 10 - y; };
  auto raw = [](int i) { return thirds(159, 800, i); };
  const int e = (g * 10 + a) * 10 + b;
  if (g < 4) {
    const int pW = g >> 1, pB = g & 1;
    // With rooks of different owners, turning the board and swapping colours should negate the
    // value, so one half of the entries is read directly and the other through its mirror. Entries
    // with b = 0 are read directly, and those with a = 0 and b > 0 lead to them.
    if (b == 0 || a + b > 10 || (a + b == 10 && pB == 1)) return raw(e);
    // For g = 1, a = 2, b = 3 the promotion bits change places and the ranks become 7 and 8, so
    // the result is minus raw entry 278.
    return -raw(((2 * pB + pW) * 10 + f(b)) * 10 + f(a));
  }
  const int pA = (g - 4) >> 1, pB = (g - 4) & 1;
  // Two rooks of one owner have no order, so both orders lead to one entry, the one with the
  // larger rank first. On equal ranks the promotion bits decide instead. For g = 4, a = 3, b = 8
  // the entry read is 483.
  if (a > b || (a == b && !(pA == 1 && pB == 0))) return raw(e);
  return raw(((4 + 2 * pB + pA) * 10 + b) * 10 + a);
}

TEST_F(PieceTermCells, RookAndBishopPairs) {
  test::compareOverPositions(
      "RookRook", [](const NumEffectState& s) { return pairTerm(s, 38, 160, true); },
      [](const NumEffectState& s) { return RookRook::eval(s); });
  test::compareOverPositions(
      "BishopBishop", [](const NumEffectState& s) { return pairTerm(s, 36, 155, false); },
      [](const NumEffectState& s) { return BishopBishop::eval(s); });
  test::compareOverPositions(
      "RookRookY",
      [](const NumEffectState& s) {
        const Piece r38 = s.pieceOf(38), r39 = s.pieceOf(39);
        auto rank = [](Piece r, bool turned) {
          if (!r.isOnBoard()) return 0;
          return turned ? 10 - r.square().y() : r.square().y();
        };
        auto prom = [](Piece r) { return int(isPromoted(r.ptype())); };
        // WHITE's rook always fills the first place here whatever its piece number. Ranks stay as
        // on the board, since the table itself has the two colours in its index.
        if (r38.owner() != r39.owner()) {
          const Piece w = r38.owner() == WHITE ? r38 : r39, b = r38.owner() == WHITE ? r39 : r38;
          return rookRookYEntry(2 * prom(w) + prom(b), rank(w, false), rank(b, false));
        }
        // With one owner the ranks are turned to that owner's view and the result is negated for
        // WHITE, so the table needs to know one colour only.
        const bool white = r38.owner() == WHITE;
        const StageValues v =
            rookRookYEntry(4 + 2 * prom(r39) + prom(r38), rank(r39, white), rank(r38, white));
        return white ? -v : v;
      },
      [](const NumEffectState& s) { return RookRookY::eval(s); }, true);
}


// ------------------------------------------------------------ piece pairs
// The start of plain block {i, j} (i <= j): blocks of 11 slots for i = j
// and 13 otherwise, in the order i = 2..15, j = i..15; slot s at start + s.
int plainBlock(int i, int j) {
  // Slots are counted from 1, so the last plain cell is 1326 + 11 = 1337, just before the file
  // blocks.
  int start = 0;
  for (int a = 2; a <= 15; ++a)
    for (int b = a; b <= 15; ++b) {
      if (a == i && b == j) return start;
      start += a == b ? 11 : 13;
    }
  // Reached when i > j or a type is outside 2..15. The failure is recorded and 0 returned, so the
  // run goes on but cannot pass.
  ADD_FAILURE() << i << " " << j;
  return 0;
}
// 25 cells are five folded files times five relations, for each ordered pair of the 14 types. With
// slots from 1 the part covers 1339..6238.
int fileBlock(int a, int b) { return 1338 + 25 * (14 * (a - 2) + (b - 2)); }
// 36 cells are nine ranks times four relations, covering 6240..13295, so plain, file and rank
// cells never overlap.
int rankBlock(int a, int b) { return 6239 + 36 * (14 * (a - 2) + (b - 2)); }

struct PairPiece {
  Ptype t;
  int x, y;
};
// The signed weight sum of one pair of neighbours by the index rules.
int pairValue(Piece p1, Piece p2) {
  auto w = [](int i) { return cell(2, i); };
  PairPiece a{p1.ptype(), p1.square().x(), p1.square().y()}, b{p2.ptype(), p2.square().x(), p2.square().y()};
  const int dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
  // Correct only for neighbours as the test selects them: the last case takes whatever is left as
  // one straight above the other.
  const int cls = dx == 1 && dy == 2 ? 0 : dx == 1 && dy == 1 ? 1 : dy == 0 ? 2 : 3;  // knight diagonal side vertical
  if (p1.owner() != p2.owner()) {
    const PairPiece& black = p1.owner() == BLACK ? a : b;
    const PairPiece& white = p1.owner() == BLACK ? b : a;
    // Two equal types of different owners turn into themselves when the board is turned and the
    // colours swapped, so their value has to be zero.
    if (black.t == white.t) return 0;
    const bool above = white.y < black.y;
    const int slot = cls == 0 ? (above ? 7 : 8) : cls == 1 ? (above ? 9 : 10) : cls == 2 ? 11 : (above ? 12 : 13);
    // Pairs of different owners use slots 7 to 13 of the plain block and have no file or rank
    // part. BLACK's gold with WHITE's silver straight above it reads cell 1037 + 12 = 1049 with a
    // plus; BLACK's silver with WHITE's gold straight above it reads the same cell with a minus.
    return black.t < white.t ? w(plainBlock(black.t, white.t) + slot) : -w(plainBlock(white.t, black.t) + slot);
  }
  const int sign = p1.owner() == BLACK ? 1 : -1;
  // A WHITE pair is turned into BLACK's view and its sum negated. dx, dy and cls were computed
  // before this and stay valid, as a turn keeps distances.
  if (sign < 0) {
    a = {a.t, 10 - a.x, 10 - a.y};
    b = {b.t, 10 - b.x, 10 - b.y};
  }
  int plain;
  if (a.t == b.t) plain = plainBlock(a.t, a.t) + (cls == 0 ? 1 : cls == 1 ? 2 : cls == 2 ? 3 : 4);
  else {
    const PairPiece& lo = a.t < b.t ? a : b;
    const PairPiece& hi = a.t < b.t ? b : a;
    const bool below = hi.y > lo.y;
    // Side and vertical pairs have a single slot here, without order; for a vertical pair of
    // different types the file and rank parts tell which piece is above.
    plain = plainBlock(lo.t, hi.t) + (cls == 0 ? (below ? 1 : 2) : cls == 1 ? (below ? 3 : 4) : cls == 2 ? 5 : 6);
  }
  int file;
  if (a.x != b.x) {
    const bool inner = std::max(a.x, b.x) <= 5;
    // m is the folded file of the piece nearer the middle, so mirrored pairs share cells: files 1
    // and 2 give 2, and files 8 and 9 give 10 - 8 = 2. Files 5 and 6 have a maximum above 5 and
    // give 10 - 5 = 5.
    const int m = inner ? std::max(a.x, b.x) : 10 - std::min(a.x, b.x);
    const PairPiece& in = inner ? (a.x > b.x ? a : b) : (a.x < b.x ? a : b);
    // Picks the other one by address, since the two may have the same type.
    const PairPiece& other = &in == &a ? b : a;
    file = fileBlock(in.t, other.t) + 5 * (m - 1) + (cls == 0 ? 1 : cls == 1 ? 2 : 3);
  } else {
    const int m = std::min(a.x, 10 - a.x);
    const PairPiece& large = a.t >= b.t ? a : b;
    const PairPiece& small = &large == &a ? b : a;
    // Equal types always take slot 5. Without that test large would be whichever piece was passed
    // first, and the slot would depend on the order of the arguments.
    const bool largeAbove = a.t != b.t && large.y < small.y;
    file = fileBlock(large.t, small.t) + 5 * (m - 1) + (largeAbove ? 4 : 5);
  }
  int rank;
  if (a.y != b.y) {
    // On different ranks the upper piece leads and its rank chooses the row; on one rank the
    // larger type leads and slot 3 is used.
    const PairPiece& upper = a.y < b.y ? a : b;
    const PairPiece& lower = &upper == &a ? b : a;
    rank = rankBlock(upper.t, lower.t) + 4 * (upper.y - 1) + (cls == 0 ? 1 : cls == 1 ? 2 : 4);
  } else {
    const PairPiece& large = a.t >= b.t ? a : b;
    const PairPiece& small = &large == &a ? b : a;
    rank = rankBlock(large.t, small.t) + 4 * (a.y - 1) + 3;
  }
  return sign * (w(plain) + w(file) + w(rank));
}

TEST_F(PieceTermCells, PiecePairs) {
  // The worked example: a BLACK gold on 5h with a BLACK silver below it.
  EXPECT_EQ(plainBlock(GOLD, SILVER) + 6, 1043);
  // The same-file slot is 5 * (5 - 1) + 5 = 25, as the larger type, the silver, is below. The rank
  // slot in the next line is 4 * (8 - 1) + 4 = 32, from the gold as the upper piece.
  EXPECT_EQ(fileBlock(SILVER, GOLD) + 25, 5388);
  EXPECT_EQ(rankBlock(GOLD, SILVER) + 32, 10195);
  test::compareOverPositions(
      "PiecePair",
      [](const NumEffectState& s) {
        int v = 0;
        for (int n = 0; n < 40; ++n)
          for (int m = n + 1; m < 40; ++m) {
            const Piece a = s.pieceOf(n), b = s.pieceOf(m);
            if (!s.usedMask().test(n) || !s.usedMask().test(m) || !a.isOnBoard() || !b.isOnBoard()) continue;
            const int dx = std::abs(a.square().x() - b.square().x()), dy = std::abs(a.square().y() - b.square().y());
            // Besides the eight squares around a piece this takes those a knight's jump away, one
            // file and two ranks. m starts at n + 1, so each pair is added once.
            if ((dx <= 1 && dy <= 1) || (dx == 1 && dy == 2)) v += pairValue(a, b);
          }
        return v;
      },
      [](const NumEffectState& s) { return PiecePair::eval(s); });
}

// ------------------------------------------------------------ attacked pieces
bool nonPawn(Piece q) { return q.ptype() != KING && q.ptype() != PAWN; }
// f(piece, support) for every attacked non-pawn piece on the board.
template <class F>
void forAttacked(const NumEffectState& s, F f) {
  for (int n = 0; n < 40; ++n) {
    const Piece q = s.pieceOf(n);
    // An attack means one by the other side on the piece's own square. A promoted pawn passes
    // nonPawn, as only the unpromoted type is shut out.
    if (!s.usedMask().test(n) || !q.isOnBoard() || !nonPawn(q) || !attacked(s, q.square(), alt(q.owner()))) continue;
    f(q, attacked(s, q.square(), q.owner()));
  }
}
// 0 is a supported piece whose owner is to move, 3 an unsupported one with the opponent to move.
int situation(Piece q, bool supported, Player toMove) { return 2 * !supported + (toMove != q.owner()); }

TEST_F(PieceTermCells, AttackedPieces) {
  test::compareOverPositions(
      "NonPawnAttacked",
      [](const NumEffectState& s) {
        // Element 0 is the value with BLACK to move and element 1 with WHITE to move. The side to
        // move changes only the situation index, so one scan of the board serves both.
        std::array<StageValues, 2> v;
        forAttacked(s, [&](Piece q, bool supported) {
          for (int e = 0; e < 2; ++e) {
            const int sit = situation(q, supported, e == 0 ? BLACK : WHITE);
            StageValues part = thirds(99, 64, sit * 16 + q.ptype());
            for (int k = 0; k < 2; ++k) {
              const Position king = s.kingSquare(k == 0 ? alt(q.owner()) : q.owner());
              const int dy = q.owner() == BLACK ? q.square().y() - king.y() : king.y() - q.square().y();
              // The size is 2 kings * 4 situations * 16 types * 153 offsets = 19584, with the
              // opponent's king in the first half.
              part += thirds(123, 19584,
                             ((((k * 4 + sit) * 16 + q.ptype()) * 9 + std::abs(q.square().x() - king.x())) * 17 + dy + 8));
            }
            v[e] += signedFor(q.owner(), part);
          }
        });
        return v;
      },
      test::pairOf<StageValues, &NonPawnAttacked::eval>);
  test::compareOverPositions(
      "NonPawnAttackedPtype",
      [](const NumEffectState& s) {
        std::array<StageValues, 2> v;
        forAttacked(s, [&](Piece q, bool supported) {
          // Adds one cell for each attacker, so a piece attacked twice counts twice here, unlike
          // in NonPawnAttacked.
          for (int a : attackers(s, q.square(), alt(q.owner())))
            for (int e = 0; e < 2; ++e) {
              const int sit = situation(q, supported, e == 0 ? BLACK : WHITE);
              v[e] += signedFor(q.owner(), thirds(124, 1024, (sit * 16 + q.ptype()) * 16 + s.pieceOf(a).ptype()));
            }
        });
        return v;
      },
      [](const NumEffectState& s) {
        std::array<StageValues, 2> v;
        AttackerRecord record;
        // One call writes the values for both sides to move through the pointer, so v must have
        // room for two.
        NonPawnAttackedPtype::eval(s, record, v.data());
        return v;
      });
}


// ------------------------------------------------------------ piece positions
int viewRank(Player p, int y) { return p == BLACK ? y : 10 - y; }
// Goes by the present type, so a promoted pawn does not count; that matches the rule that bars a
// second unpromoted pawn on a file.
bool unpromotedPawnOn(const NumEffectState& s, Player p, int x) {
  for (int y = 1; y <= 9; ++y) {
    const Piece q = s.pieceAt(Position(x, y));
    if (q.isPiece() && q.owner() == p && q.ptype() == PAWN) return true;
  }
  return false;
}
template <class F>
StageValues overBoard(const NumEffectState& s, F f) {
  StageValues v;
  for (int n = 0; n < 40; ++n)
    if (s.usedMask().test(n) && s.pieceOf(n).isOnBoard()) v += signedFor(s.pieceOf(n).owner(), f(s.pieceOf(n)));
  return v;
}

TEST_F(PieceTermCells, PiecePositions) {
  test::compareOverPositions(
      "PtypeX",
      [](const NumEffectState& s) {
        return overBoard(s, [](Piece q) { return stages(20, q.ptype() * 5 + folded(q.square().x()) - 1); });
      },
      [](const NumEffectState& s) { return PtypeX::eval(s); });
  test::compareOverPositions(
      "PtypeY",
      [](const NumEffectState& s) {
        return overBoard(s, [](Piece q) { return stages(21, q.ptype() * 9 + viewRank(q.owner(), q.square().y()) - 1); });
      },
      [](const NumEffectState& s) { return PtypeY::eval(s); });
  test::compareOverPositions(
      "PawnAdvance",
      [](const NumEffectState& s) {
        return overBoard(s, [&](Piece q) {
          if (q.ptype() != PAWN) return StageValues();
          // Needs a legal pawn: one on its owner's last rank would make this a square off the
          // board.
          const Piece front = s.pieceAt(Position(q.square().x(), q.square().y() + (q.owner() == BLACK ? -1 : 1)));
          if (!front.isPiece() || front.owner() != q.owner()) return StageValues();
          return stages(31, viewRank(q.owner(), q.square().y()) - 1);
        });
      },
      [](const NumEffectState& s) { return PawnAdvance::eval(s); });
}

// ------------------------------------------------------------ pawn drops
StageValues pawnDropFile(const NumEffectState& s, int i) {
  auto kingFile = [&](Player king) {
    const Position k = s.kingSquare(king);
    int kf = king == BLACK ? k.x() : 10 - k.x(), j = king == BLACK ? i : 10 - i;
    // Folds the king to files 1..5 and mirrors the drop file with it. For a king on file 8 and i =
    // 3 both players get kf = 2, j = 7, index 31. The earlier turn for WHITE shows only with the
    // king on file 5, where nothing is folded: i = 3 gives 14 for BLACK and 34 for WHITE.
    if (kf > 5) kf = 10 - kf, j = 10 - j;
    return 5 * (j - 1) + (kf - 1);
  };
  auto vr = [&](Player king) { return viewRank(king, s.kingSquare(king).y()); };
  StageValues v;
  for (Player p : {BLACK, WHITE}) {
    const Player o = alt(p);
    const int own = std::abs(i - s.kingSquare(p).x()), opp = std::abs(i - s.kingSquare(o).x());
    const bool mine = unpromotedPawnOn(s, p, i), theirs = unpromotedPawnOn(s, o, i);
    StageValues part;
    // These weights are for a file without an own unpromoted pawn, where a pawn could be dropped.
    // They count even with no pawn in hand; holding one adds the second group below.
    if (!mine) {
      part += stages(11, own) + stages(11, 9 + opp) + stages(32, 9 * opp + vr(o) - 1) +
              stages(32, 81 + 9 * own + vr(p) - 1) + thirds(102, 90, kingFile(o)) + thirds(102, 90, 45 + kingFile(p));
      if (s.countPiecesOnStand(p, PAWN))
        part += thirds(111, 18, opp) + thirds(111, 18, 9 + own) + thirds(113, 162, 9 * opp + vr(o) - 1) +
                thirds(113, 162, 81 + 9 * own + vr(p) - 1) + thirds(112, 90, kingFile(o)) +
                thirds(112, 90, 45 + kingFile(p));
    }
    // Seen from p: 0 both have a pawn on the file, 1 only p, 2 only the opponent, 3 neither. A
    // file with BLACK's pawn alone is therefore 1 in BLACK's turn of the loop and 2 in WHITE's.
    const int presence = mine && theirs ? 0 : mine ? 1 : theirs ? 2 : 3, c = std::min(i, 10 - i);
    part += thirds(171, 36, 9 * presence + own);
    if (presence == 1) part += thirds(170, 10, c - 1);
    if (presence == 2) part += thirds(170, 10, 5 + c - 1);
    v += signedFor(p, part);
  }
  return v;
}

TEST_F(PieceTermCells, PawnDrop) {
  test::compareOverPositions(
      "PawnDrop",
      [](const NumEffectState& s) {
        StageValues v;
        for (int i = 1; i <= 9; ++i) v += pawnDropFile(s, i);
        return v;
      },
      [](const NumEffectState& s) { return PawnDrop::eval(s); });
}

// ------------------------------------------------------------ pawn files
TEST_F(PieceTermCells, PawnFrontAndPawnFiles) {
  test::compareOverPositions(
      "PawnPtypeO",
      [](const NumEffectState& s) {
        return overBoard(s, [&](Piece q) {
          if (q.ptype() != PAWN) return StageValues();
          const Player p = q.owner();
          auto seen = [&](int ahead) {
            const int x = q.square().x(), y = q.square().y() + (p == BLACK ? -ahead : ahead);
            // After the 16 added below, off the board becomes 1 and an empty square 16, the same
            // codes viewCode gives.
            if (!test::bruteOnBoard(x, y)) return -15;
            const Piece w = s.pieceAt(Position(x, y));
            if (w.isEmpty()) return 0;
            return int(newPtypeO(p == BLACK ? w.owner() : alt(w.owner()), w.ptype()));
          };
          // Two empty squares ahead give 16 * 32 + 16 = 528; for a pawn on its owner's rank 7 the
          // second table is read at 6 * 1024 + 528 = 6672.
          const int ab = (seen(1) + 16) * 32 + seen(2) + 16, r = viewRank(p, q.square().y());
          return thirds(96, 1024, ab) + thirds(101, 9216, (r - 1) * 1024 + ab);
        });
      },
      [](const NumEffectState& s) { return PawnPtypeO::eval(s); });
  test::compareOverPositions(
      "PtypeYPawnY",
      [](const NumEffectState& s) {
        return overBoard(s, [&](Piece q) {
          if (q.ptype() == PAWN) return StageValues();
          const Player p = q.owner();
          // Stays 0 when the owner has no unpromoted pawn on this file, which is why ten slots are
          // kept for each rank.
          int w = 0;
          for (int y = 1; y <= 9; ++y) {
            const Piece pawn = s.pieceAt(Position(q.square().x(), y));
            if (pawn.isPiece() && pawn.owner() == p && pawn.ptype() == PAWN) w = viewRank(p, y);
          }
          return thirds(133, 1440, 90 * q.ptype() + 10 * (viewRank(p, q.square().y()) - 1) + w);
        });
      },
      [](const NumEffectState& s) {
        PawnRanks ranks;
        computePawnRanks(s, ranks);
        return PtypeYPawnY::eval(s, ranks);
      });
}


// ------------------------------------------------------------ lances
TEST_F(PieceTermCells, LanceEffect) {
  test::compareOverPositions(
      "LanceEffectPiece",
      [](const NumEffectState& s) {
        return overBoard(s, [&](Piece q) {
          if (q.ptype() != LANCE) return StageValues();
          const Player p = q.owner();
          const int x = q.square().x(), step = p == BLACK ? -1 : 1;
          int y = q.square().y() + step;
          while (test::bruteOnBoard(x, y) && s.pieceAt(Position(x, y)).isEmpty()) y += step;
          // A lance with an open way to the edge has no target to measure from, so it reads one
          // fixed cell per king: 153 and 4896 + 153 = 5049.
          if (!test::bruteOnBoard(x, y)) return thirds(130, 9792, 153) + thirds(130, 9792, 5049);
          const Piece e = s.pieceAt(Position(x, y));
          const int seen = newPtypeO(p == BLACK ? e.owner() : alt(e.owner()), e.ptype()) + 16;
          StageValues v;
          for (int k = 0; k < 2; ++k) {
            const Position king = s.kingSquare(k == 0 ? alt(p) : p);
            // Offsets run from the piece the lance meets, not from the lance, and dy is king minus
            // square in the owner's view, the reverse of most other terms here.
            const int dy = p == BLACK ? king.y() - y : y - king.y();
            v += thirds(130, 9792, k * 4896 + seen * 153 + std::abs(x - king.x()) * 17 + dy + 8);
          }
          return v;
        });
      },
      [](const NumEffectState& s) { return LanceEffectPiece::eval(s); });
}

// ------------------------------------------------------------ knights
TEST_F(PieceTermCells, KnightTerms) {
  test::compareOverPositions(
      "KnightCheck",
      [](const NumEffectState& s) {
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          const Player o = alt(p);
          const Position k = s.kingSquare(p);
          const int up = p == BLACK ? -2 : 2;
          bool qualifies = false;
          for (int dx : {1, -1}) {
            const int x = k.x() + (p == BLACK ? dx : -dx), y = k.y() + up;
            // The two squares are those from which an opposing knight would check p's king. One
            // that p attacks is dropped, as the knight could be taken there.
            if (!test::bruteOnBoard(x, y) || attacked(s, Position(x, y), p)) continue;
            const Piece there = s.pieceAt(Position(x, y));
            bool knight = false;
            for (int a : attackers(s, Position(x, y), o)) knight |= a >= 18 && a < 22 && s.pieceOf(a).ptype() == KNIGHT;
            // A drop needs an empty square, while a jump by a knight on the board may also capture
            // a piece of p. The knight test above asks for both number and type, so a promoted
            // knight does not count.
            qualifies |= (there.isEmpty() && s.countPiecesOnStand(o, KNIGHT)) || ((there.isEmpty() || there.owner() == p) && knight);
          }
          // Added once per king, even when both squares qualify.
          if (qualifies) v += signedFor(p, stages(33, 0) + thirds(108, 9, viewRank(p, k.y()) - 1));
        }
        return v;
      },
      [](const NumEffectState& s) { return KnightCheck::eval(s); });
  test::compareOverPositions(
      "KnightHead",
      [](const NumEffectState& s) {
        return overBoard(s, [&](Piece q) {
          if (q.ptype() != KNIGHT) return StageValues();
          const Player p = q.owner(), o = alt(p);
          const Position c(q.square().x(), q.square().y() + (p == BLACK ? -1 : 1));
          const int r = viewRank(p, q.square().y());
          const Piece there = s.pieceAt(c);
          // First case: p could drop a pawn in front of its own knight, with no second pawn on the
          // file, and has at least as many attackers on that square as the opponent. Equal
          // numbers, zero each included, are enough.
          if (there.isEmpty() && s.countPiecesOnStand(p, PAWN) && !unpromotedPawnOn(s, p, c.x()) &&
              attackers(s, c, p).size() >= attackers(s, c, o).size())
            return thirds(109, 9, r - 1);
          // Cannot overlap with the first case, which needs an empty square. Here the pawn in hand
          // that counts is the opponent's.
          if (there.isPiece() && there.owner() == o && s.countPiecesOnStand(o, PAWN))
            return thirds(116, 144, 9 * there.ptype() + r - 1);
          return StageValues();
        });
      },
      [](const NumEffectState& s) { return KnightHead::eval(s); });
  test::compareOverPositions(
      "KnightBlocked",
      [](const NumEffectState& s) {
        return overBoard(s, [&](Piece q) {
          if (q.ptype() != KNIGHT) return StageValues();
          const Player p = q.owner();
          const int y = q.square().y() + (p == BLACK ? -2 : 2);
          // Squares off the board count as closed, so a knight on an edge file needs just one own
          // piece to be blocked. Opposing pieces do not close a square, since they can be taken.
          auto closed = [&](int x) {
            return !test::bruteOnBoard(x, y) || (s.pieceAt(Position(x, y)).isPiece() && s.pieceAt(Position(x, y)).owner() == p);
          };
          return closed(q.square().x() - 1) && closed(q.square().x() + 1) ? stages(15, viewRank(p, q.square().y()) - 1)
                                                                            : StageValues();
        });
      },
      [](const NumEffectState& s) { return KnightBlocked::eval(s); });
}

// ------------------------------------------------------------ golds and silvers
bool closedFor(const NumEffectState& s, Player p, int x, int y) {
  if (!test::bruteOnBoard(x, y)) return true;
  const Piece q = s.pieceAt(Position(x, y));
  // An opposing piece closes the square only if its side guards it; unguarded, it could simply be
  // captured.
  return (q.isPiece() && q.owner() == p) || attacked(s, Position(x, y), alt(p));
}
// 9 * (dy + 8) + dx from the piece's own king, in view ranks.
int nearOwnKing(const NumEffectState& s, Piece q) {
  const Player p = q.owner();
  const Position k = s.kingSquare(p);
  // Gives 0..152 like the other king offsets, but with the rank difference as the slow index. A
  // BLACK gold on (4, 8) with its king on (5, 9) gives 9 * 7 + 1 = 64.
  return 9 * (viewRank(p, q.square().y()) - viewRank(p, k.y()) + 8) + std::abs(q.square().x() - k.x());
}

TEST_F(PieceTermCells, GoldAndSilverTerms) {
  test::compareOverPositions(
      "GoldRetreat",
      [](const NumEffectState& s) {
        return overBoard(s, [&](Piece q) {
          if (q.ptype() != GOLD) return StageValues();
          const Player p = q.owner();
          const int x = q.square().x(), y = q.square().y(), r = viewRank(p, y), back = p == BLACK ? 1 : -1;
          StageValues acc;
          // On the owner's last rank there is no square behind, so this part must be skipped
          // before the board is read.
          if (r != 9) {
            const Piece behind = s.pieceAt(Position(x, y + back));
            if ((behind.isPiece() && behind.owner() == p) || attacked(s, Position(x, y + back), alt(p)))
              acc += stages(13, r - 1);
          }
          // Both squares beside the gold must be closed, and the board edge counts as closed. The
          // 14 cells are five folded files followed by nine ranks.
          if (closedFor(s, p, x - 1, y) && closedFor(s, p, x + 1, y))
            acc += thirds(166, 14, folded(x) - 1) + thirds(166, 14, 5 + r - 1);
          bool open = false;
          for (int dx : {-1, 1}) {
            // These are the squares from which an opposing knight would attack the gold. One that
            // is empty and not attacked by p is enough, and two still add the weight once.
            const int tx = x + dx, ty = y - 2 * back;
            open |= test::bruteOnBoard(tx, ty) && s.pieceAt(Position(tx, ty)).isEmpty() && !attacked(s, Position(tx, ty), p);
          }
          if (open) acc += thirds(148, 153, nearOwnKing(s, q));
          return acc;
        });
      },
      [](const NumEffectState& s) { return GoldRetreat::eval(s); });
  test::compareOverPositions(
      "SilverRetreat",
      [](const NumEffectState& s) {
        return overBoard(s, [&](Piece q) {
          if (q.ptype() != SILVER) return StageValues();
          const Player p = q.owner(), o = alt(p);
          const int x = q.square().x(), y = q.square().y(), r = viewRank(p, y), back = p == BLACK ? 1 : -1;
          StageValues acc;
          // Tests the two diagonal squares behind the silver, its only ways back. On the last rank
          // they do not exist, and closedFor would call both closed, so r != 9 is needed.
          if (r != 9 && closedFor(s, p, x - 1, y + back) && closedFor(s, p, x + 1, y + back)) acc += stages(14, r - 1);
          const Position front(x, y - back);
          if (test::onBoard(front) && s.pieceAt(front).isEmpty()) {
            bool pawn = false;
            for (int a : attackers(s, front, o)) pawn |= a < 18;
            // The square in front must be open to an opposing pawn: either one attacks it already,
            // or the opponent has no unpromoted pawn on the file. Whether the opponent holds a
            // pawn is not asked.
            if (pawn || !unpromotedPawnOn(s, o, x)) acc += thirds(147, 153, nearOwnKing(s, q));
          }
          return acc;
        });
      },
      [](const NumEffectState& s) { return SilverRetreat::eval(s); });
  test::compareOverPositions(
      "GoldSilverNearKing",
      [](const NumEffectState& s) {
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          const Position k = s.kingSquare(p);
          int c[3] = {};
          for (int n = 22; n < 30; ++n) {
            const Piece q = s.pieceOf(n);
            if (!s.usedMask().test(n) || !q.isOnBoard() || q.owner() != p) continue;
            const int dx = std::abs(q.square().x() - k.x()), dy = std::abs(q.square().y() - k.y());
            // Groups by the larger distance, 1 to 3, inside a box three files and two ranks either
            // way, so group 3 is reached only sideways. The difference is at least 1, since no
            // other piece can share the king's square. Selection is by piece number, so promoted
            // silvers count too.
            if (dy <= 2 && dx <= 3) ++c[std::max(dx, dy) - 1];
          }
          const int rk = viewRank(p, k.y()), kf = folded(k.x());
          StageValues part;
          // n carries over from group to group, so each row holds the count up to that distance,
          // and groups are skipped while it is still 0. Counts 1, 0, 1 give n = 1, 1, 2 and the
          // rows 3, 4 and 8.
          for (int g = 0, n = 0; g < 3; ++g)
            if ((n += c[g])) part += thirds(134, 1215, 45 * (3 * n + g) + 5 * (rk - 1) + kf - 1);
          // A number in base 6 with each count capped at 5 to keep to one digit; counts 1, 0, 1
          // give 1 + 36 = 37.
          const int m = std::min(c[0], 5) + 6 * std::min(c[1], 5) + 36 * std::min(c[2], 5);
          v += signedFor(p, part + thirds(140, 9720, 45 * m + 5 * rk + kf));
        }
        return v;
      },
      [](const NumEffectState& s) {
        NearKingCounts near;
        GoldSilverNearKing::count(s, near);
        return GoldSilverNearKing::eval(s, near);
      });
}

// ------------------------------------------------------------ piece kinds
TEST_F(PieceTermCells, PieceKindTerms) {
  test::compareOverPositions(
      "PromotedMinorPiece",
      [](const NumEffectState& s) {
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          const Position k = s.kingSquare(alt(p));
          std::vector<int> offsets;
          for (int n = 0; n < 36; ++n) {
            const Piece q = s.pieceOf(n);
            // Numbers 26 to 31 are the golds and kings, which cannot promote, and stopping at 36
            // leaves out bishops and rooks.
            if ((n >= 26 && n < 32) || !s.usedMask().test(n) || !q.isOnBoard() || q.owner() != p || !isPromoted(q.ptype()))
              continue;
            offsets.push_back(p == BLACK ? q.square().x() - k.x() : k.x() - q.square().x());
          }
          // Left out: one on the king's file, else the nearest on each side.
          std::vector<int> kept;
          const auto onFile = std::find(offsets.begin(), offsets.end(), 0);
          if (onFile != offsets.end()) {
            kept = offsets;
            // Only one piece on the king's file is removed. Offsets {0, 0, 2} keep {0, 2}, and
            // then the nearest ones at the sides are not removed.
            kept.erase(kept.begin() + (onFile - offsets.begin()));
          } else {
            int nearest[2] = {-1, -1};  // indices of the nearest left and right
            for (size_t i = 0; i < offsets.size(); ++i) {
              // No offset is 0 in this branch, so the comparison cleanly splits right from left.
              // {-3, -1, 2, 4} loses -1 and 2 and keeps -3 and 4. On a tie either piece may go, as
              // both would read the same cells.
              int& n = nearest[offsets[i] > 0];
              if (n < 0 || std::abs(offsets[i]) < std::abs(offsets[n])) n = static_cast<int>(i);
            }
            for (size_t i = 0; i < offsets.size(); ++i)
              if (static_cast<int>(i) != nearest[0] && static_cast<int>(i) != nearest[1]) kept.push_back(offsets[i]);
          }
          for (int off : kept) {
            const int a = std::abs(off);
            // Each kept piece reads its file distance alone, then with the opponent's king rank,
            // then from 81 on with the own king's rank, both ranks in p's view.
            v += signedFor(p, thirds(97, 9, a) + thirds(120, 162, 9 * (viewRank(p, k.y()) - 1) + a) +
                                  thirds(120, 162, 81 + 9 * (viewRank(p, s.kingSquare(p).y()) - 1) + a));
          }
        }
        return v;
      },
      [](const NumEffectState& s) { return PromotedMinorPiece::eval(s); });
  test::compareOverPositions(
      "PtypeCombination",
      [](const NumEffectState& s) {
        // Position j of block 135 by the kinds a player owns.
        const std::pair<Ptype, int> bits[13] = {{PAWN, 4096},   {LANCE, 2048},  {KNIGHT, 1024}, {SILVER, 512},
                                                {BISHOP, 256},  {ROOK, 128},    {PPAWN, 64},    {PLANCE, 32},
                                                {PKNIGHT, 16},  {PSILVER, 8},   {PBISHOP, 4},   {PROOK, 2},
                                                {GOLD, 1}};
        StageValues v;
        for (Player p : {BLACK, WHITE}) {
          int j = 0;
          for (const auto& [t, bit] : bits) {
            // Asks the hand only for basic kinds, as a promoted kind is never held there; the
            // board loop below then looks for the exact type.
            bool owns = !isPromoted(t) && s.countPiecesOnStand(p, t) > 0;  // hands hold basic kinds
            for (int n = 0; n < 40; ++n)
              owns |= s.usedMask().test(n) && s.pieceOf(n).isOnBoard() && s.pieceOf(n).owner() == p &&
                      s.pieceOf(n).ptype() == t;
            if (owns) j |= bit;
          }
          // One cell stands for the whole set of kinds, however many pieces of each there are:
          // owning just pawns and golds reads 4096 + 1 = 4097. Thirteen kinds give 8192 cells, and
          // the king has no bit.
          v += signedFor(p, thirds(135, 8192, j));
        }
        return v;
      },
      [](const NumEffectState& s) { return PtypeCombination::eval(counts(s).ptypeOMask); });
}

}  // namespace
}  // namespace kiv::eval::ml
