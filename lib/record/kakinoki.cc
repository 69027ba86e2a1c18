#include "record/kakinoki.h"

#include <iostream>
#include <sstream>

#include "record/kanji.h"
#include "record/kanji_move_parser.h"
#include "record/record_file.h"
#include "misc/data_file.h"
#include "state/num_effect_state.h"

namespace kiv::record::kakinoki {
namespace {

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool startsWithAt(const std::string& s, size_t at, const std::string& word) {
  return at <= s.size() && s.compare(at, word.size(), word) == 0;
}

// Never destroyed, as threads may still read records while the process
// ends.
const KanjiMoveParser& parser() {
  static const KanjiMoveParser& p = *new KanjiMoveParser();
  return p;
}

// The encoding a first line "#KIF version=2.0 encoding=..." declares; a
// name this library does not know is passed over.
std::optional<encoding::Encoding> declaredEncoding(std::string_view line, int number) {
  if (number != 1 || line.rfind("#KIF", 0) != 0) return std::nullopt;
  const size_t at = line.find("encoding=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view name = line.substr(at + 9);
  name = name.substr(0, name.find_first_of(" \t\r"));
  const encoding::Encoding e = encoding::fromName(name);
  if (e == encoding::UNKNOWN_ENCODING) return std::nullopt;
  return e;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A name as the CSA reader keeps it: without the white space after it.
std::string withoutTrailingBlanks(std::string s) {
  const size_t end = s.find_last_not_of(" \t\r\n\v\f");
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Whether s holds a full-width digit, "０" to "９", at i.
bool fullWidthDigitAt(const std::string& s, size_t i) {
  return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0xa3 &&
         static_cast<unsigned char>(s[i + 1]) >= 0xb0 && static_cast<unsigned char>(s[i + 1]) <= 0xb9;
}
// The file of a square.
bool startsWithFileDigit(const std::string& word) { return fullWidthDigitAt(word, 0); }

// A move-list line as some programs write it, led by full-width blanks or
// a tab and numbered in full-width digits ("　　１　７六歩(77)"): the same
// line led by ASCII blanks and numbered in ASCII digits. Other lines are
// left as they are, and so is the row of column numbers over a board
// diagram ("  ９ ８ ７ ..."), where a digit follows the first one in place
// of a move.
void asciiMoveNumber(std::string& line) {
  const auto blankAt = [&line](size_t i) {
    return i < line.size() && (line[i] == ' ' || line[i] == '\t' || startsWithAt(line, i, kanji::SPACE));
  };
  const auto blanks = [&line, &blankAt](size_t& i, std::string& out) {
    while (blankAt(i)) {
      i += line[i] == ' ' || line[i] == '\t' ? 1 : kanji::SPACE.size();
      out += ' ';
    }
  };
  std::string lead;
  size_t i = 0;
  blanks(i, lead);
  const size_t numberAt = lead.size();
  for (;;) {
    if (i < line.size() && isDigit(line[i])) {
      lead += line[i++];
    } else if (fullWidthDigitAt(line, i)) {
      lead += static_cast<char>('0' + (static_cast<unsigned char>(line[i + 1]) - 0xb0));
      i += 2;
    } else {
      break;
    }
  }
  if (lead.size() == numberAt) return;
  blanks(i, lead);
  if (fullWidthDigitAt(line, i) && (i + 2 == line.size() || blankAt(i + 2))) return;
  line.replace(0, i, lead);
}

// How a game ends, written in the move list in place of a move: whether the
// side to move loses, wins or the game is drawn.
// NO_RESULT: the list ends there and the result stays as it is.
enum Ending { SIDE_TO_MOVE_LOSES, SIDE_TO_MOVE_WINS, DRAW_BY_REPETITION, DRAW_BY_IMPASSE, NO_RESULT };
struct EndingWord {
  std::string_view word;
  Ending ending;
};
constexpr std::string_view FOUL_WIN = "\xc8\xbf\xc2\xa7\xbe\xa1\xa4\xc1";           // 反則勝ち
constexpr std::string_view FOUL_LOSS = "\xc8\xbf\xc2\xa7\xc9\xe9\xa4\xb1";          // 反則負け
constexpr std::string_view MATED = "\xb5\xcd\xa4\xdf";                              // 詰み
constexpr std::string_view TIME_LOSS = "\xc0\xda\xa4\xec\xc9\xe9\xa4\xb1";          // 切れ負け
constexpr std::string_view REPETITION = "\xc0\xe9\xc6\xfc\xbc\xea";                 // 千日手
constexpr std::string_view IMPASSE = "\xbb\xfd\xbe\xad\xb4\xfd";                    // 持将棋
constexpr std::string_view SUSPENDED = "\xc3\xe6\xc3\xc7";                          // 中断
constexpr std::string_view ENTERING_KING_WIN = "\xc6\xfe\xb6\xcc\xbe\xa1\xa4\xc1";  // 入玉勝ち
constexpr std::string_view DECLARATION_WIN = "\xc0\xeb\xb8\xc0\xbe\xa1\xa4\xc1";    // 宣言勝ち
constexpr std::string_view NO_MATE = "\xc9\xd4\xb5\xcd";                            // 不詰
const EndingWord endings[] = {
    {kanji::RESIGN, SIDE_TO_MOVE_LOSES}, {FOUL_LOSS, SIDE_TO_MOVE_LOSES},     {TIME_LOSS, SIDE_TO_MOVE_LOSES},
    {MATED, SIDE_TO_MOVE_LOSES},         {FOUL_WIN, SIDE_TO_MOVE_WINS},       {REPETITION, DRAW_BY_REPETITION},
    {IMPASSE, DRAW_BY_IMPASSE},          {SUSPENDED, NO_RESULT},              {ENTERING_KING_WIN, SIDE_TO_MOVE_WINS},
    {DECLARATION_WIN, SIDE_TO_MOVE_WINS}, {NO_MATE, NO_RESULT},
};

// The time spent on the move of a move-list line, in seconds: the minutes
// and seconds before the "/" of the last parenthesis, "( 0:12/00:01:05)" or
// "(00:12 / 00:01:05)"; 0 when the line gives none.
int moveTime(const std::string& line) {
  const size_t open = line.rfind('(');
  if (open == std::string::npos) return 0;
  size_t i = open + 1;
  const auto skipBlanks = [&] {
    while (i < line.size() && line[i] == ' ') ++i;
  };
  const auto number = [&](long& n) {
    if (i >= line.size() || !isDigit(line[i])) return false;
    for (n = 0; i < line.size() && isDigit(line[i]); ++i)
      if ((n = n * 10 + (line[i] - '0')) > 1000000) return false;
    return true;
  };
  long minutes, seconds;
  skipBlanks();
  if (!number(minutes) || i >= line.size() || line[i] != ':') return 0;
  ++i;
  if (!number(seconds)) return 0;
  skipBlanks();
  if (i >= line.size() || line[i] != '/') return 0;
  return static_cast<int>(minutes * 60 + seconds);
}

// The move of a move-list line as the file writes it, "７六歩(77)": the
// word after the move number, up to the next ASCII blank; empty when the
// line starts with no move number.
std::string moveAsWritten(const std::string& line) {
  size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos || !isDigit(line[i])) return "";
  while (i < line.size() && isDigit(line[i])) ++i;
  const size_t begin = line.find_first_not_of(' ', i);
  if (begin == std::string::npos) return line.substr(line.find_first_not_of(' '));
  return line.substr(begin, line.find(' ', begin) - begin);
}

}  // namespace

InputStream::InputStream(std::istream& input) : InputStream(input, std::make_shared<RecordVisitor>()) {}

InputStream::InputStream(std::istream& input, std::shared_ptr<RecordVisitor> c)
    : InputStream(input, std::move(c), NamedEncoding()) {}

InputStream::InputStream(std::istream& input, NamedEncoding byName)
    : InputStream(input, std::make_shared<RecordVisitor>(), byName) {}

InputStream::InputStream(std::istream& input, std::shared_ptr<RecordVisitor> c, NamedEncoding byName)
    : is(input), lines(input, declaredEncoding, byName.encoding, encoding::kanjiLabelEnd, true), cursor(std::move(c)) {
  if (!is) {
    std::cerr << "InputStream::InputStream cannot read " << std::endl;
    throw KakinokiIOError("file open failed");
  }
}

InputStream::~InputStream() = default;

void InputStream::readRecord(Record* record) {
  position.initFromHandicap(state::HIRATE);
  cursor->record = record;
  cursor->state = &position;
  const int movesBefore = record->moveRecordCount();
  kinds = KanjiRecordLines();
  for (std::string line; lines.next(line);) {
    if (line.empty()) continue;
    asciiMoveNumber(line);
    kinds.see(line, lines.lineNumber());
    if (startsWith(line, kanji::VARIATION)) break;
    handleLine(cursor, line);
  }
  if (const std::string why = kinds.noRecord("Kakinoki"); !why.empty() && record->moveRecordCount() == movesBefore)
    throw KakinokiIOError(why);
}

void InputStream::handleLine(const std::shared_ptr<RecordVisitor>& visitor, std::string line) {
  if (line.empty()) return;
  Record* record = visitor->record;
  MoveRecord* last = record->moveRecord(visitor->lastMoveIndex);
  if (line[0] == '*') {
    if (!last) return;
    if (!last->comment.empty()) last->comment += "\n";
    last->comment += line.substr(1);
    return;
  }
  const std::string blackName = kanji::BLACK_PLAYER + kanji::COLON;
  const std::string whiteName = kanji::WHITE_PLAYER + kanji::COLON;
  if (startsWith(line, blackName)) {
    record->setPlayerName(BLACK, withoutTrailingBlanks(line.substr(blackName.size())));
    return;
  }
  if (startsWith(line, whiteName)) {
    record->setPlayerName(WHITE, withoutTrailingBlanks(line.substr(whiteName.size())));
    return;
  }
  // Moves are read from the even game; a record that starts elsewhere
  // cannot be replayed.
  const std::string handicap = kanji::HANDICAP + kanji::COLON;
  if (startsWith(line, handicap) && line.substr(handicap.size()).rfind(kanji::EVEN_GAME, 0) != 0)
    throw KakinokiIOError("handicapped game records are not available at line " + std::to_string(lines.lineNumber()) +
                          ": " + line);
  if (line[0] == '|' && !last)
    throw KakinokiIOError("records from a position diagram are not available at line " +
                          std::to_string(lines.lineNumber()) + ": " + line);
  // Move numbers are right-aligned in four columns; from 1000 on the line
  // starts with the number itself.
  if (line[0] != ' ' && !isDigit(line[0])) {
    if (last) return;
    // Moves in the notation of KI2 records: none of them is read.
    if (startsWith(line, kanji::BLACK_MARK) || startsWith(line, kanji::WHITE_MARK))
      kinds.passOver(line.substr(0, line.find(' ')), lines.lineNumber());
    if (!record->header.empty()) record->header += "\n";
    record->header += line;
    return;
  }
  for (const EndingWord& e : endings) {
    if (line.find(e.word) == std::string::npos) continue;
    const Player turn = position.turn();
    switch (e.ending) {
      case SIDE_TO_MOVE_LOSES:
        record->result = turn == BLACK ? Record::WHITE_WIN : Record::BLACK_WIN;
        break;
      case SIDE_TO_MOVE_WINS:
        record->result = turn == BLACK ? Record::BLACK_WIN : Record::WHITE_WIN;
        break;
      case DRAW_BY_REPETITION:
        record->result = Record::SENNICHITE;
        break;
      case DRAW_BY_IMPASSE:
        record->result = Record::JISHOGI;
        break;
      case NO_RESULT:
        break;
    }
    return;
  }
  const int time = moveTime(line);
  const std::string asRead = line;
  const size_t open = line.find('(');
  if (open != std::string::npos) line[open] = ' ';
  const size_t close = line.find(')');
  if (close != std::string::npos) line[close] = ' ';
  // For messages: where the line is, and its move as the file writes it.
  const auto where = [&] { return " at line " + std::to_string(lines.lineNumber()) + ": "; };
  const auto written = [&] {
    std::string original = line;
    if (open != std::string::npos) original[open] = '(';
    if (close != std::string::npos) original[close] = ')';
    return moveAsWritten(original);
  };
  const Move lastMove = last ? last->getMove() : MOVE_INVALID;
  Move m;
  try {
    m = strToMove(line, position, lastMove);
  } catch (const KakinokiIOError& e) {
    throw KakinokiIOError(e.what() + where() + encoding::excerpt(line));
  }
  if (!m.isNormal()) {
    // A line without a move ("パス", "同" before any move) is
    // passed over. A word that begins with a file digit was meant as a
    // move: passing it over would lose that move. A record none of whose
    // move lines reads is refused, unless all it lacks is the square of a
    // first "同".
    const std::string move = written();
    if (startsWithFileDigit(move)) throw KakinokiIOError("no move can be read" + where() + encoding::excerpt(move));
    if (!move.empty() && !startsWith(move, kanji::SAME)) kinds.passOver(move, lines.lineNumber());
    return;
  }
  if (!position.checkMoveValidity(m, true)) {
    std::cerr << position << line << "\n" << m << " at line " << lines.lineNumber() << std::endl;
    throw KakinokiIOError("illegal move" + where() + encoding::excerpt(written()) + ": " + whyRefused(position, m));
  }
  lines.takeMove(asRead);
  visitor->appendMove(m);
  if (MoveRecord* added = record->moveRecord(visitor->lastMoveIndex)) added->setTime(time);
}

Move strToMove(const std::string& line, const state::SimpleState& state, Move lastMove) {
  std::istringstream is(line);
  int number;
  std::string word;
  if (!(is >> number >> word)) return MOVE_INVALID;

  const KanjiMoveParser& p = parser();
  Position to;
  size_t at;  // where the piece name starts
  if (startsWith(word, kanji::SAME)) {
    to = lastMove.isNormal() ? lastMove.to() : Position();
    at = startsWithAt(word, 2, kanji::SPACE) ? 4 : 2;
  } else {
    if (word.size() < 4) return MOVE_INVALID;
    to = p.lookupSquare(word.substr(0, 4));
    at = 4;
  }
  if (!to.isOnBoard()) return MOVE_INVALID;

  size_t markAt;
  Ptype ptype;
  if (startsWithAt(word, at, kanji::PROMOTE)) {
    ptype = word.size() >= at + 4 ? p.lookupPtype(word.substr(at, 4)) : PTYPE_EMPTY;
    markAt = at + 4;
  } else {
    ptype = word.size() >= at + 2 ? p.lookupPtype(word.substr(at, 2)) : PTYPE_EMPTY;
    markAt = at + 2;
  }
  if (ptype == PTYPE_EMPTY) throw KakinokiIOError("unknown piece in move " + word);
  const std::string mark = word.size() >= markAt + 2 ? word.substr(markAt, 2) : std::string();

  const Player turn = state.turn();
  if (mark == kanji::DROP) return Move(to, ptype, turn);

  int origin;
  if (!(is >> origin)) throw KakinokiIOError("error in move from");
  const int fx = origin / 10, fy = origin % 10;
  if (origin < 11 || origin > 99 || fx < 1 || fy < 1) throw KakinokiIOError("error in move from");
  const Position from(fx, fy);
  const bool promote = mark == kanji::PROMOTE;
  if (promote && !canPromote(ptype)) throw KakinokiIOError("piece cannot promote " + word);
  const Piece target = state.pieceAt(to);
  const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
  return Move(from, to, promote ? kiv::promote(ptype) : ptype, captured, promote, turn);
}

bool hasKakinokiSignature(const std::string& fileName) {
  // The first line is all it takes; a folder or a pipe has none.
  std::string bytes, reason;
  if (!misc::readFileBytes(fileName, bytes, reason, 4096)) return false;
  TextInput is(bytes);
  // The first line in EUC-JP, its bytes that are no text escaped.
  std::string text, why;
  if (!RecordText(is, declaredEncoding).read(text, why) && why.empty()) return false;
  if (text.find("Kifu for Windows") != std::string::npos || text.find("KIFU") != std::string::npos ||
      startsWith(text, "#KIF"))
    return true;
  if (startsWith(text, kanji::OPENING)) return true;
  // "# ---- ... 棋譜ファイル ----"
  if (startsWith(text, "#") && text.find("\xb4\xfd\xc9\xe8\xa5\xd5\xa5\xa1\xa5\xa4\xa5\xeb") != std::string::npos)
    return true;
  // A header word and the full-width colon: 開始日時, 終了日時, 棋戦, 表題,
  // 場所, 持ち時間, 対局日, 手合割, 先手, 後手.
  static const std::string_view words[] = {
      "\xb3\xab\xbb\xcf\xc6\xfc\xbb\xfe", "\xbd\xaa\xce\xbb\xc6\xfc\xbb\xfe", "\xb4\xfd\xc0\xef",
      "\xc9\xbd\xc2\xea", "\xbe\xec\xbd\xea", "\xbb\xfd\xa4\xc1\xbb\xfe\xb4\xd6", "\xc2\xd0\xb6\xc9\xc6\xfc",
      kanji::HANDICAP, kanji::BLACK_PLAYER, kanji::WHITE_PLAYER};
  for (const std::string_view w : words)
    if (startsWith(text, std::string(w) + kanji::COLON)) return true;
  return false;
}

KakinokiFile::KakinokiFile(const std::string& fileName) {
  const std::string text = recordFileText<KakinokiIOError>(fileName, "KakinokiFile::KakinokiFile");
  TextInput is(text);
  InputStream reader(is, NamedEncoding{encodingOfName(fileName)});
  reader.readRecord(&rec);
}

state::NumEffectState KakinokiFile::initialEffectState() const { return rec.initialEffectState(); }

}  // namespace kiv::record::kakinoki
