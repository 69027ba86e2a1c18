/*
 * Turns record text of several encodings into EUC-JP lines, reads fixed blocks from database
 * files, and puts into words why a file, position or move is refused. RecordText pulls chunks into
 * a buffer and cuts lines from it; ASCII lines pass while the encoding is open, and the first line
 * with other bytes makes judge() look ahead and settle it for the rest of the text. The functions
 * that return a reason as a string return an empty one when there is nothing to object to, except
 * whyRefused, which expects a move already found invalid.
 */
#include "record/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "misc/data_file.h"
#include "move_generator/legal_moves.h"
#include "record/kanji.h"
#include "record/text_encoding.h"
#include "state/num_effect_state.h"

namespace kiv::record {

std::string tooManyMoves(int line, const std::string& eucText) {
  return "too many moves at line " + std::to_string(line) + ": " + encoding::excerpt(eucText);
}

namespace {

constexpr size_t CHUNK_BYTES = 64 << 10;
// How much of the text that is not ASCII the judge of its encoding reads.
constexpr size_t JUDGED_TEXT_BYTES = 1 << 20;

// The end of the line of `text` that starts at `from`, and in `next` where
// the line after it starts; npos when no line end follows in `text`.
size_t lineEnd(std::string_view text, size_t from, size_t& next) {
  const size_t end = text.find_first_of("\r\n", from);
  if (end == std::string_view::npos) return end;
  next = end + 1;
  // A carriage return and line feed count as one line end: in "a\r\nb" searched from 0, the end is
  // 1 and the next line starts at 3.
  if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
  return end;
}

}  // namespace

RecordText::RecordText(std::istream& input, Declaration d, encoding::Encoding byName, Label l, bool kanji)
    : is(input), declaration(d), nameEncoding(byName), label(l), kanjiRecord(kanji) {}

// Until a mark, a declaration or a non-ASCII line settles the encoding, the text read so far is
// ASCII and is reported as such.
encoding::Encoding RecordText::encoding() const {
  return textEncoding == encoding::UNKNOWN_ENCODING ? encoding::ASCII : textEncoding;
}

// Drops the consumed bytes before `at` and appends one chunk, so offsets and views into the buffer
// do not survive a call. `scanned` is never below `at` and shifts with it: 100 and 150 become 0
// and 50. A stream that is not good counts as ended.
bool RecordText::fill() {
  if (ended) return false;
  if (at > 0) {
    buffer.erase(0, at);
    scanned -= at;
    at = 0;
  }
  std::streambuf* source = is.good() ? is.rdbuf() : nullptr;
  char chunk[CHUNK_BYTES];
  const std::streamsize got = source ? source->sgetn(chunk, CHUNK_BYTES) : 0;
  if (got <= 0) {
    ended = true;
    return false;
  }
  buffer.append(chunk, static_cast<size_t>(got));
  return true;
}

// `at` is where the current line starts and `scanned` how far it has been searched, so a line
// spanning several chunks is not searched again from its start.
bool RecordText::rawLine(std::string& line) {
  for (;;) {
    size_t next = 0;
    const size_t end = lineEnd(buffer, scanned, next);
    if (end != std::string::npos) {
      // A carriage return last in what was read may have its line feed
      // still to come.
      if (buffer[end] == '\r' && next == buffer.size() && !ended) {
        // Either the next byte arrives or `ended` is set, so the repeated search cannot loop here
        // for good.
        fill();
        continue;
      }
      line.assign(buffer, at, end - at);
      at = scanned = next;
      return true;
    }
    scanned = buffer.size();
    // A last line without a line end is still returned, while a text that finishes with a line end
    // yields no extra empty line.
    if (ended) {
      if (at == buffer.size()) return false;
      line.assign(buffer, at, std::string::npos);
      at = scanned = buffer.size();
      return true;
    }
    fill();
  }
}

// True also for a declaration of an unknown encoding; then `why` is set and textEncoding stays
// open, so callers must test `why` as well.
bool RecordText::declares(std::string_view line, int n, std::string& why) {
  const std::optional<encoding::Encoding> declared = declaration ? declaration(line, n) : std::nullopt;
  if (!declared) return false;
  if (*declared == encoding::UNKNOWN_ENCODING)
    why = "unknown encoding at line " + std::to_string(n) + ": " + encoding::readable(line, encoding::ASCII);
  else
    textEncoding = *declared;
  return true;
}

// Settles the encoding when the first non-ASCII line turns up. A declaration in that line or in
// the text buffered after it comes first, then the encoding given by the file name, then the
// judge's verdict. The lines looked at here stay in the buffer and are still handed out by later
// reads.
void RecordText::judge(const std::string& first, std::string& why) {
  // A text in memory tells how much of it is left.
  if (const std::streamsize left = is.good() ? is.rdbuf()->in_avail() : 0; left > 0)
    buffer.reserve(buffer.size() + std::min<size_t>(static_cast<size_t>(left), MAX_RECORD_FILE_BYTES) + CHUNK_BYTES);
  while (buffer.size() - at < MAX_RECORD_FILE_BYTES && fill()) {
  }
  encoding::EncodingJudge verdict;
  // Taken after the last fill(), which would invalidate the view.
  const std::string_view rest = std::string_view(buffer).substr(at);
  // This line, then the lines after it.
  std::string_view line = first;
  size_t from = 0;
  // read() has already counted the first line, so `number` is its own number and the lines after
  // it follow on.
  for (int n = number;; ++n) {
    if (declares(line, n, why)) return;
    // A megabyte of text leaves no doubt; the lines after it are still
    // read for a declaration, and each line is checked as it is read.
    if (nameEncoding == encoding::UNKNOWN_ENCODING && verdict.textBytes() < JUDGED_TEXT_BYTES) verdict.add(line);
    if (from >= rest.size()) break;
    size_t next = rest.size();
    size_t end = lineEnd(rest, from, next);
    if (end == std::string_view::npos) end = rest.size();
    line = rest.substr(from, end - from);
    from = next;
  }
  if (nameEncoding != encoding::UNKNOWN_ENCODING) {
    textEncoding = nameEncoding;
  } else {
    textEncoding = verdict.verdict();
    // Judged by one line alone, that line is no line of another encoding.
    judgedByOneLine = verdict.textLines() == 1;
  }
}

// False means the end of the text when `why` is empty and a refused line or failed read otherwise.
// For a line refused for its bytes or its encoding, `line` is left as a readable form for the
// message, not as EUC-JP.
bool RecordText::read(std::string& line, std::string& why) {
  why.clear();
  if (!started) {
    started = true;
    // Marks that end what was read may have more of them after them.
    for (;;) {
      // A mark may be split between two chunks, so enough bytes for a whole one are gathered
      // before looking.
      while (buffer.size() - at < misc::UTF8_BYTE_ORDER_MARK.size() && fill()) {
      }
      const size_t marks = misc::leadingByteOrderMarks(std::string_view(buffer).substr(at));
      if (marks == 0) break;
      at = scanned = at + marks;
      // With the encoding settled by a mark, neither declarations nor the file name are consulted
      // any more.
      textEncoding = encoding::UTF_8;
    }
  }
  if (!rawLine(line)) {
    if (is.bad()) why = "the text cannot be read after line " + std::to_string(number);
    return false;
  }
  ++number;
  if (textEncoding == encoding::UNKNOWN_ENCODING) {
    if (encoding::isAscii(line)) {
      declares(line, number, why);
      return why.empty();
    }
    judge(line, why);
    if (!why.empty()) return false;
  }
  const size_t bad = encoding::firstInvalidByte(line, textEncoding);
  if (bad != std::string::npos) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(line[bad]));
    line = encoding::readable(line, textEncoding, bad);
    why = std::string("byte ") + byte + " is no " + encoding::nameOf(textEncoding) + " text at line " +
          std::to_string(number) + ": " + line;
    return false;
  }
  // Text that reads, but is plainly of another encoding, would show as
  // other characters.
  const size_t textAt = label ? std::min(label(line, textEncoding), line.size()) : 0;
  const std::string_view text = std::string_view(line).substr(textAt);
  if (const encoding::Encoding other =
          judgedByOneLine ? encoding::UNKNOWN_ENCODING : encoding::plainlyOther(text, textEncoding, kanjiRecord);
      other != encoding::UNKNOWN_ENCODING) {
    line = encoding::readable(std::string_view(line).substr(0, textAt), textEncoding) +
           encoding::readable(text, other);
    why = std::string(encoding::nameOf(other)) + " text in a " + encoding::nameOf(textEncoding) +
          " record at line " + std::to_string(number) + ": " + line;
    return false;
  }
  line = encoding::toEucJp(line, textEncoding);
  return true;
}

