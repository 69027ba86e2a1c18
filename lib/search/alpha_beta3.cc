/*
 * Finds a move for a shogi position by iteratively deepened alpha-beta search with null windows
 * and a quiescence search at the horizon. searchIteratively calls searchRoot with growing limits;
 * makeMove fills the next record of the shared nodes array, afterMove adjusts depth and window
 * with the move on the board, and searchNode draws moves from nextMove and recurses. Results
 * return through the child record's value and pv. Scores stay in Black's view, so a child swaps
 * the window's ends instead of negating them. Records, table, killers and replies are
 * process-wide, hence the mutex. NoMoreTime ends a search without restoring ply.
 */
#include "search/alpha_beta3.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <utility>

#include "checkmate/one_move_mate.h"
#include "container/table_full.h"
#include "core/csa_text.h"
#include "core/piece_value_table.h"
#include "core/tables.h"
#include "eval/see.h"
#include "misc/spin_lock.h"
#include "move_generator/capture.h"
#include "move_generator/drop.h"
#include "move_generator/evasion.h"
#include "move_generator/legal_moves.h"
#include "move_generator/move_action.h"
#include "move_generator/piece_moves.h"
#include "move_generator/push_move.h"
#include "move_generator/quiet_promotions.h"
#include "rating/feature_set.h"
#include "rating/rating_context.h"
#include "rating/standard_feature_set.h"
#include "search/capture_order.h"
#include "search/killer_moves.h"
#include "search/quiescence_generator.h"
#include "search/quiescence_learned.h"
#include "state/simple_state.h"

namespace kiv::search {

using eval::ml::OpenMidEndingEval;
using move_generator::CaptureOnSquare;
using move_generator::Evasion;
using Table = AlphaBeta3Table;

namespace {

// WIN outranks MATE, so a caller can tell an illegal move from a lost position. ROOT_BOUND is one
// less than MATE, so even a mate score falls outside the full window. Being mated in quiescence
// costs only QUIESCENCE_MATED, so it weighs less than being mated in the main search.
constexpr int WIN = 200000000;          // the previous mover left its king capturable
constexpr int MATE = 199999998;         // the side to move mates (in one) or is mated at the root
constexpr int ROOT_BOUND = 199999997;   // the full window
constexpr int QUIESCENCE_MATED = 100000000;

// These four helpers turn Black-view scores to the side P. For example, winFor<WHITE>(-MATE) is
// +199999998, a loss for White, and better<WHITE>(10, 11) is true.
template <Player P>
constexpr int sign() {
  return P == BLACK ? 1 : -1;
}
// The comparison is strict: equal scores are neither better nor worse, so a value equal to beta
// does not cut.
template <Player P>
constexpr bool better(int a, int b) {
  return P == BLACK ? a > b : a < b;
}
template <Player P>
constexpr bool worse(int a, int b) {
  return better<P>(b, a);
}
template <Player P>
constexpr int winFor(int v) {
  return P == BLACK ? v : -v;
}

// Pawns are missing because the generators below add pawn captures in a step of their own, after
// the quiet promotions. Order matters: generateWinningCaptures stops at the first kind that yields
// a winning capture.
constexpr Ptype TARGET_KINDS[] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE};
// Order matters here too: the quiescence loops return at the first kind whose capture cannot reach
// alpha, which gives up the kinds behind it as well.
constexpr Ptype QUIESCENCE_KINDS[] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};

// The result is a gain in the mover's view, so it must be multiplied by sign<P>() before it is
// added to a score.
int see(const state::NumEffectState& state, Move m) {
  return eval::StaticExchange::see(state, m, PieceMask(), PieceMask());
}

// The captures (all variants) of every piece of O of the kind on the board, by piece number.
template <Player P>
void capturesOfKind(const state::NumEffectState& state, Ptype kind, MoveVector& out) {
  constexpr Player O = alt(P);
  PushBounded push(out);
  // The number range of a kind covers both players' pieces and those in hand, so the owner test is
  // what selects the targets.
  for (int num = ptypeTable.begin(kind); num < ptypeTable.end(kind); ++num) {
    const Piece p = state.pieceOf(num);
    if (p.isOnBoardByOwner<O>()) CaptureOnSquare<P>::generateAllVariants(state, p.square(), push);
  }
}

// One search at a time in the process.
std::mutex searchMutex;

}  // namespace

// ---------------------------------------------------------------- table
AlphaBeta3Table::AlphaBeta3Table(unsigned bucketBits)
    : cells((size_t(1) << bucketBits) * WAYS), mask((uint32_t(1) << bucketBits) - 1) {}

// A miss returns a default Entry, so callers test bestMove.isNormal() before they play the move.
AlphaBeta3Table::Entry AlphaBeta3Table::find(const hash::HashKey& key) {
  const Slot* b = bucket(key);
  for (unsigned i = 0; i < WAYS; ++i)
    if (b[i].used && b[i].key == key) {
      ++hits;
      return b[i].entry;
    }
  ++misses;
  return Entry{};
}

// The whole bucket is scanned for the key before a slot is chosen, so a key never occupies two
// slots. An equal key is overwritten even if its old limit was higher. Otherwise the first empty
// slot is taken, and in a full bucket the entry with the smallest limit goes: among 800, 400 and
// 600 it is the 400.
void AlphaBeta3Table::store(const hash::HashKey& key, const Entry& entry) {
  Slot* b = bucket(key);
  Slot* victim = nullptr;
  for (unsigned i = 0; i < WAYS; ++i) {
    if (b[i].used && b[i].key == key) {
      b[i].entry = entry;
      return;
    }
    if (!b[i].used) {
      if (!victim || victim->used) victim = &b[i];
    } else if (!victim || (victim->used && b[i].entry.limit < victim->entry.limit)) {
      victim = &b[i];
    }
  }
  // Only filling an empty slot raises the count; replacing a victim leaves it unchanged.
  if (!victim->used) ++used;
  victim->key = key;
  victim->entry = entry;
  victim->used = true;
}

