/*
 * Turns CSA text into a Record by replaying it on a working position. readRecord takes the lines
 * one by one, parseLine splits those that may hold several statements, and parseStatement
 * dispatches on the first character. Position lines build up workingPosition, a lone sign makes it
 * the record's initial state, and moves are then checked against it and appended through the
 * visitor. Flags reset for each reading enforce that order and decide which action a time belongs
 * to. The file and text wrappers run this same reader.
 */
#include "record/csa_record.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "record/csa_notation.h"
#include "record/record_file.h"
#include "state/num_effect_state.h"

namespace kiv::record::csa {
namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Blanks and tabs go too, so a line of nothing but white space ends up empty and is skipped by the
// callers.
void stripLineEnd(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  while (!line.empty()) {
    const char c = line.back();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f')
      line.pop_back();
    else
      break;
  }
}

// Statements of one line joined by commas, as in "+2726FU,T12". Comments
// and the text kinds (names, headers, version) keep their commas.
bool mayJoinStatements(const std::string& line) {
  const char c = line.empty() ? '\0' : line[0];
  return c == '+' || c == '-' || c == 'T' || c == '%';
}

// The V3.0 declaration of the text's encoding, on any line.
std::optional<encoding::Encoding> declaredEncoding(std::string_view line, int) {
  if (line.rfind("'encoding=", 0) != 0) return std::nullopt;
  return encoding::fromName(line.substr(10));
}

// Where the text of a line starts after its label: a name after "N+" or
// "N-", a header's value after "$WORD:", a comment after "'", the version
// after "V".
size_t textAfterLabel(std::string_view line, encoding::Encoding) {
  if (line.empty()) return 0;
  switch (line[0]) {
    case 'N':
      // The clamp keeps a bare "N" from giving an offset past its end.
      return std::min<size_t>(line.size(), 2);
    case '$': {
      // For "$EVENT:x" the colon is at 6 and the text starts at 7. With no colon, or with
      // non-ASCII bytes before it, there is no label to skip and the text starts right after the
      // "$".
      const size_t colon = line.find(':');
      return colon != std::string_view::npos && encoding::isAscii(line.substr(0, colon)) ? colon + 1 : 1;
    }
    case '\'':
    case 'V':
      return 1;
    default:
      return 0;
  }
}

// The stand, "00", passes this test as well, so callers must tell it from a real square
// themselves.
Position boardSquare(const std::string& twoDigits) {
  const Position s = strToPosition(twoDigits);
  if (!s.isValid()) throw CsaIOError("square out of the board " + twoDigits);
  return s;
}

}  // namespace

InputStream::InputStream(std::istream& input) : InputStream(input, std::make_shared<RecordVisitor>()) {}

InputStream::InputStream(std::istream& input, std::shared_ptr<RecordVisitor> v)
    : is(input), lines(input, declaredEncoding, encoding::UNKNOWN_ENCODING, textAfterLabel), workingPosition(), visitor(std::move(v)) {
  if (!is) {
    std::cerr << "InputStream::InputStream cannot read " << std::endl;
    throw CsaIOError("InputStream::InputStream cannot read");
  }
}

InputStream::~InputStream() = default;

// readRecord looks for this " at line N: " wording to know that an error already says where it
// happened; moveError uses it too. Change the wording in all three places together.
void InputStream::formatError(const std::string& what, const std::string& line) const {
  throw CsaIOError(what + " at line " + std::to_string(lines.lineNumber()) + ": " + quoted(line));
}

void InputStream::moveError(const std::string& move, const std::string& why) const {
  throw CsaIOError("illegal move at line " + std::to_string(lines.lineNumber()) + ": " + quoted(move) + ": " + why);
}

