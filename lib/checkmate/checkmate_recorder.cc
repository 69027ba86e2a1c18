/*
 * Prints search diagnostics as text, partly to standard error and partly to a log stream that is
 * opened on first use. The recorder keeps a search path in a fixed array used as a stack, and its
 * finders and printers walk that array from the root. One instance serves the whole process, and
 * the mutex covers the opening of its two streams, not the path.
 */
#include "checkmate/checkmate_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <fstream>
#include <iostream>
#include <mutex>

#include "checkmate/proof_pieces.h"
#include "record/csa_notation.h"

namespace kiv::checkmate {

namespace {
// An output stream over a file descriptor it owns. Each output goes to
// the file at once: the recorder is never destroyed, so no close at exit
// would write what a buffer still held.
class FdStream : public std::ostream {
  __gnu_cxx::stdio_filebuf<char> buf;

 public:
  // The base is built before buf exists, so it starts with a null buffer and gets the real one in
  // the body. Setting the buffer clears the stream's error state, which is why badbit for a
  // negative descriptor must come last.
  explicit FdStream(int fd) : std::ostream(nullptr), buf(fd, std::ios::out) {
    rdbuf(&buf);
    setf(std::ios::unitbuf);
    if (fd < 0) setstate(std::ios::badbit);
  }
};
std::mutex openMutex;
}  // namespace

bool CheckmateRecorder::logEnabled = false;

void statisticsLine(const char* name, Player player, int a, int b, int c) {
  std::cerr << name << " (" << player << ") " << a << "/" << b << "/" << c << std::endl;
}

// A null move is allowed and leaves a default CheckMove in the entry, as for a root that no move
// led to.
CheckmateRecorder::PathEntry::PathEntry(const CheckMove* move, const char* l, const CheckHashRecord* r,
                                        const hash::HashKey& k, const search::MovePathHash& p, int pl, int dl)
    : checkMove(move ? *move : CheckMove()), label(l), record(r), key(k), path(p), proofLimit(pl), disproofLimit(dl) {}

CheckmateRecorder::CheckmateRecorder() = default;

// Initialisation of a local static runs once even if several threads make the first call together.
CheckmateRecorder& CheckmateRecorder::instance() {
  // Never destroyed, as checkmate searches may still report while the
  // process ends.
  static CheckmateRecorder& recorder = *new CheckmateRecorder();
  return recorder;
}

bool CheckmateRecorder::push(const PathEntry& e) {
  if (length >= MAX_PATH) return false;
  entries[length++] = e;
  return true;
}

// Returns pathEnd() and not null when nothing matches. That address moves with push and pop, so
// compare the result before the path changes.
const CheckmateRecorder::PathEntry* CheckmateRecorder::findRecord(const CheckHashRecord* record) const {
  for (int i = 0; i < length; ++i)
    if (entries[i].record == record) return &entries[i];
  return pathEnd();
}

// Looks for a path entry with the same board but another black hand. With coveredBy the record's
// hand must cover the entry's, otherwise the entry's must cover the record's; equal hands are
// passed over, and the match nearest the root wins.
const CheckmateRecorder::PathEntry* CheckmateRecorder::findDominated(const hash::HashKey& key,
                                                                      const CheckHashRecord* record,
                                                                      bool coveredBy) const {
  for (int i = 0; i < length; ++i) {
    const PathEntry& e = entries[i];
    if (!e.record || !e.key.isSameBoard(key) || e.record->blackHand == record->blackHand) continue;
    const bool ok = coveredBy ? pieceStandCovers(record->blackHand, e.record->blackHand)
                              : pieceStandCovers(e.record->blackHand, record->blackHand);
    if (ok) return &e;
  }
  return pathEnd();
}

void CheckmateRecorder::enableLog(bool on) { logEnabled = on; }

std::ostream& CheckmateRecorder::log() {
  std::lock_guard<std::mutex> lock(openMutex);
  // The enable flag is read only when the stream is first made. A first call with logging off
  // fixes a failed stream for the rest of the process, so enableLog(true) has to come before it.
  if (!logStream) {
    int fd = -1;
    // If the open fails, for example on a symbolic link, fd is -1 and the stream drops its output
    // without an error. A successful open empties the log of an earlier run.
    if (logEnabled) fd = ::open("checkmate.log", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    logStream = std::make_unique<FdStream>(fd);
    *logStream << ";;; -*-mode:outline-*-\n* root\n";
  }
  return *logStream;
}

std::ostream& CheckmateRecorder::stream() {
  // This call comes before the lock because log() takes the same mutex, which is not recursive;
  // locking first would deadlock.
  if (depth < 1) return log();
  std::lock_guard<std::mutex> lock(openMutex);
  if (!nullStream) nullStream = std::make_unique<std::ofstream>("/dev/null");
  return *nullStream;
}

void CheckmateRecorder::dumpRecord(const state::SimpleState& s, const CheckHashRecord* record, int proofLimit,
                                   int disproofLimit, int proofNumber, int disproofNumber) {
  std::ostream& os = log();
  os << "CheckmateRecorder::dumpRecord\n"
     << "proofLimit " << proofLimit << "\n"
     << "disProofLimit " << disproofLimit << "\n"
     << "cur proofNumber " << proofNumber << "\n"
     << "cur disProofNumber " << disproofNumber << "\n"
     << s << static_cast<const void*>(record) << "\n";
  if (record) record->dump(os, 1);
  os.flush();
}

void CheckmateRecorder::printEntry(std::ostream& os, const PathEntry& e) {
  record::csa::toText(e.checkMove.move, os);
  os << " ";
  printFlags(os, e.checkMove.flags);
  os << " " << e.label << " " << static_cast<const void*>(e.record) << " " << e.path;
  // A limit of zero counts as not given and is left out.
  if (e.proofLimit) os << " pl" << e.proofLimit;
  if (e.disproofLimit) os << " dl" << e.disproofLimit;
  if (const CheckHashRecord* r = e.record) {
    os << " depth " << r->distance << " m " << r->moves.size() << " p " << r->proof() << " d " << r->disproof()
       << " ";
    // The mask is inverted to print the flags that are not skipped. The cast drops the high bits
    // that ~ sets when it widens the value to int.
    printFlags(os, static_cast<uint8_t>(~r->skipMask));
    if (r->final_by_dominance) os << " dom by " << static_cast<const void*>(r->final_by_dominance);
    if (r->twins) {
      os << " twins " << r->twinCount;
      for (const PathTwin* t = r->twins; t; t = t->next) {
        os << " " << t->path << " ";
        record::csa::toText(t->move, os);
      }
    }
  }
}

void CheckmateRecorder::printPath(std::ostream& os) const {
  for (int i = 0; i < length; ++i) {
    os << i << " ";
    printEntry(os, entries[i]);
    os << "\n";
  }
}

void CheckmateRecorder::printPath() const { printPath(std::cerr); }

// Works with no state set and with an empty path, so a failed test can report at any time; only
// the last entry's record is dumped in full.
void CheckmateRecorder::reportFailure() const {
  if (state) std::cerr << *state << "\n";
  printPath();
  if (length > 0 && entries[length - 1].record) entries[length - 1].record->dump(std::cerr, 3);
}

// Reports and then returns: the process is not stopped, so the caller goes on after a failed test.
void check_assert(const char* function, const char* file, int line, const char* expression) {
  std::cerr << "check_assert failed: (" << expression << "), function " << function << ", file " << file
            << ", line " << line << ".\n";
  CheckmateRecorder::instance().reportFailure();
}

}  // namespace kiv::checkmate
