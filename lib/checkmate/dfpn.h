// One depth-first proof-number checkmate searcher. It keeps a private
// working copy of the position, a node stack and the positions of the
// current path, and shares its transposition table (DfpnTable) with other
// searchers. Proofs are never derived from a repetition; a node whose only
// refutations are repetitions of the current path gives no verdict and
// remembers that path as a loop. The working
// memory (a few megabytes) is allocated on the first search, never during
// one; a search that runs out of it answers "unknown" (1, 1).
#ifndef KIV_CHECKMATE_DFPN_H
#define KIV_CHECKMATE_DFPN_H

#include <cstdint>
#include <memory>

#include "checkmate/dfpn_table.h"
#include "checkmate/proof_disproof.h"
#include "container/move_vector.h"
#include "hash/hash_key.h"
#include "hash/move_path_hash.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

// A proved position whose proof is replayed on resembling positions.
struct DfpnOracle {
  hash::HashKey provedKey;
  PieceStand whiteStand;
  PieceStand proofPieces;
  uint32_t serial = 0;
  bool inCheck = false;
};

// What a run asks, every so many nodes, of the search it runs for: true
// when that search has to end (its time is up or it was told to stop). The
// run then ends as if its node limit were reached and answers what it knows.
// Called on the thread of the run; runNodes are the nodes of the run so far.
class DfpnStop {
 public:
  virtual ~DfpnStop() = default;
  virtual bool stopRun(uint64_t runNodes) const = 0;
  // Whether a stop has been seen already; runs started then only look up
  // what the tables know. Cheap: asked before every run.
  virtual bool stopping() const = 0;
};

// The path hash advanced by one move.
search::MovePathHash advancePathHash(search::MovePathHash h, Move m);

class Dfpn {
 public:
  DfpnTable* table = nullptr;
  // Nodes of the current (or last) call.
  uint64_t nodeCount = 0;
  uint64_t nodeLimit = 0;
  bool recheckWithAllDefenses = true;
  // Polled every POLL_INTERVAL nodes of a run; none when null.
  const DfpnStop* stop = nullptr;
  // The current (or last) run was ended by `stop`.
  bool stopped = false;
  static constexpr uint64_t POLL_INTERVAL = 128;

  Dfpn();
  ~Dfpn();
  Dfpn(const Dfpn&) = delete;
  Dfpn& operator=(const Dfpn&) = delete;

  // The side to move defends; proof number 0 when every escape is refuted.
  // NoCheckmate when it is not in check or has no king.
  ProofDisproofPair hasNoEscape(const state::NumEffectState& state, const hash::HashKey& key,
                                search::MovePathHash path, uint64_t limit, Move lastMove);
  // The side to move attacks; on proof bestMove is the mating check and
  // proofPieces its proof pieces.
  ProofDisproofPair findCheckmateMove(const state::NumEffectState& state, const hash::HashKey& key,
                                      search::MovePathHash path, uint64_t limit, Move& bestMove,
                                      PieceStand& proofPieces, Move lastMove);
  ProofDisproofPair findCheckmateMove(const state::NumEffectState& state, const hash::HashKey& key,
                                      search::MovePathHash path, uint64_t limit, Move& bestMove, Move lastMove);

  // Tries to prove the side to move's checkmate by following the proof of
  // the oracle position: one attacking move per attack node (the oracle's,
  // adapted to the board), every defence at defense nodes. Stores what it
  // proves, and remembers the serial at the root so that an oracle is not
  // replayed twice there.
  ProofDisproofPair proveByOracle(const state::NumEffectState& state, const hash::HashKey& key,
                                  search::MovePathHash path, const DfpnOracle& oracle, uint32_t serial,
                                  Move& bestMove, Move lastMove);
  // The same replay without any table write; it gives up at the first
  // defence it cannot answer.
  ProofDisproofPair proveByOracleReadOnly(const state::NumEffectState& state, const hash::HashKey& key,
                                          search::MovePathHash path, const DfpnOracle& oracle, uint32_t serial,
                                          Move& bestMove, Move lastMove);

  // An earlier position of the game: a repetition the attacker may not
  // force. Stored in the table as disproven for exactly its hands.
  void registerHistoryPosition(const hash::HashKey& key, PieceStand whiteHand);
  // Smallest distance from the game's start at which the last search
  // entered the position (0 for a registered earlier position), -1 when it
  // did not.
  int pathDistance(const hash::HashKey& key) const;
  // Whether the working memory has been allocated.
  bool hasWorkArea() const { return work != nullptr; }

  // Checks of P (P to move), ordered.
  template <Player P>
  static void generateAttackMoves(const state::NumEffectState& state, MoveVector& out);
  // Escapes of alt(P) from P's check: those with the cheapest
  // interpositions first (only the recaptures on `recapture` when one is
  // possible there), then, when complete, every other escape; each batch
  // ordered.
  template <Player P>
  static void generateDefenseMoves(const state::NumEffectState& state, bool complete, Position recapture,
                                   MoveVector& out);
  // Runs of one moving piece type sorted by safety, promotion, destination, origin.
  template <Player Q>
  static void sortMoves(const state::NumEffectState& state, MoveVector& moves);

  struct Work;

 private:
  std::unique_ptr<Work> work;
  template <bool Store>
  ProofDisproofPair replayOracle(const state::NumEffectState& state, const hash::HashKey& key,
                                 search::MovePathHash path, const DfpnOracle& oracle, uint32_t serial,
                                 Move& bestMove, Move lastMove);
  bool rootOnLoop(search::MovePathHash path) const;
  void setUp(const state::NumEffectState& state, const hash::HashKey& key, search::MovePathHash path,
             uint64_t limit, Move lastMove);
};

}  // namespace kiv::checkmate

#endif
