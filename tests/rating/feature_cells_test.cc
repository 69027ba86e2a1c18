// Every group of the standard set against an index worked out here from the
// group's own rules, for every legal move of many positions: recorded games,
// random positions (drops and moves next to every edge), both sides to move
// and every progress bucket. Effects, pins behind attackers and line scans
// are counted on the board by brute force, not through the state's effect
// records or the library's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <optional>
#include <set>

#include "checkmate/capture_checkmate.h"
#include "checkmate/one_move_mate.h"
#include "eval/see.h"
#include "rating_test_util.h"
#include "support/brute_effects.h"

namespace kiv::rating {
namespace {
using state::NumEffectState;
using test::RatedPosition;

// ------------------------------------------------------------ board helpers
using test::attacked;
using test::attackers;
using test::effectFrom;
using test::onBoard;
using test::sgn;
using test::slidesTowards;
// Adds a coordinate form beside the Position form brought in from test, so that walks can test x
// and y before making a Position of them.
bool onBoard(int x, int y) { return test::bruteOnBoard(x, y); }
// The board word of any index; everything off the 81 squares is the edge.
Piece word(const NumEffectState& s, Position p) { return onBoard(p) ? s.pieceAt(p) : PIECE_EDGE; }
// A square moved by (dx, dy) in raw square numbers, on or off the board.
Position shifted(Position p, int dx, int dy) {
  // One file is 16 raw numbers and one rank is 1, so a step of (-1, 1) adds -15. The sum is formed
  // as int because the offset may be negative.
  return Position::makeDirect(static_cast<unsigned>(static_cast<int>(p.index()) + dx * 16 + dy));
}
// An off-board square is in nobody's zone, so callers may pass a square that was stepped over the
// edge.
bool inZone(Player p, Position q) { return onBoard(q) && (p == BLACK ? q.y() <= 3 : q.y() >= 7); }
int forward(Player p) { return p == BLACK ? -1 : 1; }

// One of p's attackers of sq, on a line to it, has p's long piece right
// behind it sliding through it towards sq.
bool backed(const NumEffectState& s, Position sq, Player p) {
  // Pinned attackers are looked at too; the pins matter only to the count in effectClasses.
  for (int n : attackers(s, sq, p)) {
    const Position a = s.pieceOf(n).square();
    const int dx = a.x() - sq.x(), dy = a.y() - sq.y();
    // A knight's attack isn't on a line, so nothing can stand behind it in the sense meant here.
    if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) continue;
    // The unit step leads from sq through the attacker and on. With sq 5,5 and the attacker on 5,6
    // it is (0, 1): the walk starts on 5,7, and a rook of p on 5,8 with 5,7 empty backs the
    // attacker.
    const int ux = sgn(dx), uy = sgn(dy);
    int x = a.x() + ux, y = a.y() + uy;
    while (onBoard(x, y) && s.pieceAt(Position(x, y)).isEmpty()) x += ux, y += uy;
    if (!onBoard(x, y)) continue;
    const Piece behind = s.pieceAt(Position(x, y));
    // The direction is reversed because the piece behind has to slide back towards sq, not away
    // from it.
    if (behind.owner() == p && slidesTowards(behind.ptypeO(), -ux, -uy)) return true;
  }
  return false;
}

// Effect classes (side to move, opponent) of a square.
std::pair<int, int> effectClasses(const NumEffectState& s, Position sq, const RatingContext& c) {
  // Squares off the board have class 0 for both sides; the attack helpers and the walk in backed
  // are not asked about them.
  if (!onBoard(sq)) return {0, 0};
  auto one = [&](Player p, PieceMask pins) {
    int n = 0;
    for (int a : attackers(s, sq, p)) n += !pins.test(a);
    // Classes are 0, 1 and 2 or more. A single unpinned attacker with a long piece behind it is
    // raised to 2, since the second piece attacks once the first has captured. With no unpinned
    // attacker the class stays 0, even if a pinned one is backed.
    int cls = std::min(n, 2);
    if (cls == 1 && backed(s, sq, p)) cls = 2;
    return cls;
  };
  // The pin masks must go with their own side: myPins belongs to the side to move.
  return {one(s.turn(), c.myPins), one(alt(s.turn()), c.opponentPins)};
}
int effectIndex(const NumEffectState& s, Position sq, const RatingContext& c) {
  // Gives 0 to 8. A square with class 2 for the side to move and class 1 for the opponent is 2 × 3
  // + 1 = 7.
  const auto [my, opp] = effectClasses(s, sq, c);
  return my * 3 + opp;
}

// Two progress steps share a bucket: 0 and 1 give 0, 14 and 15 give 7. Most cell indexes end in
// this number, with a factor of 8 before it.
int bucket(const RatingContext& c) { return c.progress / 2; }
bool isOther(Piece w, Player mover) { return w.owner() != mover; }

// The offsets of the short directions seen from BLACK, as (dx, dy).
std::pair<int, int> stepOf(Direction d) {
  // File numbers grow towards BLACK's left, hence +1 for L and -1 for R.
  switch (d) {
    case UL: return {1, -1};
    case U: return {0, -1};
    case UR: return {-1, -1};
    case L: return {1, 0};
    case R: return {-1, 0};
    case DL: return {1, 1};
    case D: return {0, 1};
    case DR: return {-1, 1};
    case UUL: return {1, -2};
    case UUR: return {-1, -2};
    default: ADD_FAILURE() << d; return {0, 0};
  }
}
Position stepped(Position p, Direction d, Player mover) {
  const auto [dx, dy] = stepOf(d);
  // WHITE sees the board turned by 180 degrees, so both offsets change sign, not just the rank.
  const int f = mover == BLACK ? 1 : -1;
  return shifted(p, f * dx, f * dy);
}

// The cheapest piece of a set of numbers, in the order of the exchange
// evaluations' attacker choice.
Piece cheapest(const NumEffectState& s, const std::vector<int>& numbers) {
  // The key is a class and then the piece number, so ties go to the lower number. The order is
  // pawn, promoted pawn, lance, promoted lance, then numbers 18 to 29 by number alone, then
  // bishops and rooks, and the king last. Promotion counts for pawns and lances and for no other
  // piece.
  auto rank = [&](int n) {
    const Piece q = s.pieceOf(n);
    if (n < 18) return std::make_pair(q.isPromoted() ? 1 : 0, n);
    if (n >= 32 && n < 36) return std::make_pair(q.isPromoted() ? 3 : 2, n);
    if (n < 30) return std::make_pair(4, n);
    if (n >= 36) return std::make_pair(5, n);
    return std::make_pair(6, n);  // kings
  };
  // min_element on an empty list gives end(), which must not be dereferenced, so the case of no
  // attacker leaves here.
  if (numbers.empty()) return PIECE_EMPTY;
  return s.pieceOf(*std::min_element(numbers.begin(), numbers.end(),
                                     [&](int a, int b) { return rank(a) < rank(b); }));
}

// back = 1 is the opponent's move just played, back = 2 the mover's own move before it.
Move lastMove(const RatingContext& c, int back = 1) { return c.history.lastMove(static_cast<size_t>(back)); }
// The size less two, which the oracles compare with the number of moves they look back before they
// use lastMove.
int historyMoves(const RatingContext& c) { return static_cast<int>(c.history.size()) - 2; }

// ------------------------------------------------------------ the oracles
using Oracle = std::function<int(const NumEffectState&, Move, const RatingContext&)>;

// ---- effect, attacked-piece and escape features
int fromEffect(const NumEffectState& s, Move m, const RatingContext& c) {
  // In all the oracles -1 means that no feature of the group applies; a value of 0 is a real cell.
  if (m.isDrop()) return -1;
  return effectIndex(s, m.from(), c) * 8 + bucket(c);
}

int ptypeAttacked(const NumEffectState& s, Move m, const RatingContext& c) {
  if (m.isDrop()) return -1;
  // The piece is classified as it stood on its square before the move, so a promoting silver
  // counts as a silver here. Most other oracles use the kind after the move.
  const Ptype before = m.isPromotion() ? unpromote(m.ptype()) : m.ptype();
  const Piece a = cheapest(s, attackers(s, m.from(), alt(s.turn())));
  // Sixteen values per piece kind leave room for PTYPE_EMPTY, which stands for a square nobody
  // attacks. Pinned attackers are not excluded from the choice.
  const int attacker = a.isPiece() ? a.ptype() : PTYPE_EMPTY;
  return ((before - 2) * 16 + attacker) * 8 + bucket(c);
}

int immediateEscape(const NumEffectState& s, Move m, const RatingContext& c) {
  const Move last = lastMove(c);
  // A destination with index 0 means there is no previous move to escape from.
  if (m.isDrop() || last.to().index() == 0) return -1;
  // The last moved piece must attack the square being left, seen from where it now stands and on
  // the board before the reply.
  if (!effectFrom(s, last.ptypeO(), last.to(), m.from())) return -1;
  return ((m.ptype() - 2) * 14 + (last.ptype() - 2)) * 8 + bucket(c);
}

int kingEscape(const NumEffectState& s, Move m, const RatingContext&) {
  // Applies to each move of a side in check, drops and captures included, and the cell is the kind
  // of the moved piece alone, with no progress bucket.
  return attacked(s, s.kingSquare(s.turn()), alt(s.turn())) ? m.ptype() - 2 : -1;
}

// ---- pattern features
int patternSquare(const NumEffectState& s, Move m, const RatingContext& c, Direction d, Direction d2) {
  const Player mover = m.player();
  // LONG_UL as the second direction means a single step. A second step is taken only from a square
  // on the board, so a first step over the edge stays the edge.
  Position t = stepped(m.to(), d, mover);
  if (d2 != LONG_UL && onBoard(t)) t = stepped(t, d2, mover);
  // The moving piece has left its old square, so a neighbour that is that square reads as empty. A
  // retreat by one square with direction U is the plain case.
  const Piece w = !m.isDrop() && t == m.from() ? PIECE_EMPTY : word(s, t);
  // The effects are still those before the move. A square off the board adds 0, so the edge slot
  // appears only under effect index 0.
  const int v = onBoard(t) ? effectIndex(s, t, c) * 420 : 0;
  // Slots 0 to 27 are the 14 kinds, own before other, then 28 for empty and 29 for the edge.
  // Thirty slots times 14 moving kinds make the 420 above. Empty and edge are settled before ptype
  // and owner are asked for.
  const int slot = w.isEmpty() ? 28 : w.isEdge() ? 29 : 2 * (w.ptype() - 2) + isOther(w, mover);
  return v + (m.ptype() - 2) * 30 + slot;
}

// What ended a walk and where. A piece comes with its own square; an edge reached after empty
// squares comes as PIECE_EMPTY with the last empty square; an edge right beside the start comes as
// PIECE_EDGE with the start itself.
struct Scan {
  Piece w;
  Position q;
};
Scan lineScan(const NumEffectState& s, Position from, int dx, int dy) {
  Position q = shifted(from, dx, dy);
  while (word(s, q).isEmpty()) q = shifted(q, dx, dy);
  if (!word(s, q).isEdge()) return {word(s, q), q};
  if (q == shifted(from, dx, dy)) return {PIECE_EDGE, from};
  // Steps back from the edge onto the board: from 5,5 upwards over an empty file the result is
  // PIECE_EMPTY with 5,1.
  return {PIECE_EMPTY, shifted(q, -dx, -dy)};
}

// The direction of line n of a line kind, as (dx, dy) seen from BLACK.
bool lineStep(Ptype self, int n, int& dx, int& dy) {
  static const std::pair<int, int> straight[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // U L D R
  static const std::pair<int, int> diagonal[4] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};  // UL DL DR UR
  if (self == ROOK || self == PROOK || (self == LANCE && n == 0)) std::tie(dx, dy) = straight[n];
  else if (self == BISHOP || self == PBISHOP) std::tie(dx, dy) = diagonal[n];
  else return false;
  return true;
}
// Gives 0 for ROOK up to 4 for LANCE. Any other kind would give 5, past the last block, so it is
// called after lineStep has accepted the piece.
int lineKindNumber(Ptype self) {
  const Ptype kinds[5] = {ROOK, PROOK, BISHOP, PBISHOP, LANCE};
  return static_cast<int>(std::find(kinds, kinds + 5, self) - kinds);
}

int patternLong(const NumEffectState& s, Move m, const RatingContext& c, int line) {
  int dx, dy;
  if (!lineStep(m.ptype(), line, dx, dy)) return -1;
  // Each line piece has 9 × 58 + 1 = 523 cells: 58 for each effect index and one, number 522, for
  // a neighbouring edge. The directions turn round for WHITE through f.
  const int base = 523 * lineKindNumber(m.ptype()), f = m.player() == BLACK ? 1 : -1;
  Scan r = lineScan(s, m.to(), f * dx, f * dy);
  // A piece that moves back along its line meets its own old square. That square is now vacant, so
  // the scan starts again from it; for a drop there is no such square.
  if (!m.isDrop() && r.q == m.from() && r.w.isPiece()) r = lineScan(s, m.from(), f * dx, f * dy);
  if (r.w.isEdge()) return base + 522;
  // Promotion is in reach if the end of the line lies in the zone, or if a board move ends inside
  // the zone. A dropped piece gets no credit for the square it is dropped on.
  const bool promotable = inZone(m.player(), r.q) || (!m.isDrop() && inZone(m.player(), m.to()));
  const int e = effectIndex(s, r.q, c) * 58;
  // Cells 56 and 57 are the empty line, with and without promotion. Pieces take 0 to 55, four per
  // kind: an opposing piece of the first kind with no promotion in reach is 0 + 1 + 2 = 3.
  if (r.w.isEmpty()) return base + e + 56 + !promotable;
  return base + e + 4 * (r.w.ptype() - 2) + isOther(r.w, m.player()) + 2 * !promotable;
}

int patternLong2(const NumEffectState& s, Move m, const RatingContext&, int line) {
  int dx, dy;
  if (!lineStep(m.ptype(), line, dx, dy)) return -1;
  // Here 29 cells per line piece are enough: 28 piece slots and one for the edge. Unlike
  // patternLong it takes no effects, and an edge next to the piece and an edge after empty squares
  // share a cell.
  const int base = 29 * lineKindNumber(m.ptype()), f = m.player() == BLACK ? 1 : -1;
  Position q = shifted(m.to(), f * dx, f * dy);
  while (word(s, q).isEmpty()) q = shifted(q, f * dx, f * dy);
  if (word(s, q).isEdge()) return base + 28;
  // Looks through the mover's own old square to what stands behind it, as that square is vacated
  // by the move.
  if (!m.isDrop() && q == m.from()) {
    q = shifted(q, f * dx, f * dy);
    while (word(s, q).isEmpty()) q = shifted(q, f * dx, f * dy);
    if (word(s, q).isEdge()) return base + 28;
  }
  const Piece w = word(s, q);
  return base + 2 * (w.ptype() - 2) + isOther(w, m.player());
}

int patternBlock(const NumEffectState& s, Move m, const RatingContext& c, Ptype lineType) {
  // Lances have numbers 32 to 35, bishops 36 and 37, rooks 38 and 39. Numbers stay with a piece
  // through promotion, so a promoted bishop or rook is covered by the same range.
  const int first = lineType == LANCE ? 32 : lineType == BISHOP ? 36 : 38, last = lineType == LANCE ? 35 : first + 1;
  int candidate = -1;
  for (int n : attackers(s, m.to(), alt(s.turn())))
    if (n >= first && n <= last) {
      candidate = n;
      break;
    }
  if (candidate < 0) return -1;
  const Piece a = s.pieceOf(candidate);
  // A promoted lance no longer attacks along a line. The search isn't resumed with another lance:
  // the first one found decides.
  if (lineType == LANCE && a.isPromoted()) return -1;
  // Looks from the destination away from the attacker, at what the moved piece now shields. With a
  // rook on 5,2 and a move to 5,5 the direction is (0, 1), and the scan starts on 5,6.
  const Scan r = lineScan(s, m.to(), sgn(m.to().x() - a.square().x()), sgn(m.to().y() - a.square().y()));
  if (r.w.isEdge()) return -1;
  // An empty run has no owner, so the side to move stands in for it when the home camp is decided.
  const Player owner = r.w.isEmpty() ? s.turn() : r.w.owner();
  // The camp is judged for the owner of the shielded piece, not for the mover: ranks 7 to 9 for
  // BLACK and 1 to 3 for WHITE.
  const bool homeCamp = owner == BLACK ? r.q.y() >= 7 : r.q.y() <= 3;
  const int v = (m.ptype() - 2) * 522 + effectIndex(s, r.q, c) * 58;
  if (r.w.isEmpty()) return v + 56 + !homeCamp;
  return v + 4 * (r.w.ptype() - 2) + isOther(r.w, m.player()) + 2 * !homeCamp;
}

// ---- take-back, support, open, lance, rook, send-off and pin features
int takeBack(const NumEffectState&, Move m, const RatingContext& c) {
  // Cell 0 is a reply on the square the opponent has just moved to. Cell 1 adds that the mover's
  // own previous move went there as well, so the exchange goes on.
  if (historyMoves(c) < 1 || lastMove(c).to() != m.to()) return -1;
  return historyMoves(c) >= 2 && lastMove(c, 2).to() == m.to() ? 1 : 0;
}

int longPieceCount(const NumEffectState& s, Position q, Player p) {
  const std::vector<int> a = attackers(s, q, p);
  auto any = [&](int lo, int hi) { return std::any_of(a.begin(), a.end(), [&](int n) { return n >= lo && n <= hi; }); };
  // Two rooks, or two bishops, on the same square count once. For lances only the first in the
  // list is examined, and it counts if unpromoted, so the result is 0 to 3.
  int count = any(38, 39) + any(36, 37);
  for (int n : a)
    if (n >= 32 && n <= 35) {
      count += s.pieceOf(n).ptype() == LANCE;
      break;
    }
  return count;
}
int block(const NumEffectState& s, Move m, const RatingContext&) {
  // Effects are read before the move, so a rook, bishop or lance that is itself moving counts for
  // its own side. The result lies between 0 and 15.
  return 4 * longPieceCount(s, m.to(), s.turn()) + longPieceCount(s, m.to(), alt(s.turn()));
}

int toSupported(const NumEffectState& s, Move m, const RatingContext& c) {
  // The board is the one before the move, so the moving piece itself attacks its destination and a
  // board move matches. A drop needs another piece behind it.
  return attacked(s, m.to(), s.turn()) ? bucket(c) : -1;
}

int open(const NumEffectState& s, Move m, const RatingContext&) {
  if (m.isDrop()) return -1;
  // Goes by piece numbers, bishops apart from rooks and lances, so promoted ones count as well.
  auto has = [&](Player p, bool bishop) {
    for (int n : attackers(s, m.from(), p))
      if (bishop ? n == 36 || n == 37 : (n >= 32 && n <= 35) || n >= 38) return true;
    return false;
  };
  const Player me = s.turn();
  // Four flags packed as bits. An own rook and an opposing bishop on the square give 4 + 2 = 6,
  // and no line at all gives cell 0, which still is a match.
  return 8 * has(me, true) + 4 * has(me, false) + 2 * has(alt(me), true) + has(alt(me), false);
}

int continueCapture(const NumEffectState&, Move m, const RatingContext& c) {
  // The piece that made the mover's previous move captures with its next one; the bucket is the
  // whole index.
  return historyMoves(c) >= 2 && m.from() == lastMove(c, 2).to() && m.isCapture() ? bucket(c) : -1;
}

int pawnAttack(const NumEffectState&, Move m, const RatingContext& c) {
  // The opponent has just taken an unpromoted pawn, and the drop puts a new one on the file where
  // that happened.
  const Move last = lastMove(c);
  return m.isDrop() && m.ptype() == PAWN && last.to().index() != 0 && last.capturePtype() == PAWN &&
                 last.to().x() == m.to().x()
             ? bucket(c)
             : -1;
}

bool unpromotedPawnOnFile(const NumEffectState& s, Player p, int x) {
  // Promoted pawns are passed over, because the rule against two pawns on a file concerns
  // unpromoted ones.
  for (int y = 1; y <= 9; ++y) {
    const Piece q = s.pieceAt(Position(x, y));
    if (q.isPiece() && q.owner() == p && q.ptype() == PAWN) return true;
  }
  return false;
}
int badLance(const NumEffectState& s, Move m, const RatingContext&) {
  const Player me = s.turn(), opp = alt(me);
  if (!m.isDrop() || m.ptype() != LANCE) return -1;
  // A lance can't legally be dropped on the last rank, so the square in front is on the board for
  // the moves tested here.
  const Position front(m.to().x(), m.to().y() + forward(me));
  // The three conditions together say that the opponent can answer with a pawn drop in front of
  // the lance: the square is free, a pawn is in hand, and the file has no unpromoted pawn of that
  // side.
  if (!s.pieceAt(front).isEmpty() || s.countPiecesOnStand(opp, PAWN) == 0 || unpromotedPawnOnFile(s, opp, m.to().x()))
    return -1;
  // Cell 1 if the opponent already attacks the square in front, so that the dropped pawn would be
  // protected.
  return attacked(s, front, opp) ? 1 : 0;
}

int checkmateIfCapture(const NumEffectState& s, Move m, const RatingContext& c) {
  // Without an opposing attacker there is no capture to examine, and a statement about each
  // capture would hold emptily.
  if (!attacked(s, m.to(), alt(s.turn()))) return -1;
  // The mate search gets its own copy, so the position shared by the other oracles can't be
  // changed by it.
  NumEffectState copy = s;
  return checkmate::everyCaptureLeadsToCheckmate(copy, m, 0) ? bucket(c) : -1;
}

int rookDefense(const NumEffectState& s, Move m, const RatingContext& c) {
  if (m.isDrop() || c.progress > 8) return -1;
  for (int mine : {38, 39}) {
    // The rooks are numbers 38 and 39, which add up to 77, so 77 - mine is the other one.
    const Piece rook = s.pieceOf(mine), other = s.pieceOf(77 - mine);
    // Goes on unless this rook is the moving piece and the other one stands on the board for the
    // opponent. A hand piece or an own second rook gives no match.
    if (rook.square() != m.from() || !other.isOnBoard() || other.owner() == s.turn()) continue;
    // Ahead means nearer the far edge from the mover's side. Pieces standing between the two rooks
    // are not looked at.
    const bool ahead = s.turn() == BLACK ? other.square().y() < m.to().y() : other.square().y() > m.to().y();
    return other.square().x() == m.to().x() && ahead ? 0 : -1;
  }
  return -1;
}

int sendOff(const NumEffectState&, Move m, const RatingContext& c) {
  for (size_t i = 0; i < c.sendOffs.size(); ++i)
    if (c.sendOffs[i] == m.to().index()) return (m.isCapture() ? 8 : 0) + bucket(c);
  return -1;
}

int pinAttack(const NumEffectState& s, Move m, const RatingContext& c) {
  int guards = 0;
  // A pinned defender isn't counted as a guard, so a square covered by pinned pieces alone is
  // treated as free to enter.
  for (int n : attackers(s, m.to(), alt(s.turn()))) guards += !c.opponentPins.test(n);
  if (guards > 0) return -1;
  // The attack on the pinned piece has to be new: a piece that already attacked it from its old
  // square doesn't count. Both attacks are worked out on the board before the move.
  auto target = [&](int n) {
    const Position q = s.pieceOf(n).square();
    if (!effectFrom(s, m.ptypeO(), m.to(), q)) return false;
    return m.isDrop() || !effectFrom(s, s.pieceAt(m.from()).ptypeO(), m.from(), q);
  };
  // The opponent's pinned pieces come first, then the mover's own, each by rising number, and the
  // first hit decides the cell. The own flag is worth 8 and a pair of kinds 16, so the cells don't
  // overlap.
  for (int own = 0; own < 2; ++own)
    for (int n = 0; n < 40; ++n)
      if ((own ? c.myPins : c.opponentPins).test(n) && target(n))
        return 16 * (14 * (m.ptype() - 2) + (s.pieceOf(n).ptype() - 2)) + 8 * own + bucket(c);
  return -1;
}

int escapePin(const NumEffectState&, Move m, const RatingContext& c) {
  if (m.ptype() != KING) return -1;
  // The order of this table is a priority: with a gold and a pawn both pinned the gold decides. It
  // differs from the numeric order of the kinds, which is used for the index alone.
  const std::pair<Ptype, std::pair<int, int>> ranges[] = {{GOLD, {26, 29}},   {PAWN, {0, 17}},    {LANCE, {32, 35}},
                                                          {KNIGHT, {18, 21}}, {SILVER, {22, 25}}, {BISHOP, {36, 37}},
                                                          {ROOK, {38, 39}}};
  // The king's destination plays no part; whether a pin exists before the move is enough.
  for (const auto& [t, r] : ranges)
    for (int n = r.first; n <= r.second; ++n)
      if (c.myPins.test(n)) return 8 * (t - GOLD) + bucket(c);
  return -1;
}

// ---- chase, karanari and threatmate features
int chase(const NumEffectState& s, Move m, const RatingContext& c) {
  const Move last = lastMove(c);
  // The moved piece, on its new square, must attack the piece the opponent has just moved.
  if (last.to().index() == 0 || !effectFrom(s, m.ptypeO(), m.to(), last.to())) return -1;
  // How the chased piece got there: 0 by a capture, 1 by a drop, 2 by leaving a square the mover
  // attacks now, 3 by some other move. The first that fits wins, so a capture out of an attack is
  // 0.
  const int kind = last.isCapture() ? 0 : last.isDrop() ? 1 : attacked(s, last.from(), s.turn()) ? 2 : 3;
  const int t = m.ptype();
  // Promoted kinds have one slot, the later kinds two, for a board move and a drop. That makes 22
  // slots, and 22 × 14 kinds of chased piece gives the 308 per way of arriving.
  const int slot = t <= PROOK ? t - 2 : 2 * t - 10 + m.isDrop();
  return 308 * kind + 22 * (last.ptype() - 2) + slot;
}

// Exactly one king step away, the square itself excluded; inBlock includes it. The coordinates may
// lie off the board.
bool nextTo(Position a, int x, int y) { return std::max(std::abs(a.x() - x), std::abs(a.y() - y)) == 1; }
bool inBlock(Position k, int x, int y) { return std::max(std::abs(k.x() - x), std::abs(k.y() - y)) <= 1; }

// Whether a piece of kind o on s reaches the 3 x 3 block of king square k:
// one step of its moves lands in the block, or one of its lines, walked on
// an empty unbounded board, comes next to k at a board square d (the square
// before k when k is on the line), with the squares before d empty now.
bool reachesBlock(const NumEffectState& s, PtypeO o, Position sq, Position k) {
  test::Step steps[8];
  // The steps are given as seen from BLACK, and f turns them round for WHITE.
  const int n = test::brutePtypeSteps(getPtype(o), steps), f = getOwner(o) == BLACK ? 1 : -1;
  for (int i = 0; i < n; ++i)
    if (inBlock(k, sq.x() + f * steps[i].dx, sq.y() + f * steps[i].dy)) return true;
  int dx = 0, dy = 0, distance = 0;
  // j starts at 2 because a first step into the block was handled above. d is the square before
  // the king, hence j - 1.
  for (int i = 0; i < n && distance == 0; ++i) {  // k on a line
    if (!steps[i].slide) continue;
    for (int j = 2; j < 12; ++j)
      if (sq.x() + j * f * steps[i].dx == k.x() && sq.y() + j * f * steps[i].dy == k.y()) {
        dx = f * steps[i].dx, dy = f * steps[i].dy, distance = j - 1;
        break;
      }
  }
  // Tried only if no line runs through k. The first line in step order that passes next to k is
  // taken, and if it is blocked or leaves the board no other line is tried.
  for (int i = 0; i < n && distance == 0; ++i) {  // else the first line passing next to k
    if (!steps[i].slide) continue;
    for (int j = 2; j < 12; ++j)
      if (nextTo(k, sq.x() + j * f * steps[i].dx, sq.y() + j * f * steps[i].dy)) {
        dx = f * steps[i].dx, dy = f * steps[i].dy, distance = j;
        break;
      }
  }
  if (distance == 0 || !onBoard(sq.x() + distance * dx, sq.y() + distance * dy)) return false;
  // The squares before d must be empty, but d itself may be occupied, so a line that ends on a
  // piece beside the king still reaches the block.
  for (int j = 1; j < distance; ++j)
    if (!s.pieceAt(Position(sq.x() + j * dx, sq.y() + j * dy)).isEmpty()) return false;
  return true;
}
// The square d of that reach, or none when it does not count.
std::optional<Position> reachSquare(const NumEffectState& s, PtypeO o, Position sq, Position k) {
  test::Step steps[8];
  const int n = test::brutePtypeSteps(getPtype(o), steps), f = getOwner(o) == BLACK ? 1 : -1;
  // A single step into the block gives the square of the piece itself, not the square it would
  // step to.
  for (int i = 0; i < n; ++i)
    if (inBlock(k, sq.x() + f * steps[i].dx, sq.y() + f * steps[i].dy)) return sq;
  // Blocking and the edge are judged by reachesBlock; the two loops below only find d again, so
  // they must try the lines in the same order as it does.
  if (!reachesBlock(s, o, sq, k)) return std::nullopt;
  for (int i = 0; i < n; ++i) {
    if (!steps[i].slide) continue;
    for (int j = 2; j < 12; ++j)
      if (sq.x() + j * f * steps[i].dx == k.x() && sq.y() + j * f * steps[i].dy == k.y())
        return Position(sq.x() + (j - 1) * f * steps[i].dx, sq.y() + (j - 1) * f * steps[i].dy);
  }
  for (int i = 0; i < n; ++i) {
    if (!steps[i].slide) continue;
    for (int j = 2; j < 12; ++j)
      if (nextTo(k, sq.x() + j * f * steps[i].dx, sq.y() + j * f * steps[i].dy))
        return Position(sq.x() + j * f * steps[i].dx, sq.y() + j * f * steps[i].dy);
  }
  return std::nullopt;
}

int karanari(const NumEffectState& s, Move m, const RatingContext&) {
  const Player me = s.turn();
  // Only a promotion of a rook or bishop that takes nothing and starts inside the promotion zone
  // is considered.
  if (!m.isPromotion() || (m.ptype() != PROOK && m.ptype() != PBISHOP) || m.isCapture() || !inZone(me, m.from()))
    return -1;
  const Position k = s.kingSquare(alt(me));
  const bool bishop = m.ptype() == PBISHOP;
  // A move that newly brings the piece to bear on the king's surroundings has a purpose of its own
  // and is left out. The old square is tested with the unpromoted kind and the new one with the
  // promoted kind.
  if (!reachesBlock(s, newPtypeO(me, bishop ? BISHOP : ROOK), m.from(), k) && reachesBlock(s, m.ptypeO(), m.to(), k))
    return -1;
  // Cells are 0 for a rook staying in the zone, 1 for a rook leaving it, 2 for a bishop staying
  // and 3 for a bishop leaving, the last one unless it lands beside its own king.
  if (inZone(me, m.to())) return bishop ? 2 : 0;
  if (!bishop) return 1;
  return nextTo(s.kingSquare(me), m.to().x(), m.to().y()) ? -1 : 3;
}

int threatmate(const NumEffectState& s, Move m, const RatingContext& c) {
  const Player me = s.turn();
  NumEffectState after = s;
  after.makeMove(m);
  // A check is no threat of mate but a forcing move, and passing is meaningful only while neither
  // king is attacked.
  if (attacked(after, after.kingSquare(alt(me)), me) || attacked(after, after.kingSquare(me), alt(me))) return -1;
  // The pass gives the turn back to the mover, so a mate in one found now is what the move
  // threatens if the opponent does nothing about it.
  after.makeMovePass();
  return checkmate::OneMoveMate::hasMate(me, after) ? bucket(c) : -1;
}

// ---- check and add-support features
// The unit step (dx, dy) from a to b on a common rank, file or diagonal.
std::optional<std::pair<int, int>> lineBetween(Position a, Position b) {
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  // The same square and squares off a common line both give no direction, so callers can test the
  // result as a condition.
  if ((dx == 0 && dy == 0) || (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy))) return std::nullopt;
  return std::make_pair(sgn(dx), sgn(dy));
}

