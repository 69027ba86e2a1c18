// Moves of one piece on the board, all board moves of a side, and all
// pseudo-legal moves of a side (board moves, then drops). Pseudo-legal: the
// pieces' movement, blocked lines, the board edge, forced promotion and the
// drop rules are respected; the mover's king safety and the pawn-drop mate
// are not looked at.
#ifndef KIV_MOVE_GENERATOR_PIECE_MOVES_H
#define KIV_MOVE_GENERATOR_PIECE_MOVES_H

#include "move_generator/drop.h"
#include "move_generator/push_move.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

template <Player P>
class PieceMoves {
 public:
  // All moves of P's piece `piece` (standing on the board), appended.
  template <class Action>
  static void generate(const state::NumEffectState& state, Piece piece, Action& action) {
    const Position from = piece.square();
    switch (piece.ptype()) {
      case PPAWN: generatePtype<PPAWN>(state, from, action); break;
      case PLANCE: generatePtype<PLANCE>(state, from, action); break;
      case PKNIGHT: generatePtype<PKNIGHT>(state, from, action); break;
      case PSILVER: generatePtype<PSILVER>(state, from, action); break;
      case GOLD: generatePtype<GOLD>(state, from, action); break;
      case PAWN: generatePtype<PAWN>(state, from, action); break;
      case LANCE: generatePtype<LANCE>(state, from, action); break;
      case KNIGHT: generatePtype<KNIGHT>(state, from, action); break;
      case SILVER: generatePtype<SILVER>(state, from, action); break;
      case BISHOP: generatePtype<BISHOP>(state, from, action); break;
      case ROOK: generatePtype<ROOK>(state, from, action); break;
      case PBISHOP: generatePtype<PBISHOP>(state, from, action); break;
      case PROOK: generatePtype<PROOK>(state, from, action); break;
      case KING: generatePtype<KING>(state, from, action); break;
      default: break;
    }
  }

  // The moves of a piece of type T on `from`.
  template <Ptype T, class Action>
  static void generatePtype(const state::NumEffectState& state, Position from, Action& action) {
    if constexpr (T == SILVER || T == BISHOP || T == ROOK || T == KNIGHT) {
      if (from.inPromotionZone<P>())
        generateZone<T, true>(state, from, action);
      else
        generateZone<T, false>(state, from, action);
    } else {
      generateZone<T, false>(state, from, action);
    }
  }

 private:
  template <Ptype T, bool FromInZone, class Action>
  static void storeTo(Action& action, Position from, Position to, Piece target) {
    using detail::boardMove;
    if constexpr (T == PAWN || T == LANCE || T == KNIGHT) {
      constexpr int limit = T == KNIGHT ? 3 : 2;
      if constexpr (T == KNIGHT && FromInZone) {
        // Only rank 1 can be reached from inside the zone.
        action.store(boardMove<P>(from, to, promote(T), target, true));
      } else {
        const int r = detail::relativeRank<P>(to);
        if (to.inPromotionZone<P>()) {
          action.store(boardMove<P>(from, to, promote(T), target, true));
          if (r >= limit) action.store(boardMove<P>(from, to, T, target, false));
        } else {
          action.store(boardMove<P>(from, to, T, target, false));
        }
      }
    } else if constexpr (T == SILVER || T == BISHOP || T == ROOK) {
      if (FromInZone || to.inPromotionZone<P>()) {
        action.store(boardMove<P>(from, to, promote(T), target, true));
        action.store(boardMove<P>(from, to, T, target, false));
      } else {
        action.store(boardMove<P>(from, to, T, target, false));
      }
    } else {
      action.store(boardMove<P>(from, to, T, target, false));
    }
  }

  template <Ptype T, bool Z, Direction D, class Action>
  static void step(const state::NumEffectState& state, Position from, Action& action) {
    const Position to = from + directionOffset<P>(D);
    const Piece target = state.pieceAt(to);
    if (target.canMoveOn<P>()) storeTo<T, Z>(action, from, to, target);
  }

  template <Ptype T, bool Z, Direction D, class Action>
  static void ray(const state::NumEffectState& state, Position from, Action& action) {
    constexpr Offset off = directionOffset<P>(D);
    Position to = from + off;
    Piece target = state.pieceAt(to);
    while (target == PIECE_EMPTY) {
      storeTo<T, Z>(action, from, to, target);
      to += off;
      target = state.pieceAt(to);
    }
    if (target.canMoveOn<P>()) storeTo<T, Z>(action, from, to, target);
  }

  // The four promoted small pieces move like a gold.
  static constexpr bool movesLikeGold(Ptype t) {
    return t == GOLD || t == PPAWN || t == PLANCE || t == PKNIGHT || t == PSILVER;
  }

