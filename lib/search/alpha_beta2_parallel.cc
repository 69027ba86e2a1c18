/*
 * Runs the shared part of the search: a tree that splits is copied once for each thread taking
 * part, and those threads draw the remaining moves from the split's one source. split picks idle
 * threads, copies the tree into blocks and publishes the jobs; waitForJob is the loop in which
 * workers and split owners alike run them; finishJob folds the counts back and frees the copy.
 * Blocks link to the split they came from through parent, with block 0 for the root tree. Jobs are
 * handed out and ended under jobMutex, while a block's own lock covers drawing its moves and
 * stopping its subtree.
 */
#include "search/alpha_beta2_parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <new>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "misc/config.h"
#include "misc/non_block_delete.h"
#include "search/alpha_beta2.h"

namespace kiv::search {

namespace {
using Guard = misc::SpinLock::Guard;
}  // namespace

void (*AlphaBeta2ParallelCommon::beforeJob)(int) = nullptr;
void (*AlphaBeta2ParallelCommon::beforeThreadStart)(int) = nullptr;

// ------------------------------------------------------------------- common
AlphaBeta2ParallelCommon::AlphaBeta2ParallelCommon()
    : numThreads(std::clamp(Config::concurrency(), 1, MAX_THREADS)) {
  // Block 0 stays in use and has parent -1, which ends every walk up the parents.
  blocks[0].owner = 0;
  blocks[0].inUse = true;
  blocks[0].parent = -1;
}

AlphaBeta2ParallelCommon::~AlphaBeta2ParallelCommon() { stopThreads(); }

// May be called twice: the derived destructor calls it before freeing what workers use, and the
// base destructor then finds no living worker and nothing left to join.
void AlphaBeta2ParallelCommon::stopThreads() {
  {
    // Setting quit under jobMutex keeps a worker from testing its wait condition just before the
    // change and then sleeping through the notification.
    std::lock_guard<std::mutex> lock(jobMutex);
    quit = true;
    threadsStarted = false;
    jobCondition.notify_all();
  }
  {
    std::unique_lock<std::mutex> lock(livingMutex);
    livingCondition.wait(lock, [&] { return livingThreads == 0; });
  }
  // Joined, not detached: the workers still leave their bodies after the
  // count reached 0, and this object may be destroyed right afterwards.
  for (int t = 1; t < MAX_THREADS; ++t)
    if (threads[t].joinable()) threads[t].join();
}

// True when a is index itself or one of its ancestors; a negative a, the mark of a worker waiting
// for no split, matches everything. With parents 20 -> 5 -> 0, isDescendant(5, 20) holds and
// isDescendant(20, 5) does not.
bool AlphaBeta2ParallelCommon::isDescendant(int a, int index) const {
  if (a < 0) return true;
  while (index >= 0) {
    if (index == a) return true;
    index = blocks[index].parent;
  }
  return false;
}

void AlphaBeta2ParallelCommon::clearCounters() {
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    splitCount = 0;
  }
  {
    Guard g(cancelLock);
    cancelCount = 0;
  }
  Guard g(abortLock);
  abortCount = 0;
}

int AlphaBeta2ParallelCommon::cancels() {
  Guard g(cancelLock);
  return cancelCount;
}

int AlphaBeta2ParallelCommon::aborts() {
  Guard g(abortLock);
  return abortCount;
}

void AlphaBeta2ParallelCommon::addCancel() {
  Guard g(cancelLock);
  ++cancelCount;
}

void AlphaBeta2ParallelCommon::addAbort() {
  Guard g(abortLock);
  ++abortCount;
}

void AlphaBeta2ParallelCommon::workerEntered() {
  std::lock_guard<std::mutex> lock(livingMutex);
  ++livingThreads;
  livingCondition.notify_all();
}

void AlphaBeta2ParallelCommon::workerLeft() {
  std::lock_guard<std::mutex> lock(livingMutex);
  --livingThreads;
  livingCondition.notify_all();
}

// ------------------------------------------------------------------- object
template <class E>
AlphaBeta2Parallel<E>::AlphaBeta2Parallel(Tree* root) : rootTree(root) {
  trees[0] = root;
  checkmateSearcher[0] = root->checkmateSearcher;
}

