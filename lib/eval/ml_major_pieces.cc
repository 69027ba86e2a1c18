/*
 * Scores the rooks and bishops: the squares and ends of their lines, their relation to kings and
 * pawns, and how the two of a kind face each other. Set-up functions fill static tables, some of
 * which fold in others and so depend on the order of the calls. The eval functions then loop over
 * fixed piece numbers, build an index in the owner's view and add the entry with the owner's sign.
 * KingRookBishop is the exception: it sums from the view of the king named by its template
 * argument and leaves the sign to the caller.
 */
#include "eval/ml_major_pieces.h"

#include <cstdlib>

#include "state/num_effect_state.h"

namespace kiv::eval::ml {

namespace {
// First numbers of two adjacent pairs, so 36 to 39 covers all four major pieces, whoever owns
// them.
constexpr int ROOKS = 38, BISHOPS = 36;

// Offsets of a square from a king in the owner's view.
struct Offsets {
  int dx, dy;
  Offsets(Player owner, Position sq, Position king)
      : dx(owner == BLACK ? sq.x() - king.x() : king.x() - sq.x()),
        dy(owner == BLACK ? sq.y() - king.y() : king.y() - sq.y()) {}
  // The end of a line may lie just beyond the board, so offsets reach 9 either way and need a 19
  // by 19 grid. nearCell is for two squares on the board, with dy from -8 to 8 and the file
  // distance folded. For dx = -2 and dy = 3, cell gives 7 * 19 + 12 = 145 and nearCell 34 + 11 =
  // 45.
  int cell() const { return (dx + 9) * 19 + (dy + 9); }
  int nearCell() const { return std::abs(dx) * 17 + dy + 8; }
};

bool inRange(int d) { return d >= -8 && d <= 8; }

// What stands on a square as seen by `owner`: t + 16 for its own pieces, t
// for the opponent's; `emptyCode` for an empty square, 1 beyond the board.
int squareCode(const state::NumEffectState& state, Position sq, Player owner, int emptyCode) {
  const Piece q = state.pieceAt(sq);
  if (q.isEdge()) return 1;
  if (q.isEmpty()) return emptyCode;
  return q.ptype() + (q.owner() == owner ? 16 : 0);
}

// The mobility slot of a direction of the owner's view (forward 0, left or
// forward-right 1, ...): the state keeps BLACK's view.
int stateSlot(Player owner, int direction) { return owner == BLACK ? direction : 3 - direction; }
}  // namespace

// ------------------------------------------------------------ line effects
template <bool Rook>
StageValues LineEffect<Rook>::attackTable_[KING_TABLE];
template <bool Rook>
StageValues LineEffect<Rook>::defenseTable_[KING_TABLE];
template <bool Rook>
StageValues LineEffect<Rook>::pieceTable_[PIECE_TABLE];
template <bool Rook>
StageValues LineEffect<Rook>::endTable_[2][4][END_TABLE];
template <bool Rook>
StageValues LineEffect<Rook>::squareTable_[2][2 * LINE_CELLS];

template <bool Rook>
void LineEffect<Rook>::setUpStage(const Weights& w, int stage) {
  for (int i = 0; i < KING_TABLE; ++i) {
    attackTable_[i][stage] = w.value(i);
    defenseTable_[i][stage] = w.value(KING_TABLE + i);
  }
}

template <bool Rook>
void LineEffect<Rook>::setUp2(const Weights& w) {
  setAllStages(pieceTable_, PIECE_TABLE, w);
}

namespace {
// Line kind of a rook direction (file 0, rank 1) or diagonal type of a
// bishop direction (forward-left and backward-right 0): both are 1 for the
// directions 1 and 2.
int lineOf(int direction) { return direction == 1 || direction == 2; }
// The swept tables are stored by |dx|, and mirroring a square to the other side of the king turns
// one diagonal type into the other.
int foldedGroup(int lt, int dx) { return dx >= 0 ? lt : 1 - lt; }
}  // namespace

// Must run after setUpStage for the three stages and after setUp2, because it bakes their tables
// into endTable_. Each end stores a running sum of swept-square weights from there to the far
// limit, so adding two opposite ends leaves just the squares between them. eval can then score a
// line without walking along it.
template <bool Rook>
void LineEffect<Rook>::setUp(const Weights& w) {
  constexpr int SUB = END_BLOCK / 3, SIDE = SUB / 2, GROUP = SIDE / 4;
  for (int side = 0; side < 2; ++side) {
    const StageValues* A = side == 0 ? attackTable_ : defenseTable_;
    auto swept = [&](int prom, int group, int dx, int dy) -> StageValues {
      if (!inRange(dx) || !inRange(dy)) return StageValues();
      return A[((prom * 2 + group) * 9 + std::abs(dx)) * 17 + dy + 8];
    };
    for (int prom = 0; prom < 2; ++prom) {
      for (int dx = -9; dx <= 9; ++dx)
        for (int dy = -9; dy <= 9; ++dy) {
          const int cell = (dx + 9) * 19 + (dy + 9);
          StageValues square;
          // The piece's own square lies between the ends of both its lines, so it is taken out
          // once for each.
          if (Rook) square = -(swept(prom, 0, dx, dy) + swept(prom, 1, dx, dy));
          else square = -(swept(prom, foldedGroup(0, dx), dx, dy) + swept(prom, foldedGroup(1, dx), dx, dy));
          squareTable_[side][prom * LINE_CELLS + cell] = square;
          for (int direction = 0; direction < 4; ++direction) {
            const int line = lineOf(direction);
            // The swept-square sum of this end (see the class comment).
            StageValues sum;
            // The forward end leaves itself out and the backward end, negated, includes itself.
            // With ends at dy = -4 and dy = 3, the sums over -3..8 and 3..8 leave -3..2, the
            // squares strictly between.
            if (Rook) {
              if (direction == 0 || direction == 3)
                for (int d = direction == 0 ? dy + 1 : dy; d <= 8; ++d) sum += swept(prom, 0, dx, d);
              else
                for (int c = direction == 2 ? dx + 1 : dx; c <= 8; ++c) sum += swept(prom, 1, c, dy);
              if (direction == 1 || direction == 3) sum = -sum;
            } else {
              const int step = line == 0 ? -1 : 1;  // dx step from the end back along the diagonal
              const bool forward = direction < 2;
              // Same cancellation along a diagonal. Steps that leave the -8..8 range add nothing,
              // so 18 steps cover the grid from any cell.
              for (int j = forward ? 1 : 0; j <= 18; ++j)
                sum += swept(prom, foldedGroup(line, dx + step * j), dx + step * j, dy + j);
              if (!forward) sum = -sum;
            }
            for (int k = 1; k < 32; ++k) {
              // squareCode adds 16 only to a piece type, so 16 and 17 do not come up as codes for
              // a line's end.
              if (k == 16 || k == 17) continue;
              // These weights measure the offset from the end to the king, the reverse of the
              // swept tables. Hence 8 - dy stands where those have dy + 8, and the diagonal type
              // flips for positive dx instead of negative.
              const int h = Rook ? line : (k == 1 || dx <= 0 ? line : 1 - line);
              int index;
              // The board edge has one weight per group whatever the distance, so it is filled for
              // the whole grid, while a piece needs an offset within 8.
              if (k == 1) index = side * SIDE + (prom * 2 + h) * GROUP + 153;
              else if (inRange(dx) && inRange(dy))
                index = side * SIDE + (prom * 2 + h) * GROUP + k * 153 + std::abs(dx) * 17 + (8 - dy);
              else continue;
              StageValues end = sum;
              // This weight does not depend on a king, so adding it on one side only keeps it from
              // counting twice per line end.
              if (side == 0) end += pieceTable_[k];
              for (int s = 0; s < 3; ++s) end[s] += w.value(s * SUB + index);
              endTable_[side][direction][(prom * LINE_CELLS + cell) * 32 + k] = end;
            }
          }
        }
    }
  }
}

template <bool Rook>
StageValues LineEffect<Rook>::eval(const state::NumEffectState& state) {
  StageValues result;
  const int first = Rook ? ROOKS : BISHOPS;
  for (int num = first; num < first + 2; ++num) {
    const Piece piece = state.pieceOf(num);
    if (!piece.isOnBoard()) continue;
    const Player owner = piece.owner();
    const int prom = piece.isPromoted();
    StageValues v;
    for (int side = 0; side < 2; ++side) {
      const Position king = state.kingSquare(side == 0 ? alt(owner) : owner);
      v += squareTable_[side][prom * LINE_CELLS + Offsets(owner, piece.square(), king).cell()];
      for (int direction = 0; direction < 4; ++direction) {
        const Position end = state.mobilityTableRef().getSlot(num, stateSlot(owner, direction));
        const int k = squareCode(state, end, owner, 0);
        v += endTable_[side][direction][(prom * LINE_CELLS + Offsets(owner, end, king).cell()) * 32 + k];
      }
    }
    result += signedFor(owner, v);
  }
  return result;
}

template class LineEffect<true>;
template class LineEffect<false>;

// -------------------------------------------------------------- bishop head
namespace {
StageValues headPtypeTable[32], headTable[4896], headXTable[160];
StageValues promoteDefenseTable[256], promoteDefenseMobility[144];
StageValues rookPawnTable[180], rookPawnOpp[1620], rookPawnOwn[1620];
StageValues bishopKingOwn[9], bishopKingOpp[9], bishopKingAll[9];
StageValues kingRookBishopTable[KingRookBishop::ENTRIES];
StageValues rookRookTable[128], bishopBishopTable[64], rookRookYTable[800];
StageValues allMajorValue;
}  // namespace

void BishopHead::setUp3(const Weights& w) { setAllStages(headPtypeTable, 32, w); }
// setUp3 must come first, since its per-piece weights are added into each row here and eval does
// not read them separately.
void BishopHead::setUp(const Weights& w) {
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 32; ++k) {
      const int source = k == 0 ? 16 : k == 17 ? 1 : k;
      for (int r = 0; r < 153; ++r)
        headTable[k * 153 + r][s] = w.value(s * 4896 + source * 153 + r) + headPtypeTable[source][s];
    }
}
void BishopHead::setUp2(const Weights& w) { setAllStages(headXTable, 160, w); }

