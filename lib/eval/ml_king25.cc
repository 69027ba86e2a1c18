/*
 * Scores the surroundings of both kings: effects, pieces and free squares in the 5 by 5 area, plus
 * the open lines running from the king. The setUp functions copy weights into tables shared by the
 * whole file, and some fold earlier tables into later ones, so those must be loaded in order
 * before any eval. King25Effect::countEffectAndPieces gathers the area's counts and masks into a
 * King25Info, which updateInfo refills after a move only where needed. The pair and piece terms
 * then turn these records into table indices, while the per-square and mobility terms read the
 * position directly. Squares are taken in the king owner's frame, so one set of tables serves both
 * players.
 */
#include "eval/ml_king25.h"

#include <algorithm>
#include <array>

#include "state/num_effect_state.h"

namespace kiv::eval::ml {

namespace {

// The king of P in its owner's frame: file X, rank R, folded file K (0-4)
// and rank index Y (0-8).
struct KingFrame {
  int X, R, K, Y;
  KingFrame(const state::NumEffectState& state, Player p) {
    const Position k = state.kingSquare(p).forBlack(p);
    X = k.x();
    R = k.y();
    // Files 1 and 9 both give 0, files 4 and 6 both give 3, and the centre file 5 gives 4. Tables
    // indexed by K must therefore mirror their file order for kings with X of 6 or more.
    K = X <= 5 ? X - 1 : 9 - X;
    Y = R - 1;
  }
};

// At most 2 + 2 + 4 + 4 = 12, so the result has 13 possible values. The hand index in
// King25Effect::eval relies on that bound.
int strongHand(const state::NumEffectState& s, Player p) {
  return s.countPiecesOnStand(p, ROOK) + s.countPiecesOnStand(p, BISHOP) + s.countPiecesOnStand(p, GOLD) +
         s.countPiecesOnStand(p, SILVER);
}

// ------------------------------------------------------ count tables
int attackTable[2176], attackYTable[19584];
// 2176 is 17 piece counts (0-16) times 128 effect counts (0-127); the Y tables hold nine such
// blocks, one per king rank.
StageValues defenseTable[2176], defenseYTable[19584];
// 14144 is 17 piece counts times 64 effect counts times 13 hand counts.
StageValues handTable[14144], handYTable[127296];
// 289 is 17 supported attacker counts times 17 attacker counts.
StageValues supportTable[289], supportYTable[2601];

// ------------------------------------------------------- each square
StageValues eachBase[360], eachByFile[3000], eachByRank[3240], eachFinal[27000];

// 3 * b of the effect counts own + 16 * opp, each below 16.
constexpr std::array<int, 256> makeEffectClass() {
  std::array<int, 256> t{};
  for (int own = 0; own < 16; ++own)
    for (int opp = 0; opp < 16; ++opp) {
      // Without an opposing effect the class is the own count capped at 2 (0-2); otherwise it is
      // the difference moved to 3-7. One own against three opposing effects gives 5 - 2 = 3,
      // stored as 9 at index 1 + 48 = 49. The factor 3 leaves room for the occupant code 0-2 that
      // eachCell adds.
      const int b = opp == 0 ? std::min(own, 2) : 5 + std::clamp(own - opp, -2, 2);
      t[own + 16 * opp] = 3 * b;
    }
  return t;
}
constexpr std::array<int, 256> effectClass = makeEffectClass();

// ------------------------------------------------------ king lines
StageValues kingMobilityTable[1485];
// Indexed by what the attacker holds in hand: 0 neither, 1 rook, 2 bishop, 3 both. This holds only
// once setUp3 has folded the tables.
StageValues kingLineTables[4][3240];

// ---------------------------------------------------- file pairs
StageValues filePairs[8192], filePairByFile[40960], filePairByRank[73728];
StageValues countPairs[4096], countByFile[20480], countByRank[36864];
// Indices of two area files, the larger first. The outer neighbours 1-0 and 4-3 are not among the
// pairs.
constexpr int FILE_PAIRS[8][2] = {{2, 0}, {3, 0}, {4, 0}, {2, 1}, {3, 1}, {4, 1}, {3, 2}, {4, 2}};

// ---------------------------------------------------- piece terms
StageValues pieceCount[100], pieceCountY[900], pieceEffect[2400], pieceEffectY[21600];
// Unpromoted pawns, knights and lances are the weak pieces.
constexpr uint64_t WEAK_KINDS = 0x3fffffull | (uint64_t(0xf) << 32);
constexpr uint64_t KNIGHTS = uint64_t(0xf) << 18;
// Silvers, golds, kings, bishops and rooks.
constexpr uint64_t STRONG_KINDS = (uint64_t(0x3ff) << 22) | (uint64_t(0xf) << 36);

// The p pieces on board except unpromoted pawns, knights and lances. Promoted ones stay in, and so
// does p's king.
PieceMask strongPieces(const state::NumEffectState& s, Player p) {
  return s.piecesOnBoardOf(p) & ~(PieceMask(WEAK_KINDS) & ~s.promotedPieceMask());
}
}  // namespace

// --------------------------------------------------------------- area counts
template <Player P>
void King25Effect::countEffectAndPieces(const state::NumEffectState& state, King25Info& out) {
  // Every field of `out` is rewritten, so a record from an earlier position can be passed in.
  constexpr Player A = alt(P);
  const Position k = state.kingSquare(P);
  uint64_t effects = 0;
  int attack = 0, defense = 0;
  for (int i = 0; i < 5; ++i) {
    // Index 0 is the file on the owner's right, two files from the king. WHITE walks the board the
    // other way, so equal shapes give equal masks for both players.
    const int x = P == BLACK ? k.x() - 2 + i : k.x() + 2 - i;
    // A file beyond the edge keeps these values: fully attacked and nothing free. A king on its
    // owner's file 2 has mask 31 at index 0.
    out.attackedMasks[i] = 31;
    out.freeMasks[i] = 0;
    if (x < 1 || x > 9) continue;
    int attacked = 0, free = 0;
    for (int r = 0; r < 5; ++r) {
      // Bit 0 is the rank two steps in front of the king and bit 4 two steps behind it.
      const int y = P == BLACK ? k.y() - 2 + r : k.y() + 2 - r;
      if (y < 1 || y > 9) {
        attacked |= 1 << r;
        continue;
      }
      const Position sq(x, y);
      const EffectSet e = state.effectSetAt(sq);
      effects |= e.value();
      const int a = e.countEffect<A>();
      attack += a;
      defense += e.countEffect<P>();
      // Free means the attacker has no effect there and the square is empty or holds an attacker's
      // piece. A square with the owner's own piece and no attacking effect sets neither bit.
      const Piece piece = state.pieceAt(sq);
      if (a) attacked |= 1 << r;
      else if (piece.isEmpty() || piece.isOwnerOf(A)) free |= 1 << r;
    }
    out.attackedMasks[i] = attacked;
    out.freeMasks[i] = free;
  }
  // Holds pieces of both players, including distant ones whose effect reaches into the area, so
  // readers must mask by owner.
  out.effectPieces = PieceMask(effects);
  // The caps keep the table indices in range: effect counts share a stride of 128, and piece
  // counts have 17 places.
  out.attackEffect = std::min(attack, 127);
  out.defenseEffect = std::min(defense, 127);
  out.attackPieces = std::min(16, (out.effectPieces & state.piecesOnBoardOf(A)).countBit());
  out.defensePieces = std::min(16, (out.effectPieces & state.piecesOnBoardOf(P)).countBit());
  out.supportedAttackers = out.effectPieces & state.piecesOnBoardOf(A) & state.effectedMaskOf(A);
  out.supportedAttackPieces = std::min(16, out.supportedAttackers.countBit());
}

BoardMask changedSquares(const state::NumEffectState& state, Move moved) {
  BoardMask changed = state.changedEffectsOf(BLACK);
  changed.merge(state.changedEffectsOf(WHITE));
  // A square's occupant can change while its effects do not, so both ends of the move are added
  // explicitly. A drop has no origin.
  if (!moved.isDrop()) changed.set(moved.from());
  changed.set(moved.to());
  return changed;
}

void King25Effect::updateInfo(const state::NumEffectState& state, const BoardMask& changed, King25Info info[2],
                              bool refreshed[2]) {
  for (Player p : {BLACK, WHITE}) {
    const int i = playerToIndex(p);
    King25Info& r = info[i];
    // A king that moved is caught by the first test, since its destination lies in its own new
    // area. The second test is for attackers standing outside the area, which can gain or lose
    // support without any area square changing. An extra refill costs only time, because the fill
    // depends on the position alone.
    refreshed[i] = changed.intersects(boardMaskTable5x5().mask(state.kingSquare(p))) ||
                   !((r.effectPieces & state.effectedMaskOf(alt(p))) == r.supportedAttackers);
    if (!refreshed[i]) continue;
    if (p == BLACK) countEffectAndPieces<BLACK>(state, r);
    else countEffectAndPieces<WHITE>(state, r);
  }
}

template void King25Effect::countEffectAndPieces<BLACK>(const state::NumEffectState&, King25Info&);
template void King25Effect::countEffectAndPieces<WHITE>(const state::NumEffectState&, King25Info&);

// -------------------------------------------------------------- count tables
void King25Effect::setUp(const Weights& w) {
  assert(w.dimension() == 2176);
  for (int i = 0; i < 2176; ++i) attackTable[i] = w.value(i);
}
void King25Effect::setUpY(const Weights& w) {
  assert(w.dimension() == 19584);
  for (int i = 0; i < 19584; ++i) attackYTable[i] = w.value(i);
}
// Fills one stage per call, so it has to be called for each stage before the defence values are
// complete.
void King25Effect::setUpDefense(const Weights& w, int stage) { setStageLane(defenseTable, 2176, w, stage); }
void King25Effect::setUpDefenseY(const Weights& w, int stage) { setStageLane(defenseYTable, 19584, w, stage); }
void King25Effect::setUp2(const Weights& w) { setAllStages(handTable, 14144, w); }
void King25Effect::setUp2Y(const Weights& w) { setAllStages(handYTable, 127296, w); }
void King25Effect::setUp3(const Weights& w) { setAllStages(supportTable, 289, w); }
void King25Effect::setUp3Y(const Weights& w) { setAllStages(supportYTable, 2601, w); }

King25Effect::Value King25Effect::eval(const state::NumEffectState& state, const King25Info& black,
                                       const King25Info& white) {
  Value v;
  for (Player p : {BLACK, WHITE}) {
    const King25Info& r = p == BLACK ? black : white;
    const int Y = KingFrame(state, p).Y;
    // With 3 attacking pieces and 5 effects this is 3 * 128 + 5 = 389.
    const int attack = r.attackPieces * 128 + r.attackEffect;
    const int defense = r.defensePieces * 128 + r.defenseEffect;
    // Effects are capped again, at 63, because this table gives only 64 places per piece count.
    // With 3 pieces, 5 effects and 2 strong pieces in hand the index is 13 * 197 + 2 = 2563.
    const int hand = 13 * (r.attackPieces * 64 + std::min(r.attackEffect, 63)) + strongHand(state, alt(p));
    const int support = r.supportedAttackPieces * 17 + r.attackPieces;
    // Attack tables count for the attacker, the defence tables for the owner.
    const int integer = attackTable[attack] + attackYTable[Y * 2176 + attack];
    // Here the rank is the fastest index, whereas the attack and defence Y tables use it as the
    // block number. The layouts must not be mixed.
    const StageValues attacking =
        handTable[hand] + handYTable[hand * 9 + Y] + supportTable[support] + supportYTable[support * 9 + Y];
    const StageValues defending = defenseTable[defense] + defenseYTable[Y * 2176 + defense];
    // An attack on BLACK's king lowers the score and one on WHITE's king raises it, so the result
    // is from BLACK's point of view.
    v.integer += p == BLACK ? -integer : integer;
    v.stages += signedFor(p, defending - attacking);
  }
  return v;
}

// --------------------------------------------------------------- each square
template <int Stage>
void King25EffectEach::setUp(const Weights& w) {
  // Only stores the base weights; they reach the score when setUp2 folds them in, so the three
  // stages must be loaded before that.
  setStageLane(eachBase, 360, w, Stage);
}
template void King25EffectEach::setUp<0>(const Weights&);
template void King25EffectEach::setUp<1>(const Weights&);
template void King25EffectEach::setUp<2>(const Weights&);

void King25EffectEach::setUp2(const Weights& w) {
  // Two weight groups in one vector: 3 * 3000 by-file weights, then 3 * 3240 by-rank weights
  // starting at 9000.
  assert(w.dimension() == 18720);
  for (int s = 0; s < 3; ++s)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 8; ++b) {
        for (int c = 0; c < 5; ++c)
          for (int e = 0; e < 5; ++e)
            for (int K = 0; K < 5; ++K)
              eachByFile[K * 600 + (c * 5 + e) * 24 + b * 3 + a][s] =
                  w.value(s * 3000 + a * 1000 + b * 125 + c * 25 + e * 5 + K);
        // r merges the left and right sides of the area: 3 file distances times 5 rank offsets
        // give 15 values.
        for (int r = 0; r < 15; ++r)
          for (int Y = 0; Y < 9; ++Y)
            eachByRank[Y * 360 + r * 24 + b * 3 + a][s] =
                w.value(9000 + s * 3240 + a * 1080 + b * 135 + r * 9 + Y) + eachBase[a * 120 + b * 15 + r][s];
      }
}

