/*
 * Values a piece by lookup in two precomputed tables, one relative to the enemy king and one to
 * its own, and keeps the results summed per side. The setup functions compute the half for BLACK's
 * pieces, correct it in place and then mirror it with reversed sign for WHITE's. valueOf joins the
 * two tables, and the sums and move updates are built on it. A move by another piece costs a few
 * lookups, while a king move changes the reference square for the whole board and forces a full
 * sum.
 */
#include "eval/endgame_eval.h"

#include <algorithm>
#include <cstdlib>

#include "core/startup.h"
#include "core/piece_value_table.h"

namespace kiv::eval {

// Zero until the startup steps have run. King index 0 stays zero after that, which valueOf relies
// on for a king that is off the board.
EndgameEval::Table EndgameEval::attackTable;
EndgameEval::Table EndgameEval::defenseTable;

// Rows r = 9 - d (d: ranks in front of the king), columns the file distance.
const int EndgameEval::attackWeights[19][9] = {
    {50, 50, 50, 50, 50, 50, 0, 0, 0},      {50, 50, 50, 50, 50, 50, 0, 0, 0},
    {50, 50, 50, 50, 50, 50, 0, 0, 0},      {62, 60, 58, 52, 50, 50, 0, 0, 0},
    {80, 78, 72, 67, 55, 51, 0, 0, 0},      {100, 99, 95, 87, 78, 69, 0, 0, 0},
    {140, 130, 110, 100, 95, 75, 0, 0, 0},  {170, 160, 142, 114, 98, 80, 0, 0, 0},
    {170, 165, 150, 121, 94, 78, 0, 0, 0},  {170, 145, 137, 115, 91, 75, 0, 0, 0},
    {132, 132, 129, 102, 84, 71, 0, 0, 0},  {100, 97, 95, 85, 70, 62, 0, 0, 0},
    {90, 85, 80, 68, 60, 53, 0, 0, 0},      {70, 66, 62, 55, 52, 50, 0, 0, 0},
    {54, 53, 51, 50, 50, 50, 0, 0, 0},      {50, 50, 50, 50, 50, 50, 0, 0, 0},
    {50, 50, 50, 50, 50, 50, 0, 0, 0},      {50, 50, 50, 50, 50, 50, 0, 0, 0},
    {50, 50, 50, 50, 50, 50, 0, 0, 0},
};
// Here d is counted in front of the BLACK king being guarded. It stays within -8 to 8, so rows 0
// and 18 are not reached, and from six files away the weight is 0.
const int EndgameEval::defenseWeights[19][9] = {
    {50, 50, 50, 50, 50, 50, 0, 0, 0},      {50, 50, 50, 50, 50, 50, 0, 0, 0},
    {56, 53, 50, 50, 50, 50, 0, 0, 0},      {64, 61, 55, 50, 50, 50, 0, 0, 0},
    {79, 77, 70, 65, 54, 51, 0, 0, 0},      {100, 99, 95, 87, 74, 58, 0, 0, 0},
    {116, 117, 101, 95, 88, 67, 0, 0, 0},   {131, 129, 124, 114, 90, 71, 0, 0, 0},
    {137, 138, 132, 116, 96, 76, 0, 0, 0},  {142, 142, 136, 118, 98, 79, 0, 0, 0},
    {132, 132, 129, 109, 95, 75, 0, 0, 0},  {121, 120, 105, 97, 84, 66, 0, 0, 0},
    {95, 93, 89, 75, 68, 58, 0, 0, 0},      {79, 76, 69, 60, 53, 50, 0, 0, 0},
    {64, 61, 55, 51, 50, 50, 0, 0, 0},      {56, 52, 50, 50, 50, 50, 0, 0, 0},
    {50, 50, 50, 50, 50, 50, 0, 0, 0},      {50, 50, 50, 50, 50, 50, 0, 0, 0},
    {50, 50, 50, 50, 50, 50, 0, 0, 0},
};
// Index 0 is unused. A BLACK king that has advanced to rank 1 is worth 12800 + 1600 = 14400, one
// on ranks 7 to 9 plain 12800.
const int EndgameEval::kingRankBonus[10] = {0, 1600, 1550, 1300, 900, 450, 150, 0, 0, 0};

namespace {

// Truncated toward zero, then an odd result moved one step toward zero.
int even(long long v) { return static_cast<int>(v - v % 2); }
int even(double v) { return even(static_cast<long long>(v)); }
int scaled(int entry, double f) { return even(entry * f); }

// The multiplications by 1.25, 0.5 and 0.25 are exact in integers.
int scaledExact(int entry, int numerator, int denominator) {
  // Multiplying first keeps precision: 150 * 5 / 4 is 187, made even to 186, whereas dividing
  // first would end at 184.
  return even(static_cast<long long>(entry) * numerator / denominator);
}

int w(Ptype t) { return pieceValue(t); }

bool lanceOrKnight(Ptype t) { return t == LANCE || t == KNIGHT; }

const int32_t WHITE_KING = 1, BLACK_KING = 0;

int32_t* cell(EndgameEval::Table& table, int owner, Position king, Position square) {
  return table[king.index()][owner][square.index()];
}

int handEntry(Ptype t) {
  int v = w(t) + (isMajor(t) ? 128 : 0);
  if (lanceOrKnight(t)) v = scaled(v, 0.85);
  return v;
}

// Wipes entries for pieces at the edge on the side away from the king. The coordinates are those
// of BLACK's pieces, so this has to run before mirror. A king on file 5 meets both conditions and
// has both sides wiped.
void zeroFarCorners(EndgameEval::Table& table, int owner, Position king) {
  auto zero = [&](int x, int y, std::initializer_list<Ptype> types) {
    for (Ptype t : types) cell(table, owner, king, Position(x, y))[t] = 0;
  };
  if (king.x() <= 5) {
    for (int y : {7, 8, 9}) zero(9, y, {LANCE});
    zero(8, 9, {KNIGHT});
    for (int x : {9, 8}) zero(x, 1, {GOLD, SILVER, PSILVER});
  }
  if (king.x() >= 5) {
    for (int y : {7, 8, 9}) zero(1, y, {LANCE});
    zero(2, 9, {KNIGHT});
    for (int x : {1, 2}) zero(x, 1, {GOLD, SILVER, PSILVER});
  }
}

// table[k'][to][s'][t] = -table[k][from][s][t] with k', s' turned by 180 degrees.
void mirror(EndgameEval::Table& table, int from, int to) {
  // Copies finished values, so a later correction of the source half would not reach the other
  // one. A WHITE king on (1, 1) with a BLACK piece on (3, 2) supplies the entry for a BLACK king
  // on (9, 9) with a WHITE piece on (7, 8).
  for (int kx = 1; kx <= 9; ++kx)
    for (int ky = 1; ky <= 9; ++ky) {
      const Position k(kx, ky);
      for (int t = PPAWN; t <= ROOK; ++t) {
        cell(table, to, k.rotate180(), Position::STAND())[t] = -cell(table, from, k, Position::STAND())[t];
        for (int x = 1; x <= 9; ++x)
          for (int y = 1; y <= 9; ++y)
            cell(table, to, k.rotate180(), Position(x, y).rotate180())[t] = -cell(table, from, k, Position(x, y))[t];
      }
    }
}

void clear(EndgameEval::Table& table) {
  for (auto& a : table)
    for (auto& b : a)
      for (auto& c : b)
        for (int32_t& v : c) v = 0;
}

}  // namespace

// Works in place, so a second call on the same square compounds, and it changes one king owner's
// half, so it belongs before mirror.
void EndgameEval::scaleGoldLike(Table& table, Player kingOwner, Position king, Position square) {
  int32_t* c = cell(table, playerToIndex(kingOwner), king, square);
  for (Ptype t : {GOLD, SILVER, PPAWN, PLANCE, PKNIGHT, PSILVER}) c[t] = scaledExact(c[t], 5, 4);
}

void EndgameEval::scaleAllButKing(Table& table, Player kingOwner, Position king, Position square) {
  int32_t* c = cell(table, playerToIndex(kingOwner), king, square);
  for (int t = PPAWN; t <= ROOK; ++t)
    if (t != KING) c[t] = scaledExact(c[t], 5, 4);
}

// Fills the half for a WHITE king attacked by BLACK's pieces: base values, corrections for each
// king square, a few special king squares, then the mirrored half. The corrections multiply what
// is already stored and so depend on this order.
void EndgameEval::setUpAttackTable(Table& table) {
  clear(table);
  for (int kx = 1; kx <= 9; ++kx)
    for (int ky = 1; ky <= 9; ++ky) {
      const Position k(kx, ky);
      for (int t = PPAWN; t <= ROOK; ++t) {
        const Ptype type = static_cast<Ptype>(t);
        int hand = handEntry(type);
        if (type == GOLD || type == SILVER) hand = scaled(hand, 1.1);
        cell(table, WHITE_KING, k, Position::STAND())[t] = hand;
        for (int px = 1; px <= 9; ++px)
          for (int py = 1; py <= 9; ++py) {
            int32_t& e = cell(table, WHITE_KING, k, Position(px, py))[t];
            if (type == KING) {
              // The same on all squares, so in valueOf it never beats the defence entry of a king
              // on its own square, which is 12800 plus the rank bonus.
              e = 12800;
              continue;
            }
            const int dx = std::abs(kx - px), d = py - ky;
            // A weight of 120 means the plain value. One rank in front of the king on its file
            // reads row 8, weight 170, so a type worth 600 gets 600 * 170 / 120 = 850.
            const int weight = attackWeights[9 - d][dx] + (lanceOrKnight(type) ? 1 : 0);
            const int l = even(static_cast<long long>(w(type)) * weight / 120);
            if (!isMajor(type)) {
              e = l;
              if ((type == PAWN && py >= 5) || (type == KNIGHT && py >= 6)) e = scaled(e, 0.95);
              continue;
            }
            const bool rookLike = unpromote(type) == ROOK;
            // A rook kind is near within one rank of the king, a bishop kind within one step of
            // either diagonal through it. With the king on (5, 5) and a bishop on (8, 3) the
            // differences are -3 and 2, their sum is -1, and the bishop counts as near.
            const bool near = rookLike ? std::abs(py - ky) <= 1
                                       : (std::abs((kx - px) + (ky - py)) <= 1 || std::abs((kx - px) - (ky - py)) <= 1);
            if (near) {
              e = std::max(w(type), l);
              if (py == ky) e = scaled(e, 0.98);
            } else {
              // Away from those lines distance no longer matters: 90 / 120 leaves three quarters
              // of the plain value.
              e = even(static_cast<long long>(90) * w(type) / 120);
            }
          }
      }
      // Corrections for this king.
      for (int x = 1; x <= 9; ++x) cell(table, WHITE_KING, k, Position(x, 2))[LANCE] = cell(table, WHITE_KING, k, Position(x, 2))[PAWN];
      if (ky <= 7) {
        int32_t& e = cell(table, WHITE_KING, k, Position(kx, ky + 2))[PAWN];
        e = scaledExact(e, 5, 4);
      }
      for (int x = 1; x <= 9; ++x) {
        int32_t* c = cell(table, WHITE_KING, k, Position(x, 1));
        // On rank 1 gold and promoted silver drop to half, or to a quarter on the two outer files
        // of either side. The plain silver is not reduced here; zeroFarCorners may still wipe it.
        const bool centre = x >= 3 && x <= 7;
        for (Ptype t : {GOLD, PSILVER}) c[t] = centre ? scaledExact(c[t], 1, 2) : scaledExact(c[t], 1, 4);
        for (Ptype t : {PPAWN, PLANCE, PKNIGHT}) c[t] = scaledExact(c[t], 1, 2);
      }
      // This comes on top of the pawn correction above: on the king's own file a pawn entry of 128
      // goes to 160 and then to 200.
      if (ky == 1)
        for (int x = 1; x <= 9; ++x) {
          int32_t* c = cell(table, WHITE_KING, k, Position(x, 3));
          for (int t = PPAWN; t <= ROOK; ++t)
            if (t != PROOK && t != KING && t != ROOK) c[t] = scaledExact(c[t], 5, 4);
        }
      // The file range is clamped to 2 to 8, so edge pawns are left out: a king on file 1 raises
      // just the pawn on file 2.
      if (ky <= 2)
        for (int x = std::max(2, kx - 1); x <= std::min(8, kx + 1); ++x) {
          int32_t& e = cell(table, WHITE_KING, k, Position(x, 4))[PAWN];
          e = scaledExact(e, 5, 4);
        }
      if (kx == 1 || kx == 9) {
        const int file = kx == 1 ? 2 : 8;
        for (int y = ky; y <= std::min(9, ky + 2); ++y) {
          int32_t* c = cell(table, WHITE_KING, k, Position(file, y));
          for (int t = PPAWN; t <= ROOK; ++t)
            if (t != KING) c[t] = scaledExact(c[t], 5, 4);
        }
      }
      zeroFarCorners(table, WHITE_KING, k);
    }
  // These have to follow the loop, which assigns the base values and would overwrite them.
  scaleGoldLike(table, WHITE, Position(1, 1), Position(3, 2));
  scaleGoldLike(table, WHITE, Position(1, 2), Position(3, 3));
  scaleGoldLike(table, WHITE, Position(9, 1), Position(7, 2));
  scaleGoldLike(table, WHITE, Position(9, 2), Position(7, 3));
  // The 5 percent compounds with scaleGoldLike: with the king on (1, 1), a gold entry of 400 on
  // (3, 2) becomes 500 and then 524.
  for (const Position k : {Position(1, 1), Position(9, 1)}) {
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) {
        int32_t* c = cell(table, WHITE_KING, k, Position(x, y));
        for (Ptype t : {GOLD, SILVER, PPAWN, PLANCE, PKNIGHT, PSILVER}) c[t] = scaled(c[t], 1.05);
        for (Ptype t : {BISHOP, PBISHOP}) c[t] = scaled(c[t], 0.95);
      }
    int32_t& bishop = cell(table, WHITE_KING, k, Position::STAND())[BISHOP];
    bishop = scaled(bishop, 0.95);
  }
  mirror(table, WHITE_KING, BLACK_KING);
}

