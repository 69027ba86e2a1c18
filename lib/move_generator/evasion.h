// Answers to an attack on one of P's pieces: captures of a single attacker,
// moves of the attacked piece to safe squares and interpositions. For the
// king these are the check evasions, tested for legality; for other pieces
// neither pins nor the king's safety are tested.
#ifndef KIV_MOVE_GENERATOR_EVASION_H
#define KIV_MOVE_GENERATOR_EVASION_H

#include "move_generator/capture.h"
#include "move_generator/piece_moves.h"
#include "move_generator/pin_rule.h"
#include "move_generator/push_move.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

// The sink of the move-away routines: a move is stored unless its
// destination is attacked once the piece has left its square.
template <Player P, class Action = PushMove>
class EscapeStore {
 public:
  const state::NumEffectState& state;
  Action& action;
  Position square;  // the square the attacked piece leaves

  EscapeStore(const state::NumEffectState& s, Action& a, Position from) : state(s), action(a), square(from) {}
  void storeIfSafe(Position from, Position to, Piece target, Ptype after, bool promote) {
    if (!state.template isAttackedWithoutPiece<alt(P)>(to, from))
      action.store(detail::boardMove<P>(from, to, after, target, promote));
  }
  void store(Move m) {
    if (!state.template isAttackedWithoutPiece<alt(P)>(m.to(), m.from())) action.store(m);
  }
};

template <Player P>
class Evasion {
  static constexpr Player O = alt(P);
  static constexpr int KING_NUMBER = PieceNumber::king(P);

 public:
  // ---------------------------------------------------------------- entry
  template <class Action>
  static void generate(const state::NumEffectState& state, Piece target, Action& action) {
    generateByPtype(state, target, singleAttacker(state, target.square()), action);
  }
  template <class Action>
  static void generateCheap(const state::NumEffectState& state, Piece target, Action& action) {
    generateCheapByPtype(state, target, singleAttacker(state, target.square()), action);
  }
  template <class Action>
  static void generateByPtype(const state::NumEffectState& state, Piece target, Piece attacker, Action& action) {
    byPtype<true>(state, target, attacker, action);
  }
  template <class Action>
  static void generateCheapByPtype(const state::NumEffectState& state, Piece target, Piece attacker,
                                   Action& action) {
    byPtype<false>(state, target, attacker, action);
  }

  // The only opponent piece that attacks sq, or PIECE_EMPTY when there
  // are none or several.
  static Piece singleAttacker(const state::NumEffectState& state, Position sq) {
    const PieceMask a = state.effectSetAt(sq) & state.piecesOnBoardOf<O>();
    if (a.none()) return PIECE_EMPTY;
    const int n = a.lowestNumber();
    return a.value() == (uint64_t(1) << n) ? state.pieceOf(n) : PIECE_EMPTY;
  }

  // ---------------------------------------------------------- move away
  // The moves of the attacked piece (type T) whose destination stays safe.
  template <Ptype T, class Action>
  static void generateMoveAway(const state::NumEffectState& state, Piece piece, EscapeStore<P, Action>& store) {
    PieceMoves<P>::template generatePtype<T>(state, piece.square(), store);
  }

