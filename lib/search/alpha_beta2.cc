#include "search/alpha_beta2.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <iomanip>
#include <iostream>
#include <limits>

#include "checkmate/one_move_mate.h"
#include "move_generator/capture.h"
#include "core/csa_text.h"
#include "core/piece_value_table.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "eval/see.h"
#include "hash/hash_collision.h"
#include "effect/effect_query.h"
#include "misc/config.h"
#include "misc/milliseconds.h"
#include "misc/non_block_delete.h"
#include "misc/scope_exit.h"
#include "misc/text_encoding.h"
#include "move_generator/legal_moves.h"
#include "record/ki2.h"
#include "search/move_stack_rejections.h"
#include "search/quiescence_learned.h"
#include "search/quiescence_progress.h"

namespace kiv::search {

bool (*AlphaBeta2Hooks::winningByEnteringKing)(const state::NumEffectState&) = nullptr;

namespace {

using Guard = misc::SpinLock::Guard;

constexpr int CHECKMATE = 199999998;
constexpr int PROVEN = 199999997;
constexpr int RULE = 200000000;
// Beyond this a value that is not proven claims a near-win: a graded loss
// (FixedEval::lossValue, 150000000 and more), a side's own perpetual check
// before the fourth occurrence (the same), a threat of mate that the
// quiescence search finds unmet (100000000).
constexpr int NEAR_WIN = 90000000;

template <Player P>
constexpr int winFor(int x) {
  return P == BLACK ? x : -x;
}
constexpr int winFor(Player p, int x) { return p == BLACK ? x : -x; }
template <Player P>
constexpr int stepFor(int v) {
  return P == BLACK ? v + 1 : v - 1;
}
template <Player P>
int& ownBound(int& alpha, int& beta) {
  return P == BLACK ? alpha : beta;
}
template <Player P>
int& otherBound(int& alpha, int& beta) {
  return P == BLACK ? beta : alpha;
}
bool hasDestination(Move m) { return !m.to().isPieceStand(); }
int lossMargin(int depth) { return std::max(1, 16 - depth) * 256; }

// 0 none, 1 BLACK's hand grew, 2 it shrank, against a position 4, 8, ...
// plies back with the same board and side to move, from history index
// `from` on (the search's root: the game's own moves were no choice of the
// search, and no rule decides its boards with other hands).
int detectHandDominance(const std::vector<hash::HashKey>& history, long from, const hash::HashKey& key) {
  constexpr uint32_t carry = 0x48822224, rest = 0xb77ddddb;
  auto covers = [](uint32_t a, uint32_t b) { return (((a | carry) - (b & rest)) & carry) == carry; };
  const long size = static_cast<long>(history.size()) + 1;
  for (long i = size - 4 - 1; i >= from; i -= 4) {
    const hash::HashKey& old = history[static_cast<size_t>(i)];
    bool same = old.signature() == key.signature();
    for (int w = 0; w < 4 && same; ++w) same = old.word(w) == key.word(w);
    if (!same) continue;
    const uint32_t now = key.blackStand().getFlags(), then = old.blackStand().getFlags();
    if (now == then) return 0;
    if (covers(now, then)) return 1;
    if (covers(then, now)) return 2;
  }
  return 0;
}

// The sign of each coordinate step from a to b when the squares share a line.
std::pair<int, int> lineDirection(Position a, Position b) {
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) return {99, 99};
  return {(dx > 0) - (dx < 0), (dy > 0) - (dy < 0)};
}

double memoryPercentage() {
  const uint64_t limit = Config::memoryUseLimit;
  const uint64_t used = Config::memoryInUse();
  if (limit == 0 || limit == ~uint64_t{0} || used == 0) return 0.0;
  return 100.0 * static_cast<double>(used) / static_cast<double>(limit);
}

// Values of a threat of mate that the quiescence search finds unmet lie
// beyond NEAR_WIN and short of these, the graded losses and a side's own
// perpetual check.
constexpr int NEAR_LOSS = 125000000;
// The checkmate search that tests whether the position holds such a threat.
constexpr int HELD_THREAT_BUDGET = 3000;
// The checkmate search of a root in check whose search was cut short before
// any root search ended.
constexpr int MATED_BUDGET = 3000;

// Ends the deepening between iterations.
struct IterationStop {};

// What the checkmate searches run inside a search poll: the search's stop
// flag, and its limits with the run's own nodes counted in, so that a run
// ends when the hard limit passes, as the search's nodes do.
class SearchDfpnStop : public checkmate::DfpnStop {
  SearchTimer& timer;
  const CountRecorder& recorder;
  const checkmate::DualDfpn& dfpn;
  // While the search's answer pass runs, its own limits hold instead.
  const AnswerPassLimits* answerPass;

  uint64_t nodes(uint64_t runNodes) const {
    const int64_t checkmate = std::max<int64_t>(0, dfpn.nodeCountWithOracles());
    return recorder.nodeCount() + recorder.quiescenceCount() + static_cast<uint64_t>(checkmate) + runNodes;
  }

 public:
  SearchDfpnStop(SearchTimer& t, const CountRecorder& r, const checkmate::DualDfpn& d,
                 const AnswerPassLimits* pass = nullptr)
      : timer(t), recorder(r), dfpn(d), answerPass(pass) {}
  bool stopping() const override { return answerPass && answerPass->on ? timer.stopAsked() : timer.stopping(); }
  bool stopRun(uint64_t runNodes) const override {
    if (answerPass && answerPass->on) return answerPass->over(timer, nodes(runNodes));
    if (timer.stopping()) return true;
    return timer.limitsPassed(nodes(runNodes));
  }
};

bool memoryMeasurable() {
  const uint64_t limit = Config::memoryUseLimit;
  return limit != 0 && limit != ~uint64_t{0} && Config::memoryInUse() != 0;
}

// The generator reads the pins from an evaluator that keeps them, else from
// the position.
template <class E>
void initGenerator(MoveGenerator& g, int limit, const SimpleHashRecord* record, const E& eval,
                   const state::NumEffectState& s, bool fullRating, Move mark) {
  if constexpr (requires { eval.pinnedPieces(BLACK); })
    g.init(limit, record, eval, s, fullRating, mark, false);
  else
    g.init(limit, record, s, s.pinnedOf(s.turn()), s.pinnedOf(alt(s.turn())), eval.progressStage(), fullRating, mark,
           false);
}

}  // namespace

// ------------------------------------------------------------------ objects
AnswerPassLimits AnswerPassLimits::after(const SearchTimer::Limits& l, uint64_t nodes) {
  AnswerPassLimits pass{.on = true};
  const int64_t ms = std::min(l.standardLimit, l.hardLimit);
  if (ms != SearchTimerCommon::NO_TIME_LIMIT) {
    // A limit below 0 (a set-up that took more than the budget) ends before
    // the start, and so does the allowance, by as much.
    const int64_t end = std::max<int64_t>(ms, -MS);
    pass.deadline = l.startTime + end + std::max<int64_t>(ms, 0) / 4 + MS;
  }
  if (l.nodeLimit != SearchTimerCommon::NO_NODE_LIMIT) pass.lastNode = nodes + l.nodeLimit / 4 + NODES;
  return pass;
}

int64_t AnswerPassLimits::freeTimeEnd(int64_t deadline, int64_t startTime, int64_t startMicroseconds) {
  if (deadline == SearchTimerCommon::NO_TIME_LIMIT) return std::numeric_limits<int64_t>::max();
  const int64_t ms = std::clamp<int64_t>(deadline - startTime, FREE_MS, int64_t{1} << 40);
  return startMicroseconds + ms * 1000;
}

bool AnswerPassLimits::freeTimeOver(uint64_t nodes) const {
  if (freeTimePassed || nodes < nextCpuLook) return freeTimePassed;
  nextCpuLook = nodes + CPU_STEP;
  freeTimePassed = misc::threadMicroseconds() > freeMicroseconds;
  return freeTimePassed;
}

namespace {
template <class Order, class MoveOf>
Move firstLegalOf(const MoveVector& legal, std::initializer_list<Move> candidates, const Order& order, MoveOf moveOf) {
  const auto isLegal = [&](Move m) { return std::find(legal.begin(), legal.end(), m) != legal.end(); };
  for (Move m : candidates)
    if (isLegal(m)) return m;
  for (const auto& entry : order)
    if (isLegal(moveOf(entry))) return moveOf(entry);
  return legal.empty() ? MOVE_INVALID : legal[0];
}
}  // namespace

Move firstLegalMove(const MoveVector& legal, std::initializer_list<Move> candidates, const LogProbVector& order) {
  return firstLegalOf(legal, candidates, order, [](const MoveLogProb& m) { return m.move; });
}

Move firstLegalMove(const MoveVector& legal, std::initializer_list<Move> candidates, const MoveVector& order) {
  return firstLegalOf(legal, candidates, order, [](Move m) { return m; });
}

int32_t pawnHundredths(int value, int pawnCapture) {
  constexpr long double MOST = std::numeric_limits<int32_t>::max();
  if (value == 0) return 0;
  if (pawnCapture == 0) return value > 0 ? INT32_MAX : -INT32_MAX;
  return static_cast<int32_t>(std::clamp(200.0L * value / pawnCapture, -MOST, MOST));
}

void AlphaBeta2Result::fill(Move m, int rootValue, int pawnCapture, const PvVector& line) {
  move = m;
  value = pawnHundredths(rootValue, pawnCapture);
  pv.clear();
  if (!line.empty() && line[0] == m)
    for (size_t i = 1; i < line.size(); ++i) pv.push_back(line[i]);
  filled = true;
}

template <class E>
std::shared_ptr<AlphaBeta2Parallel<E>> (*AlphaBeta2Tree<E>::parallelAllocator)(AlphaBeta2Tree*) =
    [](AlphaBeta2Tree* root) { return std::make_shared<AlphaBeta2Parallel<E>>(root); };

template <class E>
AlphaBeta2Tree<E>::AlphaBeta2Tree(const state::NumEffectState& s, checkmate::DualDfpn& checkmate,
                                  SimpleHashTable* t, CountRecorder& r)
    : SearchState2(s, checkmate),
      recorder(r),
      table(t),
      eval(s),
      sharedRoot(std::make_shared<AlphaBeta2SharedRoot>()) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    try {
      parallel = parallelAllocator(this);
      return;
    } catch (const std::bad_alloc&) {
      std::cerr << "panic " << attempt << " allocation of AlphaBeta2Parallel failed" << std::endl;
      std::this_thread::sleep_for(std::chrono::seconds(1));
      misc::NonBlockDelete::deleteAllNow();
    }
  }
}

template <class E>
AlphaBeta2Tree<E>::AlphaBeta2Tree(const AlphaBeta2Tree& src)
    : SearchState2(src),
      SearchTimer(src),
      fixedEval(src.fixedEval),
      recorder(src.recorder),
      table(src.table),
      eval(src.eval),
      parallel(src.parallel),
      sharedRoot(src.sharedRoot) {
  std::copy(src.passCount, src.passCount + 2, passCount);
  std::copy(src.movePhase, src.movePhase + MAX_DEPTH, movePhase);
  for (int i = 0; i < MAX_DEPTH; ++i) killerMoves[i] = src.killerMoves[i];
  for (auto& v : pv) v.clear();
}

template <class E>
AlphaBeta2Tree<E>::~AlphaBeta2Tree() {
  for (size_t i = 0; i < moveGenerators.size(); ++i) delete moveGenerators[i];
  // The last tree of a search leaves joining the workers to the background deleter.
  if (parallel && parallel.use_count() == 1) misc::NonBlockDelete::queueRelease(parallel);
}

template <class E>
AlphaBeta2<E>::AlphaBeta2(const state::NumEffectState& s, checkmate::DualDfpn& checkmate, SimpleHashTable* table,
                          CountRecorder& recorder)
    : AlphaBeta2Tree<E>(s, checkmate, table, recorder) {
  MoveGenerator::initOnce();
}

// ----------------------------------------------------------- small services
template <class E>
void AlphaBeta2Tree<E>::makePV(Move m) {
  const int d = curDepth();
  PvVector::set(pv[d], m, pv[d + 1]);
}

template <class E>
void AlphaBeta2Tree<E>::noteSearched(Move m) {
  // Workers note theirs under the output lock, as they report.
  std::unique_lock<std::mutex> output;
  if (parallel) output = std::unique_lock<std::mutex>(parallel->outputMutex);
  MoveVector& searched = sharedRoot->searchedMoves;
  if (searched.size() < searched.capacity()) searched.push_back(m);
}