void King25EffectEach::setUp3(const Weights& w) {
  // Must run after setUp2, whose by-file and by-rank tables are added in here. Afterwards one
  // lookup per square gives the sum of all the terms.
  assert(w.dimension() == 81000);
  for (int s = 0; s < 3; ++s)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 8; ++b)
        for (int c = 0; c < 5; ++c)
          for (int e = 0; e < 5; ++e)
            for (int Y = 0; Y < 9; ++Y)
              for (int K = 0; K < 5; ++K) {
                // Files 0 and 4 are both two away from the king, so with e = 3 both give 2 * 5 + 3
                // = 13.
                const int r = std::abs(c - 2) * 5 + e;
                const int cell = (c * 5 + e) * 24 + b * 3 + a;
                eachFinal[Y * 3000 + K * 600 + cell][s] =
                    eachByFile[K * 600 + cell][s] + eachByRank[Y * 360 + r * 24 + b * 3 + a][s] +
                    w.value(s * 27000 + a * 9000 + b * 1125 + c * 225 + e * 45 + Y * 5 + K);
              }
}

namespace {
// The entry of square (x, y) of the area of P's king on k.
template <Player P>
int eachCell(const state::NumEffectState& state, const KingFrame& f, Position k, int x, int y) {
  const Position sq(x, y);
  const Piece piece = state.pieceAt(sq);
  const int a = piece.isEmpty() ? 0 : piece.owner() == P ? 1 : 2;
  const EffectSet es = state.effectSetAt(sq);
  const int own = es.countEffect<P>(), opp = es.countEffect<alt(P)>();
  assert(own < 16 && opp < 16);
  // Offsets in the owner's frame: dx towards the king's left, dy backwards.
  const int dx = P == BLACK ? x - k.x() : k.x() - x;
  const int dy = P == BLACK ? y - k.y() : k.y() - y;
  // c is 0 on the side towards the centre and 4 on the side of the near edge. For a king on file 2
  // the square on file 4 has dx = 2 and c = 0; for a king on file 8 the square on file 6 has dx =
  // -2 and also c = 0.
  const int c = f.X <= 5 ? 2 - dx : 2 + dx;
  // Always below 600, the size of one king placement's block in eachFinal, so it fits the uint16_t
  // of Cells.
  return (c * 5 + dy + 2) * 24 + effectClass[own + 16 * opp] + a;
}

// Uses plain board coordinates, not the owner's frame: it only has to name the same square again
// while the king stays on k.
int cellSlot(Position k, int x, int y) { return (x - k.x() + 2) * 5 + (y - k.y() + 2); }

template <Player P>
StageValues eachValue(const state::NumEffectState& state, King25EffectEach::Cells& cells) {
  const KingFrame f(state, P);
  const Position k = state.kingSquare(P);
  const StageValues* table = eachFinal + f.Y * 3000 + f.K * 600;
  cells.king = k;
  StageValues sum;
  // The area is clipped to the board. Slots of squares outside it stay unwritten and have no entry
  // in the sum.
  for (int x = std::max(1, k.x() - 2); x <= std::min(9, k.x() + 2); ++x)
    for (int y = std::max(1, k.y() - 2); y <= std::min(9, k.y() + 2); ++y) {
      const int cell = eachCell<P>(state, f, k, x, y);
      cells.cells[cellSlot(k, x, y)] = static_cast<uint16_t>(cell);
      sum += table[cell];
    }
  return sum;
}

// The value of P's king area after a move that changed `changed`, from
// the value before it.
template <Player P>
StageValues eachUpdate(const state::NumEffectState& state, const BoardMask& changed, const StageValues& value,
                       King25EffectEach::Cells& cells) {
  const Position k = state.kingSquare(P);
  // A king move shifts the area and can select another table block, so nothing cached applies and
  // the sum is rebuilt.
  if (k != cells.king) return eachValue<P>(state, cells);
  const KingFrame f(state, P);
  const StageValues* table = eachFinal + f.Y * 3000 + f.K * 600;
  // `value` and `cells` must describe the same earlier position. The table block is unchanged
  // because the king has not moved, so replacing single entries gives exactly what eachValue
  // would.
  StageValues sum = value;
  (changed & boardMaskTable5x5().mask(k)).forEachSquare([&](Position sq) {
    const int cell = eachCell<P>(state, f, k, sq.x(), sq.y());
    uint16_t& old = cells.cells[cellSlot(k, sq.x(), sq.y())];
    if (cell == old) return;
    sum += table[cell] - table[old];
    old = static_cast<uint16_t>(cell);
  });
  return sum;
}
}  // namespace