  template <Ptype T, bool Z, class Action>
  static void generateZone(const state::NumEffectState& s, Position f, Action& a) {
    if constexpr (T == PAWN) {
      step<T, Z, U>(s, f, a);
    } else if constexpr (T == LANCE) {
      ray<T, Z, U>(s, f, a);
    } else if constexpr (T == KNIGHT) {
      step<T, Z, UUL>(s, f, a);
      step<T, Z, UUR>(s, f, a);
    } else if constexpr (T == SILVER) {
      step<T, Z, UL>(s, f, a);
      step<T, Z, U>(s, f, a);
      step<T, Z, UR>(s, f, a);
      step<T, Z, DL>(s, f, a);
      step<T, Z, DR>(s, f, a);
    } else if constexpr (movesLikeGold(T)) {
      step<T, Z, UL>(s, f, a);
      step<T, Z, U>(s, f, a);
      step<T, Z, UR>(s, f, a);
      step<T, Z, L>(s, f, a);
      step<T, Z, R>(s, f, a);
      step<T, Z, D>(s, f, a);
    } else if constexpr (T == BISHOP) {
      ray<T, Z, UL>(s, f, a);
      ray<T, Z, UR>(s, f, a);
      ray<T, Z, DL>(s, f, a);
      ray<T, Z, DR>(s, f, a);
    } else if constexpr (T == ROOK) {
      ray<T, Z, U>(s, f, a);
      ray<T, Z, L>(s, f, a);
      ray<T, Z, R>(s, f, a);
      ray<T, Z, D>(s, f, a);
    } else if constexpr (T == PBISHOP) {
      step<T, Z, U>(s, f, a);
      step<T, Z, L>(s, f, a);
      step<T, Z, R>(s, f, a);
      step<T, Z, D>(s, f, a);
      ray<T, Z, UL>(s, f, a);
      ray<T, Z, UR>(s, f, a);
      ray<T, Z, DL>(s, f, a);
      ray<T, Z, DR>(s, f, a);
    } else if constexpr (T == PROOK) {
      step<T, Z, UL>(s, f, a);
      step<T, Z, UR>(s, f, a);
      step<T, Z, DL>(s, f, a);
      step<T, Z, DR>(s, f, a);
      ray<T, Z, U>(s, f, a);
      ray<T, Z, L>(s, f, a);
      ray<T, Z, R>(s, f, a);
      ray<T, Z, D>(s, f, a);
    } else if constexpr (T == KING) {
      step<T, Z, UL>(s, f, a);
      step<T, Z, U>(s, f, a);
      step<T, Z, UR>(s, f, a);
      step<T, Z, L>(s, f, a);
      step<T, Z, R>(s, f, a);
      step<T, Z, DL>(s, f, a);
      step<T, Z, D>(s, f, a);
      step<T, Z, DR>(s, f, a);
    }
  }
};

template <Player P>
class PseudoLegalMoves {
 public:
  // Board moves of P by kind: pawns, lances, knights, silvers, golds,
  // bishops, rooks, the king; within a kind by piece number.
  template <class Action>
  static void generateOnBoard(const state::NumEffectState& state, Action& action) {
    const PieceMask on = state.piecesOnBoardOf<P>();
    const uint32_t w0 = on.getWord(0), w1 = on.getWord(1);
    kind(state, action, PieceMask(w0 & PieceNumber::PAWN_BITS, 0));  // pawns
    kind(state, action, PieceMask(0, w1 & PieceNumber::LANCE_BITS));  // lances
    kind(state, action, PieceMask(w0 & PieceNumber::KNIGHT_BITS, 0));  // knights
    kind(state, action, PieceMask(w0 & PieceNumber::SILVER_BITS, 0));  // silvers
    kind(state, action, PieceMask(w0 & PieceNumber::GOLD_BITS, 0));    // golds
    kind(state, action, PieceMask(0, w1 & PieceNumber::BISHOP_BITS));  // bishops
    kind(state, action, PieceMask(0, w1 & PieceNumber::ROOK_BITS));    // rooks
    kind(state, action, PieceMask(w0 & PieceNumber::kingBits(P), 0));  // king
  }
  // Board moves, then the drops, into the same action.
  template <class Action>
  static void generate(const state::NumEffectState& state, Action& action) {
    generateOnBoard(state, action);
    Drop<P>::generate(state, action);
  }

 private:
  template <class Action>
  static void kind(const state::NumEffectState& state, Action& action, PieceMask m) {
    while (m.any()) PieceMoves<P>::generate(state, state.pieceOf(m.takeOneBit()), action);
  }
};

void generatePieceMoves(Player p, const state::NumEffectState& state, Piece piece, MoveVector& out);
// Room for the drops is the caller's business: a full board of moves and
// a full hand of drops together may exceed one vector.
void generatePseudoLegalMoves(Player p, const state::NumEffectState& state, MoveVector& out);
template <class Action>
void generatePseudoLegalMoves(Player p, const state::NumEffectState& state, Action& action) {
  forPlayer(p, [&]<Player Q>() { PseudoLegalMoves<Q>::generate(state, action); });
}

}  // namespace kiv::move_generator

#endif