template <class E>
void AlphaBeta2Tree<E>::testStop() {
  if (answerPass.on) {
    if (answerPass.over(*this, recorder.allNodeCount())) throw misc::NoMoreTime();
    if (stopFlag) throw BetaCut();
    return;
  }
  const uint64_t n = recorder.allNodeCount();
  if (stopping()) {
    testNodeCount(n);
    // A stop request ends the search even without a limit.
    throw misc::NoMoreTime();
  } else if (n >= nextNodeCount() && limits().standardLimit != SearchTimerCommon::NO_TIME_LIMIT) {
    testNodeCount(n);
  }
  if (stopFlag) throw BetaCut();
}

template <class E>
void AlphaBeta2Tree<E>::testStopWithin(uint64_t nodes) {
  if (answerPass.on) {
    if (answerPass.over(*this, recorder.allNodeCount() + nodes)) throw misc::NoMoreTime();
    if (stopFlag) throw BetaCut();
    return;
  }
  if (SearchDfpnStop(*this, recorder, *checkmateSearcher).stopRun(nodes)) throw misc::NoMoreTime();
  if (stopFlag) throw BetaCut();
}

template <class E>
int AlphaBeta2Tree<E>::budgetForTimeLeft(int64_t budget, double share) const {
  const Limits l = limits();
  if (l.hardLimit != SearchTimerCommon::NO_TIME_LIMIT) {
    const int64_t elapsed = std::max<int64_t>(1, now() - l.startTime);
    const int64_t left = timeLimitLess(l.hardLimit, elapsed);
    // The node rate of the search so far (the timer's last measure may
    // predate every node, at the start of a search).
    const double rate = static_cast<double>(recorder.allNodeCount()) / (static_cast<double>(elapsed) / 1000.0);
    const double nodes = std::max(0.0, static_cast<double>(left) / 1000.0 * rate);
    const int threads = parallel ? parallel->numThreads : 1;
    budget = std::min(budget, static_cast<int64_t>(std::min(share / threads * nodes, 1e18)));
  }
  return static_cast<int>(std::clamp<int64_t>(budget, 0, 1 << 30));
}

template <class E>
void AlphaBeta2Tree<E>::updateCheckmateCount() {
  // The replays of stored proofs count as well as the searches.
  if (parallel) {
    recorder.setCheckmateCount(parallel->totalCheckmateNodeCount());
  } else {
    const int64_t n = checkmateSearcher->nodeCountWithOracles();
    recorder.setCheckmateCount(n > 0 ? static_cast<uint64_t>(n) : 0);
  }
}

template <class E>
void AlphaBeta2Tree<E>::recordCheckmate(Player p, SimpleHashRecord* record, Move mate) {
  record->setAbsoluteValue(hasDestination(mate) ? MoveLogProb(mate, 100) : MoveLogProb(MOVE_INVALID, 0),
                           winFor(p, CHECKMATE), SimpleHashRecord::FINAL_LIMIT);
}

// -------------------------------------------------------------- move supply
template <class E>
MoveGenerator* AlphaBeta2Tree<E>::allocateMoveGenerator() {
  return MoveGenerator::allocate().release();
}

template <class E>
MoveGenerator& AlphaBeta2Tree<E>::moveGenerator() {
  const size_t d = static_cast<size_t>(curDepth());
  while (moveGenerators.size() <= d) moveGenerators.push_back(nullptr);
  if (!moveGenerators[d]) moveGenerators[d] = allocateMoveGenerator();
  return *moveGenerators[d];
}

template <class E>
bool AlphaBeta2Tree<E>::validTableMove(const state::NumEffectState& s, const MoveLogProb& m, int limit) const {
  if (limit < m.logProb || m.logProb <= 0) return false;
  if (!hasDestination(m.move) || m.move.isSpecial()) return false;
  if (m.move.player() == s.turn() && s.isPossibleMove(m.move)) return true;
  recorder.recordInvalidMoveInTable(s, m, limit);
  throw hash::HashCollision();
}

template <class E>
template <Player P>
MoveLogProb AlphaBeta2Tree<E>::nextMove() {
  const int d = curDepth();
  SimpleHashRecord* record = recordStack.top();
  switch (movePhase[d]) {
    case PHASE_INITIAL: {
      if (curLimit < 300) {
        movePhase[d] = PHASE_DONE;
        return MoveLogProb(MOVE_INVALID, 0);
      }
      movePhase[d] = PHASE_TACTICAL;
      const MoveLogProb tableMove = record->bestMove();
      initGenerator(moveGenerator(), curLimit, record, eval, state, nodeType[d] != -1, tableMove.move);
      if (tableMove.logProb > 0 && validTableMove(state, tableMove, curLimit)) return tableMove;
      [[fallthrough]];
    }
    case PHASE_TACTICAL: {
      const MoveLogProb m = moveGenerator().template nextTacticalMove<P>(*this);
      if (m.logProb > 0) return m;
      movePhase[d] = PHASE_KILLER;
      killerMoves[d].clear();
      const auto kind = record->qrecord.threatmate[P].status();
      if (!record->inCheck && kind != ThreatmateState::THREATMATE && kind != ThreatmateState::MAYBE_THREATMATE &&
          curLimit >= 300) {
        MoveVector found;
        getKillerMoves(found);
        if (shared && d < DepthKillerTable::SIZE) {
          const KillerSlot& slot = shared->killers[d];
          const Move first = slot.first, second = slot.second;
          if (hasDestination(first)) {
            if (state.isPossibleMove(first)) found.push_back(first);
            if (hasDestination(second) && state.isPossibleMove(second)) found.push_back(second);
          }
        }
        for (size_t i = found.size(); i > 0 && !killerMoves[d].full(); --i) killerMoves[d].push_back(found[i - 1]);
        // Too many for the buffer: the first collected are kept.
        if (found.size() > killerMoves[d].capacity()) {
          killerMoves[d].clear();
          for (size_t i = killerMoves[d].capacity(); i > 0; --i) killerMoves[d].push_back(found[i - 1]);
        }
      }
      [[fallthrough]];
    }
    case PHASE_KILLER:
      if (!killerMoves[d].empty()) {
        const Move m = killerMoves[d].back();
        killerMoves[d].pop_back();
        return MoveLogProb(m, 300);
      }
      movePhase[d] = PHASE_PASS;
      [[fallthrough]];
    case PHASE_PASS: {
      movePhase[d] = PHASE_ALL;
      const auto kind = record->qrecord.threatmate[P].status();
      if (!record->inCheck && kind != ThreatmateState::THREATMATE && kind != ThreatmateState::MAYBE_THREATMATE)
        return MoveLogProb(Move::PASS(P), curLimit >= 800 ? 300 : 200);
      [[fallthrough]];
    }
    case PHASE_ALL: {
      const MoveLogProb m = moveGenerator().template nextMove<P>(*this);
      if (m.logProb > 0) return m;
      movePhase[d] = PHASE_DONE;
      [[fallthrough]];
    }
    default:
      return MoveLogProb(MOVE_INVALID, 0);
  }
}

// --------------------------------------------------- checkmate, threatmate
namespace {
constexpr int checkmateBudget[32] = {0,   0,   0,   0,    70,   80,   90,   100,   150,   200,   250,
                                     300, 300, 300, 300,  300,  300,  1600, 2400,  3200,  4800,  6400,
                                     9600, 12800, 19200, 25600, 38400, 51200, 76800, 102400, 409600, 1920000};
}

template <class E>
template <Player P>
bool AlphaBeta2Tree<E>::tryCheckmate(SimpleHashRecord* record, Move& mate) {
  const int d = curDepth();
  const int R = rootLimit, L = curLimit;
  int c;
  if (R < 500) {
    c = 1;
  } else {
    if (R >= 700 && d <= 3) {
      c = d <= 1 ? 51200 : d == 2 ? 1000 : 200;
    } else if (R - L <= 500 || d <= 5) {
      c = checkmateBudget[std::min(31, std::max(0, L - 200) / 128)];
    } else {
      c = 1;
    }
    const SimpleHashRecord* parent = recordStack.size() >= 2 ? recordStack[recordStack.size() - 2] : nullptr;
    const auto parentKind = parent ? parent->qrecord.threatmate[alt(P)].status() : ThreatmateState::UNKNOWN;
    if (record->qrecord.threatmate[alt(P)].status() == ThreatmateState::MAY_HAVE_CHECKMATE ||
        parentKind == ThreatmateState::THREATMATE || parentKind == ThreatmateState::MAYBE_THREATMATE)
      c += std::max(c, 100);
    if (R < 800) c /= 2;
  }
  if (c > 100) c = budgetForTimeLeft(c, 1.0);
  if (L < table->minimumRecordLimit()) {
    c /= 2;
  } else {
    c = record->qrecord.updateCheckmateRead(c);
    if (c <= 0) return false;
  }
  const bool found = searchCheckmate<P>(c, mate);
  if (c > 100) updateCheckmateCount();
  return found;
}

template <class E>
template <Player P>
bool AlphaBeta2Tree<E>::tryCheckmateAgain(SimpleHashRecord* record, Move& mate, uint64_t nodes, int value) {
  const auto own = record->qrecord.threatmate[P].status();
  int64_t c;
  if (own == ThreatmateState::THREATMATE || own == ThreatmateState::MAYBE_THREATMATE) {
    const bool worse = betterThan(alt(P), value, captureValue(newPtypeO(P, KING)));
    c = static_cast<int64_t>(worse ? nodes / 2 : nodes / 8) + 100;
  } else {
    int count = 0;
    if (record->qrecord.threatmate[alt(P)].status() == ThreatmateState::MAY_HAVE_CHECKMATE) {
      for (int i = static_cast<int>(recordStack.size()) - 3; i >= 0; i -= 2) {
        const SimpleHashRecord* r = recordStack[static_cast<unsigned>(i)];
        if (!r || r->qrecord.threatmate[alt(P)].status() != ThreatmateState::CHECK_AFTER_THREATMATE) break;
        ++count;
      }
    }
    c = 320 * count + 100;
  }
  if (curDepth() == 1 && recordStack.size() >= 2) {
    const SimpleHashRecord* rootRecord = recordStack[recordStack.size() - 2];
    if (rootRecord) {
      const auto k = rootRecord->qrecord.threatmate[alt(P)].status();
      if (rootRecord->inCheck || k == ThreatmateState::THREATMATE || k == ThreatmateState::MAYBE_THREATMATE)
        c = std::max<int64_t>(c, static_cast<int64_t>(rootRecord->nodeCount / 2) + rootRecord->qrecord.checkmateRead);
    }
  }
  if (c > 100) c = budgetForTimeLeft(c, 1.5);
  const int budget = record->qrecord.updateCheckmateRead(static_cast<int>(std::min<int64_t>(c, 1 << 30)));
  const bool found = searchCheckmate<P>(budget, mate);
  if (budget > 100) updateCheckmateCount();
  return found;
}

template <class E>
template <Player P>
void AlphaBeta2Tree<E>::testThreatmate(SimpleHashRecord* record, bool windowNode) {
  if (record->inCheck || record->qrecord.threatmate[P].status() == ThreatmateState::THREATMATE) return;
  if (!hasDestination(lastMove()) || lastMove().isSpecial()) return;
  if (!isLastMoveKingRelated()) return;
  const int d = curDepth();
  int budget = d == 1 ? 3500 : std::max(100, 4500 - 1000 * d);
  if (!windowNode) budget /= 2;
  if (rootLimit < 800) budget /= 2;
  if (budget > 100) budget = budgetForTimeLeft(budget, 1.0);
  if (curLimit < table->minimumRecordLimit()) {
    budget /= 2;
  } else {
    budget = record->qrecord.updateThreatmateRead(budget);
  }
  Move threat = MOVE_INVALID;
  const bool found = searchThreatmate<P>(budget, threat);
  if (budget > 100) {
    updateCheckmateCount();
    testStop();
  }
  if (found) {
    ThreatmateState& t = record->qrecord.threatmate[P];
    Guard g(t.lock);
    t.kind = ThreatmateState::THREATMATE;
    t.move = threat;
  }
}

// --------------------------------------------------------------- quiescence
template <class E>
template <Player P>
int AlphaBeta2Tree<E>::quiesce(int lower, int upper, bool rootPass, Move* rootBest) {
  if (!rootPass || stopRequested()) testStop();
  pv[curDepth()].clear();
  QuiescenceSearch<E> search(*this, *table);
  search.setDepthLimit(!answerPass.on       ? 4
                       : answerPass.shallow ? AnswerPassLimits::SHALLOW_DEPTH
                                            : AnswerPassLimits::QUIESCENCE_DEPTH);
  search.drawValue = fixedEval.drawValue;
  // A long quiescence search ends with this search, not after it.
  struct Stop final : QuiescenceStop {
    AlphaBeta2Tree& tree;
    explicit Stop(AlphaBeta2Tree& t) : tree(t) {}
    void test(int nodes) override { tree.testStopWithin(static_cast<uint64_t>(nodes)); }
  } stop(*this);
  search.stop = &stop;
  // Its nodes count also when it ends that way.
  const misc::ScopeExit count([&] {
    nodeCount_ += static_cast<uint64_t>(search.nodeCount());
    recorder.addQuiescenceCount(static_cast<uint64_t>(search.nodeCount()));
  });
  Move last = lastMove();
  if (last.isSpecial()) last = Move::PASS(alt(P));
  const int value = P == BLACK ? search.template search<P>(lower, upper, eval, last, 0, 0)
                               : search.template search<P>(upper, lower, eval, last, 0, 0);
  if (rootBest) *rootBest = search.rootBestMove();
  return value;
}