void EndgameEval::setUpDefenseTable(Table& table) {
  clear(table);
  for (int kx = 1; kx <= 9; ++kx)
    for (int ky = 1; ky <= 9; ++ky) {
      const Position k(kx, ky);
      for (int t = PPAWN; t <= ROOK; ++t) {
        const Ptype type = static_cast<Ptype>(t);
        cell(table, BLACK_KING, k, Position::STAND())[t] = handEntry(type);
        for (int px = 1; px <= 9; ++px)
          for (int py = 1; py <= 9; ++py) {
            int32_t& e = cell(table, BLACK_KING, k, Position(px, py))[t];
            if (type == KING) {
              e = (px == kx && py == ky) ? 12800 + kingRankBonus[ky] : 0;
              continue;
            }
            if (type == ROOK || type == PROOK || type == BISHOP) {
              // These three types ignore the distance to the king and depend mainly on its rank.
              // The promoted bishop is not among them and goes through the weights below.
              const int factor =
                  ky <= 3 ? 101 : (ky == 4 ? 100 : ((type != BISHOP && py == 8 && ky >= 8) ? 95 : 90));
              e = even(static_cast<long long>(factor) * w(type) / 120);
              continue;
            }
            const int dx = std::abs(kx - px), d = ky - py;
            int r = 9 - d;
            // A pawn swaps the rows of the first two squares in front of the king: directly ahead
            // it reads row 7 (131 on the king's file), two ahead row 8 (137).
            if (type == PAWN && d == 1) r = 7;
            if (type == PAWN && d == 2) r = 8;
            int f = defenseWeights[r][dx] - (lanceOrKnight(type) ? 1 : 0);
            // True for a piece on one of the two outer files that stands nearer to that edge than
            // the king. Its weight is capped at 100, except for an edge pawn in front of the
            // king's rank.
            const bool beyond = (px <= 2 && px < kx) || (px >= 8 && px > kx);
            bool compress;
            if (beyond)
              compress = type == PAWN && (px == 1 || px == 9) && d > 0;
            else if (type == LANCE)
              compress = false;
            else if (type == KNIGHT)
              compress = (px == 2 || px == 8) && (py == 1 || py == 9);
            else
              compress = true;
            // The part above 100 is cut to a third or dropped. The largest weight, 142, becomes
            // 100 + 42 / 3 = 114, and weights up to 100 pass unchanged.
            f = compress ? (f > 100 ? 100 + (f - 100) / 3 : f) : std::min(f, 100);
            e = even(static_cast<long long>(f) * w(type) / 120);
            const bool sameFile = px == kx;
            const bool towardCentre = ((kx == 1 || kx == 2) && px == kx + 1) || ((kx == 8 || kx == 9) && px == kx - 1);
            // Flat bonus for the square right in front of the king and, with the king on the two
            // outer files, the inner diagonal one. King on (9, 9): 600 for (9, 8) and for (8, 8).
            // King on (8, 8): 400 for (8, 7) but 200 for (7, 7).
            if (py == ky - 1 && (sameFile || towardCentre)) {
              if (ky == 9)
                e += (kx == 1 || kx == 9) ? 600 : 400;
              else
                e += (towardCentre && ky == 8 && (kx == 2 || kx == 8)) ? 200 : 400;
            }
          }
      }
      for (int x = 1; x <= 9; ++x) {
        cell(table, BLACK_KING, k, Position(x, 2))[LANCE] = cell(table, BLACK_KING, k, Position(x, 2))[PAWN];
        int32_t* c = cell(table, BLACK_KING, k, Position(x, 1));
        for (Ptype t : {GOLD, SILVER, PSILVER}) c[t] = scaledExact(c[t], 1, 2);
      }
      zeroFarCorners(table, BLACK_KING, k);
    }
  for (const Position k : {Position(1, 1), Position(9, 1)}) {
    int32_t& bishop = cell(table, BLACK_KING, k, Position::STAND())[BISHOP];
    bishop = scaled(bishop, 0.95);
  }
  mirror(table, BLACK_KING, WHITE_KING);
}

