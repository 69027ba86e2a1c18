/*
 * Builds the legal moves of the side to move by generating candidates and filtering them, and
 * answers questions from that list. listLegal splits on check: evasions are screened here only for
 * a mating pawn drop, while out of check board moves pass the king or pin test and drops the mate
 * test. isLegalMove searches the finished list, and hasLegalMove tries shortcuts before building
 * it.
 */
#include "move_generator/legal_moves.h"

#include <algorithm>

#include "move_generator/legal_attacker.h"
#include "move_generator/drop.h"
#include "move_generator/evasion.h"
#include "move_generator/pawn_drop_mate.h"
#include "move_generator/pin_rule.h"
#include "move_generator/piece_moves.h"
#include "move_generator/push_move.h"

namespace kiv::move_generator {

// The king must stand one step ahead of sq (a BLACK pawn on rank 3 faces a king on rank 2), be
// unable to take the protected pawn and have no liberties. The costlier searches for a capture or
// another evasion run last.
template <Player P>
bool isPawnDropCheckmate(const state::NumEffectState& state, Position sq) {
  constexpr Player O = alt(P);
  const Position king = state.kingSquare<O>();
  if (king != sq + directionOffset<P>(U)) return false;
  if (!state.hasEffectAt<P>(sq)) return false;
  if (state.kingNeighbourInfo(O).liberties() != 0) return false;
  // The king is excluded because the finder tests pins, not attacks on the target; the effect test
  // on sq has already ruled out its capture.
  if (eval::findLegalAttacker<O>(state, sq, state.kingPiece<O>()) != PIECE_EMPTY) return false;
  return pawnDropMateNoEvasion<P>(state, king, sq);
}
template bool isPawnDropCheckmate<BLACK>(const state::NumEffectState&, Position);
template bool isPawnDropCheckmate<WHITE>(const state::NumEffectState&, Position);

bool isPawnDropCheckmate(const state::NumEffectState& state, Move m) {
  return m.isDrop() && forPlayer(m.player(), [&]<Player Q>() { return isPawnDropCheckmate<Q>(state, m); });
}

namespace {

template <Player P>
inline bool isLegalBoardMove(const state::NumEffectState& state, Move m, Position king, uint32_t opponentLong,
                             PieceMask pinOrOpen) {
  const Position to = m.to();
  // Reading effects before the move is enough only out of check: a long piece whose line the king
  // itself blocks would already be giving check.
  if (m.ptype() == KING) return !state.hasEffectAt<alt(P)>(to);
  return keepsPinLine<P>(state, m.from(), to, king, opponentLong, pinOrOpen);
}

template <Player P>
void listLegal(const state::NumEffectState& state, MoveVector& out) {
  MoveVector buffer;
  PushMove action(buffer);
  if (state.hasEffectAt<alt(P)>(state.kingSquare<P>())) {
    Evasion<P>::generateForKing(state, action);
    // An interposing pawn drop may still mate the opponent's king.
    for (Move m : buffer)
      if (!isPawnDropCheckmate<P>(state, m)) out.push_back(m);
    return;
  }
  // Board moves and drops go through the buffer one after the other, so
  // neither can push the other past its capacity.
  PseudoLegalMoves<P>::generateOnBoard(state, action);
  const Position king = state.kingSquare<P>();
  const uint32_t opponentLong = state.piecesOnBoardOf<alt(P)>().getWord(1);
  const PieceMask pinOrOpen = state.pinOrOpenOf(P);
  for (Move m : buffer)
    if (isLegalBoardMove<P>(state, m, king, opponentLong, pinOrOpen)) out.push_back(m);
  // The action still appends to this buffer, so without the clear the rejected board moves would
  // pass through the drop filter into out.
  buffer.clear();
  Drop<P>::generate(state, action);
  for (Move m : buffer)
    if (!isPawnDropCheckmate<P>(state, m)) out.push_back(m);
}

}  // namespace

void listLegalMoves(const state::NumEffectState& state, MoveVector& out) {
  forPlayer(state.turn(), [&]<Player Q>() { listLegal<Q>(state, out); });
}

bool isLegalMove(const state::NumEffectState& state, Move m) {
  if (!m.isNormal() || m.player() != state.turn()) return false;
  MoveVector legal;
  listLegalMoves(state, legal);
  return std::find(legal.begin(), legal.end(), m) != legal.end();
}

template <Player P>
bool hasLegalMove(const state::NumEffectState& state) {
  constexpr Player O = alt(P);
  const Position king = state.kingSquare<P>();
  // In check the shortcuts prove nothing, since a drop or an unpinned move may leave the check
  // standing.
  if (!king.isOnBoard() || !state.hasEffectAt<O>(king)) {
    // Some square is always empty, and such a drop never uncovers the king.
    for (Ptype t : {GOLD, SILVER, BISHOP, ROOK})
      if (state.hasPieceOnStand<P>(t)) return true;
    // Out of check an unpinned piece may go wherever it reaches, the king
    // wherever the opponent does not reach; a pawn, lance or knight that
    // would stand on a rank it may not stay on promotes.
    for (PieceMask m = state.piecesOnBoardOf<P>() & ~state.pinnedOf(P); m.any();) {
      const Piece piece = state.pieceOf(m.takeOneBit());
      const Position from = piece.square();
      const uint32_t directions = ptypeTable.moveDirections[piece.ptype()];
      for (int d = SHORT_DIRECTION_MIN; d <= SHORT_DIRECTION_MAX; ++d) {
        // Bit d + 10 marks a slide, so d = 3 tests bits 3 and 13. The adjacent square suffices, as
        // a slide blocked there goes no further.
        const bool reaches = ((directions >> d) & 1) || (d <= SHORT8_DIRECTION_MAX && ((directions >> (d + 10)) & 1));
        if (!reaches) continue;
        const Position to = from + directionOffset<P>(static_cast<Direction>(d));
        if (!state.pieceAt(to).canMoveOn<P>()) continue;
        if (piece.ptype() != KING || !state.hasEffectAt<O>(to)) return true;
      }
    }
  }
  // Moves of pinned pieces along their line and drops of pawns, lances and knights are found only
  // by this full listing.
  MoveVector moves;
  listLegal<P>(state, moves);
  return !moves.empty();
}
template bool hasLegalMove<BLACK>(const state::NumEffectState&);
template bool hasLegalMove<WHITE>(const state::NumEffectState&);

bool hasLegalMove(const state::NumEffectState& state) {
  return forPlayer(state.turn(), [&]<Player Q>() { return hasLegalMove<Q>(state); });
}

// Unlike listLegalMoves, this does not screen the evasions for mating pawn drops.
void generateCheckEvasions(const state::NumEffectState& state, MoveVector& out) {
  PushMove action(out);
  forPlayer(state.turn(), [&]<Player Q>() { Evasion<Q>::generate(state, state.kingPiece<Q>(), action); });
}

void generatePieceMoves(Player p, const state::NumEffectState& state, Piece piece, MoveVector& out) {
  PushMove action(out);
  forPlayer(p, [&]<Player Q>() { PieceMoves<Q>::generate(state, piece, action); });
}

void generatePseudoLegalMoves(Player p, const state::NumEffectState& state, MoveVector& out) {
  PushMove action(out);
  generatePseudoLegalMoves(p, state, action);
}

}  // namespace kiv::move_generator
