// Text-encoding conversion. Kanji text inside the library is EUC-JP;
// Shift_JIS and UTF-8 input is converted to it, and it is converted to
// UTF-8 for display and to the terminal's encoding for diagnostics.
#ifndef KIV_MISC_TEXT_ENCODING_H
#define KIV_MISC_TEXT_ENCODING_H

#include <iconv.h>

#include <string>

namespace kiv::misc {

// Arithmetic conversion of the double-byte characters; half-width katakana
// and a lone trailing lead byte are dropped.
std::string shiftJisToEucJp(const std::string& s);
// The encoding named by a LANG value ("EUC-JP", "SHIFT_JIS", "UTF-8"), or empty.
std::string langToEncoding(const std::string& lang);
// EUC-JP text in the terminal's encoding (from LANG, read once); empty
// when LANG is unset or names no known encoding, or the text does not convert.
std::string eucToLang(const std::string& text);
// Through iconv; empty when the text does not convert.
std::string convertEncoding(const char* from, const char* to, const std::string& text);
std::string convertWithIconv(iconv_t converter, const std::string& text);

// EUC-JP to UTF-8; every byte sequence that is no EUC-JP character becomes U+FFFD.
std::string eucJpToUtf8(const std::string& text);
// UTF-8 to EUC-JP; every invalid sequence and every character EUC-JP
// cannot hold becomes '?'.
std::string utf8ToEucJp(const std::string& text);

}  // namespace kiv::misc

#endif
