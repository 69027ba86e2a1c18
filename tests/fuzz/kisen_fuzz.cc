// Fuzz target: any bytes of a Kisen game record (".kif" 512-byte and
// ".kpf" 2048-byte records) decode to a list of moves valid in turn, or
// end early, and never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "core/csa_error.h"
#include "record/kisen.h"
#include "state/simple_state.h"

namespace {
// One record of the input, as a file that the reader opens: made with
// mkstemps in a folder of its own (mkdtemp, under the temporary folder) and
// removed with it as soon as the reader is done, so that nothing anyone
// else put in the shared temporary folder is written through and nothing
// is left behind, whether one process or many (-jobs) run.
class ScratchRecord {
 public:
  ScratchRecord(const char* suffix, const uint8_t* data, size_t size, size_t recordSize) {
    folder_ = (std::filesystem::temp_directory_path() / "kisen_fuzz.XXXXXX").string();
    if (!mkdtemp(folder_.data())) std::abort();
    path_ = folder_ + "/recordXXXXXX" + suffix;
    const int fd = mkstemps(path_.data(), static_cast<int>(std::strlen(suffix)));
    if (fd < 0) std::abort();
    std::string bytes(reinterpret_cast<const char*>(data), size < recordSize ? size : recordSize);
    bytes.resize(recordSize, '\0');
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (close(fd) != 0 || !written) std::abort();
  }
  ~ScratchRecord() {
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  ScratchRecord(const ScratchRecord&) = delete;
  ScratchRecord& operator=(const ScratchRecord&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string folder_, path_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::fuzz::silenceStandardError();
  // Each kind on its own: a game whose first move is bad is an error.
  try {
    const ScratchRecord record(".kif", data, size, kiv::record::KisenFile::RECORD_SIZE);
    kiv::record::KisenFile kif(record.path());
    kiv::fuzz::replayValidMoves(kiv::state::SimpleState(kiv::state::HIRATE), kif.readGameMoves(0));
  } catch (const kiv::record::csa::CsaIOError&) {
  }
  try {
    std::vector<kiv::Move> moves;
    std::vector<int> times;
    {
      const ScratchRecord record(".kpf", data, size, kiv::record::KisenPlusFile::RECORD_SIZE);
      kiv::record::KisenPlusFile kpf(record.path());
      kpf.readGameMoves(0, moves, times);
    }
    if (moves.size() != times.size()) std::abort();
    kiv::fuzz::replayValidMoves(kiv::state::SimpleState(kiv::state::HIRATE), moves);
  } catch (const kiv::record::csa::CsaIOError&) {
  }
  return 0;
}
