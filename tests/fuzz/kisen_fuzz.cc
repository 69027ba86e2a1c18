// Fuzz target: any bytes of a Kisen game record (".kif" 512-byte and
// ".kpf" 2048-byte records) decode to a list of moves valid in turn, or
// end early, and never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "core/csa_error.h"
#include "record/kisen.h"
#include "state/simple_state.h"

namespace {
std::string writeRecord(const char* suffix, const uint8_t* data, size_t size, size_t recordSize) {
  const std::string path = "/tmp/kisen_fuzz_" + std::to_string(getpid()) + suffix;
  std::string bytes(reinterpret_cast<const char*>(data), size < recordSize ? size : recordSize);
  bytes.resize(recordSize, '\0');
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::fuzz::silenceStandardError();
  // Each kind on its own: a game whose first move is bad is an error.
  try {
    kiv::record::KisenFile kif(writeRecord(".kif", data, size, kiv::record::KisenFile::RECORD_SIZE));
    kiv::fuzz::replayValidMoves(kiv::state::SimpleState(kiv::state::HIRATE), kif.readGameMoves(0));
  } catch (const kiv::record::csa::CsaIOError&) {
  }
  try {
    kiv::record::KisenPlusFile kpf(writeRecord(".kpf", data, size, kiv::record::KisenPlusFile::RECORD_SIZE));
    std::vector<kiv::Move> moves;
    std::vector<int> times;
    kpf.readGameMoves(0, moves, times);
    if (moves.size() != times.size()) std::abort();
    kiv::fuzz::replayValidMoves(kiv::state::SimpleState(kiv::state::HIRATE), moves);
  } catch (const kiv::record::csa::CsaIOError&) {
  }
  return 0;
}