StageValues BishopHead::eval(const state::NumEffectState& state) {
  StageValues result;
  for (int num = BISHOPS; num < BISHOPS + 2; ++num) {
    const Piece bishop = state.pieceOf(num);
    if (!bishop.isOnBoard() || bishop.isPromoted()) continue;
    const Player owner = bishop.owner();
    const Position sq = bishop.square();
    if (sq.yForBlack(owner) == 1) continue;
    const Position front = sq + Offset(0, owner == BLACK ? -1 : 1);
    if (state.hasEffectAt(owner, front)) continue;
    // An empty square is code 16 here, not 0 as in LineEffect, and the edge cannot occur because a
    // bishop on its furthest rank was skipped above.
    const int k = squareCode(state, front, owner, 16);
    const Offsets o(owner, sq, state.kingSquare(owner));
    const int folded = sq.x() <= 5 ? sq.x() : 10 - sq.x();
    result += signedFor(owner, headTable[k * 153 + o.nearCell()] + headXTable[k * 5 + folded - 1]);
  }
  return result;
}

// --------------------------------------------------- rook promotion defence
void RookPromoteDefense::setUp(const Weights& w) { setAllStages(promoteDefenseTable, 256, w); }
void RookPromoteDefense::setUp2(const Weights& w) { setAllStages(promoteDefenseMobility, 144, w); }

