// Fuzz target: any text read as a CSA record is read or refused with
// CsaIOError; the moves read always replay into the reader's position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz_util.h"
#include "record/csa_record.h"
#include "state/num_effect_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::fuzz::silenceStandardError();
  const std::string text(reinterpret_cast<const char*>(data), size);
  kiv::record::Record record;
  std::istringstream is(text);
  kiv::record::csa::InputStream reader(is);
  try {
    reader.readRecord(&record);
  } catch (const kiv::record::csa::CsaIOError&) {
    return 0;
  }
  kiv::state::SimpleState s = record.getInitialState();
  for (kiv::Move m : record.mainLineMoves()) kiv::record::applyRecordMove(s, m);
  if (record.moveRecordCount() > 0 && !(s == reader.position())) std::abort();
  try {
    std::ostringstream os;
    os << record;
  } catch (const kiv::record::csa::CsaIOError&) {
  }
  return 0;
}
