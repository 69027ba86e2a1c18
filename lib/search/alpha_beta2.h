// The main alpha-beta search over either evaluation: a tree carries the
// position and path of one search thread, its evaluator, the per-depth
// move supply and statistics, and handles to the shared table, timer and
// root data. The depth is a budget of realization-probability costs: every
// move's cost is taken off the limit while its child is searched.
#ifndef KIV_SEARCH_ALPHA_BETA2_H
#define KIV_SEARCH_ALPHA_BETA2_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "checkmate/dual_dfpn.h"
#include "container/bounded_vector.h"
#include "container/log_prob_vector.h"
#include "container/move_log_prob.h"
#include "core/basic_type.h"
#include "misc/align16_new.h"
#include "search/alpha_beta2_parallel.h"
#include "search/count_recorder.h"
#include "search/move_generator.h"
#include "search/search_state2.h"
#include "search/search_timer.h"
#include "search/simple_hash_record.h"
#include "search/simple_hash_table.h"
#include "state/num_effect_state.h"

namespace kiv::search {

class RunningAverage {
 public:
  double average = 0.0;
  int32_t count = 0;
  void add(double x) {
    ++count;
    average += (x - average) / count;
  }
  void merge(const RunningAverage& o) {
    if (o.count == 0) return;
    average = (average * count + o.average * o.count) / (count + o.count);
    count += o.count;
  }
};

struct AlphaBeta2SharedRoot {
  struct PvEntry {
    PvVector pv;
    int32_t limit = 0;
    int32_t value = 0;
  };
  // A root move with the value and the line (which starts with the move)
  // that one root search found for it.
  struct RootLine {
    Move move = MOVE_INVALID;
    int32_t value = 0;
    PvVector pv;
    // Whether the search printed it as an engine line.
    bool shown = false;
  };
  std::vector<int32_t> rootValues;
  std::vector<PvEntry> rootHistory;
  Move bestMove = MOVE_INVALID;
  int32_t lastValue = 0;
  // The best move the root search under way has reported, with its value
  // and line; empty (no line) until it reports one.
  RootLine searchBest;
  // The root moves that search has searched to their end: none of them is
  // worth more at its depth than searchBest.
  MoveVector searchedMoves;
};

// The value a repetition without perpetual check gets, and graded losses.
struct FixedEval {
  int32_t drawValue = 0;
  static constexpr int lossValue(Player loser, int margin) {
    return loser == WHITE ? 150000000 + 16 * margin : -150000000 - 16 * margin;
  }
};

// Whether the side to move may declare an entering-king win; the
// game-playing area installs its rule here, none means never.
struct AlphaBeta2Hooks {
  static bool (*winningByEnteringKing)(const state::NumEffectState& state);
};

// A value in an evaluation's units in hundredths of a pawn: 200 x value /
// pawnCapture (the value of capturing a pawn), truncated toward zero and
// kept within +-INT32_MAX. With a pawn worth nothing every value but 0 lies
// beyond the range.
int32_t pawnHundredths(int value, int pawnCapture);

// What iterative deepening hands back besides the move: the value and line
// of the root search that chose it, or, for a search cut short before any
// root search with moves ended, the move alone with the value the search
// has for it.
struct AlphaBeta2Result {
  Move move = MOVE_INVALID;
  // Hundredths of a pawn, BLACK's view.
  int32_t value = 0;
  // The expected line after the move.
  std::vector<Move> pv;
  bool filled = false;