int check(const NumEffectState& s, Move m, const RatingContext& c) {
  const Player me = s.turn();
  const Position k = s.kingSquare(alt(me)), f = m.from();
  // Worked out as though the piece stood on its destination already, with the remaining pieces as
  // they are before the move.
  const bool direct = effectFrom(s, m.ptypeO(), m.to(), k);
  bool discovered = false;
  if (!m.isDrop()) {
    bool longOverFrom = false;
    // Numbers 32 to 39 are the lances, bishops and rooks. One of the mover's must slide onto the
    // square being left, otherwise leaving it can't open a line.
    for (int n = 32; n < 40; ++n) {
      const Piece q = s.pieceOf(n);
      if (!q.isOnBoard() || q.owner() != me) continue;
      const auto l = lineBetween(q.square(), f);
      if (l && slidesTowards(q.ptypeO(), l->first, l->second) && effectFrom(s, q.ptypeO(), q.square(), f))
        longOverFrom = true;
    }
    bool pinOrOpen = false;
    if (const auto l = lineBetween(k, f)) {
      int x = k.x() + l->first, y = k.y() + l->second;
      while (onBoard(x, y) && s.pieceAt(Position(x, y)).isEmpty()) x += l->first, y += l->second;
      // The first piece met from the king must be the moving one. The walk then goes on behind it,
      // and needs an own piece that slides back towards the king.
      if (Position(x, y) == f) {
        x += l->first, y += l->second;
        while (onBoard(x, y) && s.pieceAt(Position(x, y)).isEmpty()) x += l->first, y += l->second;
        const Piece behind = onBoard(x, y) ? s.pieceAt(Position(x, y)) : PIECE_EDGE;
        pinOrOpen = behind.isPiece() && behind.owner() == me && slidesTowards(behind.ptypeO(), -l->first, -l->second);
      }
    }
    // A move along the same line keeps it closed, so the directions to the king before and after
    // must differ. A destination on no line with the king has an empty direction, which differs
    // too.
    discovered = longOverFrom && pinOrOpen && lineBetween(f, k) != lineBetween(m.to(), k);
  }
  int kind;
  // Kinds are 0 for a direct check, 1 for a direct check by a piece leaving a square that an own
  // piece numbered 32 or more attacks, 2 for a discovered check alone and 3 for both at once. No
  // check gives no cell.
  if (!direct) kind = discovered ? 2 : -1;
  else if (discovered) kind = 3;
  else if (m.isDrop()) kind = 0;
  else {
    const std::vector<int> a = attackers(s, f, me);
    kind = std::any_of(a.begin(), a.end(), [](int n) { return n >= 32; }) ? 1 : 0;
  }
  return kind < 0 ? -1 : 8 * kind + bucket(c);
}

