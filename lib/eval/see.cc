/*
 * Scores a move by what it wins at once plus the outcome of the captures that follow on its
 * destination. Both evaluations list the capturers of the two sides, cheapest direct ones first,
 * and hand them to exchange, which plays them alternately and then works backwards through the
 * choices to stop. Inside the templates values are signed for BLACK whoever moves; the untemplated
 * see turns that into the mover's view. The board stays as it was before the move, so the moving
 * piece must be dropped from its side's list.
 */
#include "eval/see.h"

#include "core/tables.h"
#include "move_generator/legal_attacker.h"
#include "core/piece_value_table.h"
#include "move_generator/uncovers_king.h"

namespace kiv::eval {
namespace {

// Walks from `square` away from `target` and appends the pieces of `owner`
// that would slide onto `target` once everything in front of them is gone.
void collectLineBehind(const state::NumEffectState& state, Position target, Position square, Player owner,
                       PtypeOPositionVector& out) {
  // A knight's jump gives a zero step: no line joins the squares, and the loop below would stay on
  // one square.
  const Offset d = unitStepOf(target, square);
  if (d.zero()) return;
  // There is no bounds test: the walk relies on squares beyond the edge not reading as empty. A
  // line piece of the owner is stored and passed, so two lances on one file are both found.
  for (Position p = square + d;; p += d) {
    const Piece piece = state.pieceAt(p);
    if (piece.isEmpty()) continue;
    if (!piece.isOwnerOf(owner) || out.full()) return;
    // At two or more steps only a line of the piece's kind reaches `target`.
    if (ptypeTable.getEffect(piece.ptypeO(), p, target) == 0) return;
    out.push_back({piece.ptypeO(), p});
  }
}

void appendAll(PtypeOPositionVector& to, const PtypeOPositionVector& from) {
  for (const PtypeOPosition& e : from)
    if (!to.full()) to.push_back(e);
}

void pushPieces(const state::NumEffectState& state, PieceMask mask, PtypeOPositionVector& out) {
  while (mask.any()) {
    const Piece p = state.pieceOf(mask.takeOneBit());
    out.push_back({p.ptypeO(), p.square()});
  }
}

// An unpromoted piece that may promote, capturing on `to` from `from`.
bool promotesOnCapture(PtypeO o, Position from, Position to) {
  const Ptype t = getPtype(o);
  if (!isBasic(t) || !canPromote(t)) return false;
  const Player owner = getOwner(o);
  return to.canPromote(owner) || from.canPromote(owner);
}

// The shared collection of see: `from` is 0 for a drop.
template <Player P>
void findAttackers(const state::NumEffectState& state, Position to, Position from, const PieceMask& opponentPins,
                   PtypeOPositionVector& mine, PtypeOPositionVector& theirs) {
  constexpr Player O = alt(P);
  const EffectSet effect = state.effectSetAt(to);
  // Pinned opponents are masked out before the size test below, so they neither capture nor make
  // the mover look for more supporters.
  pushPieces(state, PieceMask(effect.pieces().value() & state.piecesOnBoardOf<O>().value() &
                              ~opponentPins.value()),
             theirs);
  // When nobody can capture back, mine stays empty, which does not mean that the mover lacks
  // support.
  if (theirs.empty()) return;
  theirs.sortByPieceValue();

  PieceMask usable = effect.pieces() & state.piecesOnBoardOf<P>();
  // The moving piece attacks its own destination and so is in the effect set, but after the move
  // it stands there and cannot capture on it.
  if (!from.isPieceStand()) usable.reset(state.pieceAt(from).number());
  // exchange reads at most as many entries of mine as of theirs, and x-ray pieces come after the
  // direct ones. With 2 opponents and 2 direct supporters a third supporter would go unread, so
  // the line walks are skipped.
  if (theirs.size() <= static_cast<size_t>(usable.countBit())) {
    pushPieces(state, usable, mine);
    mine.sortByPieceValue();
    return;
  }
  PtypeOPositionVector xray;
  if (!from.isPieceStand()) collectLineBehind(state, to, from, P, xray);
  const StaticExchange::StoreAttackerWithXray store{mine, xray, to, state};
  for (PieceMask m = usable; m.any();) store(state.pieceOf(m.takeOneBit()));
  // The x-ray pieces stay out of the sort and follow the direct ones even when cheaper, since they
  // depend on a piece in front leaving.
  mine.sortByPieceValue();
  appendAll(mine, xray);
  if (theirs.size() <= mine.size()) return;
  xray.clear();
  for (const PtypeOPosition& e : theirs) collectLineBehind(state, to, e.second, P, xray);
  appendAll(mine, xray);
}

// The gain of the move itself: the captured piece and the promotion.
int moveGain(Move move) {
  if (move.isDrop()) return 0;
  int gain = move.isCapture() ? captureValue(move.capturePtypeO()) : 0;
  if (move.isPromotion()) gain += promoteValue(move.ptypeO());
  return gain;
}

}  // namespace

void StaticExchange::StoreAttackerWithXray::operator()(Piece p) const {
  direct.push_back({p.ptypeO(), p.square()});
  collectLineBehind(state, target, p.square(), p.owner(), xray);
}

void StaticExchange::collectXraySupporters(const state::NumEffectState& state, Player player, Position target,
                                           Position from, PtypeOPositionVector& out) {
  collectLineBehind(state, target, from, player, out);
}

template <Player P>
void StaticExchange::collectAttackers(const state::NumEffectState& state, Position square,
                                      PtypeOPositionVector& out) {
  pushPieces(state, state.effectSetAt(square).pieces() & state.piecesOnBoardOf<P>(), out);
}

template <Player P>
int StaticExchange::exchange(const PtypeOPositionVector& mine, const PtypeOPositionVector& theirs, PtypeO onTarget,
                             Position to) {
  // balance[k]: BLACK's material change after k captures; the opponent of P
  // makes the even-numbered captures.
  int balance[2 * 40 + 1];
  int n = 0, v = 0;
  PtypeO cur = onTarget;
  auto capture = [&](const PtypeOPosition& e) {
    v += captureValue(cur);
    cur = e.first;
    if (promotesOnCapture(cur, e.second, to)) {
      cur = promote(cur);
      v += promoteValue(cur);
    }
    balance[++n] = v;
  };
  // Declining the first capture leaves the material as it is; this entry keeps the result at most
  // 0 when P is BLACK and at least 0 when P is WHITE.
  balance[0] = 0;
  for (size_t i = 0; i < theirs.size(); ++i) {
    capture(theirs[i]);
    if (i >= mine.size()) break;
    capture(mine[i]);
  }
  int value = balance[n];
  // value is the outcome of playing on, balance[k] that of stopping after k captures. With P as
  // BLACK and balances 0, -100, 300: at k = 1 BLACK prefers 300 to -100, at k = 0 WHITE prefers 0
  // to 300, so WHITE does not capture and the result is 0.
  for (int k = n - 1; k >= 0; --k) {
    const bool blackChooses = (k % 2 == 0) == (P == WHITE);
    value = blackChooses ? (balance[k] > value ? balance[k] : value) : (balance[k] < value ? balance[k] : value);
  }
  return value;
}

template <Player P>
void StaticExchange::findAttackersOfMove(const state::NumEffectState& state, Move move, const PieceMask&,
                                         const PieceMask& opponentPins, PtypeOPositionVector& mine,
                                         PtypeOPositionVector& theirs) {
  findAttackers<P>(state, move.to(), move.from(), opponentPins, mine, theirs);
}

template <Player P>
void StaticExchange::findAttackersOfDrop(const state::NumEffectState& state, Position to, const PieceMask&,
                                         const PieceMask& opponentPins, PtypeOPositionVector& mine,
                                         PtypeOPositionVector& theirs) {
  findAttackers<P>(state, to, Position::STAND(), opponentPins, mine, theirs);
}

template <Player P>
int StaticExchange::see(const state::NumEffectState& state, Move move, const PieceMask& myPins,
                        const PieceMask& opponentPins) {
  const int gain = moveGain(move);
  PtypeOPositionVector mine, theirs;
  if (move.isDrop())
    findAttackersOfDrop<P>(state, move.to(), myPins, opponentPins, mine, theirs);
  else
    findAttackersOfMove<P>(state, move, myPins, opponentPins, mine, theirs);
  if (theirs.empty()) return gain;
  return gain + exchange<P>(mine, theirs, move.ptypeO(), move.to());
}

int StaticExchange::see(const state::NumEffectState& state, Move move, const PieceMask& myPins,
                        const PieceMask& opponentPins) {
  // see<WHITE> also counts for BLACK: a white move that wins 200 comes back as -200 and is negated
  // to 200.
  return move.player() == BLACK ? see<BLACK>(state, move, myPins, opponentPins)
                                : -see<WHITE>(state, move, myPins, opponentPins);
}

template <Player P>
int StaticExchange::seeWithXray(const state::NumEffectState& state, Move move) {
  constexpr Player O = alt(P);
  const Position to = move.to(), from = move.from();
  const bool drop = move.isDrop();
  const int gain = moveGain(move);
  PtypeOPositionVector mine, theirs;

  // The line piece that the move uncovers behind the moving piece.
  if (!drop) {
    const Offset s = unitStepOf(from, to);
    if (!s.zero()) {
      // The walk goes back from the origin, away from the destination. The piece it finds may
      // belong to either side; the moving piece still blocks it on the board, so the effect set
      // lacks it and it is not listed twice.
      Position q = from - s;
      while (state.pieceAt(q).isEmpty()) q -= s;
      const Piece behind = state.pieceAt(q);
      if (behind.isPiece() && ptypeTable.getEffect(behind.ptypeO(), q, to) != 0)
        (behind.owner() == P ? mine : theirs).push_back({behind.ptypeO(), q});
    }
  }
  collectAttackers<O>(state, to, theirs);
  if (theirs.empty()) return gain;
  PieceMask own = state.effectSetAt(to).pieces() & state.piecesOnBoardOf<P>();
  if (!drop) own.reset(state.pieceAt(from).number());
  pushPieces(state, own, mine);

  // Capturers that would expose their own king are left out.
  auto exposesKing = [&](const PtypeOPosition& e) {
    const Ptype t = getPtype(e.first);
    if (t == KING) return false;
    // The colour is a template argument, but both lists pass through here, so it is picked at run
    // time. A move hands over its origin too, as that square no longer shields anything.
    if (getOwner(e.first) == BLACK)
      return drop ? !move_generator::keepsPinLine<BLACK>(state, e.second, to)
                  : effect::uncoversKing<BLACK>(state, t, e.second, to, from);
    return drop ? !move_generator::keepsPinLine<WHITE>(state, e.second, to)
                : effect::uncoversKing<WHITE>(state, t, e.second, to, from);
  };
  auto removePinned = [&](PtypeOPositionVector& list) {
    // Kept entries slide down within the list; kept does not pass i, so no entry is overwritten
    // before it is tested.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
      if (!exposesKing(list[i])) list[kept++] = list[i];
    list.resize(kept);
  };
  removePinned(theirs);
  removePinned(mine);
  // The uncovered piece is sorted in by value because its line is already open, unlike in
  // findAttackers, where it follows the direct supporters.
  theirs.sortByPieceValue();
  mine.sortByPieceValue();
  if (theirs.empty()) return gain;
  return gain + exchange<P>(mine, theirs, move.ptypeO(), to);
}

// The templates are defined in this source file, so other files can link only to the instances
// made here; a new public template needs its own entry.
#define KIV_INSTANTIATE_SEE(P)                                                                                     \
  template int StaticExchange::see<P>(const state::NumEffectState&, Move, const PieceMask&, const PieceMask&);    \
  template int StaticExchange::seeWithXray<P>(const state::NumEffectState&, Move);                                \
  template void StaticExchange::findAttackersOfMove<P>(const state::NumEffectState&, Move, const PieceMask&,      \
                                                       const PieceMask&, PtypeOPositionVector&,                   \
                                                       PtypeOPositionVector&);                                    \
  template void StaticExchange::findAttackersOfDrop<P>(const state::NumEffectState&, Position, const PieceMask&,  \
                                                       const PieceMask&, PtypeOPositionVector&,                   \
                                                       PtypeOPositionVector&);                                    \
  template void StaticExchange::collectAttackers<P>(const state::NumEffectState&, Position,                       \
                                                    PtypeOPositionVector&);                                       \
  template int StaticExchange::exchange<P>(const PtypeOPositionVector&, const PtypeOPositionVector&, PtypeO,      \
                                           Position);
KIV_INSTANTIATE_SEE(BLACK)
KIV_INSTANTIATE_SEE(WHITE)
#undef KIV_INSTANTIATE_SEE

}  // namespace kiv::eval
