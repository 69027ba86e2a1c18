// Exhaustive checkmate search to a small fixed depth on the caller's
// position, in place: every check of the attacker, every answer of the
// defender, an immediate-mate test and table estimates at the horizon.
// Depth 2 at an attack node finds the mates of three plies. No table, no
// allocation; the position is exactly as before when a call returns.
//
// Forms with proof pieces also return the attacker's pieces in hand that a
// proof needs (meaningful only when the proof number is 0); the guide form
// tries a suggested check first.
#ifndef KIV_CHECKMATE_FIXED_DEPTH_H
#define KIV_CHECKMATE_FIXED_DEPTH_H

#include "checkmate/proof_disproof.h"
#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

// Whether P's move (possible in the position) gives check to the king on
// `king`: directly, the squares between the destination and the king being
// empty in the position before the move, or by uncovering a long piece.
template <Player P>
bool moveGivesCheck(const state::NumEffectState& state, Move move, Position king);

class FixedDepthCheckmateSearch {
  state::NumEffectState& state;

 public:
  int nodeCount = 0;

  explicit FixedDepthCheckmateSearch(state::NumEffectState& s) : state(s) {}
  state::NumEffectState& position() { return state; }

  // P attacks and is to move. On proof number 0 bestMove holds the mating
  // check; otherwise it is unchanged.
  template <Player P>
  ProofDisproofPair attack(int depth, Move& bestMove);
  // alt(P) is to move and answers lastMove (used to tell a pawn-drop mate).
  // A position in which alt(P) is not in check answers NoCheckmate.
  template <Player P>
  ProofDisproofPair defense(Move lastMove, int depth);

  template <Player P>
  ProofDisproofPair attackWithProofPieces(int depth, Move& bestMove, PieceStand& proofPieces);
  template <Player P>
  ProofDisproofPair defenseWithProofPieces(Move lastMove, int depth, PieceStand& proofPieces);
  // guide: the suggested check on entry (its captured type refreshed from
  // the board), the mating check on proof.
  template <Player P>
  ProofDisproofPair attackWithGuide(int depth, Move& guide, PieceStand& proofPieces);

  // The side to move attacks.
  ProofDisproofPair searchCheckmate(int depth, Move& bestMove);
  ProofDisproofPair searchCheckmateWithProofPieces(int depth, Move& bestMove, PieceStand& proofPieces);
  ProofDisproofPair searchCheckmateWithGuide(int depth, Move& guide, PieceStand& proofPieces);
  // The side to move defends against the other side's check.
  ProofDisproofPair searchEscape(Move lastMove, int depth);
  // The side to move plays `move` as the defender; then the other side
  // attacks with `depth`. A move that leaves the mover's king attacked
  // answers NoEscape.
  ProofDisproofPair searchAfterDefenseMove(Move move, int depth);
  template <Player P>
  ProofDisproofPair searchAfterDefenseMoveWithProofPieces(Move move, int depth, Move& bestMove,
                                                          PieceStand& proofPieces);
  ProofDisproofPair searchAfterDefenseMoveWithProofPieces(Move move, int depth, Move& bestMove,
                                                          PieceStand& proofPieces);

  // Whether P's move `guide` (possible in the position) gives check to the
  // opponent's king on `king`.
  template <Player P>
  bool givesCheck(Move guide, Position king) const { return moveGivesCheck<P>(state, guide, king); }

  template <Player P, bool WithPieces>
  ProofDisproofPair attackNode(int depth, Move& bestMove, PieceStand& proofPieces, Move first);
  template <Player P, bool WithPieces>
  ProofDisproofPair defenseNode(Move lastMove, int depth, PieceStand& proofPieces);
  template <Player P, bool WithPieces>
  ProofDisproofPair afterDefenseMove(Move move, int depth, Move& bestMove, PieceStand& proofPieces);
};

}  // namespace kiv::checkmate

#endif