StageValues RookPromoteDefense::eval(const state::NumEffectState& state) {
  StageValues result;
  for (int num = ROOKS; num < ROOKS + 2; ++num) {
    const Piece rook = state.pieceOf(num);
    if (!rook.isOnBoard() || rook.isPromoted()) continue;
    const Player owner = rook.owner(), opp = alt(owner);
    if (rook.square().yForBlack(owner) < 4) continue;
    const Position end = state.mobilityTableRef().getSlot(num, stateSlot(owner, 0));
    const Piece blocked = state.pieceAt(end);
    // Only an enemy piece guarded exactly once goes on, which is why the first bit taken from the
    // mask below is the sole defender.
    if (!blocked.isOwnerOf(opp) || state.countEffect(opp, end) != 1) continue;
    PieceMask defenders = state.effectsOf(opp, end);
    const Piece defender = state.pieceOf(defenders.takeOneBit());
    StageValues v = promoteDefenseTable[blocked.ptype() * 16 + defender.ptype()];
    if (defender.ptype() == ROOK && defender.square().x() != rook.square().x()) {
      const Position left = state.mobilityTableRef().getSlot(num, 1);
      const Position right = state.mobilityTableRef().getSlot(num, 2);
      // Counts the rook's sideways moves: the empty squares between the ends, plus one for each
      // end it can capture. Ends on files 8 and 3, with an enemy piece on 8 alone, give 8 - 3 - 2
      // + 1 = 4. The total runs from 0 to 8. Slots 1 and 2 are read in BLACK's view for both
      // owners, which keeps left.x() the larger.
      const int m = left.x() - right.x() - 2 + state.pieceAt(left).isOwnerOf(opp) + state.pieceAt(right).isOwnerOf(opp);
      v += promoteDefenseMobility[blocked.ptype() * 9 + m];
    }
    result += signedFor(owner, v);
  }
  return result;
}

