/*
 * Scores pieces by their offset from the two kings, by their rank against the kings' ranks, and by
 * what fills opposite squares beside each king. The set-up functions unpack flat weight vectors
 * into file-wide tables, which must be filled before the evaluation reads them. Each term has an
 * eval that sums the whole position and an evalWithUpdate that corrects the previous value, given
 * the position after the move. The incremental path goes back to eval when a king move shifts too
 * many indexes at once.
 */
#include "eval/ml_king_relative.h"

#include <cstdlib>

#include "state/num_effect_state.h"

namespace kiv::eval::ml {

namespace {
constexpr int OFFSET_TABLE = 2142;
StageValues kingEnemy[OFFSET_TABLE], kingOwn[OFFSET_TABLE];
StageValues noSupportEnemy[OFFSET_TABLE], noSupportOwn[OFFSET_TABLE];
StageValues ptypeYY[9 * 9 * 32];
StageValues king3[3 * 1024], king3File[5 * 3 * 1024], king3Rank[9 * 3 * 1024];


// The file distance is folded, so mirrored files share a weight, and dy is turned round for WHITE
// so both sides read the same cells. A BLACK piece of type 2 on rank 5, two files from a king on
// rank 9, gets 0 + 34 + 4 + 8 = 46. Types 2 to 15 fill the 2142 entries exactly; a smaller t would
// index below the table.
int offsetIndex(Player owner, Ptype t, Position sq, Position king) {
  const int dy = owner == BLACK ? king.y() - sq.y() : sq.y() - king.y();
  return (t - 2) * 153 + std::abs(sq.x() - king.x()) * 17 + dy + 8;
}

// A piece of `owner` of type t on sq with the kings where they stand now.
StageValues offsetContribution(const state::NumEffectState& state, const StageValues* enemy,
                               const StageValues* own, Player owner, Ptype t, Position sq) {
  return signedFor(owner, enemy[offsetIndex(owner, t, sq, state.kingSquare(alt(owner)))] +
                              own[offsetIndex(owner, t, sq, state.kingSquare(owner))]);
}

StageValues kingTable(const state::NumEffectState& s, Player owner, Ptype t, Position sq) {
  return offsetContribution(s, kingEnemy, kingOwn, owner, t, sq);
}
StageValues noSupport(const state::NumEffectState& s, Player owner, Ptype t, Position sq) {
  return offsetContribution(s, noSupportEnemy, noSupportOwn, owner, t, sq);
}

// Each piece is counted from BLACK's side and, subtracted, on the board turned round with its
// owner swapped. A WHITE king on rank 1 gives row 8, the same as a BLACK king on rank 9, so a
// colour-swapped rotation of the position has the opposite value.
StageValues ptypeYYEntry(const state::NumEffectState& s, PtypeO o, Position sq) {
  const int yB = s.kingSquare(BLACK).y(), yW = s.kingSquare(WHITE).y(), r = sq.y();
  return ptypeYY[((yB - 1) * 9 + (r - 1)) * 32 + ptypeOIndex(o)] -
         ptypeYY[((9 - yW) * 9 + (9 - r)) * 32 + ptypeOIndex(alt(o))];
}
}  // namespace

// -------------------------------------------------------- king table value
void KingTableValue::setUp(const Weights& w, int stage) {
  assert(w.dimension() == 2 * OFFSET_TABLE);
  for (int e = 0; e < OFFSET_TABLE; ++e) {
    kingEnemy[e][stage] = w.value(e);
    kingOwn[e][stage] = w.value(OFFSET_TABLE + e);
  }
}

StageValues KingTableValue::eval(const state::NumEffectState& state) {
  StageValues v;
  for (int num = 0; num < 40; ++num) {
    const Piece p = state.pieceOf(num);
    if (p.isOnBoard()) v += kingTable(state, p.owner(), p.ptype(), p.square());
  }
  return v;
}

// P must be the side that moved and old the value before the move. While both kings stay put, the
// index of an unmoved piece cannot change, so only the moved and captured pieces are adjusted.
template <Player P>
StageValues KingTableValue::evalWithUpdate(const state::NumEffectState& state, Move moved, const StageValues& old) {
  if (moved.isPass()) return old;
  if (moved.ptype() == KING) return eval(state);
  StageValues v = old;
  if (!moved.isDrop()) v -= kingTable(state, P, moved.oldPtype(), moved.from());
  v += kingTable(state, P, moved.ptype(), moved.to());
  if (moved.isCapture()) v -= kingTable(state, alt(P), moved.capturePtype(), moved.to());
  return v;
}

// -------------------------------------------------------------- no support
void NoSupport::setUp(const Weights& w) {
  assert(w.dimension() == 6 * OFFSET_TABLE);
  for (int s = 0; s < 3; ++s)
    for (int e = 0; e < OFFSET_TABLE; ++e) {
      // Weights lie stage by stage, enemy half before own half: entry 0 for the own king in stage
      // 1 comes from 4284 + 2142 = 6426.
      noSupportEnemy[e][s] = w.value(s * 2 * OFFSET_TABLE + e);
      noSupportOwn[e][s] = w.value(s * 2 * OFFSET_TABLE + OFFSET_TABLE + e);
    }
}

StageValues NoSupport::eval(const state::NumEffectState& state) {
  StageValues v;
  for (Player p : {BLACK, WHITE}) {
    PieceMask m = state.piecesOnBoardOf(p) & ~state.effectedMaskOf(p);
    m.reset(state::SimpleState::kingNumber(p));
    while (m.any()) {
      const Piece piece = state.pieceOf(m.takeOneBit());
      v += noSupport(state, p, piece.ptype(), piece.square());
    }
  }
  return v;
}

StageValues NoSupport::evalWithUpdate(const state::NumEffectState& state, Move moved, const PieceMask previous[2],
                                      const StageValues& old) {
  if (moved.isPass()) return old;
  if (moved.ptype() == KING) return eval(state);
  const Player mover = moved.player(), other = alt(mover);
  const int mi = playerToIndex(mover), oi = playerToIndex(other);
  const Position to = moved.to();
  const int num = state.pieceAt(to).number();
  StageValues v = old;
  if (!moved.isDrop() && !previous[mi].test(num)) v -= noSupport(state, mover, moved.oldPtype(), moved.from());
  if (moved.isCapture()) {
    // The captured piece stood under the mover's attack and has now left the board, so the one bit
    // of the old mask with no piece on the board is its number.
    const PieceMask gone = previous[mi] & ~(state.piecesOnBoardOf(BLACK) | state.piecesOnBoardOf(WHITE));
    assert(gone.countBit() == 1);
    if (!previous[oi].test(gone.lowestNumber())) v -= noSupport(state, other, moved.capturePtype(), to);
  }
  if (!state.effectedMaskOf(mover).test(num)) v += noSupport(state, mover, moved.ptype(), to);
  for (Player p : {BLACK, WHITE}) {
    const int i = playerToIndex(p);
    // These pieces stayed where they were but gained or lost support. The moved piece is settled
    // above and kings are not scored, so both bits are cleared. A bit that was set before means
    // support was lost, and the value enters the sum; otherwise it is taken out.
    PieceMask changed = (previous[i] ^ state.effectedMaskOf(p)) & state.piecesOnBoardOf(p);
    changed.reset(state::SimpleState::kingNumber(p));
    changed.reset(num);
    while (changed.any()) {
      const int n = changed.takeOneBit();
      const Piece piece = state.pieceOf(n);
      const StageValues c = noSupport(state, p, piece.ptype(), piece.square());
      if (previous[i].test(n)) v += c; else v -= c;
    }
  }
  return v;
}

// ---------------------------------------------------------------- ptype yy
void PtypeYY::setUp(const Weights& w) { setAllStages(ptypeYY, 2592, w); }

StageValues PtypeYY::eval(const state::NumEffectState& state) {
  StageValues v;
  for (int num = 0; num < 40; ++num) {
    const Piece p = state.pieceOf(num);
    if (p.isOnBoard()) v += ptypeYYEntry(state, p.ptypeO(), p.square());
  }
  return v;
}

StageValues PtypeYY::evalWithUpdate(const state::NumEffectState& state, Move moved, const StageValues& old) {
  if (moved.isPass()) return old;
  // Files do not enter the index, so a sideways king step is handled like an ordinary move; a
  // change of rank puts every piece in another row.
  if (moved.ptype() == KING && moved.from().y() != moved.to().y()) return eval(state);
  StageValues v = old;
  if (!moved.isDrop()) v -= ptypeYYEntry(state, moved.oldPtypeO(), moved.from());
  v += ptypeYYEntry(state, moved.ptypeO(), moved.to());
  if (moved.isCapture()) v -= ptypeYYEntry(state, moved.capturePtypeO(), moved.to());
  return v;
}

// ------------------------------------------------------------ king 3 pieces
void King3Pieces::setUp(const Weights& w) { setAllStages(king3, 3072, w); }

void King3Pieces::setUp2(const Weights& w) {
  assert(w.dimension() == 129024);
  for (int s = 0; s < 3; ++s) {
    for (int e = 0; e < 15360; ++e) king3File[e][s] = w.value(s * 43008 + e);
    for (int e = 0; e < 27648; ++e) king3Rank[e][s] = w.value(s * 43008 + 15360 + e);
  }
}

namespace {
template <Player P>
StageValues king3Sum(const state::NumEffectState& state) {
  const Position k = state.kingSquare(P);
  auto code = [&](Direction d) {
    const PtypeO o = state.pieceAt(k + directionOffset<P>(d)).ptypeO();
    return ptypeOIndex(P == BLACK ? o : alt(o));
  };
  const int up = code(U), down = code(D), left = code(L), right = code(R);
  const int h = 32 * left + right, v = 32 * up + down;
  const int d1 = 32 * code(UL) + code(DR), d2 = 32 * code(UR) + code(DL);
  const Position own = k.forBlack(P);
  const int fileIndex = own.x() > 5 ? 10 - own.x() : own.x();
  // Files 6 to 9 read the file table in mirror image, file 7 as file 3, so left and right trade
  // places. The vertical pair is unaffected, and the two diagonals turn into each other; both are
  // summed from the same block, so they need no swap.
  const int hMirrored = own.x() > 5 ? 32 * right + left : h;
  const StageValues* file = king3File + (fileIndex - 1) * 3 * 1024;
  const StageValues* rank = king3Rank + (own.y() - 1) * 3 * 1024;
  StageValues sum = king3[h] + king3[1024 + v] + king3[2048 + d1] + king3[2048 + d2];
  sum += file[hMirrored] + file[1024 + v] + file[2048 + d1] + file[2048 + d2];
  sum += rank[h] + rank[1024 + v] + rank[2048 + d1] + rank[2048 + d2];
  return sum;
}
}  // namespace

StageValues King3Pieces::eval(const state::NumEffectState& state) {
  return king3Sum<BLACK>(state) - king3Sum<WHITE>(state);
}

StageValues King3Pieces::evalWithUpdate(const state::NumEffectState& state, Move moved, const StageValues& old) {
  if (moved.isPass()) return old;
  const BoardMask& b = boardMaskTable3x3().mask(state.kingSquare(BLACK));
  const BoardMask& w = boardMaskTable3x3().mask(state.kingSquare(WHITE));
  auto near = [&](Position p) { return b.test(p) || w.test(p); };
  // A king step always reaches eval, because the square it left borders its new one. A drop has no
  // board square to leave, so from is tested only for other moves.
  if (!near(moved.to()) && (moved.isDrop() || !near(moved.from()))) return old;
  return eval(state);
}

template StageValues KingTableValue::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, const StageValues&);
template StageValues KingTableValue::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, const StageValues&);

}  // namespace kiv::eval::ml