int immediateAddSupport(const NumEffectState& s, Move m, const RatingContext& c) {
  const Move last = lastMove(c);
  // Taking the piece that moved last is not support, so it is left out.
  if (last.to().index() == 0 || m.to() == last.to()) return -1;
  const Piece q = s.pieceAt(last.to());
  for (int n = 0; n < 40; ++n) {
    const Piece t = s.pieceOf(n);
    // Looks for an own piece that the last moved piece attacks and the moved piece now covers.
    // Pieces are read before the move, so the mover's own old square can qualify as well.
    if (t.isOnBoard() && t.owner() == s.turn() && effectFrom(s, q.ptypeO(), q.square(), t.square()) &&
        effectFrom(s, m.ptypeO(), m.to(), t.square()))
      return ((m.ptype() - 2) * 14 + (last.ptype() - 2)) * 8 + bucket(c);
  }
  return -1;
}

// ---- king-relative and board-position features
int kingRelX(const NumEffectState& s, Move m, const RatingContext& c, bool attack) {
  const Position k = s.kingSquare(attack ? alt(s.turn()) : s.turn());
  // Distances in files are unsigned, so left and right of the king are alike. On the board they
  // are 0 to 8, which leaves 9 free to mark a drop: a step from two files away to one gives 1 × 10
  // + 2 = 12.
  const int dx = std::abs(m.to().x() - k.x()), ox = m.isDrop() ? 9 : std::abs(m.from().x() - k.x());
  return ((dx * 10 + ox) * 14 + m.ptype() - 2) * 8 + bucket(c);
}
int kingRelY(const NumEffectState& s, Move m, const RatingContext& c, bool attack) {
  const Position k = s.kingSquare(attack ? alt(s.turn()) : s.turn());
  const int f = m.player() == BLACK ? 1 : -1;
  // Ranks keep their sign, turned to the mover's view, so in front of the king and behind it
  // differ. Adding 8 makes -8 to 8 into 0 to 16, and a drop's 9 becomes 17, hence the factor 18.
  const int dy = f * (m.to().y() - k.y()), oy = m.isDrop() ? 9 : f * (m.from().y() - k.y());
  return (((dy + 8) * 18 + oy + 8) * 14 + m.ptype() - 2) * 8 + bucket(c);
}
// Kinds up to KING can't be dropped and have one slot each, 0 to 6. The seven others have a pair,
// board move then drop, which fills 7 to 20 and gives 21 slots.
int positionKind(Move m) { return m.ptype() <= KING ? m.ptype() - 2 : 2 * m.ptype() - 11 + m.isDrop(); }
int positionX(const NumEffectState&, Move m, const RatingContext& c) {
  // Mirrors the files about the centre: 9 becomes 1 and 6 becomes 4, while 5 stays.
  const int fx = m.to().x() <= 5 ? m.to().x() : 10 - m.to().x();
  return ((fx - 1) * 21 + positionKind(m)) * 8 + bucket(c);
}
int positionY(const NumEffectState&, Move m, const RatingContext& c) {
  // Turns WHITE's ranks round, so 1 is the far edge for either side.
  const int fy = m.player() == BLACK ? m.to().y() : 10 - m.to().y();
  return ((fy - 1) * 21 + positionKind(m)) * 8 + bucket(c);
}