void AlphaBeta3Table::clear() {
  // The fill is skipped when nothing was stored, which spares a pass over the whole table.
  if (used) std::fill(cells.begin(), cells.end(), Slot{});
  used = 0;
  hits = misses = 0;
}

// ---------------------------------------------------------------- process-wide data
struct AlphaBeta3::Shared {
  // One record per ply, reused by every node searched at that ply. A child's record is overwritten
  // by its next sibling, so its value and pv must be read before another move is made.
  std::unique_ptr<Node[]> nodes{new Node[MAX_PLY]};
  AlphaBeta3Table table;
  // Neither resetStatistics nor searchIteratively clears the killers, so a slot can hold moves of
  // an earlier search; nextMove checks them before use.
  DepthKillerTable killers;
  ReplyMoveTable replies;
  RunningAverage movesPerNode, movesPerCut, bestMoveIndex;
  int maxPly = 0;
  int plyCounts[MAX_PLY] = {};
  int nodeTotal = 0;
  unsigned testTimeCalls = 0;
  // Work lists of the move supply, filled and read before any child is searched.
  MoveVector work;
  rating::RatingContext ratingContext;
  rating::RatedMoves rated;

  void resetStatistics() {
    movesPerNode = movesPerCut = bestMoveIndex = RunningAverage();
    maxPly = 0;
    std::fill(std::begin(plyCounts), std::end(plyCounts), 0);
    nodeTotal = 0;
    testTimeCalls = 0;
  }
};

namespace {
// Built by the first searcher and never destroyed (no destructor runs at
// exit), as a search may still run while the process ends; only
// releaseShared frees it.
AlphaBeta3::Shared* sharedData = nullptr;
// Requires that a searcher was constructed since the last releaseShared, because the pointer is
// used without a check.
AlphaBeta3::Shared& shared() { return *sharedData; }
AlphaBeta3::Shared* newShared() { return new AlphaBeta3::Shared(); }
}  // namespace

AlphaBeta3::Node* AlphaBeta3::nodes = nullptr;
AlphaBeta3::Shared* (*AlphaBeta3::allocator)() = newShared;

// Resetting nodes makes the next constructor build the data anew. No searcher may be in use at
// this point, as all of them work on these records.
void AlphaBeta3::releaseShared() {
  nodes = nullptr;
  delete std::exchange(sharedData, nullptr);
}

AlphaBeta3Table& AlphaBeta3::transpositionTable() { return shared().table; }
int AlphaBeta3::deepestPly() { return sharedData ? shared().maxPly : 0; }

AlphaBeta3::Node::Node() : eval(state::NumEffectState(state::SimpleState(state::HIRATE))) {}

// ---------------------------------------------------------------- object
AlphaBeta3::AlphaBeta3(const state::NumEffectState& s, checkmate::DualDfpn&, SimpleHashTable* t, CountRecorder& r)
    : state(s), recorder(r), table(t) {
  if (!nodes) {
    rating::StandardFeatureSet::instance();
    // The allocator runs before anything is assigned, so if it throws, nodes stays null and the
    // next constructor tries again.
    Shared* const built = allocator();
    delete std::exchange(sharedData, built);
    nodes = sharedData->nodes.get();
  }
}

AlphaBeta3::~AlphaBeta3() = default;

// Returns the static evaluation of the current record and polls the limits on the way, so eval
// must already be updated for the position. A stop request is seen at every call; clock and node
// count are read every 4096 calls. The node test adds earlierNodes because the recorder counts
// just the current iteration.
int AlphaBeta3::testTime() {
  Shared& sh = shared();
  if (stopping()) throw misc::NoMoreTime();
  const unsigned calls = ++sh.testTimeCalls;
  if ((calls & 0xfff) == 0) {
    const Limits l = limits();
    const int64_t elapsed = now() - l.startTime;
    // Less than 0.3 seconds of the standard time left, seen every 262144th call.
    if ((calls & 0x3ffff) == 0 && l.standardLimit / 1000.0 - elapsed / 1000.0 < 0.3) throw misc::NoMoreTime();
    // The hard limit, seen every 4096th: a slow machine still ends in time.
    if (l.hardLimit != SearchTimerCommon::NO_TIME_LIMIT && elapsed >= l.hardLimit) throw misc::NoMoreTime();
    if (earlierNodes + recorder.allNodeCount() > l.nodeLimit) throw misc::NoMoreTime();
  }
  return nodes[ply].eval.value();
}

void AlphaBeta3::countNode() {
  Shared& sh = shared();
  sh.maxPly = std::max(sh.maxPly, ply);
  ++sh.plyCounts[ply];
  ++sh.nodeTotal;
}

// Joins m to the line in the child's record, so it must run directly after the move was searched,
// before a sibling reuses that record.
void AlphaBeta3::setPV(Move m) { PvVector::set(nodes[ply].pv, m, nodes[ply + 1].pv); }

// Tests the moved piece alone, from its destination square and with its type after the move, so a
// check discovered by moving away is not reported.
bool AlphaBeta3::givesDirectCheck(const state::NumEffectState& state, Move move) {
  const Position king = state.kingSquare(alt(move.player()));
  return quiescence::attacksSquare(state, move.ptypeO(), move.to(), king);
}