void King25EffectEach::eval(const state::NumEffectState& state, StageValues out[2], Cells cells[2]) {
  out[0] = eachValue<BLACK>(state, cells[0]);
  out[1] = -eachValue<WHITE>(state, cells[1]);
}

void King25EffectEach::eval(const state::NumEffectState& state, StageValues out[2]) {
  Cells cells[2];
  eval(state, out, cells);
}

void King25EffectEach::evalWithUpdate(const state::NumEffectState& state, const BoardMask& changed,
                                      StageValues out[2], Cells cells[2]) {
  out[0] = eachUpdate<BLACK>(state, changed, out[0], cells[0]);
  // out[1] is stored negated, so the sign is removed before the update and put back after it.
  out[1] = -eachUpdate<WHITE>(state, changed, -out[1], cells[1]);
}

// ------------------------------------------------------------ king mobility
void KingMobility::setUp(const Weights& w) {
  // The weights are indexed by steps including the closing square of each of the 8 lines, hence m
  // + 8. The empty squares alone sum to at most 32, reached by a king in the centre of an empty
  // board (8 + 8 + 16).
  assert(w.dimension() == 8775);
  for (int s = 0; s < 3; ++s)
    for (int K = 0; K < 5; ++K)
      for (int Y = 0; Y < 9; ++Y)
        for (int m = 0; m <= 32; ++m)
          kingMobilityTable[(K * 9 + Y) * 33 + m][s] = w.value(s * 2925 + 45 * (m + 8) + 5 * Y + K);
}