// ---- king-neighbourhood features
int attackKing8(const NumEffectState& s, Move m, const RatingContext& c) {
  const std::optional<Position> d = reachSquare(s, m.ptypeO(), m.to(), s.kingSquare(alt(s.turn())));
  // The square that the line comes to may be the one just vacated, which isn't counted as an
  // attack.
  if (!d || (!m.isDrop() && *d == m.from())) return -1;
  // Only a new attack counts, so a piece that already bore on d from its old square gives no
  // match.
  if (!m.isDrop() && effectFrom(s, s.pieceAt(m.from()).ptypeO(), m.from(), *d)) return -1;
  // If the piece reaches the block by a single step, d is its destination, and w is then the piece
  // being captured or an empty square.
  const Piece w = s.pieceAt(*d);
  const int slot = w.isEmpty() ? 28 : 2 * (w.ptype() - 2) + isOther(w, m.player());
  return ((effectIndex(s, *d, c) * 14 + m.ptype() - 2) * 29 + slot) * 8 + bucket(c);
}

bool opponentLineReaches(const NumEffectState& s, Position sq, Position k) {
  const Player opp = alt(s.turn());
  const std::vector<int> a = attackers(s, sq, opp);
  // Returns the first attacker in the number range, relying on the list being in rising order.
  auto lowest = [&](int lo, int hi) {
    for (int n : a)
      if (n >= lo && n <= hi) return n;
    return -1;
  };
  // The plain kind is used even for a promoted bishop or rook, so the extra king steps don't count
  // as a line.
  if (const int b = lowest(36, 37); b >= 0 && reachesBlock(s, newPtypeO(opp, BISHOP), s.pieceOf(b).square(), k))
    return true;
  if (const int r = lowest(38, 39); r >= 0 && reachesBlock(s, newPtypeO(opp, ROOK), s.pieceOf(r).square(), k))
    return true;
  // A promoted lance has no line. It isn't passed over in favour of another lance either, since
  // the first one found decides.
  const int l = lowest(32, 35);
  return l >= 0 && s.pieceOf(l).ptype() == LANCE && reachesBlock(s, newPtypeO(opp, LANCE), s.pieceOf(l).square(), k);
}
int defenseKing8(const NumEffectState& s, Move m, const RatingContext& c) {
  // A move defends if it lands beside its own king, bears on the king's surroundings, or lands
  // where an opposing line piece that reaches them attacks. Board moves also qualify if the king
  // itself moves or the piece leaves a square beside it.
  const Position k = s.kingSquare(s.turn()), to = m.to();
  bool defends;
  if (m.isDrop())
    defends = nextTo(k, to.x(), to.y()) || reachesBlock(s, m.ptypeO(), to, k) || opponentLineReaches(s, to, k);
  else
    defends = m.ptype() == KING || nextTo(k, to.x(), to.y()) || nextTo(k, m.from().x(), m.from().y()) ||
              reachesBlock(s, m.ptypeO(), to, k) || opponentLineReaches(s, to, k);
  if (!defends) return -1;
  // attackedAroundKing comes from the context and is the leading part of the index; board moves
  // have the odd slot of each pair, drops the even one.
  return ((c.attackedAroundKing * 14 + m.ptype() - 2) * 2 + !m.isDrop()) * 8 + bucket(c);
}

