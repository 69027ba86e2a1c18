/*
 * Keeps node counts for a search and writes a readable trace of its moves, values and table
 * traffic. The trace is indented by a depth that addMove and addMoveEx raise and recordValue
 * lowers, so every added move needs exactly one recordValue, or all later lines are indented
 * wrongly. The window test only suppresses output and never the change of depth. Summaries go to a
 * stream given by the caller or to standard error.
 */
#include "search/count_recorder.h"

#include <iostream>

#include "record/csa_notation.h"
#include "state/simple_state.h"

namespace kiv::search {

CountRecorder::~CountRecorder() = default;

// The totals and shares reported later cover only the nodes counted since this call.
void CountRecorder::resetNodeCount() {
  nodeCount_ = 0;
  quiescenceCount_ = 0;
  checkmateCount_ = 0;
}

void CountRecorder::reportCount(std::ostream& os, double seconds) const {
  const double total = static_cast<double>(allNodeCount());
  // Rates of an empty or instant search are shown as 0.
  const double rate = seconds > 0 ? total / seconds : 0.0;
  // 50 quiescence nodes out of 200 in all give 25 percent; the test on total avoids dividing zero
  // by zero.
  const double quiesce = total > 0 ? 100.0 * static_cast<double>(quiescenceCount()) / total : 0.0;
  const double checkmate = total > 0 ? 100.0 * static_cast<double>(checkmateCount()) / total : 0.0;
  os << "#total : " << total << " in " << seconds << " sec., " << rate << " nodes/sec."
     << " (quiesce " << quiesce << "%," << " checkmate " << checkmate << "%)\n";
}

void CountRecorder::reportFinish(Move, double seconds, bool verbose) const {
  if (verbose) reportCount(std::cerr, seconds);
}

// Only reports: the position is printed after the move so that the two can be compared, and the
// caller carries on.
void CountRecorder::recordInvalidMoveInTable(const state::SimpleState& state, const MoveLogProb& move,
                                             int limit) const {
  std::cerr << "?? invalid move in table " << move.move << " " << move.logProb << " limit " << limit << "\n"
            << state;
}

void CountRecorder::printCounts(std::ostream& os) const {
  os << "#normal : " << nodeCount() << ", " << "#quiescence: " << quiescenceCount() << ", "
     << "#checkmate : " << checkmateCount() << "\n";
}

SearchRecorder::SearchRecorder(const std::string& fileName) : log(std::make_unique<Log>(fileName)) {}

SearchRecorder::~SearchRecorder() = default;

std::ostream& SearchRecorder::logStream() const {
  // Depth 0 gives one star, depth 2 three. The prefix is written at once, so a caller should go on
  // to finish the line.
  for (int i = 0; i <= log->depth; ++i) log->stream << '*';
  return log->stream << ' ';
}

void SearchRecorder::newSearch(int limit) {
  logStream() << "\nnew search: limit " << limit << ", log " << log->margin << "\n";
  // The depth is not reset here; it relies on the previous search having balanced its calls.
  log->limit = limit;
}

void SearchRecorder::addMove(const MoveLogProb& m, int lastF, int limit) {
  // Raised before the window test, since recordValue lowers it even for moves that were not
  // logged.
  ++log->depth;
  if (!inWindow(limit - 100)) return;
  logStream() << "==> " << record::csa::toText(m.move) << " " << m.logProb << "\t" << "last_f: " << lastF
              << " limit: " << limit << std::endl;
}

void SearchRecorder::addMoveEx(const MoveLogProb& m, int lastF, int limit, int n) {
  ++log->depth;
  // Tests the limit itself, where addMove tests it less 100: at limit 400 the two ask about 400
  // and 300.
  if (!inWindow(limit)) return;
  logStream() << "ex" << n << "> " << record::csa::toText(m.move) << " " << m.logProb << "\t" << "last_f: " << lastF
              << " limit: " << limit << std::endl;
}

void SearchRecorder::recordValue(Move m, int value, bool flag, int limit) {
  if (flag && inWindow(limit)) logStream() << "<== " << value << "\t" << record::csa::toText(m) << std::endl;
  // Lowered after the output, so the value line carries as many stars as the line of its move.
  --log->depth;
}

void SearchRecorder::tableHitUpperBound(Player p, int value, int lastF, int limit) {
  if (!inWindow(limit)) return;
  // The sign turns with the player: an upper bound prints as < for Black and > for White, which
  // suits values counted from Black's side.
  logStream() << "==| table answered " << (p == WHITE ? "W (ub)>" : "B (ub)<") << value << " for " << p
              << " last_f " << lastF << std::endl;
}

void SearchRecorder::tableHitLowerBound(Player p, int value, int lastF, int limit) {
  if (!inWindow(limit)) return;
  logStream() << "==| table answered " << (p == WHITE ? "W (lb)<" : "B (lb)>") << value << " for " << p
              << " last_f " << lastF << std::endl;
}

void SearchRecorder::tableStoreUpperBound(Player p, Move m, int value, int limit) {
  if (!inWindow(limit - 100)) return;
  logStream() << "|== table store " << (p == WHITE ? "W (ub)>" : "B (ub)<") << value << " "
              << record::csa::toText(m) << " limit " << limit << std::endl;
}

void SearchRecorder::tableStoreLowerBound(Player p, Move m, int value, int limit) {
  if (!inWindow(limit - 100)) return;
  logStream() << "|== table store " << (p == WHITE ? "W (lb)<" : "B (lb)>") << value << " "
              << record::csa::toText(m) << " limit " << limit << std::endl;
}

void SearchRecorder::recordLowFail(int value) {
  logStream() << "low fail,  last_f=" << value << "\n";
  // logStream() runs first, so the counts follow a prefix of their own.
  printCounts(logStream());
}

void SearchRecorder::recordHighFail(const MoveLogProb& best, int value) {
  logStream() << "high fail, last_f=" << value << " " << best << "\n";
  printCounts(logStream());
}

void SearchRecorder::reportFinish(Move best, double seconds, bool verbose) const {
  // The log gets its closing line in any case; verbose governs only the counts on standard error.
  logStream() << "search finished\t" << best << "\n";
  if (verbose) reportCount(std::cerr, seconds);
}

}  // namespace kiv::search