  // ----------------------------------------------- capture and interpose
  // Full interpositions between the attacked piece on targetSq and its
  // attacker: every piece of P but the target that reaches a square
  // between, then every droppable hand type.
  template <class Action>
  static void generateBlocksExcept(const state::NumEffectState& state, Piece target, Position targetSq,
                                   Position attackerSq, Action& action) {
    const Offset step = shortStepOf(targetSq, attackerSq);
    if (step.zero()) return;  // not on one line: nothing lies between
    for (Position m = targetSq + step; m != attackerSq && m.isOnBoard(); m += step) {
      movesOnto<false>(state, m, PIECE_EMPTY, target, action);
      generateDropBlocks(state, m, action);
    }
  }
  // Cheap interpositions between two squares: a board move of the cheapest
  // defender where P has two or more effects, the cheapest drop where it
  // has one or more.
  template <class Action>
  static void generateCheapBlocks(const state::NumEffectState& state, Piece /*unused*/, Position first,
                                  Position second, Action& action) {
    const Offset step = shortStepOf(first, second);
    if (step.zero()) return;
    for (Position m = first + step; m != second && m.isOnBoard(); m += step) {
      const int c = state.countEffect<P>(m);
      if (c >= 2) generateCheapestMoveTo(state, m, action);
      if (c >= 1) generateCheapestDropBlock(state, m, action);
    }
  }
  // The cheapest of P's pieces (kings never) that reaches sq moves there.
  template <class Action>
  static void generateCheapestMoveTo(const state::NumEffectState& state, Position sq, Action& action) {
    const PieceMask c = state.effectSetAt(sq) & state.piecesOnBoardOf<P>();
    const uint32_t w0 = c.getWord(0), w1 = c.getWord(1);
    int n = -1;
    if (w0 & PieceNumber::PAWN_BITS) n = __builtin_ctz(w0 & PieceNumber::PAWN_BITS);
    else if (w1 & PieceNumber::LANCE_BITS) n = PieceNumber::LANCE_MIN + __builtin_ctz(w1 & PieceNumber::LANCE_BITS);
    else if (w0 & PieceNumber::KNIGHT_BITS) n = __builtin_ctz(w0 & PieceNumber::KNIGHT_BITS);
    else if (w0 & PieceNumber::SILVER_BITS) n = __builtin_ctz(w0 & PieceNumber::SILVER_BITS);
    else if (w0 & PieceNumber::GOLD_BITS) n = __builtin_ctz(w0 & PieceNumber::GOLD_BITS);
    else if (w1 & PieceNumber::BISHOP_BITS) n = PieceNumber::LANCE_MIN + __builtin_ctz(w1 & PieceNumber::BISHOP_BITS);
    else if (w1 & PieceNumber::ROOK_BITS) n = PieceNumber::LANCE_MIN + __builtin_ctz(w1 & PieceNumber::ROOK_BITS);
    if (n < 0) return;
    const Piece p = state.pieceOf(n);
    detail::storeVariants<P>(action, p.ptype(), p.square(), sq, PIECE_EMPTY);
  }

  // ------------------------------------------------------------- king
  template <class Action>
  static void generateForKing(const state::NumEffectState& state, Action& action) {
    const Piece king = state.kingPiece<P>();
    generateKingEscape(state, king, singleAttacker(state, king.square()), action);
  }
  template <class Action>
  static void generateForKingCheap(const state::NumEffectState& state, Action& action) {
    const Piece king = state.kingPiece<P>();
    generateKingEscapeCheap(state, king, singleAttacker(state, king.square()), action);
  }
  template <class Action>
  static void generateKingEscape(const state::NumEffectState& state, Piece king, Piece attacker, Action& action) {
    kingEscape<true>(state, king, attacker, action);
  }
  template <class Action>
  static void generateKingEscapeCheap(const state::NumEffectState& state, Piece king, Piece attacker,
                                      Action& action) {
    kingEscape<false>(state, king, attacker, action);
  }

  // The king's steps out of check, in the order DR, D, DL, R, L, UR, U, UL
  // of P's frame: onto empty or opponent squares that the opponent does
  // not attack, and not along the line of a long checker behind the king.
  template <class Action>
  static void generateKingSteps(const state::NumEffectState& state, Position k, Action& action) {
    kingSteps(state, k, action);
  }

  // Captures onto target by P's pieces but `excluded`, each staying on the
  // line that pins it to P's king.
  template <class Action>
  static void generateCaptureOfAttacker(const state::NumEffectState& state, Position target, Piece excluded,
                                        Action& action) {
    movesOnto<true>(state, target, state.pieceAt(target), excluded, action);
  }

  // Interpositions between P's king and a long checker on checker.
  template <class Action>
  static void generateBlocks(const state::NumEffectState& state, Piece king, Position checker, Action& action) {
    blocks<true>(state, king, checker, action);
  }
  template <class Action>
  static void generateBlocksCheapestDrop(const state::NumEffectState& state, Piece king, Position checker,
                                         Action& action) {
    blocks<false>(state, king, checker, action);
  }

