/*
 * Proves or refutes short checkmates by mutual recursion on a single board: attackNode plays P's
 * checks, defenseNode the replies, and each child runs as a callback inside callWithMove. The
 * attacker needs one good check, so proof numbers are minimised and disproof numbers added; the
 * defender needs one good reply, so the first reply left unproven ends the node. With WP set,
 * proof pieces are built from the leaves upward, a level turning its child's set into its own. The
 * entry points choose the attacking side, the form with or without proof pieces, and an optional
 * first check.
 */
#include "checkmate/fixed_depth.h"

#include <cassert>

#include "checkmate/fixed_depth_escape.h"
#include "checkmate/one_move_mate.h"
#include "checkmate/one_move_mate_table.h"
#include "checkmate/proof_number_estimate_table.h"
#include "checkmate/proof_pieces.h"
#include "core/tables.h"
#include "move_generator/check.h"
#include "move_generator/evasion.h"

namespace kiv::checkmate {

using PDP = ProofDisproofPair;

namespace {

// The children of a node, run with the move applied and the side flipped.
template <Player P, bool WP>
struct AttackMoveCall {
  FixedDepthCheckmateSearch& search;
  Move move;
  int depth;
  PDP& result;
  PieceStand& proofPieces;
  void operator()(Position) { result = search.defenseNode<P, WP>(move, depth - 1, proofPieces); }
};

// bestMove only receives the mating check found one level down. defenseNode drops it, while
// afterDefenseMove reads it from the checked form below.
template <Player P, bool WP>
struct DefenseMoveCall {
  FixedDepthCheckmateSearch& search;
  int depth;
  PDP& result;
  PieceStand& proofPieces;
  Move bestMove = MOVE_INVALID;
  void operator()(Position) { result = search.attackNode<P, WP>(depth - 1, bestMove, proofPieces, MOVE_INVALID); }
};

// As DefenseMoveCall for a defence move from outside: a move that leaves
// the defender's king attacked is NoEscape.
template <Player P, bool WP>
struct CheckedDefenseMoveCall {
  FixedDepthCheckmateSearch& search;
  int depth;
  PDP& result;
  PieceStand& proofPieces;
  Move bestMove = MOVE_INVALID;
  void operator()(Position) {
    if (search.position().inCheck(alt(P))) {
      result = PDP::NoEscape();
      return;
    }
    result = search.attackNode<P, WP>(depth - 1, bestMove, proofPieces, MOVE_INVALID);
  }
};

bool isPawnDrop(Move m) { return m.isValid() && m.isDrop() && m.ptype() == PAWN; }

}  // namespace

// Only the assertion uses king; the answer comes from the state alone, so king must be the square
// of the defender's king.
template <Player P>
bool moveGivesCheck(const state::NumEffectState& state, Move guide, Position king) {
  assert(king == state.kingSquare<alt(P)>());
  return state.moveGivesCheck(guide);
}

// An immediate mate is looked for first, then the table answers at depth 0 or below, and only
// deeper nodes generate checks. So depth 0 still finds a mate in one, and depth 2 finds a check, a
// reply and a mate in one.
template <Player P, bool WP>
PDP FixedDepthCheckmateSearch::attackNode(int depth, Move& bestMove, PieceStand& proofPieces, Move first) {
  ++nodeCount;
  constexpr Player Def = alt(P);
  const Position king = state.kingSquare<Def>();
  if (king.isPieceStand()) return PDP::NoCheckmate();
  const KingNeighbourInfo info = state.kingNeighbourInfo<Def>();
  // The one-move test does not handle a P in check. Such a node goes on to the general search,
  // where defenseNode refuses a check that leaves P's king attacked.
  if (!state.inCheck(P) && OneMoveMate::search<P>(state, info, king, bestMove)) {
    if constexpr (WP) {
      proofPieces = PieceStand();
      // The mating piece lands beside the king or a knight's jump away, where nothing can be put
      // in between, so a drop needs just the dropped piece in hand and a board move needs none.
      if (bestMove.isDrop()) proofPieces.add(bestMove.ptype());
    }
    return PDP::Checkmate();
  }
  if (depth <= 0) {
    const KingNeighbourInfo masked(info.uint32Value() & kingNeighbourBoardMask().mask[playerToIndex(Def)][king.index()]);
    return proofNumberEstimateTable().estimateAttackNode(state, P, masked, king);
  }
  const PieceStand hand = WP ? PieceStand(P, state) : PieceStand();
  uint32_t minProof = PDP::INFINITE_NUMBER, sumDisproof = 0;
  PDP result;
  // Plays one check and folds its pair into the node. A proof ends the node and turns the child's
  // proof pieces into those needed before the check. Otherwise children (3, 2) and (1, 4) give (1,
  // 6): the least proof, and the disproofs added with saturation so that large sums cannot wrap.
  auto tryCheck = [&](Move check) {
    AttackMoveCall<P, WP> call{*this, check, depth, result, proofPieces};
    state.callWithMove<P>(check, call);
    if (result.proof() < minProof) {
      if (result.proof() == 0) {
        bestMove = check;
        if constexpr (WP) proofPieces = proofPiecesBeforeAttack(proofPieces, check, hand);
        return true;
      }
      minProof = result.proof();
    }
    sumDisproof = saturatingAdd(sumDisproof, result.disproof());
    return false;
  };
  // A proof by the suggested check saves generating the others. The loop below leaves it out,
  // since a second visit would count its disproof twice.
  if (!first.isInvalid()) {
    if (tryCheck(first)) {
      bestMove = first;
      return PDP::Checkmate();
    }
  }
  MoveVector checks;
  move_generator::PushMove push(checks);
  move_generator::Check<P, move_generator::PushMove>::generate(state, king, push);
  if (checks.empty()) return PDP::NoCheckmate();
  for (Move check : checks) {
    if (check == first) continue;
    if (tryCheck(check)) return PDP::Checkmate();
  }
  return PDP(minProof, sumDisproof);
}

// Replies are searched in stages, captures of the checker and king steps first and the complete
// interpositions last, because an unproven reply ends the node and makes the later stages
// needless.
template <Player P, bool WP>
PDP FixedDepthCheckmateSearch::defenseNode(Move lastMove, int depth, PieceStand& proofPieces) {
  ++nodeCount;
  constexpr Player Def = alt(P);
  const Piece kingPiece = state.kingPiece<Def>();
  const Position king = kingPiece.square();
  if (king.isPieceStand()) return PDP::NoCheckmate();
  const Position attackerKing = state.kingSquare<P>();
  // If P's own king can be taken, the last check was not legal and cannot count towards a mate. P
  // may have no king on the board, and then there is nothing to test.
  if (!attackerKing.isPieceStand() && state.hasEffectAt<Def>(attackerKing)) return PDP::NoCheckmate();
  const PieceMask checkers = state.effectsOf(P, king);
  if (checkers.none()) return PDP::NoCheckmate();
  const bool single = checkers.countBit() == 1;
  Position checker;
  bool blockable = false;
  if (single) {
    const Piece c = state.pieceOf(checkers.lowestNumber());
    checker = c.square();
    // A clear low bit is taken as a check from a distance, which leaves room to interpose.
    blockable = (ptypeTable.getEffect(c.ptypeO(), checker, king) & 1) == 0;
  }
  auto noEscape = [&] {
    if constexpr (WP) proofPieces = proofPiecesAtCheckmate(state, P, PieceStand(P, state));
    return PDP::NoEscape();
  };
  // Mate by a dropped pawn is forbidden in shogi, so it gets a result of its own and no proof
  // pieces.
  auto mated = [&] { return isPawnDrop(lastMove) ? PDP::PawnCheckmate() : noEscape(); };
  if (depth <= 0) {
    uint32_t flags;
    kingLibertyFlags<Def>(flags, state, king);
    const int liberties = __builtin_popcount(flags);
    // Only king steps answer a double check. A drop cannot give one, so the pawn-drop rule needs
    // no test here.
    if (!single) return liberties > 0 ? PDP(static_cast<uint32_t>(liberties), 1) : noEscape();
    // Estimates the number of replies and uses it as the proof number. The cover of an adjacent
    // checker includes the king, whose steps are counted already, so one is taken off. Two
    // liberties and an adjacent checker covered by the king and one other piece make 2 + 2 - 1 =
    // 3, giving (3, 1).
    int h = liberties + state.countEffect<Def>(checker);
    if (checker + unitStepOf(checker, king) == king) --h;
    if (blockable) ++h;
    if (h <= 0) return mated();
    return PDP(static_cast<uint32_t>(h), 1);
  }
  MoveVector moves;
  int escapes;
  if (!single) {
    kingEscapeMoves<Def>(state, kingPiece, moves);
    escapes = static_cast<int>(moves.size());
  } else {
    move_generator::PushMove push(moves);
    move_generator::Evasion<Def>::generateCaptureOfAttacker(state, checker, kingPiece, push);
    const int captures = static_cast<int>(moves.size());
    kingEscapeMoves<Def>(state, kingPiece, moves);
    escapes = static_cast<int>(moves.size());
    // With one ply left, a wide choice of replies is estimated instead of searched: one capture,
    // three king steps and a distant checker give (5, 1).
    if (depth == 1 && captures >= 1 && escapes >= 4) return PDP(static_cast<uint32_t>(escapes + blockable), 1);
    // Supported interpositions are tried early only when there is no capture or king step; the
    // complete set waits for the second round of the loop.
    if (escapes == 0) blockingMoves<Def>(state, kingPiece, checker, moves);
  }
  if (moves.empty() && !blockable) return mated();
  if (depth == 1) {
    const bool goldOrSilver = state.hasPieceOnStand<P>(GOLD) || state.hasPieceOnStand<P>(SILVER);
    // A gold or silver in P's hand raises the bar by one: five replies return (5, 1) without them,
    // but are searched when P holds one.
    if (escapes - (goldOrSilver ? 1 : 0) > 4) return PDP(static_cast<uint32_t>(escapes), 1);
  }
  if constexpr (WP) proofPieces = PieceStand();
  PieceStand childPieces;
  PDP result;
  uint32_t minDisproof = PDP::INFINITE_NUMBER;
  bool fullBlocks = false;
  size_t i = 0;
  while (true) {
    for (; i < moves.size(); ++i) {
      DefenseMoveCall<P, WP> call{*this, depth, result, childPieces};
      state.callWithMove<Def>(moves[i], call);
      if (result.disproof() < minDisproof) {
        // One reply that refutes the check settles the node, whatever the others do.
        if (result.disproof() == 0) return result;
        minDisproof = result.disproof();
      }
      if (result.proof() != 0) {
        if (i + 1 < moves.size()) {
          // Untried captures and king steps add one each to the proof number, and possible
          // interpositions add one together. With four escapes, a distant checker and the reply at
          // index 1 left at proof 2, that is 2 + 2 + 1 = 5. Past the escapes rest is 0, which
          // keeps the unsigned value from wrapping.
          const uint32_t rest = static_cast<int>(i) < escapes ? static_cast<uint32_t>(escapes - static_cast<int>(i) - 1) : 0u;
          return PDP(saturatingAdd(result.proof(), rest + (blockable ? 1 : 0)), 1);
        }
        return PDP(result.proof(), minDisproof);
      }
      // One hand must serve against each reply, so the larger count of each type is kept.
      if constexpr (WP) proofPieces = pieceStandMax(proofPieces, childPieces);
    }
    // Reached with the replies so far proven. For a distant checker the complete interpositions
    // are then added once, and i carries on from where it stopped.
    if (!blockable || fullBlocks) break;
    fullBlocks = true;
    move_generator::PushMove push(moves);
    move_generator::Evasion<Def>::generateBlocks(state, kingPiece, checker, push);
    // No reply exists at all. A dropped pawn checks from the next square and is not blockable, so
    // the pawn-drop rule cannot apply here.
    if (moves.empty()) return noEscape();
    if (i == moves.size()) break;
  }
  if constexpr (WP) {
    // The defender could not interpose with types missing from his hand. If P held fewer of them
    // the defender might have them, so the proof rests on P's holding and must record it.
    if (blockable) proofPieces = addTypesDefenderLacks(proofPieces, state, P, PieceStand(P, state));
  }
  return PDP(0, minDisproof);
}

template <Player P, bool WP>
PDP FixedDepthCheckmateSearch::afterDefenseMove(Move move, int depth, Move& bestMove, PieceStand& proofPieces) {
  constexpr Player Def = alt(P);
  if (state.kingSquare<Def>().isPieceStand()) return PDP::NoCheckmate();
  proofPieces = PieceStand();
  PDP result;
  // The call object takes one off the depth, so depth + 1 hands attackNode the depth asked for: 2
  // becomes 3 and then 2 again.
  CheckedDefenseMoveCall<P, WP> call{*this, depth + 1, result, proofPieces};
  state.callWithMove<Def>(move, call);
  // Overwritten even without a mate, then with MOVE_INVALID; only the early return above leaves it
  // as it was.
  bestMove = call.bestMove;
  return result;
}

template <Player P>
PDP FixedDepthCheckmateSearch::attack(int depth, Move& bestMove) {
  PieceStand unused;
  return attackNode<P, false>(depth, bestMove, unused, MOVE_INVALID);
}
template <Player P>
PDP FixedDepthCheckmateSearch::defense(Move lastMove, int depth) {
  PieceStand unused;
  return defenseNode<P, false>(lastMove, depth, unused);
}
template <Player P>
PDP FixedDepthCheckmateSearch::attackWithProofPieces(int depth, Move& bestMove, PieceStand& proofPieces) {
  return attackNode<P, true>(depth, bestMove, proofPieces, MOVE_INVALID);
}
template <Player P>
PDP FixedDepthCheckmateSearch::defenseWithProofPieces(Move lastMove, int depth, PieceStand& proofPieces) {
  return defenseNode<P, true>(lastMove, depth, proofPieces);
}

template <Player P>
PDP FixedDepthCheckmateSearch::attackWithGuide(int depth, Move& guide, PieceStand& proofPieces) {
  constexpr Player Def = alt(P);
  const Position king = state.kingSquare<Def>();
  if (king.isPieceStand()) return PDP::NoCheckmate();
  // The captured type sits in bits 20 to 23. It is cleared and refilled from the board, so a guide
  // that once took a pawn on a square now empty becomes a plain move.
  if (guide.isNormal() && !guide.isDrop()) {
    const Piece target = state.pieceAt(guide.to());
    if (target.ptype() != KING) {
      const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
      guide = Move::makeDirect((guide.intValue() & ~0xf00000u) | (static_cast<unsigned>(captured) << 20));
    }
  }
  // isPossibleMove comes before givesCheck, which needs a possible move. The guide is passed
  // twice, by reference to receive the mating check and by value as the first check, so writing
  // one does not disturb the other. An unusable guide falls back to the plain search.
  if (guide.isNormal() && guide.player() == P && state.isPossibleMove(guide) && givesCheck<P>(guide, king))
    return attackNode<P, true>(depth, guide, proofPieces, guide);
  return attackNode<P, true>(depth, guide, proofPieces, MOVE_INVALID);
}

template <Player P>
PDP FixedDepthCheckmateSearch::searchAfterDefenseMoveWithProofPieces(Move move, int depth, Move& bestMove,
                                                                       PieceStand& proofPieces) {
  return afterDefenseMove<P, true>(move, depth, bestMove, proofPieces);
}

PDP FixedDepthCheckmateSearch::searchCheckmate(int depth, Move& bestMove) {
  return state.turn() == BLACK ? attack<BLACK>(depth, bestMove) : attack<WHITE>(depth, bestMove);
}
PDP FixedDepthCheckmateSearch::searchCheckmateWithProofPieces(int depth, Move& bestMove, PieceStand& proofPieces) {
  return state.turn() == BLACK ? attackWithProofPieces<BLACK>(depth, bestMove, proofPieces)
                               : attackWithProofPieces<WHITE>(depth, bestMove, proofPieces);
}
PDP FixedDepthCheckmateSearch::searchCheckmateWithGuide(int depth, Move& guide, PieceStand& proofPieces) {
  return state.turn() == BLACK ? attackWithGuide<BLACK>(depth, guide, proofPieces)
                               : attackWithGuide<WHITE>(depth, guide, proofPieces);
}
// The template player is the attacker, so with BLACK to move and defend, WHITE is chosen.
PDP FixedDepthCheckmateSearch::searchEscape(Move lastMove, int depth) {
  return state.turn() == BLACK ? defense<WHITE>(lastMove, depth) : defense<BLACK>(lastMove, depth);
}
PDP FixedDepthCheckmateSearch::searchAfterDefenseMove(Move move, int depth) {
  Move best;
  PieceStand unused;
  return state.turn() == BLACK ? afterDefenseMove<WHITE, false>(move, depth, best, unused)
                               : afterDefenseMove<BLACK, false>(move, depth, best, unused);
}
PDP FixedDepthCheckmateSearch::searchAfterDefenseMoveWithProofPieces(Move move, int depth, Move& bestMove,
                                                                    PieceStand& proofPieces) {
  return state.turn() == BLACK ? afterDefenseMove<WHITE, true>(move, depth, bestMove, proofPieces)
                               : afterDefenseMove<BLACK, true>(move, depth, bestMove, proofPieces);
}

// The template bodies live here, so a member template called from another source file must be
// listed or linking fails.
#define KIV_FIXED_DEPTH_INSTANTIATE(P)                                                                      \
  template PDP FixedDepthCheckmateSearch::attack<P>(int, Move&);                                            \
  template PDP FixedDepthCheckmateSearch::defense<P>(Move, int);                                            \
  template PDP FixedDepthCheckmateSearch::attackWithProofPieces<P>(int, Move&, PieceStand&);                \
  template PDP FixedDepthCheckmateSearch::defenseWithProofPieces<P>(Move, int, PieceStand&);                \
  template PDP FixedDepthCheckmateSearch::attackWithGuide<P>(int, Move&, PieceStand&);                      \
  template PDP FixedDepthCheckmateSearch::searchAfterDefenseMoveWithProofPieces<P>(Move, int, Move&,        \
                                                                                    PieceStand&);            \
  template bool moveGivesCheck<P>(const state::NumEffectState&, Move, Position);
KIV_FIXED_DEPTH_INSTANTIATE(BLACK)
KIV_FIXED_DEPTH_INSTANTIATE(WHITE)
#undef KIV_FIXED_DEPTH_INSTANTIATE

}  // namespace kiv::checkmate