// ------------------------------------------------------------------- nodes
template <class E>
template <Player P>
int AlphaBeta2Tree<E>::searchNode(SimpleHashRecord* record, int alpha, int beta) {
  const int d = curDepth();
  const SimpleHashRecord* parent = recordStack.size() >= 2 ? recordStack[recordStack.size() - 2] : nullptr;
  const uint64_t nodesAtEntry = nodeCount_;
  movePhase[d] = PHASE_INITIAL;
  const bool windowNode = alpha != beta;

  // Table probe.
  if (windowNode) {
    if (record->lowerLimit > 9997 && betterThan(P, record->lowerBound, winFor<P>(PROVEN))) return record->lowerBound;
    if (record->upperLimit > 9997 && betterThan(alt(P), record->upperBound, winFor<alt(P)>(PROVEN)))
      return record->upperBound;
  } else {
    {
      Guard g(record->lock);
      const int lower = record->lowerBound;
      if (record->lowerLimit >= curLimit && !betterThan(alt(P), lower, ownBound<P>(alpha, beta))) {
        ownBound<P>(alpha, beta) = stepFor<P>(lower);
        if (betterThan(P, lower, otherBound<P>(alpha, beta))) return lower;
      }
    }
    {
      Guard g(record->lock);
      const int upper = record->upperBound;
      if (record->upperLimit >= curLimit && !betterThan(P, upper, otherBound<P>(alpha, beta))) {
        otherBound<P>(alpha, beta) = stepFor<alt(P)>(upper);
        if (betterThan(alt(P), upper, ownBound<P>(alpha, beta))) return upper;
      }
    }
  }

  auto storeMate = [&](Move mate) {
    recordCheckmate(P, record, mate);
    return winFor<P>(CHECKMATE);
  };
  // A short fixed-depth test, once per record.
  if (!record->inCheck) {
    bool run = false;
    {
      Guard g(record->qrecord.lock);
      if (record->qrecord.checkmateRead <= 0) {
        record->qrecord.checkmateRead = 1;
        run = true;
      }
    }
    Move mate = MOVE_INVALID;
    if (run && hasImmediateCheckmate<P>(2, mate)) return storeMate(mate);
  }
  {
    int limit = 0;
    if (parent) {
      const auto k = parent->qrecord.threatmate[alt(P)].status();
      if (k == ThreatmateState::THREATMATE || k == ThreatmateState::MAYBE_THREATMATE)
        limit = record->qrecord.updateCheckmateRead(std::max(100, parent->qrecord.threatmateRead / 8));
    }
    Move mate = MOVE_INVALID;
    const bool found = searchCheckmate<P>(limit, mate);
    updateCheckmateCount();
    if (found) return storeMate(mate);
  }
  testThreatmate<P>(record, windowNode);

  if (parent) {
    static constexpr uint8_t inherit[10] = {0, 0, 4, 3, 4, 3, 2, 0, 0, 0};
    const int c = state.inCheck(P) ? 1 : 0;
    auto update = [&](Player x, bool skip4) {
      ThreatmateState& s = record->qrecord.threatmate[x];
      const auto k = s.status();
      if (k == 1 || k == 2 || (skip4 && k == 4)) return;
      const uint8_t value = inherit[std::min(4, static_cast<int>(parent->qrecord.threatmate[x].status())) * 2 + c];
      Guard g(s.lock);
      const auto k2 = s.status();
      if (k2 == 1 || k2 == 2) return;
      s.move = MOVE_INVALID;
      s.kind = value;
    };
    update(P, false);
    update(alt(P), true);
  }

  int result = winFor<alt(P)>(CHECKMATE);
  MoveLogProb best(MOVE_INVALID, 0);
  int searched = 0, improvements = 0, lastImprovement = 0;
  const int ownAtLoop = ownBound<P>(alpha, beta);
  auto killer = [&] {
    if (movePhase[d] > PHASE_PASS) setKillerMove(best.move);
  };
  auto store = [&]() -> int {
    if (betterThan(alt(P), result, winFor<alt(P)>(PROVEN))) {
      result = FixedEval::lossValue(P, lossMargin(d)) + eval.value();
      record->setAbsoluteValue(best, result, curLimit);
      return result;
    }
    if (ownBound<P>(alpha, beta) != ownAtLoop && best.logProb > 0) {
      best.logProb = 100;
      record->setLowerBound(P, curLimit, best, result);
    }
    if (betterThan(P, otherBound<P>(alpha, beta), result) && best.logProb > 0) {
      best.logProb = 100;
      record->setUpperBound(P, curLimit, best, result);
    }
    return result;
  };

  MoveLogProb m = nextMove<P>();
  // Without a move that fits the limit the node is valued at the horizon.
  if (m.logProb >= 1 && m.logProb <= curLimit) {
    ++searched;
    const uint64_t beforeFirst = nodeCount_;
    const int v = searchMove<P>(m, alpha, beta, windowNode);
    if (betterThan(P, v, result)) {
      result = v;
      best = m;
      if (betterThan(P, v, ownBound<P>(alpha, beta))) {
        ownBound<P>(alpha, beta) = stepFor<P>(v);
        ++improvements;
        lastImprovement = 1;
        if (betterThan(P, v, otherBound<P>(alpha, beta))) {
          cutAverage.add(1);
          killer();
          return store();
        }
        if (windowNode) makePV(m.move);
      }
    }
    const uint64_t firstMoveNodes = nodeCount_ - beforeFirst;
    testStop();
    if (windowNode) {
      Move mate = MOVE_INVALID;
      if (tryCheckmate<P>(record, mate)) return storeMate(mate);
    }
    int waitingAtFailure = 0;
    while (true) {
      if (parallel && !answerPass.on && curLimit >= parallel->minSplitLimit &&
          (curLimit > 599 || firstMoveNodes > 29999)) {
        const int waiting = parallel->waitingThreads;
        if (waiting > waitingAtFailure) {
          try {
            const bool cut = splitNode<P>(alpha, beta, best, result, searched, improvements, lastImprovement);
            if (cut) {
              killer();
              cutAverage.add(searched);
              return store();
            }
            break;
          } catch (AlphaBeta2ParallelCommon::SplitFailed&) {
            waitingAtFailure = waiting;
          }
        }
      }
      const bool fullWindow = windowNode && best.logProb <= 0;
      m = nextMove<P>();
      if (m.logProb < 1) break;
      ++searched;
      const int w = searchMove<P>(m, alpha, beta, fullWindow);
      if (betterThan(P, w, result)) {
        result = w;
        best = m;
        if (betterThan(P, w, ownBound<P>(alpha, beta))) {
          ownBound<P>(alpha, beta) = stepFor<P>(w);
          ++improvements;
          lastImprovement = searched;
          if (betterThan(P, w, otherBound<P>(alpha, beta))) {
            killer();
            cutAverage.add(searched);
            return store();
          }
          if (windowNode) makePV(m.move);
        }
      }
    }
    const auto kind = record->qrecord.threatmate[P].status();
    if (searched == 1 && !record->inCheck && kind != ThreatmateState::THREATMATE &&
        kind != ThreatmateState::MAYBE_THREATMATE) {
      // One move and no danger: the horizon decides.
    } else {
      mpnAverage.add(searched);
      if (improvements > 0) {
        alphaAverage.add(improvements);
        lastAverage.add(lastImprovement);
      }
      if (d % 2 == 0 && AlphaBeta2Hooks::winningByEnteringKing && AlphaBeta2Hooks::winningByEnteringKing(state)) {
        result = FixedEval::lossValue(alt(P), lossMargin(d)) + eval.value();
        record->setAbsoluteValue(Move::DeclareWin(), result, SimpleHashRecord::FINAL_LIMIT);
        return result;
      }
      Move mate = MOVE_INVALID;
      if (tryCheckmateAgain<P>(record, mate, nodeCount_ - nodesAtEntry, result)) return storeMate(mate);
      // Every move offered loses, or gives P no more than a near-loss (a
      // graded loss, P's own perpetual check, a threat of mate left unmet):
      // the node is that only when every legal move is, and out of check the
      // generator leaves out the moves beyond the limit, those that meet a
      // threat of mate among them. Each legal move is searched to the
      // horizon (and deeper when it beats the window); one that holds gives
      // the node its value.
      if (!record->inCheck && betterThan(alt(P), result, winFor<alt(P)>(NEAR_WIN))) {
        MoveVector legal;
        move_generator::listLegalMoves(state, legal);
        for (const Move l : legal) {
          const MoveLogProb move(l, curLimit);
          const int w = searchMove<P>(move, alpha, beta, false);
          if (!betterThan(P, w, result)) continue;
          result = w;
          best = move;
          if (!betterThan(P, w, ownBound<P>(alpha, beta))) continue;
          ownBound<P>(alpha, beta) = stepFor<P>(w);
          if (betterThan(P, w, otherBound<P>(alpha, beta))) return store();
          if (windowNode) makePV(l);
        }
      }
      return store();
    }
  }

  // At the horizon.
  pv[d].clear();
  const int v = quiesce<P>(alpha, beta);
  const MoveLogProb none(MOVE_INVALID, 0);
  if (!betterThan(P, v, ownAtLoop))
    record->setUpperBound(P, curLimit, none, v);
  else if (!betterThan(P, otherBound<P>(alpha, beta), v))
    record->setLowerBound(P, curLimit, none, v);
  else
    record->setAbsoluteValue(none, v, curLimit);
  return v;
}

template <class E>
template <Player P>
int AlphaBeta2Tree<E>::searchMove(const MoveLogProb& move, int alpha, int beta, bool fullWindow) {
  testStop();
  const int d = curDepth();
  pv[d + 1].clear();
  const Move m = move.move;
  const bool pass = m.isPass();
  if (!pass) {
    if (MoveStackRejections::shouldReject<P>(state, moveStack, d, m, ownBound<P>(alpha, beta),
                                             repetitionTable.consecutiveChecks(alt(P))))
      return winFor<alt(P)>(RULE);
    if (move_generator::isPawnDropCheckmate<P>(state, m)) return winFor<alt(P)>(RULE);
  }
  const hash::HashKey key = currentHash().afterMove(m);
  int& passes = passCount[playerToIndex(P)];
  if (pass) ++passes;
  misc::ScopeExit unpass([&] {
    if (pass) --passes;
  });
  if (!(passCount[0] > 0 && passCount[1] > 0)) {
    // P's own perpetual check before the fourth occurrence: lost unless P
    // turns off, as a node whose every move loses is.
    const std::optional<int> repeated = this->template repetitionValue<P>(
        key, fixedEval.drawValue, [&] { return FixedEval::lossValue(P, lossMargin(d + 1)) + eval.value(); });
    if (repeated) return *repeated;
  }
  if (!pass) {
    const int dominance = detectHandDominance(repetitionTable.history(), historyRoot, key);
    if (dominance == 1) return RULE;
    if (dominance == 2) return -RULE;
    if (!m.isCapture() && countSacrificeCheck(d) == 2) {
      const Position to = m.to();
      const int own = state.countEffect(P, to) + (m.isDrop() ? 1 : 0);
      const int opp = state.hasEffectAt(alt(P), to) ? 1 : 0;
      if (opp >= own && opp >= own + effect::countBackingAttackers(state, to, P)) return winFor<alt(P)>(RULE);
    }
  }
  recorder.addNodeCount();
  const E saved = eval;
  misc::ScopeExit restore([&] { eval = saved; });
  int result = 0;
  if (pass) {
    recordStack.push();
    misc::ScopeExit popRecord([&] { recordStack.pop(); });
    nodeType[d + 1] = -nodeType[d];
    doUndoPass<P>([&] {
      repetitionTable.push(key, state);
      misc::ScopeExit popKey([&] { repetitionTable.pop(); });
      result = searchAfterMove<alt(P)>(move, alpha, beta, fullWindow);
    });
  } else {
    doUndoMove<P>(m, [&] { result = searchAfterMove<alt(P)>(move, alpha, beta, fullWindow); });
  }
  return result;
}

