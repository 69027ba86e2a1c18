// Proves a position by replaying the proof of a similar, proven record (the
// oracle): at an attack node the oracle's mating move adapted to this
// position, at a defense node every escape answered by the oracle's record
// for the same escape; a shallow fixed-depth search where the oracle gives
// no guidance. What it learns is written into the table's records.
#ifndef KIV_CHECKMATE_ORACLE_PROVER_H
#define KIV_CHECKMATE_ORACLE_PROVER_H

#include "checkmate/dominance_table.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

class OracleProver {
  DominanceTable* table;
  state::NumEffectState* state = nullptr;
  hash::HashKey key;
  search::MovePathHash path;
  Player attacker;
  int fixedDepthNodes = 0;
  int nodes = 0;

 public:
  explicit OracleProver(DominanceTable& t) : table(&t), attacker(t.attacker()) {}
  int nodeCount() const { return nodes; }
  int fixedDepthNodeCount() const { return fixedDepthNodes; }

  // P to move. True when the position's record ends proven; best is then
  // its mating move.
  template <Player P>
  bool proveCheckmate(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p,
                      CheckHashRecord* oracle, Move& best);
  // alt(P) to move, in check after lastMove. True when proven and not a
  // pawn-drop mate.
  template <Player P>
  bool proveNoEscape(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p,
                     CheckHashRecord* oracle, Move lastMove);
  bool proveCheckmate(state::NumEffectState& s, const search::MovePathHash& p, CheckHashRecord* oracle, Move& best);
  bool proveNoEscape(state::NumEffectState& s, const search::MovePathHash& p, CheckHashRecord* oracle,
                     Move lastMove);

  template <Player P>
  void attack(CheckHashRecord* record, CheckHashRecord* oracle);
  template <Player P>
  void defense(CheckHashRecord* record, CheckHashRecord* oracle);
  template <Player P>
  void attackByFixedDepth(CheckHashRecord* record, Move guide);
  template <Player P>
  void testEscapeByFixedDepth(CheckHashRecord* record, CheckMove& entry);

  // The oracle move m of P adapted to the position; MOVE_INVALID when it
  // does not fit.
  template <Player P>
  Move adapt(Move m) const;

 private:
  template <Player P>
  CheckHashRecord* enterRoot(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p);
  template <Player Mover, class F>
  void descend(Move m, CheckHashRecord* child, const hash::HashKey& childKey, const search::MovePathHash& childPath,
               F f);
  template <Player P>
  void failAttack(CheckHashRecord* record, uint32_t p, uint32_t d);
  template <Player P>
  void addTwinAt(CheckHashRecord* record, CheckMove& entry, CheckHashRecord* loopTo);
  template <Player P>
  void disproveThrough(CheckHashRecord* record, CheckMove& entry);
  // A mate the fixed-depth search found at the current node (P to move):
  // written as a tree of records down to mates in one where the replies
  // allow, so that proof lengths read from the records stay true; else as
  // an immediate mate.
  template <Player P>
  void storeShortMate(CheckHashRecord* record, Move mate, PieceStand pieces);
  template <Player P>
  bool expandMateInOne(CheckHashRecord* child);
};

// The escape `entry` of the defense record is answered by `mate` (a mate in
// the fixed-depth search's reach): its child is stored proven with the
// pieces, the result goes to the record's solved best and the entry is
// marked solved. A child list without the mating move gets it appended.
template <Player P>
void storeProvenEscape(const hash::HashKey& key, const search::MovePathHash& path, CheckHashRecord* record,
                       CheckMove& entry, ProofDisproofPair result, Move mate, PieceStand pieces,
                       DominanceTable& table);

// The oracle's move m of P fitted to the position: the captured type
// refreshed, a lance, bishop or rook move made by another piece of that
// kind that reaches the destination, a drop kept only when the piece is in
// hand and the square empty; MOVE_INVALID when it does not fit.
template <Player P>
Move adaptOracleMove(const state::NumEffectState& s, Move m);

// Adds `entry` at the end of the list (a new block from the pool) and
// returns the added entry.
CheckMove* appendEntry(CheckMoveList& list, const CheckMove& entry, CheckMovePool& pool);

// Mate found by a fixed-depth search: the mating move's entry (appended
// when the list lacks it) becomes the best, marked immediate; the record is
// Checkmate with the pieces.
template <Player P>
void storeImmediateCheckmate(CheckHashRecord* record, Move mate, PieceStand pieces, CheckMovePool& pool,
                             bool keepChild);

}  // namespace kiv::checkmate

#endif