  // m with the root value (the evaluation's units, BLACK's view; pawnCapture
  // is the value of capturing a WHITE pawn) and the line that begins with m;
  // a line that begins with another move is not m's, and none is kept.
  void fill(Move m, int rootValue, int pawnCapture, const PvVector& line);
  // Into the players' result type (move, value, pv), when filled.
  template <class Result>
  void copyTo(Result* to) const {
    if (!to || !filled) return;
    to->move = move;
    to->value = value;
    to->pv.assign(pv.begin(), pv.end());
  }
};

// The move of a search cut short before any iteration ended: the first
// of the candidates, in order, that is among the legal moves, else the
// first legal move; MOVE_INVALID when there is no legal move.
Move firstLegalMove(const MoveVector& legal, std::initializer_list<Move> candidates, const LogProbVector& order);
Move firstLegalMove(const MoveVector& legal, std::initializer_list<Move> candidates, const MoveVector& order);

// While `on`, what ends the answer pass besides a stop asked for: the
// timer's clock past `deadline` (milliseconds), the nodes counted with the
// checkmate nodes past `lastNode`.
struct AnswerPassLimits {
  // The pass searches each move to the quiescence search of the position
  // after it, to this depth limit, from a root of this limit. Three plies
  // weigh a move's threats against the answers to them better than two
  // (which valued checks that the king takes back as if the piece stayed),
  // at half the nodes of the horizon's four.
  static constexpr int LIMIT = 200;
  static constexpr int QUIESCENCE_DEPTH = 3;
  // Its allowance: up to the end of the search's time, a quarter of that
  // time and 10 ms more, counted from the search's start (so that a search
  // that overran its time has less left); or a quarter of the search's
  // nodes and 4,096 more, counted from where its nodes ended.
  static constexpr int64_t MS = 10;
  static constexpr uint64_t NODES = 4096;
  // Its first moves, up to this many, may take this many nodes whatever
  // the allowance (on a busy machine the time may be gone before the pass
  // starts); a first move whose search that cut short is searched again,
  // within as many nodes more, with the quiescence search to this depth.
  // Both end, too, once the searching thread's own processor time since
  // the search's start passes the allowance's time (FREE_MS at least), the
  // search again no sooner than SHALLOW_MS from its own start: a slow
  // build's nodes are no free time, and a busy machine's waits cost the
  // thread none.
  static constexpr size_t FREE_MOVES = 5;
  static constexpr uint64_t FREE_NODES = 1000;
  static constexpr int SHALLOW_DEPTH = 2;
  static constexpr int64_t FREE_MS = 10;
  static constexpr int64_t SHALLOW_MS = 2;

  bool on = false;
  int64_t deadline = SearchTimerCommon::NO_TIME_LIMIT;
  uint64_t lastNode = SearchTimerCommon::NO_NODE_LIMIT;
  // Below this count of nodes neither the clock nor `lastNode` ends it,
  // only the thread's processor time passing `freeMicroseconds` (looked at
  // every CPU_STEP nodes, a system call each).
  uint64_t freeUntil = 0;
  int64_t freeMicroseconds = 0;
  static constexpr uint64_t CPU_STEP = 16;
  mutable uint64_t nextCpuLook = 0;
  mutable bool freeTimePassed = false;
  // The quiescence search at the horizon goes to SHALLOW_DEPTH.
  bool shallow = false;
  // The allowance of a search with these limits whose nodes are `nodes` now.
  static AnswerPassLimits after(const SearchTimer::Limits& limits, uint64_t nodes);
  bool over(const SearchTimer& timer, uint64_t nodes) const {
    if (timer.stopAsked()) return true;
    if (nodes < freeUntil) return freeTimeOver(nodes);
    return (deadline != SearchTimerCommon::NO_TIME_LIMIT && timer.now() > deadline) || nodes > lastNode;
  }
  bool freeTimeOver(uint64_t nodes) const;
  // The thread's processor time at which the free part ends, for an
  // allowance ending at `deadline` of a search that started at `startTime`
  // on the clock and at `startMicroseconds` of its thread's time.
  static int64_t freeTimeEnd(int64_t deadline, int64_t startTime, int64_t startMicroseconds);
};

template <class E>
class AlphaBeta2Tree : public SearchState2, public SearchTimer {
 public:
  struct BetaCut {};
  static constexpr int MAX_DEPTH = 64;
  enum MovePhase { PHASE_INITIAL = 0, PHASE_TACTICAL, PHASE_KILLER, PHASE_PASS, PHASE_ALL, PHASE_DONE };

