// Fuzz target: USI position texts and move words must be read or refused
// with an exception, never crash or read outside the board.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz_util.h"
#include "core/csa_error.h"
#include "record/usi.h"
#include "state/simple_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::fuzz::silenceStandardError();
  const std::string text(reinterpret_cast<const char*>(data), size);
  kiv::state::SimpleState state;
  kiv::MoveVector moves;
  try {
    kiv::record::usi::parsePosition(text, state, moves);
    kiv::state::SimpleState played(state);
    kiv::record::usi::applyPosition(text, played);
  } catch (const kiv::record::usi::ParseError&) {
  } catch (const kiv::record::csa::CsaIOError&) {
  }
  const kiv::state::SimpleState start(kiv::state::HIRATE);
  try {
    kiv::record::usi::strToMove(text, start);
  } catch (const kiv::record::usi::ParseError&) {
  }
  std::string escaped = text;
  kiv::record::usi::escape(escaped);
  kiv::record::usi::unescape(escaped);
  return 0;
}
