// What the text record readers share: reading a record file whole, telling
// a text from bytes that are none, and splitting a text into lines.
#ifndef KIV_RECORD_RECORD_FILE_H
#define KIV_RECORD_RECORD_FILE_H

#include <cstdint>
#include <iostream>
#include <istream>
#include <string>
#include <string_view>

namespace kiv::record {

// Longest record file read: far more than any game with its comments.
constexpr std::uintmax_t MAX_RECORD_FILE_BYTES = std::uintmax_t(32) << 20;

// Why `text` cannot be the text of a record: "it is UTF-16 text ..." for a
// UTF-16 or UTF-32 byte-order mark, "it is no text: a NUL byte at line N";
// empty when it may be one.
std::string whyNoText(std::string_view text);

// The bytes of the record file `path`, at most MAX_RECORD_FILE_BYTES of
// them, which must be text. False, with the reason ("it is a directory",
// "No such file or directory", "it holds more than ... bytes", whyNoText),
// for anything else; a pipe or a device is refused without waiting on it.
bool readRecordFile(const std::string& path, std::string& bytes, std::string& reason);

// The bytes of a record file for a reader whose failures are `Error`:
// anything but a readable text file throws "WHO file cannot read PATH: why",
// written to standard error too.
template <class Error>
std::string recordFileText(const std::string& path, const std::string& who);

// The lines of a text, each without its line end. Lines end at "\n" or
// "\r\n"; in a text whose first line ends with a lone "\r" (as old Mac
// programs write) they end at "\r" as well.
class LineReader {
  std::istream& is;
  enum { UNKNOWN, LINE_FEED, CARRIAGE_RETURN } ends = UNKNOWN;

 public:
  explicit LineReader(std::istream& input) : is(input) {}
  // The next line; false at the end of the text. A last line without a
  // line end is a line.
  bool next(std::string& line);
};

// Whether a line of a kanji record (KI2 or Kakinoki, in EUC-JP) is of any
// kind such a record holds: a header "word：value", a comment or "#" line, a
// line of the move list (a move number, a side mark, the "----" head).
bool isKanjiRecordLine(const std::string& eucLine);

// What a reader of a kanji record has seen of its lines: a text that is
// not empty and none of whose lines is of a record's kinds is no record,
// not an empty game.
class KanjiRecordLines {
  bool recordLineSeen = false;
  int firstLine = 0;  // the first line that is not blank
  std::string firstText;

 public:
  void see(const std::string& eucLine, int number);
  // Why the text is no record of `format` when no move was read from it:
  // "no line of the text is a FORMAT header, comment or move (line N:
  // ...)"; empty when it may be one.
  std::string noRecord(const std::string& format) const;
};

template <class Error>
std::string recordFileText(const std::string& path, const std::string& who) {
  std::string bytes, reason;
  if (readRecordFile(path, bytes, reason)) return bytes;
  const std::string message = who + " file cannot read " + path + ": " + reason;
  std::cerr << message << std::endl;
  throw Error(message);
}

}  // namespace kiv::record

#endif
