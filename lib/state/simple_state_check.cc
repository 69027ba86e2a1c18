// Move checks that need no attack information, and the self-check of a
// SimpleState.
#include <iostream>

#include "state/simple_state.h"

namespace kiv::state {

namespace {

// Counts the pieces of one kind in a mask by keeping only that kind's bits of the word they lie
// in. This relies on all numbers of a kind sharing a single word.
int countOfKind(PieceMask m, Ptype t) {
  return __builtin_popcount(m.getWord(static_cast<int>(ptypeTable.maskIndex[t])) & ptypeTable.maskBits[t]);
}

// Rank limit of a piece that did not promote (or was dropped).
bool rankAllowed(Player p, Ptype t, int y) {
  // BLACK moves towards rank 1 and is limited from below, WHITE towards rank 9 and is limited from
  // above.
  return p == BLACK ? y >= ptypeTable.minRank[t] : y <= ptypeTable.maxRank[t];
}

// Always returns false, so that a caller can report and refuse in one return statement.
bool failShape(bool showError, const char* message, Move m) {
  if (showError) std::cerr << message << m << "\n";
  return false;
}

}  // namespace

// Runs the cheap tests on the move itself before those that read the position. The order is
// needed: for a move between squares, checkMoveShape establishes that both lie on the board before
// checkMoveOnBoard uses them as indices.
bool SimpleState::checkMoveValidity(Move m, bool showError) const {
  if (!m.isValid()) {
    if (showError) std::cerr << "invalid move : " << m << "\n";
    return false;
  }
  if (m.player() != turn_) {
    if (showError) std::cerr << "invalid player move : " << m << "\n" << *this;
    return false;
  }
  return checkMoveShape(m, showError) && checkMoveOnBoard(m, showError);
}

// Judges the move by its own fields alone, without reading the board or the hands. Whether the
// piece is really there and its path is open is left to checkMoveOnBoard.
bool SimpleState::checkMoveShape(Move m, bool showError) const {
  const Position from = m.from(), to = m.to();
  const Player p = m.player();
  const Ptype t = m.ptype();
  const int y = to.y();
  if (from.isPieceStand()) {
    // Only unpromoted hand types other than the king, capturing nothing.
    if (!isBasic(t) || t == KING || m.isPromotion() || m.isCapture())
      return failShape(showError, " illegal drop type : ", m);
    // A dropped piece is held to the same rank limits as one that moves without promoting.
    if (!rankAllowed(p, t, y)) return failShape(showError, " can't drop to : ", m);
    return true;
  }
  if (!from.isOnBoard() || !to.isOnBoard()) return failShape(showError, " No such move1 : ", m);
  if (m.isPromotion()) {
    // The type after a promotion is a promoted one (PPAWN to PROOK).
    if (!isPromoted(t) || !(to.canPromote(p) || from.canPromote(p)))
      return failShape(showError, " illegal promote type or position : ", m);
  }
  // The type before the move decides the pattern, since a promoting piece still moves in its old
  // way. A zero means that the squares are not related by that pattern at all; pieces in between
  // are not considered yet.
  if (ptypeTable.getEffect(m.oldPtypeO(), from, to) == 0) return failShape(showError, " No such move1 : ", m);
  // Promoted types have no rank limit, so they leave before the test that follows.
  if (isPromoted(t)) return true;
  if (!isBasic(t) || !rankAllowed(p, t, y)) return failShape(showError, " must promote to this position : ", m);
  return true;
}

// Compares the move with the actual position: the hand and pawn files for a drop, and the origin,
// target and path for a move on the board.
bool SimpleState::checkMoveOnBoard(Move m, bool showError) const {
  const Position from = m.from(), to = m.to();
  const Player p = m.player();
  const Ptype t = m.ptype();
  const Piece v = board[to.index()];
  const auto fail = [&](const char* message) {
    if (showError) std::cerr << message << m << "\n" << *this << " " << m << "\n";
    return false;
  };
  if (!isValid(p)) return fail(" No such piece0 : ");
  if (from.isPieceStand()) {
    if (!v.isEmpty()) return fail("drop on to piece : ");
    // The type is tested first because it is used as an index: type minus 8 would be negative for
    // a promoted type.
    if (!isBasic(t) || handCount[playerToIndex(p)][handIndex(t)] <= 0) {
      if (showError) std::cerr << p << " don't have : " << t << "\n" << *this << " " << m << "\n";
      return false;
    }
    // Only unpromoted pawns are recorded in the mask, so a promoted pawn on the file does not
    // prevent the drop.
    if (t == PAWN && pawnMask[playerToIndex(p)].isSet(to.x())) return fail(" Double Pawn : ");
    return true;
  }
  const Piece w = board[from.index()];
  if (!w.isOwnerOf(p)) return fail(" No such piece0 : ");
  if (!m.isPromotion()) {
    if (w.ptype() != t) return fail(" No such piece2  : ");
  } else {
    // The move names the type after promotion, while the board still holds the basic one, so the
    // two are compared after unpromoting.
    if (w.ptype() != unpromote(t)) return fail(" No such piece1  : ");
    if (w.isPromoted()) return fail(" can't promote promoted piece : ");
  }
  if (!v.isEmpty() && !v.isOwnerOf(alt(p))) return fail(" No move on  : ");
  const int e = ptypeTable.getEffect(w.ptypeO(), from, to);
  if (e == 0) return fail(" No such move2 : ");
  // An odd value needs no look at the squares between. An even one is twice the unit step, so -2
  // gives a step of -1, and every square before the target has to be empty.
  if ((e & 1) == 0) {
    const Offset step(e / 2);
    for (Position s = from + step; s != to; s += step)
      if (!board[s.index()].isEmpty()) return fail(" Not space to move : ");
  }
  // The capture recorded in the move has to equal what stands on the target, with PTYPE_EMPTY for
  // an empty square.
  const Ptype captured = v.isEmpty() ? PTYPE_EMPTY : v.ptype();
  if (m.capturePtype() != captured) return fail(" Not such capture : ");
  return true;
}

// Checks the board against the piece list and then the list against the board. Both directions are
// needed: the first finds a square holding a wrong or stale piece, the second a listed piece that
// its square does not hold. The hand counts and pawn files are then recomputed and compared.
bool SimpleState::checkConsistency(bool showError) const {
  std::ostream& err = std::cerr;
  for (int y = 1; y <= 9; ++y)
    for (int x = 9; x >= 1; --x) {
      const Position s(x, y);
      const Piece w = board[s.index()];
      if (!w.isPiece()) continue;
      // The piece word carries its own square, which has to agree with the cell that holds it.
      if (w.square() != s) {
        if (showError) err << w << " must be put at " << s << "\n";
        return false;
      }
      if (!usedMask_.test(w.number())) {
        if (showError) err << "NotUsed, num=" << w.number() << "\n";
        return false;
      }
      if (w.number() >= PieceNumber::SIZE || pieces[w.number()] != w) {
        if (showError) err << "board[" << s << "]!=" << "piece[" << w.number() << "]" << "\n";
        return false;
      }
    }
  for (int n = 0; n < 40; ++n) {
    // A number never placed (a handicap or problem position) is no piece.
    if (!usedMask_.test(n)) continue;
    const Piece o = pieces[n];
    const Ptype expected = PieceNumberPtypeTable[n];
    if (o.isOnBoard()) {
      // On the board a piece may be promoted, so its type is reduced to the basic one before it is
      // compared with the kind fixed by its number.
      if (unpromote(o.ptype()) != expected) {
        if (showError) err << "ptype of piece[" << n << "]=" << o.ptype() << "\n";
        return false;
      }
      if (!o.square().isOnBoard()) {
        if (showError) err << "position " << o.square() << " is not onboard" << "\n";
        return false;
      }
      const Piece b = board[o.square().index()];
      if (!b.isPiece() || b.number() != n) {
        if (showError) err << "pieces[" << n << "]=" << o << ",board[" << o.square() << "] is " << b << "\n";
        return false;
      }
    } else {
      if (o.number() != n) {
        if (showError) err << "pieces[" << n << "] (" << expected << ") =" << o << "\n";
        return false;
      }
      // Off the board the type has to be the basic one already, so it is compared without
      // unpromoting and a promoted piece in hand fails.
      if (o.ptype() != expected) {
        if (showError) err << "ptype of piece[" << n << "]=" << o.ptype() << "\n";
        return false;
      }
    }
  }
  for (Ptype t : PieceStandOrder) {
    for (Player p : {BLACK, WHITE}) {
      const int i = playerToIndex(p);
      // The stand mask is taken as the reference, and the count kept alongside it has to match for
      // each kind and side.
      const int counted = countOfKind(standMask_[i], t);
      if (handCount[i][handIndex(t)] != counted) {
        if (showError)
          err << (p == BLACK ? "count stand BLACK " : "count stand WHITE ") << t << " inconsistent\n"
              << *this << static_cast<int>(handCount[i][handIndex(t)]) << " " << counted << "\n";
        return false;
      }
    }
  }
  // The files are rebuilt from the pawn numbers 0 to 17, counting only unpromoted pawns on the
  // board, and then compared with the masks that the moves keep up to date.
  PawnMask recomputed[2];
  for (int n = 0; n < 18; ++n) {
    const Piece o = pieces[n];
    if (o.isOnBoard() && o.isPiece() && o.ptype() == PAWN) recomputed[playerToIndex(o.owner())].set(o.square().x());
  }
  if (recomputed[0] != pawnMask[0] || recomputed[1] != pawnMask[1]) {
    if (showError)
      err << "pawnMask " << pawnMask[0] << "!=" << recomputed[0] << " || " << pawnMask[1] << "!=" << recomputed[1]
          << "\n";
    return false;
  }
  return true;
}

}  // namespace kiv::state
