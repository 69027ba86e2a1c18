// Diagnostics of the dominance checkmate searcher: the statistics line of
// a searcher's teardown, the failure report of a consistency test, and a
// process-wide recorder of the search path that can write an outline-mode
// log "checkmate.log". No search feeds the recorder; the log is written
// only after enableLog(true).
#ifndef KIV_CHECKMATE_CHECKMATE_RECORDER_H
#define KIV_CHECKMATE_CHECKMATE_RECORDER_H

#include <iosfwd>
#include <memory>

#include "checkmate/check_hash_record.h"
#include "hash/hash_key.h"
#include "state/simple_state.h"

namespace kiv::checkmate {

void statisticsLine(const char* name, Player player, int a, int b, int c);

class CheckmateRecorder {
 public:
  struct PathEntry {
    CheckMove checkMove;
    const char* label = "";
    const CheckHashRecord* record = nullptr;
    hash::HashKey key;
    search::MovePathHash path;
    int proofLimit = 0;
    int disproofLimit = 0;
    PathEntry() = default;
    PathEntry(const CheckMove* move, const char* label, const CheckHashRecord* record, const hash::HashKey& key,
              const search::MovePathHash& path, int proofLimit, int disproofLimit);
  };
  static constexpr int MAX_PATH = 512;

  static CheckmateRecorder& instance();

  int depth = 0;
  const state::SimpleState* state = nullptr;

  // False (nothing added) when the path is full.
  bool push(const PathEntry& e);
  void pop() {
    if (length > 0) --length;
  }
  int pathLength() const { return length; }
  const PathEntry* findRecord(const CheckHashRecord* record) const;
  const PathEntry* findDominated(const hash::HashKey& key, const CheckHashRecord* record, bool coveredBy) const;
  const PathEntry* pathEnd() const { return entries + length; }

  // The log is opened only once enabled; it is created in the current
  // directory and never through a symbolic link.
  static void enableLog(bool on);
  std::ostream& log();
  std::ostream& stream();
  void dumpRecord(const state::SimpleState& s, const CheckHashRecord* record, int proofLimit, int disproofLimit,
                  int proofNumber, int disproofNumber);
  void printPath(std::ostream& os) const;
  void printPath() const;
  void reportFailure() const;
  static void printEntry(std::ostream& os, const PathEntry& e);

 private:
  CheckmateRecorder();
  PathEntry entries[MAX_PATH];
  int length = 0;
  std::unique_ptr<std::ostream> logStream;
  std::unique_ptr<std::ostream> nullStream;
  static bool logEnabled;
};

void check_assert(const char* function, const char* file, int line, const char* expression);

}  // namespace kiv::checkmate

#endif
