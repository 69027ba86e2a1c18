// The worker threads of one AlphaBeta2 search. Thread 0 is the thread that
// runs the root search; workers wait for jobs. A thread searching a node
// (or the root move list) with idle threads around hands the node's
// remaining moves to a split point: every thread taken, the splitting one
// included, gets a job, a private copy of the tree standing at the split
// node, and fetches moves from the split point one at a time. The
// bookkeeping lives in a fixed table of blocks: block 0 stands for the root
// tree, every other block in use holds one job and, when that job's thread
// splits again, the split point of its tree.
//
// Locks, in this order: jobMutex, then the blocks' spin locks from a split
// downward; outputMutex may be taken inside jobMutex.
#ifndef KIV_SEARCH_ALPHA_BETA2_PARALLEL_H
#define KIV_SEARCH_ALPHA_BETA2_PARALLEL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "checkmate/dual_dfpn.h"
#include "container/log_prob_vector.h"
#include "container/move_log_prob.h"
#include "core/basic_type.h"
#include "misc/relaxed.h"
#include "misc/spin_lock.h"

namespace kiv::search {

template <class E>
class AlphaBeta2Tree;

class AlphaBeta2ParallelCommon {
 public:
  static constexpr int MAX_THREADS = 16;
  static constexpr int BLOCKS = MAX_THREADS * 16 + 1;
  // job entry of a worker that ended by an exception: never taken again.
  static constexpr int DEAD = -1;

  // The split could not be made; the caller searches on serially.
  class SplitFailed {};

  struct SmpBlock {
    int owner = 0;
    int runningJobs = 0;
    MoveLogProb bestMove{MOVE_INVALID, 0};
    int windowLow = 0;
    int windowHigh = 0;
    int bestValueAtSplit = 0;
    bool atRoot = false;
    bool fullWindow = false;
    Player turn = BLACK;
    int children[MAX_THREADS] = {};
    int parent = -1;
    LogProbVector rootMoves;
    int cursor = 0;
    misc::Relaxed<int> bestValue{0};
    int improvements = 0;
    int lastImprovement = 0;
    bool inUse = false;
    misc::SpinLock lock;
  };

  // Called with the block of every job before it runs; tests replace it to
  // make a job fail.
  static void (*beforeJob)(int block);
  // Called before each attempt to start worker t; tests replace it to make
  // the start fail by throwing.
  static void (*beforeThreadStart)(int thread);

  int job[MAX_THREADS] = {};
  checkmate::DualDfpn* checkmateSearcher[MAX_THREADS] = {};
  SmpBlock blocks[BLOCKS];
  int waitingFor[MAX_THREADS] = {};
  std::thread threads[MAX_THREADS];
  std::mutex jobMutex;
  std::mutex outputMutex;
  std::condition_variable jobCondition;
  misc::Relaxed<int> waitingThreads{0};
  bool quit = false;
  int splitCount = 0;
  std::mutex livingMutex;
  std::condition_variable livingCondition;
  int livingThreads = 0;
  int numThreads;
  int maxThreadsPerSplit = 5;
  int minSplitLimit = 400;
  int abortCount = 0;
  misc::SpinLock abortLock;
  int cancelCount = 0;
  misc::SpinLock cancelLock;
  bool threadsStarted = false;

  AlphaBeta2ParallelCommon();
  ~AlphaBeta2ParallelCommon();
  AlphaBeta2ParallelCommon(const AlphaBeta2ParallelCommon&) = delete;
  AlphaBeta2ParallelCommon& operator=(const AlphaBeta2ParallelCommon&) = delete;

  // Ends every worker and joins it.
  void stopThreads();
  // true when a is negative, or a is index or one of its ancestors.
  bool isDescendant(int a, int index) const;
  void clearCounters();
  int cancels();
  int aborts();
  void addCancel();
  void addAbort();

 protected:
  // Under livingMutex.
  void workerEntered();
  void workerLeft();
};

template <class E>
class AlphaBeta2Parallel : public AlphaBeta2ParallelCommon {
 public:
  using Tree = AlphaBeta2Tree<E>;

  struct Worker {
    AlphaBeta2Parallel* parallel;
    int thread;
    void operator()() const;
  };

  Tree* trees[BLOCKS] = {};
  Tree* rootTree;
  // Times a thread of any search over E found none of its own blocks free;
  // only the first five are reported.
  static std::atomic<int> blockFallbacks;

  explicit AlphaBeta2Parallel(Tree* root);
  ~AlphaBeta2Parallel();

  void startThreads();
  // b is -1 for a worker's top level, else the block thread t has just split.
  void waitForJob(int t, int b);
  int blockIndex(const Tree* tree) const;
  // Makes the split at block b of tree (owner t); maxThreads is
  // maxThreadsPerSplit for a node, -1 for the root. false when no thread
  // could be taken.
  bool split(Tree* tree, int b, int t, int maxThreads);
  // A new block with a tree copy for thread t under split b; 0 for none.
  int takeSmpBlock(int b, int t);
  void runJob(int j);
  // The next move of the split that job j belongs to, with its index.
  MoveLogProb nextSplitMove(int j, int& index);
  // Stops the tree of block c and every job below it.
  void stopTree(int c);

  uint64_t mainCheckmateNodeCount() const;
  uint64_t totalCheckmateNodeCount() const;

 private:
  void mergeJobStatistics(int p, int j);
  // The end of job j of thread t, under jobMutex.
  void finishJob(int t, int j);
};

}  // namespace kiv::search

#endif