namespace {
// Empty squares from p's king along slot d (owner's frame, down-right first).
void kingReach(const state::NumEffectState& state, Player p, int reach[8]) {
  const Position k = state.kingSquare(p);
  for (int d = 0; d < 8; ++d) {
    // Reversing the slots for WHITE turns the directions by half a circle, so d means the same
    // direction to both owners.
    const Position end = state.kingLineEnd(p, p == BLACK ? d : 7 - d);
    // The larger coordinate difference is the distance on straight and diagonal lines alike. A
    // line end 4 squares away leaves 3 empty squares, and an adjacent one leaves 0.
    reach[d] = std::max(std::abs(end.x() - k.x()), std::abs(end.y() - k.y())) - 1;
  }
}

// Reorders the weights so that a king's rank and file select one block of 72 entries, with 9 reach
// values for each of the 8 directions.
void lineTableSetUp(StageValues* table, const Weights& w) {
  assert(w.dimension() == 9720);
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 9; ++k)
      for (int d = 0; d < 8; ++d)
        for (int Y = 0; Y < 9; ++Y)
          for (int K = 0; K < 5; ++K)
            table[648 * K + 72 * Y + 9 * d + k][s] = w.value(s * 3240 + 360 * k + 45 * d + 5 * Y + K);
}
}  // namespace

