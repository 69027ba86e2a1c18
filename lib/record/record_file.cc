#include "record/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "misc/data_file.h"
#include "move_generator/legal_moves.h"
#include "record/kanji.h"
#include "record/text_encoding.h"
#include "state/num_effect_state.h"

namespace kiv::record {

bool LineReader::next(std::string& line) {
  line.clear();
  std::streambuf* buffer = is.rdbuf();
  if (!buffer || !is.good()) return false;
  using Traits = std::streambuf::traits_type;
  for (;;) {
    const Traits::int_type c = buffer->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      is.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
      return !line.empty();
    }
    if (c == '\n') return true;
    if (c == '\r') {
      if (Traits::eq_int_type(buffer->sgetc(), Traits::to_int_type('\n'))) buffer->sbumpc();
      return true;
    }
    line.push_back(Traits::to_char_type(c));
  }
}

std::string whyNoText(std::string_view text) {
  std::string why = misc::whyNoText(text);
  // Text of another encoding: which ones a record may be in.
  if (why.rfind("it is UTF-", 0) == 0) why += "; records are read in UTF-8, Shift_JIS or EUC-JP";
  return why;
}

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
  if (mover.ptype() != (m.isPromotion() ? unpromote(m.ptype()) : m.ptype()))
    return "the origin square holds another piece";
  if (target.isOwnerOf(p)) return "the destination holds a piece of the same side";
  if (!s.checkMoveShape(m, false)) return "the piece cannot move or promote that way";
  return "the way is blocked";
}

std::string whyIllegal(const state::SimpleState& s, Move m) {
  if (!m.isNormal()) return "it is no move on the board";
  if (!s.checkMoveValidity(m, false)) return whyRefused(s, m);
  state::NumEffectState position(s);
  if (move_generator::isLegalMove(position, m)) return "";
  position.makeMove(m);
  if (position.inCheck(m.player())) return "it leaves the mover's king in check";
  return "a pawn drop may not checkmate";
}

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
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    reason = misc::whyNotARegularFile(path);
    if (reason.empty()) reason = "it is not a regular file";
    return false;
  }
  fd = opened;
  bytes = static_cast<std::uintmax_t>(st.st_size);
  return true;
}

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

std::string KanjiRecordLines::noRecord(const std::string& format) const {
  if (firstUnreadMove != 0) return "no move can be read at line " + std::to_string(firstUnreadMove) + ": " + unreadText;
  if (recordLineSeen || firstLine == 0) return "";
  return "no line of the text is a " + format + " header, comment or move (line " + std::to_string(firstLine) +
         ": " + firstText + ")";
}

}  // namespace kiv::record