// A move at the limit is refused without being counted, so `moves` does not exceed
// MAX_RECORD_MOVES.
std::string RecordText::countMove(const std::string& line) {
  if (moves >= MAX_RECORD_MOVES) return tooManyMoves(number, line);
  ++moves;
  return "";
}

// The ending is compared without regard to case: "GAME.KIFU" gives UTF-8, while "game.kif" leaves
// the encoding open.
encoding::Encoding encodingOfName(const std::string& path) {
  const std::string suffix = ".kifu";
  if (path.size() < suffix.size()) return encoding::UNKNOWN_ENCODING;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - suffix.size() + i])) != suffix[i])
      return encoding::UNKNOWN_ENCODING;
  return encoding::UTF_8;
}

std::string whyNoText(std::string_view text) {
  std::string why = misc::whyNoText(text);
  // Text of another encoding: which ones a record may be in.
  if (why.rfind("it is UTF-", 0) == 0) why += "; records are read in UTF-8, Shift_JIS or EUC-JP";
  return why;
}

// `read` tells a file that could not be read from one that was read and then refused. An oversized
// file leaves `bytes` empty, but bytes refused as no text stay available to the caller.
bool readRecordFile(const std::string& path, std::string& bytes, std::string& reason, bool* read) {
  std::uintmax_t size = 0;
  const bool wasRead = misc::readFileBytes(path, bytes, reason, MAX_RECORD_FILE_BYTES + 1, &size);
  if (read) *read = wasRead;
  if (!wasRead) return false;
  if (size > MAX_RECORD_FILE_BYTES) {
    reason = "it holds " + std::to_string(size) + " bytes, more than " + std::to_string(MAX_RECORD_FILE_BYTES) +
             " bytes, which no game record needs";
    bytes.clear();
    return false;
  }
  reason = whyNoText(bytes);
  return reason.empty();
}

