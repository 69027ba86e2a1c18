// Encodings of record text. Library kanji text is EUC-JP; record files come
// in Shift_JIS, UTF-8 or EUC-JP, and these helpers tell them apart and turn
// their text into EUC-JP.
#ifndef KIV_RECORD_TEXT_ENCODING_H
#define KIV_RECORD_TEXT_ENCODING_H

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::record::encoding {

enum Encoding { UNKNOWN_ENCODING, ASCII, SHIFT_JIS, UTF_8, EUC_JP };

bool isAscii(std::string_view s);
// A name written in a record's declaration ("UTF-8", "Shift_JIS", "EUC-JP",
// any case, with or without the hyphen or underscore); UNKNOWN_ENCODING else.
Encoding fromName(std::string_view name);
// The name of an encoding for messages: "UTF-8", "Shift_JIS", "EUC-JP",
// "ASCII".
const char* nameOf(Encoding e);

// Which encoding a text is in, judged by what most of it reads as: each
// character of a reading costs by how likely a record holds it (the common
// kanji, kana and signs of JIS X 0208 least, other characters more, and a
// byte that is no character of the encoding most), and the reading that
// costs least wins, UTF-8 before EUC-JP before Shift_JIS. A UTF-8 character
// is three bytes where the others are two, so a UTF-8 text read as another
// encoding needs more characters and costs more; one stray byte adds the
// cost of one byte and does not throw the text into another encoding.
// Lines may be added one at a time (no character spans a line end).
class EncodingJudge {
  long long cost[3] = {0, 0, 0};  // of UTF-8, EUC-JP, Shift_JIS
  bool ascii = true;

 public:
  void add(std::string_view text);
  // ASCII when all that was added is ASCII.
  Encoding verdict() const;
};

// The verdict of an EncodingJudge over s.
Encoding guess(std::string_view s);

// Where the first byte of s stands that is no text in e (a byte of no
// character of e, or a character cut short); npos when all of s is text.
// Any byte above 0x7f is none in ASCII.
size_t firstInvalidByte(std::string_view s, Encoding e);
// Text of the given encoding to EUC-JP (ASCII and EUC-JP unchanged).
std::string toEucJp(const std::string& s, Encoding e);
// The text of a line for a message: in EUC-JP, each byte that is no text
// in e written as "\xff"; a line longer than `limit` bytes is cut, at its
// end or, so that byte `at` of s stays in it, at its start ("...").
std::string readable(std::string_view s, Encoding e, size_t at = 0, size_t limit = 200);

// The start of an EUC-JP text for an error message: at most `limit` bytes,
// cut between characters and followed by "..." when the text is longer.
std::string excerpt(const std::string& text, size_t limit = 200);

}  // namespace kiv::record::encoding

#endif
