// Fuzz target: any bytes read as a Kakinoki record are read or refused with
// KakinokiIOError, and every move read is valid where it was played.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "record/kakinoki.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::fuzz::silenceStandardError();
  const std::string text(reinterpret_cast<const char*>(data), size);
  kiv::record::Record record;
  kiv::fuzz::readRecordOrRefuse<kiv::record::kakinoki::InputStream, kiv::record::kakinoki::KakinokiIOError>(text, record);
  kiv::fuzz::replayValidMoves(record);
  return 0;
}
