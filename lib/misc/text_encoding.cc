#include "misc/text_encoding.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace kiv::misc {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// An iconv descriptor opened on its first use in a thread and kept for the
// thread's life, so that reading a file line by line opens it once.
class CachedConverter {
  iconv_t cd;

 public:
  CachedConverter(const char* from, const char* to) : cd(iconv_open(to, from)) {}
  ~CachedConverter() {
    if (cd != kNoConverter) iconv_close(cd);
  }
  CachedConverter(const CachedConverter&) = delete;
  CachedConverter& operator=(const CachedConverter&) = delete;
  // In its initial shift state; kNoConverter when it could not be opened.
  iconv_t get() {
    if (cd != kNoConverter) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
  }
};

// One more descriptor of each pair stays open for the process's life, so
// that the module iconv loads for it is never unloaded as threads end. It
// is never closed: threads may still convert as the process ends, after
// exit has run the destructors of static objects. "used" keeps the
// variable and its value, which nothing reads, so that the descriptor stays
// reachable and no leak is reported.
#define KIV_CACHED_CONVERTER(from, to)                                  \
  [] {                                                                  \
    [[gnu::used]] static const iconv_t pinned = iconv_open(to, from);   \
    thread_local CachedConverter converter(from, to);                   \
    return converter.get();                                             \
  }()

// The whole of [p, p + n) through cd, or empty.
// The lead bytes of the rows of signs, letters and kana (1 to 8), where
// the signs JIS X 0213 adds (the shogi pieces "☗" and "☖", ...) stand at
// cells EUC-JP leaves empty: text keeps them there rather than as '?'.
bool isSignRowLead(unsigned char b) { return b >= 0xA1 && b <= 0xA8; }

std::string convertWhole(iconv_t cd, const char* p, std::size_t n) {
  if (cd == kNoConverter) return "";
  char buffer[16];
  char* in = const_cast<char*>(p);
  char* out = buffer;
  std::size_t inLeft = n, outLeft = sizeof(buffer);
  if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return "";
  return std::string(buffer, sizeof(buffer) - outLeft);
}

}  // namespace

std::string cp932CharacterToEucJpMs(std::string_view c) {
  return convertWhole(KIV_CACHED_CONVERTER("CP932", "EUC-JP-MS"), c.data(), c.size());
}

std::string eucJpMsCharacterToCp932(std::string_view c) {
  return convertWhole(KIV_CACHED_CONVERTER("EUC-JP-MS", "CP932"), c.data(), c.size());
}

std::string shiftJisToEucJp(const std::string& s) {
  std::string result;
  if (s.empty()) return result;
  result.reserve(s.size());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned b = static_cast<unsigned char>(s[i]);
    if (b <= 0x7F) {
      result.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    if (b >= 0xA1 && b <= 0xDF) {
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    const unsigned c = static_cast<unsigned char>(s[i + 1]);
    if (b >= 0xED) {
      // Beyond JIS X 0208: the extension kanji Windows programs write.
      const std::string euc = cp932CharacterToEucJpMs(std::string_view(s).substr(i, 2));
      result += euc.empty() ? std::string("?") : euc;
      i += 2;
      continue;
    }
    unsigned first;
    if (b <= 0x9F) first = c <= 0x9E ? 2 * b - 0x61 : 2 * b - 0x60;
    else first = c <= 0x9E ? 2 * b + 0x1F : 2 * b + 0x20;
    unsigned second;
    if (c <= 0x7F) second = c + 0x61;
    else if (c <= 0x9E) second = c + 0x60;
    else second = c + 2;
    result.push_back(static_cast<char>(first & 0xFF));
    result.push_back(static_cast<char>(second & 0xFF));
    i += 2;
  }
  return result;
}

std::string langToEncoding(const std::string& lang) {
  if (lang.empty()) return "";
  auto has = [&](const char* w) { return lang.find(w) != std::string::npos; };
  if ((has("jp") || has("JP")) && (has("euc") || has("EUC"))) return "EUC-JP";
  if (has("sjis") || has("SJIS")) return "SHIFT_JIS";
  if (has("UTF-8") || has("UTF8")) return "UTF-8";
  return "";
}

std::string convertWithIconv(iconv_t converter, const std::string& text) {
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  char buffer[1024];
  std::string result;
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* out = buffer;
  std::size_t outLeft = sizeof(buffer);
  do {
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) && errno != E2BIG)
      return "";
    if (inLeft > 0 && sizeof(buffer) - outLeft > 511) {
      result.append(buffer, sizeof(buffer) - outLeft);
      out = buffer;
      outLeft = sizeof(buffer);
    }
  } while (inLeft > 0);
  result.append(buffer, sizeof(buffer) - outLeft);
  return result;
}