// ---- capture features
int capture(const NumEffectState& s, Move m, const RatingContext& c) {
  // The exchange value is scaled by 100 / 128, truncating towards zero, before it is put in a
  // band. The oracle gives a band for quiet moves and drops too, so the group applies to each
  // move.
  const int v = eval::StaticExchange::see(s, m, c.myPins, c.opponentPins) * 100 / 128;
  int band = 6;
  for (int b = 0; b < 13; ++b) {
    // Bands are half open, lower bound included: -50 and 50 both fall in band 6 and 51 in band 7.
    // An exchange value of 128 scales to 100 and so lands in band 7.
    static const int bounds[14] = {-999999, -1050, -850, -650, -450, -250, -50, 51, 251, 451, 651, 851, 1051, 999999};
    if (bounds[b] <= v && v < bounds[b + 1]) band = b;
  }
  return band * 8 + bucket(c);
}

int dropCaptured(const NumEffectState&, Move m, const RatingContext& c) {
  if (!m.isDrop() || historyMoves(c) < 2) return -1;
  const Move mine = lastMove(c, 2);
  // A captured piece goes to hand unpromoted, so the kind taken is compared in that form: after
  // taking a promoted silver, dropping a silver matches.
  if (mine.to().index() == 0 || !mine.isCapture() || unpromote(mine.capturePtype()) != m.ptype()) return -1;
  return (m.ptype() - KING) * 8 + bucket(c);
}