  AlphaBeta2Tree(const state::NumEffectState& s, checkmate::DualDfpn& checkmate, SimpleHashTable* table,
                 CountRecorder& recorder);
  // The split copy for a worker thread.
  AlphaBeta2Tree(const AlphaBeta2Tree& src);
  AlphaBeta2Tree& operator=(const AlphaBeta2Tree&) = delete;
  ~AlphaBeta2Tree() override;

  uint64_t nodeCount() const { return nodeCount_; }
  const E& evaluator() const { return eval; }
  AlphaBeta2SharedRoot& root() { return *sharedRoot; }
  SimpleHashTable* hashTable() const { return table; }

  RunningAverage mpnAverage, cutAverage, alphaAverage, lastAverage, extAverage, extLimitAverage;

  // Values of the evaluation's captures, from BLACK's view.
  static int captureValue(PtypeO o) { return E::captureValue(o); }

  // The worker threads of this search; null when they could not be made.
  AlphaBeta2Parallel<E>* parallelSearch() const { return parallel.get(); }
  // Makes the parallel-search object of a new root tree; tests replace it
  // to make the allocation fail.
  static std::shared_ptr<AlphaBeta2Parallel<E>> (*parallelAllocator)(AlphaBeta2Tree* root);

 protected:
  friend class AlphaBeta2Parallel<E>;
  FixedEval fixedEval;
  CountRecorder& recorder;
  SimpleHashTable* table;
  E eval;
  int32_t passCount[2] = {0, 0};
  int32_t movePhase[MAX_DEPTH];
  container::BoundedVector<Move, 4> killerMoves[MAX_DEPTH];
  uint64_t nodeCount_ = 0;
  container::BoundedVector<MoveGenerator*, MAX_DEPTH> moveGenerators;
  std::shared_ptr<AlphaBeta2Parallel<E>> parallel;
  std::shared_ptr<AlphaBeta2SharedRoot> sharedRoot;
  // The parallel search's block that holds this tree (0 for the root tree).
  int smpBlock = 0;

  template <Player P>
  int searchNode(SimpleHashRecord* record, int alpha, int beta);
  template <Player P>
  int searchMove(const MoveLogProb& move, int alpha, int beta, bool fullWindow);
  template <Player Q>
  int searchAfterMove(const MoveLogProb& move, int alpha, int beta, bool fullWindow);
  // `rootPass`: the root's quiescence pass, which tests the time and node
  // limits only after its first nodes, so that even a search whose time is
  // gone before it starts answers from nodes it searched; a stop asked for
  // holds at once.
  // `rootBest`, when given, receives the move of the quiescence search's
  // root that gave it its value (MOVE_INVALID when none did).
  template <Player P>
  int quiesce(int lower, int upper, bool rootPass = false, Move* rootBest = nullptr);

  template <Player P>
  MoveLogProb nextMove();
  MoveGenerator& moveGenerator();
  static MoveGenerator* allocateMoveGenerator();
  bool validTableMove(const state::NumEffectState& s, const MoveLogProb& m, int limit) const;

  template <Player P>
  bool tryCheckmate(SimpleHashRecord* record, Move& mate);
  template <Player P>
  bool tryCheckmateAgain(SimpleHashRecord* record, Move& mate, uint64_t nodes, int value);
  template <Player P>
  void testThreatmate(SimpleHashRecord* record, bool windowNode);
  static void recordCheckmate(Player p, SimpleHashRecord* record, Move mate);
  // A checkmate budget within what the time left allows: at most `share`
  // of the nodes the rest of the hard limit holds at the search's node
  // rate so far, divided among the threads; unchanged without a time limit.
  int budgetForTimeLeft(int64_t budget, double share) const;
  void updateCheckmateCount();
  void testStop();
  // The stop test of a quiescence search run from a node: the stop flags,
  // and the limits with its nodes so far counted in.
  void testStopWithin(uint64_t nodes);
  void makePV(Move m);
  // A root move searched to its end by the root search under way.
  void noteSearched(Move m);

