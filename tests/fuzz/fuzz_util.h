// Shared pieces of the record fuzz targets.
#ifndef KIV_TESTS_FUZZ_FUZZ_UTIL_H
#define KIV_TESTS_FUZZ_FUZZ_UTIL_H

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "record/record.h"
#include "state/simple_state.h"

namespace kiv::fuzz {

// Sends standard error to a buffer emptied on each call, so that the
// readers' diagnostics do not flood the fuzzer's output.
inline void silenceStandardError() {
  static std::ostringstream sink;
  static const bool quiet = (std::cerr.rdbuf(sink.rdbuf()), true);
  (void)quiet;
  sink.str("");
}

// Reads `text` with the format's InputStream; a refusal with `Error` keeps
// the moves read before it.
template <class Reader, class Error>
void readRecordOrRefuse(const std::string& text, record::Record& record) {
  std::istringstream is(text);
  Reader reader(is);
  try {
    reader.readRecord(&record);
  } catch (const Error&) {
  }
}

// Replays `moves` from `s`; every move must be valid where it is played.
inline void replayValidMoves(state::SimpleState s, const std::vector<Move>& moves) {
  for (Move m : moves) {
    if (!s.checkMoveValidity(m, false)) std::abort();
    record::applyRecordMove(s, m);
  }
}
inline void replayValidMoves(const record::Record& record) {
  replayValidMoves(record.getInitialState(), record.mainLineMoves());
}

}  // namespace kiv::fuzz

#endif
