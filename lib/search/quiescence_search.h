// The quiescence search: from a position at the horizon of the alpha-beta
// search it follows captures, recaptures, checks, escapes, promotions,
// mate threats and their defences until the position is quiet. One
// template over the evaluation class E; what differs between evaluations
// is the binding QuiescenceEval<E> (capture values, the exchange scale,
// pinned pieces and the collector of threatened pieces).
//
// Values are from BLACK's side; a window (alpha, beta) is given for the
// side to move (alpha < beta for BLACK, alpha > beta for WHITE).
#ifndef KIV_SEARCH_QUIESCENCE_SEARCH_H
#define KIV_SEARCH_QUIESCENCE_SEARCH_H

#include <algorithm>
#include <cstdint>

#include "container/move_vector.h"
#include "container/piece_vector.h"
#include "core/basic_type.h"
#include "search/search_state2.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"

namespace kiv::search {

// What the quiescence search needs of an evaluation class beyond value(),
// update(state, move), progressStage() and copying: specialised per class.
template <class E>
struct QuiescenceEval;

// One threat of the stand-pat test: value and move.
using ThreatEstimate = ThreatPair;

namespace quiescence_values {
constexpr int KING_CAPTURE = 200000000;
constexpr int MATE = 199999998;
constexpr int FULL_WINDOW = 199999997;
constexpr int THREAT_OFFSET = 100000000;
// A side's own perpetual check repeating a position before the fourth
// occurrence: lost unless it turns off, well within the proven values.
constexpr int REPEATED_CHECKS_LOSS = 150000000;
constexpr int EXACT_DEPTH = 127;
constexpr int ALLOCATION_LIMIT = 400;
constexpr int DEFAULT_DEPTH_LIMIT = 8;
template <Player P>
constexpr int sign() {
  return P == BLACK ? 1 : -1;
}
}  // namespace quiescence_values

// The branches a search took, by ply below its root; a search writes one
// only when it is given one.
struct QuiescenceTrace {
  enum Branch {
    // Where the stand-pat value came from.
    STAND_PAT_THREATENED,              // null window, a mate threat known against the side to move
    STAND_PAT_CHECK_AFTER_THREATMATE,  // null window, checked after a threatmate
    STAND_PAT_THREATMATE_PROBE,        // open window: the threatmate probe ran
    STAND_PAT_STORED,                  // null window: the record's static value served
    STAND_PAT_MATE_THREAT,             // the opponent would mate in one
    STAND_PAT_THREATS,                 // the evaluation lowered by the opponent's threats
    // Phases whose gates read the last moves.
    KING_AREA_ATTACKS,
    MAJOR_DROPS,
    LONG_PIECE_ATTACKS,
  };
  static constexpr int PLIES = 64;
  uint32_t taken[PLIES] = {};
  bool has(int ply, Branch b) const { return taken[ply] >> b & 1; }
};

// The stop test of the search that a quiescence search runs inside (the
// alpha-beta search at its horizon), asked every STOP_INTERVAL nodes with
// the quiescence search's nodes so far. It ends the quiescence search by
// throwing, when that search's time is up or it was told to stop; the
// quiescence search has then stored only what searches that ended found.
class QuiescenceStop {
 public:
  virtual ~QuiescenceStop() = default;
  virtual void test(int nodes) = 0;
};

template <class E>
class QuiescenceSearch {
 public:
  using Binding = QuiescenceEval<E>;
  static constexpr int STOP_INTERVAL = 32;

  QuiescenceSearch(SearchState2Core& state, SimpleHashTable& table);

  int drawValue = 0;
  QuiescenceTrace* trace = nullptr;
  // None for a search on its own (the quiescence view's).
  QuiescenceStop* stop = nullptr;

