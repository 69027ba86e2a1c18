// Fuzz target: any bytes read as a KI2 record are read or refused with
// Ki2IOError, and every move read is legal where it was played.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "record/ki2.h"
#include "state/num_effect_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::ostringstream sink;
  static const bool quiet = (std::cerr.rdbuf(sink.rdbuf()), true);
  (void)quiet;
  sink.str("");
  const std::string text(reinterpret_cast<const char*>(data), size);
  kiv::record::Record record;
  std::istringstream is(text);
  kiv::record::ki2::InputStream reader(is);
  try {
    reader.readRecord(&record);
  } catch (const kiv::record::ki2::Ki2IOError&) {
  }
  kiv::state::SimpleState s = record.getInitialState();
  for (kiv::Move m : record.mainLineMoves()) {
    if (!s.checkMoveValidity(m, false)) std::abort();
    kiv::record::applyRecordMove(s, m);
  }
  return 0;
}