void InputStream::readRecord(Record* record) {
  workingPosition.resetToEmpty();
  visitor->record = record;
  // The visitor works on this reader's own position, so the pointer is good only while the reader
  // lives.
  visitor->state = &workingPosition;
  sideToMoveSeen = false;
  movesSeen = false;
  resultSeen = false;

  for (std::string line; lines.next(line);) {
    stripLineEnd(line);
    if (line.empty()) continue;
    try {
      parseLine(record, line);
    } catch (const CsaIOError& e) {
      const std::string what = e.what();
      // Errors from helpers such as strToPtype know neither the line nor its number, and get both
      // below. One that already quotes the line or gives its number passes unchanged, so nothing
      // is said twice.
      if (what.find(quoted(line)) != std::string::npos ||
          what.find(" at line " + std::to_string(lines.lineNumber()) + ": ") != std::string::npos)
        throw;
      formatError(what, line);
    } catch (const std::logic_error& e) {  // out of range and the like from helpers
      formatError(std::string("malformed line (") + e.what() + ")", line);
    }
  }
}

void InputStream::parseLine(Record* record, const std::string& line) {
  if (!mayJoinStatements(line)) {
    parseStatement(record, line);
    return;
  }
  size_t begin = 0;
  // In "+2726FU,T12" the comma is at 7, so the move is handled first and "T12", from 8 on, finds
  // it as the last move. Empty statements, as after a trailing comma, are skipped.
  while (begin <= line.size()) {
    size_t end = line.find(',', begin);
    if (end == std::string::npos) end = line.size();
    std::string statement = line.substr(begin, end - begin);
    stripLineEnd(statement);
    if (!statement.empty()) parseStatement(record, statement);
    begin = end + 1;
  }
}

void InputStream::parseStatement(Record* record, const std::string& line) {
  MoveRecord* last = record->moveRecord(visitor->lastMoveIndex);
  if (!movesSeen) last = nullptr;  // nothing to attach to before the first move
  switch (line[0]) {
    case '$':
      if (!record->header.empty()) record->header += "\n";
      record->header += line.substr(1);
      return;
    case '%': {
      resultSeen = true;
      const Player turn = workingPosition.turn();
      // The player to move is the one who resigns or declares: with BLACK to move, %TORYO gives
      // WHITE_WIN and %KACHI gives BLACK_WIN. The ILLEGAL_ACTION words name the offender by sign,
      // so the turn does not matter there. An unlisted word leaves the result as it is.
      if (startsWith(line, "%TORYO") || startsWith(line, "%ILLEGAL_MOVE"))
        record->result = turn == BLACK ? Record::WHITE_WIN : Record::BLACK_WIN;
      else if (startsWith(line, "%SENNICHITE"))
        record->result = Record::SENNICHITE;
      else if (startsWith(line, "%KACHI"))
        record->result = turn == BLACK ? Record::BLACK_WIN : Record::WHITE_WIN;
      else if (startsWith(line, "%JISHOGI") || startsWith(line, "%HIKIWAKE"))
        record->result = Record::JISHOGI;
      else if (startsWith(line, "%+ILLEGAL_ACTION"))
        record->result = Record::WHITE_WIN;
      else if (startsWith(line, "%-ILLEGAL_ACTION"))
        record->result = Record::BLACK_WIN;
      return;
    }
    case '\'':
      // "'* " adds to the last move's comment and "'**" holds an analysis; other comments are
      // dropped here. The encoding declaration is also such a line, but declaredEncoding handles
      // it.
      if (line.size() >= 3 && line[1] == '*' && line[2] == ' ') {
        if (!last) return;
        if (!last->comment.empty()) last->comment += "\n";
        last->comment += line.substr(3);
      } else if (line.size() >= 3 && line[1] == '*' && line[2] == '*') {
        if (!last) return;
        last->analysis = parseAnalysisInfoComment(line.substr(3), workingPosition, last->getMove());
      }
      return;
    case '+':
    case '-': {
      // A sign alone ends the setup. The turn is set first because the position is handed to the
      // record as its initial state; after a move this would replace the start of a game already
      // being replayed.
      if (line.size() == 1) {
        if (movesSeen) formatError("side to move after the first move", line);
        workingPosition.setTurn(playerFromChar(line[0]));
        record->setInitialState(workingPosition);
        workingPosition.recountHandsAndPawnFiles();
        sideToMoveSeen = true;
        return;
      }
      if (!sideToMoveSeen) formatError("move before the side to move", line);
      lines.takeMove(line);
      // Asked before strToMove so that the message can say what is wrong. The line has already
      // been converted, hence EUC_JP.
      if (const std::string why = whyNoMove(line, workingPosition, encoding::EUC_JP); !why.empty())
        moveError(line, why);
      const Move m = strToMove(line, workingPosition);
      // whyNoMove accepts the special words and ignores legality, so both still have to be ruled
      // out before the move is appended.
      if (!m.isNormal() || !m.to().isOnBoard() || !workingPosition.checkMoveValidity(m, true)) {
        std::cerr << "Illegal move " << m << std::endl;
        moveError(line, whyRefused(workingPosition, m));
      }
      visitor->appendMove(m);
      movesSeen = true;
      // A time that follows now belongs to this move again, not to an earlier "%" line.
      resultSeen = false;
      return;
    }
    case 'N':
      if (line.size() >= 2 && (line[1] == '+' || line[1] == '-')) {
        record->setPlayerName(playerFromChar(line[1]), line.substr(2));
        return;
      }
      std::cerr << "Illegal csa line " << quoted(line) << std::endl;
      throw CsaIOError("illegal csa line " + quoted(line));
    case 'P':
      if (line.size() < 2) formatError("illegal position line", line);
      if (line[1] != 'I' && line[1] != '+' && line[1] != '-' && (line[1] < '0' || line[1] > '9'))
        formatError("not a position line", line);
      if (movesSeen) formatError("position line after the first move", line);
      if (line[1] == 'I')
        parseEvenGame(line);
      else if (line[1] == '+' || line[1] == '-')
        parsePieces(playerFromChar(line[1]), line);
      else
        parseRow(line);
      return;
    case 'T': {
      // The time after a "%" line is the time of that final action, not
      // of the last move.
      if (!last || resultSeen) return;
      // Without digits strtol gives 0; a value beyond int is clamped to its nearest limit.
      const long t = std::strtol(line.c_str() + 1, nullptr, 10);
      last->setTime(static_cast<int>(t < INT_MIN ? INT_MIN : (t > INT_MAX ? INT_MAX : t)));
      return;
    }
    case 'V':
      record->setVersion(line.substr(1));
      return;
    default:
      throw CsaIOError("unknown character in csaParseLine " + quoted(line));
  }
}

