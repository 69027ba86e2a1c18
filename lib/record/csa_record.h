// The CSA record reader and its two wrappers: a file by name, a text in
// memory.
#ifndef KIV_RECORD_CSA_RECORD_H
#define KIV_RECORD_CSA_RECORD_H

#include <istream>
#include <memory>
#include <string>

#include "core/csa_error.h"
#include "record/record.h"
#include "record/text_encoding.h"
#include "state/simple_state.h"

namespace kiv::state {
class NumEffectState;
}

namespace kiv::record::csa {

// A record is read however long its game: this bound, far beyond any game
// played, only keeps a text without end from being read for ever.
constexpr int MAX_RECORD_MOVES = 100000;
// The longest principal variation kept from an analysis comment.
constexpr int MAX_ANALYSIS_MOVES = 600;

class InputStream : public IRecordStream {
  std::istream& is;
  state::SimpleState workingPosition;
  std::shared_ptr<RecordVisitor> visitor;

  // Per reading.
  encoding::Encoding textEncoding = encoding::UNKNOWN_ENCODING;
  bool sideToMoveSeen = false;
  bool movesSeen = false;
  bool resultSeen = false;  // a "%" line since the last move
  int lineNumber = 0;

  void parseLine(Record* record, const std::string& line);
  void parseStatement(Record* record, const std::string& line);
  void parsePieces(Player p, const std::string& line);
  void parseRow(const std::string& line);
  void parseEvenGame(const std::string& line);
  std::string text(const std::string& s) const { return encoding::toEucJp(s, textEncoding); }
  // A line for a message: in EUC-JP and cut short.
  std::string quoted(const std::string& line) const { return encoding::excerpt(text(line)); }
  [[noreturn]] void formatError(const std::string& what, const std::string& line) const;
  [[noreturn]] void moveError(const std::string& move, const std::string& why) const;

 public:
  // Throws CsaIOError when the stream is not readable.
  explicit InputStream(std::istream& is);
  InputStream(std::istream& is, std::shared_ptr<RecordVisitor> visitor);
  ~InputStream() override;

  void readRecord(Record* record) override;
  const state::SimpleState& position() const { return workingPosition; }
};

// Value and principal variation of an analysis comment, read against the
// position after lastMove.
AnalysisInfo parseAnalysisInfoComment(const std::string& text, const state::SimpleState& position, Move lastMove);

class CsaFile {
  Record rec;

 public:
  explicit CsaFile(const std::string& fileName);
  const Record& record() const { return rec; }
  state::NumEffectState initialEffectState() const;
};

class CsaText {
  std::unique_ptr<Record> rec;

 public:
  explicit CsaText(const char* text);
  explicit CsaText(const std::string& text);
  ~CsaText();
  const Record& record() const { return *rec; }
  state::NumEffectState initialEffectState() const;
};

}  // namespace kiv::record::csa

#endif