// ---------------------------------------------------------------- deepening
Move AlphaBeta3::searchIteratively(int limit, int64_t standardMs, int64_t maxMs, uint64_t nodeLimit,
                                   AlphaBeta2Result* report) {
  std::lock_guard<std::mutex> one(searchMutex);
  startSearch();
  setTimeLimits(standardMs, maxMs);
  Shared& sh = shared();
  sh.resetStatistics();
  sh.replies.clear();
  sh.table.clear();
  // The root position is gone once an iteration is cut short.
  MoveVector legal;
  move_generator::listLegalMoves(state, legal);
  const hash::HashKey rootKey(state);
  recorder.resetNodeCount();
  earlierNodes = 0;
  latestBest = MOVE_INVALID;

  const auto secondsSinceStart = [this] { return (now() - limits().startTime) / 1000.0; };
  Move result = MOVE_INVALID;
  bool started = false, completed = false;
  uint64_t searched = 0;
  double previousStart = 0.0;
  const int verbose = table ? table->verbose() : 0;
  // Each move costs 100, so 100 is one ply of depth. At limit 0 the children start at -100 and,
  // unless extended, go straight to quiescence. A negative limit runs no iteration and returns
  // MOVE_INVALID.
  for (int current = 0; current <= limit; current += 100) {
    const double iterationStart = secondsSinceStart();
    if (verbose >= 2)
      std::cerr << current << " sec " << iterationStart - previousStart << " " << iterationStart << " mpn "
                << sh.movesPerNode.average << " " << sh.movesPerCut.average << " " << sh.bestMoveIndex.average
                << "\n";
    previousStart = iterationStart;
    started = true;
    // Each iteration starts the recorder's counts again.
    earlierNodes += recorder.allNodeCount();
    try {
      // If this throws, result keeps the move of the last finished iteration.
      result = searchRoot(current);
    } catch (const misc::NoMoreTime&) {
      if (verbose >= 2) std::cerr << "timeover\n";
      break;
    }
    completed = true;
    if (report)
      report->fill(result, nodes[0].value, OpenMidEndingEval::captureValue(newPtypeO(WHITE, PAWN)), nodes[0].pv);
    searched += recorder.nodeCount();
    // Stops once a quarter of the node budget is spent, since the next iteration is likely to need
    // more than the rest. With a nodeLimit of 1000000, the loop ends after more than 250000 nodes.
    if (4 * searched > nodeLimit) {
      if (verbose >= 2) std::cerr << "node count stop\n";
      break;
    }
    const Limits l = limits();
    if (l.standardLimit != SearchTimerCommon::NO_TIME_LIMIT) {
      const double remainingSeconds = l.standardLimit / 1000.0 - (now() - l.startTime) / 1000.0;
      // The estimate uses the time at which the finished iteration began, not its duration. With a
      // factor of 5 and an iteration begun at 3 seconds, more than 15 seconds used up by the
      // requirement ends the loop unless that much time remains.
      if (timeFactor() * iterationStart > remainingSeconds) {
        if (verbose >= 2) std::cerr << "expected timeover\n";
        break;
      }
    }
  }
  // Cut short before any iteration ended: the best move known so far.
  if (started && !completed) {
    const SimpleHashRecord* record = table ? table->find(rootKey) : nullptr;
    // The candidates are checked against the legal moves listed before the search, because state
    // no longer holds the root position here.
    result = firstLegalMove(legal, {latestBest, record ? record->bestMove().move : MOVE_INVALID}, nodes[0].moves);
  }
  if (verbose < 2) return result;

  const double total = secondsSinceStart();
  std::cerr << "finish" << " sec " << total - previousStart << " " << total << " mpn " << sh.movesPerNode.average
            << " " << sh.movesPerCut.average << " " << sh.bestMoveIndex.average << "\n";
  std::cerr << "table " << sh.table.size() << " " << sh.table.hits << " " << sh.table.misses << "\n";
  recorder.reportFinish(result, total, true);
  // The plies are printed in four columns. With maxPly 8, q is 2 and the first row shows plies 0,
  // 2, 4 and 6. p is at most 4 * q, so it never exceeds maxPly.
  const int q = sh.maxPly / 4;
  for (int d = 0; d <= q; ++d) {
    for (int column = 0; column < 4; ++column) {
      const int p = d + column * q;
      const double share = sh.nodeTotal ? 100.0 * sh.plyCounts[p] / sh.nodeTotal : 0.0;
      char buf[40];
      std::snprintf(buf, sizeof buf, "   depth %2d %5.2f%%", p, share);
      std::cerr << buf;
    }
    std::cerr << "\n";
  }
  return result;
}

Move AlphaBeta3::searchRoot(int limit, int firstPly) {
  Shared& sh = shared();
  const Player turn = state.turn();
  // Leaves room for at least one child record behind the root. Setting ply here also repairs the
  // value left over from a search that ended by an exception.
  ply = std::clamp(firstPly, 0, MAX_PLY - 2);
  Node& root = nodes[ply];
  root.move = Move::PASS(alt(turn));
  root.key = hash::HashKey(state);
  root.limit = limit;
  root.extension = 0;
  root.pvsMark = 0;
  root.inCheck = state.inCheck(turn);
  root.eval = OpenMidEndingEval(state);
  // The root loop never raises this, so afterMove computes a reduction of 0 for every root move.
  root.movesTried = 0;
  root.pv.clear();
  root.moves.clear();
  recorder.resetNodeCount();
  sh.ratingContext.make(state);
  sh.rated.clear();
  rating::StandardFeatureSet::instance().generateRatedMoves(state, sh.ratingContext, 2000, sh.rated, true);
  for (const rating::RatedMove& r : sh.rated) pushBounded(root.moves, r.move);
  return turn == BLACK ? searchRoot<BLACK>(limit) : searchRoot<WHITE>(limit);
}

