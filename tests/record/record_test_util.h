// Helpers of the record tests: text in other encodings made with iconv,
// fixtures, replaying a record.
#ifndef KIV_TESTS_RECORD_RECORD_TEST_UTIL_H
#define KIV_TESTS_RECORD_RECORD_TEST_UTIL_H

#include <iconv.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "record/record.h"
#include "state/simple_state.h"

namespace kiv::test {

inline std::string iconvText(const char* from, const char* to, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string in = text, out(text.size() * 4 + 16, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw std::runtime_error("iconv failed");
  out.resize(out.size() - ol);
  return out;
}
inline std::string euc(const std::string& utf8) { return iconvText("UTF-8", "EUC-JP", utf8); }
inline std::string sjis(const std::string& utf8) { return iconvText("UTF-8", "SHIFT_JIS", utf8); }

inline std::string withCrLf(const std::string& text) {
  std::string r;
  for (char c : text) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

inline std::string readFile(const std::string& path) {
  std::ifstream is(path, std::ios::binary);
  std::ostringstream os;
  os << is.rdbuf();
  return os.str();
}

inline std::string dataPath(const std::string& name) { return std::string(KIV_TEST_DATA) + "/record/" + name; }

// The position after the main line, replayed from the initial position.
inline state::SimpleState finalPosition(const record::Record& r) {
  state::SimpleState s = r.getInitialState();
  for (Move m : r.mainLineMoves()) record::applyRecordMove(s, m);
  return s;
}

inline Piece at(const state::SimpleState& s, int x, int y) { return s.pieceAt(Position(x, y)); }

// Reads `bytes` with the InputStream of one record format.
template <class Reader>
record::Record readWith(const std::string& bytes) {
  record::Record r;
  std::istringstream is(bytes);
  Reader reader(is);
  reader.readRecord(&r);
  return r;
}

// The message of the format's error that reading `bytes` throws, or "no error".
template <class Reader, class Error>
std::string errorWith(const std::string& bytes) {
  try {
    readWith<Reader>(bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace kiv::test

#endif