// WHITE's entries are mirrored negatives, so its better choice is the smaller one. With attack 850
// and defence 560 a BLACK piece scores 850, and the mirrored WHITE piece scores -850.
int EndgameEval::valueOf(Position blackKing, Position whiteKing, PtypeO o, Position square) {
  const Ptype t = getPtype(o);
  // Square 0 of a king is never filled: a missing king counts 0.
  if (getOwner(o) == BLACK) {
    const int a = attackTable[whiteKing.index()][1][square.index()][t];
    const int d = defenseTable[blackKing.index()][0][square.index()][t];
    return std::max(a, d);
  }
  const int a = attackTable[blackKing.index()][0][square.index()][t];
  const int d = defenseTable[whiteKing.index()][1][square.index()][t];
  return std::min(a, d);
}

namespace {
// The PtypeO a piece counts as: its own on the board, the unpromoted one of
// its holder in hand.
PtypeO countedPtypeO(Piece p) { return p.isOnBoard() ? p.ptypeO() : newPtypeO(p.owner(), unpromote(p.ptype())); }
}  // namespace

// Sums the pieces in use as if a king move had been played, without touching the state:
// movedNumber is looked up on movedTo, and capturedNumber counts unpromoted in the mover's hand. A
// value of -1 matches no piece and switches that part off. The moved piece keeps its type, which
// fits kings because they do not promote.
void EndgameEval::sums(int out[2], const state::SimpleState& state, Position blackKing, Position whiteKing,
                       int movedNumber, Position movedTo, int capturedNumber) {
  out[0] = out[1] = 0;
  const Player mover = movedNumber >= 0 ? state.pieceOf(movedNumber).owner() : BLACK;
  for (PieceMask used = state.usedMask(); used.any();) {
    const int n = used.takeOneBit();
    const Piece p = state.pieceOf(n);
    Position square = p.square();
    PtypeO o = countedPtypeO(p);
    if (n == movedNumber) square = movedTo;
    if (n == capturedNumber) {
      square = Position::STAND();
      o = newPtypeO(mover, unpromote(p.ptype()));
    }
    out[playerToIndex(getOwner(o))] += valueOf(blackKing, whiteKing, o, square);
  }
}