// ------------------------------------------------------------ rook and pawn
void computePawnRanks(const state::NumEffectState& state, PawnRanks& out) {
  for (auto& row : out)
    for (int& r : row) r = 0;
  for (int num = 0; num < 18; ++num) {
    const Piece pawn = state.pieceOf(num);
    if (!pawn.isOnBoard() || pawn.isPromoted()) continue;
    out[playerToIndex(pawn.owner())][pawn.square().x() - 1] = pawn.square().y();
  }
}

void RookPawn::setUp2(const Weights& w) { setAllStages(rookPawnTable, 180, w); }
void RookPawn::setUp(const Weights& w) {
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 1620; ++i) {
      rookPawnOpp[i][s] = w.value(s * 3240 + i);
      rookPawnOwn[i][s] = w.value(s * 3240 + 1620 + i);
    }
}

StageValues RookPawn::eval(const state::NumEffectState& state, const PawnRanks& pawnRanks) {
  StageValues result;
  for (int num = ROOKS; num < ROOKS + 2; ++num) {
    const Piece rook = state.pieceOf(num);
    if (!rook.isOnBoard()) continue;
    const Player owner = rook.owner();
    const int x = rook.square().x(), prom = rook.isPromoted();
    const int r = pawnRanks[playerToIndex(owner)][x - 1];
    // Zero must stay zero: turned round it would become 10 and spill into the next rook rank. A
    // WHITE rook on rank 2 with its pawn on rank 3 has ranks 8 and 7 in its own view, so i = 77.
    const int pawn = owner == BLACK || r == 0 ? r : 10 - r;
    const int i = (rook.square().yForBlack(owner) - 1) * 10 + pawn;
    const int oppFile = std::abs(x - state.kingSquare(alt(owner)).x());
    const int ownFile = std::abs(x - state.kingSquare(owner).x());
    result += signedFor(owner, rookPawnTable[prom * 90 + i] + rookPawnOpp[prom * 810 + oppFile * 90 + i] +
                                   rookPawnOwn[prom * 810 + ownFile * 90 + i]);
  }
  return result;
}

// --------------------------------------------------------- bishop and king
void BishopAndKing::setUp(const Weights& w) { setAllStages(bishopKingOwn, 9, w); }
void BishopAndKing::setUp2(const Weights& w) { setAllStages(bishopKingOpp, 9, w); }
void BishopAndKing::setUp3(const Weights& w) { setAllStages(bishopKingAll, 9, w); }

StageValues BishopAndKing::eval(const state::NumEffectState& state) {
  StageValues result;
  for (int num = BISHOPS; num < BISHOPS + 2; ++num) {
    const Piece bishop = state.pieceOf(num);
    if (!bishop.isOnBoard()) continue;
    const Player owner = bishop.owner();
    const Position from = bishop.square(), king = state.kingSquare(alt(owner));
    const int dx = king.x() - from.x(), dy = king.y() - from.y();
    // 8 means the bishop and the enemy king share no diagonal. It cannot clash with a count, as at
    // most seven squares lie between two squares of a diagonal.
    int own = 8, opp = 8;
    if (std::abs(dx) == std::abs(dy)) {
      own = opp = 0;
      const Offset step(dx > 0 ? 1 : -1, dy > 0 ? 1 : -1);
      for (Position sq = from + step; sq != king; sq += step) {
        const Piece q = state.pieceAt(sq);
        if (q.isPiece()) ++(q.owner() == owner ? own : opp);
      }
    }
    // Tested apart so that the off-diagonal case stays at 8; the plain sum would be 16 and overrun
    // the nine entries.
    const int all = own == 8 ? 8 : own + opp;
    result += signedFor(owner, bishopKingOwn[own] + bishopKingOpp[opp] + bishopKingAll[all]);
  }
  return result;
}

