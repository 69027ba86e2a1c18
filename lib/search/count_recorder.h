// What a search reports of its work: node counts split into normal,
// quiescence and checkmate nodes with a node-rate summary, and (in the
// tracing variant) a file trace of the moves entered and left, table
// answers and stores, and fail-lows and fail-highs.
#ifndef KIV_SEARCH_COUNT_RECORDER_H
#define KIV_SEARCH_COUNT_RECORDER_H

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>

#include "container/move_log_prob.h"
#include "core/basic_type.h"
#include "misc/relaxed.h"

namespace kiv::state {
class SimpleState;
}

namespace kiv::search {

class CountRecorder {
  // Worker threads of one search add to the same counts.
  misc::Relaxed<uint64_t> nodeCount_{0};
  misc::Relaxed<uint64_t> quiescenceCount_{0};
  misc::Relaxed<uint64_t> checkmateCount_{0};
  misc::Relaxed<uint64_t> fourthCount_{0};

 public:
  CountRecorder() = default;
  virtual ~CountRecorder();

  void resetNodeCount();
  void addNodeCount(uint64_t n = 1) { nodeCount_.fetchAdd(n); }
  void addQuiescenceCount(uint64_t n = 1) { quiescenceCount_.fetchAdd(n); }
  void addCheckmateCount(uint64_t n) { checkmateCount_.fetchAdd(n); }
  void setCheckmateCount(uint64_t n) { checkmateCount_ = n; }
  uint64_t nodeCount() const { return nodeCount_; }
  uint64_t quiescenceCount() const { return quiescenceCount_; }
  uint64_t checkmateCount() const { return checkmateCount_; }
  uint64_t fourthCount() const { return fourthCount_; }
  void setFourthCount(uint64_t n) { fourthCount_ = n; }
  uint64_t allNodeCount() const { return nodeCount() + quiescenceCount() + checkmateCount(); }

  void reportCount(std::ostream& os, double seconds) const;
  virtual void reportFinish(Move best, double seconds, bool verbose) const;
  void recordInvalidMoveInTable(const state::SimpleState& state, const MoveLogProb& move, int limit) const;
  void printCounts(std::ostream& os) const;
};

class SearchRecorder : public CountRecorder {
 public:
  struct Log {
    std::ofstream stream;
    int depth = 0;
    int limit = 0;
    int margin = 100;
    explicit Log(const std::string& fileName) : stream(fileName, std::ios::out | std::ios::trunc) {}
  };

  explicit SearchRecorder(const std::string& fileName);
  ~SearchRecorder() override;

  void setLogMargin(int margin) { log->margin = margin; }
  // The depth prefix, for callers that write text of their own.
  std::ostream& logStream() const;

  void newSearch(int limit);
  void addMove(const MoveLogProb& m, int lastF, int limit);
  void addMoveEx(const MoveLogProb& m, int lastF, int limit, int n);
  void recordValue(Move m, int value, bool flag, int limit);
  void tableHitUpperBound(Player p, int value, int lastF, int limit);
  void tableHitLowerBound(Player p, int value, int lastF, int limit);
  void tableStoreUpperBound(Player p, Move m, int value, int limit);
  void tableStoreLowerBound(Player p, Move m, int value, int limit);
  void recordLowFail(int value);
  void recordHighFail(const MoveLogProb& best, int value);
  void reportFinish(Move best, double seconds, bool verbose) const override;

 private:
  // The limit lies within the margin below the current search's limit.
  bool inWindow(int limit) const { return log->limit >= limit && log->limit - limit <= log->margin; }
  std::unique_ptr<Log> log;
};

}  // namespace kiv::search

#endif
