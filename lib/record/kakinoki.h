// The Kakinoki (KIF) record reader.
#ifndef KIV_RECORD_KAKINOKI_H
#define KIV_RECORD_KAKINOKI_H

#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/basic_type.h"
#include "record/record.h"
#include "record/record_file.h"
#include "record/text_encoding.h"
#include "state/simple_state.h"

namespace kiv::state {
class NumEffectState;
}

namespace kiv::record::kakinoki {

class KakinokiIOError : public std::runtime_error {
 public:
  explicit KakinokiIOError(const std::string& message) : std::runtime_error(message) {}
};

class InputStream : public IRecordStream {
  std::istream& is;
  RecordLines<KakinokiIOError> lines;  // of the text
  state::SimpleState position;
  std::shared_ptr<RecordVisitor> cursor;
  KanjiRecordLines kinds;  // of the lines read so far

 public:
  // All throw KakinokiIOError when the stream is not readable. `byName`:
  // the encoding the file's name gives (".kifu" is UTF-8).
  explicit InputStream(std::istream& is);
  InputStream(std::istream& is, std::shared_ptr<RecordVisitor> cursor);
  InputStream(std::istream& is, NamedEncoding byName);
  InputStream(std::istream& is, std::shared_ptr<RecordVisitor> cursor, NamedEncoding byName);
  ~InputStream() override;

  void readRecord(Record* record) override;
  void handleLine(const std::shared_ptr<RecordVisitor>& cursor, std::string line);
};

// The move of a move-list line (parentheses already blanked), MOVE_INVALID
// for a line without a move. Throws KakinokiIOError for a broken move.
Move strToMove(const std::string& line, const state::SimpleState& state, Move lastMove);

// Whether the file's first line marks it as Kakinoki text (rather than a
// Kisen database of fixed-size records).
bool hasKakinokiSignature(const std::string& fileName);

class KakinokiFile {
  Record rec;

 public:
  explicit KakinokiFile(const std::string& fileName);
  const Record& record() const { return rec; }
  state::NumEffectState initialEffectState() const;
};

}  // namespace kiv::record::kakinoki

#endif