// ---------------------------------------------------- king, rook and bishop
void KingRookBishop::setUp(const Weights& w) { setAllStages(kingRookBishopTable, ENTRIES, w); }

template <Player P>
StageValues KingRookBishop::eval(const state::NumEffectState& state) {
  StageValues result;
  const Position king = state.kingSquare(P);
  for (int r = ROOKS; r < ROOKS + 2; ++r) {
    const Piece rook = state.pieceOf(r);
    if (!rook.isOnBoard()) continue;
    const int rookCell = Offsets(P, rook.square(), king).nearCell();
    for (int b = BISHOPS; b < BISHOPS + 2; ++b) {
      const Piece bishop = state.pieceOf(b);
      if (!bishop.isOnBoard()) continue;
      // Promotion and ownership make 16 groups, each with 153 * 153 pairs of cells. A promoted
      // bishop of P with an unpromoted enemy rook is group 8 + 1 = 9. File distances are folded
      // separately, so the index does not tell whether the two pieces stand on the same side of
      // the king.
      const int group = 8 * bishop.isPromoted() + 4 * rook.isPromoted() + 2 * (rook.owner() == P) + (bishop.owner() == P);
      result += kingRookBishopTable[(group * 153 + rookCell) * 153 + Offsets(P, bishop.square(), king).nearCell()];
    }
  }
  return result;
}
template StageValues KingRookBishop::eval<BLACK>(const state::NumEffectState&);
template StageValues KingRookBishop::eval<WHITE>(const state::NumEffectState&);

// --------------------------------------------------- rook and bishop pairs
namespace {
// Both pieces of a kind on the board, opposite owners, on one line with
// exactly one piece between: that piece, else an empty word.
Piece facingBlocker(const state::NumEffectState& state, int first, Piece& a, Piece& b) {
  a = state.pieceOf(first);
  b = state.pieceOf(first + 1);
  if (!a.isOnBoard() || !b.isOnBoard() || a.owner() == b.owner()) return Piece::EMPTY();
  const int dx = b.square().x() - a.square().x(), dy = b.square().y() - a.square().y();
  int slot;
  if (first == ROOKS) {
    if (dx != 0 && dy != 0) return Piece::EMPTY();
    slot = dx == 0 ? (dy < 0 ? 0 : 3) : (dx > 0 ? 1 : 2);
  } else {
    if (std::abs(dx) != std::abs(dy)) return Piece::EMPTY();
    slot = (dy > 0) * 2 + (dx < 0);
  }
  const Position endA = state.mobilityTableRef().getSlot(first, slot);
  const Position endB = state.mobilityTableRef().getSlot(first + 1, 3 - slot);
  // Each line runs to the first piece it meets, so equal ends mean a single piece stops both. With
  // nothing between, each line ends on the other major piece and the ends differ, as they do with
  // two or more pieces between.
  if (endA != endB) return Piece::EMPTY();
  return state.pieceAt(endA);
}

StageValues pairValue(const state::NumEffectState& state, int first, const StageValues* table, int line) {
  Piece a, b;
  const Piece q = facingBlocker(state, first, a, b);
  if (!q.isPiece()) return StageValues();
  const Player p = q.owner();
  const Piece own = a.owner() == p ? a : b, other = a.owner() == p ? b : a;
  // The flags tell whether each major piece is covered by its own side. Sides are taken relative
  // to the blocker's owner, who also sets the sign, so it does not matter which piece has the
  // lower number.
  const int supportOwn = state.countEffect(own.owner(), own.square()) != 0;
  const int supportOpp = state.countEffect(other.owner(), other.square()) != 0;
  return signedFor(p, table[line * 64 + (2 * supportOpp + supportOwn) * 16 + q.ptype()]);
}
}  // namespace