template <class E>
AlphaBeta2Parallel<E>::~AlphaBeta2Parallel() {
  // The workers must be gone before their checkmate searchers and trees are deleted. Index 0 of
  // both arrays came from the root tree and is left alone.
  stopThreads();
  for (int t = 1; t < MAX_THREADS; ++t) {
    delete checkmateSearcher[t];
    checkmateSearcher[t] = nullptr;
  }
  for (int b = 1; b < BLOCKS; ++b) delete trees[b];
}

template <class E>
void AlphaBeta2Parallel<E>::startThreads() {
  if (threadsStarted) return;
  threadsStarted = true;
  quit = false;
  for (int t = 1; t < numThreads; ++t) {
    job[t] = 0;
    waitingFor[t] = 0;
    bool started = false;
    // Up to four tries, with pauses of 100, 200, 300 and 400 ms, so a thread that cannot be
    // started costs about a second before it is given up.
    for (int attempt = 1; attempt <= 4 && !started; ++attempt) {
      try {
        if (!checkmateSearcher[t]) checkmateSearcher[t] = new checkmate::DualDfpn(*checkmateSearcher[0]);
        if (beforeThreadStart) beforeThreadStart(t);
        threads[t] = std::thread(Worker{this, t});
        started = true;
        break;
      } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
      }
      std::cerr << "wait for thread " << t << " started\n";
      std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
      // Its first use starts the deleter's own thread, which may fail too.
      try {
        misc::NonBlockDelete::deleteAllNow();
      } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
      }
    }
    if (!started) {
      std::cerr << "error in start thread #" << t << "\n";
      // The search goes on with the threads already running: if thread 3 fails, numThreads becomes
      // 3 and threads 0 to 2 remain.
      for (int i = t; i < numThreads; ++i) {
        delete checkmateSearcher[i];
        checkmateSearcher[i] = nullptr;
      }
      numThreads = t;
      break;
    }
  }
  // The calling thread is thread 0 and is not counted in livingThreads, hence the + 1. Waiting
  // here means every worker has entered its body before the first split.
  std::unique_lock<std::mutex> lock(livingMutex);
  livingCondition.wait(lock, [&] { return livingThreads + 1 == numThreads; });
}

template <class E>
void AlphaBeta2Parallel<E>::Worker::operator()() const {
  AlphaBeta2Parallel& p = *parallel;
  p.workerEntered();
  bool failed = true;
  try {
    p.waitForJob(thread, -1);
    failed = false;
  } catch (const std::exception& e) {
    std::cerr << "warning caught exception in thread root " << e.what() << "\n";
  } catch (...) {
    std::cerr << "warning caught unknown exception in thread root\n";
  }
  if (failed) {
    // No split may count on this thread any more.
    std::lock_guard<std::mutex> lock(p.jobMutex);
    p.job[thread] = DEAD;
  }
  p.workerLeft();
}

// Worker threads call this with b = -1 and stay until quit or an exception. A split's owner calls
// it with its block b, runs its own share and any further jobs it is given, and returns once b has
// no running jobs.
template <class E>
void AlphaBeta2Parallel<E>::waitForJob(int t, int b) {
  // An exception of a job run while this thread waits for its own split is
  // passed on only once the split has ended: the other jobs still use the
  // split tree and what it points to.
  std::exception_ptr deferred;
  for (;;) {
    int j;
    {
      std::unique_lock<std::mutex> lock(jobMutex);
      waitingFor[t] = b;
      waitingThreads = waitingThreads + 1;
      jobCondition.wait(lock, [&] { return job[t] != 0 || quit || (b != -1 && blocks[b].runningJobs == 0); });
      waitingThreads = waitingThreads - 1;
      if (quit) break;
      // Awake without a job means the split b has ended, so the owner takes b back as its current
      // job, which the test below turns into the exit.
      if (job[t] == 0) job[t] = b;
      j = job[t];
    }
    if (j == b) break;
    try {
      runJob(j);
    } catch (...) {
      // The copy's own subtree is stopped, but the job still goes through finishJob; without that
      // runningJobs would never reach 0 and the split's owner would wait forever.
      trees[j]->stopFlag = true;
      trees[j]->stopThisSearch();
      if (!deferred) deferred = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(jobMutex);
      finishJob(t, j);
    }
    if (deferred && b == -1) break;
  }
  if (deferred) std::rethrow_exception(deferred);
}

