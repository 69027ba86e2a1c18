// Encodings of record text. Library kanji text is EUC-JP; record files come
// in Shift_JIS, UTF-8 or EUC-JP, and these helpers tell them apart and turn
// their text into EUC-JP.
#ifndef KIV_RECORD_TEXT_ENCODING_H
#define KIV_RECORD_TEXT_ENCODING_H

#include <string>
#include <string_view>

namespace kiv::record::encoding {

enum Encoding { UNKNOWN_ENCODING, ASCII, SHIFT_JIS, UTF_8, EUC_JP };

bool isAscii(std::string_view s);
bool isValidUtf8(std::string_view s);
bool isValidEucJp(std::string_view s);
bool isValidShiftJis(std::string_view s);
// A name written in a record's declaration ("UTF-8", "Shift_JIS", "EUC-JP",
// any case, with or without the hyphen or underscore); UNKNOWN_ENCODING else.
Encoding fromName(std::string_view name);
// The likely encoding of a record's text: ASCII when it has no byte above
// 0x7f; else UTF-8 when it is valid UTF-8 holding Japanese characters, else
// EUC-JP when it is valid EUC-JP, else Shift_JIS. (Japanese Shift_JIS text
// is no EUC-JP: its kana, full-width digits and signs and most of its kanji
// start with bytes below 0xa1.)
Encoding guess(std::string_view s);
// Text of the given encoding to EUC-JP (ASCII and EUC-JP unchanged).
std::string toEucJp(const std::string& s, Encoding e);

// The start of an EUC-JP text for an error message: at most `limit` bytes,
// cut between characters and followed by "..." when the text is longer.
std::string excerpt(const std::string& text, size_t limit = 200);

}  // namespace kiv::record::encoding

#endif