std::string convertEncoding(const char* from, const char* to, const std::string& text) {
  if (std::string(from) == to) return text;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  std::string result = convertWithIconv(cd, text);
  iconv_close(cd);
  return result;
}

std::string eucToLang(const std::string& text) {
  static const char* const lang = std::getenv("LANG");
  if (lang == nullptr) return "";
  // Never destroyed, as threads may convert while the process ends.
  static const std::string& encoding = *new std::string(langToEncoding(lang));
  if (encoding.empty()) return "";
  if (encoding == "EUC-JP") return text;
  return convertEncoding("EUC-JP", encoding.c_str(), text);
}

namespace {
// Converts with cd, going on past every sequence it refuses: the character
// there (of `length(p, left)` bytes) gets a try with `fallback`, and when
// that refuses it too it becomes `replacement` and `skip` bytes are passed.
template <typename Length, typename Skip>
std::string convertReplacing(iconv_t cd, iconv_t fallback, const std::string& text, const char* replacement,
                             Length length, Skip skip, iconv_t signs = kNoConverter) {
  std::string result;
  if (cd == kNoConverter) return result;
  result.reserve(text.size() * 3 / 2 + 4);
  char buffer[1024];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof(buffer);
    const std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    const int error = errno;
    result.append(buffer, sizeof(buffer) - outLeft);
    if (r != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut off at the end).
    const unsigned char* at = reinterpret_cast<const unsigned char*>(in);
    const std::size_t n = length(at, inLeft);
    std::string other = n <= inLeft ? convertWhole(fallback, in, n) : std::string();
    if (other.empty() && n == 2 && n <= inLeft && isSignRowLead(at[0])) other = convertWhole(signs, in, n);
    std::size_t passed = n;
    if (other.empty()) {
      result += replacement;
      passed = skip(at, inLeft);
    } else {
      result += other;
    }
    in += passed;
    inLeft -= passed;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* out = buffer;
  std::size_t outLeft = sizeof(buffer);
  iconv(cd, nullptr, nullptr, &out, &outLeft);
  result.append(buffer, sizeof(buffer) - outLeft);
  return result;
}

std::size_t skipOneByte(const unsigned char*, std::size_t) { return 1; }

// The bytes of the EUC-JP character that begins with p[0].
std::size_t eucJpCharacterLength(const unsigned char* p, std::size_t) {
  const unsigned b = p[0];
  return b == 0x8F ? 3 : b == 0x8E || b >= 0xA1 ? 2 : 1;
}

// Skips one whole UTF-8 character when its shape is sound (so that a
// character EUC-JP cannot hold gives one '?'), else one byte.
std::size_t skipUtf8Sequence(const unsigned char* p, std::size_t left) {
  const unsigned b = p[0];
  std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 1;
  const std::size_t available = n < left ? n : left;  // a character cut off at the end goes whole
  for (std::size_t i = 1; i < available; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return available;
}
}  // namespace

std::string eucJpToUtf8(const std::string& text) {
  return convertReplacing(KIV_CACHED_CONVERTER("EUC-JP", "UTF-8"), KIV_CACHED_CONVERTER("EUC-JP-MS", "UTF-8"), text,
                          "\xEF\xBF\xBD", eucJpCharacterLength, skipOneByte,
                          KIV_CACHED_CONVERTER("EUC-JISX0213", "UTF-8"));
}

std::size_t utf8Sequence(std::string_view s, std::size_t i, uint32_t& code) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  std::size_t n;
  uint32_t min;
  if (b < 0x80) {
    code = b;
    return 1;
  } else if (b >= 0xc2 && b <= 0xdf) {
    n = 2, code = b & 0x1f, min = 0x80;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3, code = b & 0x0f, min = 0x800;
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4, code = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xc0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3f);
  }
  if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return n;
}