void RookRook::setUp(const Weights& w) { setAllStages(rookRookTable, 128, w); }
StageValues RookRook::eval(const state::NumEffectState& state) {
  const Piece a = state.pieceOf(ROOKS), b = state.pieceOf(ROOKS + 1);
  // line is 1 for a shared file and 0 for a shared rank. With a rook off the board it has no
  // effect, as pairValue returns zero before reading the table.
  return pairValue(state, ROOKS, rookRookTable, a.square().x() == b.square().x());
}

void BishopBishop::setUp(const Weights& w) { setAllStages(bishopBishopTable, 64, w); }
StageValues BishopBishop::eval(const state::NumEffectState& state) {
  return pairValue(state, BISHOPS, bishopBishopTable, 0);
}

void RookRookY::setUp(const Weights& w) {
  auto f = [](int y) { return y == 0 ? 0 : 10 - y; };
  for (int s = 0; s < 3; ++s)
    for (int g = 0; g < 8; ++g)
      for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b) {
          const int e = (g * 10 + a) * 10 + b;
          int value;
          // Groups 0 to 3 hold rooks of different owners, a being WHITE's rank and b BLACK's, with
          // 0 for off the board. Half of the entries are copied and the rest come from the board
          // turned round with colours swapped, hence the minus sign. With no promotions, a = 3 and
          // b = 4, entry 34 becomes the negated weight at 67.
          if (g < 4) {
            const int pW = g >> 1, pB = g & 1;
            if (b == 0 || a + b > 10 || (a + b == 10 && pB == 1)) value = w.value(s * 800 + e);
            else value = -w.value(s * 800 + ((2 * pB + pW) * 10 + f(b)) * 10 + f(a));
          } else {
            // Two rooks of one owner can trade places without changing the position, so the sign
            // stays. For a = 2, b = 7 and only the first promoted, entry 627 copies the weight at
            // 572.
            const int pA = (g - 4) >> 1, pB = (g - 4) & 1;
            if (a > b || (a == b && !(pA == 1 && pB == 0))) value = w.value(s * 800 + e);
            else value = w.value(s * 800 + ((4 + 2 * pB + pA) * 10 + b) * 10 + a);
          }
          rookRookYTable[e][s] = value;
        }
}

const StageValues& RookRookY::entry(int index) { return rookRookYTable[index]; }

StageValues RookRookY::eval(const state::NumEffectState& state) {
  const Piece r38 = state.pieceOf(ROOKS), r39 = state.pieceOf(ROOKS + 1);
  auto rank = [](Piece r, bool view) {
    if (!r.isOnBoard()) return 0;
    return view ? r.square().yForBlack(r.owner()) : r.square().y();
  };
  // A rook in hand still has an owner, so this split covers it too, with rank 0. Opposing rooks
  // use board ranks; a shared owner uses that owner's view, and the result is negated for WHITE.
  if (r38.owner() != r39.owner()) {
    const Piece w = r38.owner() == WHITE ? r38 : r39, b = r38.owner() == WHITE ? r39 : r38;
    return rookRookYTable[((2 * w.isPromoted() + b.isPromoted()) * 10 + rank(w, false)) * 10 + rank(b, false)];
  }
  const bool white = r38.owner() == WHITE;
  const StageValues& v = rookRookYTable[((4 + 2 * r39.isPromoted() + r38.isPromoted()) * 10 + rank(r39, white)) * 10 +
                                        rank(r38, white)];
  return white ? -v : v;
}

// ------------------------------------------------------------- all majors
void AllMajor::setUp(const Weights& w, int stage) { allMajorValue[stage] = w.value(0); }
StageValues AllMajor::eval(int blackMajorCount) {
  // Only a full set counts: 4 means BLACK owns all the majors and 0 that WHITE does. Pieces in
  // hand are included, since blackMajorCount looks at owners and not squares.
  if (blackMajorCount == 4) return allMajorValue;
  if (blackMajorCount == 0) return -allMajorValue;
  return StageValues();
}
int AllMajor::blackMajorCount(const state::NumEffectState& state) {
  int count = 0;
  for (int num = BISHOPS; num < ROOKS + 2; ++num) count += state.pieceOf(num).owner() == BLACK;
  return count;
}

}  // namespace kiv::eval::ml
