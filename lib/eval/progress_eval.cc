/*
 * Computes and incrementally maintains the static score of a shogi position. The constructor
 * derives the terms from a full state; update() then carries them through one move, adjusting the
 * counters from the move itself and reading board terms from the state after it. Both end in
 * computeProgressIndependent(), which relies on the counters, mobility sums, king safeties and
 * attack progress being current by then. value() mixes the stored terms on demand and caches the
 * result, while expect() estimates a move without changing the object. The static capture table
 * has to be filled through setUpValueTable() or setUp() before threats are measured with it.
 */
#include "eval/progress_eval.h"

#include <algorithm>
#include <cstdlib>

#include "core/board_mask.h"
#include "core/tables.h"
#include "eval/piece_pair_eval.h"
#include "core/piece_value_table.h"
#include "eval/threats.h"

namespace kiv::eval {

// Zero until setUpValueTable() runs, so captureValue() returns 0 for each kind before that.
int ProgressEval::scaledCaptureValue[PTYPEO_SIZE];

namespace {

// Has no lower bound: callers that can go below zero clamp first, as defenseLevel() does.
int cap15(int v) { return v > 15 ? 15 : v; }

// Directions 0-7 (UL, U, UR, L, R, DL, D, DR) in which a piece of a hand
// kind moves one step, in its owner's view; pawns and knights none.
uint8_t dropDirectionBits(Ptype t) {
  // Sliding pieces contribute only their adjacent step, because kingNeighbourSafety() asks about
  // drops on squares touching the king.
  switch (t) {
    case ROOK: return (1 << U) | (1 << L) | (1 << R) | (1 << D);
    case BISHOP: return (1 << UL) | (1 << UR) | (1 << DL) | (1 << DR);
    case GOLD: return (1 << UL) | (1 << U) | (1 << UR) | (1 << L) | (1 << R) | (1 << D);
    case SILVER: return (1 << UL) | (1 << U) | (1 << UR) | (1 << DL) | (1 << DR);
    case LANCE: return 1 << U;
    default: return 0;
  }
}

// Keeps counts rather than flags, so n = -1 can take back one piece without losing the others.
// With two golds and a silver in hand row[U] is 3; dropping a gold leaves 2 and the direction
// stays available.
void addDropDirections(int (&row)[8], Ptype t, int n) {
  const uint8_t bits = dropDirectionBits(t);
  for (int d = 0; d < 8; ++d)
    if ((bits >> d) & 1) row[d] += n;
}

// Hand and piece counters the minor-piece term reads.
struct MinorCounts {
  // Index 0 is BLACK and 1 is WHITE. pawnCount and goldCount cover pieces on the board and in
  // hand, promoted pawns included, while the hand counters cover the stand alone.
  int handPawns[2], handLances[2], handKnights[2], pawnCount[2], goldCount[2];
};

MinorCounts countMinors(const state::SimpleState& s) {
  MinorCounts c{};
  for (Player p : {BLACK, WHITE}) {
    const int i = playerToIndex(p);
    c.handPawns[i] = s.countPiecesOnStand(p, PAWN);
    c.handLances[i] = s.countPiecesOnStand(p, LANCE);
    c.handKnights[i] = s.countPiecesOnStand(p, KNIGHT);
  }
  // Piece numbers are fixed per kind: 0-17 are pawns and 26-29 golds. Numbers outside the used
  // mask are skipped, so positions with fewer than 40 pieces are counted correctly.
  for (int n = 0; n < 40; ++n) {
    if (!s.usedMask().test(n)) continue;
    const int owner = playerToIndex(s.pieceOf(n).owner());
    if (n < 18) ++c.pawnCount[owner];
    if (n >= 26 && n < 30) ++c.goldCount[owner];
  }
  return c;
}

// The four parts of the minor-piece term: pawns, lances, knights, golds.
void minorTerms(const int (&hp)[2], const int (&hl)[2], const int (&hk)[2], const int (&pc)[2], const int (&gc)[2],
                int m, int tB, int tW, int out[4]) {
  int pawn = 0;
  for (int i = 0; i < 2; ++i) {
    const int s = i == 0 ? -1 : 1;  // what hurts BLACK is negative
    const int h = hp[i];
    // Surplus pawns in hand count against their holder, and more steeply beyond eight. Ten pawns
    // cost 4 * 9 * m + 16 * 2 * m = 68 * m.
    if (h >= 2) {
      pawn += s * 4 * (h - 1) * m;
      if (h > 8) pawn += s * 16 * (h - 8) * m;
    } else if (h == 0 && pc[i] < pc[1 - i]) {
      // An empty hand costs a flat 64, not scaled by m, and only when the other side owns more
      // pawns in total.
      pawn += s * 64;
    }
  }
  int lance = 0, knight = 0;
  for (int i = 0; i < 2; ++i) {
    const int s = i == 0 ? -1 : 1;
    const int l = hl[i], k = hk[i];
    if (l >= 2) lance += s * 16 * (l - 1) * m;
    // The third lance adds a second penalty on top of the linear one. With three lances and m = 12
    // the sum is 16 * 2 * 12 + 128 * 12 / 24 = 448. The multiplication comes before the division
    // by 24 to limit truncation.
    if (l >= 3) lance += s * ((l - 2) * 128 * m / 24);
    if (k >= 2) knight += s * 16 * (k - 1) * m;
    if (k >= 3) knight += s * 16 * (k - 2) * m;
  }
  int gold = 0;
  // There are four golds, so at most one side can own three and the order of the two tests does
  // not matter. Three golds give 768 and four give 1536, times the threat level against the
  // opposing king.
  if (gc[0] >= 3)
    gold = (768 * gc[0] - 1536) * tW;
  else if (gc[1] >= 3)
    gold = -(768 * gc[1] - 1536) * tB;
  out[0] = pawn, out[1] = lance, out[2] = knight, out[3] = gold;
}

int threatLevel(const progress::KingAreaProgressWithBonus& p, int king) {
  // The result is the level against the king with index `king`, not the level of that player's own
  // attack. A stand part of 50 with a bonus of 30 gives 80 / 8 = 10.
  return cap15((p.standPart[king] + p.bonus[king]) / 8);
}
// Raw values below 72 give level 0 and those from 184 up give 15; for example 100 / 8 - 8 = 4. The
// lower clamp keeps a thin defence from going negative.
int defenseLevel(const progress::KingAreaDefense& d, int king) { return cap15(std::max(d[king] / 8 - 8, 0)); }

// ---------------------------------------------------------- mobility

// Squares piece `num` may move to along board direction d (BLACK's view).
int lineCount(const state::NumEffectState& s, int num, int d) {
  // Requires a piece that is on the board and slides along d; callers test onBoard() first and
  // pass only the sliding directions of the piece.
  const Piece p = s.pieceOf(num);
  const Offset step = blackOffset(static_cast<Direction>(d));
  const Position end = s.mobilityOf(num, d);
  int n = 0;
  // mobilityOf() marks the first square past the free run, so the loop counts the empty squares
  // strictly between the piece and that end.
  for (Position q = p.square() + step; q != end; q += step) ++n;
  // A blocker of the other side can be captured and adds one move; a blocker of the same side adds
  // none.
  if (s.pieceAt(end).isOwnerOf(alt(p.owner()))) ++n;
  return n;
}

// Tables are indexed by the number of reachable squares. A rook has at most 8 on its file and 8 on
// its rank, hence 9 entries; a bishop in the centre has at most 16, hence 17. A change to
// lineCount() must keep its totals within these sizes.
constexpr int ROOK_V[9] = {-61, -43, -22, -9, -2, 9, 12, 17, 17};
constexpr int ROOK_H[9] = {-72, -47, -18, 4, 10, 28, 21, 27, 27};
constexpr int PROOK_V[9] = {-45, -26, -17, -13, -1, 1, 10, 8, 8};
constexpr int PROOK_H[9] = {-35, -23, -16, -10, -4, 4, 11, 12, 12};
constexpr int BISHOP_M[17] = {-60, -30, -6, 2, 4, 8, 10, 12, 12, 13, 15, 17, 19, 21, 23, 25, 27};
constexpr int PBISHOP_M[17] = {-39, -30, -9, -6, -2, 2, 0, 5, 13, 15, 17, 19, 21, 23, 25, 27, 29};
constexpr int LANCE_M[9] = {-10, -7, 2, 6, 18, 25, 27, 24, 24};

// The used test comes first, so a number that is not in play is rejected before its piece is
// looked at.
bool onBoard(const state::NumEffectState& s, int n) { return s.usedMask().test(n) && s.pieceOf(n).isOnBoard(); }

// A piece numbered in [begin, end) of `owner` attacks `sq`.
bool attackedByNumbers(const state::NumEffectState& s, Position sq, Player owner, int begin, int end) {
  // The effect set holds attackers of both sides, so it is intersected with the owner's pieces
  // before the number range is tested.
  const PieceMask m = s.effectSetAt(sq).pieces() & s.piecesOnBoardOf(owner);
  for (int n = begin; n < end; ++n)
    if (m.test(n)) return true;
  return false;
}

// The rank seen from P: y for BLACK, 10 - y for WHITE.
int ownRank(Player p, Position sq) { return sq.yForBlack(p); }

}  // namespace

// Vertical and horizontal freedom are looked up separately and added. In the starting position a
// rook has no vertical moves and six horizontal ones, so it scores -61 + 21 = -40, and the two
// sides cancel out.
int ProgressEval::rookMobilityValue(const state::NumEffectState& s) {
  int sum = 0;
  for (int n = 38; n <= 39; ++n) {
    if (!onBoard(s, n)) continue;
    const Piece p = s.pieceOf(n);
    const int v = lineCount(s, n, U) + lineCount(s, n, D), h = lineCount(s, n, L) + lineCount(s, n, R);
    const int value = p.isPromoted() ? PROOK_V[v] + PROOK_H[h] : ROOK_V[v] + ROOK_H[h];
    sum += sign(p.owner()) * value;
  }
  return sum;
}

// All four diagonals are summed into one index. A bishop in the starting position is blocked on
// each diagonal and scores BISHOP_M[0] = -60. The extra single steps of a promoted bishop are not
// counted; its own table stands for it.
int ProgressEval::bishopMobilityValue(const state::NumEffectState& s) {
  int sum = 0;
  for (int n = 36; n <= 37; ++n) {
    if (!onBoard(s, n)) continue;
    const Piece p = s.pieceOf(n);
    const int c = lineCount(s, n, UL) + lineCount(s, n, UR) + lineCount(s, n, DL) + lineCount(s, n, DR);
    sum += sign(p.owner()) * (p.isPromoted() ? PBISHOP_M[c] : BISHOP_M[c]);
  }
  return sum;
}

int ProgressEval::lanceMobilityValue(const state::NumEffectState& s) {
  int sum = 0;
  for (int n = 32; n <= 35; ++n) {
    if (!onBoard(s, n)) continue;
    const Piece p = s.pieceOf(n);
    // A promoted lance moves like a gold and has no sliding line to measure.
    if (p.isPromoted()) continue;
    // lineCount() takes board directions, so forward has to be chosen by owner: U for BLACK and D
    // for WHITE.
    sum += sign(p.owner()) * LANCE_M[lineCount(s, n, p.owner() == BLACK ? U : D)];
  }
  return sum;
}

int ProgressEval::rooksInCampValue(const state::NumEffectState& s) {
  int scores[2] = {0, 0};
  for (int n = 38; n <= 39; ++n) {
    if (!onBoard(s, n)) continue;
    const Piece p = s.pieceOf(n);
    const Player o = p.owner();
    const Position king = s.kingSquare(alt(o));
    // A rook counts only if it stands in the enemy's three home ranks while the enemy king is
    // still there too.
    if (ownRank(o, p.square()) <= 3 && king.isOnBoard() && ownRank(o, king) <= 3) ++scores[playerToIndex(o)];
  }
  // Nothing is given for one rook. A score of 2 needs both rooks on one side, so the two bonuses
  // exclude each other.
  return scores[0] == 2 ? 10240 : (scores[1] == 2 ? -10240 : 0);
}

int ProgressEval::silverRetreatValue(const state::NumEffectState& s) {
  int sum = 0;
  for (int n = 22; n <= 25; ++n) {
    if (!onBoard(s, n)) continue;
    const Piece p = s.pieceOf(n);
    // Only unpromoted silvers on the three middle ranks are judged, and this band is the same for
    // both players.
    if (p.isPromoted() || p.square().y() < 4 || p.square().y() > 6) continue;
    const Player o = p.owner();
    bool free = false;
    for (Direction d : {DL, DR}) {
      const Position q = p.square() + directionOffset(o, d);
      // One usable square is enough: on the board, not occupied by the owner's own piece and not
      // attacked by the enemy. The board test matters on the edge files, where one diagonal leaves
      // the board.
      if (q.isOnBoard() && !s.pieceAt(q).isOwnerOf(o) && !s.hasEffectAt(alt(o), q)) free = true;
    }
    if (!free) sum -= sign(o) * 512;
  }
  return sum;
}

int ProgressEval::goldRetreatValue(const state::NumEffectState& s) {
  int sum = 0;
  for (int n = 26; n <= 29; ++n) {
    if (!onBoard(s, n)) continue;
    const Piece p = s.pieceOf(n);
    if (p.square().y() < 4 || p.square().y() > 6) continue;
    const Player o = p.owner();
    const Position q = p.square() + directionOffset(o, D);
    // Ranks 4 to 6 guarantee that the square behind is on the board, so no test is needed. A gold
    // is penalised if that square holds a friendly piece or is under enemy attack.
    if (s.pieceAt(q).isOwnerOf(o) || s.hasEffectAt(alt(o), q)) sum -= sign(o) * 512;
  }
  return sum;
}

// The king of `defender` under a knight check threat by the other side:
// no piece of the defender covers the king's own square, and a knight can
// reach an empty, uncovered checking square. A king on the rank farthest
// from its own camp has no checking squares.
int ProgressEval::knightCheckValue(const state::NumEffectState& s) {
  int sum = 0;
  for (Player defender : {WHITE, BLACK}) {
    const Player attacker = alt(defender);
    const Position king = s.kingSquare(defender);
    // Any defender covering the king's square rules the threat out. On the last rank a knight
    // would have to check from beyond the edge.
    if (!king.isOnBoard() || s.hasEffectAt(defender, king) || ownRank(defender, king) == 1) continue;
    const bool knightInHand = s.hasPieceOnStand(attacker, KNIGHT);
    bool threat = false;
    for (Direction d : {UUL, UUR}) {
      // The squares from which the attacker's knight checks the king.
      const Position q = king - directionOffset(attacker, d);
      // The square must be empty for a drop or a jump, and uncovered so that the knight cannot
      // simply be taken.
      if (!q.isOnBoard() || !s.pieceAt(q).isEmpty() || s.hasEffectAt(defender, q)) continue;
      // A knight in hand can be dropped on the square; otherwise a knight on the board, numbered
      // 18-21, must already reach it.
      if (knightInHand || attackedByNumbers(s, q, attacker, 18, 22)) {
        threat = true;
        break;
      }
    }
    // Each king is charged once, however many checking squares exist. A gold in the attacker's
    // hand doubles the value.
    if (threat) sum += sign(attacker) * (s.hasPieceOnStand(attacker, GOLD) ? 7168 : 3584);
  }
  return sum;
}

int ProgressEval::rookFileValue(const state::NumEffectState& s) {
  int sum = 0;
  for (int n = 38; n <= 39; ++n) {
    if (!onBoard(s, n)) continue;
    const Piece rook = s.pieceOf(n);
    const Player o = rook.owner(), e = alt(o);
    // A rook already inside the enemy camp needs no breakthrough on its file.
    if (ownRank(o, rook.square()) <= 3) continue;
    const int x = rook.square().x();
    // Converts a rank in the owner's view to a board square, so rank 3 becomes y = 7 for WHITE and
    // the conditions below serve both sides.
    auto at = [&](int rank) { return Position(x, o == BLACK ? rank : 10 - rank); };
    const Position s3 = at(3), s4 = at(4), s5 = at(5);
    int value = 0;
    // First pattern: a silver (numbers 22-25) supports rank 4, with no enemy piece on rank 5 and
    // no own piece on rank 3. The enemy may cover rank 3 at most once and must not outnumber the
    // owner on rank 4.
    if (attackedByNumbers(s, s4, o, 22, 26) && !s.pieceAt(s5).isOwnerOf(e) && !s.pieceAt(s3).isOwnerOf(o) &&
        s.countEffect(e, s3) <= 1 && s.countEffect(o, s4) >= s.countEffect(e, s4)) {
      value = 4096;
    } else {
      auto ownPawn = [&](Position q) {
        const Piece p = s.pieceAt(q);
        return p.isOwnerOf(o) && p.ptype() == PAWN;
      };
      // The pawn on rank 5 is preferred. If there is none, rank 4 is tried, and the next test
      // rejects it when no own pawn stands there either.
      const Position pawnSquare = ownPawn(s5) ? s5 : s4;
      // Second pattern: the rook backs its own pawn, the enemy does not cover rank 3 and covers
      // rank 4 less than twice.
      if (ownPawn(pawnSquare) && s.hasEffectByPiece(rook, pawnSquare) && !s.hasEffectAt(e, s3) &&
          s.countEffect(e, s4) < 2)
        value = 4096;
      else if (s.hasEffectByPiece(rook, s3) && !s.hasEffectAt(e, s3) && !s.isPawnMaskSet(o, x))
        value = 2048;
    }
    sum += sign(o) * value;
  }
  return sum;
}

int ProgressEval::enteringKingValue(Player p, const state::NumEffectState& s) {
  const Position king = s.kingSquare(p);
  if (!king.isOnBoard()) return 0;
  const int y = ownRank(p, king);
  // A king that has reached the far rank gets the full bonus without looking at its surroundings.
  if (y == 1) return sign(p) * 8192;
  if (y > 4) return 0;
  const Player e = alt(p);
  // The king is on ranks 2 to 4 in its own view here, so the row ahead is always on the board. The
  // loop limits clip the files at the edges.
  const int row = king.y() + (p == BLACK ? -1 : 1);
  bool openSquare = false;
  for (int x = std::max(king.x() - 1, 1); x <= std::min(king.x() + 1, 9); ++x) {
    const Position q(x, row);
    const Piece piece = s.pieceAt(q);
    const int mine = s.countEffect(p, q), theirs = s.countEffect(e, q);
    if (piece.isOwnerOf(e)) return 0;
    if (piece.isEmpty()) {
      // One bad square ahead cancels the bonus. An empty square with one own and one enemy
      // attacker returns 0; with two against one it passes, but does not count as open.
      if (theirs > 0 && mine <= theirs) return 0;
      if (theirs == 0) openSquare = true;
    } else if (mine < theirs) {
      return 0;
    }
  }
  // Surviving the checks is not enough; at least one square ahead must be empty and free of enemy
  // effect.
  return openSquare ? sign(p) * 8192 : 0;
}

int ProgressEval::allMajorsValue(Player side, const state::NumEffectState& s) const {
  const Position king = s.kingSquare(side);
  // blackMajors counts rooks and bishops owned by BLACK, on the board or in hand. Four means BLACK
  // holds all of them and zero that WHITE can; each bonus also needs the king on its own four home
  // ranks.
  if (side == BLACK) return blackMajors == 4 && king.y() >= 6 ? 4096 : 0;
  return blackMajors == 0 && king.isOnBoard() && king.y() <= 4 ? -4096 : 0;
}

template <Player P>
int ProgressEval::kingNeighbourSafety(const state::NumEffectState& s) const {
  constexpr Player E = alt(P);
  // Penalties are indexed by direction from the king's own view. The three squares in front cost
  // most, then the sides, then the rear.
  static constexpr int moderate[8] = {-6144, -6144, -6144, -3072, -3072, -2048, -2048, -2048};
  static constexpr int severe[8] = {-8192, -8192, -8192, -5120, -5120, -4096, -4096, -4096};
  const Position king = s.kingSquare<P>();
  if (!king.isOnBoard()) return 0;
  int sum = 0;
  for (int d = 0; d < 8; ++d) {
    const Position n = king + directionOffset<P>(static_cast<Direction>(d));
    if (!n.isOnBoard()) continue;
    const int w = s.countEffect<E>(n), b = s.countEffect<P>(n);
    // Here w counts the enemy's attackers and b those of the king's side, whichever colour P is. A
    // square with more defenders than attackers costs nothing.
    if (w < b) continue;
    const Piece piece = s.pieceAt(n);
    // Enemy pieces are not charged here, nor are own pieces attacked and defended equally often.
    if (piece.isOwnerOf(E) || (piece.isOwnerOf(P) && w == b)) continue;
    // What remains is an empty square, or an own piece that is outnumbered. An evenly contested
    // empty square goes straight to the drop test.
    bool dropTest = piece.isEmpty() && w == b;
    bool isSevere = false;
    if (!dropTest) {
      // With the enemy in the majority, the square is severe inside the king's own camp, or when a
      // silver, gold (22-29) or major piece (36-39) attacks it.
      isSevere = ownRank(P, n) >= 7 || attackedByNumbers(s, n, E, 22, 30) || attackedByNumbers(s, n, E, 36, 40);
      if (!isSevere && piece.isEmpty()) dropTest = true;
    }
    // The two players' views are turned by 180 degrees, so a piece of E on the neighbour in
    // direction d reaches the king by its own direction d. With an enemy gold in hand, the square
    // in front of the king costs 8192 instead of 6144.
    if (dropTest) isSevere = dropDirections[playerToIndex(E)][d] > 0;
    sum += isSevere ? severe[d] : moderate[d];
  }
  return sign(P) * sum;
}
template int ProgressEval::kingNeighbourSafety<BLACK>(const state::NumEffectState&) const;
template int ProgressEval::kingNeighbourSafety<WHITE>(const state::NumEffectState&) const;

int ProgressEval::pinValue(const state::NumEffectState& s) {
  // Stores the pins as a side effect; pinnedPieces() returns them until the next call, so this
  // must run for each new state.
  pinned[0] = s.pinnedOf(BLACK);
  pinned[1] = s.pinnedOf(WHITE);
  const Position bk = s.kingSquare(BLACK), wk = s.kingSquare(WHITE);
  int sum = 0;
  for (PieceMask m = pinned[0] | pinned[1]; m.any();) {
    const Piece p = s.pieceOf(m.takeOneBit());
    // Subtracting a quarter of the piece's endgame value charges the pinned side, as those values
    // carry the owner's sign.
    sum -= EndgameEval::valueOf(bk, wk, p.ptypeO(), p.square()) / 4;
  }
  return sum * progressStage() / 16;
}

// ---------------------------------------------------------- the object

ProgressEval::ProgressEval(const state::NumEffectState& state)
    : piecePair(0),
      handPawns{0, 0},
      handLances{0, 0},
      handKnights{0, 0},
      pawnCount{0, 0},
      goldCount{0, 0},
      dropDirections{},
      progressIndependent(0),
      progressDependent(0),
      blackMajors(0),
      kingSafety{0, 0},
      rookMobility(0),
      bishopMobility(0),
      lanceMobility(0),
      cachedValue(NOT_COMPUTED),
      bothKings(state.kingSquare(BLACK).isOnBoard() && state.kingSquare(WHITE).isOnBoard()) {
  // Without both kings the terms keep their initial values, and value(), update() and expect()
  // return early on the same flag.
  if (!bothKings) return;
  PiecePairEval::evaluate(piecePair, state);
  endgame = EndgameEval(state);
  progress = progress::KingAreaProgressWithBonus(state);
  defense = progress::KingAreaDefense(state);
  const MinorCounts c = countMinors(state);
  for (int i = 0; i < 2; ++i) {
    handPawns[i] = c.handPawns[i], handLances[i] = c.handLances[i], handKnights[i] = c.handKnights[i];
    pawnCount[i] = c.pawnCount[i], goldCount[i] = c.goldCount[i];
  }
  for (int n : {38, 39, 36, 37})
    if (state.usedMask().test(n) && state.pieceOf(n).owner() == BLACK) ++blackMajors;
  for (Player p : {BLACK, WHITE})
    for (Ptype t : {ROOK, BISHOP, GOLD, SILVER, LANCE})
      addDropDirections(dropDirections[playerToIndex(p)], t, state.countPiecesOnStand(p, t));
  // Mobility and king safety must be filled before the last call, which only combines them. King
  // safety in turn reads dropDirections, set up just above.
  rookMobility = rookMobilityValue(state);
  bishopMobility = bishopMobilityValue(state);
  lanceMobility = lanceMobilityValue(state);
  kingSafety[0] = kingNeighbourSafety<BLACK>(state);
  kingSafety[1] = kingNeighbourSafety<WHITE>(state);
  computeProgressIndependent(state);
}

// Steps shared by construction and update: the recomputed terms, the
// scaled king safeties and the pins.
void ProgressEval::computeProgressIndependent(const state::NumEffectState& state) {
  // Rewrites both sums from scratch instead of adjusting them, so the order of assignment and
  // addition matters. scaleByAttack() and pinValue() read progress, which must already match the
  // state.
  progressIndependent = mobilityValue() + rooksInCampValue(state) + silverRetreatValue(state) + goldRetreatValue(state);
  progressDependent = scaleByAttack(kingSafety[1], BLACK) + scaleByAttack(kingSafety[0], WHITE) + pinValue(state);
  progressIndependent += knightCheckValue(state) + rookFileValue(state) + enteringKingValue(BLACK, state) +
                         enteringKingValue(WHITE, state) + allMajorsValue(BLACK, state) + allMajorsValue(WHITE, state);
}

void ProgressEval::update(const state::NumEffectState& after, Move move) {
  // A pass changes no piece, and the score does not depend on the side to move, so the terms and
  // the cached value stay valid.
  if (move.isPass() || !bothKings) return;
  const Player P = move.player();
  const int me = playerToIndex(P), them = 1 - me;
  if (move.isDrop()) {
    // Drop directions must change before king safety is recomputed further down, because the drop
    // test reads them.
    addDropDirections(dropDirections[me], move.ptype(), -1);
  } else if (move.isCapture()) {
    // A captured piece enters the hand unpromoted, so its basic kind decides which directions and
    // counters change.
    const Ptype c = unpromote(move.capturePtype());
    if (isMajorBasic(c)) blackMajors += P == BLACK ? 1 : -1;
    addDropDirections(dropDirections[me], c, 1);
  }
  PiecePairEval::update(piecePair, after, move);
  endgame.update(after, move);
  progress.update(after, move);
  defense.update(after);
  if (move.isCapture()) {
    switch (unpromote(move.capturePtype())) {
      case GOLD: ++goldCount[me], --goldCount[them]; break;
      // Pawn ownership moves from one side to the other on capture. A drop changes only the hand
      // counter, because the piece keeps its owner.
      case PAWN: ++handPawns[me], ++pawnCount[me], --pawnCount[them]; break;
      case LANCE: ++handLances[me]; break;
      case KNIGHT: ++handKnights[me]; break;
      default: break;
    }
  } else if (move.isDrop()) {
    switch (move.ptype()) {
      case PAWN: --handPawns[me]; break;
      case LANCE: --handLances[me]; break;
      case KNIGHT: --handKnights[me]; break;
      default: break;
    }
  }
  // Mobility sums cover all pieces of a kind, so a change to one piece's long effect recomputes
  // the whole sum.
  if (after.longEffectChanged(38) || after.longEffectChanged(39)) rookMobility = rookMobilityValue(after);
  if (after.longEffectChanged(36) || after.longEffectChanged(37)) bishopMobility = bishopMobilityValue(after);
  if (after.longEffectChanged(32) || after.longEffectChanged(33) || after.longEffectChanged(34) ||
      after.longEffectChanged(35))
    lanceMobility = lanceMobilityValue(after);

  // Collects the squares where either side's effects changed, plus the squares whose occupant
  // changed, since occupancy alone can alter the king terms.
  BoardMask changed = after.changedEffectsOf(BLACK);
  changed.merge(after.changedEffectsOf(WHITE));
  changed.set(move.to());
  if (!move.isDrop()) changed.set(move.from());
  const bool handChanged = move.isDrop() || move.isCapture();
  // The mover's hand matters only to the opponent's king, and after the move the opponent is on
  // turn. After a WHITE drop or capture, BLACK's king safety is therefore redone even if nothing
  // near it changed.
  if ((handChanged && after.turn() == BLACK) || changed.intersects(boardMaskTable3x3().mask(after.kingSquare(BLACK))))
    kingSafety[0] = kingNeighbourSafety<BLACK>(after);
  if ((handChanged && after.turn() == WHITE) || changed.intersects(boardMaskTable3x3().mask(after.kingSquare(WHITE))))
    kingSafety[1] = kingNeighbourSafety<WHITE>(after);
  computeProgressIndependent(after);
  // Has to follow every change of terms, or value() would return the score of the previous
  // position.
  cachedValue = NOT_COMPUTED;
}

int ProgressEval::progressStage() const { return progress.stage(); }
int ProgressEval::combinedStage() const { return cap15(progress.progress[1] / 8) + cap15(progress.progress[0] / 8); }
int ProgressEval::kingThreatLevel(Player king) const { return threatLevel(progress, playerToIndex(king)); }
int ProgressEval::kingDefenseLevel(Player king) const { return defenseLevel(defense, playerToIndex(king)); }
int ProgressEval::scaleByAttack(int v, Player attacker) const {
  // The attack stage of `attacker` against the other king.
  return v * cap15(progress.progress[playerToIndex(alt(attacker))] / 8) / 16 * 4;
}
// The order of operations fixes the rounding: a sum of 10 gives 1280 / 100 = 12, times 12 = 144.
int ProgressEval::mobilityValue() const { return (rookMobility + bishopMobility + lanceMobility) * 128 / 100 * 12; }

int ProgressEval::minorPieceValue() const {
  int parts[4];
  minorTerms(handPawns, handLances, handKnights, pawnCount, goldCount, progressStage(), kingThreatLevel(BLACK),
             kingThreatLevel(WHITE), parts);
  return parts[0] + parts[1] + parts[2] + parts[3];
}

int ProgressEval::progressBonus() const {
  // The threat difference weighs twice as much as the defence difference, and both vanish at stage
  // 0.
  return progressStage() * 1600 *
         (2 * (kingThreatLevel(WHITE) - kingThreatLevel(BLACK)) + kingDefenseLevel(BLACK) - kingDefenseLevel(WHITE)) /
         16;
}

int ProgressEval::kingSafetyValue(const state::NumEffectState& state) const {
  return scaleByAttack(kingNeighbourSafety<WHITE>(state), BLACK) + scaleByAttack(kingNeighbourSafety<BLACK>(state), WHITE);
}

int ProgressEval::composeValue(int opening, int endgameValue, int stage, int tB, int tW, int dB, int dW, int a, int b,
                               int c) {
  // Equals opening * (16 - stage) + endgame * stage plus the weighted levels. With 1000, 1200,
  // stage 8 and tW - tB = 2 it gives 8000 + 9600 + 3200 = 20800. The mask rounds towards minus
  // infinity, so -65 becomes -128.
  return ((endgameValue - opening + (2 * (tW - tB) + (dB - dW)) * 1600 / 16) * stage + 16 * opening + a + b + c) & -64;
}

int ProgressEval::attackDefenseLevel(int tB, int tW, int dB, int dW) { return (2 * (tW - tB) + (dB - dW)) * 1600; }

int ProgressEval::value() const {
  if (!bothKings) return 0;
  if (cachedValue != NOT_COMPUTED) return cachedValue;
  const int m = progressStage();
  const int o = openingValue(), e = endgameValue();
  const int tB = kingThreatLevel(BLACK), tW = kingThreatLevel(WHITE);
  const int dB = kingDefenseLevel(BLACK), dW = kingDefenseLevel(WHITE);
  // The same mix as composeValue(), with the factor 1600 / 16 written as 100.
  cachedValue = (progressIndependent + progressDependent + 16 * o + m * (e - o + 100 * (2 * (tW - tB) + dB - dW)) +
                 minorPieceValue()) &
                -64;
  return cachedValue;
}

int ProgressEval::expect(const state::NumEffectState& state, Move move) const {
  if (!bothKings) return 0;
  if (move.isPass()) return value();
  // The piece-pair, endgame and attack parts are predicted for the position after the move. Stage,
  // defence levels, minor pieces and the two stored sums remain those before it, so the result can
  // differ from update() followed by value().
  const progress::KingAreaProgressWithBonus p = progress.expect(state, move);
  const int e = endgame.valueAfterMove(state, move);
  const int o = PiecePairEval::expect(piecePair, state, move);
  const int m = progressStage();
  // The attack stages after the move stand in for the threat levels.
  const int tB = cap15(p.progress[0] / 8), tW = cap15(p.progress[1] / 8);
  const int dB = kingDefenseLevel(BLACK), dW = kingDefenseLevel(WHITE);
  return (progressIndependent + progressDependent + minorPieceValue() + 16 * o +
          m * (e - o + 100 * (2 * (tW - tB) + dB - dW))) &
         -64;
}

bool ProgressEval::sameTerms(const ProgressEval& o) const {
  // The cached value is left out on purpose of comparing terms: it depends on whether value() has
  // been called, not on the position.
  auto same2 = [](const int (&a)[2], const int (&b)[2]) { return a[0] == b[0] && a[1] == b[1]; };
  for (int i = 0; i < 2; ++i)
    for (int d = 0; d < 8; ++d)
      if (dropDirections[i][d] != o.dropDirections[i][d]) return false;
  return piecePair == o.piecePair && endgame == o.endgame && progress == o.progress && defense == o.defense &&
         same2(handPawns, o.handPawns) && same2(handLances, o.handLances) && same2(handKnights, o.handKnights) &&
         same2(pawnCount, o.pawnCount) && same2(goldCount, o.goldCount) && pinned[0] == o.pinned[0] &&
         pinned[1] == o.pinned[1] && progressIndependent == o.progressIndependent &&
         progressDependent == o.progressDependent && blackMajors == o.blackMajors && same2(kingSafety, o.kingSafety) &&
         rookMobility == o.rookMobility && bishopMobility == o.bishopMobility && lanceMobility == o.lanceMobility &&
         bothKings == o.bothKings;
}

// ---------------------------------------------------------- breakdowns

ProgressEvalDebugInfo ProgressEval::debugInfo(const state::NumEffectState& state) {
  using D = ProgressEvalDebugInfo;
  D info;
  int* v = info.values;
  // Terms held by the object and terms recomputed from `state` are mixed here, so `state` must be
  // the position the object was last brought up to.
  v[D::EVAL] = value();
  v[D::OPENING] = openingValue();
  v[D::ENDGAME] = endgameValue();
  v[D::PROGRESS] = progressStage();
  v[D::PROGRESS_BONUS] = progressBonus();
  v[D::PROGRESS_INDEPENDENT] = progressIndependent;
  v[D::PROGRESS_DEPENDENT] = progressDependent;
  v[D::BLACK_THREAT] = kingThreatLevel(BLACK);
  v[D::BLACK_DEFENSE] = kingDefenseLevel(BLACK);
  v[D::WHITE_THREAT] = kingThreatLevel(WHITE);
  v[D::WHITE_DEFENSE] = kingDefenseLevel(WHITE);
  v[D::MOBILITY] = mobilityValue();
  v[D::ROOKS_IN_CAMP] = rooksInCampValue(state);
  v[D::KNIGHT_CHECK] = knightCheckValue(state);
  v[D::ROOK_FILE] = rookFileValue(state);
  v[D::ENTERING_KING] = enteringKingValue(BLACK, state) + enteringKingValue(WHITE, state);
  v[D::ALL_MAJORS] = allMajorsValue(BLACK, state) + allMajorsValue(WHITE, state);
  v[D::SILVER_RETREAT] = silverRetreatValue(state);
  v[D::GOLD_RETREAT] = goldRetreatValue(state);
  v[D::KING_SAFETY] = kingSafetyValue(state);
  v[D::PIN] = pinValue(state);
  int parts[4];
  minorTerms(handPawns, handLances, handKnights, pawnCount, goldCount, progressStage(), kingThreatLevel(BLACK),
             kingThreatLevel(WHITE), parts);
  // Relies on PAWN_TERM, LANCE_TERM, KNIGHT_TERM and GOLD_TERM being consecutive and in the order
  // in which minorTerms() fills its output.
  for (int i = 0; i < 4; ++i) v[D::PAWN_TERM + i] = parts[i];
  v[D::MINOR_PIECES] = parts[0] + parts[1] + parts[2] + parts[3];
  return info;
}

void ProgressEval::pieceValuesAtProgress(const state::SimpleState& simple, int k, BoardValueTable& out) {
  const state::NumEffectState state(simple);
  const progress::KingAreaProgressWithBonus p(state);
  const progress::KingAreaDefense d(state);
  const MinorCounts c = countMinors(state);
  const int tB = threatLevel(p, 0), tW = threatLevel(p, 1), dB = defenseLevel(d, 0), dW = defenseLevel(d, 1);
  int parts[4];
  minorTerms(c.handPawns, c.handLances, c.handKnights, c.pawnCount, c.goldCount, k, tB, tW, parts);
  const int minor = parts[0] + parts[1] + parts[2] + parts[3];
  int pair[40], end[40];
  PiecePairEval::valuesBySquare(state, pair);
  EndgameEval::valuesBySquare(state, end);
  for (int i = 0; i < 40; ++i) {
    const int pp = pair[i] & ~1, eg = end[i] & ~1;
    // The threat, defence and minor-piece parts describe the whole position and enter each of the
    // 40 entries; only pp and eg differ from piece to piece.
    out[i] = ((eg - pp + 100 * (dB + 2 * (tW - tB) - dW)) * k + 16 * pp + minor) & -64;
  }
}

void ProgressEval::pieceValues(const state::SimpleState& simple, BoardValueTable& out) {
  const state::NumEffectState state(simple);
  // Takes the stage from the position itself, where pieceValuesAtProgress() lets the caller choose
  // it.
  pieceValuesAtProgress(simple, progress::KingAreaProgress(state).stage(), out);
}

// ---------------------------------------------------------- statics

template <Player P>
void ProgressEval::collectThreats(const state::NumEffectState& state, Position square, PtypeO attacker,
                                  PieceVector& defended, PieceVector& undefended) {
  // Capture values carry a sign, so the magnitude is passed to measure targets of both sides
  // alike.
  eval::collectThreats<P>(state, square, attacker, [](PtypeO o) { return std::abs(captureValue(o)); }, defended,
                          undefended);
}
template void ProgressEval::collectThreats<BLACK>(const state::NumEffectState&, Position, PtypeO, PieceVector&,
                                                  PieceVector&);
template void ProgressEval::collectThreats<WHITE>(const state::NumEffectState&, Position, PtypeO, PieceVector&,
                                                  PieceVector&);

void ProgressEval::findThreats(const state::NumEffectState& state, Position square, PtypeO attacker,
                               PieceVector& out) {
  findThreatsWith(state, square, attacker, out, [](PtypeO o) { return std::abs(captureValue(o)); });
}

void ProgressEval::setUpValueTable() {
  for (int i = 0; i < PTYPEO_SIZE; ++i)
    scaledCaptureValue[i] = (eval::captureValue(static_cast<PtypeO>(i - 16)) * 16) & -64;
}

int ProgressEval::seeScale() {
  const PtypeO whitePawn = newPtypeO(WHITE, PAWN);
  // Needs a filled table. Because of the masking, the integer quotient can fall short of 16.
  return captureValue(whitePawn) / eval::captureValue(whitePawn);
}

bool ProgressEval::setUp() {
  setUpValueTable();
  return PiecePairEval::setUp();
}

bool ProgressEval::setUp(const char* fileName) {
  setUpValueTable();
  return PiecePairEval::setUpFromFile(fileName);
}

// Reflects only the piece-pair weights; it does not tell whether the scaled capture table was
// filled.
bool ProgressEval::initialized() { return *PiecePairEval::loadedFlag(); }

}  // namespace kiv::eval