template <class E>
template <Player Q>
int AlphaBeta2Tree<E>::searchAfterMove(const MoveLogProb& move, int alpha, int beta, bool fullWindow) {
  constexpr Player P = alt(Q);
  if (state.inCheck(P)) return winFor<alt(P)>(CHECKMATE);
  eval.update(state, move.move);
  const uint64_t before = nodeCount_;
  const int d = curDepth();
  pv[d].clear();
  // Below the table's minimum record limit a node keeps its record here.
  std::optional<SimpleHashRecord> temporary;
  SimpleHashRecord* record = table->findOrAllocate(currentHash(), curLimit);
  const bool fromTable = record != nullptr;
  if (!record) record = &temporary.emplace();
  recordStack.setTop(record);
  record->inCheck = state.inCheck(Q);
  ++nodeCount_;

  const int t = move.logProb;
  auto searchAt = [&](int cost, int a, int b) {
    const int savedLimit = curLimit;
    curLimit -= cost;
    // The per-ply tables end here: the deepest node is a horizon.
    const int r = d >= MAX_PLY ? quiesce<Q>(a, b) : searchNode<Q>(record, a, b);
    curLimit = savedLimit;
    return r;
  };
  const int own = P == BLACK ? alpha : beta;
  int r;
  if (!fullWindow) {
    if (nodeType[d] == 0) nodeType[d] = 1;
    r = searchAt(t, own, own);
  } else {
    if (!hasDestination(record->bestMove().move) && d < MAX_PLY) {
      for (int off = curLimit - 199; off > t + 200; off -= 200) {
        searchAt(off, alpha, beta);
        Guard g(record->lock);
        MoveLogProb b = record->best;
        const Move q = record->qrecord.moves.empty() ? MOVE_INVALID : record->qrecord.moves[0];
        if (b.logProb <= 0 && hasDestination(q)) record->best = MoveLogProb(q, 100);
      }
    }
    r = searchAt(t, alpha, beta);
  }
  bool researched = false;
  if (betterThan(P, r, own)) {
    int c = -1;
    bool checkRule = false;
    if (alpha == beta) {
      if (t > 100) {
        const auto k = record->qrecord.threatmate[P].status();
        if (k == ThreatmateState::CHECK_AFTER_THREATMATE || k == ThreatmateState::MAY_HAVE_CHECKMATE)
          c = 100;
        else
          checkRule = true;
      }
    } else if (!fullWindow) {
      c = t > 100 ? 100 : t;
    } else if (t > 100) {
      c = 100;
    } else {
      checkRule = true;
    }
    if (checkRule && t > 150) {
      const SimpleHashRecord* parent = recordStack.size() >= 2 ? recordStack[recordStack.size() - 2] : nullptr;
      if ((parent && parent->inCheck) || state.inCheck(Q)) c = 150;
    }
    if (c >= 0) {
      extLimitAverage.add(t - c);
      nodeType[d] = 0;
      r = searchAt(c, alpha, beta);
      researched = true;
    }
  }
  extAverage.add(researched ? 1 : 0);
  if (fromTable) record->addNodeCount(nodeCount_ - before);
  return r;
}

// -------------------------------------------------------------------- root
template <class E>
void AlphaBeta2<E>::setRootLimit(int limit) {
  this->rootLimit = this->curLimit = limit;
  this->recordStack.setTop(this->table->findOrAllocate(this->currentHash(), std::max(limit, 1000)));
  this->movePhase[this->curDepth()] = Tree::PHASE_INITIAL;
}

template <class E>
int AlphaBeta2<E>::firstMoveThreshold(Player p, int last, int stage) {
  const int cp = E::captureValue(newPtypeO(alt(p), PAWN));
  const int ck = E::captureValue(newPtypeO(alt(p), KING));
  int k;
  if (betterThan(p, last, ck))
    k = 10;
  else if (stage <= 1)
    k = 3;
  else if (stage <= 7)
    k = 4;
  else if (stage <= 9)
    k = 5;
  else if (stage == 10)
    k = 6;
  else
    k = 7;
  return last - k * cp / 2 + (p == BLACK ? -1 : 1);
}

template <class E>
int AlphaBeta2<E>::searchRoot(int low, int high, MoveLogProb& best, int limit) {
  return this->state.turn() == BLACK ? searchRoot<BLACK>(low, high, best, limit)
                                     : searchRoot<WHITE>(low, high, best, limit);
}

template <class E>
template <Player P>
int AlphaBeta2<E>::searchRoot(int low, int high, MoveLogProb& best, int limit) {
  // A search whose limits have passed starts no root search: the root's list
  // alone (every move rated) costs more than a short search has.
  if (limit > 0 && this->limitsPassed(this->recorder.allNodeCount())) throw misc::NoMoreTime();
  if (Config::searchFlag()) SearchTimer::printInfoDepth(limit / 200);
  this->sharedRoot->searchBest = {};
  this->sharedRoot->searchedMoves.clear();
  setRootLimit(limit);
  this->nodeType[this->curDepth()] = 0;
  this->checkmateSearcher->enablePlayerFlags(P);
  AlphaBeta2Parallel<E>* const parallel = this->parallel.get();
  if (parallel) parallel->startThreads();
  std::optional<SimpleHashRecord> temporary;
  SimpleHashRecord* record = this->table->findOrAllocate(this->currentHash(), limit);
  const bool fromTable = record != nullptr;
  if (!record) record = &temporary.emplace();
  this->recordStack.setTop(record);
  record->inCheck = this->state.inCheck(P);
  const int alpha = P == BLACK ? low : high;
  const int beta = P == BLACK ? high : low;

  if (limit == 0) {
    // The move that gave the pass its value, none when standing pat did: a
    // move the record holds from elsewhere (an earlier line) was not valued.
    Move found = MOVE_INVALID;
    const int value = this->template quiesce<P>(-PROVEN, PROVEN, true, &found);
    best = MoveLogProb(found, 100);
    return value;
  }
  if (fromTable) {
    Guard g(record->lock);
    const MoveLogProb b = record->best;
    if (hasDestination(b.move)) {
      if (record->lowerLimit >= this->rootLimit && !betterThan(alt(P), record->lowerBound, beta)) {
        best = b;
        return record->lowerBound;
      }
    } else {
      record->upperLimit = -1;
      record->lowerLimit = -1;
    }
  }

  LogProbVector moves;
  const int provenLost = rootMoves<P>(*record, limit, moves, best.move);
  // The game lost at the root: mated, or no legal move in check or not.
  const auto lost = [&] {
    best = MoveLogProb(MOVE_INVALID, 100);
    const int value = winFor<alt(P)>(CHECKMATE);
    record->setAbsoluteValue(MOVE_INVALID, value, SimpleHashRecord::FINAL_LIMIT);
    this->sharedRoot->rootHistory.clear();
    this->sharedRoot->bestMove = MOVE_INVALID;
    this->sharedRoot->lastValue = value;
    return value;
  };
  if (moves.empty() && !move_generator::hasLegalMove<P>(this->state)) return lost();
  // The position's one move is answered without a search, with the value
  // the last root search had; a move left alone because the table proves
  // every other one lost is searched like any other.
  if (provenLost == 0 && (moves.size() == 1 || (moves.size() == 2 && moves[0].move == moves[1].move))) {
    best = moves[0];
    if (const std::optional<int> settled = settledValue<P>(best.move)) return *settled;
    return this->sharedRoot->rootValues.empty() ? 0 : this->sharedRoot->rootValues.back();
  }

  // Checkmate at the root.
  int budget = limit <= 999 ? 300 * std::max(limit - 300, 0) : std::min(600 * limit - 480000, 400000);
  if (budget > 100) budget = this->budgetForTimeLeft(budget, 1.0);
  budget = record->qrecord.updateCheckmateRead(budget);
  if (budget > 0) {
    const Move last = this->lastMove();
    if (this->state.inCheck(P)) {
      const bool mated = this->checkmateSearcher->template hasNoEscape<alt(P)>(
          budget >> 3, this->state, this->currentHash(), this->path, last);
      this->updateCheckmateCount();
      if (mated && !repetitionEscapes<P>()) return lost();
    }
    Move mate = MOVE_INVALID;
    const bool found = this->checkmateSearcher->template findCheckmateMove<P>(
        budget, this->state, this->currentHash(), this->path, mate, last);
    this->updateCheckmateCount();
    if (found) {
      best = MoveLogProb(mate, 100);
      Tree::recordCheckmate(P, record, mate);
      const int value = winFor<P>(CHECKMATE);
      this->sharedRoot->rootHistory.clear();
      this->sharedRoot->bestMove = mate;
      this->sharedRoot->lastValue = value;
      this->pv[1].clear();
      showPV(P, value, mate);
      return value;
    }
    if (!this->state.inCheck(P) && record->qrecord.threatmate[P].status() != ThreatmateState::THREATMATE) {
      Move threat = MOVE_INVALID;
      const bool threatened = this->template searchThreatmate<P>(budget, threat);
      this->updateCheckmateCount();
      if (threatened) {
        record->qrecord.threatmate.setThreatmate(P, threat);
        if (this->table->verbose() >= 2) std::cerr << "  root threatmate " << threat << "\n";
      }
    }
  }
  this->testStop();

  const int initial = stepFor<alt(P)>(alpha);
  int bestValue = initial;
  int a = alpha;
  unsigned i = 0;
  auto window = [&](int own) { return P == BLACK ? std::pair<int, int>{own, high} : std::pair<int, int>{low, own}; };
  try {
    if (limit >= 1000 && !moves.empty()) {
      const int last = this->sharedRoot->rootValues.empty() ? 0 : this->sharedRoot->rootValues.back();
      const int threshold = firstMoveThreshold(P, last, this->eval.progressStage());
      if (betterThan(P, threshold, alpha)) {
        const auto [l, h] = window(threshold);
        const int v = this->template searchMove<P>(moves[0], l, h, true);
        if (betterThan(P, v, threshold)) {
          a = stepFor<P>(v);
          best = moves[0];
          bestValue = v;
          showPV(P, v, moves[0].move);
          i = 1;
        } else {
          if (this->table->verbose() != 0) showFailLow(v, moves[0].move);
          this->setStable(false);
          a = alpha;
          i = 0;
        }
      }
    }
    for (; i < moves.size() && bestValue == initial; ++i) {
      if (Config::searchFlag()) SearchTimer::printInfoCurrmove(moves[i].move);
      const auto [l, h] = window(a);
      const int v = this->template searchMove<P>(moves[i], l, h, true);
      this->noteSearched(moves[i].move);
      if (betterThan(P, v, bestValue)) {
        a = stepFor<P>(v);
        best = moves[i];
        bestValue = v;
        showPV(P, v, moves[i].move);
      }
    }
    if (!betterThan(P, a, beta))
      searchRootMoves<P>(moves, i, P == BLACK ? a : low, P == BLACK ? high : a, best, bestValue);
  } catch (std::runtime_error&) {
    // Cut short: the moves searched to their end keep what they showed
    // (the best of them is the shared root's searchBest), and the
    // deepening answers from there.
    if (bestValue != initial) record->setLowerBound(P, this->rootLimit, best, bestValue);
    if (parallel) parallel->stopThreads();
    throw;
  }
  if (bestValue != initial) record->setLowerBound(P, this->rootLimit, best, bestValue);
  if (parallel) parallel->stopThreads();
  return bestValue;
}

template <class E>
template <Player P>
int AlphaBeta2<E>::rootMoves(const SimpleHashRecord& record, int limit, LogProbVector& moves, Move carried) {
  MoveGenerator& generator = this->moveGenerator();
  const MoveLogProb tableBest = record.bestMove();
  initGenerator(generator, limit + 200, &record, this->eval, this->state, true, tableBest.move);
  LogProbVector candidates;
  // The record's moves may come from another position of the same key.
  const auto playable = [&](Move m) {
    return hasDestination(m) && !m.isSpecial() && m.player() == P && move_generator::isLegalMove(this->state, m);
  };
  if (playable(tableBest.move)) {
    candidates.push_back(tableBest);
  } else {
    const Move q = record.qrecord.bestMove();
    if (playable(q)) candidates.push_back(MoveLogProb(q, 100));
  }
  generator.template generateAll<P>(*this, candidates);
  // Without a move of its own in the record (no table, or a record just
  // made), the last root search's answer comes first all the same, so that
  // a search cut short has searched it before any other move it reports.
  if (!playable(tableBest.move) && playable(carried) && !candidates.empty() && candidates.front().move != carried) {
    const auto found =
        std::find_if(candidates.begin(), candidates.end(), [&](const MoveLogProb& c) { return c.move == carried; });
    if (found != candidates.end()) std::rotate(candidates.begin(), found, found + 1);
  }
  const Position king = this->state.kingSquare(P);
  int provenLost = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    MoveLogProb c = candidates[i];
    const Move m = c.move;
    if (const SimpleHashRecord* after = this->table->find(this->currentHash().afterMove(m))) {
      if (after->upperLimit > 9997 && betterThan(alt(P), after->upperBound, winFor<alt(P)>(PROVEN))) {
        ++provenLost;
        continue;
      }
    }
    if (!m.isDrop() && m.ptype() != KING && king.isOnBoard()) {
      const Piece piece = this->state.pieceAt(m.from());
      if (piece.isPiece() && this->state.pinnedOf(P).test(piece.number()) &&
          lineDirection(king, m.to()) != lineDirection(king, m.from()))
        continue;
    }
    c.logProb = std::min(c.logProb, limit);
    moves.push_back(c);
  }
  return provenLost;
}

