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

// What one line reads as in one encoding. Each character costs by how
// seldom a Japanese game record holds it where it stands: the kana and the
// full-width signs and letters; the kanji by how often Japanese text holds
// them (newspaper frequency, then joyo and jinmeiyo kanji, then level), the
// most frequent far less than a kana, those outside JIS X 0208 (the vendor
// kanji of Windows, JIS X 0212) as the rarest of level 2; half-width
// katakana as a word (which costs more than the everyday kanji of its
// bytes but for its marks), each kana more than half an everyday kanji,
// a voiced mark after a kana that takes it, a small kana or a long vowel
// after a kana less, a word of one or two more; Latin letters with
// accents little within a word that has plain Latin letters too or beside
// such a word; Greek and Cyrillic letters, the signs of Latin-1 and other
// signs much more; and characters that no record holds there (a control,
// a letter standing alone, a voiced mark after nothing it voices, a
// half-width kana alone beside full-width text, a character of one's own
// definition) most. ASCII costs nothing, but for a letter or sign right
// after a full-width character. A byte that is no character of the
// encoding, or a pair of bytes of the shape of one that the encoding does
// not hold, and a character cut short at the line's end cost as much
// again.
struct Reading {
  long long cost = 0;
  int noText = 0;      // bytes or pairs that are no character
  int cutShort = 0;    // a character cut short at the end of the line
  int unlikely = 0;    // characters no record holds where they stand
  long long doubt = 0;  // what they would cost more at the cost of the unlikely
  int rare = 0;        // likely characters that records seldom hold
  int rareHalfWidth = 0;  // of them, words of half-width katakana
  int characters = 0;  // whole characters beyond ASCII
  int wide = 0;        // likely characters of three bytes or more in UTF-8, no ASCII glued to them
  bool valid() const { return noText == 0 && cutShort == 0; }
  bool plausible() const { return valid() && unlikely == 0; }
  Reading& operator+=(const Reading& other);
};

// Which encoding a text is in (lines may be added one at a time): of the
// readings that read it whole in likely characters (Reading::plausible)
// when one does, else of all, the one that costs least, Shift_JIS before
// EUC-JP before UTF-8 at equal costs, where each likely character of three
// bytes or more counts for UTF-8 when it reads whole (other text seldom
// reads as them). So the encoding chosen reads the text whenever one does;
// in a text that none reads so, one character cut short or one stray byte
// costs no more than a few characters and does not throw it into another
// encoding.
class EncodingJudge {
  Reading readings[3];  // of UTF-8, Shift_JIS, EUC-JP
  int lines = 0;        // that are not ASCII
  size_t bytes = 0;     // of them

 public:
  void add(std::string_view line);
  // ASCII when all that was added is ASCII.
  Encoding verdict() const;
  // The lines added that are not ASCII, and their bytes.
  int textLines() const { return lines; }
  size_t textBytes() const { return bytes; }
};

// The encoding a text (of a line, after its label) that reads as text of e
// is plainly text of instead: one in which it reads whole, every character
// of it likely, at no more than two thirds of what its reading in e costs
// (its unlikely characters at the cost of the unlikely), where the reading
// in e holds a character no record holds, or one that records seldom hold
// and the other reading none such. UNKNOWN_ENCODING when there is none (an
// ASCII text has none): two likely readings leave the text in e. In a
// kanji record (`kanjiRecord`), whose moves and labels show e, half-width
// katakana that read in e are no sign of another encoding.
Encoding plainlyOther(std::string_view text, Encoding e, bool kanjiRecord = false);

// Where the text of a line of a kanji record (KI2, Kakinoki) in e starts
// after its label: after a "*" or "#" that opens it, or after the
// full-width colon of a header "word：value"; 0 for a line without one.
size_t kanjiLabelEnd(std::string_view line, Encoding e);

// Where the first byte of s stands that is no text in e (a byte of no
// character of e, a pair that is no character, or a character cut short);
// npos when all of s is text. Any byte above 0x7f is none in ASCII.
size_t firstInvalidByte(std::string_view s, Encoding e);
// Text of the given encoding to EUC-JP (ASCII and EUC-JP unchanged; the
// half-width katakana of Shift_JIS become those of EUC-JP).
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
