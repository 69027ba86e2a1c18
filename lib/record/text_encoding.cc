#include "record/text_encoding.h"

#include <cctype>
#include <cstdint>

#include "misc/text_encoding.h"

namespace kiv::record::encoding {
namespace {

using misc::utf8Sequence;

bool hasJapanese(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    uint32_t code;
    const size_t n = utf8Sequence(s, i, code);
    if (n == 0) return false;
    if ((code >= 0x3000 && code <= 0x9fff) || (code >= 0xff00 && code <= 0xffef)) return true;
    i += n;
  }
  return false;
}

std::string lowerLetters(std::string_view name) {
  std::string r;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) r += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool isValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    uint32_t code;
    const size_t n = utf8Sequence(s, i, code);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool isValidEucJp(std::string_view s) {
  auto high = [](unsigned char c) { return c >= 0xa1 && c <= 0xfe; };
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
    } else if (b == 0x8e) {  // half-width katakana
      if (i + 1 >= s.size()) return false;
      const unsigned char c = static_cast<unsigned char>(s[i + 1]);
      if (c < 0xa1 || c > 0xdf) return false;
      i += 2;
    } else if (b == 0x8f) {  // JIS X 0212
      if (i + 2 >= s.size() || !high(static_cast<unsigned char>(s[i + 1])) ||
          !high(static_cast<unsigned char>(s[i + 2])))
        return false;
      i += 3;
    } else if (high(b)) {
      if (i + 1 >= s.size() || !high(static_cast<unsigned char>(s[i + 1]))) return false;
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

bool isValidShiftJis(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80 || (b >= 0xa1 && b <= 0xdf)) {
      ++i;
    } else if ((b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc)) {
      if (i + 1 >= s.size()) return false;
      const unsigned char c = static_cast<unsigned char>(s[i + 1]);
      if (c < 0x40 || c == 0x7f || c > 0xfc) return false;
      i += 2;
    } else {
      return false;
    }
  }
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

Encoding guess(std::string_view s) {
  if (isAscii(s)) return ASCII;
  const bool utf8 = isValidUtf8(s), euc = isValidEucJp(s);
  if (utf8 && (!euc || hasJapanese(s))) return UTF_8;
  if (euc) return EUC_JP;
  return SHIFT_JIS;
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