template <class E>
template <Player P>
std::optional<int> AlphaBeta2<E>::repetitionAtRoot(const hash::HashKey& key) {
  // The value searchMove gives the move at the root.
  return this->template repetitionValue<P>(
      key, this->fixedEval.drawValue, [&] { return FixedEval::lossValue(P, lossMargin(1)) + this->eval.value(); });
}

template <class E>
template <Player P>
void AlphaBeta2<E>::recordRepetitionsAtRoot() {
  MoveVector legal;
  move_generator::listLegalMoves(this->state, legal);
  for (Move m : legal) {
    const hash::HashKey key = this->currentHash().afterMove(m);
    const std::optional<int> value = repetitionAtRoot<P>(key);
    if (!value) continue;
    try {
      if (SimpleHashRecord* r = this->table->findOrAllocate(key, SimpleHashRecord::FINAL_LIMIT))
        r->setAbsoluteValue(MOVE_INVALID, *value, SimpleHashRecord::FINAL_LIMIT);
    } catch (container::TableFull&) {
      return;
    }
  }
}

template <class E>
template <Player P>
std::optional<int> AlphaBeta2<E>::settledValue(Move m) {
  const hash::HashKey key = this->currentHash().afterMove(m);
  if (const std::optional<int> repeated = repetitionAtRoot<P>(key)) return repeated;
  const SimpleHashRecord* after = this->table->find(key);
  if (!after) return std::nullopt;
  // Bounds of the side to move after m, the other side.
  Guard g(after->lock);
  if (after->upperLimit > 9997 && betterThan(P, after->upperBound, winFor<P>(PROVEN))) return after->upperBound.load();
  if (after->lowerLimit > 9997 && betterThan(alt(P), after->lowerBound, winFor<alt(P)>(PROVEN)))
    return after->lowerBound.load();
  return std::nullopt;
}

template <class E>
template <Player P>
std::optional<typename AlphaBeta2<E>::Known> AlphaBeta2<E>::bestSettled(MoveVector* open) {
  MoveVector legal;
  move_generator::listLegalMoves(this->state, legal);
  std::optional<Known> settled;
  for (Move m : legal) {
    const std::optional<int> v = settledValue<P>(m);
    if (!v) {
      if (open) open->push_back(m);
    } else if (!settled || betterThan(P, *v, settled->value)) {
      settled = Known{m, *v};
    }
  }
  return settled;
}

template <class E>
template <Player P>
std::optional<Move> AlphaBeta2<E>::mateInOneAtRoot() {
  Move mate = MOVE_INVALID;
  if (!this->template hasImmediateCheckmate<P>(2, mate) || !hasDestination(mate) || mate.isSpecial())
    return std::nullopt;
  const int value = winFor<P>(CHECKMATE);
  // Recorded as the root search records a mate, for the views.
  try {
    if (SimpleHashRecord* r = this->table->findOrAllocate(this->currentHash(), SimpleHashRecord::FINAL_LIMIT))
      Tree::recordCheckmate(P, r, mate);
  } catch (container::TableFull&) {
  }
  AlphaBeta2SharedRoot& root = *this->sharedRoot;
  root.bestMove = mate;
  root.lastValue = value;
  this->pv[1].clear();
  showPV(P, value, mate);
  return mate;
}

template <class E>
template <Player P>
std::optional<typename AlphaBeta2<E>::Known> AlphaBeta2<E>::answerKnown(Move found, std::optional<Known> quiescence) {
  MoveVector open;
  const std::optional<Known> settled = bestSettled<P>(&open);
  if (open.empty()) return settled;
  const SimpleHashRecord fresh;
  const SimpleHashRecord* record = this->table->find(this->currentHash());
  const Move tableMove = record ? record->bestMove().move : MOVE_INVALID;
  LogProbVector moves;
  rootMoves<P>(record ? *record : fresh, std::max(this->rootLimit, 1000), moves, MOVE_INVALID);
  const Move move = firstLegalMove(open, {found, tableMove}, moves);
  // Neither the root record's bound (the record's move and its bound need
  // not come from one search) nor the bounds of the move's own record (a
  // search cut short may leave there no more than the edge of its window,
  // another move's value).
  const auto valueOf = [&]() -> int {
    // The quiescence pass's value, when its move is one to play on with;
    // without a move, unless the value is a proven one, which a settled
    // move may have given it. A threat of mate or a near-win that the pass
    // claims is no value of the move: a search so short meets no threat.
    if (quiescence) {
      const int v = quiescence->value;
      const bool onMove = std::find(open.begin(), open.end(), quiescence->move) != open.end();
      const bool proven = std::abs(v) > PROVEN, claim = std::abs(v) > NEAR_WIN && !proven;
      if (onMove && !claim) return v;
      if (!onMove && !hasDestination(quiescence->move) && std::abs(v) <= NEAR_WIN) return v;
    }
    return this->eval.value();
  };
  const Known on{move, valueOf()};
  if (settled && betterThan(P, settled->value, on.value)) return settled;
  return on;
}

template <class E>
template <Player P>
int AlphaBeta2<E>::quickValue(Move m) {
  int value = 0, nodes = 0;
  this->template doUndoMove<P>(m, [&] {
    // A mate at once answers the move before any value.
    if (checkmate::OneMoveMate::hasMate<alt(P)>(this->state)) {
      value = winFor<alt(P)>(CHECKMATE);
      return;
    }
    E after(this->eval);
    after.update(this->state, m);
    QuiescenceSearch<E> search(*this, *this->table);
    // The opponent to move: its bound first.
    value = search.template takeBackValue<alt(P)>(winFor<P>(PROVEN), winFor<alt(P)>(PROVEN), after, m);
    nodes = search.nodeCount();
    // Every take-back of the moved piece, each followed by the side's own
    // take-backs on its square: the take-back search takes only the first
    // usable one, and in check leaves the king's out, counting it as no
    // more than a way out, so that a check by a piece the king takes for
    // nothing would be valued as if the piece stayed.
    MoveVector takes;
    move_generator::captureToSquareWithAction<alt(P)>(this->state, m.to(), takes);
    for (const Move t : takes) {
      if (!move_generator::isLegalMove(this->state, t)) continue;
      this->template doUndoMove<alt(P)>(t, [&] {
        E afterTake(after);
        afterTake.update(this->state, t);
        QuiescenceSearch<E> back(*this, *this->table);
        const int v = back.template takeBackValue<P>(winFor<alt(P)>(PROVEN), winFor<P>(PROVEN), afterTake, t);
        nodes += back.nodeCount();
        if (betterThan(alt(P), v, value)) value = v;
      });
    }
  });
  this->nodeCount_ += static_cast<uint64_t>(nodes);
  this->recorder.addQuiescenceCount(static_cast<uint64_t>(nodes));
  return value;
}

template <class E>
template <Player P>
bool AlphaBeta2<E>::matedAtRoot() {
  if (!this->state.inCheck(P)) return false;
  SimpleHashRecord* record = this->table->find(this->currentHash());
  SimpleHashRecord fresh;
  if (!record) record = &fresh;
  // Nothing when a search of the root read as much already.
  const int budget = record->qrecord.updateCheckmateRead(MATED_BUDGET);
  if (budget <= 0) return false;
  // Ended by a stop asked for, else by its budget.
  this->answerPass = AnswerPassLimits{.on = true};
  const misc::ScopeExit off([&] { this->answerPass = AnswerPassLimits{}; });
  const bool mated = this->checkmateSearcher->template hasNoEscape<alt(P)>(budget, this->state, this->currentHash(),
                                                                           this->path, this->lastMove());
  this->updateCheckmateCount();
  return mated && !repetitionEscapes<P>();
}

template <class E>
template <Player P>
bool AlphaBeta2<E>::repetitionEscapes() {
  MoveVector legal;
  move_generator::listLegalMoves(this->state, legal);
  for (const Move m : legal) {
    const std::optional<int> v = repetitionAtRoot<P>(this->currentHash().afterMove(m));
    if (v && !betterThan(alt(P), *v, winFor<alt(P)>(PROVEN))) return true;
  }
  return false;
}

template <class E>
template <Player P>
std::optional<AlphaBeta2SharedRoot::RootLine> AlphaBeta2<E>::searchAnswerPass(Move prior, int threshold,
                                                                               int listLimit) {
  AlphaBeta2SharedRoot& root = *this->sharedRoot;
  AnswerPassLimits& pass = this->answerPass;
  // The allowance counts from the search's start. Until its first moves
  // are searched the pass runs whatever the clock (on a busy machine the
  // time may be gone before the pass starts), within nodes of its own.
  const uint64_t passNodes = this->recorder.allNodeCount();
  const AnswerPassLimits allowance = AnswerPassLimits::after(this->limits(), passNodes);
  AnswerPassLimits firstMoves = allowance;
  firstMoves.freeUntil = passNodes + AnswerPassLimits::FREE_NODES;
  firstMoves.freeMicroseconds =
      AnswerPassLimits::freeTimeEnd(allowance.deadline, this->limits().startTime, this->startMicroseconds);
  pass = firstMoves;
  const misc::ScopeExit off([&] { pass = AnswerPassLimits{}; });
  if (this->table->verbose() >= 2) std::cerr << "=> answer pass\n";

  MoveVector open;
  bestSettled<P>(&open);
  if (open.empty()) return std::nullopt;
  // The moves a good prior points to: `prior`, the root record's move and
  // its quiescence part's, then the escapes, take-backs, threatmate breakers
  // and captures of the root's move generator; the other moves follow, once
  // these are searched.
  MoveVector order;
  const auto add = [&](Move m) {
    if (open.isMember(m) && !order.isMember(m)) order.push_back(m);
  };
  {
    const SimpleHashRecord fresh;
    const SimpleHashRecord* found = this->table->find(this->currentHash());
    const SimpleHashRecord& r = found ? *found : fresh;
    add(prior);
    add(r.bestMove().move);
    add(r.qrecord.bestMove());
    MoveGenerator& generator = this->moveGenerator();
    initGenerator(generator, listLimit + 200, &r, this->eval, this->state, true, r.bestMove().move);
    for (MoveLogProb t = generator.template nextTacticalMove<P>(*this); t.logProb > 0;
         t = generator.template nextTacticalMove<P>(*this))
      add(t.move);
  }
  const size_t pointed = order.size();
  const bool priorFirst = !order.empty() && order.front() == prior;

  // The root of the searches, as a root search sets it up.
  root.searchBest = {};
  root.searchedMoves.clear();
  setRootLimit(AnswerPassLimits::LIMIT);
  this->nodeType[this->curDepth()] = 0;
  std::optional<SimpleHashRecord> temporary;
  SimpleHashRecord* record = this->table->findOrAllocate(this->currentHash(), AnswerPassLimits::LIMIT);
  if (!record) record = &temporary.emplace();
  this->recordStack.setTop(record);
  record->inCheck = this->state.inCheck(P);

  const int alpha = winFor<alt(P)>(PROVEN), beta = winFor<P>(PROVEN);
  const int initial = stepFor<alt(P)>(alpha);
  int bestValue = initial;
  int a = alpha;
  // A move's search from a root whose limit leaves its position to the
  // quiescence search.
  constexpr int COST = 100;
  try {
    for (size_t next = 0;; ++next) {
      if (next == pointed) {
        // The other moves, best first by their near-free values; those left
        // without one when the first moves' limits pass follow in the
        // generator's order.
        struct Candidate {
          Move move;
          int value;
        };
        container::BoundedVector<Candidate, MoveVector::capacity()> rest;
        for (const Move m : open)
          if (!order.isMember(m))
            rest.push_back({m, pass.over(*this, this->recorder.allNodeCount()) ? initial : quickValue<P>(m)});
        std::stable_sort(rest.begin(), rest.end(),
                         [](const Candidate& x, const Candidate& y) { return betterThan(P, x.value, y.value); });
        for (const Candidate& c : rest) order.push_back(c.move);
      }
      if (next >= order.size()) break;
      // A prior that holds what a first move may lose ends the pass.
      if (next == 1 && priorFirst && bestValue != initial && betterThan(P, bestValue, threshold)) break;
      const Move m = order[next];
      if (Config::searchFlag()) SearchTimer::printInfoCurrmove(m);
      // The window in BLACK's view, low to high: BLACK's bound so far up to
      // its win; WHITE's win up to its bound so far.
      const auto search = [&] {
        return this->template searchMove<P>(MoveLogProb(m, COST), P == BLACK ? a : beta, P == BLACK ? beta : a,
                                            bestValue == initial);
      };
      int v;
      try {
        v = search();
      } catch (misc::NoMoreTime&) {
        // The first move, cut short with its free nodes spent and the
        // allowance gone: searched again less deep, so that the pass
        // answers a move it searched.
        if (next != 0 || this->stopAsked()) throw;
        const uint64_t last = this->recorder.allNodeCount() + AnswerPassLimits::FREE_NODES;
        const int64_t own = misc::threadMicroseconds() + AnswerPassLimits::SHALLOW_MS * 1000;
        pass = AnswerPassLimits{.on = true,
                                .lastNode = last,
                                .freeUntil = last,
                                .freeMicroseconds = std::max(firstMoves.freeMicroseconds, own),
                                .shallow = true};
        v = search();
      }
      this->noteSearched(m);
      if (betterThan(P, v, bestValue)) {
        bestValue = v;
        a = stepFor<P>(v);
        showPV(P, v, m);
        record->setLowerBound(P, this->rootLimit, MoveLogProb(m, COST), v);
      }
      if (pass.shallow || next + 1 >= AnswerPassLimits::FREE_MOVES ||
          this->recorder.allNodeCount() - passNodes >= AnswerPassLimits::FREE_NODES)
        pass = allowance;
    }
  } catch (...) {
    // The allowance or a stop asked for: the moves searched before it.
  }
  if (bestValue == initial || root.searchBest.pv.empty()) return std::nullopt;
  return root.searchBest;
}