// ---- bigram attack feature
int bigram(const NumEffectState& s, Move m, const RatingContext& c, bool sameSide, bool byFile) {
  if (historyMoves(c) < 1 + sameSide) return -1;
  // With sameSide the earlier move is the mover's own, two back; otherwise it is the opponent's
  // last one. The history must hold that many moves.
  const Move e = lastMove(c, 1 + sameSide);
  if (e.to().index() == 0) return -1;
  const Position k = s.kingSquare(alt(s.turn()));
  auto relative = [&](Move x, int& dx, int& dy) {
    dx = x.to().x() - k.x();
    // The rank offset is turned by the player of the move in question, so an opponent's earlier
    // move is seen from the opponent's side, though the king is the same for both.
    dy = (x.player() == BLACK ? 1 : -1) * (x.to().y() - k.y());
    return std::abs(dx) <= 2 && std::abs(dy) <= 2;
  };
  int dx1, dy1, dx2, dy2;
  if (!relative(e, dx1, dy1) || !relative(m, dx2, dy2)) return -1;
  const int v = byFile ? k.x() : m.player() == BLACK ? k.y() : 10 - k.y();
  // Edges are kept apart and the middle is merged: 1 and 2 give 0 and 1, 3 to 7 give 2, 8 and 9
  // give 3 and 4.
  const int kingIndex = v <= 2 ? v - 1 : v <= 7 ? 2 : v - 5;
  // Five digits to base 5, at most 3124. Offsets (0, 1) then (1, 0) with the king on file 5 give 2
  // × 625 + 3 × 125 + 3 × 25 + 2 × 5 + 2 = 1712.
  return (dx1 + 2) * 625 + (dy1 + 2) * 125 + (dx2 + 2) * 25 + (dy2 + 2) * 5 + kingIndex;
}