  // The parallel search: splits of a node's or the root's remaining moves,
  // and the job loops a tree copy runs at a split.
  using SmpBlock = AlphaBeta2ParallelCommon::SmpBlock;
  // Fills this tree's block (fill adds what the kind of split needs) and
  // splits there; throws SplitFailed when no thread could be taken.
  void splitAtThisNode(int low, int high, bool atRoot, const MoveLogProb& best, int bestValue, int cursor,
                       Player turn, const std::function<void(SmpBlock&)>& fill, int maxThreads);
  template <Player P>
  bool splitNode(int& alpha, int& beta, MoveLogProb& best, int& bestValue, int& searched, int& improvements,
                 int& lastImprovement);
  template <Player P>
  void splitRoot(const LogProbVector& moves, unsigned first, int low, int high, MoveLogProb& best, int& bestValue);
  MoveLogProb nextMoveFor(Player turn) { return turn == BLACK ? nextMove<BLACK>() : nextMove<WHITE>(); }
  void runNodeJob(int j);
  // A job's move cut its split off: every other job of the split stops.
  void stopSiblingJobs(int j);
  void runRootJob(int j);
  template <Player P>
  bool searchJobMove(int j, const MoveLogProb& move, int index, bool fullWindow);
  template <Player P>
  void searchJobRootMove(int j, const MoveLogProb& move);
  void stopBoth() {
    this->stopFlag = true;
    this->stopThisSearch();
  }
  bool stopRequested() const { return this->stopFlag || this->stopping(); }

  // The pass that searches the root's moves after the limits ended a search
  // before any move had a value: serial, and ended by a stop asked for
  // (SearchTimer::stopNow) or by its own allowance, not by the limits.
  AnswerPassLimits answerPass;
  // The searching thread's processor time as the search started.
  int64_t startMicroseconds = 0;
  void showRootPV(Player turn, int value, Move best);
};

template <class E>
class AlphaBeta2 : public AlphaBeta2Tree<E> {
  using Tree = AlphaBeta2Tree<E>;

 public:
  AlphaBeta2(const state::NumEffectState& s, checkmate::DualDfpn& checkmate, SimpleHashTable* table,
             CountRecorder& recorder);
  // The split copy of any tree of a search, for a job of the parallel search.
  explicit AlphaBeta2(const Tree& src) : Tree(src) {}

  // result may be null. The move is MOVE_INVALID when the side to move
  // has none or loses whatever it plays; a search cut short before any
  // iteration ended gives a mate in one when there is one, else the best
  // move it knows.
  Move searchIteratively(int limit, int deepeningStep, int initialLimit, uint64_t nodeLimit, int64_t standardMs,
                         int64_t maxMs, AlphaBeta2Result* result);
  // For the players' time and result types (standard/max, move/value/pv).
  template <class Time, class Result>
  Move searchIteratively(int limit, int deepeningStep, int initialLimit, uint64_t nodeLimit, const Time& time,
                         Result* result) {
    AlphaBeta2Result r;
    const Move m = searchIteratively(limit, deepeningStep, initialLimit, nodeLimit, time.standard, time.max,
                                     result ? &r : nullptr);
    r.copyTo(result);
    return m;
  }

  int searchRoot(int low, int high, MoveLogProb& best, int limit);
  int searchRoot(MoveLogProb& best, int limit) { return searchRoot(-199999997, 199999997, best, limit); }
  void setRootLimit(int limit);
  static int firstMoveThreshold(Player p, int last, int stage);
  bool checkPV(int budget);

  void showPV(Player turn, int value, Move best);
  void showFailLow(int value, Move move) const;
  static int dropThreshold(Player turn, int value);
  void printRootPV(int value, Move best, bool stable);
  // The engine line of an answer that no report of the search showed as it
  // stands (with its value and line).
  void showAnswer(const AlphaBeta2SharedRoot::RootLine& answer);

  static double elapsedSeconds(const SearchTimer& t);