template <Player P>
Move AlphaBeta3::searchRoot(int limit) {
  Shared& sh = shared();
  Node& root = nodes[ply];
  Move best = MOVE_INVALID;
  int bestValue = winFor<P>(-MATE);
  root.alpha = winFor<P>(-ROOT_BOUND);
  root.beta = winFor<P>(ROOT_BOUND);
  const Table::Entry entry = sh.table.find(root.key);
  if (entry.bestMove.isNormal()) {
    // The best move of the previous iteration goes to the front, so it is searched with the open
    // window and sets alpha for the others. A move missing from the rated list is ignored.
    Move* first = root.moves.begin();
    Move* found = std::find(first, root.moves.end(), entry.bestMove);
    if (found != root.moves.end()) std::swap(*first, *found);
  }
  const int verbose = table ? table->verbose() : 0;
  for (size_t i = 0; i < root.moves.size(); ++i) {
    const Move m = root.moves[i];
    if (best.isNormal()) {
      // From here on children get the mark +1, which makes afterMove try them with a null window
      // first.
      root.pvsMark = -1;
      const Ptype t = m.ptype();
      // Once a move has been accepted, unpromoted moves of pawn, bishop and rook are skipped where
      // promotion was possible. Before that they are still tried, so they can serve as the first
      // legal move.
      if (!m.isDrop() && !m.isPromotion() && (t == PAWN || t == BISHOP || t == ROOK) &&
          (m.from().canPromote(P) || m.to().canPromote(P)))
        continue;
    }
    const int v = makeMove<P>(m, 100);
    // The first legal move is played even when it allows a mate (its value
    // is then the initial one); a move that leaves the king capturable is not.
    const bool first = !best.isNormal() && v != winFor<P>(-WIN);
    if (!better<P>(v, bestValue) && !first) continue;
    PvVector::set(root.pv, m, nodes[ply + 1].pv);
    if (limit != 0 && verbose != 0) {
      std::cerr << "  " << record::csa::toText(m) << " " << std::setw(6) << v << " " << std::setw(3)
                << root.pv.size() << "  ";
      for (size_t k = 1; k < root.pv.size(); ++k) std::cerr << record::csa::toText(root.pv[k]);
      std::cerr << std::endl;
    }
    // latestBest is updated at once, so a first iteration that is cut short still leaves a move to
    // play.
    best = latestBest = m;
    // One step beyond v, so later moves must score strictly better. For Black a value of 10 gives
    // alpha 11.
    root.alpha = v + sign<P>();
    if (table) {
      SimpleHashRecord* r = nullptr;
      try {
        r = table->findOrAllocate(root.key, limit);
      } catch (const container::TableFull&) {
        // The root's record is only for the callers to read.
      }
      if (r) r->setLowerBound(P, limit, MoveLogProb(m, 100), v);
    }
    bestValue = v;
  }
  root.value = bestValue;
  // The next iteration finds its first move through this entry.
  sh.table.store(root.key, {best, bestValue, limit, Table::BOUND_EXACT});
  return best;
}

// ---------------------------------------------------------------- node search
template <Player P, class F>
void AlphaBeta3::makeOn(Move m, F& f) {
  // A pass has no move to execute on the board, so the turn is switched by hand and switched back
  // after f returns.
  if (m.isPass()) {
    state.changeTurn();
    f(Position());
    state.changeTurn();
    return;
  }
  state.callWithMove<P>(m, f);
}

// Plays m at the current record and returns the child's score in Black's view. cost is taken off
// the limit before any extension. The early return leaves the child record untouched, so its pv is
// stale; this does no harm because -WIN is never accepted as an improvement.
template <Player P>
int AlphaBeta3::makeMove(Move m, int cost) {
  // A pawn drop that mates is no move: it loses as leaving the king capturable does.
  if (move_generator::isPawnDropCheckmate<P>(state, m)) return winFor<P>(-WIN);
  const Node& parent = nodes[ply];
  Node& child = nodes[ply + 1];
  ++ply;
  child.move = m;
  child.key = parent.key.afterMove(m);
  child.limit = parent.limit - cost;
  // With Black to move and a window from 11 to 500, White's child gets alpha 500 and beta 11. A
  // White reply worth 10 is then better than beta for White and refutes the move.
  child.alpha = parent.beta;
  child.beta = parent.alpha;
  // 0 marks a node searched with an open window. -1 and +1 alternate below it, and +1 asks
  // afterMove for the null-window trial.
  child.pvsMark = -parent.pvsMark;
  // Copied as a starting point; afterMove updates it incrementally once the move is on the board.
  child.eval = parent.eval;
  child.pv.clear();
  child.extension = 0;
  auto f = [this](Position) { afterMove<P>(); };
  makeOn<P>(m, f);
  --ply;
  return child.value;
}