// The caller holds jobMutex. The child entry is cleared under the parent's lock before the tree is
// deleted, because stopTree follows those entries under the same lock and would otherwise reach a
// freed tree.
template <class E>
void AlphaBeta2Parallel<E>::finishJob(int t, int j) {
  const int p = blocks[j].parent;
  {
    Guard g(blocks[p].lock);
    mergeJobStatistics(p, j);
    --blocks[p].runningJobs;
    blocks[p].children[t] = 0;
    if (blocks[p].runningJobs == 0) jobCondition.notify_all();
  }
  job[t] = 0;
  delete trees[j];
  trees[j] = nullptr;
}

// Adds the job's nodes and averages to the split tree. Averages are weighted by their counts: 10
// over 2 samples and 20 over 3 give 16 over 5. The block is marked free before its tree is
// deleted, which works because blocks are only taken under jobMutex, still held here.
template <class E>
void AlphaBeta2Parallel<E>::mergeJobStatistics(int p, int j) {
  blocks[j].inUse = false;
  Tree& to = *trees[p];
  const Tree& from = *trees[j];
  to.nodeCount_ += from.nodeCount_;
  to.mpnAverage.merge(from.mpnAverage);
  to.cutAverage.merge(from.cutAverage);
  to.alphaAverage.merge(from.alphaAverage);
  to.lastAverage.merge(from.lastAverage);
  to.extAverage.merge(from.extAverage);
  to.extLimitAverage.merge(from.extLimitAverage);
}

template <class E>
int AlphaBeta2Parallel<E>::blockIndex(const Tree* tree) const {
  if (tree == rootTree) return 0;
  const int b = tree->smpBlock;
  if (b > 0 && b < BLOCKS && trees[b] == tree) return b;
  std::cerr << "fatal: a tree outside the parallel search asked for a split\n";
  std::abort();
}

// Returns false, with the tree still to be searched serially, when no thread is idle, the tree is
// already stopped or no copy could be made. On true all jobs have ended and their statistics are
// merged.
template <class E>
bool AlphaBeta2Parallel<E>::split(Tree* tree, int b, int t, int maxThreads) {
  std::unique_lock<std::mutex> lock(jobMutex);
  if (std::none_of(job, job + numThreads, [](int j) { return j == 0; })) return false;
  if (tree->stopFlag) return false;
  ++splitCount;
  SmpBlock& block = blocks[b];
  const int owner = block.owner;
  // The owner counts as idle from here, so it can receive a job of its own split; if nothing is
  // taken its job is set back to b.
  job[owner] = 0;
  block.runningJobs = 0;
  int taken = 0;
  auto take = [&](int i) {
    const int c = takeSmpBlock(b, i);
    if (c == 0) return;
    block.children[i] = c;
    blocks[c].owner = i;
    blocks[c].parent = b;
    ++block.runningJobs;
    ++taken;
  };
  take(t);
  // The cap counts t's own copy too. With 8 threads it is at least 4, and a maxThreads of 2 then
  // allows t and one helper; zero or less means the cap alone.
  const int cap = std::max(numThreads / 2, maxThreadsPerSplit);
  const int x = maxThreads <= 0 ? cap : std::min(maxThreads, cap);
  // A thread waiting for another split helps only with work below that split. Unrelated work could
  // keep it busy long after its own split had ended.
  for (int i = 0; i < numThreads && taken < x; ++i)
    if (job[i] == 0 && i != t && isDescendant(waitingFor[i], block.parent)) take(i);
  block.bestValue = block.bestValueAtSplit;
  if (taken == 0) {
    job[owner] = b;
    return false;
  }
  // Jobs are published only after runningJobs has its full count, so an early finisher cannot
  // bring it to 0 while others have yet to start.
  for (int i = 0; i < numThreads; ++i)
    if (block.children[i] != 0) job[i] = block.children[i];
  lock.unlock();
  jobCondition.notify_all();
  waitForJob(owner, b);
  return true;
}

template <class E>
std::atomic<int> AlphaBeta2Parallel<E>::blockFallbacks{0};

