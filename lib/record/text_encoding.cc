#include "record/text_encoding.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "misc/text_encoding.h"

namespace kiv::record::encoding {
namespace {

using misc::utf8Sequence;

std::string lowerLetters(std::string_view name) {
  std::string r;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) r += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

unsigned char byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
bool isEucHigh(unsigned char c) { return c >= 0xa1 && c <= 0xfe; }

// The JIS X 0208 row (1 to 94) of a character, 0 for one outside it.
using Row = int;

// The length of the character of e at s[i] and its JIS X 0208 row; 0 when
// s[i] starts no character of e (or one cut short).
size_t character(std::string_view s, size_t i, Encoding e, Row& row) {
  const unsigned char b = byteAt(s, i);
  row = 0;
  if (b < 0x80) return 1;
  const size_t left = s.size() - i;
  switch (e) {
    case UTF_8: {
      uint32_t code;
      const size_t n = utf8Sequence(s, i, code);
      if (n != 0) {
        const uint16_t euc = misc::jisX0208EucJp(code);
        if (euc != 0) row = (euc >> 8) - 0xa0;
      }
      return n;
    }
    case EUC_JP:
      // Half-width katakana, then JIS X 0212.
      if (b == 0x8e) return left >= 2 && byteAt(s, i + 1) >= 0xa1 && byteAt(s, i + 1) <= 0xdf ? 2 : 0;
      if (b == 0x8f) return left >= 3 && isEucHigh(byteAt(s, i + 1)) && isEucHigh(byteAt(s, i + 2)) ? 3 : 0;
      if (!isEucHigh(b) || left < 2 || !isEucHigh(byteAt(s, i + 1))) return 0;
      row = b - 0xa0;
      return 2;
    case SHIFT_JIS: {
      if (b >= 0xa1 && b <= 0xdf) return 1;  // half-width katakana
      if (!((b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc)) || left < 2) return 0;
      const unsigned char c = byteAt(s, i + 1);
      if (c < 0x40 || c == 0x7f || c > 0xfc) return 0;
      row = (b <= 0x9f ? (b - 0x81) * 2 + 1 : (b - 0xc1) * 2 + 1) + (c >= 0x9f ? 1 : 0);
      return 2;
    }
    default:
      return 0;
  }
}

// What a reading pays per character: a record's text is mostly the kana,
// signs and common kanji of rows 1 to 8 and 16 to 47.
constexpr int COMMON_COST = 10, OTHER_COST = 20, INVALID_COST = 30;

long long readingCost(std::string_view s, Encoding e) {
  long long cost = 0;
  for (size_t i = 0; i < s.size();) {
    if (byteAt(s, i) < 0x80) {
      ++i;
      continue;
    }
    Row row;
    const size_t n = character(s, i, e, row);
    if (n == 0) {
      cost += INVALID_COST;
      ++i;
      continue;
    }
    cost += (row >= 1 && row <= 8) || (row >= 16 && row <= 47) ? COMMON_COST : OTHER_COST;
    i += n;
  }
  return cost;
}

constexpr Encoding JUDGED[3] = {UTF_8, EUC_JP, SHIFT_JIS};

}  // namespace

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

Encoding fromName(std::string_view name) {
  const std::string n = lowerLetters(name);
  if (n == "utf8") return UTF_8;
  if (n == "shiftjis" || n == "sjis" || n == "cp932" || n == "windows31j" || n == "mskanji") return SHIFT_JIS;
  if (n == "eucjp") return EUC_JP;
  if (n == "ascii" || n == "usascii") return ASCII;
  return UNKNOWN_ENCODING;
}

const char* nameOf(Encoding e) {
  switch (e) {
    case UTF_8:
      return "UTF-8";
    case SHIFT_JIS:
      return "Shift_JIS";
    case EUC_JP:
      return "EUC-JP";
    case ASCII:
      return "ASCII";
    default:
      return "an unknown encoding";
  }
}

void EncodingJudge::add(std::string_view text) {
  if (isAscii(text)) return;
  ascii = false;
  for (int k = 0; k < 3; ++k) cost[k] += readingCost(text, JUDGED[k]);
}

Encoding EncodingJudge::verdict() const {
  if (ascii) return ASCII;
  int best = 0;
  for (int k = 1; k < 3; ++k)
    if (cost[k] < cost[best]) best = k;
  return JUDGED[best];
}

Encoding guess(std::string_view s) {
  EncodingJudge judge;
  judge.add(s);
  return judge.verdict();
}

size_t firstInvalidByte(std::string_view s, Encoding e) {
  for (size_t i = 0; i < s.size();) {
    if (byteAt(s, i) < 0x80) {
      ++i;
      continue;
    }
    Row row;
    const size_t n = character(s, i, e, row);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

std::string toEucJp(const std::string& s, Encoding e) {
  switch (e) {
    case UTF_8:
      return isAscii(s) ? s : kiv::misc::utf8ToEucJp(s);
    case SHIFT_JIS:
      return kiv::misc::shiftJisToEucJp(s);
    default:
      return s;
  }
}

std::string readable(std::string_view s, Encoding e, size_t at, size_t limit) {
  // Where the text shown starts: a character boundary far enough before
  // byte `at` that the bytes after it fit.
  size_t from = 0;
  const size_t keep = limit / 3;
  if (at > keep && s.size() > limit) {
    for (size_t i = 0; i < s.size() && i + keep <= at;) {
      from = i;
      Row row;
      const size_t n = character(s, i, e, row);
      i += n == 0 ? 1 : n;
    }
  }
  std::string out = from > 0 ? "..." : "";
  std::string run;  // valid text not yet converted
  for (size_t i = from; i < s.size();) {
    Row row;
    const size_t n = byteAt(s, i) < 0x80 ? 1 : character(s, i, e, row);
    if (n != 0) {
      run.append(s, i, n);
      i += n;
      continue;
    }
    out += toEucJp(run, e);
    run.clear();
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byteAt(s, i));
    out += escaped;
    ++i;
  }
  out += toEucJp(run, e);
  return excerpt(out, limit);
}

std::string excerpt(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = 0;
  for (;;) {
    const unsigned char b = static_cast<unsigned char>(text[end]);
    const size_t width = b < 0x80 ? 1 : b == 0x8f ? 3 : 2;
    if (end + width > limit) break;
    end += width;
  }
  return text.substr(0, end) + "...";
}

}  // namespace kiv::record::encoding