void InputStream::parseEvenGame(const std::string& line) {
  // "PI" and the pieces the handicap removes: PI82HI22KA.
  const state::SimpleState even(state::HIRATE);
  // Indexed by square, so that naming the same square twice is refused.
  bool removed[Position::SIZE] = {};
  for (size_t i = 2; i + 4 <= line.size(); i += 4) {
    const Position s = boardSquare(line.substr(i, 2));
    const Ptype t = strToPtype(line.substr(i + 2, 2));
    // boardSquare lets the stand through, and the stand has no piece to look up in the even game.
    const Piece p = s.isOnBoard() ? even.pieceAt(s) : PIECE_EMPTY;
    if (!p.isPiece() || p.ptype() != t || removed[s.index()])
      formatError("no such piece to remove", line);
    removed[s.index()] = true;
  }
  if ((line.size() - 2) % 4 != 0) formatError("broken piece group", line);
  state::SimpleState result;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Position s(x, y);
      const Piece p = even.pieceAt(s);
      if (p.isPiece() && !removed[s.index()]) result.setPiece(p.owner(), s, p.ptype());
    }
  // Replaces the whole position, so pieces placed by earlier lines are gone. The removed pieces
  // are put neither on the board nor in a hand.
  workingPosition = result;
}

void InputStream::parsePieces(Player player, const std::string& line) {
  if (line.size() < 6) return;
  for (size_t i = 2; i + 4 <= line.size(); i += 4) {
    const std::string name = line.substr(i + 2, 2);
    // The two square characters before "AL" are not looked at. What it hands out depends on what
    // is already placed, so the order of the lines matters.
    if (name == "AL") {
      workingPosition.putAllRemainingInHand(player);
      continue;
    }
    const Position s = boardSquare(line.substr(i, 2));
    const Ptype t = strToPtype(name);
    // strToPtype also reads ".." and "XX", which are no pieces.
    if (!isPiece(t)) formatError("not a piece " + name, line);
    // The stand can take many pieces, so only board squares are tested for being taken.
    if (s.isPieceStand()) {
      if (isPromoted(t)) formatError("promoted piece in hand " + name, line);
    } else if (!workingPosition.pieceAt(s).isEmpty()) {
      formatError("square already taken", line);
    }
    workingPosition.setPiece(player, s, t);
  }
}

