// Fuzz target: any bytes read as a KI2 record are read or refused with
// Ki2IOError, and every move read is legal where it was played.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "record/ki2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::fuzz::silenceStandardError();
  const std::string text(reinterpret_cast<const char*>(data), size);
  kiv::record::Record record;
  kiv::fuzz::readRecordOrRefuse<kiv::record::ki2::InputStream, kiv::record::ki2::Ki2IOError>(text, record);
  kiv::fuzz::replayValidMoves(record);
  return 0;
}
