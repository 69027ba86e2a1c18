#include "record/record_file.h"

#include "misc/data_file.h"
#include "record/kanji.h"
#include "record/text_encoding.h"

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
    if (c == '\n') {
      if (ends == UNKNOWN) ends = LINE_FEED;
      return true;
    }
    if (c == '\r') {
      const Traits::int_type n = buffer->sgetc();
      if (n == '\n') {
        buffer->sbumpc();
        if (ends == UNKNOWN) ends = LINE_FEED;
        return true;
      }
      if (ends == UNKNOWN) ends = CARRIAGE_RETURN;
      if (ends == CARRIAGE_RETURN) return true;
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

bool readRecordFile(const std::string& path, std::string& bytes, std::string& reason) {
  std::uintmax_t size = 0;
  if (!misc::readFileBytes(path, bytes, reason, MAX_RECORD_FILE_BYTES + 1, &size)) return false;
  if (size > MAX_RECORD_FILE_BYTES) {
    reason = "it holds " + std::to_string(size) + " bytes, more than " + std::to_string(MAX_RECORD_FILE_BYTES) +
             " bytes, which no game record needs";
    bytes.clear();
    return false;
  }
  reason = whyNoText(bytes);
  return reason.empty();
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

std::string KanjiRecordLines::noRecord(const std::string& format) const {
  if (recordLineSeen || firstLine == 0) return "";
  return "no line of the text is a " + format + " header, comment or move (line " + std::to_string(firstLine) +
         ": " + firstText + ")";
}

}  // namespace kiv::record