// Names the first rule a move breaks. The last reason of each branch is reached by elimination, so
// a valid move would also get one; call it after checkMoveValidity has failed.
std::string whyRefused(const state::SimpleState& s, Move m) {
  const Player p = m.player();
  if (p != s.turn()) return "the other side is to move";
  const Piece target = s.pieceAt(m.to());
  if (m.isDrop()) {
    if (!s.hasPieceOnStand(p, m.ptype())) return "no such piece in hand";
    if (!target.isEmpty()) return "the square is not empty";
    if (!s.checkMoveShape(m, false)) return "the piece could never move from that square";
    return "a second pawn on the file";
  }
  const Piece mover = s.pieceAt(m.from());
  if (!mover.isOwnerOf(p)) return "no piece of the side to move on the origin square";
  // A promoting move carries the promoted type, while the piece on the origin square is still
  // unpromoted.
  if (mover.ptype() != (m.isPromotion() ? unpromote(m.ptype()) : m.ptype()))
    return "the origin square holds another piece";
  if (target.isOwnerOf(p)) return "the destination holds a piece of the same side";
  if (!s.checkMoveShape(m, false)) return "the piece cannot move or promote that way";
  return "the way is blocked";
}

std::string whyIllegal(const state::SimpleState& s, Move m) {
  if (!m.isNormal()) return "it is no move on the board";
  if (!s.checkMoveValidity(m, false)) return whyRefused(s, m);
  // The move is tried on a copy, so `s` stays as it was. Once the move is known to be valid but
  // illegal, playing it shows whether the mover's king is left in check; if not, the pawn drop
  // rule is what remains.
  state::NumEffectState position(s);
  if (move_generator::isLegalMove(position, m)) return "";
  position.makeMove(m);
  if (position.inCheck(m.player())) return "it leaves the mover's king in check";
  return "a pawn drop may not checkmate";
}