StageValues KingMobility::eval(const state::NumEffectState& state) {
  StageValues v;
  for (Player p : {BLACK, WHITE}) {
    const KingFrame f(state, p);
    int reach[8];
    kingReach(state, p, reach);
    int m = 0;
    for (int r : reach) m += r;
    v += signedFor(p, kingMobilityTable[(f.K * 9 + f.Y) * 33 + m]);
  }
  return v;
}

void KingMobilityWithRookBishop::setUp(const Weights& w) { lineTableSetUp(kingLineTables[0], w); }
void KingMobilityWithRookBishop::setUp2(const Weights& w) { lineTableSetUp(kingLineTables[1], w); }
// Needs setUp and setUp2 first, and fresh tables from both if it is run again, since it adds the
// base table into the others in place.
void KingMobilityWithRookBishop::setUp3(const Weights& w) {
  lineTableSetUp(kingLineTables[2], w);
  for (int e = 0; e < 3240; ++e) {
    // The combined table must be built before the next two lines change its inputs; otherwise the
    // base would be counted three times.
    kingLineTables[3][e] = kingLineTables[0][e] + kingLineTables[1][e] + kingLineTables[2][e];
    kingLineTables[1][e] += kingLineTables[0][e];
    kingLineTables[2][e] += kingLineTables[0][e];
  }
}