  int currentDepth() const { return searchState->path.depth - rootDepth_; }
  int remainingDepth() const { return depthLimit_ + rootDepth_ - searchState->path.depth; }
  int nodeCount() const { return nodeCount_; }
  int depthLimit() const { return depthLimit_; }
  void setDepthLimit(int d) { depthLimit_ = d; }
  int rootDepth() const { return rootDepth_; }
  // The move of the last search's root that gave it its value: the last to
  // raise it, or a mate found there; MOVE_INVALID when standing pat (or a
  // bound stored before) did.
  Move rootBestMove() const { return rootBest_; }
  const state::NumEffectState& state() const { return searchState->state; }

  // The entry of every node. Throws std::invalid_argument for a position
  // without both kings; the table's TableFull passes through.
  template <Player P>
  int search(int alpha, int beta, E& eval, Move lastMove, int additionalDepth = 0, int evalDirty = 0);
  int search(Player turn, int alpha, int beta, E& eval, Move lastMove, int depthLimit);
  int searchFullWindow(Player turn, E& eval, Move lastMove, int depthLimit);
  int searchIteratively(Player turn, E& eval, Move lastMove, int depthLimit);
  template <Player P>
  int searchWithPreSearch(int alpha, int beta, E& eval, Move lastMove);
  int searchWithPreSearch(Player turn, int alpha, int beta, E& eval, Move lastMove);

  // Stand pat lowered by the opponent's threats (after a null move).
  template <Player P>
  int staticValueWithThreat(const E& eval, int alpha, ThreatEstimate& threat1, ThreatEstimate& threat2);
  int staticValueWithThreat(const E& eval);
  // The evaluation plus, near the root, a bonus for what the moved piece attacks.
  int staticValueWithMoveThreat(const E& eval, Piece moved);
  // Stand pat or the first sound recapture on the last move's square.
  template <Player P>
  int takeBackValue(int alpha, int beta, const E& eval, Move lastMove);
  template <Player P>
  int capturePieceValue(int alpha, int beta, const E& eval, Move lastMove);
  // The answer to the threat O's last move created.
  template <Player P>
  void generateThreatDefense(const state::NumEffectState& state, Move lastMove, MoveVector& moves);

  template <Player P>
  int searchWithoutRecord(QuiescenceRecord* record, int alpha, int beta, E& eval, Move lastMove,
                          int additionalDepth, int* evalDirty);
  template <Player P>
  int searchWithRecord(QuiescenceRecord* record, int alpha, int beta, E& eval, Move lastMove, int additionalDepth,
                       int* evalDirty);

  // The move loops; true on a cut. Without a record (null) and with one.
  template <Player P>
  bool examineMoves(int& best, const MoveVector& moves, int& alpha, int beta, const E& eval, int additionalDepth) {
    return examineLoop<P>(nullptr, best, moves, alpha, beta, eval, additionalDepth, Position::STAND(), false);
  }
  template <Player P>
  bool examineMovesExceptTo(int& best, const MoveVector& moves, int& alpha, int beta, const E& eval,
                            int additionalDepth, Position skip) {
    return examineLoop<P>(nullptr, best, moves, alpha, beta, eval, additionalDepth, skip, false);
  }
  template <Player P>
  bool examineMovesFiltered(int& best, const MoveVector& moves, int& alpha, int beta, const E& eval,
                            int additionalDepth) {
    return examineLoop<P>(nullptr, best, moves, alpha, beta, eval, additionalDepth, Position::STAND(), true);
  }
  template <Player P>
  bool examineMovesWithRecord(QuiescenceRecord* r, int& best, const MoveVector& moves, int& alpha, int beta,
                              const E& eval, int additionalDepth) {
    return examineLoop<P>(r, best, moves, alpha, beta, eval, additionalDepth, Position::STAND(), false);
  }
  template <Player P>
  bool examineMovesWithRecordExceptTo(QuiescenceRecord* r, int& best, const MoveVector& moves, int& alpha,
                                      int beta, const E& eval, int additionalDepth, Position skip) {
    return examineLoop<P>(r, best, moves, alpha, beta, eval, additionalDepth, skip, false);
  }
  template <Player P>
  bool examineMovesWithRecordFiltered(QuiescenceRecord* r, int& best, const MoveVector& moves, int& alpha,
                                      int beta, const E& eval, int additionalDepth) {
    return examineLoop<P>(r, best, moves, alpha, beta, eval, additionalDepth, Position::STAND(), true);
  }
  // A record's two bounds with their depths, as one writer left them.
  struct Bounds {
    int lower, lowerDepth, upper, upperDepth;
  };
  static Bounds readBounds(const QuiescenceRecord& r);

