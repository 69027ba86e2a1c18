// The CSA record reader and its two wrappers: a file by name, a text in
// memory.
#ifndef KIV_RECORD_CSA_RECORD_H
#define KIV_RECORD_CSA_RECORD_H

#include <istream>
#include <memory>
#include <string>

#include "core/csa_error.h"
#include "record/record.h"
#include "record/record_file.h"
#include "record/text_encoding.h"
#include "state/simple_state.h"

namespace kiv::state {
class NumEffectState;
}

namespace kiv::record::csa {

// The bound of every reader on a record's moves.
using record::MAX_RECORD_MOVES;
// The longest principal variation kept from an analysis comment.
constexpr int MAX_ANALYSIS_MOVES = 600;

class InputStream : public IRecordStream {
  std::istream& is;
  RecordLines<CsaIOError> lines;  // of the text
  state::SimpleState workingPosition;
  std::shared_ptr<RecordVisitor> visitor;

  // Per reading.
  bool sideToMoveSeen = false;
  bool movesSeen = false;
  bool resultSeen = false;  // a "%" line since the last move

  void parseLine(Record* record, const std::string& line);
  void parseStatement(Record* record, const std::string& line);
  void parsePieces(Player p, const std::string& line);
  void parseRow(const std::string& line);
  void parseEvenGame(const std::string& line);
  // A line (in EUC-JP, as read) for a message: cut short.
  std::string quoted(const std::string& line) const { return encoding::excerpt(line); }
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
