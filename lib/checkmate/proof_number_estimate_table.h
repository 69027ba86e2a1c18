// Start-up tables that estimate the proof and disproof numbers of an
// unexplored position from the neighbourhood of the defender's king: the
// liberties left after the attacker's best check, by drop or by a move onto
// a square next to the king. Everything is stated in the attacker's frame
// with BLACK piece types.
#ifndef KIV_CHECKMATE_PROOF_NUMBER_ESTIMATE_TABLE_H
#define KIV_CHECKMATE_PROOF_NUMBER_ESTIMATE_TABLE_H

#include <cstdint>

#include "checkmate/proof_disproof.h"
#include "core/basic_type.h"
#include "core/static_table.h"
#include "state/king_neighbour_info.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

class ProofNumberEstimateTable {
 public:
  struct CheckEntry {
    uint8_t uncovered;  // liberties left uncovered, at least 1 (0 only for KING's short entries)
    uint8_t checks;     // a piece of the type there attacks the king
  };
  struct Tables {
    CheckEntry checkTable[256][PTYPE_SIZE][DIRECTION_SIZE];
    PieceMask dropTable[1 << 16][8];
    uint8_t longPieceTable[256][256];
    uint8_t pieceTable[256][256];
    uint8_t pieceTableWithoutFrontGold[256][256];
  };

 private:
  Tables* block;

 public:
  // Allocates the block, which is never freed.
  ProofNumberEstimateTable();
  const Tables& tables() const { return *block; }
  const CheckEntry& check(unsigned liberties, Ptype t, int direction) const {
    return block->checkTable[liberties][t][direction];
  }

  // The attacker is to move; info is the defender's KingNeighbourInfo as
  // the caller prepared it (masked or not), king the defender's king square.
  ProofDisproofPair estimateAttackNode(const state::NumEffectState& state, Player attacker, KingNeighbourInfo info,
                                       Position king) const;
  unsigned movedPieceEstimate(const state::NumEffectState& state, Player attacker, KingNeighbourInfo info,
                              Position king) const;
  unsigned estimateDisproof(const state::NumEffectState& state, Player attacker, KingNeighbourInfo info) const;

  // The side to move attacks; the defender's summary is read unmasked.
  ProofDisproofPair estimateAttackNode(const state::NumEffectState& state) const;
  unsigned estimateProof(const state::NumEffectState& state) const { return estimateAttackNode(state).proof(); }
  unsigned droppedPieceEstimate(const state::NumEffectState& state) const;
  unsigned movedPieceEstimate(const state::NumEffectState& state) const;
  // The base proof number of estimateCheckMove against the king of the
  // other side of the move's owner, unmasked.
  unsigned estimateCheckMoveProof(const state::NumEffectState& state, Move move) const;

  // Steps 1-7 of the check-move estimate: the base proof number.
  unsigned checkMoveBase(Player attacker, const state::NumEffectState& state, KingNeighbourInfo info,
                         Move move) const;

 private:
  unsigned dropEstimate(const state::NumEffectState& state, Player attacker, KingNeighbourInfo info) const;
};

extern StaticTableHolder<ProofNumberEstimateTable> proofNumberEstimateTableHolder;
inline const ProofNumberEstimateTable& proofNumberEstimateTable() { return proofNumberEstimateTableHolder.table; }

// The initial numbers of the position after the attacker's check `move`,
// played from `state`.
void estimateCheckMove(Player attacker, const state::NumEffectState& state, KingNeighbourInfo info, Move move,
                       uint32_t& proof, uint32_t& disproof);

}  // namespace kiv::checkmate

#endif
