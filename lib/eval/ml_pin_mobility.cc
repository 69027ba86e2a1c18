/*
 * Scores pinned pieces and the reach of rooks, bishops and lances by summing table entries per
 * stage. The setters copy weights into the file-level tables, so they have to run before an eval
 * reads them. The pin terms index by where a pinned piece stands relative to its king, while the
 * mobility terms walk fixed piece numbers and turn the reach found by longPieceReach into indexes.
 * Sums are signed by owner before they join the result.
 */
#include "eval/ml_pin_mobility.h"

#include <cstdlib>

#include "state/num_effect_state.h"

namespace kiv::eval::ml {

namespace {
StageValues lineTable[5 * 16], distanceTable[5 * 16 * 7], pawnTable[3 * 16];
StageValues pinTable[16 * 153];
StageValues rookVertical[18], rookHorizontal[18], rookSum[34], rookFile[180], rookRank[324];
StageValues bishopTotal[36], bishopLine[18], lanceTable[9];

// Bit n stands for piece number n: lances are 32 to 35 and pawns 0 to 17.
constexpr uint64_t LANCES = uint64_t(0xf) << 32, PAWNS = 0x3ffff;
}  // namespace

// The slot holds the square where the line stops, so the larger coordinate difference counts the
// steps to it on ranks, files and diagonals alike. The stop square counts only when an enemy
// stands there: five steps away gives 5 for an enemy piece, 4 for an own piece.
int longPieceReach(const state::NumEffectState& state, int num, int slot) {
  const Piece piece = state.pieceOf(num);
  const Position end = state.mobilityTableRef().getSlot(num, slot);
  const Position from = piece.square();
  const int steps = std::max(std::abs(end.x() - from.x()), std::abs(end.y() - from.y()));
  const Piece target = state.pieceAt(end);
  return steps - 1 + (target.isPiece() && target.owner() != piece.owner());
}

// ------------------------------------------------------------ pinned pieces
void LongPieceToKing::setUp(const Weights& w) { setAllStages(lineTable, 80, w); }
void LongPieceToKing::setUp2(const Weights& w) { setAllStages(distanceTable, 560, w); }
void LongPieceToKing::setUp3(const Weights& w) { setAllStages(pawnTable, 48, w); }

StageValues LongPieceToKing::eval(const state::NumEffectState& state) {
  StageValues result;
  for (Player p : {BLACK, WHITE}) {
    const Player q = alt(p);
    const Position king = state.kingSquare(p);
    const PieceMask unpromotedEnemy = state.piecesOnBoardOf(q) & ~state.promotedPieceMask();
    PieceMask pinned = state.pinnedOf(p);
    StageValues v;
    while (pinned.any()) {
      const Piece piece = state.pieceOf(pinned.takeOneBit());
      const Position sq = piece.square();
      // Pinned pieces that their own side does not defend add nothing here.
      if (state.countEffect(p, sq) == 0) continue;
      const int dx = sq.x() - king.x(), dy = sq.y() - king.y();
      int kind, d;
      if (dx == 0) {
        // Only unpromoted lances count: a file pin becomes kind 4 when one attacks the pinned
        // square, otherwise it stays kind 0.
        const bool lance = (state.effectSetAt(sq) & unpromotedEnemy & PieceMask(LANCES)).any();
        kind = lance ? 4 : 0;
        d = std::abs(dy);
      } else {
        d = std::abs(dx);
        // Kind 2 is a diagonal on the enemy's side of the king, kind 3 one behind it. BLACK faces
        // falling y, so dy < 0 is in front for BLACK and behind for WHITE.
        if (dy == 0) kind = 1;
        else kind = ((p == BLACK) == (dy < 0)) ? 2 : 3;
      }
      const int t = piece.ptype();
      // The distance d runs from 1 to 7, since the pinning piece needs a square beyond the pinned
      // one on a nine-square line. The largest index is (4 * 16 + 15) * 7 + 6 = 559.
      v += lineTable[kind * 16 + t] + distanceTable[(kind * 16 + t) * 7 + d - 1];
      if (kind >= 1 && kind <= 3) {
        const Position front = sq + Offset(0, p == BLACK ? -1 : 1);
        if (front.isOnBoard()) {
          const bool pawnHits = (state.effectSetAt(front) & unpromotedEnemy & PieceMask(PAWNS)).any();
          // The front square is also open to a pawn when it is empty and the enemy has no pawn on
          // that file, as a second unpromoted pawn there would be illegal.
          const bool open = !state.isPawnMaskSet(q, sq.x()) && state.pieceAt(front).isEmpty();
          if (pawnHits || open) v += pawnTable[(kind - 1) * 16 + t];
        }
      }
    }
    result += signedFor(p, v);
  }
  return result;
}

void Pin::setUp(const Weights& w, int stage) {
  assert(w.dimension() == 2142);
  // The values start at ptype 2, and 14 ptypes of 153 cells make up the 2142.
  for (int i = 0; i < 2142; ++i) pinTable[2 * 153 + i][stage] = w.value(i);
}

StageValues Pin::eval(const state::NumEffectState& state, PieceMask blackPinned, PieceMask whitePinned) {
  StageValues result;
  for (Player p : {BLACK, WHITE}) {
    const Position king = state.kingSquare(p);
    PieceMask m = p == BLACK ? blackPinned : whitePinned;
    while (m.any()) {
      const Piece piece = state.pieceOf(m.takeOneBit());
      const Position sq = piece.square();
      // Positive when the piece stands ahead of its king from the owner's view. It spans -8 to 8,
      // hence the shift by 8 and the stride of 17 below; nine file distances times 17 give 153
      // cells per ptype.
      const int dy = p == BLACK ? king.y() - sq.y() : sq.y() - king.y();
      result += signedFor(p, pinTable[piece.ptype() * 153 + std::abs(sq.x() - king.x()) * 17 + dy + 8]);
    }
  }
  return result;
}

// ----------------------------------------------------------------- mobility
void RookMobility::setUp(const Weights& w, int stage) {
  assert(w.dimension() == 36);
  // The weights come as vertical then horizontal for the unpromoted rook, then the same for the
  // promoted one. The tables are split by direction instead, with promotion as an offset of 9.
  for (int k = 0; k < 9; ++k) {
    rookVertical[k][stage] = w.value(k);
    rookHorizontal[k][stage] = w.value(9 + k);
    rookVertical[9 + k][stage] = w.value(18 + k);
    rookHorizontal[9 + k][stage] = w.value(27 + k);
  }
}
void RookMobility::setUpSum(const Weights& w) { setAllStages(rookSum, 34, w); }
void RookMobility::setUpX(const Weights& w) { setAllStages(rookFile, 180, w); }
void RookMobility::setUpY(const Weights& w) { setAllStages(rookRank, 324, w); }
void BishopMobility::setUp(const Weights& w, int stage) { setStageLane(bishopTotal, 36, w, stage); }
void BishopMobility::setUp2(const Weights& w) { setAllStages(bishopLine, 18, w); }
void LanceMobility::setUp(const Weights& w, int stage) { setStageLane(lanceTable, 9, w, stage); }

// Slots of the mobility table: rook up 0, left 1, right 2, down 3; bishop
// up-left 0, up-right 1, down-left 2, down-right 3.
void RookMobility::eval(const state::NumEffectState& state, StageValues& out) {
  out.clear();
  for (int num = 38; num < 40; ++num) {
    const Piece rook = state.pieceOf(num);
    if (!rook.isOnBoard()) continue;
    const int p = rook.isPromoted();
    const int v = longPieceReach(state, num, 0) + longPieceReach(state, num, 3);
    const int h = longPieceReach(state, num, 1) + longPieceReach(state, num, 2);
    // Files mirror around the centre, so file 8 becomes 2 and x stays within 1 to 5.
    const int x = rook.square().x() > 5 ? 10 - rook.square().x() : rook.square().x();
    const int y = rook.square().yForBlack(rook.owner());
    const StageValues c = rookVertical[9 * p + v] + rookHorizontal[9 * p + h] + rookSum[17 * p + v + h] +
                          rookFile[5 * p + x - 1] + rookFile[10 + 5 * p + x - 1] + rookRank[9 * p + y - 1] +
                          rookRank[18 + 9 * p + y - 1];
    out += signedFor(rook.owner(), c);
  }
}

void BishopMobility::eval(const state::NumEffectState& state, StageValues& out) {
  out.clear();
  for (int num = 36; num < 38; ++num) {
    const Piece bishop = state.pieceOf(num);
    if (!bishop.isOnBoard()) continue;
    const int p = bishop.isPromoted();
    // Slots 0 and 3 are opposite directions, so m1 covers one whole diagonal and m2 the other.
    // Both read the same bishopLine table, which makes the term blind to which diagonal is longer.
    const int m1 = longPieceReach(state, num, 0) + longPieceReach(state, num, 3);
    const int m2 = longPieceReach(state, num, 1) + longPieceReach(state, num, 2);
    out += signedFor(bishop.owner(),
                     bishopTotal[18 * p + m1 + m2] + bishopLine[9 * p + m1] + bishopLine[9 * p + m2]);
  }
}

void LanceMobility::eval(const state::NumEffectState& state, StageValues& out) {
  out.clear();
  for (int num = 32; num < 36; ++num) {
    const Piece lance = state.pieceOf(num);
    if (!lance.isOnBoard() || lance.isPromoted()) continue;
    // Slot 0 leads up and slot 3 down, which is forward for BLACK and WHITE respectively.
    out += signedFor(lance.owner(), lanceTable[longPieceReach(state, num, lance.owner() == BLACK ? 0 : 3)]);
  }
}

}  // namespace kiv::eval::ml