EndgameEval::EndgameEval(const state::NumEffectState& state) {
  sums(values, state, state.kingSquare(BLACK), state.kingSquare(WHITE), -1, Position(), -1);
}

// The stored sums must belong to the position just before the move, since all but king moves add
// differences to them.
void EndgameEval::update(const state::NumEffectState& after, Move move) {
  if (move.isPass()) return;
  if (move.ptype() == KING) {
    sums(values, after, after.kingSquare(BLACK), after.kingSquare(WHITE), -1, Position(), -1);
    return;
  }
  const Player m = move.player();
  const Position bk = after.kingSquare(BLACK), wk = after.kingSquare(WHITE);
  const Position to = move.to();
  int& mine = values[playerToIndex(m)];
  if (move.isDrop()) {
    const PtypeO o = newPtypeO(m, move.ptype());
    mine += valueOf(bk, wk, o, to) - valueOf(bk, wk, o, Position::STAND());
    return;
  }
  // No king has moved here, so king squares read from the later state also fit the old entry being
  // taken out. A promotion is covered by pairing the new type with the new square and the old type
  // with the old one.
  mine += valueOf(bk, wk, move.ptypeO(), to) - valueOf(bk, wk, move.oldPtypeO(), move.from());
  if (move.isCapture()) {
    mine += valueOf(bk, wk, newPtypeO(m, unpromote(move.capturePtype())), Position::STAND());
    values[playerToIndex(alt(m))] -= valueOf(bk, wk, move.capturePtypeO(), to);
  }
}

