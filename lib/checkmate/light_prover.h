// Proves a checkmate by replaying a proven oracle record's tree with
// shallow fixed-depth searches, reading records only: it writes nothing,
// allocates nothing and leaves the position as it found it.
#ifndef KIV_CHECKMATE_LIGHT_PROVER_H
#define KIV_CHECKMATE_LIGHT_PROVER_H

#include "checkmate/check_hash_record.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

class LightProver {
  state::NumEffectState* state = nullptr;
  int nodes = 0;
  Move bestMove = MOVE_INVALID;

 public:
  int nodeCount() const { return nodes; }
  // P to move; best holds the mating move when true.
  template <Player P>
  bool proveCheckmate(state::NumEffectState& s, const CheckHashRecord* oracle, Move& best);
  // alt(P) to move, in check after lastMove.
  template <Player P>
  bool proveNoEscape(state::NumEffectState& s, const CheckHashRecord* oracle, Move lastMove);

  template <Player P>
  ProofDisproofPair attack(const CheckHashRecord* oracle);
  template <Player P>
  ProofDisproofPair defense(const CheckHashRecord* oracle);
};

}  // namespace kiv::checkmate

#endif
