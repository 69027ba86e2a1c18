/*
 * Decides when a search has run out of time, nodes or memory, and prints its progress. startSearch
 * resets the clock and the test point; testNodeCount then returns at once until the next test is
 * due, and throws when a limit is passed. limitsPassed gives its answer by return value instead.
 * Limits, measured rate and flags sit in the shared common block, whose lock is held while limits
 * change or a test runs.
 */
#include "search/search_timer.h"

#include <algorithm>
#include <atomic>
#include <iostream>

#include "misc/config.h"
#include "misc/milliseconds.h"
#include "record/usi.h"

namespace kiv::search {

using Guard = misc::SpinLock::Guard;

namespace {
// A function and not a copied number, so a changed setting counts from the next memory test.
uint64_t configuredMemoryLimit() { return Config::memoryUseLimit; }
// Completed tests of all timers; every fifth one reads the memory use.
std::atomic<uint64_t> testCount{0};
// Seconds as whole milliseconds.
int milliseconds(double seconds) { return static_cast<int>(seconds * 1000); }
uint64_t perSecond(uint64_t nodes, double seconds) {
  return seconds > 0 ? static_cast<uint64_t>(static_cast<double>(nodes) / seconds) : 0;
}
// Whether a search at `nodes` nodes, `seconds` after its start, has to end.
bool pastLimits(const SearchTimerCommon& c, uint64_t nodes, double seconds) {
  // The standard limit holds only while stable is set; otherwise the search may run on to the hard
  // limit. NO_TIME_LIMIT is still some 9.2e15 seconds after the division, so it needs no case of
  // its own.
  return seconds > static_cast<double>(c.hardLimit) / 1000.0 ||
         (c.stable && seconds > static_cast<double>(c.standardLimit) / 1000.0) || nodes > c.nodeLimit;
}
}  // namespace

SearchTimerEnvironment SearchTimerEnvironment::standard() {
  return {misc::nowMilliseconds, Config::memoryInUse, configuredMemoryLimit};
}

// This reads environment, which is declared before startTime and so is already initialised.
SearchTimerCommon::SearchTimerCommon() : startTime(environment.now()) {}

SearchTimer::SearchTimer() : common(std::make_shared<SearchTimerCommon>()) {}
SearchTimer::~SearchTimer() = default;

void SearchTimer::setEnvironment(const SearchTimerEnvironment& e) {
  Guard g(common->lock);
  common->environment = e;
}

void SearchTimer::startSearch() {
  SearchTimerCommon& c = *common;
  Guard g(c.lock);
  c.startTime = c.lastTestTime = c.environment.now();
  // Zero makes the first testNodeCount run a full test, which also measures the first rate.
  c.nextTestNodeCount = 0;
  c.nodesPerSecond = 0.0;
  c.stopFlag = c.stopAsked.load();
}

void SearchTimer::setTimeLimits(int64_t standardMs, int64_t hardMs) {
  Guard g(common->lock);
  common->standardLimit = standardMs;
  common->hardLimit = hardMs;
}

void SearchTimer::setNodeLimit(uint64_t n) {
  Guard g(common->lock);
  common->nodeLimit = n;
}

uint64_t SearchTimer::nodeLimit() const {
  Guard g(common->lock);
  return common->nodeLimit;
}

double SearchTimer::timeFactor() const {
  Guard g(common->lock);
  return common->timeFactor;
}

void SearchTimer::setTimeFactor(double f) {
  Guard g(common->lock);
  common->timeFactor = f;
}

void SearchTimer::stopNow() {
  Guard g(common->lock);
  common->stopAsked = true;
  common->stopFlag = true;
}

void SearchTimer::stopThisSearch() {
  Guard g(common->lock);
  common->stopFlag = true;
}

double SearchTimer::nodesPerSecond() const {
  Guard g(common->lock);
  return common->nodesPerSecond;
}

SearchTimer::Limits SearchTimer::limits() const {
  Guard g(common->lock);
  return {common->startTime, common->standardLimit, common->hardLimit, common->nodeLimit};
}

void SearchTimer::testNodeCount(uint64_t nodes) {
  SearchTimerCommon& c = *common;
  Guard g(c.lock);
  if (nodes < c.nextTestNodeCount) return;
  const double seconds = static_cast<double>(c.environment.now() - c.startTime) / 1000.0;
  if (pastLimits(c, nodes, seconds)) {
    // The flag is set before the throw so that the other timers sharing the block see the stop
    // too.
    c.stopFlag = true;
    throw misc::NoMoreTime();
  }
  const int64_t now2 = c.environment.now();
  const double elapsed = static_cast<double>(now2 - c.startTime) / 1000.0;
  c.nodesPerSecond = static_cast<double>(nodes) / (elapsed + 0.1);
  double share = c.nodeLimit == SearchTimerCommon::NO_NODE_LIMIT ? 0.25 : 0.01;
  // The next test comes before the hard limit passes: after at most half
  // the time left at the measured rate (which the added tenth of a second
  // keeps below the true one), and at least a millisecond's worth.
  if (c.hardLimit != SearchTimerCommon::NO_TIME_LIMIT)
    share = std::min(share, std::max((static_cast<double>(c.hardLimit) / 1000.0 - elapsed) / 2, 0.001));
  // 100000 nodes after 0.9 s give a rate of 100000 per second. The next test is then due at 125000
  // without limits, at 101000 with only a node limit, and at about 105000 with only a hard limit
  // of 1000 ms, after half of the 0.1 s left.
  c.nextTestNodeCount = nodes + static_cast<uint64_t>(c.nodesPerSecond * share);
  c.lastTestTime = now2;
  if ((testCount.fetch_add(1, std::memory_order_relaxed) + 1) % 5 != 0) return;
  // Without a memory limit there is nothing to measure against.
  const uint64_t limit = c.environment.memoryLimit();
  const double fraction =
      limit == 0 ? 0.0 : static_cast<double>(c.environment.memoryInUse()) / static_cast<double>(limit);
  if (fraction > 0.9) {
    c.stopFlag = true;
    throw NoMoreMemory();
  }
  if (Config::searchFlag()) {
    printInfoTime(nodes, seconds);
    printInfoHashfull(fraction);
  }
}

bool SearchTimer::limitsPassed(uint64_t nodes) {
  SearchTimerCommon& c = *common;
  Guard g(c.lock);
  // Without a standard limit, a passed hard or node limit goes unreported here and is left to
  // testNodeCount.
  if (c.standardLimit == SearchTimerCommon::NO_TIME_LIMIT) return false;
  if (!pastLimits(c, nodes, static_cast<double>(c.environment.now() - c.startTime) / 1000.0)) return false;
  c.stopFlag = true;
  return true;
}

void SearchTimer::printInfoDepth(int depth) { std::cout << "info depth " << depth << "\n"; }

void SearchTimer::printInfoCurrmove(Move m) { std::cout << "info currmove " << record::usi::moveToString(m) << "\n"; }

void SearchTimer::printInfoPV(int depth, uint64_t nodes, double seconds, int score, Move best, const MoveVector& pv) {
  std::cout << "info depth " << depth << " seldepth " << pv.size() << " time " << milliseconds(seconds)
            << " score cp " << score << " nodes " << nodes << " nps " << perSecond(nodes, seconds) << " pv "
            << record::usi::moveToString(best);
  // best is already printed, so a line that starts with it continues from its second move.
  size_t i = 0;
  if (!pv.empty() && pv[0] == best) i = 1;
  for (; i < pv.size(); ++i) std::cout << " " << record::usi::moveToString(pv[i]);
  std::cout << "\n";
}

void SearchTimer::printInfoTime(uint64_t nodes, double seconds) {
  std::cout << "info time " << milliseconds(seconds) << " nodes " << nodes << " nps " << perSecond(nodes, seconds)
            << std::endl;
}

void SearchTimer::printInfoHashfull(double fraction) {
  std::cout << "info hashfull " << static_cast<int>(fraction * 1000) << std::endl;
}

// With limit 1000 and ms 1500 the result is -500, which as a hard limit is passed from the start
// of the search.
int64_t timeLimitLess(int64_t limit, int64_t ms) {
  constexpr int64_t none = SearchTimerCommon::NO_TIME_LIMIT;
  if (limit == none) return none;
  int64_t r;
  // The subtraction overflows downwards only for a positive ms and upwards only for a negative
  // one, and each case is clamped to its own end of the range.
  if (__builtin_sub_overflow(limit, ms, &r)) return ms > 0 ? std::numeric_limits<int64_t>::min() : none - 1;
  // A limit is never turned into none.
  return r == none ? none - 1 : r;
}

int secondsForThisMove(int r) {
  struct Step {
    int below;
    int seconds;
  };
  static constexpr Step table[] = {{90, 1},   {120, 4},  {180, 8},   {240, 15},  {360, 22},  {480, 30},
                                   {600, 42}, {720, 55}, {1500, 67}, {3600, 135}, {7200, 270}};
  // The steps must stay in ascending order, since the first bound above r wins: 89 gives 1 second,
  // 90 gives 4, and 7200 or more gives 600.
  for (const Step& s : table)
    if (r < s.below) return s.seconds;
  return 600;
}

}  // namespace kiv::search