// Takes the same differences as update, but from the position before the move and on the total
// alone; the stored sums stay as they are.
int EndgameEval::valueAfterMove(const state::NumEffectState& state, Move move) const {
  if (move.isPass()) return value();
  const Position bk = state.kingSquare(BLACK), wk = state.kingSquare(WHITE);
  const Position to = move.to();
  const Player m = move.player();
  if (move.isDrop()) {
    const PtypeO o = newPtypeO(m, move.ptype());
    return value() + valueOf(bk, wk, o, to) - valueOf(bk, wk, o, Position::STAND());
  }
  if (move.ptype() == KING) {
    int out[2];
    const Piece target = state.pieceAt(to);
    if (target.isPiece())
      valuesAfterKingCapture(out, state, move.from(), to, target);
    else
      valuesAfterKingMove(out, state, move.from(), to);
    return out[0] + out[1];
  }
  int total = value() + valueOf(bk, wk, move.ptypeO(), to) - valueOf(bk, wk, move.oldPtypeO(), move.from());
  if (move.isCapture())
    total += valueOf(bk, wk, newPtypeO(m, unpromote(move.capturePtype())), Position::STAND()) -
             valueOf(bk, wk, move.capturePtypeO(), to);
  return total;
}

// Puts one king on its new square for all lookups. The king's number is passed as well, because
// the defence table holds a king's value just on that king's own square.
void EndgameEval::valuesAfterKingMove(int out[2], const state::NumEffectState& state, Position from, Position to) {
  const Piece king = state.pieceAt(from);
  const Position bk = king.owner() == BLACK ? to : state.kingSquare(BLACK);
  const Position wk = king.owner() == WHITE ? to : state.kingSquare(WHITE);
  sums(out, state, bk, wk, king.number(), to, -1);
}