template <class E>
template <Player P>
int AlphaBeta2<E>::heldThreatValue(Move m, int value) {
  const int magnitude = std::abs(value);
  if (magnitude <= NEAR_WIN || magnitude >= NEAR_LOSS || !hasDestination(m) || m.isSpecial()) return value;
  // Within the answer pass's allowance; a threat it cannot confirm by then
  // is taken off.
  this->answerPass = AnswerPassLimits::after(this->limits(), this->recorder.allNodeCount());
  const misc::ScopeExit off([&] { this->answerPass = AnswerPassLimits{}; });
  checkmate::DualDfpn& dfpn = *this->checkmateSearcher;
  state::NumEffectState after(this->state);
  after.makeMove(m);
  hash::HashKey key = this->currentHash().afterMove(m);
  MovePathHash path = this->path;
  path.pushMove(m);
  Move mate = MOVE_INVALID;
  bool holds;
  if (betterThan(alt(P), value, 0)) {
    holds = dfpn.findCheckmateMove<alt(P)>(HELD_THREAT_BUDGET, after, key, path, mate, m);
  } else if (after.inCheck(alt(P))) {
    holds = dfpn.hasNoEscape<P>(HELD_THREAT_BUDGET, after, key, path, m);
  } else {
    after.changeTurn();
    key.changeTurn();
    const MovePathHash fresh{P == WHITE ? 1u : 0u, 0};
    holds = dfpn.findCheckmateMove<P>(HELD_THREAT_BUDGET, after, key, fresh, mate, Move::PASS(alt(P)));
  }
  this->updateCheckmateCount();
  if (holds) return value;
  constexpr int THREAT = quiescence_values::THREAT_OFFSET;
  return value > 0 ? value - THREAT : value + THREAT;
}

template <class E>
template <Player P>
void AlphaBeta2<E>::searchRootMoves(const LogProbVector& moves, unsigned from, int low, int high, MoveLogProb& best,
                                    int& bestValue) {
  int a = P == BLACK ? low : high;
  const int beta = P == BLACK ? high : low;
  for (unsigned j = from; j < moves.size(); ++j) {
    this->testStop();
    if (this->parallel && !this->answerPass.on && j >= 9 && j + 1 < moves.size() &&
        this->parallel->waitingThreads != 0) {
      try {
        this->template splitRoot<P>(moves, j, P == BLACK ? a : low, P == BLACK ? high : a, best, bestValue);
        return;
      } catch (AlphaBeta2ParallelCommon::SplitFailed&) {
      }
    }
    if (Config::searchFlag()) SearchTimer::printInfoCurrmove(moves[j].move);
    const int v = this->template searchMove<P>(moves[j], P == BLACK ? a : low, P == BLACK ? high : a, false);
    this->noteSearched(moves[j].move);
    if (betterThan(P, v, bestValue)) {
      best = moves[j];
      bestValue = v;
      showPV(P, v, moves[j].move);
      if (betterThan(P, v, beta)) return;
      a = stepFor<P>(v);
    }
  }
}

// ---------------------------------------------------------- parallel search
namespace {
template <Player P>
bool beyondWindow(int v, int low, int high) {
  return P == BLACK ? v > high : v < low;
}
}  // namespace

template <class E>
void AlphaBeta2Tree<E>::splitAtThisNode(int low, int high, bool atRoot, const MoveLogProb& best, int bestValue,
                                        int cursor, Player turn, const std::function<void(SmpBlock&)>& fill,
                                        int maxThreads) {
  AlphaBeta2Parallel<E>& par = *parallel;
  const int b = par.blockIndex(this);
  SmpBlock& block = par.blocks[b];
  {
    Guard g(block.lock);
    block.windowLow = low;
    block.windowHigh = high;
    block.atRoot = atRoot;
    block.fullWindow = !atRoot && low != high && best.logProb <= 0;
    block.bestValueAtSplit = bestValue;
    block.cursor = cursor;
    block.turn = turn;
    block.bestMove = best;
    fill(block);
  }
  if (!par.split(this, b, block.owner, maxThreads)) {
    par.addCancel();
    throw AlphaBeta2ParallelCommon::SplitFailed();
  }
}

template <class E>
template <Player P>
bool AlphaBeta2Tree<E>::splitNode(int& alpha, int& beta, MoveLogProb& best, int& bestValue, int& searched,
                                  int& improvements, int& lastImprovement) {
  splitAtThisNode(alpha, beta, false, best, bestValue, searched, P,
                  [&](SmpBlock& block) {
                    block.improvements = improvements;
                    block.lastImprovement = lastImprovement;
                  },
                  parallel->maxThreadsPerSplit);
  {
    SmpBlock& block = parallel->blocks[parallel->blockIndex(this)];
    Guard g(block.lock);
    bestValue = block.bestValue;
    best = block.bestMove;
    alpha = block.windowLow;
    beta = block.windowHigh;
    searched = block.cursor;
    improvements = block.improvements;
    lastImprovement = block.lastImprovement;
  }
  // Jobs ended by a stop leave the node unfinished: it ends as a serial
  // node would, by the stop's exception.
  testStop();
  return beyondWindow<P>(bestValue, alpha, beta);
}

template <class E>
template <Player P>
void AlphaBeta2Tree<E>::splitRoot(const LogProbVector& moves, unsigned first, int low, int high, MoveLogProb& best,
                                  int& bestValue) {
  splitAtThisNode(low, high, true, best, bestValue, static_cast<int>(first), P,
                  [&](SmpBlock& block) { block.rootMoves = moves; }, -1);
  {
    SmpBlock& block = parallel->blocks[parallel->blockIndex(this)];
    Guard g(block.lock);
    bestValue = block.bestValue;
    best = block.bestMove;
  }
  testStop();
}

template <class E>
void AlphaBeta2Tree<E>::stopSiblingJobs(int j) {
  AlphaBeta2Parallel<E>& par = *parallel;
  AlphaBeta2ParallelCommon::SmpBlock& split = par.blocks[par.blocks[j].parent];
  {
    std::lock_guard<std::mutex> jobs(par.jobMutex);
    Guard g(split.lock);
    if (!stopFlag) {
      const int self = par.blocks[j].owner;
      for (int i = 0; i < par.numThreads; ++i)
        if (split.children[i] != 0 && i != self) par.stopTree(split.children[i]);
    }
  }
  par.addAbort();
}

template <class E>
void AlphaBeta2Tree<E>::runNodeJob(int j) {
  AlphaBeta2Parallel<E>& par = *parallel;
  AlphaBeta2ParallelCommon::SmpBlock& split = par.blocks[par.blocks[j].parent];
  int index = 0;
  MoveLogProb m = par.nextSplitMove(j, index);
  if (m.logProb <= 0 || stopRequested()) return;
  do {
    try {
      bool full;
      {
        Guard g(split.lock);
        full = split.fullWindow && split.bestMove.logProb <= 0;
      }
      const bool cut = split.turn == BLACK ? searchJobMove<BLACK>(j, m, index, full)
                                           : searchJobMove<WHITE>(j, m, index, full);
      if (cut) return;
      testStop();
    } catch (BetaCut&) {
      // the loop condition sees the stop flag
    } catch (container::TableFull&) {
      stopBoth();
      return;
    } catch (misc::NoMoreTime&) {
      stopBoth();
      return;
    } catch (NoMoreMemory&) {
      stopBoth();
      return;
    } catch (std::exception& e) {
      stopBoth();
      std::lock_guard<std::mutex> out(par.outputMutex);
      std::cerr << "caught exception at " << j << " " << e.what() << "\n";
      return;
    } catch (...) {
      {
        std::lock_guard<std::mutex> out(par.outputMutex);
        std::cerr << "caught unknown exception at " << j << "\n";
      }
      throw;
    }
    m = par.nextSplitMove(j, index);
  } while (m.logProb > 0 && !stopRequested());
}

template <class E>
template <Player P>
bool AlphaBeta2Tree<E>::searchJobMove(int j, const MoveLogProb& m, int index, bool full) {
  AlphaBeta2Parallel<E>& par = *parallel;
  const int s = par.blocks[j].parent;
  AlphaBeta2ParallelCommon::SmpBlock& split = par.blocks[s];
  if (stopRequested()) return false;
  int low, high;
  {
    Guard g(split.lock);
    low = split.windowLow;
    high = split.windowHigh;
  }
  if (stopRequested()) return false;
  const int v = searchMove<P>(m, low, high, full);
  if (stopRequested()) return false;
  if (!betterThan(P, v, split.bestValue)) return false;
  makePV(m.move);
  bool cut = false;
  if (beyondWindow<P>(v, low, high)) {
    stopSiblingJobs(j);
    cut = true;
  }
  Guard g(split.lock);
  if (betterThan(P, v, split.bestValue)) {
    // The window only narrows: a value below it is no bound for the node.
    int& own = P == BLACK ? split.windowLow : split.windowHigh;
    if (betterThan(P, v, own)) {
      own = stepFor<P>(v);
      ++split.improvements;
      split.lastImprovement = index;
    }
    split.bestMove = m;
    split.bestValue = v;
    const int d = curDepth();
    par.trees[s]->pv[d] = pv[d];
  }
  return cut;
}

template <class E>
void AlphaBeta2Tree<E>::runRootJob(int j) {
  AlphaBeta2Parallel<E>& par = *parallel;
  const Player turn = par.blocks[j].turn;
  int index = 0;
  MoveLogProb m = par.nextSplitMove(j, index);
  if (m.logProb <= 0 || stopRequested()) return;
  do {
    if (Config::searchFlag()) {
      std::lock_guard<std::mutex> out(par.outputMutex);
      SearchTimer::printInfoCurrmove(m.move);
    }
    try {
      if (turn == BLACK)
        searchJobRootMove<BLACK>(j, m);
      else
        searchJobRootMove<WHITE>(j, m);
    } catch (BetaCut&) {
      std::cerr << "caught BetaCut at root " << par.blocks[j].owner << "\n";
      return;
    } catch (std::exception&) {
      stopBoth();
      return;
    } catch (...) {
      {
        std::lock_guard<std::mutex> out(par.outputMutex);
        std::cerr << "caught something at root " << par.blocks[j].owner << "\n";
      }
      stopBoth();
      return;
    }
    m = par.nextSplitMove(j, index);
  } while (m.logProb > 0 && !stopRequested());
}