void InputStream::parseRow(const std::string& line) {
  const int y = line[1] - '0';
  if (y < 1 || y > 9) formatError("no such rank", line);
  if (line.size() > 2 + 9 * 3) formatError("more than nine cells", line);
  // Cells run from file 9 down to 1: in "P1-KY-KE" the KY lands on 91 and the KE on 81. The length
  // limit of 29 above means the last cell starts at 26 with x = 1, so x never reaches 0 inside the
  // loop.
  for (size_t i = 2, x = 9; i < line.size(); i += 3, --x) {
    // Tested before the cell's length, because stripping the line end shortens a final " * " to "
    // *".
    if (line[i] == ' ') continue;
    if (i + 3 > line.size()) formatError("broken cell", line);
    const Player owner = playerFromChar(line[i]);
    const std::string name = line.substr(i + 1, 2);
    const Ptype t = strToPtype(name);
    if (!isPiece(t)) formatError("not a piece " + name, line);
    const Position s(static_cast<int>(x), y);
    if (!workingPosition.pieceAt(s).isEmpty()) formatError("square already taken", line);
    workingPosition.setPiece(owner, s, t);
  }
}

AnalysisInfo parseAnalysisInfoComment(const std::string& text, const state::SimpleState& position, Move lastMove) {
  AnalysisInfo info;
  std::istringstream is(text);
  if (!(is >> info.value)) {
    // A failed read may leave something else here, such as a limit value on overflow.
    info.value = 0;
    return info;
  }
  // The variation is played out on a copy, leaving the game's own position untouched.
  state::SimpleState copy(position);
  for (std::string token; is >> token;) {
    // The variation may open by repeating the move just played, which is already in the position.
    // Once another token has been seen, lastMove is cleared and the same text counts as a move of
    // its own.
    if (token == toText(lastMove)) continue;
    lastMove = MOVE_INVALID;
    if (static_cast<int>(info.moves.size()) >= MAX_ANALYSIS_MOVES) break;
    Move m;
    if (token == "%PASS") {
      m = Move::PASS(copy.turn());
    } else {
      try {
        // A move is seven characters, with nothing glued to it.
        if ((token[0] == '+' || token[0] == '-') && token.size() != 7) throw CsaIOError("not a move " + token);
        // An unreadable token ends the variation but keeps the moves before it, and does not make
        // the record fail. A readable move that is not valid is skipped instead, and the next
        // token is tried on the same position.
        m = strToMove(token, copy);
      } catch (const std::exception&) {
        std::cerr << "drop illegal move in comment " << token << std::endl;
        break;
      }
      if (m.isSpecial()) break;  // a result word ends the variation
      if (!m.to().isOnBoard() || !copy.checkMoveValidity(m, true)) continue;
    }
    info.moves.push_back(m);
    // The next token is read against the board and turn after this move.
    applyRecordMove(copy, m);
  }
  return info;
}

CsaFile::CsaFile(const std::string& fileName) {
  const std::string text = recordFileText<CsaIOError>(fileName, "CsaFile::CsaFile");
  TextInput is(text);
  // No encoding is taken from the file name, unlike in the Kakinoki wrapper.
  InputStream reader(is);
  reader.readRecord(&rec);
}

state::NumEffectState CsaFile::initialEffectState() const { return rec.initialEffectState(); }

// A null pointer is read as an empty text, which gives a record without moves.
CsaText::CsaText(const char* text) : CsaText(std::string(text ? text : "")) {}

CsaText::CsaText(const std::string& text) : rec(std::make_unique<Record>()) {
  TextInput is(text);
  InputStream reader(is);
  reader.readRecord(rec.get());
}

CsaText::~CsaText() = default;

state::NumEffectState CsaText::initialEffectState() const { return rec->initialEffectState(); }

}  // namespace kiv::record::csa