// Runs with the move made: P has moved and Q = alt(P) is to play. It rejects illegal moves, sets
// the depth and decides how often searchNode runs.
template <Player P>
void AlphaBeta3::afterMove() {
  constexpr Player Q = alt(P);
  Node& child = nodes[ply];
  const Node& parent = nodes[ply - 1];
  // The generators may supply moves that expose their own king. This test must come before the
  // update and the search, so that such a move scores below every legal one.
  if (state.inCheck(P)) {
    child.value = winFor<P>(-WIN);
    return;
  }
  child.inCheck = state.inCheck(Q);
  child.eval.update(state, child.move);
  const bool pass = child.move.isPass();
  if (child.inCheck) {
    // A check pays back the 100 that the move cost, so the child keeps the parent's limit.
    child.limit += 100;
    child.extension += 100;
  } else if (ply >= 2 && !pass && child.move.to() == parent.move.to()) {
    // Recaptures on the square just moved to are extended in part: from a parent limit of 600 the
    // child gets 550 or 525 instead of 500.
    const int e = child.alpha != child.beta || parent.move.isCapture() ? 50 : 25;
    child.limit += e;
    child.extension += e;
  }
  if (pass) {
    // A pass is searched more shallowly: a child limit of 600 becomes 400, while 400 becomes 300.
    // Storing the negative r as extension also keeps the late-move reduction below from applying
    // on top.
    const int r = child.limit > 499 ? -200 : -100;
    child.limit += r;
    child.extension = r;
  }

  // searchNode raises alpha and changes pvsMark in the record, so each further search of this
  // child must start from the saved values.
  const int savedLimit = child.limit, savedAlpha = child.alpha, savedMark = child.pvsMark;
  bool narrowed = false;
  if (child.pvsMark == 1 && child.alpha != child.beta) {
    // child.beta is the parent's alpha, so the trial only asks whether the move beats what the
    // parent already has.
    child.alpha = child.beta;
    narrowed = true;
  }
  if (child.alpha == child.beta) {
    int reduction = 0;
    if (child.extension == 0 && !child.move.isCapture() && !child.move.isPromotion() && !child.inCheck &&
        !parent.inCheck && (!narrowed || child.limit > 299)) {
      // Late moves lose depth in steps of four moves tried. With movesTried 13, 13 / 4 is 3,
      // giving 225 in a null-window node and 150 in a narrowed trial; the cap is 400.
      reduction = std::min(400, (narrowed ? 50 : 75) * (parent.movesTried / 4));
      child.limit -= reduction;
      if (narrowed && child.limit < 200) child.limit = 200;
    }
    searchNode<Q>();
    // Q found a reply that holds the move below the parent's alpha, so the reduced result is
    // accepted. Otherwise the move looks good and needs a deeper look.
    if (better<Q>(child.value, child.beta)) return;
    child.limit = savedLimit;
    child.alpha = savedAlpha;
    child.pvsMark = savedMark;
    if (!narrowed) {
      if (reduction > 0) {
        // The second try takes back half the reduction: from 600 with 225 off it runs at 600 - 112
        // = 488. When the reduction is below 100 and the new limit below 400, the first result
        // stands.
        child.limit = savedLimit - reduction / 2;
        if (reduction >= 100 || child.limit >= 400) searchNode<Q>();
      }
      return;
    }
    // The null-window trial showed an improvement, so the move is searched again with the open
    // window as a principal-variation node.
    child.pvsMark = 0;
  }
  // An open window: internal deepening when the table has no move.
  if (child.limit > 399 && !shared().table.find(child.key).bestMove.isNormal()) {
    // For a saved limit of 800 this runs 200, 400 and 600 before the full search. Only passes
    // above 399 store a table move; the pass at 200 helps through killers and replies. A limit of
    // 500 runs the 200 pass alone.
    for (int l = 200; l == 200 || l + 100 < savedLimit; l += 200) {
      child.limit = l;
      searchNode<Q>();
      child.alpha = savedAlpha;
      child.pvsMark = 0;
    }
    child.limit = savedLimit;
  }
  searchNode<Q>();
}

// Searches the position for the side to move P and leaves the score in node.value. Limit, window,
// key, eval and inCheck must have been set by makeMove and afterMove.
template <Player P>
void AlphaBeta3::searchNode() {
  Shared& sh = shared();
  Node& node = nodes[ply];
  countNode();
  recorder.addNodeCount();
  // The last record has no room for children.
  if (ply >= MAX_PLY - 1) {
    // nodes[ply + 1] would lie past the array, so the static evaluation stands in for a search.
    node.value = testTime();
    return;
  }
  if (node.limit < 0) {
    quiescence<P>();
    return;
  }
  // Without a legal move the game is lost; a pass must not hide it.
  if (!node.inCheck && !move_generator::hasLegalMove<P>(state)) {
    // The loss shrinks with ply, so a later mate is preferred by the losing side: at ply 3 Black
    // gets -199999992.
    node.value = winFor<P>(-MATE + 2 * ply);
    return;
  }
  // The same threshold guards the store at the end, so shallow nodes neither read nor write the
  // table.
  const Table::Entry entry = node.limit > 399 ? sh.table.find(node.key) : Table::Entry{};
  // Stored scores end the search only in a null window and only from at least this depth. A score
  // beyond alpha must be exact or a lower bound, one short of it exact or an upper bound, both in
  // P's view.
  if (node.alpha == node.beta && entry.limit >= node.limit) {
    const bool high = entry.bound == Table::BOUND_EXACT || entry.bound == Table::BOUND_FAIL_HIGH;
    const bool low = entry.bound == Table::BOUND_EXACT || entry.bound == Table::BOUND_FAIL_LOW;
    if ((better<P>(entry.value, node.alpha) && high) || (worse<P>(entry.value, node.alpha) && low)) {
      node.value = entry.value;
      return;
    }
  }
  const bool pvNode = node.alpha != node.beta;
  node.phase = 0;
  node.movesTried = 0;
  int best = winFor<P>(-MATE + 2 * ply);
  // Being mated here is the worst outcome, so alpha never needs to lie below it; the new alpha is
  // exactly one step above best. If even that is beyond beta, no move can change the result.
  if (better<P>(best, node.alpha)) {
    node.alpha = winFor<P>(-ROOT_BOUND + 2 * ply);
    if (better<P>(best, node.beta)) {
      node.value = best;
      return;
    }
  }
  // Kept because alpha rises during the loop, while the stored bound type depends on where the
  // window began.
  const int alpha0 = node.alpha;
  Move bestMove = entry.bestMove;
  int alphaRaisedAt = 0;
  bool cut = false;
  // Raises best (and alpha); true at a cut-off.
  const auto improve = [&](Move m, int v, int at) {
    if (!better<P>(v, node.alpha)) return false;
    if (pvNode) setPV(m);
    node.alpha = v + sign<P>();
    alphaRaisedAt = at;
    return better<P>(v, node.beta);
  };
  if (bestMove.isNormal()) {
    // The table move is tried before any list is generated, so a cut here saves the generation
    // work.
    const int v = makeMove<P>(bestMove, 100);
    if (better<P>(v, best)) {
      cut = improve(bestMove, v, 1);
      best = v;
    }
    if (!cut) node.movesTried = 1;
  }
  if (!cut) {
    if (!node.inCheck && checkmate::OneMoveMate::hasMate<P>(state)) {
      node.value = winFor<P>(MATE);
      return;
    }
    const Node& parent = nodes[ply - 1];
    for (Move m = nextMove<P>(); m != MOVE_INVALID && m != MOVE_DECLARE_WIN; m = nextMove<P>(), ++node.movesTried) {
      // The first move keeps the node's own mark. From the second on children get +1, and nonzero
      // marks also enable the pruning below.
      if (node.movesTried == 1) node.pvsMark = -1;
      // Skips the table move when a list supplies it again, and also repeats of a newer best move.
      // The loop step still counts it in movesTried.
      if (m == bestMove) continue;
      if (!node.inCheck && node.pvsMark != 0) {
        // The capture value already carries the sign of the captured side, so only the fixed
        // margins need sign<P>().
        const int cap = m.isCapture() ? OpenMidEndingEval::captureValue(m.capturePtypeO()) : 0;
        bool candidate = false;
        if (node.limit <= 99 && node.phase > 2) {
          // Prunes a move whose optimistic estimate stays below best. For Black with an evaluation
          // of 1000 and a quiet move, the estimate is 3048, so with best at 3100 the move is
          // dropped. Phase numbers above 2 exclude evasions and the pass.
          candidate = worse<P>(testTime() + sign<P>() * 2048 + cap, best);
        } else if (node.limit >= 100 && node.limit <= 199 && node.phase > 5) {
          const int e = testTime() + sign<P>() * 4096;
          candidate = (m.isCapture() && worse<P>(e + cap, best)) || worse<P>(e + sign<P>() * see(state, m), best);
        }
        // A direct check answering the opponent's escape from check is searched in spite of a poor
        // estimate.
        if (candidate && !(parent.inCheck && givesDirectCheck(state, m))) continue;
      }
      const int v = makeMove<P>(m, 100);
      if (better<P>(v, best)) {
        bestMove = m;
        cut = improve(m, v, node.movesTried + 1);
        best = v;
        if (cut) break;
      }
    }
    if (!cut) {
      sh.movesPerNode.add(node.movesTried);
      if (alphaRaisedAt != 0) sh.bestMoveIndex.add(alphaRaisedAt);
    }
  }
  // The break skips the loop's increment, so the cutting move is added here; a cut by the table
  // move counts as 1.
  if (cut) sh.movesPerCut.add(node.movesTried + 1);
  // Moves are remembered only if they raised alpha and the supply had reached phase 6 or 7;
  // earlier phases would have supplied them anyway. Recaptures are kept out of the replies, since
  // phase 3 covers that square.
  if (alphaRaisedAt != 0 && node.phase > 5) {
    if (!bestMove.isPass() && bestMove.to() != node.move.to()) sh.replies.slot(node.move).remember(bestMove);
    sh.killers[ply].remember(bestMove);
  }
  if (node.limit > 399) {
    const int bound = worse<P>(best, alpha0)         ? Table::BOUND_FAIL_LOW
                      : !worse<P>(best, node.beta) ? Table::BOUND_FAIL_HIGH
                                                   : Table::BOUND_EXACT;
    sh.table.store(node.key, {bestMove, best, node.limit, bound});
  }
  node.value = best;
}

