// Text-encoding conversion. Kanji text inside the library is EUC-JP;
// Shift_JIS and UTF-8 input is converted to it, and it is converted to
// UTF-8 for display and to the terminal's encoding for diagnostics.
#ifndef KIV_MISC_TEXT_ENCODING_H
#define KIV_MISC_TEXT_ENCODING_H

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::misc {

// Arithmetic conversion of the JIS X 0208 characters; the extension kanji
// of Windows (lead bytes from 0xED) go through EUC-JP-MS, and one that has
// no form there becomes '?'. Half-width katakana and a lone trailing lead
// byte are dropped.
std::string shiftJisToEucJp(const std::string& s);
// One character between Windows' Shift_JIS (CP932) and its EUC-JP
// (EUC-JP-MS, where the extension kanji are three bytes from 0x8F); empty
// when it has no form in the other.
std::string cp932CharacterToEucJpMs(std::string_view c);
std::string eucJpMsCharacterToCp932(std::string_view c);
// The encoding named by a LANG value ("EUC-JP", "SHIFT_JIS", "UTF-8"), or empty.
std::string langToEncoding(const std::string& lang);
// EUC-JP text in the terminal's encoding (from LANG, read once); empty
// when LANG is unset or names no known encoding, or the text does not convert.
std::string eucToLang(const std::string& text);
// Through iconv; empty when the text does not convert.
std::string convertEncoding(const char* from, const char* to, const std::string& text);
std::string convertWithIconv(iconv_t converter, const std::string& text);

// Length of the UTF-8 sequence at s[i] and its code point; 0 when broken
// (cut off, overlong, a surrogate, beyond U+10FFFF).
std::size_t utf8Sequence(std::string_view s, std::size_t i, uint32_t& code);

// The two EUC-JP bytes (first byte high) of the JIS X 0208 character with
// this code point; 0 for a code point JIS X 0208 does not hold.
uint16_t jisX0208EucJp(uint32_t code);

// Decodes single characters of one encoding (an iconv name), for tables
// built once.
class CharacterDecoder {
  iconv_t cd;

 public:
  explicit CharacterDecoder(const char* encoding);
  ~CharacterDecoder();
  CharacterDecoder(const CharacterDecoder&) = delete;
  CharacterDecoder& operator=(const CharacterDecoder&) = delete;
  // The code point of `bytes` when they are exactly one character of the
  // encoding; 0 when they are none (or the encoding is not known).
  uint32_t operator()(std::string_view bytes);
};

// EUC-JP to UTF-8; the characters only EUC-JP-MS knows (Windows'
// extension kanji, circled numbers) are taken from it, the signs of JIS X
// 0213 at cells of the rows 1 to 8 that both leave empty ("☗", "☖", ...)
// from EUC-JIS-2004, and every byte sequence that is none of these becomes
// U+FFFD.
std::string eucJpToUtf8(const std::string& text);
// UTF-8 to EUC-JP, the characters EUC-JP lacks in their EUC-JP-MS form,
// or as the signs of JIS X 0213 in rows 1 to 8; every invalid sequence
// and every character none of these holds becomes '?'.
// Both keep their converters open in the calling thread.
std::string utf8ToEucJp(const std::string& text);

}  // namespace kiv::misc

#endif
