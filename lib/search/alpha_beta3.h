// The second, simpler alpha-beta search over the learned evaluation: one
// process-wide array of 64 node records (one per ply), its own bounded
// transposition table, fixed move-ordering phases and a two-level
// quiescence search. Limits are in hundredths of a ply (a move costs 100);
// values are BLACK's view. Only the root's record goes into the player's
// table. At most one search runs in the process at a time: a second one
// waits for the first to end.
#ifndef KIV_SEARCH_ALPHA_BETA3_H
#define KIV_SEARCH_ALPHA_BETA3_H

#include <cstdint>
#include <vector>

#include "checkmate/dual_dfpn.h"
#include "container/move_vector.h"
#include "core/basic_type.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "hash/hash_key.h"
#include "search/alpha_beta2.h"
#include "search/count_recorder.h"
#include "search/search_state2.h"
#include "search/search_timer.h"
#include "search/simple_hash_table.h"
#include "state/num_effect_state.h"

namespace kiv::search {

// Keyed by the whole key, bucketed by its signature: a fixed number of
// buckets of four entries; a full bucket gives up its entry of the
// smallest limit, so the table never grows within a search.
class AlphaBeta3Table {
 public:
  enum Bound { BOUND_EXACT = 0, BOUND_FAIL_LOW = 1, BOUND_FAIL_HIGH = 2 };
  static constexpr int NO_LIMIT = -1000000;
  static constexpr unsigned WAYS = 4;
  struct Entry {
    Move bestMove = MOVE_INVALID;
    int value = 0;
    int limit = NO_LIMIT;
    int bound = BOUND_EXACT;
  };

  explicit AlphaBeta3Table(unsigned bucketBits = 15);
  // A copy of the entry (+1 hit) or, when absent, the default (+1 miss).
  Entry find(const hash::HashKey& key);
  void store(const hash::HashKey& key, const Entry& entry);
  // Empties the table and zeroes the counters.
  void clear();
  size_t size() const { return used; }
  size_t capacity() const { return cells.size(); }

  int hits = 0;
  int misses = 0;

 private:
  struct Slot {
    hash::HashKey key;
    Entry entry;
    bool used = false;
  };
  Slot* bucket(const hash::HashKey& key) { return &cells[(key.signature() & mask) * WAYS]; }

  std::vector<Slot> cells;
  uint32_t mask;
  size_t used = 0;
};

class AlphaBeta3 : public SearchTimer, public FixedEval {
 public:
  static constexpr int MAX_PLY = 64;

  struct Node {
    Move move = MOVE_INVALID;  // the move that led here; the root holds the other side's pass
    hash::HashKey key;
    int limit = 0;
    int extension = 0;
    int alpha = 0;
    int beta = 0;
    // The child gets the negation; +1: try a null window first; non-zero: the pass is offered.
    int pvsMark = 0;
    kiv::eval::ml::OpenMidEndingEval eval;
    int value = 0;
    int movesTried = 0;
    bool inCheck = false;
    PvVector pv;
    MoveVector moves;
    int phase = 0;
    unsigned cursor = 0;

    Node();
  };
  // What the process keeps between searches: the node records, the
  // transposition table, killers, replies and statistics.
  struct Shared;

  // The node records; null until the first searcher is built.
  static Node* nodes;
  // Builds the process-wide data; replaceable by tests.
  static Shared* (*allocator)();
  // Frees the process-wide data; only while no searcher exists.
  static void releaseShared();

  // The checkmate searcher is not used. Throws std::bad_alloc when the
  // process-wide data cannot be built.
  AlphaBeta3(const state::NumEffectState& state, checkmate::DualDfpn& checkmate, SimpleHashTable* table,
             CountRecorder& recorder);
  ~AlphaBeta3() override;
  AlphaBeta3(const AlphaBeta3&) = delete;
  AlphaBeta3& operator=(const AlphaBeta3&) = delete;

  // Deepens from 0 in steps of 100 up to limit, and no further once four
  // times the nodes searched pass nodeLimit. The best move of the last
  // completed iteration, with its value and line in result (when not
  // null); when an iteration started but none completed, the best move
  // known so far. MOVE_INVALID without a legal move or an iteration.
  Move searchIteratively(int limit, int64_t standardMs, int64_t maxMs,
                         uint64_t nodeLimit = SearchTimerCommon::NO_NODE_LIMIT, AlphaBeta2Result* result = nullptr);
  // The players' form: the deepening step and initial limit are not used.
  template <class Time, class Result>
  Move searchIteratively(int limit, int, int, uint64_t nodeLimit, const Time& time, Result* result) {
    AlphaBeta2Result r;
    const Move m = searchIteratively(limit, time.standard, time.max, nodeLimit, result ? &r : nullptr);
    r.copyTo(result);
    return m;
  }
  // One iteration at the limit. The root takes the record firstPly (tests
  // start deep in the records; 0 to MAX_PLY - 2).
  Move searchRoot(int limit, int firstPly = 0);
  // Ends the search (misc::NoMoreTime) on a stop request, when less than
  // 0.3 seconds of the standard time are left (tested every 262144th call)
  // or at the hard limit or past the timer's node limit (every 4096th);
  // then the static value of the current node.
  int testTime();
  // Nodes of the last searchIteratively, quiescence nodes included.
  uint64_t searchedNodes() const { return earlierNodes + recorder.allNodeCount(); }
  bool acceptsMove(Move, int) const { return true; }
  template <class History>
  void setHistory(const History&) {}

  // Whether the moved piece itself attacks the opponent king after move
  // (lines read before the move); uncovered checks are not seen.
  static bool givesDirectCheck(const state::NumEffectState& state, Move move);
  static AlphaBeta3Table& transpositionTable();
  // The deepest ply of the last search.
  static int deepestPly();

 private:
  template <Player P>
  Move searchRoot(int limit);
  template <Player P>
  int makeMove(Move m, int cost);
  template <Player P>
  void afterMove();
  template <Player P>
  void searchNode();
  template <Player P>
  Move nextMove();
  template <Player P>
  void generateWinningCaptures(Node& node);
  template <Player P>
  void generateCapturesAndPromotions(Node& node);
  template <Player P>
  void generateRemainingMoves(const Node& parent, Node& node);
  template <Player P>
  void quiescence();
  template <Player P>
  int makeQuiescenceMove(Move m);
  template <Player Q>
  void quiescenceReply();
  template <Player P, class F>
  void makeOn(Move m, F& f);
  void countNode();
  void setPV(Move m);

  state::NumEffectState state;
  int ply = 0;
  CountRecorder& recorder;
  SimpleHashTable* table;
  // Nodes of the earlier iterations of this search (the recorder counts one).
  uint64_t earlierNodes = 0;
  // The latest best root move, also of an iteration cut short.
  Move latestBest = MOVE_INVALID;
};

}  // namespace kiv::search

#endif