template <class E>
template <Player P>
void AlphaBeta2Tree<E>::searchJobRootMove(int j, const MoveLogProb& m) {
  AlphaBeta2Parallel<E>& par = *parallel;
  const int s = par.blocks[j].parent;
  AlphaBeta2ParallelCommon::SmpBlock& split = par.blocks[s];
  if (stopFlag) {
    std::cerr << "root tree stop\n";
    return;
  }
  int low, high;
  {
    Guard g(split.lock);
    low = split.windowLow;
    high = split.windowHigh;
  }
  const int v = searchMove<P>(m, low, high, false);
  noteSearched(m.move);
  if (!betterThan(P, v, split.bestValue)) return;
  PvVector::set(pv[0], m.move, pv[1]);
  if (beyondWindow<P>(v, low, high)) {
    stopSiblingJobs(j);
  }
  Guard g(split.lock);
  if (!stopRequested() && betterThan(P, v, split.bestValue)) {
    (P == BLACK ? split.windowLow : split.windowHigh) = stepFor<P>(v);
    split.bestMove = m;
    split.bestValue = v;
    showRootPV(P, v, m.move);
    par.trees[s]->pv[0] = pv[0];
  }
}

template <class E>
void AlphaBeta2Tree<E>::showRootPV(Player turn, int value, Move best) {
  // Every tree of a search is an AlphaBeta2: the root's and its split copies.
  static_cast<AlphaBeta2<E>*>(this)->showPV(turn, value, best);
}

// ------------------------------------------------------------------ display
template <class E>
int AlphaBeta2<E>::dropThreshold(Player p, int v) {
  const int kingGain = E::captureValue(newPtypeO(alt(p), KING));
  const int pawnGain = E::captureValue(newPtypeO(alt(p), PAWN));
  const int ownPawnLoss = E::captureValue(newPtypeO(p, PAWN));
  int h;
  if (betterThan(p, v, kingGain))
    h = 10;
  else if (betterThan(alt(p), v, 2 * pawnGain) && betterThan(p, v, 2 * ownPawnLoss))
    h = 2;
  else
    h = 3;
  return v - (h * pawnGain) / 2 - (p == BLACK ? 1 : -1);
}

template <class E>
void AlphaBeta2<E>::showPV(Player p, int value, Move move) {
  std::unique_lock<std::mutex> output;
  if (this->parallel) output = std::unique_lock<std::mutex>(this->parallel->outputMutex);
  const int d = this->curDepth();
  PvVector::set(this->pv[d], move, this->pv[d + 1]);
  AlphaBeta2SharedRoot& root = *this->sharedRoot;
  const int last = root.rootValues.empty() ? 0 : root.rootValues.back();
  bool stable = betterThan(p, value, dropThreshold(p, last));
  root.lastValue = value;
  if (stable) {
    bool trend = true;
    if (move != root.bestMove) {
      const PieceMask none;
      if (eval::StaticExchange::see(this->state, move, none, none) < -2 * eval::pieceValue(newPtypeO(BLACK, KNIGHT))) {
        stable = false;
        trend = false;
      } else if (betterThan(p, value, E::captureValue(newPtypeO(alt(p), KING)))) {
        stable = false;
        trend = false;
      }
    }
    if (trend && root.rootValues.size() >= 2) {
      const int prev = root.rootValues[root.rootValues.size() - 2];
      if (betterThan(alt(p), value, dropThreshold(p, prev)) && betterThan(alt(p), last, prev)) stable = false;
    }
  }
  root.rootHistory.push_back({this->pv[0], this->rootLimit, last});
  root.searchBest = {move, value, this->pv[0], true};
  this->setStable(stable);
  if (Config::searchFlag()) {
    MoveVector line;
    // USI has no pass: the engine line ends before the first one.
    for (size_t i = 0; i < this->pv[0].size() && !this->pv[0][i].isPass(); ++i) line.push_back(this->pv[0][i]);
    const double seconds = static_cast<double>(misc::nowMilliseconds() - this->limits().startTime) / 1000.0;
    const int score = pawnHundredths(value, E::captureValue(newPtypeO(alt(p), PAWN)));
    SearchTimer::printInfoPV(this->rootLimit / 200, this->nodeCount_, seconds, score, move, line);
  }
  if (this->table->verbose() != 0) printRootPV(value, move, stable);
}

template <class E>
void AlphaBeta2<E>::showAnswer(const AlphaBeta2SharedRoot::RootLine& answer) {
  if (!Config::searchFlag()) return;
  const int pawn = E::captureValue(newPtypeO(alt(this->state.turn()), PAWN));
  MoveVector line;
  for (size_t i = 0; i < answer.pv.size() && !answer.pv[i].isPass(); ++i) line.push_back(answer.pv[i]);
  const double seconds = static_cast<double>(misc::nowMilliseconds() - this->limits().startTime) / 1000.0;
  SearchTimer::printInfoPV(this->rootLimit / 200, this->nodeCount_, seconds, pawnHundredths(answer.value, pawn),
                           answer.move, line);
}

template <class E>
void AlphaBeta2<E>::printRootPV(int value, Move /*best*/, bool stable) {
  const PvVector& line = this->pv[0];
  std::cerr << (stable ? " " : "*") << " " << std::setw(5)
            << pawnHundredths(value, E::captureValue(newPtypeO(WHITE, PAWN))) << " ";
  for (size_t i = 0; i < line.size(); ++i) std::cerr << record::csa::toText(line[i]);
  std::cerr << std::endl;
  state::NumEffectState copy(this->state);
  std::string text(8, ' ');
  Move prev = MOVE_INVALID;
  for (size_t i = 0; i < line.size(); ++i) {
    const Move m = line[i];
    text += record::ki2::moveToString(m, copy, prev);
    if (m.isPass())
      copy.changeTurn();
    else
      copy.makeMove(m);
    prev = m;
  }
  // The kanji texts are EUC-JP; nothing when the terminal takes none.
  const std::string shown = misc::eucToLang(text);
  if (!shown.empty()) std::cerr << shown << std::endl;
}

template <class E>
void AlphaBeta2<E>::showFailLow(int value, Move move) const {
  std::cerr << " <" << std::setw(5) << pawnHundredths(value, E::captureValue(newPtypeO(WHITE, PAWN))) << " "
            << record::csa::toText(move) << "\n";
}

// ---------------------------------------------------------------- PV check
template <class E>
bool AlphaBeta2<E>::checkPV(int budget) {
  AlphaBeta2SharedRoot& root = *this->sharedRoot;
  if (root.rootHistory.empty()) return false;
  if (budget > 100) budget = this->budgetForTimeLeft(budget, 1.0);
  const PvVector line = root.rootHistory.back().pv;
  state::NumEffectState copy(this->state);
  MovePathHash path = this->path;
  checkmate::DualDfpn& dfpn = *this->checkmateSearcher;
  bool result = false;
  const int verbose = this->table->verbose();
  // The positions of the line so far.
  container::BoundedVector<hash::HashKey, 64> walked;
  for (size_t i = 0; i < line.size(); ++i) {
    const Move m = line[i];
    if (m.isPass()) {
      copy.changeTurn();
      path.pushPass();
    } else {
      if (!copy.checkMoveValidity(m, true)) {
        std::cerr << "pv error " << m << "\n" << static_cast<const state::SimpleState&>(copy);
        return false;
      }
      copy.makeMove(m);
      path.pushMove(m);
    }
    const hash::HashKey key(copy);
    // A position the game or the line had before is valued by the rules of
    // repetition (the game may end there, drawn): a checkmate search, which
    // knows nothing of them, holds neither there nor after it.
    if (this->repetitionTable.countOccurrences(key) > 0 ||
        std::find(walked.begin(), walked.end(), key) != walked.end())
      break;
    if (!walked.full()) walked.push_back(key);
    const Player J = copy.turn();
    if (copy.inCheck(J)) continue;
    SimpleHashRecord* rec = this->table->findOrAllocate(key, 2000);
    if (!rec) break;
    Move mate = MOVE_INVALID;
    if (!dfpn.findCheckmateMove(0, copy, key, path, mate, m) &&
        dfpn.findCheckmateMove(budget, copy, key, path, mate, m)) {
      Tree::recordCheckmate(J, rec, mate);
      result = true;
      if (verbose >= 1) std::cerr << "!  checkmate found after (" << i << ") th move " << m << "\n";
    }
    copy.changeTurn();
    hash::HashKey passed = key;
    passed.changeTurn();
    const MovePathHash fresh{alt(J) == WHITE ? 1u : 0u, 0};
    Move threat = MOVE_INVALID;
    const bool threatened = !dfpn.findCheckmateMove(1, copy, passed, fresh, threat, Move::PASS(J)) &&
                            dfpn.findCheckmateMove(budget, copy, passed, fresh, threat, Move::PASS(J));
    copy.changeTurn();
    if (threatened) {
      rec->qrecord.threatmate.setThreatmate(J, threat);
      result = true;
      if (verbose >= 1) std::cerr << "!  threatmate found after (" << i << ") th move " << m << "\n";
    }
  }
  this->updateCheckmateCount();
  return result;
}

// ------------------------------------------------------- iterative deepening
template <class E>
double AlphaBeta2<E>::elapsedSeconds(const SearchTimer& t) {
  return static_cast<double>(misc::nowMilliseconds() - t.limits().startTime) / 1000.0;
}

template <class E>
void AlphaBeta2<E>::printStatistics(bool scaled) const {
  std::cerr << std::setprecision(4) << "  mpn " << this->mpnAverage.average << " cut " << this->cutAverage.average
            << " alpha " << this->alphaAverage.average << " last " << this->lastAverage.average << " ext "
            << (scaled ? 100 * this->extAverage.average : this->extAverage.average) << (scaled ? "%" : "")
            << " ext_limit " << this->extLimitAverage.average << " mem " << memoryPercentage();
  if (AlphaBeta2Parallel<E>* parallel = this->parallel.get()) {
    int splits;
    {
      std::lock_guard<std::mutex> lock(parallel->jobMutex);
      splits = parallel->splitCount;
    }
    std::cerr << " split " << splits << " cancel " << parallel->cancels() << " abort " << parallel->aborts();
  }
}