  template <Player P, Ptype T>
  bool examineCaptures(QuiescenceRecord* r, int& best, MoveVector& moves, int& alpha, int beta, const E& eval,
                       Piece examined, int additionalDepth);

 private:
  SearchState2Core* searchState;
  SimpleHashTable* table;
  int rootDepth_;
  int depthLimit_ = quiescence_values::DEFAULT_DEPTH_LIMIT;
  int nodeCount_ = 0;
  int nextStopTest_ = STOP_INTERVAL;
  Move rootBest_ = MOVE_INVALID;

  void countNode() {
    ++nodeCount_;
    if (stop && nodeCount_ >= nextStopTest_) {
      nextStopTest_ = nodeCount_ + STOP_INTERVAL;
      stop->test(nodeCount_);
    }
  }

  // A mate found with m at the node; noted when the node is the root.
  template <Player P>
  int mateBy(Move m) {
    if (currentDepth() == 0) rootBest_ = m;
    return quiescence_values::sign<P>() * quiescence_values::MATE;
  }
  void note(QuiescenceTrace::Branch b) const {
    if (trace) trace->taken[std::clamp(currentDepth(), 0, QuiescenceTrace::PLIES - 1)] |= uint32_t(1) << b;
  }
  enum class Horizon { VALUE, TAKE_BACK_STAND_PAT, STAND_PAT };
  template <Player P>
  Horizon horizon(Move lastMove, int extension) const;
  template <Player P>
  int horizonValue(int alpha, int beta, const E& eval, Move lastMove);
  template <Player P>
  int inCheckExtension(Move lastMove, int extension) const;
  template <Player P>
  void generateEscapesCapturesFirst(MoveVector& moves) const;
  template <Player P>
  bool dangerousCapture() const;
  QuiescenceRecord* parentRecord() const;
  QuiescenceRecord* grandRecord(unsigned plies) const;
  template <Player P>
  void appendBishopReturnDrop(Move lastMove, MoveVector& moves) const;
  template <Player P>
  bool examineLoop(QuiescenceRecord* record, int& best, const MoveVector& moves, int& alpha, int beta,
                   const E& eval, int extension, Position skip, bool filtered);
  template <Player P>
  int searchChild(Move m, int alpha, int beta, const E& eval, int extension);
  template <Player P>
  bool examineTakeBacks(const MoveVector& moves, int& best, int& alpha, int beta, const E& eval);
  template <Player P>
  bool examineThreatCaptures(const MoveVector& moves, ThreatEstimate& threat2, ThreatEstimate& threat1,
                             int threatAlpha, int threatBeta, const E& eval);
  template <Player P>
  bool examineThreatMoves(const MoveVector& moves, ThreatEstimate& threat2, ThreatEstimate& threat1,
                          int threatAlpha, int threatBeta, const E& eval);
  template <Player P>
  int threatValue(Move m, int alpha, int beta, const E& eval);
  template <Player P>
  int exchangeOrPlay(Move m, int alpha, int beta, const E& eval);
  // Makes m of P on the position with the path hash advanced, runs f, and
  // restores both, also when f throws.
  template <Player P, class F>
  void makeTransient(Move m, F&& f);
};

}  // namespace kiv::search

#endif