StageValues KingMobilityWithRookBishop::eval(const state::NumEffectState& state) {
  StageValues v;
  for (Player p : {BLACK, WHITE}) {
    const Player q = alt(p);
    // The opponent's hand decides, as it is the opponent who could drop a rook or bishop on the
    // king's open lines.
    const int t = (state.hasPieceOnStand(q, ROOK) ? 1 : 0) + (state.hasPieceOnStand(q, BISHOP) ? 2 : 0);
    const KingFrame f(state, p);
    int reach[8];
    kingReach(state, p, reach);
    const StageValues* table = kingLineTables[t] + 648 * f.K + 72 * f.Y;
    StageValues sum;
    for (int d = 0; d < 8; ++d) sum += table[9 * d + reach[d]];
    v += signedFor(p, sum);
  }
  return v;
}

// --------------------------------------------------------------- file pairs
void King25EffectFilePair::setUp(const Weights& w) { setAllStages(filePairs, 8192, w); }
void King25EffectFilePair::setUp2(const Weights& w) { setAllStages(filePairByFile, 40960, w); }
// Needs setUp first: eval never reads filePairs itself, only this folded copy.
void King25EffectFilePair::setUp3(const Weights& w) {
  setAllStages(filePairByRank, 73728, w);
  for (int e = 0; e < 8192; ++e)
    for (int Y = 0; Y < 9; ++Y) filePairByRank[e * 9 + Y] += filePairs[e];
}

template <Player P>
StageValues King25EffectFilePair::eval(const state::NumEffectState& state, const King25Info& info) {
  // The result carries no sign for the player, unlike the two-king eval functions here, so the
  // caller has to apply it.
  const KingFrame f(state, P);
  const int* m = info.attackedMasks;
  const bool mirror = f.X >= 6;
  StageValues sum;
  for (int k = 0; k < 8; ++k) {
    const int i = FILE_PAIRS[k][0], j = FILE_PAIRS[k][1];
    // Mirroring puts the file on the near edge's side at index 0, the opposite of c in eachCell.
    // For a king on file 8 the pair (3, 0) reads masks 1 and 4.
    const int mi = mirror ? m[4 - i] : m[i], mj = mirror ? m[4 - j] : m[j];
    sum += filePairByFile[(k * 1024 + mi * 32 + mj) * 5 + f.K];
    // Uses the masks unmirrored, because neither the rank nor the pair weights folded into this
    // table depend on the king's file.
    sum += filePairByRank[(k * 1024 + m[i] * 32 + m[j]) * 9 + f.Y];
  }
  return sum;
}
template StageValues King25EffectFilePair::eval<BLACK>(const state::NumEffectState&, const King25Info&);
template StageValues King25EffectFilePair::eval<WHITE>(const state::NumEffectState&, const King25Info&);

void King25EffectCountCombination::setUp(const Weights& w) { setAllStages(countPairs, 4096, w); }
void King25EffectCountCombination::setUp2(const Weights& w) { setAllStages(countByFile, 20480, w); }
// The three tables are kept apart and added when read, so their setUp calls may come in any order.
void King25EffectCountCombination::setUp3(const Weights& w) { setAllStages(countByRank, 36864, w); }