template <class E>
Move AlphaBeta2<E>::searchIteratively(int limit, int deepeningStep, int initialLimit, uint64_t nodeLimit,
                                      int64_t standardMs, int64_t maxMs, AlphaBeta2Result* result) {
  this->startSearch();
  this->startMicroseconds = misc::threadMicroseconds();
  this->setTimeLimits(standardMs, maxMs);
  const int verbose = this->table->verbose();
  if (verbose >= 1)
    std::cerr << " time assign/max " << standardMs / 1000.0 << "/" << maxMs / 1000.0 << "\n";
  this->recorder.resetNodeCount();
  if (this->parallel) this->parallel->clearCounters();
  checkmate::DualDfpn& dfpn = *this->checkmateSearcher;
  const SearchDfpnStop dfpnStop(*this, this->recorder, dfpn, &this->answerPass);
  const checkmate::DfpnStop* const outerStop = dfpn.stop();
  dfpn.setStop(&dfpnStop);
  const misc::ScopeExit restoreStop([&] { dfpn.setStop(outerStop); });
  // A table that fills before the search has an answer stores no more, and
  // the search goes on as with no table; once an iteration has ended, a
  // full table ends the search.
  this->table->setQuietWhenFull(true);
  const misc::ScopeExit loud([&] { this->table->setQuietWhenFull(false); });
  Move answer = MOVE_INVALID;
  AlphaBeta2SharedRoot& root = *this->sharedRoot;
  root.rootHistory.clear();
  root.searchBest = {};
  const int pawnCapture = E::captureValue(newPtypeO(WHITE, PAWN));
  // A mate in one is played whatever the budget: the root's first step,
  // before any time check.
  if (const std::optional<Move> mate =
          this->state.turn() == BLACK ? mateInOneAtRoot<BLACK>() : mateInOneAtRoot<WHITE>()) {
    this->recorder.reportFinish(*mate, elapsedSeconds(*this), verbose >= 1);
    if (result) result->fill(*mate, root.lastValue, pawnCapture, this->pv[0]);
    return *mate;
  }
  MoveLogProb best(MOVE_INVALID, 0);
  // The first iteration's limit, at which the answer pass lists the moves.
  const int firstLimit = std::min(initialLimit, limit);
  double lastSeconds = 0, totalSeconds = 0;
  const auto stopRequested = [&] { return this->Tree::stopRequested(); };
  const auto finish = [&](double seconds, bool v) {
    this->updateCheckmateCount();
    this->recorder.reportFinish(best.move, seconds, v);
  };
  // Whether a root search with moves came to its end, and whether an
  // exception cut the search short.
  bool finished = false, cutShort = false;
  // The answer of the last root search that came to its end, with the value
  // and the line that search gave it: the line it reported for the move, or,
  // when it answered without a report (a single move, the table's move, or
  // the move kept from an earlier search when every move loses), the move
  // alone with the value it returned.
  AlphaBeta2SharedRoot::RootLine answered;
  const auto answerOf = [&](Move m, int value) {
    if (!root.searchBest.pv.empty() && root.searchBest.move == m) return root.searchBest;
    AlphaBeta2SharedRoot::RootLine line{m, value, {}};
    if (hasDestination(m) && !m.isSpecial()) line.pv.push_back(m);
    return line;
  };
  // One iteration at `current`, repeated while the line check finds new mates.
  const auto iterate = [&](int current) {
    for (int n = 0; n < 8; ++n) {
      const int value = searchRoot(-PROVEN, PROVEN, best, current);
      root.rootValues.push_back(value);
      root.bestMove = best.move;
      answer = best.move;
      answered = answerOf(best.move, value);
      finished = true;
      this->table->setQuietWhenFull(false);
      if (stopRequested() || n == 7 || !checkPV(limit > 1200 ? 40000 : 10000)) break;
      this->setStable(false);
    }
  };
  // The root's move and value from the quiescence pass of this search, once it ended.
  std::optional<Known> quiescence;
  try {
    try {
      if (this->state.turn() == BLACK)
        recordRepetitionsAtRoot<BLACK>();
      else
        recordRepetitionsAtRoot<WHITE>();
      if (verbose >= 2) {
        MoveVector legal;
        move_generator::listLegalMoves(this->state, legal);
        for (Move m : legal) {
          const SimpleHashRecord* r = this->table->find(this->currentHash().afterMove(m));
          if (r && r->lowerLimit > 9997)
            std::cerr << "prebound value " << record::csa::toText(m) << " " << r->lowerBound << " " << r->upperBound
                      << "\n";
        }
      }
      best = MoveLogProb(MOVE_INVALID, 0);
      const int qvalue = searchRoot(-PROVEN, PROVEN, best, 0);
      quiescence = Known{best.move, qvalue};
      root.rootValues.push_back(qvalue);
      root.bestMove = best.move;
      if (verbose >= 2) std::cerr << "=> quiesce " << record::csa::toText(best.move) << "\n";
      const int first = std::min(initialLimit, limit);
      // A step of 0 or less would repeat the same iteration.
      if (first != limit && !stopRequested() && deepeningStep > 0) {
        for (int current = first;;) {
          if (verbose >= 2)
            std::cerr << "=> iteration " << current << " (" << lastSeconds << ", " << totalSeconds << " sec)"
                      << " mem " << memoryPercentage() << "%\n";
          const uint64_t nodesBefore = this->nodeCount_;
          iterate(current);
          const double elapsed = elapsedSeconds(*this);
          lastSeconds = elapsed - totalSeconds;
          totalSeconds = elapsed;
          this->updateCheckmateCount();
          if (verbose >= 3) {
            std::cerr << "<= " << record::csa::toText(best.move);
            printStatistics(true);
            std::cerr << "\n";
          }
          bool timeStop = false;
          const SearchTimer::Limits l = this->limits();
          if (l.standardLimit != SearchTimerCommon::NO_TIME_LIMIT) {
            const double k = this->stable() ? this->timeFactor() : std::min(this->timeFactor(), 0.5);
            const double remaining = l.standardLimit / 1000.0 - (misc::nowMilliseconds() - l.startTime) / 1000.0;
            if (k * lastSeconds > remaining) {
              timeStop = true;
            } else if (SimpleHashRecord* r = this->table->find(this->currentHash())) {
              r->addNodeCount(this->nodeCount_ - nodesBefore);
            }
          }
          const int64_t own = this->checkmateSearcher->searchNodeCount();
          const uint64_t checkmateNodes = this->parallel ? this->parallel->mainCheckmateNodeCount()
                                          : own > 0      ? static_cast<uint64_t>(own)
                                                         : 0;
          const bool checkmateStop = checkmateNodes > 10000000 && !memoryMeasurable();
          const bool countStop = 4 * this->recorder.nodeCount() > nodeLimit || checkmateStop;
          this->recorder.reportFinish(best.move, totalSeconds, (timeStop || countStop) && verbose >= 1);
          const char* reason = timeStop    ? "time"
                               : countStop ? (checkmateStop ? "checkmate count" : "node count")
                               : stopRequested() ? "other reason"
                                                 : nullptr;
          if (reason) {
            if (verbose >= 1) {
              std::cerr << "iteration stop at " << current << " by " << reason << "\n";
              if (checkmateStop && !timeStop)
                std::cerr << "checkmate cout " << checkmateNodes << " > " << 10000000 << "\n";
            }
            throw IterationStop{};
          }
          this->testStop();
          current += deepeningStep;
          if (current >= limit || stopRequested()) break;
        }
      }
      if (verbose >= 2)
        std::cerr << "=> final iteration " << limit << " (" << lastSeconds << ", " << totalSeconds << " sec)"
                  << " mem " << memoryPercentage() << "%\n";
      for (;;) {
        iterate(limit);
        totalSeconds = elapsedSeconds(*this);
        finish(totalSeconds, verbose >= 1);
        if (hasDestination(answer) && !answer.isSpecial()) break;
        this->testStop();
        if (limit > 1999) break;
        limit += 200;
        if (verbose >= 1) std::cerr << "  extend limit to " << limit << " before resign\n";
      }
    } catch (IterationStop&) {
      throw;
    } catch (...) {
      finish(elapsedSeconds(*this), verbose >= 1);
      throw;
    }
  } catch (IterationStop&) {
    // the deepening stopped between iterations
  } catch (misc::NoMoreTime& e) {
    // The end a search's limits give it (time, nodes, a stop): no news.
    cutShort = true;
    if (verbose >= 1 && !Config::searchFlag()) std::cerr << "std exception " << e.what() << "\n";
  } catch (std::exception& e) {
    cutShort = true;
    if (!Config::searchFlag()) std::cerr << "std exception " << e.what() << "\n";
  } catch (...) {
    cutShort = true;
    std::cerr << "unknown exception\n";
  }
  std::optional<int> cutShortValue;
  // Whether the answer comes from a search cut short before any root search
  // with moves had ended: it met no threat of mate at any depth.
  bool beforeAnyEnded = false;
  if (cutShort) {
    beforeAnyEnded = !finished;
    // The value to beat: that of the last root search that ended, the
    // quiescence pass's before any with moves. The search cut short took
    // the last answer's move first, so the best of the moves it searched
    // to their end is at least as good as that answer at its depth, and is
    // played, unless the rules settle it (a draw, an earlier position) and
    // it does not beat the value to beat. Else the last answer stands.
    // Before any answer the answer pass searches the root's moves (below),
    // and only a stop asked for leaves the best move known without a value.
    const Player turn = this->state.turn();
    const bool beat = finished || quiescence;
    const int toBeat = finished ? answered.value : quiescence ? quiescence->value : 0;
    AlphaBeta2SharedRoot::RootLine cut;
    MoveVector searchedMoves;
    {
      // Workers report under the output lock.
      std::unique_lock<std::mutex> output;
      if (this->parallel) output = std::unique_lock<std::mutex>(this->parallel->outputMutex);
      cut = root.searchBest;
      searchedMoves = root.searchedMoves;
    }
    Move searched = cut.pv.empty() ? MOVE_INVALID : cut.move;
    // Before any root search with moves ended, the best move the cut search
    // searched to its end is played unless it falls below the quiescence
    // pass's value by what a first move may lose (firstMoveThreshold);
    // without one, or below that, the answer pass searches the root's moves
    // (unless a stop was asked for), and the best of them is played unless
    // the cut search searched it deeper (worth no more there than its best)
    // or the cut search's best is worth as much.
    const int threshold =
        firstMoveThreshold(turn, quiescence ? quiescence->value : 0, this->eval.progressStage());
    const bool holds = searched != MOVE_INVALID && (!quiescence || betterThan(turn, cut.value, threshold));
    // A root in check that a checkmate search proves mated: the loss, before
    // any value of a move.
    const bool mated =
        !finished && !this->stopAsked() && (turn == BLACK ? matedAtRoot<BLACK>() : matedAtRoot<WHITE>());
    if (mated) {
      AlphaBeta2SharedRoot::RootLine lost{MOVE_INVALID, winFor(alt(turn), CHECKMATE), {}, false};
      if (SimpleHashRecord* r = this->table->find(this->currentHash()))
        r->setAbsoluteValue(MOVE_INVALID, lost.value, SimpleHashRecord::FINAL_LIMIT);
      root.rootHistory.clear();
      root.bestMove = MOVE_INVALID;
      root.lastValue = lost.value;
      cut = lost;
      searched = MOVE_INVALID;
      answered = lost;
      finished = true;
    } else if (!finished && !this->stopAsked() && !holds) {
      // The move an earlier search chose: the root record's (an earlier
      // line's), else the quiescence pass's, when the cut search has not
      // searched it to its end.
      const SimpleHashRecord* record = this->table->find(this->currentHash());
      const auto legal = [&](Move m) {
        return hasDestination(m) && !m.isSpecial() && m.player() == turn && move_generator::isLegalMove(this->state, m);
      };
      Move prior = record ? record->bestMove().move : MOVE_INVALID;
      if (!legal(prior)) prior = quiescence && legal(quiescence->move) ? quiescence->move : MOVE_INVALID;
      if (!quiescence || searchedMoves.isMember(prior)) prior = MOVE_INVALID;
      const std::optional<AlphaBeta2SharedRoot::RootLine> pass =
          turn == BLACK ? searchAnswerPass<BLACK>(prior, threshold, firstLimit)
                        : searchAnswerPass<WHITE>(prior, threshold, firstLimit);
      if (pass && (searched == MOVE_INVALID || (pass->move != searched && !searchedMoves.isMember(pass->move) &&
                                                betterThan(turn, pass->value, cut.value)))) {
        cut = *pass;
        searched = pass->move;
      }
    }
    const auto settles = [&](Move m) {
      return turn == BLACK ? settledValue<BLACK>(m).has_value() : settledValue<WHITE>(m).has_value();
    };
    if (searched != MOVE_INVALID && (!beat || !settles(searched) || betterThan(turn, cut.value, toBeat))) {
      if (verbose >= 2 && finished && searched != answered.move)
        std::cerr << "! use better move than the last best move\n";
      answered = cut;
      finished = true;
    }
    if (finished) {
      // A move the rules settle, only when it beats the answer and is worth
      // at least the value to beat (which it may have given).
      const std::optional<Known> settled = turn == BLACK ? bestSettled<BLACK>() : bestSettled<WHITE>();
      if (settled && settled->move != answered.move && betterThan(turn, settled->value, answered.value) &&
          (!beat || !betterThan(turn, toBeat, settled->value)))
        answered = answerOf(settled->move, settled->value);
      answer = answered.move;
    } else {
      const std::optional<Known> known = this->state.turn() == BLACK ? answerKnown<BLACK>(best.move, quiescence)
                                                                     : answerKnown<WHITE>(best.move, quiescence);
      answer = known ? known->move : MOVE_INVALID;
      if (known) cutShortValue = known->value;
    }
  }
  if (verbose >= 2) {
    std::cerr << "<= " << record::csa::toText(answer);
    printStatistics(false);
    std::cerr << "\n";
  }
  if (finished && beforeAnyEnded) {
    const int held = this->state.turn() == BLACK ? heldThreatValue<BLACK>(answered.move, answered.value)
                                                 : heldThreatValue<WHITE>(answered.move, answered.value);
    if (held != answered.value) {
      if (verbose >= 2)
        std::cerr << "! no threat of mate after " << record::csa::toText(answered.move) << ": "
                  << pawnHundredths(held, pawnCapture) << "\n";
      answered.value = held;
      answered.shown = false;
    }
  }
  if (!finished && cutShortValue && hasDestination(answer) && !answer.isSpecial()) {
    answered = AlphaBeta2SharedRoot::RootLine{answer, *cutShortValue, {}, false};
    answered.pv.push_back(answer);
    finished = true;
  }
  // The answer with its value and line is one the search reports: a move
  // answered without a report of its own (the table's, the position's one
  // move, a changed value) is reported now.
  if (finished && hasDestination(answered.move) && !answered.move.isSpecial() && !answered.shown)
    showAnswer(answered);
  if (result && finished) {
    result->fill(answered.move, answered.value, pawnCapture, answered.pv);
  } else if (result && cutShortValue) {
    result->fill(answer, *cutShortValue, pawnCapture, PvVector());
  } else if (result && answer == MOVE_INVALID) {
    // Cut short where the side to move has no legal move: it has lost.
    result->fill(MOVE_INVALID, this->state.turn() == BLACK ? -CHECKMATE : CHECKMATE, pawnCapture, PvVector());
  }
  return answer;
}

template class AlphaBeta2Tree<eval::ProgressEval>;
template class AlphaBeta2<eval::ProgressEval>;
template class AlphaBeta2Tree<eval::ml::OpenMidEndingEval>;
template class AlphaBeta2<eval::ml::OpenMidEndingEval>;

}  // namespace kiv::search
