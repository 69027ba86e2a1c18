// When a search must stop: time limits, a node limit and the process's
// memory use, tested every so many nodes (spaced by the measured node
// rate) and ended by an exception. Copies of a timer share one block, so a
// limit or a stop holds for every thread of a search. Also the engine-style
// progress lines and the time budget of one move.
#ifndef KIV_SEARCH_SEARCH_TIMER_H
#define KIV_SEARCH_SEARCH_TIMER_H

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "container/move_vector.h"
#include "core/basic_type.h"
#include "misc/relaxed.h"
#include "misc/spin_lock.h"

namespace kiv {
namespace misc {
class NoMoreTime : public std::runtime_error {
 public:
  NoMoreTime() : std::runtime_error("time limit over") {}
};
}  // namespace misc

class NoMoreMemory : public std::runtime_error {
 public:
  NoMoreMemory() : std::runtime_error("memory exhausted") {}
};
}  // namespace kiv

namespace kiv::search {

// The clock and the memory figures the tests read; replaceable for tests.
struct SearchTimerEnvironment {
  int64_t (*now)();
  uint64_t (*memoryInUse)();
  uint64_t (*memoryLimit)();
  static SearchTimerEnvironment standard();
};

struct SearchTimerCommon {
  static constexpr int64_t NO_TIME_LIMIT = std::numeric_limits<int64_t>::max();
  static constexpr uint64_t NO_NODE_LIMIT = std::numeric_limits<uint64_t>::max();

  SearchTimerEnvironment environment = SearchTimerEnvironment::standard();
  int64_t startTime;
  int64_t standardLimit = NO_TIME_LIMIT;
  int64_t hardLimit = NO_TIME_LIMIT;
  double timeFactor = 4.0;
  misc::Relaxed<bool> stopFlag{false};
  // Set by stopNow only: a stop asked for before a search starts still
  // holds for it, while a stop by the limits ends with its search.
  misc::Relaxed<bool> stopAsked{false};
  uint64_t nodeLimit = NO_NODE_LIMIT;
  int64_t lastTestTime = 0;
  misc::Relaxed<uint64_t> nextTestNodeCount{0};
  double nodesPerSecond = 0.0;
  misc::Relaxed<bool> stable{true};
  misc::SpinLock lock;

  SearchTimerCommon();
};

class SearchTimer {
  std::shared_ptr<SearchTimerCommon> common;

 public:
  SearchTimer();
  virtual ~SearchTimer();
  SearchTimer(const SearchTimer&) = default;
  SearchTimer& operator=(const SearchTimer&) = default;

  void setEnvironment(const SearchTimerEnvironment& e);
  // The start of an iterative search: clock, test point and rate reset;
  // the stop flag cleared unless stopNow asked for a stop.
  void startSearch();
  // Milliseconds from the start; NO_TIME_LIMIT for none.
  void setTimeLimits(int64_t standardMs, int64_t hardMs);
  void setNodeLimit(uint64_t n);
  uint64_t nodeLimit() const;
  double timeFactor() const;
  void setTimeFactor(double f);
  // Stops the search, also one that has not started yet: a stop asked for.
  void stopNow();
  // Ends the search under way, as its limits end it: a search started
  // afterwards runs.
  void stopThisSearch();
  bool stopping() const { return common->stopFlag; }
  // Whether stopNow asked for the stop.
  bool stopAsked() const { return common->stopAsked; }
  void setStable(bool s) { common->stable = s; }
  bool stable() const { return common->stable; }
  uint64_t nextNodeCount() const { return common->nextTestNodeCount; }
  double nodesPerSecond() const;
  bool sharesWith(const SearchTimer& o) const { return common == o.common; }

  // Returns, or throws misc::NoMoreTime or NoMoreMemory with the stop flag set.
  void testNodeCount(uint64_t nodes);
  // The limits of testNodeCount (time, node count) without the node-rate
  // spacing and the memory: true, with the stop flag set, when the search
  // must end. For work that cannot throw, such as a checkmate search run
  // from inside the search. Never true without a standard time limit.
  bool limitsPassed(uint64_t nodes);

  struct Limits {
    int64_t startTime;
    int64_t standardLimit;
    int64_t hardLimit;
    uint64_t nodeLimit;
  };
  // Read under the lock.
  Limits limits() const;
  int64_t now() const { return common->environment.now(); }

  static void printInfoDepth(int depth);
  static void printInfoCurrmove(Move m);
  static void printInfoPV(int depth, uint64_t nodes, double seconds, int score, Move best, const MoveVector& pv);
  static void printInfoTime(uint64_t nodes, double seconds);
  static void printInfoHashfull(double fraction);
};

// Seconds to spend on the next move for the remaining seconds.
int secondsForThisMove(int remainingSeconds);

// A time limit less ms milliseconds (time already spent elsewhere); no
// limit stays no limit, and the result never wraps around.
int64_t timeLimitLess(int64_t limit, int64_t ms);

}  // namespace kiv::search

#endif