// The position is built just for the exception it may throw, whose text becomes the reason.
std::string whyNoInitialPosition(const Record& record) {
  try {
    record.initialEffectState();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

RecordBlockFile::~RecordBlockFile() {
  if (fd >= 0) ::close(fd);
}

// The members are reset first and set again after the last check, so a failed open leaves no file
// open and a size of zero, even if another file was open before.
bool RecordBlockFile::open(const std::string& path, std::string& reason) {
  if (fd >= 0) ::close(fd);
  fd = -1;
  bytes = 0;
  // A device is not even opened; a pipe that takes the file's place in
  // between is opened without waiting for a writer, and refused.
  reason = misc::whyNotARegularFile(path);
  if (!reason.empty()) return false;
  const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st;
  // Checks the file that was opened, since the path may have come to name another one after the
  // first test.
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    reason = misc::whyNotARegularFile(path);
    // The path may name a regular file again by now; the fallback keeps a failure from returning
    // an empty reason.
    if (reason.empty()) reason = "it is not a regular file";
    return false;
  }
  fd = opened;
  bytes = static_cast<std::uintmax_t>(st.st_size);
  return true;
}

// Succeeds when all n bytes are read; on failure the buffer may be partly filled. pread leaves the
// file offset alone, so blocks can be read in any order. If 300 of 512 bytes arrive, the next call
// asks for 212 at offset + 300.
bool RecordBlockFile::read(std::uintmax_t offset, unsigned char* buffer, size_t n) const {
  if (fd < 0) return false;
  for (size_t done = 0; done < n;) {
    const ssize_t got = ::pread(fd, buffer + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

std::string whyNoRecordBlockFile(const std::string& path) {
  RecordBlockFile file;
  std::string reason;
  file.open(path, reason);
  return reason;
}

// A loose test: the first character after white space decides for comments, numbered moves and the
// two side marks, and a colon mark or "----" counts anywhere in the line. A blank line is no
// record line.
bool isKanjiRecordLine(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return false;
  const char c = line[first];
  if (c == '#' || c == '*' || (c >= '0' && c <= '9')) return true;
  if (line.compare(first, kanji::BLACK_MARK.size(), kanji::BLACK_MARK) == 0 ||
      line.compare(first, kanji::WHITE_MARK.size(), kanji::WHITE_MARK) == 0)
    return true;
  return line.find(kanji::COLON) != std::string::npos || line.find("----") != std::string::npos;
}

// Keeps the first line that is not blank for the message and stops looking once a record line is
// found. Line numbers must start at 1, as 0 stands for none seen.
void KanjiRecordLines::see(const std::string& line, int number) {
  if (recordLineSeen) return;
  if (firstLine == 0 && line.find_first_not_of(" \t\r\n\v\f") != std::string::npos) {
    firstLine = number;
    firstText = encoding::excerpt(line);
  }
  recordLineSeen = isKanjiRecordLine(line);
}

void KanjiRecordLines::passOver(const std::string& text, int number) {
  if (firstUnreadMove != 0) return;
  firstUnreadMove = number;
  unreadText = encoding::excerpt(text);
}

// An unreadable move is reported even when record lines were seen. A text of blank lines gives no
// reason here.
std::string KanjiRecordLines::noRecord(const std::string& format) const {
  if (firstUnreadMove != 0) return "no move can be read at line " + std::to_string(firstUnreadMove) + ": " + unreadText;
  if (recordLineSeen || firstLine == 0) return "";
  return "no line of the text is a " + format + " header, comment or move (line " + std::to_string(firstLine) +
         ": " + firstText + ")";
}

}  // namespace kiv::record
