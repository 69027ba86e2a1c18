/*
 * Picks the moves a quiescence search tries for player P against O: captures, check evasions,
 * quiet promotions, drops, attacks on the king area and on valuable pieces, and defences.
 * Typically a move generator fills a local list, each move is weighed by P's attackers (o) against
 * O's (x) on its destination, and survivors go to the caller's list through pushBounded or
 * appendBounded. Counts come from the board before the move, so a board mover is already in o
 * while a drop must be added. Some methods also look at how full the caller's list is, so the
 * order of calls changes what they add.
 */
#include "search/quiescence_generator.h"

#include <cstdlib>

#include "core/tables.h"
#include "effect_tables/reach_table.h"
#include "move_generator/attack_square.h"
#include "move_generator/capture.h"
#include "move_generator/check.h"
#include "move_generator/drop_lance_behind.h"
#include "move_generator/evasion.h"
#include "move_generator/king_neighbour_attack.h"
#include "move_generator/move_action.h"
#include "move_generator/piece_moves.h"
#include "move_generator/quiet_promotions.h"
#include "move_generator/support_line.h"
#include "search/capture_order.h"

namespace kiv::search {

namespace quiescence {

// Material scale indexed by Ptype. Thresholds further down lean on its gaps: 511 lets only a pawn
// (128) pass, 512 adds lance and knight, 767 adds the silver (704), and above 1024 stand only the
// rook, the promoted majors and the king. Changing an entry shifts those filters too.
int pieceValue(Ptype t) {
  static constexpr int values[PTYPE_SIZE] = {0,   0,     768, 768, 768, 768,  1472, 1664,
                                             12800, 768, 128, 512, 512, 704, 1024, 1216};
  return values[t];
}

// Tests whether a piece of type o would attack target from a square it need not stand on yet, so
// it can judge a move before it is made. Off-board squares and from equal to target give false.
bool attacksSquare(const state::NumEffectState& state, PtypeO o, Position from, Position target) {
  if (!from.isOnBoard() || !target.isOnBoard() || from == target) return false;
  const int e = ptypeTable.getEffect(o, from, target);
  if (e == 0) return false;
  // Bit 0 marks a direct hit, which nothing in between can stop.
  if (e & 1) return true;
  // Without bit 0 the value is twice the step of a long move, so halving it gives the one-square
  // offset toward target. The walk stops before target, which may therefore be occupied.
  const Offset step(e / 2);
  for (Position s = from + step; s != target; s += step)
    if (!state.pieceAt(s).isEmpty()) return false;
  return true;
}

// Like attacksSquare, but the goal comes from a table keyed by piece, square and king: either a
// direct reach or a long offset to the first square that counts. The signs of that offset give the
// unit step, and only the squares strictly before that first square must be empty.
bool reachesKingArea(const state::NumEffectState& state, PtypeO o, Position from, Position king) {
  if (!from.isOnBoard() || !king.isOnBoard()) return false;
  const effect::ReachEntry& r = effect::reachTable().entry(o, from, king);
  if (r.direct) return true;
  if (r.longOffset.zero()) return false;
  const Position first = from + r.longOffset;
  const int dx = (first.x() > from.x()) - (first.x() < from.x());
  const int dy = (first.y() > from.y()) - (first.y() < from.y());
  const Offset step(dx, dy);
  for (Position s = from + step; s != first; s += step)
    if (!state.pieceAt(s).isEmpty()) return false;
  return true;
}

// Piece numbers are grouped by basic type and stay with a piece when it promotes, so the mask also
// covers promoted pieces of that kind.
PieceMask kindMask(Ptype t) {
  PieceMask m;
  for (int n = ptypeTable.begin(t); n < ptypeTable.end(t); ++n) m.set(n);
  return m;
}

}  // namespace quiescence

using namespace quiescence;
using move_generator::PushLegalMove;
using move_generator::PushMove;
using State = state::NumEffectState;

namespace {
// Bit n stands for piece number n: pawns 0 to 17, knights 18 to 21, silvers 22 to 25, golds 26 to
// 29, lances 32 to 35, bishops 36 and 37, rooks 38 and 39; 30 and 31 are in none of the masks.
// Code that needs the unpromoted form must test ptype as well.
constexpr uint64_t PAWNS = 0x3ffffull;
constexpr uint64_t KNIGHTS = 0xfull << 18;
constexpr uint64_t SILVERS = 0xfull << 22;
constexpr uint64_t GOLDS = 0xfull << 26;
constexpr uint64_t LANCES = 0xfull << 32;
constexpr uint64_t BISHOPS = 0x3ull << 36;
constexpr uint64_t ROOKS = 0x3ull << 38;
constexpr uint64_t LONGS = LANCES | BISHOPS | ROOKS;

bool isLongType(Ptype t) { return isMajor(t); }
}  // namespace

template <Player P>
Move QuiescenceGenerator<P>::drop(Position to, Ptype t) {
  return move_generator::detail::dropMove<P>(to, t);
}
template <Player P>
Move QuiescenceGenerator<P>::quiet(Position from, Position to, Ptype t) {
  return move_generator::detail::quietMove<P>(from, to, t, false);
}

// Expects a move already known to end in an attack on target. If an own long piece bears on the
// square being left and the mover, in its form after the move, does not hit target from its new
// square, the attack must come from the opened line.
template <Player P>
bool QuiescenceGenerator<P>::isDiscovered(const State& s, Move m, Position target) {
  if (m.isDrop()) return false;
  if ((s.effectSetAt(m.from()) & s.piecesOnBoardOf(P) & PieceMask(LONGS)).none()) return false;
  return !attacksSquare(s, newPtypeO(P, m.ptype()), m.to(), target);
}

// ------------------------------------------------------------ captures
template <Player P>
void QuiescenceGenerator<P>::captureKind(const State& state, MoveVector& moves, Ptype kind, Piece except) {
  // Only victims P already attacks are visited, so an empty mask costs no generator call.
  PieceMask victims = state.piecesOnBoardOf(O) & state.effectedMaskOf(P) & kindMask(kind);
  if (except.isPiece() && except.ptype() == kind) victims.reset(except.number());
  const size_t start = moves.size();
  PushBounded action(moves);
  while (victims.any())
    move_generator::CaptureOnSquare<P>::generate(state, state.pieceOf(victims.takeOneBit()).square(), action);
  // For bishop and knight victims, a pawn capture onto a square O defends is followed by lance
  // drops behind that pawn, which add weight to the exchange.
  if ((kind != BISHOP && kind != KNIGHT) || !state.hasPieceOnStand(P, LANCE)) return;
  // The end is fixed before lances are appended, and start skips what the caller had already
  // collected, so just the captures made by this call are examined.
  const size_t end = moves.size();
  for (size_t i = start; i < end; ++i) {
    const Move m = moves[i];
    if (m.isDrop() || m.oldPtype() != PAWN || !state.hasEffectAt(O, m.to())) continue;
    MoveVector lances;
    move_generator::DropLanceBehind<P>::generate(state, m.from(), lances);
    appendBounded(moves, lances);
  }
}

// Keeps evasions of the own king that look sound on a plain count. A board mover needs 2 own
// attackers on the square, itself and one supporter; a drop needs 1, as it is not counted yet.
// King moves and captures pass without a count.
template <Player P>
void QuiescenceGenerator<P>::generateEscapes(const State& state, MoveVector& moves) {
  MoveVector raw;
  PushMove action(raw);
  move_generator::Evasion<P>::generateCheap(state, state.kingPiece(P), action);
  for (Move m : raw) {
    const Position d = m.to();
    // A pawn is judged by its type before the move: one that promotes on
    // the way in blocks as well as one that does not.
    const bool keep = m.ptype() == KING || m.isCapture() || (!m.isDrop() && own(state, d) >= 2) ||
                      (m.isDrop() && own(state, d) >= 1) || (m.oldPtype() == PAWN && opp(state, d) >= 2);
    if (keep) pushBounded(moves, m);
  }
}

// Returns true when P has an easy way out of check: a king move, or a supported block on a square
// O attacks just once while the checker is unbacked. King moves are never stored. Captures go to
// moves at once and stay there whatever the result; other sound blocks are added only when the
// answer is false.
template <Player P>
bool QuiescenceGenerator<P>::generateCheckEscapes(const State& state, MoveVector& moves, bool checkerBacked) {
  MoveVector raw, held;
  PushMove action(raw);
  move_generator::Evasion<P>::generate(state, state.kingPiece(P), action);
  bool escape = false;
  Position last = Position::STAND();
  for (Move m : raw) {
    if (m.ptype() == KING && !m.isDrop()) {
      escape = true;
      continue;
    }
    if (m.isCapture()) {
      pushBounded(moves, m);
      continue;
    }
    const Position d = m.to();
    // The drop is added so that both kinds of move compare alike: one supporter plus a drop gives
    // 2 against a single attacker and passes, an unsupported drop gives 1 against 1 and is
    // skipped.
    const int o = own(state, d) + (m.isDrop() ? 1 : 0), x = opp(state, d);
    if (o <= x) continue;
    // With one attacker on the blocking square and no backing behind the checker, the block holds,
    // so it counts as an escape instead of a move to search.
    if (!checkerBacked && x == 1) {
      escape = true;
    } else if (d != last) {
      pushBounded(held, m);
    }
    // Keeps one held block per square. This works by comparing neighbours, so it depends on the
    // generator listing moves to the same square one after another.
    last = d;
  }
  if (escape) return true;
  appendBounded(moves, held);
  return false;
}

// ------------------------------------------------------------ promotions and drops
template <Player P>
void QuiescenceGenerator<P>::generatePromotions(const State& state, PieceMask pins, MoveVector& moves) {
  // Keeps quiet promotions that win the count on the target square, or tie it when a pawn
  // promotes. For a contested pawn, moves that bring support from behind are added first.
  MoveVector raw;
  PushMove action(raw);
  move_generator::QuietPromotions<P>::generate(state, action);
  for (Move m : raw) {
    const Position f = m.from(), t = m.to();
    const int x = effectiveOpp(state, t, pins);
    const int o = withBacking(state, t, own(state, t), x);
    const bool pawn = m.oldPtype() == PAWN;
    // With x = 2 and o = 1 the promotion itself is rejected below, but one more supporter would
    // level the count, so the rook and lance moves are still tried.
    if (pawn && x > 0 && o + 1 >= x) {
      for (int n = 38; n <= 39; ++n) {
        const Piece rook = state.pieceOf(n);
        // A rook outside the zone stands no further forward than a pawn about to promote, so the
        // square s on the pawn's file ends up behind the pawn.
        if (!rook.isOnBoardByOwner<P>() || rook.ptype() != ROOK || inZone(rook.square())) continue;
        const Position s(f.x(), rook.square().y());
        // This also drops a rook already on the pawn's file, and a rook on the pawn's own rank,
        // where s is the pawn's square. The walks below need s to differ from both starting
        // squares, or they would not meet it.
        if (!state.pieceAt(s).isEmpty()) continue;
        bool clear = true;
        const Offset fileStep(0, s.y() > f.y() ? 1 : -1);
        for (Position q = f + fileStep; clear && q != s; q += fileStep) clear = state.pieceAt(q).isEmpty();
        const Offset rankStep(s.x() > rook.square().x() ? 1 : -1, 0);
        for (Position q = rook.square() + rankStep; clear && q != s; q += rankStep) clear = state.pieceAt(q).isEmpty();
        if (clear) pushBounded(moves, quiet(rook.square(), s, ROOK));
      }
      if (state.hasPieceOnStand(P, LANCE)) {
        MoveVector lances;
        move_generator::DropLanceBehind<P>::generate(state, f, lances);
        appendBounded(moves, lances);
      }
    }
    if (o > x || (o == x && pawn)) pushBounded(moves, m);
  }
}

// Tries rook and bishop drops on the three ranks furthest from P, 1 to 3 for BLACK and 7 to 9 for
// WHITE, on empty squares O does not attack.
template <Player P>
void QuiescenceGenerator<P>::generateMajorDrops(const State& state, MoveVector& moves) {
  const bool rook = state.hasPieceOnStand(P, ROOK), bishop = state.hasPieceOnStand(P, BISHOP);
  if (!rook && !bishop) return;
  const int y0 = P == BLACK ? 1 : 7;
  for (int x = 1; x <= 9; ++x)
    for (int y = y0; y < y0 + 3; ++y) {
      const Position s(x, y);
      if (!state.pieceAt(s).isEmpty() || opp(state, s) != 0) continue;
      if (rook) pushBounded(moves, drop(s, ROOK));
      if (bishop) pushBounded(moves, drop(s, BISHOP));
    }
}

// Moves an unattacked, unpromoted bishop diagonally forward to unattacked squares short of the
// zone. Since no enemy piece hits the bishop, no enemy line ends at it, so the counts on the
// destination squares stay true after it leaves.
template <Player P>
void QuiescenceGenerator<P>::generateSafeBishopAdvances(const State& state, MoveVector& moves) {
  for (int n = 36; n <= 37; ++n) {
    const Piece b = state.pieceOf(n);
    if (!b.isOnBoardByOwner<P>() || b.ptype() != BISHOP || opp(state, b.square()) != 0) continue;
    for (const Direction d : {UL, UR}) {
      const Offset step = directionOffset<P>(d);
      // The walk needs the border to read as non-empty; nothing else stops it at the edge.
      for (Position s = b.square() + step; state.pieceAt(s).isEmpty() && !inZone(s); s += step)
        if (opp(state, s) == 0) pushBounded(moves, quiet(b.square(), s, BISHOP));
    }
  }
}

// Keeps king moves to squares without enemy effect. The counts are taken with the king still in
// place, so they are exact when it is not in check.
template <Player P>
void QuiescenceGenerator<P>::generateKingMoves(const State& state, MoveVector& moves) {
  MoveVector raw;
  PushMove action(raw);
  move_generator::PieceMoves<P>::generate(state, state.kingPiece(P), action);
  for (Move m : raw)
    if (opp(state, m.to()) == 0) pushBounded(moves, m);
}

// Works for promoted pieces only; basic types and the king return at once. Captures are never
// added here, but one that takes anything other than an unpromoted pawn suppresses the weaker
// quiet moves.
template <Player P>
void QuiescenceGenerator<P>::generateSafePieceMoves(const State& state, Piece piece, MoveVector& moves) {
  const Ptype t = piece.ptype();
  if (!isPiece(t) || isBasic(t) || t == KING) return;
  MoveVector raw, held;
  PushMove action(raw);
  move_generator::PieceMoves<P>::generate(state, piece, action);
  bool goodCapture = false, backed = false;
  for (Move m : raw) {
    if (m.isCapture()) {
      if (m.capturePtype() != PAWN) goodCapture = true;
      continue;
    }
    const Position d = m.to();
    const int o = own(state, d), x = opp(state, d);
    if (o > x) {
      pushBounded(moves, m);
      continue;
    }
    // Backing attackers are looked up only when the direct count falls short. With o = 1, x = 1
    // and one piece behind, the sum 2 passes.
    const int b = effect::countBackingAttackers(state, d, P);
    if (b > 0) backed = true;
    if (o + b > x)
      pushBounded(moves, m);
    else
      pushBounded(held, m);
  }
  // One backed move is enough to release the whole held list, including moves that have no backing
  // themselves.
  if (!goodCapture && backed) appendBounded(moves, held);
}

// Returns true at the first safe quiet move; otherwise returns false with the unsafe quiet moves
// collected. Moves pushed before a true result stay in the list, so the caller has to allow for
// them.
template <Player P>
bool QuiescenceGenerator<P>::hasSafeMove(const State& state, Piece piece, MoveVector& moves) {
  MoveVector raw;
  PushMove action(raw);
  move_generator::PieceMoves<P>::generate(state, piece, action);
  const Position f = piece.square();
  const bool longAttacked = (state.effectSetAt(f) & state.piecesOnBoardOf(O) & PieceMask(LONGS)).any();
  const bool threatened =
      own(state, f) == 0 && (opp(state, f) >= 2 || effect::hasBackedAttacker(state, f, O));
  const bool major = isMajor(piece.ptype());
  for (Move m : raw) {
    if (m.isCapture()) continue;
    const Position t = m.to();
    // When an enemy long piece hits f, its line may run on once the piece leaves, so the attack on
    // t is tested with f vacated. Otherwise the plain count is enough.
    const bool safe = longAttacked ? !state.isAttackedWithoutPiece<O>(t, f) : opp(state, t) == 0;
    if (safe) {
      const bool adjacent = std::abs(t.x() - f.x()) <= 1 && std::abs(t.y() - f.y()) <= 1;
      // A threatened major that merely shuffles one square within its own camp is not treated as
      // saved; such a move is collected like an unsafe one and the search for a better one goes
      // on.
      if (!(threatened && major && inOwnCamp(t) && adjacent)) return true;
    }
    pushBounded(moves, m);
  }
  return false;
}

// The knight attacks from the two squares beside b2, the left one first.
template <Player P>
void QuiescenceGenerator<P>::knightAttacksFrom(const State& state, PieceMask pins, Position b2, bool knightInHand,
                                               MoveVector& moves) {
  // File numbers grow toward BLACK's left, so the sign flips for WHITE.
  const Offset left(P == BLACK ? 1 : -1, 0);
  generateKnightAttack(state, pins, b2 + left, knightInHand, moves);
  generateKnightAttack(state, pins, b2 - left, knightInHand, moves);
}

// Attacks each enemy gold from the square before it (b1) with a pawn, lance or silver, from
// further back with a lance, and from the two knight squares beside b2. An own bishop bearing on
// the gold counts as one extra attacker on b1.
template <Player P>
void QuiescenceGenerator<P>::generatePawnAttacksOnGolds(const State& state, PieceMask pins, MoveVector& moves) {
  const bool knightInHand = state.hasPieceOnStand(P, KNIGHT);
  for (int n = 26; n <= 29; ++n) {
    const Piece gold = state.pieceOf(n);
    if (!gold.isOnBoardByOwner<O>()) continue;
    const Position g = gold.square(), b1 = g + back(), b2 = b1 + back();
    const bool bishopOnTarget = (state.effectSetAt(g) & state.piecesOnBoardOf(P) & PieceMask(BISHOPS)).any();
    if (state.pieceAt(b1).isEmpty()) {
      const int x = effectiveOpp(state, b1, pins);
      int o = withBacking(state, b1, own(state, b1) + (bishopOnTarget ? 1 : 0), x);
      const bool bishopOnB2 = (state.effectSetAt(b2) & state.piecesOnBoardOf(P) & PieceMask(BISHOPS)).any();
      const Piece p2 = state.pieceAt(b2);
      if (!inZone(b1) && (o >= x || bishopOnB2) && p2.isOwnerOf(P) && p2.ptype() == PAWN) {
        pushBounded(moves, quiet(b2, b1, PAWN));
        // The raised count applies to the drops below. With o = 1 and x = 2, a bishop covering b2
        // admits the pawn push, then o = 2 lets lance and silver drops through as well.
        ++o;
      }
      if (o >= x) {
        if (canDropPawnOn(state, b1)) pushBounded(moves, drop(b1, PAWN));
        if (state.hasPieceOnStand(P, LANCE)) pushBounded(moves, drop(b1, LANCE));
        if (state.hasPieceOnStand(P, SILVER)) pushBounded(moves, drop(b1, SILVER));
      }
      // A distant lance is tried only if O cannot answer with a pawn drop in between: O has none
      // in hand, or already has a pawn on this file, where a second is illegal. Both b1 and b2
      // must be empty for the line to be open.
      if (state.hasPieceOnStand(P, LANCE) &&
          (!state.hasPieceOnStand(O, PAWN) || state.isPawnMaskSet(O, g.x())) && state.pieceAt(b2).isEmpty())
        for (Position s = b2; state.pieceAt(s).isEmpty(); s += back())
          if (own(state, s) >= effectiveOpp(state, s, pins)) pushBounded(moves, drop(s, LANCE));
    }
    // Knights jump, so this runs even when b1 is occupied.
    if (b1.isOnBoard()) knightAttacksFrom(state, pins, b2, knightInHand, moves);
  }
}

// Attacks enemy silvers much as golds are attacked, but with a looser rule for a silver that
// protects its own king: there a pawn may be given up on b1 even when o is below x.
template <Player P>
void QuiescenceGenerator<P>::generatePawnAttacksOnSilvers(const State& state, PieceMask pins, MoveVector& moves) {
  const bool knightInHand = state.hasPieceOnStand(P, KNIGHT);
  for (int n = 22; n <= 25; ++n) {
    const Piece silver = state.pieceOf(n);
    if (!silver.isOnBoardByOwner<O>()) continue;
    const Position s = silver.square(), b1 = s + back(), b2 = b1 + back();
    if (state.pieceAt(b1).isEmpty()) {
      const bool bishopOnTarget = (state.effectSetAt(s) & state.piecesOnBoardOf(P) & PieceMask(BISHOPS)).any();
      const int x = effectiveOpp(state, b1, pins);
      const int o = withBacking(state, b1, own(state, b1) + (bishopOnTarget ? 1 : 0), x);
      const bool guards = attacksSquare(state, silver.ptypeO(), s, state.kingSquare(O));
      // This ends the whole turn of the silver, not just its b1 moves: knight and side attacks are
      // skipped too.
      if (o < x && !guards) continue;
      const Piece p2 = state.pieceAt(b2);
      if (!inZone(b1) && p2.isOwnerOf(P) && p2.ptype() == PAWN) pushBounded(moves, quiet(b2, b1, PAWN));
      if (canDropPawnOn(state, b1)) pushBounded(moves, drop(b1, PAWN));
      // A silver that does not guard its king gets pawn moves only. The knight and side attacks
      // below are therefore reached for a guarding silver, or for one whose b1 is occupied.
      if (!guards) continue;
      if (o >= x) {
        if (state.hasPieceOnStand(P, LANCE)) pushBounded(moves, drop(b1, LANCE));
        if (state.hasPieceOnStand(P, SILVER)) pushBounded(moves, drop(b1, SILVER));
      }
    }
    if (b1.isOnBoard()) knightAttacksFrom(state, pins, b2, knightInHand, moves);
    // A silver cannot move sideways, so the squares beside it are good places to attack it from.
    for (const int dx : {1, -1}) {
      const Position side = s + Offset(dx, 0);
      if (!state.pieceAt(side).isEmpty() || own(state, side) < opp(state, side)) continue;
      MoveVector raw;
      PushMove action(raw);
      // The square is empty here, so the capture generator yields plain moves onto it. Promotions
      // are dropped, and so are movers that already attack the silver, as they would add no new
      // threat.
      move_generator::CaptureOnSquare<P>::generate(state, side, action);
      for (Move m : raw) {
        if (m.isPromotion()) continue;
        const Piece mover = state.pieceAt(m.from());
        if (state.hasEffectByPiece(mover, s)) continue;
        pushBounded(moves, m);
      }
    }
  }
}

// Covers unpromoted knights only, since a promoted one keeps its number but moves differently. A
// pawn on b2 is already in o, while a dropped pawn is not, hence o + 1: with o = 0 and x = 1 the
// drop is still kept.
template <Player P>
void QuiescenceGenerator<P>::generatePawnAttacksOnKnights(const State& state, PieceMask pins, MoveVector& moves) {
  for (int n = 18; n <= 21; ++n) {
    const Piece knight = state.pieceOf(n);
    if (!knight.isOnBoardByOwner<O>() || knight.ptype() != KNIGHT) continue;
    const Position b1 = knight.square() + back(), b2 = b1 + back();
    if (!state.pieceAt(b1).isEmpty()) continue;
    const int x = effectiveOpp(state, b1, pins), o = own(state, b1);
    const Piece p2 = state.pieceAt(b2);
    if (o >= x && !inZone(b1) && p2.isOwnerOf(P) && p2.ptype() == PAWN) pushBounded(moves, quiet(b2, b1, PAWN));
    if (canDropPawnOn(state, b1) && o + 1 >= x) pushBounded(moves, drop(b1, PAWN));
  }
}

// Puts a knight on k, by drop if o is at least x and by board move if o exceeds x. The board move
// needs the stricter test because the knight itself is part of o: alone against one attacker it
// stands at 1 to 1 and is refused.
template <Player P>
void QuiescenceGenerator<P>::generateKnightAttack(const State& state, PieceMask pins, Position k, bool knightInHand,
                                                  MoveVector& moves) {
  if (!state.pieceAt(k).isEmpty()) return;
  const int x = effectiveOpp(state, k, pins);
  int o = own(state, k);
  // The corrections below apply when one enemy attacker covers k and the count is close. Each adds
  // to o when that attacker would pay for capturing.
  if (x == 1 && (o == 1 || (o == 0 && knightInHand))) {
    const PieceMask golds = state.effectSetAt(k) & state.piecesOnBoardOf(O) & PieceMask(GOLDS);
    if (golds.any()) {
      // The square ahead of the gold as P sees it lies behind the gold. If a piece of O stands
      // there and P attacks it at least as often as O defends it, the gold leaving for k gives
      // that piece up.
      const Position front = state.pieceOf(golds.lowestNumber()).square() + forward();
      if (state.pieceAt(front).isOwnerOf(O) && opp(state, front) <= own(state, front)) ++o;
    }
    const Position front = k + forward();
    const Piece f = state.pieceAt(front);
    // An enemy piece directly ahead of k that could take the knight blocks an own bishop; by
    // capturing, it would open the bishop's line.
    if (f.isOwnerOf(O) && state.hasEffectByPiece(f, k) &&
        (state.effectSetAt(front) & state.piecesOnBoardOf(P) & PieceMask(BISHOPS)).any())
      ++o;
  }
  if (o < x) return;
  if (knightInHand && relativeRank(k) >= 3) pushBounded(moves, drop(k, KNIGHT));
  if (o > x) {
    PieceMask knights = state.effectSetAt(k) & state.piecesOnBoardOf(P) & PieceMask(KNIGHTS);
    while (knights.any()) {
      const Piece kn = state.pieceOf(knights.takeOneBit());
      if (kn.ptype() == KNIGHT) pushBounded(moves, quiet(kn.square(), k, KNIGHT));
    }
  }
}

// ------------------------------------------------------------ attacks
template <Player P>
void QuiescenceGenerator<P>::generateAddEffectMoves(const State& state, PieceMask pins, bool noLiberty,
                                                    const effect::SendOffSquareVector& sendoffs, MoveVector& moves) {
  // Filters non-promoting checks. Discovered checks pass at once, send-off squares skip the count,
  // and the rest need P's effects on the square to match or beat O's. A missing liberty counts as
  // one extra attacker.
  const Position king = state.kingSquare(O);
  MoveVector cand, held;
  PushMove push(cand);
  PushLegalMove legal(state, push);
  move_generator::Check<P, PushLegalMove>::generate(state, king, legal);
  for (Move m : cand) {
    const Position d = m.to();
    if (m.isPromotion() || redundantNonPromotion(m)) continue;
    // Under pieceValue this leaves captures of an unpromoted pawn; each dearer victim is at least
    // 512.
    if (m.isCapture() && pieceValue(m.capturePtype()) > 511) continue;
    if (isDiscovered(state, m, king)) {
      pushBounded(moves, m);
      continue;
    }
    const Ptype t = m.ptype();
    if (t != PAWN && t != KNIGHT && pawnInFront(state, d)) continue;
    bool keep = sendoffs.isMember(static_cast<uint8_t>(d.uintValue()));
    if (!keep) {
      int o = (noLiberty ? 1 : 0) + own(state, d) + (m.isDrop() ? 1 : 0);
      const int x = effectiveOpp(state, d, pins);
      // Indirect support is added in stages, each only while the count still falls short, so a
      // move that already wins needs no further lookups.
      if (o <= x) o += effect::countBackingAttackers(state, d, P);
      if (o <= x) o += effect::countShadowEffects(state, d, P);
      if (t == KNIGHT && state.hasEffectAt(P, d + forward())) ++o;
      if (o > x) {
        keep = true;
      } else if (o == x) {
        // On a tie, a pawn, a promoted pawn or a move with pawn or lance support is kept at once.
        // Others are held back, and only if send-off squares exist and something besides a dropped
        // piece counts for P.
        const bool support = (state.effectSetAt(d) & state.piecesOnBoardOf(P) & PieceMask(PAWNS | LANCES)).any();
        if (t == PAWN || t == PPAWN || support)
          pushBounded(moves, m);
        else if ((noLiberty ? 1 : 0) + own(state, d) >= 1 && !sendoffs.empty())
          pushBounded(held, m);
        continue;
      } else {
        // A losing count is accepted just for a pawn against a king on an edge file.
        keep = t == PAWN && (king.x() == 1 || king.x() == 9);
      }
    }
    if (!keep) continue;
    // A pawn drop in the zone is preceded by the same drop one square further back, provided that
    // square is empty and P has no pawn on the file.
    if (m.isDrop() && t == PAWN && inZone(d) && state.pieceAt(d + back()).isEmpty() &&
        !state.isPawnMaskSet(P, d.x()))
      pushBounded(moves, drop(d + back(), PAWN));
    pushBounded(moves, m);
  }
  // The size includes what earlier calls put in, so held ties act as a filler for a nearly empty
  // list.
  if (moves.size() <= 2) appendBounded(moves, held);
}

template <Player P>
void QuiescenceGenerator<P>::generateAttacksOnKingNeighbours(const State& state, PieceMask pins, MoveVector& moves,
                                                             bool noLiberty) {
  effect::SendOffSquareVector sendoffs;
  effect::sendOffSquares<P>(state, state.kingSquare(O), sendoffs);
  generateAddEffectMoves(state, pins, noLiberty, sendoffs, moves);
}

// Ranks quiet moves that attack squares around O's king. The best go straight to moves; the others
// wait in a, b and c and fill the list in that order up to a small limit. Equal counts are enough
// only for a pawn.
template <Player P>
void QuiescenceGenerator<P>::generateKingNeighbourAttacks(const State& state, PieceMask pins, MoveVector& moves) {
  const Position king = state.kingSquare(O);
  MoveVector cand, a, b, c;
  PushMove push(cand);
  move_generator::KingNeighbourAttack<P>::generate(state, push);
  for (Move m : cand) {
    if (m.isPromotion() || redundantNonPromotion(m) || m.isCapture()) continue;
    const Position d = m.to();
    const Ptype t = m.ptype();
    const int x = effectiveOpp(state, d, pins);
    int o = withBacking(state, d, own(state, d) + (m.isDrop() ? 1 : 0), x);
    if (t == PAWN && state.hasEffectAt(P, d + forward())) ++o;
    if (o < x || (o == x && t != PAWN)) continue;
    if (!isLongType(t)) {
      if ((t == GOLD || (isPromoted(t) && t != PBISHOP && t != PROOK)) && relativeRank(d) == 1) continue;
      if (t != PAWN) {
        // A piece an enemy pawn can take is dropped altogether; one under a lance's attack is
        // merely moved to the second list.
        if ((state.effectSetAt(d) & state.piecesOnBoardOf(O) & PieceMask(PAWNS)).any()) continue;
        if ((state.effectSetAt(d) & state.piecesOnBoardOf(O) & PieceMask(LANCES)).any()) {
          pushBounded(b, m);
          continue;
        }
      }
      const bool adjacent = std::abs(d.x() - king.x()) <= 1 && std::abs(d.y() - king.y()) <= 1;
      if (adjacent) {
        pushBounded(m.isDrop() ? moves : b, m);
      } else {
        pushBounded(a, m);
      }
    } else {
      // Major pieces must land on a square without any counted enemy attacker, however well
      // supported they are.
      if (x != 0) continue;
      if ((t == PBISHOP || t == PROOK) && d.x() == king.x() && std::abs(d.y() - king.y()) <= 2)
        pushBounded(moves, m);
      else
        pushBounded(m.isDrop() ? c : b, m);
    }
  }
  // The test below is inclusive, so filling stops at 4 moves when the king is on the rank furthest
  // from P and at 3 otherwise, counting moves already in the list.
  const size_t limit = relativeRank(king) == 1 ? 3 : 2;
  for (const MoveVector* list : {&a, &b, &c})
    for (Move m : *list)
      if (moves.size() <= limit) pushBounded(moves, m);
}

// Filters quiet moves from the support-line generator with the same weighing as the king-neighbour
// attacks: a surplus is needed, except that a pawn may tie. There is no ranking and no size limit
// here.
template <Player P>
void QuiescenceGenerator<P>::generateAlignedAttacks(const State& state, PieceMask pins, MoveVector& moves) {
  MoveVector cand;
  PushMove push(cand);
  move_generator::SupportLineNextToKing<P>::generate(state, push);
  for (Move m : cand) {
    if (m.isPromotion() || redundantNonPromotion(m) || m.isCapture()) continue;
    const Position d = m.to();
    const Ptype t = m.ptype();
    const int x = effectiveOpp(state, d, pins);
    int o = withBacking(state, d, own(state, d) + (m.isDrop() ? 1 : 0), x);
    if (t == PAWN && state.hasEffectAt(P, d + forward())) ++o;
    if (o < x) continue;
    if (o == x) {
      if (t == PAWN) pushBounded(moves, m);
      continue;
    }
    if (t != PAWN && pawnInFront(state, d)) continue;
    pushBounded(moves, m);
  }
}

// Looks for moves that newly attack O's bishops and rooks, promoted ones included. Targets are
// split into open and guarded, so attacks on undefended or shut-in pieces are offered first and
// attacks on defended ones fill up the list.
template <Player P>
void QuiescenceGenerator<P>::generateAttacksOnLongPieces(const State& state, PieceMask pins, MoveVector& moves) {
  MoveVector open, guarded, h1, h2;
  for (int n = 36; n <= 39; ++n) {
    const Piece target = state.pieceOf(n);
    if (!target.isOnBoardByOwner<O>()) continue;
    const Position s = target.square();
    // An unpromoted rook with an occupied square directly ahead counts as shut in and is treated
    // as open even if defended.
    const bool shutIn = target.ptype() == ROOK && !state.pieceAt(s + directionOffset<O>(U)).isEmpty();
    MoveVector* chosen;
    if (state.hasEffectAt(O, s))
      chosen = shutIn ? &open : &guarded;
    else if (shutIn)
      chosen = &open;
    else if (state.hasEffectAt(P, s))
      continue;
    else
      chosen = &open;
    MoveVector cand;
    PushMove push(cand);
    PushLegalMove legal(state, push);
    move_generator::AttackSquare<P, PushLegalMove>::generate(state, s, legal);
    for (Move m : cand) {
      if (redundantNonPromotion(m)) continue;
      if (isDiscovered(state, m, s)) {
        if ((!m.isCapture() && !m.isPromotion()) || state.hasEffectAt(O, m.to())) pushBounded(moves, m);
      } else if (!m.isCapture() && !m.isPromotion()) {
        pushBounded(*chosen, m);
      }
    }
  }
  // Weighs each attack and sends cheap ones to first, costly ones to second. Pieces other than a
  // pawn need a surplus, with a tie allowed for a promoted pawn.
  auto classify = [&](const MoveVector& in, MoveVector& first, MoveVector& second) {
    for (Move m : in) {
      const Position d = m.to();
      const Ptype t = m.ptype();
      const int x = effectiveOpp(state, d, pins);
      const int o = withBacking(state, d, own(state, d) + (m.isDrop() ? 1 : 0), x);
      if (t == PAWN) {
        // A lone pawn on an attacked square is kept only if both a rook and a bishop of O cover
        // it.
        if (x != 0 && o == 1) {
          const PieceMask e = state.effectSetAt(d) & state.piecesOnBoardOf(O);
          if (!((e & PieceMask(ROOKS)).any() && (e & PieceMask(BISHOPS)).any())) continue;
        }
      } else if (o < x || (o == x && t != PPAWN)) {
        continue;
      }
      if (t != PAWN && pawnInFront(state, d)) continue;
      if (!m.isDrop()) {
        pushBounded(pieceValue(t) > 1024 && x != 0 ? second : first, m);
        continue;
      }
      if (t == PAWN && inZone(d) && state.pieceAt(d + back()).isEmpty()) pushBounded(first, drop(d + back(), PAWN));
      // Pawn, lance and knight drops stay in first; silver and dearer go to second.
      pushBounded(pieceValue(t) > 512 ? second : first, m);
    }
  };
  classify(open, moves, h1);
  classify(guarded, moves, h2);
  // From 6 moves on nothing more is added. The check is repeated after h1, so a long h1 also shuts
  // out h2.
  if (moves.size() > 5) return;
  appendBounded(moves, h1);
  if (moves.size() > 5) return;
  for (Move m : h2)
    if (pieceValue(m.ptype()) <= 767) pushBounded(moves, m);
}

// ------------------------------------------------------------ defence
template <Player P>
void QuiescenceGenerator<P>::generateDefenseOf(const State& state, Piece target, MoveVector& moves, bool supportOnly) {
  // Defends one piece in two stages: first blocks and retreats, unless supportOnly, then moves
  // that protect it where it stands. The attacker is valued by its unpromoted type; with no
  // attacker the king's value is used, and the second stage ends at its opp test.
  const Position s = target.square();
  const Piece cheapest = state.selectCheapestPiece(state.effectSetAt(s) & state.piecesOnBoardOf(O));
  const Ptype attackerType = cheapest.isPiece() ? unpromote(cheapest.ptype()) : KING;
  const int a = pieceValue(attackerType);
  MoveVector raw;
  if (!supportOnly) {
    PushMove action(raw);
    move_generator::Evasion<P>::generateCheap(state, target, action);
    for (Move m : raw) {
      const Position d = m.to();
      if (m.isDrop()) {
        if (m.ptype() == PAWN && own(state, d) >= 1) pushBounded(moves, m);
      } else if (m.from() == s) {
        // Retreats of the target itself are kept without weighing the destination.
        if (!m.isCapture() && !m.isPromotion() && !redundantNonPromotion(m)) pushBounded(moves, m);
      } else if (own(state, d) >= 2 && pieceValue(m.ptype()) <= a && !m.isCapture() && !m.isPromotion() &&
                 !redundantNonPromotion(m)) {
        pushBounded(moves, m);
      }
    }
  }
  // Protection helps only against a single attacker whose exchange is not too costly. A bishop
  // (1024) hit by a silver (704) differs by 320 and goes on; a rook (1216) hit by a silver differs
  // by 512 and stops here.
  if (attackerType == PAWN || pieceValue(target.ptype()) - a > 511 || own(state, s) != 0 || opp(state, s) != 1) return;
  raw.clear();
  PushMove push(raw);
  PushLegalMove legal(state, push);
  // Aimed at the own piece's square, the attack generator yields moves that would recapture there.
  move_generator::AttackSquare<P, PushLegalMove>::generate(state, s, legal);
  for (Move m : raw) {
    const Position d = m.to();
    if (m.isDrop()) {
      if ((m.ptype() == PAWN || m.ptype() == LANCE) && (!state.hasEffectAt(O, d) || state.hasEffectAt(P, d)))
        pushBounded(moves, m);
    } else if (own(state, d) > opp(state, d) && !m.isCapture() && !m.isPromotion() && !redundantNonPromotion(m)) {
      pushBounded(moves, m);
    }
  }
  const PieceMask bishops = state.effectSetAt(s) & state.piecesOnBoardOf(O) & PieceMask(BISHOPS);
  if (bishops.any() && state.hasPieceOnStand(P, BISHOP)) {
    const Position b = state.pieceOf(bishops.lowestNumber()).square();
    // The step points from the target to the enemy bishop, and the walk goes on past it. A bishop
    // dropped behind it on the same line retakes along that line if the enemy bishop captures on
    // s.
    const int dx = (b.x() > s.x()) - (b.x() < s.x()), dy = (b.y() > s.y()) - (b.y() < s.y());
    const Offset step(dx, dy);
    for (Position q = b + step; state.pieceAt(q).isEmpty(); q += step)
      if (state.hasEffectAt(P, q)) {
        pushBounded(moves, drop(q, BISHOP));
        break;
      }
  }
}

// Handles each attacked major piece, rooks before bishops. Only if there is none does it turn to
// the other kinds, and then to a single piece: the lowest-numbered one of the first attacked kind
// in the order of the table.
template <Player P>
void QuiescenceGenerator<P>::generateDefenseOfMinorPieces(const State& state, MoveVector& moves) {
  const PieceMask attacked = state.piecesOnBoardOf(P) & state.effectedMaskOf(O);
  bool major = false;
  for (const int n : {38, 39, 36, 37})
    if (attacked.test(n)) {
      generateDefenseOf(state, state.pieceOf(n), moves, false);
      major = true;
    }
  if (major) return;
  struct Kind {
    uint64_t mask;
    int support;  // 0 escape too, 1 support only, 2 support only when promoted
  };
  static constexpr Kind kinds[] = {{GOLDS, 0}, {SILVERS, 0}, {KNIGHTS, 2}, {LANCES, 1}, {PAWNS, 1}};
  for (const Kind& k : kinds) {
    const PieceMask m = attacked & PieceMask(k.mask);
    if (m.none()) continue;
    const Piece p = state.pieceOf(m.lowestNumber());
    const bool supportOnly = k.support == 1 || (k.support == 2 && p.ptype() == PKNIGHT);
    generateDefenseOf(state, p, moves, supportOnly);
    return;
  }
}

template <Player P>
void QuiescenceGenerator<P>::generateThreatDefense(const State& state, Move lastMove, const PieceVector& threatened,
                                                   MoveVector& moves) {
  // Answers O's last move. If it was a pawn move, only the piece directly ahead of that pawn is
  // looked after; otherwise the first two entries of threatened are defended, so their order
  // matters. Pawn, lance and knight get support only.
  const Position l = lastMove.to();
  if (l.index() == 0 || !l.isOnBoard()) return;
  if (lastMove.ptype() != PAWN) {
    for (size_t i = 0; i < threatened.size() && i < 2; ++i)
      generateDefenseOf(state, threatened[i], moves, pieceValue(threatened[i].ptype()) <= 512);
    return;
  }
  const Piece x = state.pieceAt(l + directionOffset<O>(U));
  if (!x.isOwnerOf(P)) return;
  MoveVector raw;
  PushMove action(raw);
  move_generator::Evasion<P>::generate(state, x, action);
  for (Move m : raw) {
    const Position d = m.to();
    const int o = own(state, d), y = opp(state, d);
    if (o < y) continue;
    // Taking the pawn needs a strict surplus but may promote. Elsewhere a tie is enough for a
    // capture, and promotions are left out.
    if (d == l) {
      if (o != y && !redundantNonPromotion(m)) pushBounded(moves, m);
      continue;
    }
    if (o == y && !m.isCapture()) continue;
    if (m.isPromotion() || redundantNonPromotion(m)) continue;
    pushBounded(moves, m);
  }
}

template <Player P>
void QuiescenceGenerator<P>::generateBreakThreatmate(const State& state, Move threatmate, PieceMask pins,
                                                     MoveVector& moves) {
  // Collects answers to a mate threatened on t, in stages: cover t, occupy it, block the support,
  // and make room next to the king. Costlier or less likely covers wait in h1 and h2 until the
  // end.
  const Position t = threatmate.to();
  if (!t.isOnBoard()) return;
  MoveVector raw, h1, h2;
  {
    PushMove push(raw);
    PushLegalMove legal(state, push);
    move_generator::AttackSquare<P, PushLegalMove>::generate(state, t, legal);
  }
  for (Move m : raw) {
    const Ptype mt = m.ptype();
    if (mt == KING) continue;
    if (!m.isDrop()) {
      if (m.isPromotion() || redundantNonPromotion(m)) continue;
      // A major piece that already covers t gains nothing by covering it from another square.
      if (isLongType(mt) && state.hasEffectByPiece(state.pieceAt(m.from()), t)) continue;
    }
    const Position d = m.to();
    // The mover leaves its old square and no longer supports its new one, so it is taken out of
    // the count. An unsupported piece is accepted only where x is 0.
    const int supporters = own(state, d) - (m.isDrop() ? 0 : 1);
    const int x = effectiveOpp(state, d, pins);
    if (supporters <= 0 && x != 0) continue;
    if (!isLongType(mt)) {
      if (m.isDrop() && (mt == GOLD || mt == SILVER) && (d.x() == 1 || d.x() == 9))
        pushBounded(h1, m);
      else
        pushBounded(moves, m);
    } else {
      pushBounded(x == 0 ? h1 : h2, m);
    }
  }
  // Fills the square before O can drop there, with one drop of the first usable piece in the order
  // pawn, lance, knight, silver, gold. The tests rule out a second pawn on the file and ranks
  // where the piece could never move again.
  if (threatmate.isDrop() && state.pieceAt(t).isEmpty()) {
    const int r = relativeRank(t);
    if (state.hasPieceOnStand(P, PAWN) && !state.isPawnMaskSet(P, t.x()) && r != 1)
      pushBounded(moves, drop(t, PAWN));
    else if (state.hasPieceOnStand(P, LANCE) && r != 1)
      pushBounded(moves, drop(t, LANCE));
    else if (state.hasPieceOnStand(P, KNIGHT) && r >= 3)
      pushBounded(moves, drop(t, KNIGHT));
    else if (state.hasPieceOnStand(P, SILVER))
      pushBounded(moves, drop(t, SILVER));
    else if (state.hasPieceOnStand(P, GOLD))
      pushBounded(moves, drop(t, GOLD));
  }
  raw.clear();
  generateThreatmateSupportBlocks(state, threatmate, raw);
  const Ptype preferred = state.hasPieceOnStand(P, PAWN)     ? PAWN
                          : state.hasPieceOnStand(P, LANCE)  ? LANCE
                          : state.hasPieceOnStand(P, KNIGHT) ? KNIGHT
                                                             : PTYPE_EMPTY;
  for (Move b : raw) {
    const Position d = b.to();
    const int o = own(state, d) + (b.isDrop() ? 1 : 0);
    const bool safe = o > opp(state, d) || (o >= 2 && b.ptype() == PAWN);
    if (!safe) continue;
    // Skips a dearer block where the rank would allow the preferred cheap piece: from rank 3 on
    // for a knight, from rank 2 on for pawn or lance.
    if (preferred != PTYPE_EMPTY && b.ptype() != preferred &&
        relativeRank(d) >= (preferred == KNIGHT ? 3 : 2))
      continue;
    pushBounded(moves, b);
    // Only the first block that passes is taken.
    break;
  }
  raw.clear();
  {
    PushMove push(raw);
    const Position k = state.kingSquare(P);
    for (const Direction d : {UL, U, UR, L, R, DL, D, DR}) {
      const Piece p = state.pieceAt(k + directionOffset<P>(d));
      // An own piece beside the king on a square O does not attack takes up a possible flight
      // square, so moving it away gives the king room.
      if (p.isOwnerOf(P) && !state.hasEffectAt(O, p.square())) move_generator::PieceMoves<P>::generate(state, p, push);
    }
  }
  for (Move m : raw)
    if (!m.isPromotion() && !redundantNonPromotion(m) && (!m.isCapture() || pieceValue(m.capturePtype()) <= 511))
      pushBounded(moves, m);
  for (const MoveVector* list : {&h1, &h2})
    for (Move m : *list)
      if (moves.size() <= 7) pushBounded(moves, m);
}

// The member templates are defined in this source file, so both players must be instantiated here
// for other files to link against them.
template class QuiescenceGenerator<BLACK>;
template class QuiescenceGenerator<WHITE>;

}  // namespace kiv::search
