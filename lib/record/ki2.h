// KI2: kanji move text (written and read) and the KI2 record reader.
#ifndef KIV_RECORD_KI2_H
#define KIV_RECORD_KI2_H

#include <istream>
#include <stdexcept>
#include <string>

#include "core/basic_type.h"
#include "record/kanji_move_parser.h"
#include "record/record.h"
#include "record/record_file.h"
#include "state/simple_state.h"

namespace kiv::state {
class NumEffectState;
}

namespace kiv::record::ki2 {

// "７六": file digit and rank numeral; empty for square 0.
std::string squareText(Position s);
// "同" when s is the previous move's destination.
std::string squareOrSameText(Position s, Position lastTo);
// Piece name; promoted lance, knight and silver as "成" and the piece.
std::string ptypeText(Ptype t);
// The kanji text of m, played in state after lastMove (any move without a
// destination when there is none). Every legal move gets a text that reads
// back as that move.
std::string moveToString(Move m, const state::NumEffectState& state, Move lastMove);

class Ki2IOError : public std::runtime_error {
 public:
  explicit Ki2IOError(const std::string& message) : std::runtime_error(message) {}
};

class InputStream : public IRecordStream {
  std::istream& is;
  RecordLines<Ki2IOError> lines;  // of the text
  state::SimpleState position;
  KanjiMoveParser parser;
  RecordVisitor cursor;
  KanjiRecordLines kinds;  // of the lines read so far
  bool movesBegan = false;  // a move was read

  void addMove(RecordVisitor& cursor, const KanjiMoveParser& parser, const std::string& text,
               const std::string& line);

 public:
  // Throws Ki2IOError when the stream is not readable.
  InputStream(std::istream& is, bool verbose = false);
  ~InputStream() override;

  void readRecord(Record* record) override;
  // 1 for a handicap header that names a handicap, else 0.
  int handleLine(RecordVisitor& cursor, std::string line, KanjiMoveParser& parser);
};

class Ki2File {
  Record rec;
  bool verbose;

 public:
  explicit Ki2File(const std::string& fileName, bool verbose = false);
  const Record& record() const { return rec; }
  state::NumEffectState initialEffectState() const;
};

}  // namespace kiv::record::ki2

#endif
