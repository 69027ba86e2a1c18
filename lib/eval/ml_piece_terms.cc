/*
 * Scores a shogi position as sums of table entries, BLACK's share counted positive and WHITE's
 * negative. The setUp functions fill tables shared by the whole file, so they have to run before
 * the evaluations that read them. A full eval walks the fixed piece numbers (pawns 0-17, knights
 * 18-21, silvers 22-25, golds 26-29, lances 32-35) or the files and kings. The evalWithUpdate
 * functions instead correct an old value from the move and the board after it, working out the
 * earlier contents from the move. They expect PawnRanks to describe the new board already, while
 * PtypeCounts arrives from before the move and is advanced on the way.
 */
#include "eval/ml_piece_terms.h"

#include <algorithm>
#include <cstdlib>

#include "core/tables.h"
#include "state/num_effect_state.h"

namespace kiv::eval::ml {

namespace {
// Mirrors the files onto 0-4, so files 3 and 7 both give 2 and the two edge files give 0.
int fileClass(int x) { return x <= 5 ? x - 1 : 9 - x; }
// The same mirroring counted from 1: file 7 gives 3 and file 5 stays 5. Table indexes built from
// it subtract 1 where the table starts at file 1.
int foldedFile(int x) { return x <= 5 ? x : 10 - x; }
// BLACK advances towards smaller y, so adding this offset steps ahead for p and subtracting it
// steps back.
Offset forward(Player p) { return Offset(0, p == BLACK ? -1 : 1); }
// The PtypeO of a piece word as `viewer` sees it: its own pieces as BLACK's.
int seenPtypeO(Piece q, Player viewer) {
  // Edge and empty words have no owner to compare, so they are settled first. Own pieces then give
  // their ptype and opposing ones ptype - 16; callers add 16 to get a row, so a ptype of 5 lands
  // in row 21 when own and row 5 when the opponent's.
  if (q.isEdge()) return PTYPEO_EDGE;
  if (q.isEmpty()) return PTYPEO_EMPTY;
  return q.owner() == viewer ? q.ptype() : q.ptype() - 16;
}
// A square a piece of p cannot step to: off the board, held by p, or covered by the opponent.
bool closedFor(const state::NumEffectState& state, Position sq, Player p) {
  // Neighbours computed beyond the board are accepted here: the edge test comes first and ends the
  // expression before the effect lookup.
  const Piece q = state.pieceAt(sq);
  return q.isEdge() || q.isOwnerOf(p) || state.hasEffectAt(alt(p), sq);
}

// 16 ptypes by 5 mirrored files, 16 ptypes by 9 ranks, and 9 ranks.
StageValues ptypeXTable[80], ptypeYTable[144], pawnAdvanceTable[9];
}  // namespace

// --------------------------------------------------------- piece positions
void PtypeX::setUp(const Weights& w, int stage) { setStageLane(ptypeXTable, 80, w, stage); }
void PtypeY::setUp(const Weights& w, int stage) { setStageLane(ptypeYTable, 144, w, stage); }
void PawnAdvance::setUp(const Weights& w, int stage) { setStageLane(pawnAdvanceTable, 9, w, stage); }

namespace {
const StageValues& xEntry(Ptype t, Position sq, Player) { return ptypeXTable[t * 5 + fileClass(sq.x())]; }
const StageValues& yEntry(Ptype t, Position sq, Player owner) {
  // The rank is taken from the owner's side, so both players share one table: a WHITE piece on y =
  // 3 reads the same column as a BLACK one on y = 7.
  return ptypeYTable[t * 9 + sq.yForBlack(owner) - 1];
}
// The entry function is a template argument so that the file term and the rank term share one
// loop. Promoted pieces and kings take part under their own ptype, while pieces in hand have no
// square and are skipped.
template <const StageValues& (*Entry)(Ptype, Position, Player)>
StageValues piecePositions(const state::NumEffectState& state) {
  StageValues v;
  for (int num = 0; num < 40; ++num) {
    const Piece q = state.pieceOf(num);
    if (q.isOnBoard()) v += signedFor(q.owner(), Entry(q.ptype(), q.square(), q.owner()));
  }
  return v;
}
// An entry depends on nothing but the piece's own ptype, square and owner, so the move alone is
// enough and the state is not consulted.
template <Player P, const StageValues& (*Entry)(Ptype, Position, Player)>
StageValues piecePositionUpdate(Move m, StageValues v) {
  if (!m.isDrop()) v -= signedFor(P, Entry(m.oldPtype(), m.from(), P));
  // The captured piece had been counted with the opponent's sign; taking that away is the same as
  // adding its entry with P's sign. The entry is still looked up from the opponent's side of the
  // board.
  if (m.isCapture()) v += signedFor(P, Entry(m.capturePtype(), m.to(), alt(P)));
  return v + signedFor(P, Entry(m.ptype(), m.to(), P));
}
}  // namespace

StageValues PtypeX::eval(const state::NumEffectState& state) { return piecePositions<xEntry>(state); }
StageValues PtypeY::eval(const state::NumEffectState& state) { return piecePositions<yEntry>(state); }
template <Player P>
StageValues PtypeX::evalWithUpdate(const state::NumEffectState&, Move m, StageValues v) {
  return piecePositionUpdate<P, xEntry>(m, v);
}
template <Player P>
StageValues PtypeY::evalWithUpdate(const state::NumEffectState&, Move m, StageValues v) {
  return piecePositionUpdate<P, yEntry>(m, v);
}

namespace {
// The ptype comparison leaves promoted pawns out, and isPiece keeps edge and empty words from
// being compared at all.
bool isPawn(Piece q) { return q.isPiece() && q.ptype() == PAWN; }
const StageValues& advanceEntry(Piece pawn) { return pawnAdvanceTable[pawn.square().yForBlack(pawn.owner()) - 1]; }
}  // namespace

// Pays for an unpromoted pawn whose square directly ahead is held by a piece of its own side, by
// the pawn's rank.
StageValues PawnAdvance::eval(const state::NumEffectState& state) {
  StageValues v;
  for (int num = 0; num < 18; ++num) {
    const Piece pawn = state.pieceOf(num);
    if (!pawn.isOnBoard() || pawn.isPromoted()) continue;
    if (state.pieceAt(pawn.square() + forward(pawn.owner())).isOwnerOf(pawn.owner()))
      v += signedFor(pawn.owner(), advanceEntry(pawn));
  }
  return v;
}

// Works from the board after the move, where just the origin and the destination differ from
// before. The pawns affected are the mover, the captured pawn, and those standing directly behind
// these two squares.
template <Player P>
void PawnAdvance::evalWithUpdate(const state::NumEffectState& after, Move m, StageValues& v) {
  constexpr Player O = alt(P);
  const Position to = m.to();
  // Returning early loses nothing. The square behind the pawn is its empty origin, or after a drop
  // cannot hold a second own pawn on that file. The pawn was not blocked before, since its
  // destination was empty or the opponent's, and an opposing pawn facing this square is ruled out
  // because P holds the square ahead.
  if (m.ptype() == PAWN && after.pieceAt(to + forward(P)).isOwnerOf(P)) {
    v += signedFor(P, advanceEntry(after.pieceAt(to)));
    return;
  }
  if (m.capturePtype() == PAWN) {
    // The square ahead of the captured pawn can be read from the new board: if the mover came from
    // there it belonged to P and is now empty, so it is not O's either way.
    if (after.pieceAt(to + forward(O)).isOwnerOf(O)) v += signedFor(P, pawnAdvanceTable[to.yForBlack(O) - 1]);
  } else if (m.isCapture()) {
    // Another piece was captured, so an opposing pawn right behind it loses its blocker and its
    // entry is withdrawn. With a captured pawn this case cannot arise, as its side has no second
    // unpromoted pawn on the file.
    const Piece behind = after.pieceAt(to - forward(O));
    if (isPawn(behind) && behind.owner() == O) v += signedFor(P, advanceEntry(behind));
  }
  if (!m.isDrop()) {
    // The mover no longer stands in front of this pawn, so the entry goes. If this square is the
    // destination itself, it holds the mover, which cannot be a pawn because it went backwards.
    const Piece behind = after.pieceAt(m.from() - forward(P));
    if (isPawn(behind) && behind.owner() == P) v -= signedFor(P, advanceEntry(behind));
  }
  // A pawn behind the destination is newly blocked: before the move that square was empty or the
  // opponent's, so there is no older entry to replace.
  const Piece behind = after.pieceAt(to - forward(P));
  if (isPawn(behind) && behind.owner() == P) v += signedFor(P, advanceEntry(behind));
}

// ------------------------------------------------------------- pawn drops
namespace {
StageValues dropOwnDistance[9], dropOppDistance[9], dropOppDistanceY[81], dropOwnDistanceY[81];
StageValues dropKingFile[90], dropStandDistance[18], dropStandKingFile[90], dropStandDistanceY[162];
StageValues dropFileTable[10], dropFileKing[36];
}  // namespace

// Fills one stage per call. The own-king half comes first in these weights, whereas in setUp2 the
// opposing king's half does.
void PawnDrop::setUp(const Weights& w, int stage) {
  for (int i = 0; i < 9; ++i) {
    dropOwnDistance[i][stage] = w.value(i);
    dropOppDistance[i][stage] = w.value(9 + i);
  }
}
void PawnDrop::setUp2(const Weights& w, int stage) {
  for (int i = 0; i < 81; ++i) {
    dropOppDistanceY[i][stage] = w.value(i);
    dropOwnDistanceY[i][stage] = w.value(81 + i);
  }
}
void PawnDrop::setUp3(const Weights& w) { setAllStages(dropKingFile, 90, w); }
void PawnDrop::setUp4(const Weights& w) { setAllStages(dropStandDistance, 18, w); }
void PawnDrop::setUp5(const Weights& w) { setAllStages(dropStandKingFile, 90, w); }
void PawnDrop::setUp6(const Weights& w) { setAllStages(dropStandDistanceY, 162, w); }
void PawnDrop::setUp7(const Weights& w) { setAllStages(dropFileTable, 10, w); }
void PawnDrop::setUp8(const Weights& w) { setAllStages(dropFileKing, 36, w); }

// King file and pawn file are turned together to the king owner's view, then mirrored together
// until the king is on files 1-5. With a BLACK king on 7 and file 8, k = 3 and j = 2, giving 5 * 1
// + 2 = 7. For a king on file 5 no mirroring happens, so files 4 and 6 stay distinct and the turn
// for WHITE does matter.
int PawnDrop::opponentKingFileIndex(Piece king, int file) {
  int k = king.square().x(), j = file;
  if (king.owner() == WHITE) {
    k = 10 - k;
    j = 10 - j;
  }
  if (k > 5) {
    k = 10 - k;
    j = 10 - j;
  }
  return 5 * (j - 1) + (k - 1);
}

// The pawn flags are passed in rather than read from the state, so a file can be scored for a pawn
// layout other than the one on the board. Kings and hands still come from the state.
StageValues PawnDrop::fileContribution(const state::NumEffectState& state, int i, bool blackPawn, bool whitePawn) {
  StageValues v;
  const bool has[2] = {blackPawn, whitePawn};
  for (Player p : {BLACK, WHITE}) {
    const Player o = alt(p);
    const Piece ownKing = state.kingPiece(p), oppKing = state.kingPiece(o);
    const int dOwn = std::abs(i - ownKing.square().x()), dOpp = std::abs(i - oppKing.square().x());
    const int rankOwn = ownKing.square().yForBlack(p), rankOpp = oppKing.square().yForBlack(o);
    StageValues part;
    const bool mine = has[playerToIndex(p)], theirs = has[playerToIndex(o)];
    // Without an own pawn on the file a pawn drop is open to p. The distance terms apply even when
    // p has no pawn in hand; holding one adds the second group.
    if (!mine) {
      const int fOpp = opponentKingFileIndex(oppKing, i), fOwn = ownKingFileIndex(ownKing, i);
      // The distance-by-rank tables use nine ranks per file distance: three files from a king on
      // its eighth rank is 9 * 3 + 7 = 34.
      part += dropOwnDistance[dOwn] + dropOppDistance[dOpp] + dropOppDistanceY[9 * dOpp + rankOpp - 1] +
              dropOwnDistanceY[9 * dOwn + rankOwn - 1] + dropKingFile[fOpp] + dropKingFile[fOwn];
      if (state.hasPieceOnStand(p, PAWN))
        part += dropStandDistance[dOpp] + dropStandDistance[9 + dOwn] + dropStandDistanceY[9 * dOpp + rankOpp - 1] +
                dropStandDistanceY[81 + 9 * dOwn + rankOwn - 1] + dropStandKingFile[fOpp] + dropStandKingFile[fOwn];
    }
    // 0 when both sides have a pawn on the file, 1 for p alone, 2 for the opponent alone, 3 for
    // neither. The value picks a row of nine own-king distances.
    const int presence = mine ? (theirs ? 0 : 1) : (theirs ? 2 : 3);
    part += dropFileKing[9 * presence + dOwn];
    // Mirrored file for the one-sided cases. On file 7, c is 3, so entry 2 is read when p alone
    // has the pawn and entry 7 when the opponent alone does; cases 0 and 3 add nothing here.
    const int c = std::min(i, 10 - i);
    if (presence == 1) part += dropFileTable[c - 1];
    if (presence == 2) part += dropFileTable[5 + c - 1];
    v += signedFor(p, part);
  }
  return v;
}

StageValues PawnDrop::fileContribution(const state::NumEffectState& state, int i) {
  return fileContribution(state, i, state.isPawnMaskSet(BLACK, i), state.isPawnMaskSet(WHITE, i));
}

StageValues PawnDrop::eval(const state::NumEffectState& state) {
  StageValues v;
  // A file's share depends on its own pawns, the kings and whether pawns are in hand, so a change
  // limited to one file's pawns leaves the other eight shares as they were.
  for (int i = 1; i <= 9; ++i) v += fileContribution(state, i);
  return v;
}

// -------------------------------------------------------------- pawn fronts
namespace {
// 32 by 32 views of two squares, the same for nine ranks, and 16 ptypes by 9 ranks by 10 pawn
// ranks.
StageValues pawnPtypeOTable[1024], pawnPtypeOYTable[9216], ptypeYPawnYTable[1440];

// A pawn's entry with the contents of its two squares ahead given by `at`.
template <class At>
StageValues pawnFront(Player p, Position sq, At at) {
  const Offset f = forward(p);
  // The nearer square selects the row and the farther one the column. A pawn on its second rank
  // looks past the board with its second step, and the edge word then supplies the column.
  const int ab = (seenPtypeO(at(sq + f), p) + 16) * 32 + seenPtypeO(at(sq + f + f), p) + 16;
  return pawnPtypeOTable[ab] + pawnPtypeOYTable[(sq.yForBlack(p) - 1) * 1024 + ab];
}
}  // namespace

void PawnPtypeO::setUp(const Weights& w) { setAllStages(pawnPtypeOTable, 1024, w); }
void PawnPtypeO::setUp2(const Weights& w) { setAllStages(pawnPtypeOYTable, 9216, w); }

StageValues PawnPtypeO::eval(const state::NumEffectState& state) {
  StageValues v;
  auto at = [&](Position sq) { return state.pieceAt(sq); };
  for (int num = 0; num < 18; ++num) {
    const Piece pawn = state.pieceOf(num);
    if (pawn.isOnBoard() && !pawn.isPromoted()) v += signedFor(pawn.owner(), pawnFront(pawn.owner(), pawn.square(), at));
  }
  return v;
}

// The ranks must be those after the move: a captured pawn is then gone from them and a moved pawn
// is listed at its destination. A file without an unpromoted pawn holds 0; otherwise the rank is
// the plain y, not turned for WHITE.
template <Player P>
StageValues PawnPtypeO::evalWithUpdate(const state::NumEffectState& after, Move m, const PawnRanks& pawnRanks,
                                       StageValues v) {
  constexpr Player O = alt(P);
  const Position from = m.from(), to = m.to();
  const bool drop = m.isDrop();
  auto now = [&](Position sq) { return after.pieceAt(sq); };
  // The board before the move: the mover on its origin, the captured piece
  // (or nothing) on the destination.
  auto before = [&](Position sq) {
    // The piece number 0 is a filler. pawnFront looks at owner and ptype alone, so the number has
    // no influence.
    if (!drop && sq == from) return Piece(P, m.oldPtype(), 0, from);
    if (sq == to) return m.isCapture() ? Piece(O, m.capturePtype(), 0, to) : Piece::EMPTY();
    return after.pieceAt(sq);
  };
  // The mover and a captured pawn are exchanged as whole entries. Old entries are read through
  // `before`, as the squares ahead may include the origin or destination.
  if (!drop && m.oldPtype() == PAWN) v -= signedFor(P, pawnFront(P, from, before));
  if (m.ptype() == PAWN) v += signedFor(P, pawnFront(P, to, now));
  if (m.capturePtype() == PAWN) v += signedFor(P, pawnFront(O, to, before));
  // Pawns with the origin or destination one or two squares ahead.
  for (Player q : {P, O}) {
    // The second file is blanked when it equals the first, otherwise one pawn would be corrected
    // twice. A drop has no origin file.
    const int files[2] = {drop ? 0 : from.x(), to.x() == from.x() ? 0 : to.x()};
    for (int x : files) {
      if (x == 0) continue;
      const int r = pawnRanks[playerToIndex(q)][x - 1];
      if (r == 0) continue;
      const Position sq(x, r);
      // This pawn's full entry was added above, and it did not stand here before the move, so
      // there is no difference to form.
      if (q == P && sq == to && m.ptype() == PAWN) continue;
      const Offset f = forward(q);
      const bool touched = sq + f == to || sq + f + f == to || (!drop && (sq + f == from || sq + f + f == from));
      // One difference covers both squares ahead, even if the move altered the two of them at
      // once.
      if (touched) v += signedFor(q, pawnFront(q, sq, now) - pawnFront(q, sq, before));
    }
  }
  return v;
}

namespace {
const StageValues& pawnYEntry(Player p, Ptype t, Position sq, int pawnRank) {
  // WHITE's pawn rank is turned to its own side, rank 3 becoming 7. Zero means no pawn on the file
  // and has to stay 0, which is why there are ten columns.
  const int w = p == BLACK || pawnRank == 0 ? pawnRank : 10 - pawnRank;
  return ptypeYPawnYTable[90 * t + 10 * (sq.yForBlack(p) - 1) + w];
}
}  // namespace

void PtypeYPawnY::setUp(const Weights& w) { setAllStages(ptypeYPawnYTable, 1440, w); }

// Each piece on the board other than an unpromoted pawn is scored by its rank and the rank of its
// own side's pawn on the same file. Promoted pawns and kings are included.
StageValues PtypeYPawnY::eval(const state::NumEffectState& state, const PawnRanks& pawnRanks) {
  StageValues v;
  for (int num = 0; num < 40; ++num) {
    const Piece q = state.pieceOf(num);
    if (!q.isOnBoard() || q.ptype() == PAWN) continue;
    v += signedFor(q.owner(), pawnYEntry(q.owner(), q.ptype(), q.square(), pawnRanks[playerToIndex(q.owner())][q.square().x() - 1]));
  }
  return v;
}

// PawnRanks must already match the new board; the earlier rank of a moved or captured pawn is
// recovered from the move.
template <Player P>
void PtypeYPawnY::evalWithUpdate(const state::NumEffectState& after, Move m, const PawnRanks& pawnRanks,
                                 StageValues& v) {
  constexpr Player O = alt(P);
  const Position from = m.from(), to = m.to();
  const int ip = playerToIndex(P), io = playerToIndex(O);
  // Replaces the entries of the player's other pieces on a file whose pawn rank changed.
  auto refile = [&](Player q, int x, int oldRank) {
    const int newRank = pawnRanks[playerToIndex(q)][x - 1];
    if (oldRank == newRank) return;
    for (int y = 1; y <= 9; ++y) {
      const Position sq(x, y);
      const Piece piece = after.pieceAt(sq);
      // The destination is left out because the piece there was not on it before, so it has no old
      // entry to swap. A pawn that has just promoted gets its whole entry from the caller instead.
      if (!piece.isOwnerOf(q) || piece.ptype() == PAWN || sq == to) continue;
      v += signedFor(q, pawnYEntry(q, piece.ptype(), sq, newRank) - pawnYEntry(q, piece.ptype(), sq, oldRank));
    }
  };
  // No pawn of P moved or was dropped, so P's pawn ranks are the same before and after and serve
  // both the old and the new entry.
  if (m.oldPtype() != PAWN) {
    if (!m.isDrop()) v -= signedFor(P, pawnYEntry(P, m.oldPtype(), from, pawnRanks[ip][from.x() - 1]));
    v += signedFor(P, pawnYEntry(P, m.ptype(), to, pawnRanks[ip][to.x() - 1]));
  } else {
    // A pawn stays on its file when it moves, so one file is enough. A drop starts from rank 0,
    // and a promotion ends at 0 because the file then has no unpromoted pawn.
    refile(P, to.x(), m.isDrop() ? 0 : from.y());
    if (m.ptype() != PAWN) v += signedFor(P, pawnYEntry(P, m.ptype(), to, pawnRanks[ip][to.x() - 1]));
  }
  if (m.capturePtype() == PAWN) {
    // The captured pawn stood on the destination, so its y is the old rank, and all of O's
    // remaining pieces on the file shift to the no-pawn column.
    refile(O, to.x(), to.y());
  } else if (m.isCapture()) {
    v += signedFor(P, pawnYEntry(O, m.capturePtype(), to, pawnRanks[io][to.x() - 1]));
  }
}

// ----------------------------------------------------------- lance effect
namespace {
// Two halves of 4896, the opposing king's first. Each is 32 piece views by 9 file distances by 17
// rank differences.
StageValues lanceEffectTable[9792];
}
void LanceEffectPiece::setUp(const Weights& w) { setAllStages(lanceEffectTable, 9792, w); }

StageValues LanceEffectPiece::eval(const state::NumEffectState& state) {
  StageValues v;
  for (int num = 32; num < 36; ++num) {
    const Piece lance = state.pieceOf(num);
    if (!lance.isOnBoard() || lance.isPromoted()) continue;
    const Player p = lance.owner();
    // The slot depends on the lance's direction, 0 for BLACK and 3 for WHITE.
    const Position end = state.mobilityTableRef().getSlot(num, p == BLACK ? 0 : 3);
    const Piece q = state.pieceAt(end);
    StageValues c;
    if (q.isEdge()) {
      // At the edge there is no square to measure king distances from, so one fixed entry of each
      // half is used.
      c = lanceEffectTable[153] + lanceEffectTable[4896 + 153];
    } else {
      const int row = (seenPtypeO(q, p) + 16) * 153;
      for (int k = 0; k < 2; ++k) {
        const Position king = state.kingSquare(k == 0 ? alt(p) : p);
        const int dx = std::abs(end.x() - king.x());
        // Turned for WHITE so that the sign means the same for both sides, then shifted by 8 to
        // run from 0 to 16. For a BLACK lance whose line ends on y = 3 with a king on y = 1 of the
        // same file, dy is -2 and the column is 6.
        const int dy = p == BLACK ? king.y() - end.y() : end.y() - king.y();
        c += lanceEffectTable[k * 4896 + row + dx * 17 + dy + 8];
      }
    }
    v += signedFor(p, c);
  }
  return v;
}

// ----------------------------------------------------------------- knights
namespace {
StageValues knightCheckValue, knightCheckY[9], knightHeadTable[9], knightHeadPtype[144], knightBlockedTable[9];
// Bits are piece numbers: 18-21 for the knights and 0-17 for the pawns.
constexpr uint64_t KNIGHTS = uint64_t(0xf) << 18, PAWNS = 0x3ffff;
}  // namespace

void KnightCheck::setUp(const Weights& w, int stage) { knightCheckValue[stage] = w.value(0); }
void KnightCheck::setUp2(const Weights& w) { setAllStages(knightCheckY, 9, w); }
void KnightHead::setUp(const Weights& w) { setAllStages(knightHeadPtype, 144, w); }
void KnightHead::setUp2(const Weights& w) { setAllStages(knightHeadTable, 9, w); }
void KnightBlocked::setUp(const Weights& w, int stage) { setStageLane(knightBlockedTable, 9, w, stage); }

// For each king, looks at the two squares from which an opposing knight would give check. The
// value is signed for the king's owner.
StageValues KnightCheck::eval(const state::NumEffectState& state) {
  StageValues v;
  for (Player p : {BLACK, WHITE}) {
    const Player o = alt(p);
    const Position king = state.kingSquare(p);
    const int dy = p == BLACK ? -2 : 2;
    const PieceMask knights = state.piecesOnBoardOf(o) & ~state.promotedPieceMask() & PieceMask(KNIGHTS);
    for (int dx : {p == BLACK ? 1 : -1, p == BLACK ? -1 : 1}) {
      const Position sq(king.x() + dx, king.y() + dy);
      // The board test has to precede the lookups, since a king near an edge yields squares
      // outside. A square covered by the king's side does not count.
      if (!sq.isOnBoard() || state.hasEffectAt(p, sq)) continue;
      const Piece q = state.pieceAt(sq);
      // A drop needs an empty square and a knight in the opponent's hand; a jump needs an
      // unpromoted knight reaching a square its own side does not hold.
      const bool drop = q.isEmpty() && state.hasPieceOnStand(o, KNIGHT);
      const bool jump = !q.isOwnerOf(o) && (state.effectSetAt(sq) & knights).any();
      if (drop || jump) {
        v += signedFor(p, knightCheckValue + knightCheckY[king.yForBlack(p) - 1]);
        // Both squares would pay the same value, which depends on the king's rank alone, so a king
        // is counted once and the order of the two files has no effect.
        break;
      }
    }
  }
  return v;
}

StageValues KnightHead::eval(const state::NumEffectState& state) {
  StageValues v;
  for (int num = 18; num < 22; ++num) {
    const Piece knight = state.pieceOf(num);
    if (!knight.isOnBoard() || knight.isPromoted()) continue;
    const Player p = knight.owner(), o = alt(p);
    const Position head = knight.square() + forward(p);
    const Piece q = state.pieceAt(head);
    const int r = knight.square().yForBlack(p);
    // The owner could drop a pawn in front of its knight: the pawn mask rules out a second pawn on
    // the file, and the effects on the square must be at least equal. The other branch needs an
    // opposing piece there and a pawn in the opponent's hand, so the two cannot both hold.
    if (q.isEmpty() && state.hasPieceOnStand(p, PAWN) && !state.isPawnMaskSet(p, head.x()) &&
        state.countEffect(p, head) >= state.countEffect(o, head))
      v += signedFor(p, knightHeadTable[r - 1]);
    else if (q.isOwnerOf(o) && state.hasPieceOnStand(o, PAWN))
      v += signedFor(p, knightHeadPtype[9 * q.ptype() + r - 1]);
  }
  return v;
}

StageValues KnightBlocked::eval(const state::NumEffectState& state) {
  StageValues v;
  for (int num = 18; num < 22; ++num) {
    const Piece knight = state.pieceOf(num);
    if (!knight.isOnBoard() || knight.isPromoted()) continue;
    const Player p = knight.owner();
    const Position sq = knight.square();
    const int y = sq.y() + (p == BLACK ? -2 : 2);
    // Beyond the board counts as blocked, so a knight on file 1 or 9 needs just its one remaining
    // target held by its own side.
    auto blocked = [&](int x) {
      const Piece q = state.pieceAt(Position(x, y));
      return q.isEdge() || q.isOwnerOf(p);
    };
    if (blocked(sq.x() - 1) && blocked(sq.x() + 1)) v += signedFor(p, knightBlockedTable[sq.yForBlack(p) - 1]);
  }
  return v;
}

// ------------------------------------------------------- golds and silvers
namespace {
// retreatBlocked holds 5 mirrored files followed by 9 ranks. The 153-entry tables are 17 rank
// differences by 9 file distances, as kingRelative lays them out.
StageValues retreatBlocked[14], goldRank[9], goldTable[153], silverRank[9], silverTable[153];
StageValues nearKingTable[1215], nearKingCombination[9720];

int kingRelative(Piece piece, Position king) {
  const Player p = piece.owner();
  const int dx = std::abs(piece.square().x() - king.x());
  // Seen from the owner, a negative difference means the piece is ahead of the king. One square
  // straight ahead gives dy = -1 and index 9 * 7 + 0 = 63.
  const int dy = piece.square().yForBlack(p) - king.yForBlack(p);
  return 9 * (dy + 8) + dx;
}
}  // namespace

void PieceRetreatBlockedTable::setUp(const Weights& w) { setAllStages(retreatBlocked, 14, w); }
void GoldRetreat::setUp(const Weights& w, int stage) { setStageLane(goldRank, 9, w, stage); }
void GoldRetreat::setUp2(const Weights& w) { setAllStages(goldTable, 153, w); }
void SilverRetreat::setUp(const Weights& w, int stage) { setStageLane(silverRank, 9, w, stage); }
void SilverRetreat::setUp2(const Weights& w) { setAllStages(silverTable, 153, w); }
void GoldSilverNearKing::setUp(const Weights& w) { setAllStages(nearKingTable, 1215, w); }
void GoldSilverNearKing::setUp2(const Weights& w) { setAllStages(nearKingCombination, 9720, w); }

StageValues GoldRetreat::eval(const state::NumEffectState& state) {
  StageValues v;
  for (int num = 26; num < 30; ++num) {
    const Piece gold = state.pieceOf(num);
    if (!gold.isOnBoard()) continue;
    const Player p = gold.owner();
    const Position sq = gold.square();
    const int r = sq.yForBlack(p);
    StageValues acc;
    // On the ninth rank there is no square behind, so that entry is not looked up.
    if (r != 9) {
      const Position back = sq - forward(p);
      if (state.pieceAt(back).isOwnerOf(p) || state.hasEffectAt(alt(p), back)) acc += goldRank[r - 1];
    }
    // Both sideways squares must be closed. A gold on file 7 and its eighth rank then adds entries
    // 2 and 12.
    if (closedFor(state, Position(sq.x() - 1, sq.y()), p) && closedFor(state, Position(sq.x() + 1, sq.y()), p))
      acc += retreatBlocked[fileClass(sq.x())] + retreatBlocked[5 + r - 1];
    const int y = sq.y() + (p == BLACK ? -2 : 2);
    // These are the squares an opposing knight would attack the gold from. One that is empty and
    // not covered by p is enough; the entry depends on the gold and its king, not on which square
    // it was, so the search stops there.
    for (int x : {sq.x() - 1, sq.x() + 1}) {
      const Position t(x, y);
      if (t.isOnBoard() && state.pieceAt(t).isEmpty() && !state.hasEffectAt(p, t)) {
        acc += goldTable[kingRelative(gold, state.kingSquare(p))];
        break;
      }
    }
    v += signedFor(p, acc);
  }
  return v;
}

StageValues SilverRetreat::eval(const state::NumEffectState& state) {
  StageValues v;
  for (int num = 22; num < 26; ++num) {
    const Piece silver = state.pieceOf(num);
    if (!silver.isOnBoard() || silver.isPromoted()) continue;
    const Player p = silver.owner(), o = alt(p);
    const Position sq = silver.square();
    const int r = sq.yForBlack(p);
    StageValues acc;
    const int backY = p == BLACK ? sq.y() + 1 : sq.y() - 1;
    // Needs both diagonal squares behind the silver to be closed; on the ninth rank neither exists
    // and the term is skipped.
    if (r != 9 && closedFor(state, Position(sq.x() - 1, backY), p) && closedFor(state, Position(sq.x() + 1, backY), p))
      acc += silverRank[r - 1];
    const Position front = sq + forward(p);
    // The square ahead must be empty, and either be reached by an opposing piece with a pawn's
    // number, promoted or not, or lie on a file without an unpromoted opposing pawn.
    if (front.isOnBoard() && state.pieceAt(front).isEmpty() &&
        ((state.effectSetAt(front) & state.piecesOnBoardOf(o) & PieceMask(PAWNS)).any() ||
         !state.isPawnMaskSet(o, sq.x())))
      acc += silverTable[kingRelative(silver, state.kingSquare(p))];
    v += signedFor(p, acc);
  }
  return v;
}

void GoldSilverNearKing::count(const state::NumEffectState& state, NearKingCounts& out) {
  for (auto& row : out) row[0] = row[1] = row[2] = 0;
  for (int num = 22; num < 30; ++num) {
    const Piece q = state.pieceOf(num);
    if (!q.isOnBoard()) continue;
    const Position king = state.kingSquare(q.owner());
    const int dx = std::abs(q.square().x() - king.x()), dy = std::abs(q.square().y() - king.y());
    // The ring is the larger of the two distances, limited to two ranks and three files. Three
    // files and one rank away goes to index 2, while three ranks away is ignored. No piece shares
    // the king's square, so the index does not drop below 0. Promoted silvers are counted too.
    if (dy <= 2 && dx <= 3) ++out[playerToIndex(q.owner())][std::max(dx, dy) - 1];
  }
}

StageValues GoldSilverNearKing::eval(const state::NumEffectState& state, const NearKingCounts& counts) {
  StageValues v;
  for (Player p : {BLACK, WHITE}) {
    const int* c = counts[playerToIndex(p)];
    const Position king = state.kingSquare(p);
    const int rk = king.yForBlack(p), kf = foldedFile(king.x());
    StageValues part;
    int n = 0;
    for (int g = 0; g < 3; ++g) {
      // n accumulates outwards, so ring g sees the pieces within it and not just those on it. Ring
      // counts 1, 0, 2 give n = 1, 1, 3 and select blocks 3, 4 and 11. With eight pieces at most,
      // the last block is 3 * 8 + 2 = 26.
      n += c[g];
      if (n != 0) part += nearKingTable[45 * (3 * n + g) + 5 * (rk - 1) + (kf - 1)];
    }
    // The separate ring counts become base-6 digits, capped at 5: counts 2, 1, 0 give 2 + 6 = 8.
    const int m = std::min(c[0], 5) + 6 * std::min(c[1], 5) + 36 * std::min(c[2], 5);
    part += nearKingCombination[45 * m + 5 * rk + kf];
    v += signedFor(p, part);
  }
  return v;
}

// ------------------------------------------------------------ piece counts
namespace {
// The 2240 entries are 160 rows by 5 king files, then from 800 on 160 rows by 9 king ranks. The
// 160 rows are four groups of 40: total count unpromoted and promoted, then the same two for
// pieces on the board.
StageValues countBase[160], countOwn[2240], countOpp[2240], countOwnDiff[2240], countOppDiff[2240];

// Turns values per count into the step from one count to the next, so an update can add or take
// away a single entry. The table must be complete before this runs.
void buildDiff(const StageValues* table, StageValues* diff) {
  for (int basic = KING; basic <= ROOK; ++basic) {
    const int first = ptypeTable.begin(Ptype(basic)), limit = ptypeTable.end(Ptype(basic));
    for (int q = 0; q < 4; ++q)
      for (int slot = first; slot < limit; ++slot) {
        for (int f = 0; f < 5; ++f) {
          const int i = (q * 40 + slot) * 5 + f;
          // The first slot of a kind stands for a count of one and keeps its full value;
          // subtracting the row below would mix in another kind.
          diff[i] = slot == first ? table[i] : table[i] - table[i - 5];
        }
        for (int r = 0; r < 9; ++r) {
          const int i = 800 + (q * 40 + slot) * 9 + r;
          diff[i] = slot == first ? table[i] : table[i] - table[i - 9];
        }
      }
  }
}

// The four lookups of one count from the given pair of tables.
StageValues countLookup(const StageValues* own, const StageValues* opp, const state::NumEffectState& state, Player p,
                        Ptype t, int q, int n) {
  // A count n uses the nth slot of its kind, so n has to be at least 1. If the kind's numbers
  // begin at 22, a count of 2 is slot 23, and in group 2 that makes row 103.
  const int slot = ptypeTable.begin(t) + n - 1, row = q * 40 + slot;
  const Position k = state.kingSquare(p), ko = state.kingSquare(alt(p));
  return own[row * 5 + foldedFile(k.x()) - 1] + own[800 + row * 9 + k.yForBlack(p) - 1] +
         opp[row * 5 + foldedFile(ko.x()) - 1] + opp[800 + row * 9 + ko.yForBlack(alt(p)) - 1];
}
}  // namespace

void computePtypeCounts(const state::NumEffectState& state, PtypeCounts& out) {
  out = PtypeCounts{};
  for (int num = 0; num < 40; ++num) {
    const Piece q = state.pieceOf(num);
    if (q.ptype() == KING || !isPiece(q.ptype())) continue;
    const int p = playerToIndex(q.owner());
    // Pieces in hand are counted under their unpromoted kind. They enter the total and the mask
    // but not the board count.
    const Ptype t = q.isOnBoard() ? q.ptype() : unpromote(q.ptype());
    ++out.count[p][t];
    if (q.isOnBoard()) ++out.boardCount[p][t];
    out.ptypeOMask |= 1u << ptypeOIndex(newPtypeO(q.owner(), t));
  }
}

void PtypeCountValue::setUp3(const Weights& w) { setAllStages(countBase, 160, w); }
// setUp3 has to run first, because the base values are folded in here. They go into the king-file
// part alone, so one lookup picks them up once, and before the differences are built, so those
// contain them as well.
void PtypeCountValue::setUp(const Weights& w) {
  setAllStages(countOwn, 2240, w);
  for (int row = 0; row < 160; ++row)
    for (int f = 0; f < 5; ++f) countOwn[row * 5 + f] += countBase[row];
  buildDiff(countOwn, countOwnDiff);
}
void PtypeCountValue::setUp2(const Weights& w) {
  setAllStages(countOpp, 2240, w);
  buildDiff(countOpp, countOppDiff);
}

StageValues PtypeCountValue::eval(const state::NumEffectState& state, const PtypeCounts& counts) {
  StageValues v;
  for (Player p : {BLACK, WHITE})
    for (int t = PPAWN; t <= ROOK; ++t) {
      if (t == KING) continue;
      // A zero count is skipped, as it has no slot. Pieces on the board are scored twice, once in
      // the total and once in the board group.
      const int promoted = isPromoted(Ptype(t)), i = playerToIndex(p);
      if (const int n = counts.count[i][t]) v += signedFor(p, countLookup(countOwn, countOpp, state, p, Ptype(t), promoted, n));
      if (const int n = counts.boardCount[i][t])
        v += signedFor(p, countLookup(countOwn, countOpp, state, p, Ptype(t), 2 + promoted, n));
    }
  return v;
}

// Advances the counts and mask from before the move to after it, and corrects the value in the
// same steps. The state is read just for the kings' squares.
template <Player P>
void PtypeCountValue::evalWithUpdate(const state::NumEffectState& after, Move m, PtypeCounts& counts, StageValues& v) {
  constexpr Player O = alt(P);
  StageValues change;
  const bool king = m.ptype() == KING;
  auto bit = [](Player p, Ptype t) { return 1u << ptypeOIndex(newPtypeO(p, t)); };
  // One count of player p rising to n (up) or falling from n.
  auto step = [&](Player p, Ptype t, bool board, bool up) {
    int& c = (board ? counts.boardCount : counts.count)[playerToIndex(p)][t];
    // Rising to n and falling from n use the same slot, so opposite steps cancel. If a promoting
    // pawn takes a pawn and P had 9, the count rises to 10 and falls from 10 with no net change.
    const int n = up ? ++c : c--;
    if (!board) {
      if (up) counts.ptypeOMask |= bit(p, t);
      else if (c == 0) counts.ptypeOMask &= ~bit(p, t);
    }
    // The entries depend on the kings' squares, so after a king move they may all differ. The
    // steps then merely maintain the counts, and the value is computed afresh at the end.
    if (king) return;
    const StageValues d = countLookup(countOwnDiff, countOppDiff, after, p, t, 2 * board + isPromoted(t), n);
    change += signedFor(p, up ? d : -d);
  };
  // The dropped piece was already in the total as a piece in hand, so just the board count rises.
  if (m.isDrop()) step(P, m.ptype(), true, true);
  if (m.isCapture()) {
    const Ptype c = m.capturePtype();
    step(O, c, false, false);
    step(O, c, true, false);
    // The captor gains the piece in hand, unpromoted, so its board count stays unchanged.
    step(P, unpromote(c), false, true);
  }
  if (m.isPromotion()) {
    step(P, m.oldPtype(), false, false);
    step(P, m.oldPtype(), true, false);
    step(P, m.ptype(), false, true);
    step(P, m.ptype(), true, true);
  }
  if (king) v = eval(after, counts);
  else v += change;
}

// ------------------------------------------------------------- piece kinds
namespace {
StageValues promotedMinorTable[9], promotedMinorY[162], combinationTable[8192], noPawnValue, allGoldValue;
// Numbers 0-25 are the pawns, knights and silvers, and 32-35 the lances; golds, kings and the
// remaining pieces are masked out.
constexpr uint64_t MINOR_PIECES = 0x3ffffffull | (uint64_t(0xf) << 32);
}  // namespace

void PromotedMinorPiece::setUp2(const Weights& w) { setAllStages(promotedMinorTable, 9, w); }
void PromotedMinorPiece::setUp(const Weights& w) { setAllStages(promotedMinorY, 162, w); }

StageValues PromotedMinorPiece::eval(const state::NumEffectState& state) {
  StageValues v;
  const PieceMask promoted = state.promotedPieceMask() & PieceMask(MINOR_PIECES);
  if (!promoted.any()) return v;
  for (Player p : {BLACK, WHITE}) {
    PieceMask mine = promoted & state.piecesOnBoardOf(p);
    const Position oppKing = state.kingSquare(alt(p));
    // Both kings' ranks are taken from p's side, and the own king's rows start at 81. In either
    // half the column is the file distance to the opposing king.
    const int rowOpp = 9 * (oppKing.yForBlack(p) - 1), rowOwn = 81 + 9 * (state.kingSquare(p).yForBlack(p) - 1);
    auto value = [&](int a) { return promotedMinorTable[a] + promotedMinorY[rowOpp + a] + promotedMinorY[rowOwn + a]; };
    // The nearest piece on each side so far (-1 for none); a piece on the
    // king's file is kept as the only one left out.
    int nearest[2] = {-1, -1};
    bool onFile = false;
    StageValues part;
    while (mine.any()) {
      const Piece q = state.pieceOf(mine.takeOneBit());
      const int offset = p == BLACK ? q.square().x() - oppKing.x() : oppKing.x() - q.square().x();
      const int a = std::abs(offset);
      if (offset == 0) {
        if (onFile) part += value(0);
        onFile = true;
        continue;
      }
      int& near = nearest[offset > 0];
      if (near < 0) {
        near = a;
      } else if (a < near) {
        // The piece found earlier is no longer the nearest on its side, so it is paid now. This
        // makes the sum independent of the order in which the bits are taken.
        part += value(near);
        near = a;
      } else {
        part += value(a);
      }
    }
    // With a piece on the king's file, the nearest ones are paid after all. File offsets -3, -1
    // and 2 pay just for distance 3; adding a piece at offset 0 makes it 3, 1 and 2.
    if (onFile)
      for (int near : nearest)
        if (near >= 0) part += value(near);
    v += signedFor(p, part);
  }
  return v;
}

StageValues PromotedMinorPiece::evalWithUpdate(const state::NumEffectState& after, Move m, const StageValues& value) {
  const Ptype t = m.ptype(), c = m.capturePtype();
  auto minor = [](Ptype x) { return x == PPAWN || x == PLANCE || x == PKNIGHT || x == PSILVER; };
  // The term depends on the kings and the promoted minor pieces on the board. A move that neither
  // shifts a king nor moves, creates or captures such a piece leaves the old value valid.
  if (t == KING || minor(t) || minor(c)) return eval(after);
  return value;
}

// Reverses the low seven bits and the upper six bits within their own groups: j = 1 gives 64 and j
// = 128 gives 4096. Different j give different indexes, so loading fills the whole table.
int PtypeCombination::index(int j) {
  int index = 0;
  for (int k = 0; k < 7; ++k)
    if (j >> k & 1) index |= 1 << (6 - k);
  for (int k = 0; k < 6; ++k)
    if (j >> (7 + k) & 1) index |= 1 << (12 - k);
  return index;
}
void PtypeCombination::setUp(const Weights& w) {
  for (int s = 0; s < 3; ++s)
    for (int j = 0; j < 8192; ++j) combinationTable[index(j)][s] = w.value(s * 8192 + j);
}
const StageValues& PtypeCombination::entry(int index) { return combinationTable[index]; }
StageValues PtypeCombination::eval(uint32_t mask) {
  // Joins two runs of BLACK's half of the mask, leaving out bit 24 between them. With bits 25 and
  // 18 set the index is 64 + 1 = 65. WHITE's runs lie 16 bits lower and skip bit 8.
  const unsigned black = ((mask >> 25) & 0x7f) * 64 + ((mask >> 18) & 0x3f);
  const unsigned white = ((mask >> 9) & 0x7f) * 64 + ((mask >> 2) & 0x3f);
  return combinationTable[black] - combinationTable[white];
}

void NoPawnOnStand::setUp(const Weights& w, int stage) { noPawnValue[stage] = w.value(0); }
StageValues NoPawnOnStand::eval(const state::NumEffectState& state, int n) {
  // n is the number of pawns BLACK owns. The value goes to a side that owns fewer than half of the
  // 18 and has none in hand: WHITE for n of 10 or more, BLACK for 8 or less. At 9 neither side
  // gets it.
  if (n >= 10 && !state.hasPieceOnStand(WHITE, PAWN)) return -noPawnValue;
  if (n >= 9 || state.hasPieceOnStand(BLACK, PAWN)) return StageValues();
  return noPawnValue;
}
int NoPawnOnStand::blackPawnCount(const state::NumEffectState& state) {
  int n = 0;
  // Ownership alone decides, so promoted pawns and pawns in hand are counted too.
  for (int num = 0; num < 18; ++num) n += state.pieceOf(num).owner() == BLACK;
  return n;
}

void AllGold::setUp(const Weights& w, int stage) { allGoldValue[stage] = w.value(0); }
// Pays when one side owns all four golds, on the board or in hand; BLACK owning none is taken as
// WHITE owning all.
StageValues AllGold::eval(int n) {
  if (n == 4) return allGoldValue;
  if (n == 0) return -allGoldValue;
  return StageValues();
}
int AllGold::blackGoldCount(const state::NumEffectState& state) {
  int n = 0;
  for (int num = 26; num < 30; ++num) n += state.pieceOf(num).owner() == BLACK;
  return n;
}

// The template bodies are defined in this source file, so both players are instantiated here for
// callers elsewhere to link against.
template StageValues PtypeX::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, StageValues);
template StageValues PtypeX::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, StageValues);
template StageValues PtypeY::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, StageValues);
template StageValues PtypeY::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, StageValues);
template void PawnAdvance::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, StageValues&);
template void PawnAdvance::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, StageValues&);
template StageValues PawnPtypeO::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, const PawnRanks&, StageValues);
template StageValues PawnPtypeO::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, const PawnRanks&, StageValues);
template void PtypeYPawnY::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, const PawnRanks&, StageValues&);
template void PtypeYPawnY::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, const PawnRanks&, StageValues&);
template void PtypeCountValue::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, PtypeCounts&, StageValues&);
template void PtypeCountValue::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, PtypeCounts&, StageValues&);

}  // namespace kiv::eval::ml