CharacterDecoder::CharacterDecoder(const char* encoding) : cd(iconv_open("UTF-32LE", encoding)) {}

CharacterDecoder::~CharacterDecoder() {
  if (cd != kNoConverter) iconv_close(cd);
}

uint32_t CharacterDecoder::operator()(std::string_view bytes) {
  if (cd == kNoConverter) return 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const std::string u = convertWhole(cd, bytes.data(), bytes.size());
  if (u.size() != 4) return 0;
  return static_cast<unsigned char>(u[0]) | static_cast<unsigned char>(u[1]) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(u[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(u[3])) << 24;
}

namespace {
// The two EUC-JP bytes of each JIS X 0208 character by its code point (all
// lie below U+10000); 0 for the others. Built once from iconv's own table,
// so that the common characters need no iconv call. Never freed, as
// threads may convert while the process ends.
const uint16_t* jisX0208ByCodePoint() {
  static const uint16_t* const table = [] {
    uint16_t* const t = new uint16_t[0x10000]();
    CharacterDecoder decode("EUC-JP");
    for (unsigned b = 0xA1; b <= 0xFE; ++b)
      for (unsigned c = 0xA1; c <= 0xFE; ++c) {
        const char euc[2] = {static_cast<char>(b), static_cast<char>(c)};
        const uint32_t code = decode(std::string_view(euc, 2));
        if (code != 0 && code < 0x10000 && t[code] == 0) t[code] = static_cast<uint16_t>(b << 8 | c);
      }
    return t;
  }();
  return table;
}
}  // namespace

uint16_t jisX0208EucJp(uint32_t code) { return code < 0x10000 ? jisX0208ByCodePoint()[code] : 0; }

std::string utf8ToEucJp(const std::string& text) {
  const uint16_t* jis = jisX0208ByCodePoint();
  std::string result;
  result.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      result.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    uint32_t code = 0;
    const std::size_t length = utf8Sequence(text, i, code);
    if (length == 0) {
      result.push_back('?');
      i += skipUtf8Sequence(reinterpret_cast<const unsigned char*>(text.data() + i), n - i);
      continue;
    }
    if (code < 0x10000 && jis[code] != 0) {
      result.push_back(static_cast<char>(jis[code] >> 8));
      result.push_back(static_cast<char>(jis[code] & 0xFF));
    } else {
      // Half-width katakana, JIS X 0212 and the Windows extension kanji.
      std::string other = convertWhole(KIV_CACHED_CONVERTER("UTF-8", "EUC-JP"), text.data() + i, length);
      if (other.empty()) other = convertWhole(KIV_CACHED_CONVERTER("UTF-8", "EUC-JP-MS"), text.data() + i, length);
      if (other.empty()) {
        other = convertWhole(KIV_CACHED_CONVERTER("UTF-8", "EUC-JISX0213"), text.data() + i, length);
        if (other.size() != 2 || !isSignRowLead(static_cast<unsigned char>(other[0]))) other.clear();
      }
      result += other.empty() ? std::string("?") : other;
    }
    i += length;
  }
  return result;
}

}  // namespace kiv::misc