// ---------------------------------------------------------------- move supply
template <Player P>
Move AlphaBeta3::nextMove() {
  // node.phase is where the next call resumes: 1 evasions, 2 pass, 3 one recapture, 4 winning
  // captures, 5 replies and killers, 6 captures and promotions, 7 the rest. searchNode's pruning
  // compares these numbers, so renumbering affects it. The set-up steps above 100 are never stored
  // in phase. Phases may repeat a move.
  Node& node = nodes[ply];
  const auto handOut = [&node]() -> Move {
    return node.cursor < node.moves.size() ? node.moves[node.cursor++] : MOVE_INVALID;
  };
  // The phases fall through to the next one's set-up when exhausted.
  enum { PASS_DECISION = 100, SETUP3, SETUP4, SETUP5, SETUP6, SETUP7 };
  int step = node.phase;
  for (;;) {
    switch (step) {
      case 0: {
        node.cursor = 0;
        node.moves.clear();
        if (!node.inCheck) {
          node.phase = 2;
          node.cursor = 1;
          step = PASS_DECISION;
          break;
        }
        PushBounded push(node.moves);
        Evasion<P>::generate(state, state.template kingPiece<P>(), push);
        node.phase = 1;
        step = 1;
        break;
      }
      case 1:
        // With no evasion the later phases still run, and afterMove rejects whatever leaves the
        // king in check.
        if (node.moves.empty()) {
          node.phase = 2;
          node.cursor = 1;
          step = PASS_DECISION;
          break;
        }
        return handOut();
      case PASS_DECISION:
        // phase is already 2 here, so the call after the pass goes on to the recaptures. Nodes
        // marked 0 and nodes in check never pass.
        if (node.pvsMark != 0 && !node.inCheck) return Move::PASS(P);
        step = SETUP3;
        break;
      case 2:
        ++node.cursor;
        step = SETUP3;
        break;
      case SETUP3:
        node.phase = 3;
        node.cursor = 0;
        node.moves.clear();
        if (node.move.isNormal()) {
          PushBounded push(node.moves);
          CaptureOnSquare<P>::generateAllVariants(state, node.move.to(), push);
        }
        // Only the first recapture is handed out; the others have to come from a later phase.
        if (!node.moves.empty()) {
          node.cursor = 1;
          return node.moves[0];
        }
        step = SETUP4;
        break;
      case 3:
        step = SETUP4;
        break;
      case SETUP4:
        node.phase = 4;
        node.cursor = 0;
        generateWinningCaptures<P>(node);
        step = 4;
        break;
      case 4:
        if (const Move m = handOut(); m != MOVE_INVALID) return m;
        step = SETUP5;
        break;
      case SETUP5: {
        node.phase = 5;
        node.cursor = 0;
        node.moves.clear();
        shared().replies.getMoves(state, node.move, node.moves);
        const KillerSlot& killer = shared().killers[ply];
        // Killers of another search may belong to the other side.
        const auto fits = [this](Move m) { return m.isNormal() && m.player() == P && state.isPossibleMove(m); };
        const Move first = killer.first, second = killer.second;
        // The second killer is considered only when the first slot is filled. Possible on the
        // board does not mean legal, which afterMove still decides.
        if (first.isNormal()) {
          if (fits(first)) pushBounded(node.moves, first);
          if (fits(second)) pushBounded(node.moves, second);
        }
        step = 5;
        break;
      }
      case 5:
        if (const Move m = handOut(); m != MOVE_INVALID) return m;
        step = SETUP6;
        break;
      case SETUP6:
        node.phase = 6;
        node.cursor = 0;
        generateCapturesAndPromotions<P>(node);
        step = 6;
        break;
      case 6:
        if (const Move m = handOut(); m != MOVE_INVALID) return m;
        step = SETUP7;
        break;
      case SETUP7:
        node.phase = 7;
        node.cursor = 0;
        // Reads the parent's record, so ply must be at least 1; the root uses its own move list
        // instead.
        generateRemainingMoves<P>(nodes[ply - 1], node);
        step = 7;
        break;
      case 7:
        return handOut();
      default:
        return MOVE_INVALID;
    }
  }
}