// Thread t looks first in its own 16 blocks (1 to 16 for thread 0, 33 to 48 for thread 2), then in
// those of all running threads. A result of 0 means failure, as block 0 is the root's and never
// handed out. The caller holds jobMutex.
template <class E>
int AlphaBeta2Parallel<E>::takeSmpBlock(int b, int t) {
  int n = 0;
  for (int k = 16 * t + 1; k <= 16 * t + 16; ++k)
    if (!blocks[k].inUse) {
      n = k;
      break;
    }
  if (n == 0) {
    const int count = blockFallbacks.fetch_add(1) + 1;
    if (count <= 5) {
      std::lock_guard<std::mutex> out(outputMutex);
      std::cerr << "WARNING.  optimal SMP block cannot be allocated, thread " << t << "\n";
    }
    for (int k = 1; k <= 16 * numThreads && k < BLOCKS; ++k)
      if (!blocks[k].inUse) {
        n = k;
        break;
      }
    if (n == 0) {
      if (count <= 5) {
        std::lock_guard<std::mutex> out(outputMutex);
        std::cerr << "ERROR.  no SMP block can be allocated\n";
      }
      return 0;
    }
  }
  Tree* copy;
  try {
    copy = new AlphaBeta2<E>(*trees[b]);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> out(outputMutex);
    std::cerr << "ERROR.  split failed due to bad_alloc\n";
    return 0;
  }
  // The block is filled and marked in use only once the copy exists, so a failed allocation leaves
  // it free.
  trees[n] = copy;
  copy->smpBlock = n;
  SmpBlock& from = blocks[b];
  SmpBlock& to = blocks[n];
  to.owner = from.owner;
  to.runningJobs = from.runningJobs;
  to.bestMove = from.bestMove;
  to.windowLow = from.windowLow;
  to.windowHigh = from.windowHigh;
  to.bestValueAtSplit = from.bestValueAtSplit;
  to.atRoot = from.atRoot;
  to.fullWindow = from.fullWindow;
  to.turn = from.turn;
  to.inUse = true;
  std::fill(to.children, to.children + MAX_THREADS, 0);
  to.bestValue = 0;
  // The copy uses the searcher of the thread that will run it, not the one of the tree it was
  // copied from.
  copy->checkmateSearcher = checkmateSearcher[t];
  return n;
}

template <class E>
void AlphaBeta2Parallel<E>::runJob(int j) {
  if (beforeJob) beforeJob(j);
  if (blocks[j].atRoot)
    trees[j]->runRootJob(j);
  else
    trees[j]->runNodeJob(j);
}

// Draws from the parent block, under its lock, since all jobs of a split share one cursor and one
// move generator. index receives the move's place in the split; the cursor moves on only for a
// real move, and a move with logProb 0 tells the job to end.
template <class E>
MoveLogProb AlphaBeta2Parallel<E>::nextSplitMove(int j, int& index) {
  SmpBlock& s = blocks[blocks[j].parent];
  Guard g(s.lock);
  index = s.cursor;
  Tree& tree = *trees[blocks[j].parent];
  if (tree.stopFlag) return MoveLogProb(MOVE_INVALID, 0);
  if (s.atRoot) {
    if (static_cast<size_t>(s.cursor) >= s.rootMoves.size()) return MoveLogProb(MOVE_INVALID, 0);
    return s.rootMoves[static_cast<size_t>(s.cursor++)];
  }
  const MoveLogProb m = tree.nextMoveFor(s.turn);
  if (m.logProb > 0) ++s.cursor;
  return m;
}

// Stops a tree and, recursively, the jobs of its splits, locking from parent to child. As
// nextSplitMove reads the flag under the same lock, no move is drawn from a tree after it is
// stopped.
template <class E>
void AlphaBeta2Parallel<E>::stopTree(int c) {
  SmpBlock& block = blocks[c];
  Guard g(block.lock);
  trees[c]->stopFlag = true;
  for (int i = 0; i < numThreads; ++i)
    if (block.children[i] != 0) stopTree(block.children[i]);
}

template <class E>
uint64_t AlphaBeta2Parallel<E>::mainCheckmateNodeCount() const {
  // A negative count is reported as 0, since the cast would turn -1 into the largest 64-bit value.
  const int64_t n = checkmateSearcher[0]->searchNodeCount();
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

template <class E>
uint64_t AlphaBeta2Parallel<E>::totalCheckmateNodeCount() const {
  const int64_t n = checkmateSearcher[0]->nodeCountWithOracles();
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

template class AlphaBeta2Parallel<eval::ProgressEval>;
template class AlphaBeta2Parallel<eval::ml::OpenMidEndingEval>;

}  // namespace kiv::search