StageValues King25EffectCountCombination::eval(const state::NumEffectState& state, const King25Info& black,
                                               const King25Info& white) {
  StageValues v;
  for (Player p : {BLACK, WHITE}) {
    const KingFrame f(state, p);
    const int* m = (p == BLACK ? black : white).freeMasks;
    const bool mirror = f.X >= 6;
    StageValues sum;
    for (int s = 0; s < 4; ++s) {
      // Neighbouring files only: the four pairs 1-0, 2-1, 3-2 and 4-3, each as two 5-bit masks of
      // free squares.
      const int i = s + 1, j = s;
      const int mi = mirror ? m[4 - i] : m[i], mj = mirror ? m[4 - j] : m[j];
      sum += countPairs[s * 1024 + m[i] * 32 + m[j]] + countByFile[(s * 1024 + mi * 32 + mj) * 5 + f.K] +
             countByRank[(s * 1024 + m[i] * 32 + m[j]) * 9 + f.Y];
    }
    v += signedFor(p, sum);
  }
  return v;
}

// -------------------------------------------------------------- piece terms
void King25PieceCount::setUp(const Weights& w) { setAllStages(pieceCount, 100, w); }
void King25PieceCount::setUp2(const Weights& w) { setAllStages(pieceCountY, 900, w); }
void King25PieceEffect::setUp(const Weights& w) { setAllStages(pieceEffect, 2400, w); }
void King25PieceEffect::setUp2(const Weights& w) { setAllStages(pieceEffectY, 21600, w); }

StageValues King25PieceCount::eval(const state::NumEffectState& state, const King25Info& black,
                                   const King25Info& white) {
  StageValues v;
  for (Player p : {BLACK, WHITE}) {
    const Player a = alt(p);
    const PieceMask area = (p == BLACK ? black : white).effectPieces;
    // Strong pieces in hand count as if they already reached the area. Capping at 9 keeps both
    // counts in one decimal digit of the index: 2 defenders and 3 attackers give 23.
    const int att = std::min(9, (area & strongPieces(state, a)).countBit() + strongHand(state, a));
    const int def = std::min(9, (area & strongPieces(state, p)).countBit() + strongHand(state, p));
    const int index = 10 * def + att;
    // Counts up from the owner's back rank, so rank 9 gives 0. This runs opposite to KingFrame::Y.
    const int y = 9 - KingFrame(state, p).R;
    // The tables value the attacker's prospects: added for WHITE's king.
    v -= signedFor(p, pieceCount[index] + pieceCountY[9 * index + y]);
  }
  return v;
}

StageValues King25PieceEffect::eval(const state::NumEffectState& state, const King25Info& black,
                                    const King25Info& white) {
  StageValues v;
  for (Player p : {BLACK, WHITE}) {
    const Player a = alt(p);
    const PieceMask area = (p == BLACK ? black : white).effectPieces;
    const PieceMask strongInArea = area & strongPieces(state, a);
    const int N = std::min(9, strongInArea.countBit());
    const int H = std::min(9, strongHand(state, a));
    const int kin = (area & state.piecesOnBoardOf(a) & PieceMask(KNIGHTS) & ~state.promotedPieceMask()).any();
    const int khand = state.hasPieceOnStand(a, KNIGHT);
    // Chosen by piece number, so promoted pawns, knights and lances are not targets, while a king
    // under attack is.
    PieceMask targets = state.piecesOnBoardOf(p) & PieceMask(STRONG_KINDS) & state.effectedMaskOf(a);
    // Collected as a set, so a piece attacking several targets is counted once.
    PieceMask attackers;
    while (targets.any()) attackers |= state.effectSetAt(state.pieceOf(targets.takeOneBit()).square()).pieces();
    // The effect sets hold both players' pieces, so the defenders are dropped here. The next step
    // drops strong attackers that N has already counted.
    attackers &= state.piecesOnBoardOf(a);
    attackers &= ~strongInArea;
    const int T = attackers.countBit();
    // Mixed-radix index with 12 * 10 * 2 * 10 = 2400 values. T = 2, khand = 1, H = 3, kin = 0 and
    // N = 4 give ((5 * 10 + 3) * 2 + 0) * 10 + 4 = 1064.
    const int index = (((2 * std::min(T, 5) + khand) * 10 + H) * 2 + kin) * 10 + N;
    const int y = 9 - KingFrame(state, p).R;
    v -= signedFor(p, pieceEffect[index] + pieceEffectY[9 * index + y]);
  }
  return v;
}

}  // namespace kiv::eval::ml