// Supplies winning captures of one kind only, the first in the list that has any. Quiet promotions
// come next and pawn captures last. Winning captures of lighter kinds are left to later phases.
template <Player P>
void AlphaBeta3::generateWinningCaptures(Node& node) {
  MoveVector& work = shared().work;
  node.moves.clear();
  const auto keepWinning = [&] {
    for (Move m : work)
      if (see(state, m) > 0) pushBounded(node.moves, m);
    return !node.moves.empty();
  };
  for (Ptype kind : TARGET_KINDS) {
    work.clear();
    capturesOfKind<P>(state, kind, work);
    if (keepWinning()) return;
  }
  work.clear();
  PushBounded push(work);
  move_generator::QuietPromotions<P>::generate(state, push);
  if (keepWinning()) return;
  work.clear();
  capturesOfKind<P>(state, PAWN, work);
  keepWinning();
}

// Keeps a capture when the taken piece is worth at least the moving piece before promotion: a pawn
// taking a gold stays, a rook taking a pawn is left for phase 7.
template <Player P>
void AlphaBeta3::generateCapturesAndPromotions(Node& node) {
  MoveVector& work = shared().work;
  work.clear();
  node.moves.clear();
  for (Ptype kind : TARGET_KINDS) capturesOfKind<P>(state, kind, work);
  PushBounded push(work);
  move_generator::QuietPromotions<P>::generate(state, push);
  capturesOfKind<P>(state, PAWN, work);
  for (Move m : work)
    if (eval::pieceValue(m.capturePtype()) >= eval::pieceValue(m.oldPtype())) pushBounded(node.moves, m);
  sortCapturesByGain(state, node.moves);
}

template <Player P>
void AlphaBeta3::generateRemainingMoves(const Node& parent, Node& node) {
  node.moves.clear();
  PushBounded push(node.moves);
  // Near the horizon of a null window the board moves come first; the
  // lists below then add only the drops, so no move is handed out twice.
  const bool frontier =
      !parent.inCheck && !node.inCheck && node.pvsMark != 0 &&
      (node.limit <= 99 || (node.limit <= 199 && worse<P>(node.eval.value() + sign<P>() * 4096, node.alpha)));
  if (frontier) move_generator::PseudoLegalMoves<P>::generateOnBoard(state, push);
  // Open windows and deep nodes use the rated order. Drops are all kept, while board moves are
  // kept only if phase 6 refused them, so the two phases do not overlap.
  if (node.alpha != node.beta || node.limit >= 800) {
    Shared& sh = shared();
    sh.ratingContext.make(state);
    sh.rated.clear();
    rating::StandardFeatureSet::instance().generateRatedMoves(state, sh.ratingContext, 2000, sh.rated, true);
    for (const rating::RatedMove& r : sh.rated) {
      const Move m = r.move;
      if (m.isDrop() || (!frontier && eval::pieceValue(m.capturePtype()) < eval::pieceValue(m.oldPtype())))
        pushBounded(node.moves, m);
    }
    return;
  }
  if (frontier) {
    move_generator::Drop<P>::generate(state, push);
    return;
  }
  // This list is unfiltered, so it contains the captures of phase 6 again.
  move_generator::PseudoLegalMoves<P>::generate(state, push);
  if (node.limit > 300) sortCapturesByGain(state, node.moves);
}

// ---------------------------------------------------------------- quiescence
template <Player P>
void AlphaBeta3::quiescence() {
  constexpr Player O = alt(P);
  Node& node = nodes[ply];
  // Called before the branches because it both supplies the stand-pat score and checks for the end
  // of time.
  const int v = testTime();
  node.value = v;
  // Searches m; true when it ends the node (a cut-off).
  int best;
  // best must be set before the first call, as both branches below do. A score that beats best
  // without reaching alpha raises best alone.
  const auto trial = [&](Move m) {
    const int w = makeQuiescenceMove<P>(m);
    if (!better<P>(w, best)) return false;
    if (better<P>(w, node.alpha)) {
      if (node.pvsMark == 0) setPV(m);
      node.alpha = w + sign<P>();
      if (better<P>(w, node.beta)) {
        node.value = w;
        return true;
      }
    }
    best = w;
    return false;
  };
  // In check there is no standing pat: all evasions are tried, and without a successful one the
  // score is that of being mated.
  if (node.inCheck) {
    node.moves.clear();
    PushBounded push(node.moves);
    Evasion<P>::generate(state, state.template kingPiece<P>(), push);
    best = winFor<P>(-QUIESCENCE_MATED + 2 * ply);
    for (size_t i = 0; i < node.moves.size(); ++i)
      if (trial(node.moves[i])) return;
    node.value = best;
    return;
  }
  if (!move_generator::hasLegalMove<P>(state)) {
    node.value = winFor<P>(-QUIESCENCE_MATED + 2 * ply);
    return;
  }
  best = v;
  // node.value was set to v above, so returning here yields the stand-pat score.
  if (better<P>(v, node.beta)) return;
  if (checkmate::OneMoveMate::hasMate<P>(state)) {
    node.value = winFor<P>(MATE);
    return;
  }
  for (Ptype kind : QUIESCENCE_KINDS) {
    // A piece may stand on the board promoted, so the promoted value serves as the upper estimate
    // for the kind; gold has no promoted form.
    const PtypeO target = newPtypeO(O, kind == GOLD ? GOLD : promote(kind));
    if (worse<P>(v + OpenMidEndingEval::captureValue(target), node.alpha)) {
      node.value = best;
      return;
    }
    for (int num = ptypeTable.begin(kind); num < ptypeTable.end(kind); ++num) {
      const Piece p = state.pieceOf(num);
      if (!p.isOnBoardByOwner<O>()) continue;
      // The list is reused for each target. That works because children fill the list in their own
      // record.
      node.moves.clear();
      PushBounded push(node.moves);
      CaptureOnSquare<P>::generateAllVariants(state, p.square(), push);
      for (size_t i = 0; i < node.moves.size(); ++i) {
        const Move c = node.moves[i];
        // Even exchanges, with a result of 0, are still searched.
        if (see(state, c) < 0) continue;
        if (trial(c)) return;
      }
    }
  }
  node.value = best;
}

