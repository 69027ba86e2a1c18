/*
 * Expands a record for the first time and solves it at once where a cheap test is enough. For the
 * attacker it looks for a mate in one, then lists the checks with starting numbers; for the
 * defender it lists the escapes and probes each with a fixed-depth search. A true result means the
 * record already holds its final numbers and pieces. With false, the move list is ready and the
 * search goes on from it. The caller must set state and table before either method runs.
 */
#include "checkmate/check_move_setup.h"

#include <algorithm>

#include "checkmate/check_move_generator.h"
#include "checkmate/fixed_depth.h"
#include "checkmate/one_move_mate.h"
#include "checkmate/oracle_prover.h"
#include "checkmate/proof_number_estimate_table.h"
#include "checkmate/proof_pieces.h"

namespace kiv::checkmate {

using PDP = ProofDisproofPair;

// The numbers grow in 32 bits and are cut to 0xffff at the end, so a large estimate stays large
// and does not wrap in the 16-bit fields.
void LibertyEstimator::estimate(Player attacker, const state::NumEffectState& state, KingNeighbourInfo info,
                                Move move, uint16_t& proof, uint16_t& disproof) {
  uint32_t p = 1, d = 1;
  estimateCheckMove(attacker, state, info, move, p, d);
  proof = static_cast<uint16_t>(std::min<uint32_t>(p, 0xffff));
  disproof = static_cast<uint16_t>(std::min<uint32_t>(d, 0xffff));
}

template <Player P>
bool CheckMoveSetUp::setUpCheckMoves(CheckHashRecord* record) {
  constexpr Player D = alt(P);
  const state::NumEffectState& s = *state;
  const bool attackerInCheck = s.hasEffectAt<D>(s.kingSquare<P>());
  const KingNeighbourInfo info = s.kingNeighbourInfo<D>();
  if (!attackerInCheck) {
    Move mate;
    if (OneMoveMate::findMate<P>(s, mate)) {
      PieceStand pieces;
      if (mate.isDrop()) pieces.add(mate.ptype());
      storeImmediateCheckmate<P>(record, mate, pieces, table->movePool(), false);
      return true;
    }
  } else {
    // With P's king attacked the mate-in-one test is skipped, and solvedBest takes in the same
    // PawnCheckmate result that is stored below if no check exists.
    mergeAttack(record->solvedBest, PDP::PawnCheckmate());
  }
  CheckMoveGenerator<P>::generateAttack(s, table->movePool(), record->moves);
  for (CheckMove& e : record->moves) {
    const Move m = e.move;
    if (!m.isCapture()) {
      // A board move already counts among P's effects on its target, but a dropped piece adds no
      // effect to the count, so the square's supporters need one more.
      const int a = s.countEffect<P>(m.to()) + (m.isDrop() ? 1 : 0);
      const int d = s.countEffect<D>(m.to());
      if (a <= d) {
        int8_t c = PieceCost::cost(m.ptype());
        // An even fight over a square with several defenders costs half. For a piece of cost 3,
        // two against two gives 1 by integer division, while one against one or one against two
        // gives the full 3.
        if (d > 1 && a == d) c = static_cast<int8_t>(c / 2);
        e.proofCost = c;
      }
    }
    LibertyEstimator::estimate(P, s, info, m, e.proofEstimate, e.disproofEstimate);
  }
  if (!record->moves.empty()) return false;
  record->pieces = disproofPiecesWithoutChecks(s, P, record->hand(D));
  record->proof_pieces_type = 2;
  record->pdp = attackerInCheck ? PDP::PawnCheckmate() : PDP::NoCheckmate();
  record->template propagateDisproof<P>();
  return true;
}

template <Player P>
bool CheckMoveSetUp::setUpEscapeMoves(CheckHashRecord* record, const hash::HashKey& key,
                                      const search::MovePathHash& path) {
  const state::NumEffectState& s = *state;
  const int kingMoves = CheckMoveGenerator<P>::generateEscape(s, table->movePool(), record->moves);
  if (record->moves.empty()) {
    // No escape at all is a finished mate, so the proof pieces are worked out from the position
    // itself.
    record->pieces = proofPiecesAtCheckmate(s, P, record->hand(P));
    record->proof_pieces_type = 1;
    record->pdp = PDP::NoEscape();
    record->template propagateProof<P>();
    return true;
  }
  if (kingMoves == 2) record->separateKingEscapes = true;
  CheckMove* first = record->moves.begin();
  for (CheckMove* e = first; e != record->moves.end(); ++e) {
    FixedDepthCheckmateSearch fixed(*state);
    Move mate = MOVE_INVALID;
    PieceStand pieces;
    const PDP r = fixed.searchAfterDefenseMoveWithProofPieces<P>(e->move, 0, mate, pieces);
    fixedDepthNodes += fixed.nodeCount;
    // One refuting escape is enough to settle the node, so probing stops here. If C refutes in A B
    // C D, the order becomes C A B D and D is never probed.
    if (r.isDisproven()) {
      // The refuting escape goes first; every other escape stays in the list.
      std::rotate(first, e, e + 1);
      return false;
    }
    if (!r.isProven()) {
      // An undecided probe still helps: its numbers become the entry's estimates, cut to 16 bits.
      e->proofEstimate = static_cast<uint16_t>(std::min<uint32_t>(r.proof(), 0xffff));
      e->disproofEstimate = static_cast<uint16_t>(std::min<uint32_t>(r.disproof(), 0xffff));
    } else {
      // A proven escape is stored with its mating move and proof pieces, so more than the bare
      // numbers is kept.
      storeProvenEscape<P>(key, path, record, *e, r, mate, pieces, *table);
    }
  }
  // False is returned even if each probe was a proof; the caller's own loop then draws the result
  // from the entries.
  return false;
}

// The templates are defined in this source file, so other files can link only to the instances
// named here.
template bool CheckMoveSetUp::setUpCheckMoves<BLACK>(CheckHashRecord*);
template bool CheckMoveSetUp::setUpCheckMoves<WHITE>(CheckHashRecord*);
template bool CheckMoveSetUp::setUpEscapeMoves<BLACK>(CheckHashRecord*, const hash::HashKey&,
                                                      const search::MovePathHash&);
template bool CheckMoveSetUp::setUpEscapeMoves<WHITE>(CheckHashRecord*, const hash::HashKey&,
                                                      const search::MovePathHash&);

}  // namespace kiv::checkmate