void EndgameEval::valuesAfterKingCapture(int out[2], const state::NumEffectState& state, Position from, Position to,
                                         Piece captured) {
  const Piece king = state.pieceAt(from);
  const Position bk = king.owner() == BLACK ? to : state.kingSquare(BLACK);
  const Position wk = king.owner() == WHITE ? to : state.kingSquare(WHITE);
  sums(out, state, bk, wk, king.number(), to, captured.number());
}

// Uses the same lookup as sums, so the entries add up to value() of an EndgameEval built from this
// position.
void EndgameEval::valuesBySquare(const state::SimpleState& state, int out[40]) {
  for (int n = 0; n < 40; ++n) out[n] = 0;
  const Position bk = state.kingSquare(BLACK), wk = state.kingSquare(WHITE);
  for (PieceMask used = state.usedMask(); used.any();) {
    const int n = used.takeOneBit();
    const Piece p = state.pieceOf(n);
    out[n] = valueOf(bk, wk, countedPtypeO(p), p.square());
  }
}

}  // namespace kiv::eval

KIV_STARTUP_STEP(ENDGAME_ATTACK_TABLE,
                 [] { kiv::eval::EndgameEval::setUpAttackTable(kiv::eval::EndgameEval::attackTable); });
KIV_STARTUP_STEP(ENDGAME_DEFENSE_TABLE,
                 [] { kiv::eval::EndgameEval::setUpDefenseTable(kiv::eval::EndgameEval::defenseTable); });