 private:
  template <Player P>
  int searchRoot(int low, int high, MoveLogProb& best, int limit);
  template <Player P>
  void searchRootMoves(const LogProbVector& moves, unsigned from, int low, int high, MoveLogProb& best,
                       int& bestValue);
  // The root's moves in search order, costs capped at limit; returns how
  // many the table proves lost and leaves out. The record's move comes
  // first, else `carried` (the last root search's answer), else the
  // quiescence record's move.
  template <Player P>
  int rootMoves(const SimpleHashRecord& record, int limit, LogProbVector& moves, Move carried);
  // The value (BLACK's view) that the repetition rules give the root's
  // move to the position `key`, as the search gives it; none when the
  // search has to value the move.
  template <Player P>
  std::optional<int> repetitionAtRoot(const hash::HashKey& key);
  // Those values of the root's moves into the table (with every depth's
  // limit), where the root's move list and the views that show a search
  // find them: the search itself never enters those positions.
  template <Player P>
  void recordRepetitionsAtRoot();
  // The value (BLACK's view) that the repetition rules give the root's
  // move m, or that the table proves for the position after it; none when
  // only a search values it.
  template <Player P>
  std::optional<int> settledValue(Move m);
  // What a search cut short answers, with the value it has for it (BLACK's
  // view); none without a legal move. The move it plays on with is found
  // when legal, else the root record's move, else the first legal move of
  // the root's order, leaving out the moves whose value is settled; that
  // value is the quiescence pass's (when no settled move may have given
  // it), else the root's evaluation. A settled move (a repetition, a proven result) is answered
  // instead only when its value is better for the side to move, or when
  // every move is settled.
  struct Known {
    Move move;
    int value;
  };
  template <Player P>
  std::optional<Known> answerKnown(Move found, std::optional<Known> quiescence);
  // The value to report for the answer m valued `value`: a threat of mate
  // that the value claims (the quiescence search's, against the side to
  // move or for it) stands only where the position after m holds it, where
  // the opponent mates or, for the side's own threat, the side would mate
  // were it to move again, as a checkmate search finds within the answer
  // pass's allowance; else the threat is taken off the value.
  template <Player P>
  int heldThreatValue(Move m, int value);
  // The answer pass (answerPass), run when the limits ended a search before
  // any root move had a value: the root's moves whose value the rules do
  // not settle, searched one by one to the quiescence search of the
  // position after them while its allowance lasts. First the moves a good
  // prior points to: `prior`, the root record's move and its quiescence
  // part's, the escapes, take-backs and captures of the root's move
  // generator at `listLimit`; then the others by their near-free values.
  // The first moves may take some nodes whatever the clock, and a first
  // move cut short there is searched again less deep (FREE_MOVES,
  // FREE_NODES and SHALLOW_DEPTH of AnswerPassLimits), so that even where
  // the time is gone the pass answers a move it searched. A searched
  // `prior` whose value is better than `threshold` for the side to move
  // ends the pass. Answers the best searched move with its value and line;
  // none without an open move or when a stop came before any search ended.
  template <Player P>
  std::optional<AlphaBeta2SharedRoot::RootLine> searchAnswerPass(Move prior, int threshold, int listLimit);
  // The near-free value of the root's move m (BLACK's view): a loss when
  // the opponent mates at once (as the one-move test sees), else the
  // evaluation after it with the opponent's best take-back of the moved
  // piece, its king's among them (the take-back search, which in check
  // weighs only the escapes that need a search, leaves the king's out).
  template <Player P>
  int quickValue(Move m);
  // Whether the side to move, in check at the root, has no escape from a
  // mate, as a checkmate search of a fixed budget proves; it runs to that
  // budget (or a stop asked for) whatever the time left, as the answer of a
  // search cut short takes that verdict before any value.
  template <Player P>
  bool matedAtRoot();
  // Whether the repetition rules give one of the root's moves a value that
  // is no loss (a draw, or the opponent's perpetual check): a checkmate
  // search that proves every escape lost knows nothing of the game's
  // earlier positions, and the root is not lost then.
  template <Player P>
  bool repetitionEscapes();
  // The root's settled move of the best value for the side to move, none
  // when no move is settled; the others go to `open` when it is given.
  template <Player P>
  std::optional<Known> bestSettled(MoveVector* open = nullptr);
  // A move that mates at once, reported and recorded as the root search
  // reports a mate; none when there is none.
  template <Player P>
  std::optional<Move> mateInOneAtRoot();
  void printStatistics(bool scaled) const;
};

}  // namespace kiv::search

#endif
