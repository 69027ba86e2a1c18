// The single-kind terms against their index formulas, worked out here cell
// by cell from the weights (see cell_check.h).
#include <gtest/gtest.h>

#include "cell_check.h"
#include "eval/ml_piece_terms.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using test::CellCase;
using test::folded;
using test::ownX;
using test::ownY;

// The first piece number of each basic kind.
int firstNumber(Ptype basic) {
  switch (basic) {
    case PAWN: return 0;
    case KNIGHT: return 18;
    case SILVER: return 22;
    case GOLD: return 26;
    case LANCE: return 32;
    case BISHOP: return 36;
    case ROOK: return 38;
    default: ADD_FAILURE() << basic; return 0;
  }
}

class PieceTermCells : public test::CellTest {};

// ------------------------------------------------------------- piece counts
// Blocks 125 (base, folded into the own-king file part), 128 (own king) and
// 129 (opponent king); rows (q × 40 + slot), file part by folded file, rank
// part from 800 by the rank each king's owner sees.
StageValues countValue(Player p, Ptype t, int q, int n, Position ownKing, Position oppKing) {
  const int slot = firstNumber(unpromote(t)) + n - 1, row = q * 40 + slot;
  auto t3 = [](int block, int i) { return test::cellWeights().thirds(block, 2240, i); };
  return test::cellWeights().thirds(125, 160, row) + t3(128, row * 5 + folded(ownKing.x()) - 1) +
         t3(128, 800 + row * 9 + ownY(p, ownKing) - 1) + t3(129, row * 5 + folded(oppKing.x()) - 1) +
         t3(129, 800 + row * 9 + ownY(alt(p), oppKing) - 1);
}

TEST_F(PieceTermCells, PieceCountsByBothKings) {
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
    int count[2][16] = {}, board[2][16] = {};
    for (const auto& [owner, square, ptype] : c.pieces) {
      ++count[owner == WHITE][ptype];
      if (square != Position()) ++board[owner == WHITE][ptype];
    }
    StageValues expected;
    for (Player p : {BLACK, WHITE}) {
      const Position own = p == BLACK ? c.blackKing : c.whiteKing, opp = p == BLACK ? c.whiteKing : c.blackKing;
      for (int t = PPAWN; t <= ROOK; ++t) {
        if (t == KING) continue;
        const int promoted = isPromoted(Ptype(t));
        if (int n = count[p == WHITE][t]) expected += signedFor(p, countValue(p, Ptype(t), promoted, n, own, opp));
        if (int n = board[p == WHITE][t]) expected += signedFor(p, countValue(p, Ptype(t), 2 + promoted, n, own, opp));
      }
    }
    const NumEffectState s = c.state();
    PtypeCounts counts;
    computePtypeCounts(s, counts);
    EXPECT_EQ(PtypeCountValue::eval(s, counts), expected) << c.name;
  }
}

}  // namespace
}  // namespace kiv::eval::ml
