/*
 * Sums a weight for every pair of a side's own unpromoted pieces on its nearest five ranks while
 * its king stands on its nearest three, and keeps that sum current after moves. Both sides share
 * one table: squares are turned to the side's own view and mirrored so that the king is on files 1
 * to 5, and WHITE's sum is negated. The update reads the position after the move and touches only
 * the pairs of the moved or captured piece, except for king moves, which need a full sum. setUp
 * has to fill the table first.
 */
#include "eval/ml_piece_pair_king.h"

#include "state/num_effect_state.h"

namespace kiv::eval::ml {

namespace {
int16_t table[PiecePairKing::SIZE];

// Own view of side P: its camp on ranks 1 to 3 (BLACK's squares turned).
Position ownView(Player p, Position sq) { return p == BLACK ? sq.rotate180() : sq; }
int ownRank(Player p, Position sq) { return ownView(p, sq).y(); }

struct Camp {
  bool active = false;
  bool mirror = false;
  int king = 0;  // row base of the king index
  Camp(const state::NumEffectState& state, Player p) {
    const Position k = ownView(p, state.kingSquare(p));
    if (k.y() > 3) return;
    active = true;
    mirror = k.x() > 5;
    const int x = mirror ? 10 - k.x() : k.x();
    // A BLACK king on file 8, rank 8 is seen at file 2, rank 2, which is king number 1 + 5 = 6 of
    // 15. A WHITE king on file 8, rank 2 is mirrored to the same number.
    king = ((x - 1) + 5 * (k.y() - 1)) * PiecePairKing::PIECES * PiecePairKing::PIECES;
  }
  int index(Player p, Position sq, Ptype t) const {
    const Position v = ownView(p, sq);
    const int x = mirror ? 10 - v.x() : v.x();
    // Stays within 0..314 only for own ranks 1 to 5 and unpromoted kinds from GOLD up, so callers
    // check both first.
    return 7 * ((x - 1) + 9 * (v.y() - 1)) + (t - GOLD);
  }
  const int16_t* row(int i) const { return table + king + i * PiecePairKing::PIECES; }
};

bool counted(Player p, Piece piece) {
  return piece.isPiece() && piece.owner() == p && !piece.isPromoted() && piece.ptype() != KING &&
         ownRank(p, piece.square()) <= 5;
}

// Indices of p's counted pieces, except piece number `skip`.
int countedIndices(const state::NumEffectState& state, Player p, const Camp& camp, int skip, int out[40]) {
  int n = 0;
  PieceMask m = state.piecesOnBoardOf(p) & ~state.promotedPieceMask();
  while (m.any()) {
    const int num = m.takeOneBit();
    const Piece piece = state.pieceOf(num);
    if (num == skip || !counted(p, piece)) continue;
    out[n++] = camp.index(p, piece.square(), piece.ptype());
  }
  return n;
}

int rowSum(const Camp& camp, int i, const int* others, int n) {
  const int16_t* row = camp.row(i);
  int sum = 0;
  for (int k = 0; k < n; ++k) sum += row[others[k]];
  return sum;
}

int sideValue(const state::NumEffectState& state, Player p) {
  const Camp camp(state, p);
  if (!camp.active) return 0;
  int list[40];
  const int n = countedIndices(state, p, camp, -1, list);
  int sum = 0;
  // Takes each pair once, in whatever order the pieces were listed; this relies on the table being
  // symmetric.
  for (int a = 0; a < n; ++a) sum += rowSum(camp, list[a], list + a + 1, n - a - 1);
  return p == BLACK ? sum : -sum;
}
}  // namespace

void PiecePairKing::setUp(const Weights& w) {
  assert(w.dimension() == SIZE);
  // Cells are held in 16 bits, so the weights have to fit.
  for (unsigned n = 0; n < SIZE; ++n) table[n] = static_cast<int16_t>(w.value(n));
  for (unsigned k = 0; k < KINGS; ++k)
    for (unsigned i = 0; i < PIECES; ++i)
      for (unsigned j = i + 1; j < PIECES; ++j)
        table[(k * PIECES + j) * PIECES + i] = table[(k * PIECES + i) * PIECES + j];
}

void PiecePairKing::eval(const state::NumEffectState& state, int values[2]) {
  values[0] = sideValue(state, BLACK);
  values[1] = sideValue(state, WHITE);
}

template <Player P>
void PiecePairKing::evalWithUpdate(const state::NumEffectState& state, Move moved, int values[2]) {
  if (moved.isPass()) return;
  constexpr Player Q = alt(P);
  const Position to = moved.to();
  int others[40];
  if (moved.isCapture() && !isPromoted(moved.capturePtype()) && ownRank(Q, to) <= 5) {
    const Camp camp(state, Q);
    if (camp.active) {
      // The captured piece has already left the board, so this lists exactly its former partners.
      // Q's king did not move, so its camp is unchanged.
      const int n = countedIndices(state, Q, camp, -1, others);
      const int sum = rowSum(camp, camp.index(Q, to, moved.capturePtype()), others, n);
      values[playerToIndex(Q)] += Q == WHITE ? sum : -sum;
    }
  }
  if (moved.ptype() == KING) {
    // A king move can change the row, the mirroring and whether the camp counts at all.
    values[playerToIndex(P)] = sideValue(state, P);
    return;
  }
  const Camp camp(state, P);
  // A piece that was already promoted counted neither before the move nor after it.
  if (!camp.active || isPromoted(moved.oldPtype())) return;
  const bool fromCounted = !moved.isDrop() && ownRank(P, moved.from()) <= 5;
  const bool toCounted = ownRank(P, to) <= 5 && !isPromoted(moved.ptype());
  if (!fromCounted && !toCounted) return;
  // The mover is left out, so that its old and new squares are both paired with the same unmoved
  // pieces.
  const int n = countedIndices(state, P, camp, state.pieceAt(to).number(), others);
  int delta = 0;
  if (fromCounted) delta -= rowSum(camp, camp.index(P, moved.from(), moved.oldPtype()), others, n);
  if (toCounted) delta += rowSum(camp, camp.index(P, to, moved.ptype()), others, n);
  values[playerToIndex(P)] += P == BLACK ? delta : -delta;
}

template void PiecePairKing::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, int[2]);
template void PiecePairKing::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, int[2]);

}  // namespace kiv::eval::ml