template <Player P>
int AlphaBeta3::makeQuiescenceMove(Move m) {
  // An interposing pawn drop may mate: no move either.
  if (move_generator::isPawnDropCheckmate<P>(state, m)) return winFor<P>(-WIN);
  const Node& parent = nodes[ply];
  Node& child = nodes[ply + 1];
  ++ply;
  // The whole record but its move list, which the child fills before reading.
  child.key = parent.key.afterMove(m);
  // Quiescence charges no depth. It ends because quiescenceReply makes moves on the board only
  // when its side is in check.
  child.limit = parent.limit;
  child.extension = parent.extension;
  child.alpha = parent.beta;
  child.beta = parent.alpha;
  child.pvsMark = parent.pvsMark;
  child.eval = parent.eval;
  child.value = parent.value;
  child.movesTried = parent.movesTried;
  child.inCheck = parent.inCheck;
  child.phase = parent.phase;
  child.cursor = parent.cursor;
  child.move = m;
  child.pv.clear();
  auto f = [this](Position) { quiescenceReply<alt(P)>(); };
  makeOn<P>(m, f);
  --ply;
  return child.value;
}

// Scores the position after a quiescence move, with Q to play. Evasions recurse through
// makeQuiescenceMove; without check the captures are only estimated by static exchange, and no
// further move is made.
template <Player Q>
void AlphaBeta3::quiescenceReply() {
  constexpr Player P = alt(Q);
  Node& node = nodes[ply];
  countNode();
  recorder.addQuiescenceCount();
  if (state.inCheck(P)) {
    node.value = winFor<P>(-WIN);
    return;
  }
  node.eval.update(state, node.move);
  node.inCheck = state.inCheck(Q);
  // Together with the same test in searchNode, this keeps makeQuiescenceMove from writing past the
  // last record.
  if (ply >= MAX_PLY - 1) {
    node.value = testTime();
    return;
  }
  const int v = testTime();
  if (node.inCheck) {
    node.moves.clear();
    PushBounded push(node.moves);
    Evasion<Q>::generate(state, state.template kingPiece<Q>(), push);
    int best = winFor<Q>(-QUIESCENCE_MATED + 2 * ply);
    for (size_t i = 0; i < node.moves.size(); ++i) {
      const int w = makeQuiescenceMove<Q>(node.moves[i]);
      if (!better<Q>(w, best)) continue;
      best = w;
      if (better<Q>(w, node.alpha)) {
        node.alpha = w + sign<Q>();
        // best already equals w, so leaving the loop stores the cutting score.
        if (better<Q>(w, node.beta)) break;
      }
    }
    node.value = best;
    return;
  }
  if (!move_generator::hasLegalMove<Q>(state)) {
    node.value = winFor<Q>(-QUIESCENCE_MATED + 2 * ply);
    return;
  }
  int best = v;
  if (better<Q>(v, node.beta)) {
    node.value = v;
    return;
  }
  // The mate test runs only for an open window here, unlike in quiescence, which makes it at both
  // kinds of node.
  if (node.alpha != node.beta && checkmate::OneMoveMate::hasMate<Q>(state)) {
    node.value = winFor<Q>(MATE);
    return;
  }
  const int scale = QuiescenceEval<OpenMidEndingEval>::exchangeScale(node.eval);
  for (Ptype kind : QUIESCENCE_KINDS) {
    const PtypeO target = newPtypeO(P, kind == GOLD ? GOLD : promote(kind));
    if (worse<Q>(v + OpenMidEndingEval::captureValue(target), node.alpha)) {
      node.value = best;
      return;
    }
    for (int num = ptypeTable.begin(kind); num < ptypeTable.end(kind); ++num) {
      const Piece p = state.pieceOf(num);
      if (!p.isOnBoardByOwner<P>()) continue;
      node.moves.clear();
      PushBounded push(node.moves);
      CaptureOnSquare<Q>::generateAllVariants(state, p.square(), push);
      // The first capture that keeps Q's king safe: the generator looks at no pins.
      const Move* first = std::find_if(node.moves.begin(), node.moves.end(), [this](Move m) {
        return move_generator::isSafeMove<Q>(state, m.from(), m.to(), m.ptype());
      });
      if (first == node.moves.end()) continue;
      const Move c = *first;
      // scale brings the exchange result to the evaluation's units. For White with v = 500, a gain
      // of 3 and a scale of 100, w is 500 - 300 = 200.
      const int w = v + sign<Q>() * see(state, c) * scale;
      if (!better<Q>(w, best)) continue;
      if (node.pvsMark == 0) {
        node.pv.clear();
        node.pv.push_back(c);
      }
      // The first improving capture of a piece other than a pawn settles the node. Pawn captures
      // go on being compared, unless one already passes beta.
      if (kind != PAWN || better<Q>(w, node.beta)) {
        node.value = w;
        return;
      }
      best = w;
    }
  }
  node.value = best;
}

}  // namespace kiv::search