std::map<std::string, Oracle> oracles() {
  using namespace std::placeholders;
  std::map<std::string, Oracle> o = {
      {"FromEffect", fromEffect},
      {"PtypeAttacked", ptypeAttacked},
      {"ImmediateEscape", immediateEscape},
      {"KingEscape", kingEscape},
  };
  // LONG_UL in second place marks a pattern of one step; the others name both steps in order.
  const std::pair<const char*, std::pair<Direction, Direction>> patterns[] = {
      {"PatternU", {U, LONG_UL}},   {"PatternD", {D, LONG_UL}},     {"PatternUU", {U, U}},
      {"PatternDR", {DR, LONG_UL}}, {"PatternL", {L, LONG_UL}},     {"PatternUL", {UL, LONG_UL}},
      {"PatternUR", {UR, LONG_UL}}, {"PatternR", {R, LONG_UL}},     {"PatternDL", {DL, LONG_UL}},
      {"PatternRR", {R, R}},        {"PatternUUL", {UUL, LONG_UL}}, {"PatternUUR", {UUR, LONG_UL}},
      {"PatternLL", {L, L}},        {"PatternURR", {UR, R}},        {"PatternULL", {UL, L}},
  };
  for (const auto& [name, d] : patterns) o[name] = std::bind(patternSquare, _1, _2, _3, d.first, d.second);
  for (int line = 0; line < 4; ++line) {
    o["PatLong" + std::to_string(line)] = std::bind(patternLong, _1, _2, _3, line);
    o["PatLong2" + std::to_string(line)] = std::bind(patternLong2, _1, _2, _3, line);
  }
  o["PatternBlockKY"] = std::bind(patternBlock, _1, _2, _3, LANCE);
  o["PatternBlockKA"] = std::bind(patternBlock, _1, _2, _3, BISHOP);
  o["PatternBlockHI"] = std::bind(patternBlock, _1, _2, _3, ROOK);
  const std::pair<const char*, Oracle> rest[] = {
      {"TakeBack", takeBack},
      {"Block", block},
      {"ToSupported", toSupported},
      {"Open", open},
      {"Cont.Capture", continueCapture},
      {"PawnAttack", pawnAttack},
      {"BadLance", badLance},
      {"CheckmateCap", checkmateIfCapture},
      {"RookDefense", rookDefense},
      {"SendOff", sendOff},
      {"PinAttack", pinAttack},
      {"EscapePin", escapePin},
      {"Chase", chase},
      {"Karanari", karanari},
      {"Threatmate", threatmate},
      {"Check", check},
      {"ImmediateAddSupport", immediateAddSupport},
      {"KingRelAX", std::bind(kingRelX, _1, _2, _3, true)},
      {"KingRelDX", std::bind(kingRelX, _1, _2, _3, false)},
      {"KingRelAY", std::bind(kingRelY, _1, _2, _3, true)},
      {"KingRelDY", std::bind(kingRelY, _1, _2, _3, false)},
      {"PositionX", positionX},
      {"PositionY", positionY},
      {"AttackKing8", attackKing8},
      {"DefenseKing8", defenseKing8},
      {"Capture", capture},
      {"DropCaptured", dropCaptured},
      {"BigramA=X", std::bind(bigram, _1, _2, _3, true, true)},
      {"BigramA!X", std::bind(bigram, _1, _2, _3, false, true)},
      {"BigramA=Y", std::bind(bigram, _1, _2, _3, true, false)},
      {"BigramA!Y", std::bind(bigram, _1, _2, _3, false, false)},
  };
  for (const auto& [name, oracle] : rest) o[name] = oracle;
  return o;
}