  // Drops onto the empty square sq: every droppable type, pawn to rook.
  template <class Action>
  static void generateDropBlocks(const state::NumEffectState& state, Position sq, Action& action) {
    const int r = detail::relativeRank<P>(sq);
    if (state.hasPieceOnStand<P>(PAWN) && r >= 2 && !state.isPawnMaskSet<P>(sq.x()))
      action.store(detail::dropMove<P>(sq, PAWN));
    if (state.hasPieceOnStand<P>(LANCE) && r >= 2) action.store(detail::dropMove<P>(sq, LANCE));
    if (state.hasPieceOnStand<P>(KNIGHT) && r >= 3) action.store(detail::dropMove<P>(sq, KNIGHT));
    if (state.hasPieceOnStand<P>(SILVER)) action.store(detail::dropMove<P>(sq, SILVER));
    if (state.hasPieceOnStand<P>(GOLD)) action.store(detail::dropMove<P>(sq, GOLD));
    if (state.hasPieceOnStand<P>(BISHOP)) action.store(detail::dropMove<P>(sq, BISHOP));
    if (state.hasPieceOnStand<P>(ROOK)) action.store(detail::dropMove<P>(sq, ROOK));
  }
  // The first droppable type only.
  template <class Action>
  static void generateCheapestDropBlock(const state::NumEffectState& state, Position sq, Action& action) {
    const int r = detail::relativeRank<P>(sq);
    Ptype t;
    if (state.hasPieceOnStand<P>(PAWN) && r >= 2 && !state.isPawnMaskSet<P>(sq.x())) t = PAWN;
    else if (state.hasPieceOnStand<P>(LANCE) && r >= 2) t = LANCE;
    else if (state.hasPieceOnStand<P>(KNIGHT) && r >= 3) t = KNIGHT;
    else if (state.hasPieceOnStand<P>(SILVER)) t = SILVER;
    else if (state.hasPieceOnStand<P>(GOLD)) t = GOLD;
    else if (state.hasPieceOnStand<P>(BISHOP)) t = BISHOP;
    else if (state.hasPieceOnStand<P>(ROOK)) t = ROOK;
    else return;
    action.store(detail::dropMove<P>(sq, t));
  }

  // A non-capturing board move, unless it takes a pinned piece off its line.
  template <class Action>
  static void storeUnlessPinned(const state::NumEffectState& state, Action& action, Position from, Position to,
                                Ptype after, bool promote) {
    if (!leavesPinLine(state, from, to))
      action.store(detail::quietMove<P>(from, to, after, promote));
  }
  template <class Action>
  static void storeCaptureUnlessPinned(const state::NumEffectState& state, Action& action, Position from,
                                       Position to, Ptype after, bool promote, Ptype captured) {
    if (!leavesPinLine(state, from, to))
      action.store(detail::boardMove<P>(from, to, after, Piece::makeDirect(static_cast<int>(captured) << 16),
                                        promote));
  }

  // Whether P's piece moving from `from` to `to` leaves the line that pins
  // it to P's king.
  static bool leavesPinLine(const state::NumEffectState& state, Position from, Position to) {
    return !keepsPinLine<P>(state, from, to);
  }

 private:
  // Every variant of the moves onto sq by P's pieces that attack it, but
  // `excluded`; with PinRule, none that takes a pinned piece off its line.
  template <bool PinRule, class Action>
  static void movesOnto(const state::NumEffectState& state, Position sq, Piece captured, Piece excluded,
                        Action& action) {
    PieceMask movers = state.effectSetAt(sq) & state.piecesOnBoardOf<P>();
    if (excluded.isPiece()) movers.reset(excluded.number());
    while (movers.any()) {
      const Piece p = state.pieceOf(movers.takeOneBit());
      if constexpr (PinRule) {
        if (leavesPinLine(state, p.square(), sq)) continue;
      }
      detail::storeVariants<P>(action, p.ptype(), p.square(), sq, captured);
    }
  }

