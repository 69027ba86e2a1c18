/*
 * Reads a KI2 game by splitting each line into marked move texts and playing them from the
 * even-game position. readRecord pulls lines and gives each to handleLine, which stores player
 * names, judges the handicap header and cuts move lines into pieces for addMove. There
 * KanjiMoveParser resolves the text against the current position, and the move is appended through
 * the visitor, whose state pointer refers to the stream's own position. Unreadable moves and
 * handicap games end in Ki2IOError. Ki2File wraps the whole sequence for a named file.
 */
#include "record/ki2.h"

#include <sstream>
#include <iostream>

#include "record/kanji.h"
#include "record/record_file.h"
#include "state/num_effect_state.h"

namespace kiv::record::ki2 {
namespace {

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void trimAscii(std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isAsciiSpace(s[b])) ++b;
  while (e > b && isAsciiSpace(s[e - 1])) --e;
  s = s.substr(b, e - b);
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The value of a header line with its blanks (ASCII and full-width) removed.
std::string headerValue(std::string v) {
  // The order matters: ASCII blanks outside full-width ones would hide them, and ASCII blanks
  // inside them come free after the second pass.
  trimAscii(v);
  while (startsWith(v, kanji::SPACE)) v.erase(0, 2);
  while (v.size() >= 2 && v.compare(v.size() - 2, 2, kanji::SPACE) == 0) v.erase(v.size() - 2);
  trimAscii(v);
  return v;
}

// Whether a line starts with a move text, after no mark or after one mark
// of another kind: a square, or "同", then a piece.
bool opensWithMoveText(const std::string& line, const KanjiMoveParser& parser) {
  const unsigned char first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
  // Width of the first character in EUC-JP: one byte for ASCII, three after 0x8f, otherwise two.
  // The second trial starts right behind it, so an unknown mark of any of these widths can be
  // skipped.
  const size_t markLength = first < 0x80 ? 1 : first == 0x8f ? 3 : 2;
  for (const size_t at : {size_t(0), markLength}) {
    if (line.size() < at + 4) continue;
    size_t piece;
    if (line.compare(at, 2, kanji::SAME) == 0)
      piece = at + (line.compare(at + 2, 2, kanji::SPACE) == 0 ? 4 : 2);
    else if (parser.lookupSquare(line.substr(at, 4)).isOnBoard())
      piece = at + 4;
    else
      continue;
    // Piece names are two bytes, or four for the promoted lance, knight and silver.
    for (const size_t n : {size_t(2), size_t(4)})
      if (line.size() >= piece + n && parser.lookupPtype(line.substr(piece, n)) != PTYPE_EMPTY) return true;
  }
  return false;
}

}  // namespace

InputStream::InputStream(std::istream& input, bool verbose) : is(input), lines(input, nullptr, encoding::UNKNOWN_ENCODING, encoding::kanjiLabelEnd, true), position(state::HIRATE) {
  if (!is) {
    std::cerr << "InputStream::InputStream cannot read " << std::endl;
    throw Ki2IOError("InputStream::InputStream cannot read");
  }
  parser.verbose = verbose;
}

InputStream::~InputStream() = default;

void InputStream::readRecord(Record* record) {
  cursor.record = record;
  cursor.state = &position;
  // The record may already hold moves, so success is judged by whether this call added one, not by
  // whether the record is empty.
  const int movesBefore = record->moveRecordCount();
  kinds = KanjiRecordLines();
  movesBegan = false;
  for (std::string line; lines.next(line);) {
    kinds.see(line, lines.lineNumber());
    // Variations follow the main line; they are not read.
    if (startsWith(line, kanji::VARIATION)) break;
    if (handleLine(cursor, line, parser) == 1) {
      std::cerr << "ERROR: Komaochi (handicapped game) records are not available: " << std::endl;
      throw Ki2IOError("ERROR: Komaochi (handicapped game) records are not available: ");
    }
  }
  // The reason for finding no record counts only when no move was added; a file that yielded moves
  // is accepted.
  if (const std::string why = kinds.noRecord("KI2"); !why.empty() && record->moveRecordCount() == movesBefore)
    throw Ki2IOError(why);
}

// Expects EUC-JP text. The header lengths are bytes: two characters and the colon make 6, three
// and the colon make 8. A header with nothing after the colon fails the size test and falls
// through to the later checks, where it is passed over.
int InputStream::handleLine(RecordVisitor& visitor, std::string line, KanjiMoveParser& p) {
  trimAscii(line);
  if (line.empty() || line[0] == '*') return 0;
  const std::string blackHeader = kanji::BLACK_PLAYER + kanji::COLON;
  const std::string whiteHeader = kanji::WHITE_PLAYER + kanji::COLON;
  const std::string handicapHeader = kanji::HANDICAP + kanji::COLON;
  if (line.size() > 6 && startsWith(line, blackHeader)) {
    visitor.record->setPlayerName(BLACK, line.substr(6));
    return 0;
  }
  if (line.size() > 6 && startsWith(line, whiteHeader)) {
    visitor.record->setPlayerName(WHITE, line.substr(6));
    return 0;
  }
  if (line.size() > 8 && startsWith(line, handicapHeader)) {
    // The even game is what every record is read from; any other kind is
    // a handicap this reader cannot set up.
    return headerValue(line.substr(8)) == kanji::EVEN_GAME ? 0 : 1;
  }
  if (!startsWith(line, kanji::BLACK_MARK) && !startsWith(line, kanji::WHITE_MARK)) {
    // Moves with other marks ("☗", "☖") or with none: a record of them is no
    // empty game, and after the first moves they would be dropped.
    if (opensWithMoveText(line, p)) {
      const std::string text = line.substr(0, line.find(' ')) + " (a move is marked " + kanji::BLACK_MARK + " or " +
                               kanji::WHITE_MARK + ")";
      if (movesBegan) {
        const std::string message =
            "no move can be read at line " + std::to_string(lines.lineNumber()) + ": " + encoding::excerpt(text);
        std::cerr << message << std::endl;
        throw Ki2IOError(message);
      }
      // Before the first move such a line is only noted, as it may be a remark above the game;
      // readRecord asks for the reason if no move follows.
      kinds.passOver(text, lines.lineNumber());
    }
    return 0;
  }

  // Cuts the line at side marks. In "▲７六歩 △３四歩" the first eight bytes gather in pending, the blank
  // is skipped, and the white mark hands them to addMove. Stepping two bytes keeps comparisons on
  // character boundaries, so the second half of one character and the first half of the next
  // cannot pass for a mark.
  std::string pending;
  for (size_t i = 0;;) {
    if (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
      ++i;
      continue;
    }
    const bool last = i + 1 >= line.size();
    // Fewer than two bytes left also counts as a boundary, which is what delivers the last move of
    // the line.
    if (last || line.compare(i, 2, kanji::BLACK_MARK) == 0 || line.compare(i, 2, kanji::WHITE_MARK) == 0) {
      if (!pending.empty()) {
        addMove(visitor, p, pending, line);
        pending.clear();
      }
    }
    if (last) break;
    pending.append(line, i, 2);
    i += 2;
  }
  return 0;
}

void InputStream::addMove(RecordVisitor& cursor, const KanjiMoveParser& parser, const std::string& text,
                          const std::string& line) {
  // The previous move is needed to resolve a "same square" text; before the first move there is
  // none and MOVE_INVALID stands in.
  const MoveRecord* lastRecord = cursor.record->moveRecord(cursor.lastMoveIndex);
  const Move lastMove = lastRecord ? lastRecord->getMove() : MOVE_INVALID;
  // The parser lists legal moves from a state with effects, so one is built from the plain
  // position for each move.
  const state::NumEffectState state(*cursor.state);
  const Move m = parser.strToMove(text, state, lastMove);
  const Player marked = startsWith(text, kanji::BLACK_MARK) ? BLACK : WHITE;
  const int lineNumber = lines.lineNumber();
  // The parser uses the mark just for orientation, so a legal move under the wrong mark is caught
  // here. Appending it would put a move in the record that contradicts its text.
  if (!m.isNormal() || m.player() != cursor.state->turn() || marked != m.player()) {
    const std::string message = "no legal move for " + encoding::excerpt(text) + " at line " +
                                std::to_string(lineNumber) + ": " + encoding::excerpt(line);
    std::cerr << message << std::endl;
    throw Ki2IOError(message);
  }
  lines.takeMove(line);
  cursor.appendMove(m);
  movesBegan = true;
}

Ki2File::Ki2File(const std::string& fileName, bool v) : verbose(v) {
  const std::string text = recordFileText<Ki2IOError>(fileName, "Ki2File::Ki2File");
  TextInput is(text);
  // The reader keeps a reference to the text stream, so the stream is declared first and outlives
  // it.
  InputStream reader(is, verbose);
  reader.readRecord(&rec);
}

state::NumEffectState Ki2File::initialEffectState() const { return rec.initialEffectState(); }

}  // namespace kiv::record::ki2
