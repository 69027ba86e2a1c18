// What the record readers share: reading a record file whole (and a file of
// fixed-size records block by block), telling a text from bytes that are
// none, reading a text line by line in its encoding, and the bound on a
// record's moves.
#ifndef KIV_RECORD_RECORD_FILE_H
#define KIV_RECORD_RECORD_FILE_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <istream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/basic_type.h"
#include "record/record.h"
#include "record/text_encoding.h"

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
// `byName`: the encoding the file's name gives its text (encodingOfName),
// for a reader that takes one (kakinoki::InputStream).
template <class Stream>
bool loadRecordText(const std::string& bytes, Record& record, std::string& reason,
                    encoding::Encoding byName = encoding::UNKNOWN_ENCODING);

// The encoding a record file's name gives its text by the format's own
// convention: UTF-8 for a Kakinoki record ".kifu" (in any case);
// UNKNOWN_ENCODING for the others, whose text tells.
encoding::Encoding encodingOfName(const std::string& path);

// Reads the record file `path` as the viewer's File > Open does: the
// bytes by readRecordFile, then loadRecordText. False with the reason
// alone, which the caller puts after the file's name.
template <class Stream>
bool loadRecordFile(const std::string& path, Record& record, std::string& reason, bool* read = nullptr) {
  std::string bytes;
  return readRecordFile(path, bytes, reason, read) &&
         loadRecordText<Stream>(bytes, record, reason, encodingOfName(path));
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

// A record may be of any length a game reaches: this bound, far beyond any
// game played, keeps a text without end from being read for ever, and is
// the same for every reader.
constexpr int MAX_RECORD_MOVES = 100000;

// Why a record is refused at a move beyond MAX_RECORD_MOVES: "too many
// moves at line N: ..." with the EUC-JP text of that line.
std::string tooManyMoves(int line, const std::string& eucText);

// The lines of a record's text, read one at a time from a stream and
// handed out in EUC-JP: the line source of every text reader, which holds
// no more of the text than the line it hands out, and all of the text
// after it only while it judges the encoding.
//
// Lines end at "\n", "\r\n" or a lone "\r" (as old Mac programs write),
// wherever they stand: a text joined from files of two systems has lines
// of both. No encoding of a record has a carriage return inside a
// character. A last line without a line end is a line.
//
// The encoding: UTF-8 after a byte-order mark (which is dropped, also when
// it is written twice), else the one a line declares (the format tells
// which lines do, see Declaration), else the one the file's name gives
// (`byName`), else the one the text reads as (encoding::EncodingJudge),
// judged when the first line that is not ASCII is met, over that line and
// the lines after it that are not ASCII, their first megabyte (the rest of
// the text, at most MAX_RECORD_FILE_BYTES of it, is read for a
// declaration). A line with a
// byte that is no text in that encoding is not handed out: the record is
// refused, naming the line and the byte; so is a line that reads in it but
// is plainly text of another encoding (encoding::plainlyOther), naming the
// line and that encoding, unless the encoding was judged by that line
// alone. A line's label ("N+", "先手：", ...) is the record's own, so the
// text after it is judged (see Label): a label in the record's encoding
// and a text in another is refused so too.
class RecordText {
 public:
  // What a line says of the encoding of the text it is in: nothing
  // (nullopt), the encoding it declares, or UNKNOWN_ENCODING for a
  // declared name this library does not know, which refuses the record.
  // `number` is the line's number, from 1.
  using Declaration = std::optional<encoding::Encoding> (*)(std::string_view line, int number);
  // Where the text of a line (that reads as text of e) starts after the
  // label the format gives it; 0 for a line without one.
  using Label = size_t (*)(std::string_view line, encoding::Encoding e);

  // `kanjiRecord`: a KI2 or Kakinoki record, whose moves and labels show
  // its encoding (see encoding::plainlyOther).
  explicit RecordText(std::istream& input, Declaration declaration = nullptr,
                      encoding::Encoding byName = encoding::UNKNOWN_ENCODING, Label label = nullptr,
                      bool kanjiRecord = false);

  // The next line, in EUC-JP and without its line end; false at the end of
  // the text, and false with `why` set when the record is refused at the
  // line: a byte that is no text (`line` then holds it readably, the byte
  // written as "\xff"), text of another encoding (`line` then holds it in
  // that one), an unknown declared encoding, a stream that fails.
  bool read(std::string& line, std::string& why);
  // Counts a move read from `line`, the line read last: empty, or, for a
  // move beyond MAX_RECORD_MOVES, why the record is refused.
  std::string countMove(const std::string& line);
  // The number of the line read last; 0 before the first.
  int lineNumber() const { return number; }
  // The encoding the text is read in; ASCII while all of it read so far is.
  encoding::Encoding encoding() const;

 private:
  bool rawLine(std::string& line);
  // Reads more of the stream; false at its end.
  bool fill();
  // Whether line `n` declares the encoding: then it is the text's, or, for
  // a name not known, `why` refuses the record.
  bool declares(std::string_view line, int n, std::string& why);
  // Chooses the encoding at the first line that is not ASCII, `line`.
  void judge(const std::string& line, std::string& why);

  std::istream& is;
  Declaration declaration;
  encoding::Encoding nameEncoding;
  Label label;
  bool kanjiRecord;
  std::string buffer;  // read from the stream, not yet handed out from `at` on
  size_t at = 0;
  size_t scanned = 0;  // no line end before it, from `at` on
  bool ended = false;  // the stream holds nothing more
  bool started = false;
  encoding::Encoding textEncoding = encoding::UNKNOWN_ENCODING;
  bool judgedByOneLine = false;
  int number = 0;
  int moves = 0;
};

// A stream over a text held elsewhere, which must outlive it: a record
// read from memory is not copied first.
class TextInput : public std::istream {
  struct View : std::streambuf {
    explicit View(std::string_view text) {
      char* p = const_cast<char*>(text.data());  // only read
      setg(p, p, p + text.size());
    }
  } view;

 public:
  explicit TextInput(std::string_view text) : std::istream(nullptr), view(text) { rdbuf(&view); }
};

// The encoding a record file's name gives its text (encodingOfName), for the
// constructor of a reader whose format has such a convention.
struct NamedEncoding {
  encoding::Encoding encoding = encoding::UNKNOWN_ENCODING;
};

// RecordText for a reader whose failures are `Error`: a refusal throws it.
template <class Error>
class RecordLines : public RecordText {
 public:
  using RecordText::RecordText;
  bool next(std::string& line) {
    std::string why;
    if (read(line, why)) return true;
    if (!why.empty()) throw Error(why);
    return false;
  }
  // Before a move read from `line` is added to the record.
  void takeMove(const std::string& line) {
    if (const std::string why = countMove(line); !why.empty()) throw Error(why);
  }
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
bool loadRecordText(const std::string& bytes, Record& record, std::string& reason, encoding::Encoding byName) {
  try {
    TextInput is(bytes);
    if constexpr (std::is_constructible_v<Stream, std::istream&, NamedEncoding>) {
      Stream reader(is, NamedEncoding{byName});
      reader.readRecord(&record);
    } else {
      Stream reader(is);
      reader.readRecord(&record);
    }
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