// ------------------------------------------------------------ positions
const std::vector<RatedPosition>& positions() {
  // Built on first use and then shared, since each group test walks the whole list.
  static const std::vector<RatedPosition> all = [] {
    std::vector<RatedPosition> p = test::recordPositions(9);
    for (const RatedPosition& r : test::randomPositions(60, 40)) p.push_back(r);
    // Few pieces on the board and many in hand: drops and moves next to
    // every edge.
    for (int crowd : {25, 40})
      for (const RatedPosition& r : test::randomPositions(30, 41 + crowd, crowd)) p.push_back(r);
    // Early random play: rooks on the board, pawns taken and retaken.
    for (unsigned seed = 50; seed < 56; ++seed) {
      const test::RecordGame g = test::randomGame(seed, 60);
      NumEffectState st(g.initial);
      std::vector<Move> history;
      for (size_t i = 0; i < g.moves.size(); ++i) {
        // Saved before the move is made, so state and history agree: at i = 3 the history holds
        // the first three moves.
        if (i % 2 == 1) p.push_back({st, history, g.name + " ply " + std::to_string(i)});
        st.makeMove(g.moves[i]);
        history.push_back(g.moves[i]);
      }
    }
    return p;
  }();
  return all;
}

// Runs the oracles of the named groups over every legal move of every
// position, and reports the first few differences of each group; the
// feature at the expected index must match the move too.
void checkGroups(const std::map<std::string, Oracle>& table) {
  const StandardFeatureSet& set = test::standardSet();
  std::map<std::string, int> faults, matched;
  int n = 0;
  for (const RatedPosition& p : positions()) {
    // The progress follows the running number of the position and not its real progress, so the
    // contexts go through 0 to 15 and fill all the buckets.
    const RatingContext c = test::contextFor(p, n++ % 16);
    for (const Move m : test::legalMoves(p.state))
      for (const auto& [name, oracle] : table) {
        const int g = set.findGroup(name);
        ASSERT_GE(g, 0) << name;
        // The group and feature get a new copy for each question, while the oracle reads the
        // original, so neither can influence the other.
        NumEffectState s = p.state;
        // Any negative answer means no match, so it is brought to the -1 the oracles use.
        const int actual = std::max(set.group(g).matchingFeature(s, m, c), -1);
        const int expected = oracle(p.state, m, c);
        // Guards the subscript below, and shows an oracle whose layout is larger than the group.
        ASSERT_LT(expected, static_cast<int>(set.group(g).size())) << name;
        matched[name] += expected >= 0;
        // The counter goes up only on a difference, and the comparison limits the output to three
        // reports per group, shared with the check of the feature below.
        if (actual != expected && faults[name]++ < 3)
          ADD_FAILURE() << name << ": " << p.origin << " " << m << " gives " << actual << ", the rules give "
                        << expected << "\n"
                        << p.state;
        // The feature itself agrees.
        if (expected >= 0 && !set.group(g)[static_cast<size_t>(expected)].matches(s, m, c) && faults[name]++ < 3)
          ADD_FAILURE() << name << ": " << p.origin << " " << m << " does not match feature " << expected << "\n"
                        << p.state;
      }
  }
  // Two sides that both say -1 agree trivially, so a group must have matched at least ten times
  // for its comparison to mean something.
  for (const auto& [name, oracle] : table) EXPECT_GE(matched[name], 10) << name << " hardly ever applies";
}

// The oracles of the named groups.
std::map<std::string, Oracle> only(std::initializer_list<const char*> names) {
  const std::map<std::string, Oracle> all = oracles();
  std::map<std::string, Oracle> out;
  // at throws for a name without an oracle, so a misspelt name fails the test and isn't dropped
  // quietly.
  for (const char* n : names) out[n] = all.at(n);
  return out;
}

TEST(FeatureCells, TacticalGroups) {
  checkGroups(only({"TakeBack", "Block", "ToSupported", "Open", "Cont.Capture", "PawnAttack", "BadLance", "CheckmateCap",
                    "RookDefense", "SendOff", "PinAttack", "EscapePin"}));
}

TEST(FeatureCells, ChaseKaranariAndThreatmateGroups) { checkGroups(only({"Chase", "Karanari", "Threatmate"})); }

TEST(FeatureCells, CheckAndSupportGroups) { checkGroups(only({"Check", "ImmediateAddSupport"})); }

TEST(FeatureCells, KingRelativeAndPositionGroups) {
  checkGroups(only({"KingRelAX", "KingRelDX", "KingRelAY", "KingRelDY", "PositionX", "PositionY"}));
}

TEST(FeatureCells, EffectAndEscapeGroups) {
  checkGroups(only({"FromEffect", "PtypeAttacked", "ImmediateEscape", "KingEscape"}));
}

TEST(FeatureCells, KingNeighbourhoodGroups) { checkGroups(only({"AttackKing8", "DefenseKing8"})); }

TEST(FeatureCells, CaptureGroups) { checkGroups(only({"Capture", "DropCaptured"})); }

TEST(FeatureCells, PatternGroups) {
  std::map<std::string, Oracle> table;
  // A prefix test: rfind from position 0 can find Pat only at the start, which takes in both the
  // Pattern and the PatLong names.
  for (const auto& [name, oracle] : oracles())
    if (name.rfind("Pat", 0) == 0) table[name] = oracle;
  // Fifteen neighbouring squares, four lines of each long kind and three blocking groups, 26 in
  // all; a pattern lost from the table would otherwise go unnoticed.
  EXPECT_EQ(table.size(), 15u + 4 + 4 + 3);
  checkGroups(table);
}

TEST(FeatureCells, BigramGroups) { checkGroups(only({"BigramA=X", "BigramA!X", "BigramA=Y", "BigramA!Y"})); }

// Every group of the standard set has its oracle here.
TEST(FeatureCells, EveryStandardGroupIsChecked) {
  const std::map<std::string, Oracle> all = oracles();
  // Goes from the library's names to the oracles, so a group added to the standard set fails here
  // until it has an oracle.
  for (const std::string& name : test::standardGroupNames()) EXPECT_TRUE(all.count(name)) << name;
}

}  // namespace
}  // namespace kiv::rating
