// What the record readers share: reading a record file whole (and a file of
// fixed-size records block by block), telling a text from bytes that are
// none, and splitting a text into lines.
#ifndef KIV_RECORD_RECORD_FILE_H
#define KIV_RECORD_RECORD_FILE_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/basic_type.h"
#include "record/record.h"

namespace kiv::state {
class SimpleState;
}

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
// `read`, when given, tells whether the bytes could be read at all (false:
// no such file, a folder, a pipe, no permission), so that what was refused
// for its bytes need not be read again until it changes.
bool readRecordFile(const std::string& path, std::string& bytes, std::string& reason, bool* read = nullptr);

// Reads the text `bytes` of a record file into `record` (fresh from its
// constructor) with the reader `Stream` (csa::InputStream, ki2::InputStream
// or kakinoki::InputStream), and checks the record's initial position.
// False, with the reader's reason (which names neither a file nor a class),
// when either refuses it.
template <class Stream>
bool loadRecordText(const std::string& bytes, Record& record, std::string& reason);

// Reads the record file `path` as the viewer's File > Open does: the
// bytes by readRecordFile, then loadRecordText. False with the reason
// alone, which the caller puts after the file's name.
template <class Stream>
bool loadRecordFile(const std::string& path, Record& record, std::string& reason, bool* read = nullptr) {
  std::string bytes;
  return readRecordFile(path, bytes, reason, read) && loadRecordText<Stream>(bytes, record, reason);
}

// Why the initial position of `record` is no position a game is played
// from; empty when it is one.
std::string whyNoInitialPosition(const Record& record);

// A file of fixed-size records (a Kisen database or its index), read one
// block at a time at any offset. It is opened as readRecordFile opens a
// record file: a regular file, without waiting on a pipe.
class RecordBlockFile {
  int fd = -1;
  std::uintmax_t bytes = 0;

 public:
  RecordBlockFile() = default;
  ~RecordBlockFile();
  RecordBlockFile(const RecordBlockFile&) = delete;
  RecordBlockFile& operator=(const RecordBlockFile&) = delete;

  // False, with the reason in the words of readRecordFile, for anything but
  // a regular file that may be read.
  bool open(const std::string& path, std::string& reason);
  std::uintmax_t size() const { return bytes; }
  // The `n` bytes at `offset`; false when the file holds fewer.
  bool read(std::uintmax_t offset, unsigned char* buffer, size_t n) const;
};

// Why `path` cannot be opened as a RecordBlockFile; empty when it can.
std::string whyNoRecordBlockFile(const std::string& path);

// The bytes of a record file for a reader whose failures are `Error`:
// anything but a readable text file throws "WHO file cannot read PATH: why",
// written to standard error too.
template <class Error>
std::string recordFileText(const std::string& path, const std::string& who);

// The lines of a text, each without its line end. Lines end at "\n",
// "\r\n" or a lone "\r" (as old Mac programs write), wherever they stand:
// a text joined from files of two systems has lines of both. No encoding of
// a record has a carriage return inside a character.
class LineReader {
  std::istream& is;

 public:
  explicit LineReader(std::istream& input) : is(input) {}
  // The next line; false at the end of the text. A last line without a
  // line end is a line.
  bool next(std::string& line);
};

// Why the position refuses the move m, which it does not take, in words:
// "the other side is to move", "no such piece in hand", "the way is
// blocked", ...
std::string whyRefused(const state::SimpleState& position, Move m);
// Why m is no legal move of the position's side to move, in words: those of
// whyRefused, "it leaves the mover's king in check", "a pawn drop may not
// checkmate"; empty when it is legal. A special move or a pass is no move
// on the board.
std::string whyIllegal(const state::SimpleState& position, Move m);

// Whether a line of a kanji record (KI2 or Kakinoki, in EUC-JP) is of any
// kind such a record holds: a header "word：value", a comment or "#" line, a
// line of the move list (a move number, a side mark, the "----" head).
bool isKanjiRecordLine(const std::string& eucLine);

// What a reader of a kanji record has seen of its lines: a text that is
// not empty and none of whose lines is of a record's kinds is no record,
// and one whose move lines all fail to read is none either, not an empty
// game.
class KanjiRecordLines {
  bool recordLineSeen = false;
  int firstLine = 0;  // the first line that is not blank
  std::string firstText;
  int firstUnreadMove = 0;  // the first move line passed over
  std::string unreadText;

 public:
  void see(const std::string& eucLine, int number);
  // A line of the move list, at line `number`, that holds no move the
  // reader can read (`text`: the move as written).
  void passOver(const std::string& text, int number);
  // Why the text is no record of `format` when no move was read from it:
  // "no move can be read at line N: ..." when a move line was passed over,
  // "no line of the text is a FORMAT header, comment or move (line N: ...)"
  // when no line is of a record's kinds; empty when it may be one.
  std::string noRecord(const std::string& format) const;
};

template <class Stream>
bool loadRecordText(const std::string& bytes, Record& record, std::string& reason) {
  try {
    std::istringstream is(bytes);
    Stream reader(is);
    reader.readRecord(&record);
  } catch (const std::exception& e) {
    reason = e.what();
    return false;
  }
  reason = whyNoInitialPosition(record);
  return reason.empty();
}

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