  template <bool Full, class Action>
  static void byPtype(const state::NumEffectState& state, Piece target, Piece attacker, Action& action) {
    const Ptype t = target.ptype();
    if (!isPiece(t)) return;
    if (t == KING) {
      kingEscape<Full>(state, target, attacker, action);
      return;
    }
    const bool single = attacker.isPiece();
    if (single) Capture<P>::generateExcept(state, attacker.square(), target, action);
    EscapeStore<P, Action> store(state, action, target.square());
    switch (t) {
      case PPAWN: generateMoveAway<PPAWN>(state, target, store); break;
      case PLANCE: generateMoveAway<PLANCE>(state, target, store); break;
      case PKNIGHT: generateMoveAway<PKNIGHT>(state, target, store); break;
      case PSILVER: generateMoveAway<PSILVER>(state, target, store); break;
      case PBISHOP: generateMoveAway<PBISHOP>(state, target, store); break;
      case PROOK: generateMoveAway<PROOK>(state, target, store); break;
      case GOLD: generateMoveAway<GOLD>(state, target, store); break;
      case PAWN: generateMoveAway<PAWN>(state, target, store); break;
      case LANCE: generateMoveAway<LANCE>(state, target, store); break;
      case KNIGHT: generateMoveAway<KNIGHT>(state, target, store); break;
      case SILVER: generateMoveAway<SILVER>(state, target, store); break;
      case BISHOP: generateMoveAway<BISHOP>(state, target, store); break;
      case ROOK: generateMoveAway<ROOK>(state, target, store); break;
      default: break;
    }
    if (!single) return;
    if constexpr (Full)
      generateBlocksExcept(state, target, target.square(), attacker.square(), action);
    else
      generateCheapBlocks(state, target, target.square(), attacker.square(), action);
  }

  template <bool Full, class Action>
  static void kingEscape(const state::NumEffectState& state, Piece king, Piece attacker, Action& action) {
    const bool single = attacker.isPiece();
    if (single) generateCaptureOfAttacker(state, attacker.square(), king, action);
    kingSteps(state, king.square(), action);
    if (single) blocks<Full>(state, king, attacker.square(), action);
  }

  template <class Action>
  static void kingSteps(const state::NumEffectState& state, Position k, Action& action) {
    // Opponent lances, bishops and rooks that reach the king by sliding.
    const uint32_t sliding = state.effectSetAt(k).longMarks() & state.piecesOnBoardOf<O>().getWord(1);
    kingStep<DR, true>(state, k, sliding, action);
    kingStep<D, false>(state, k, sliding, action);
    kingStep<DL, true>(state, k, sliding, action);
    kingStep<R, false>(state, k, sliding, action);
    kingStep<L, false>(state, k, sliding, action);
    kingStep<UR, true>(state, k, sliding, action);
    kingStep<U, false>(state, k, sliding, action);
    kingStep<UL, true>(state, k, sliding, action);
  }

  template <Direction Dir, bool Diagonal, class Action>
  static void kingStep(const state::NumEffectState& state, Position k, uint32_t sliding, Action& action) {
    const Position to = k + directionOffset<P>(Dir);
    const Piece target = state.pieceAt(to);
    if (!target.canMoveOn<P>()) return;
    if (state.hasEffectAt<O>(to)) return;
    if (sliding != 0) {
      // The king hides the square behind it from a checker's line.
      if constexpr (Dir == D) {
        if ((sliding & 0xfu) != 0) return;
      }
      const uint32_t kind = sliding & (Diagonal ? 0x30u : 0xc0u);
      if (kind != 0) {
        constexpr int boardDirection = P == BLACK ? Dir : inverse(Dir);
        const int source = state.longEffectSourceOf(KING_NUMBER, boardDirection);
        if (source >= 32 && source < 40 && ((kind >> (source - 32)) & 1u) != 0) return;
      }
    }
    action.store(detail::boardMove<P>(k, to, KING, target, false));
  }

  template <bool Full, class Action>
  static void blocks(const state::NumEffectState& state, Piece king, Position checker, Action& action) {
    const Position k = king.square();
    const Offset step = shortStepOf(k, checker);
    if (step.zero()) return;
    for (Position m = k + step; m != checker && m.isOnBoard(); m += step) {
      movesOnto<true>(state, m, PIECE_EMPTY, king, action);
      if constexpr (Full)
        generateDropBlocks(state, m, action);
      else
        generateCheapestDropBlock(state, m, action);
    }
  }
};

// Every escape of the side to move's king, appended.
void generateCheckEvasions(const state::NumEffectState& state, MoveVector& out);

}  // namespace kiv::move_generator

#endif
