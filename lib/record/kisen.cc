/*
 * Reads and writes game databases made of fixed-size binary records, together with the index
 * records that hold names, titles, results and numbers. The readers fetch one block by number and
 * replay it from the even-game position, because a code says only where a piece goes and the board
 * and hands supply the rest. boardMove and dropMove turn decoded squares into validated moves for
 * both move formats. OKisenStream reverses the coding of KisenFile, and writeKisenIpxRecord fills
 * the layout KisenIpxFile reads. Failures to open, read or write surface as CsaIOError.
 */
#include "record/kisen.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "misc/text_encoding.h"
#include "core/csa_error.h"

namespace kiv::record {

// A game of a database is bounded by its record's size, within the bound
// of every reader.
static_assert(KisenFile::MAX_MOVES <= static_cast<size_t>(MAX_RECORD_MOVES));
static_assert(KisenPlusFile::MAX_MOVES <= static_cast<size_t>(MAX_RECORD_MOVES));

namespace {

// Opens `name` for reading its records and returns the number of whole
// records.
int openDatabase(RecordBlockFile& file, const std::string& name, size_t recordSize, const char* notFound,
                 const char* who) {
  // A missing file gets its own message; any other failure carries the reason from the open call.
  std::string why;
  if (!file.open(name, why)) {
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) throw csa::CsaIOError(notFound);
    throw csa::CsaIOError(std::string(who) + " cannot read " + name + ": " + why);
  }
  // Division drops an incomplete record at the end of the file, and the cap keeps the count within
  // int.
  return static_cast<int>(std::min<std::uintmax_t>(file.size() / recordSize, INT_MAX));
}

// One read of record `index`; throws on an index beyond the file or a
// short read.
void readBlock(const RecordBlockFile& file, int count, size_t index, size_t recordSize, unsigned char* buffer,
               const char* what) {
  // The offset is computed from the index, so reads are independent of each other and may come in
  // any order.
  if (index >= static_cast<size_t>(count))
    throw csa::CsaIOError(std::string(what) + ": no record " + std::to_string(index) + " in a file of " +
                          std::to_string(count));
  if (!file.read(static_cast<std::uintmax_t>(index) * recordSize, buffer, recordSize))
    throw csa::CsaIOError(std::string(what) + ": short read of record " + std::to_string(index));
}

// A game whose first move cannot be read holds no game, not one without
// moves.
[[noreturn]] void noMoveRead(size_t index, int to, int from) {
  throw csa::CsaIOError("game " + std::to_string(index) + " holds no move that can be read: the first is coded " +
                        std::to_string(to) + " " + std::to_string(from));
}

using kiv::operator<<;

void warnBadMove(const state::SimpleState& state, Move m) {
  std::cerr << "warning: bad move in kisen\n" << state << m << "\n";
}

// Serves where the codes do not lead to a Move that could be printed.
void warnBadCodes(const state::SimpleState& state, int to, int from) {
  std::cerr << "warning: bad move in kisen\n" << state << "codes " << to << ' ' << from << "\n";
}

// The move from `from` to `to` of the piece standing on `from`, or
// MOVE_INVALID with a warning when it is not valid in `state`. A king
// capture ends a game without a message.
Move boardMove(const state::SimpleState& state, Position from, Position to, bool promote, int toCode,
               int fromCode) {
  const Player turn = state.turn();
  const Piece piece = state.pieceAt(from);
  // Tested before a Move is built: an empty or enemy origin, or promotion of a piece that cannot
  // promote or already has, would give a move without meaning.
  if (!piece.isOwnerOf(turn) || (promote && (!canPromote(piece.ptype()) || isPromoted(piece.ptype())))) {
    warnBadCodes(state, toCode, fromCode);
    return MOVE_INVALID;
  }
  const Piece target = state.pieceAt(to);
  const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
  if (captured == KING) return MOVE_INVALID;
  // A Move carries the piece type after the move, so a promoting pawn is entered as PPAWN with the
  // promotion flag set.
  const Ptype ptype = promote ? kiv::promote(piece.ptype()) : piece.ptype();
  const Move m(from, to, ptype, captured, promote, turn);
  if (!state.checkMoveValidity(m, true)) {
    warnBadMove(state, m);
    return MOVE_INVALID;
  }
  return m;
}

Move dropMove(const state::SimpleState& state, Position to, Ptype ptype, int toCode, int fromCode) {
  // PTYPE_EMPTY is how both decoders say that the origin code names no piece.
  if (ptype == PTYPE_EMPTY) {
    warnBadCodes(state, toCode, fromCode);
    return MOVE_INVALID;
  }
  const Move m(to, ptype, state.turn());
  if (!state.checkMoveValidity(m, true)) {
    warnBadMove(state, m);
    return MOVE_INVALID;
  }
  return m;
}

// Square code of the extended database: rank * 10 + file.
bool plusCodeToPosition(int code, Position& p) {
  // Code 34 is rank 3, file 4. The remainder cannot exceed 9, so for the file only zero needs
  // ruling out.
  const int x = code % 10, y = code / 10;
  if (x < 1 || y < 1 || y > 9) return false;
  p = Position(x, y);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- KisenFile
KisenFile::KisenFile(const std::string& name) : startState(state::HIRATE), fileName(name) {
  numberOfGames = openDatabase(file, name, RECORD_SIZE, "KisenFile not found", "KisenFile");
}

KisenFile::~KisenFile() = default;

// The state must be the position before the move, with the mover on turn, since the moved piece,
// the capture and the hand are all looked up in it. An origin of 1 to 81 is a board move, whose
// destination is raised by 100 for a promotion: 122 means square index 22, promoting.
Move KisenFile::decodeMove(const state::SimpleState& state, int to, int from) {
  if (from >= 1 && from <= 81) {
    const bool promote = to > 100;
    const int index = promote ? to - 100 : to;
    if (index < 1 || index > 81) {
      warnBadCodes(state, to, from);
      return MOVE_INVALID;
    }
    return boardMove(state, indexToPosition(from), indexToPosition(index), promote, to, from);
  }
  if (to < 1 || to > 81) {
    warnBadCodes(state, to, from);
    return MOVE_INVALID;
  }
  // A drop: the origin is 100 plus a place in the mover's hand, listed in
  // the fixed order with each type repeated as often as it is held.
  Ptype ptype = PTYPE_EMPTY;
  // Each held type uses up as many places as there are pieces. With two of the first type and one
  // of the second, 103 falls to 101 and then to 100, which selects the second. Origins 82 to 100,
  // or beyond the hand, leave ptype empty and are refused.
  int place = from;
  for (const Ptype t : PieceStandOrder) {
    if (place <= 100) break;
    const int count = state.countPiecesOnStand(state.turn(), t);
    if (count == 0) continue;
    place -= count;
    if (place <= 100) {
      ptype = t;
      break;
    }
  }
  return dropMove(state, indexToPosition(to), ptype, to, from);
}

std::vector<Move> KisenFile::readGameMoves(size_t index) {
  unsigned char buffer[RECORD_SIZE];
  readBlock(file, numberOfGames, index, RECORD_SIZE, buffer, "KisenFile");
  // Every game starts from the even position and must be replayed in order: a skipped move would
  // change the meaning of all later codes.
  state::SimpleState state(state::HIRATE);
  std::vector<Move> moves;
  for (size_t j = 0; j < MAX_MOVES; ++j) {
    const int to = buffer[2 * j], from = buffer[2 * j + 1];
    // A zero in either byte ends the game; a pair of 255 does so in the first slot only.
    if (to == 0 || from == 0) break;
    if (j == 0 && to == 255 && from == 255) break;
    const Move m = decodeMove(state, to, from);
    // Moves before an undecodable one are kept and returned as a shorter game. A king capture
    // stops the game the same way.
    if (m == MOVE_INVALID) {
      if (moves.empty()) noMoveRead(index, to, from);
      break;
    }
    moves.push_back(m);
    applyRecordMove(state, m);
  }
  return moves;
}

// Answers false only when the content rules a database out. A file that cannot be opened or read,
// or is empty, gives true, so the question is left to whoever opens it next.
bool KisenFile::mayBeDatabase(const std::string& path) {
  RecordBlockFile database;
  std::string why;
  if (!database.open(path, why) || database.size() == 0) return true;
  unsigned char first[RECORD_SIZE];
  if (database.size() < RECORD_SIZE) return false;
  if (!database.read(0, first, RECORD_SIZE)) return true;
  const auto within = [](int c, int low, int high) { return c >= low && c <= high; };
  // Only the slots up to the game's end, as the reader reads them: what a
  // writer left after it is not judged.
  for (size_t j = 0; j < MAX_MOVES; ++j) {
    const int to = first[2 * j], from = first[2 * j + 1];
    if (to == 0 || from == 0 || (j == 0 && to == 255 && from == 255)) break;
    // A cheap range test on the raw codes without replaying the game. One value outside the ranges
    // rejects the file.
    if (!(to == 255 || within(to, 1, 81) || within(to, 101, 181)) ||
        !(from == 255 || within(from, 1, 81) || within(from, 101, 138)))
      return false;
  }
  const int to = first[0], from = first[1];
  if (to == 0 || from == 0 || (to == 255 && from == 255)) return true;  // a game without moves
  // The first move of the even game: a piece of BLACK's that goes without
  // promoting.
  if (!within(from, 1, 81) || !within(to, 1, 81)) return false;
  const state::SimpleState even(state::HIRATE);
  const Piece piece = even.pieceAt(indexToPosition(from));
  if (!piece.isOwnerOf(BLACK)) return false;
  const Position target = indexToPosition(to);
  const Piece captured = even.pieceAt(target);
  return even.checkMoveValidity(
      Move(indexToPosition(from), target, piece.ptype(), captured.isPiece() ? captured.ptype() : PTYPE_EMPTY,
           false, BLACK),
      false);
}

// The index shares the database's path and base name; only the extension differs.
std::string KisenFile::ipxFileName() const {
  std::filesystem::path path(fileName);
  path.replace_extension(".ipx");
  return path.string();
}

// ---------------------------------------------------------------- KisenPlusFile
KisenPlusFile::KisenPlusFile(const std::string& name) : startState(state::HIRATE) {
  numberOfGames = openDatabase(file, name, RECORD_SIZE, "KisenPlusFile not found", "KisenPlusFile");
}

KisenPlusFile::~KisenPlusFile() = default;

// Moves and times are appended in step, one time per move, without clearing either vector. The
// caller should pass both empty: the check for an unreadable first move looks at whether moves is
// empty.
void KisenPlusFile::readGameMoves(size_t index, std::vector<Move>& moves, std::vector<int>& times) {
  unsigned char buffer[RECORD_SIZE];
  readBlock(file, numberOfGames, index, RECORD_SIZE, buffer, "KisenPlusFile");
  state::SimpleState state(state::HIRATE);
  for (size_t e = 0; e < MAX_MOVES; ++e) {
    // Each move takes eight bytes: destination, origin, and the time in bytes 6 and 7.
    const unsigned char* entry = buffer + 8 * e;
    const int toByte = entry[0], fromByte = entry[1];
    if (toByte == 0 || fromByte == 0) break;
    const bool promote = toByte > 100;
    Position to, from;
    Move m = MOVE_INVALID;
    // A promotion is stored as 256 minus the square code: 234 gives 22, file 2 on rank 2. Origins
    // up to 9 are not squares, so they skip the conversion.
    if (!plusCodeToPosition(promote ? 256 - toByte : toByte, to) ||
        (fromByte > 9 && !plusCodeToPosition(fromByte, from))) {
      warnBadCodes(state, toByte, fromByte);
    } else if (fromByte > 9) {
      m = boardMove(state, from, to, promote, toByte, fromByte);
    } else {
      // Here the origin numbers a piece type directly, 1 to 7 in stand order, regardless of how
      // many are held. 8, 9 or a promoting drop become PTYPE_EMPTY and are refused.
      const Ptype ptype = (fromByte <= 7 && !promote) ? PieceStandOrder[fromByte - 1] : PTYPE_EMPTY;
      m = dropMove(state, to, ptype, toByte, fromByte);
    }
    if (m == MOVE_INVALID) {
      if (moves.empty()) noMoveRead(index, toByte, fromByte);
      break;
    }
    moves.push_back(m);
    // Byte 7 counts minutes and byte 6 seconds: 2 and 5 give 125.
    times.push_back(entry[7] * 60 + entry[6]);
    applyRecordMove(state, m);
  }
}

std::vector<Move> KisenPlusFile::readGameMoves(size_t index) {
  std::vector<Move> moves;
  std::vector<int> times;
  readGameMoves(index, moves, times);
  return moves;
}

// ---------------------------------------------------------------- OKisenStream
OKisenStream::~OKisenStream() = default;

// Takes the main line only; the collected times have no place in this format and are dropped.
void OKisenStream::writeRecord(Record* record) {
  std::vector<Move> moves;
  std::vector<int> times;
  record->collectMainLineMoves(moves, times);
  state::SimpleState state(record->getInitialState());
  writeMoves(state, moves);
}

// Returns how many moves were written. The given state must equal the even position and ends up
// after the last of them; if anything throws, it is unchanged.
size_t OKisenStream::writeMoves(state::SimpleState& state, const std::vector<Move>& moves) {
  using kiv::operator<<;
  if (!(state == state::SimpleState(state::HIRATE))) {
    std::cerr << "Can not save non-HIRATE record" << std::endl;
    throw csa::CsaIOError("Can not save non-HIRATE record");
  }
  // The whole record is coded first, so that a bad move leaves nothing
  // written and the running position is only advanced on success.
  unsigned char buffer[KisenFile::RECORD_SIZE] = {};
  state::SimpleState work(state);
  size_t n = 0;
  for (; n < moves.size() && n < KisenFile::MAX_MOVES; ++n) {
    const Move m = moves[n];
    // A pass or special move has no code, so the record ends before it and the shortfall is
    // reported below.
    if (m.isPass() || m.isSpecial()) break;
    if (!work.checkMoveValidity(m, true)) {
      std::cerr << "Can not save invalid move " << m << std::endl;
      throw csa::CsaIOError("Can not save invalid move in kisen record");
    }
    if (m.isDrop()) {
      // Names the first piece of the type in the hand: one more than all pieces of the types
      // before it. With two such pieces the place is 3 and the code 103, which decodeMove resolves
      // back to this type.
      int place = 1;
      for (const Ptype t : PieceStandOrder) {
        if (t == m.ptype()) break;
        place += work.countPiecesOnStand(m.player(), t);
      }
      buffer[2 * n] = static_cast<unsigned char>(KisenFile::positionToIndex(m.to()));
      buffer[2 * n + 1] = static_cast<unsigned char>(100 + place);
    } else {
      buffer[2 * n] = static_cast<unsigned char>(KisenFile::positionToIndex(m.to()) + (m.isPromotion() ? 100 : 0));
      buffer[2 * n + 1] = static_cast<unsigned char>(KisenFile::positionToIndex(m.from()));
    }
    // Later drop codes depend on the hand at that moment, so the working position must follow each
    // move.
    applyRecordMove(work, m);
  }
  if (n < moves.size())
    std::cerr << "warning: kisen record holds " << n << " of " << moves.size() << " moves; the rest were not written"
              << std::endl;
  // The block is written at full size however short the game, which keeps every later record at a
  // multiple of RECORD_SIZE.
  os.write(reinterpret_cast<const char*>(buffer), sizeof buffer);
  if (!os) throw csa::CsaIOError("Can not write kisen record");
  state = work;
  return n;
}

// ---------------------------------------------------------------- KisenIpxFile
KisenIpxFile::KisenIpxFile(const std::string& name) : fileName(name) {
  numberOfRecords = openDatabase(file, name, RECORD_SIZE, "KisenIpxFile not found", "KisenIpxFile");
}

KisenIpxFile::~KisenIpxFile() = default;

void KisenIpxFile::readRecord(size_t index, unsigned char (&buffer)[RECORD_SIZE]) {
  readBlock(file, numberOfRecords, index, RECORD_SIZE, buffer, "KisenIpxFile");
}

namespace {
std::string fieldText(const unsigned char* field, size_t size) {
  // A field filled to its last byte has no terminating zero, so the size bounds the scan as well.
  size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}
}  // namespace

std::string KisenIpxFile::readPlayerName(size_t index, Player p) {
  unsigned char buffer[RECORD_SIZE];
  readRecord(index, buffer);
  // The bytes come back as stored; no conversion from Shift_JIS is done.
  return fieldText(buffer + (p == WHITE ? WHITE_NAME : BLACK_NAME), NAME_SIZE);
}

std::string KisenIpxFile::readPlayerTitle(size_t index, Player p) {
  unsigned char buffer[RECORD_SIZE];
  readRecord(index, buffer);
  return fieldText(buffer + (p == WHITE ? WHITE_TITLE : BLACK_TITLE), TITLE_SIZE);
}

unsigned int KisenIpxFile::readResult(size_t index) {
  unsigned char buffer[RECORD_SIZE];
  readRecord(index, buffer);
  return buffer[RESULT];
}

unsigned int KisenIpxFile::readPlayerNumber(size_t index, Player p) {
  unsigned char buffer[RECORD_SIZE];
  readRecord(index, buffer);
  const size_t at = p == WHITE ? WHITE_NUMBER : BLACK_NUMBER;
  // The low byte comes first: bytes 1 and 2 give 513.
  return buffer[at + 1] * 256u + buffer[at];
}

// ---------------------------------------------------------------- index writer
std::string eucJpToShiftJis(const std::string& euc) {
  // Walks the text by character width. Input that is cut short or outside the code ranges is
  // dropped rather than replaced, so the result may hold fewer characters.
  std::string out;
  out.reserve(euc.size());
  for (size_t i = 0; i < euc.size();) {
    const unsigned char b = static_cast<unsigned char>(euc[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (b == 0x8F) {  // three bytes: Windows' extension kanji have a Shift_JIS form
      out += misc::eucJpMsCharacterToCp932(std::string_view(euc).substr(i, 3));
      i += 3;
      continue;
    }
    if (i + 1 >= euc.size()) break;
    const unsigned char c = static_cast<unsigned char>(euc[i + 1]);
    i += 2;
    if (b == 0x8E) {  // half-width katakana
      // Half-width katakana are a single byte in Shift_JIS, equal to the second EUC byte.
      if (c >= 0xA1 && c <= 0xDF) out += static_cast<char>(c);
      continue;
    }
    if (b < 0xA1 || b > 0xFE || c < 0xA1 || c > 0xFE) continue;
    const int j1 = b - 0x80, j2 = c - 0x80;
    // Two EUC rows share one Shift_JIS lead byte. For b0 ec, j1 is 30 and j2 is 6c in hex, giving
    // 88 ea. The larger offset above 5e jumps over the range that Shift_JIS uses for half-width
    // katakana.
    const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    // An odd row takes the lower half of the trail bytes, an even row the upper. The step from 1f
    // to 20 hex leaves out 7f, which is no valid trail byte.
    const int s2 = (j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
    out += static_cast<char>(s1);
    out += static_cast<char>(s2);
  }
  return out;
}

std::string cutShiftJis(const std::string& sjis, size_t limit) {
  // Stops before a character that would cross the limit, so a two-byte character is not split: two
  // of them under a limit of 3 leave 2 bytes.
  size_t i = 0;
  while (i < sjis.size()) {
    const unsigned char b = static_cast<unsigned char>(sjis[i]);
    const size_t width = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    if (i + width > limit || i + width > sjis.size()) break;
    i += width;
  }
  return sjis.substr(0, i);
}

void writeKisenIpxRecord(std::ostream& os, const Record& record, int blackNumber, int whiteNumber,
                         const std::string& blackTitle, const std::string& whiteTitle) {
  // Names are converted from EUC-JP, while titles are copied as given and so must already be in
  // Shift_JIS. Text too long for its field is cut, and whatever is not filled stays zero.
  unsigned char buffer[KisenIpxFile::RECORD_SIZE] = {};
  const auto put = [&buffer](size_t at, size_t size, const std::string& text) {
    const std::string cut = cutShiftJis(text, size);
    for (size_t i = 0; i < cut.size(); ++i) buffer[at + i] = static_cast<unsigned char>(cut[i]);
  };
  put(KisenIpxFile::BLACK_NAME, KisenIpxFile::NAME_SIZE, eucJpToShiftJis(record.playerName(BLACK)));
  put(KisenIpxFile::WHITE_NAME, KisenIpxFile::NAME_SIZE, eucJpToShiftJis(record.playerName(WHITE)));
  put(KisenIpxFile::BLACK_TITLE, KisenIpxFile::TITLE_SIZE, blackTitle);
  put(KisenIpxFile::WHITE_TITLE, KisenIpxFile::TITLE_SIZE, whiteTitle);

  std::vector<Move> moves;
  std::vector<int> times;
  record.collectMainLineMoves(moves, times);
  const size_t n = moves.size();
  // The code depends on the length alone: up to MAX_MOVES it is 1 for an odd number of moves and 2
  // for an even one, beyond that 5 and 6. A record without moves therefore gets 2.
  buffer[KisenIpxFile::RESULT] = static_cast<unsigned char>((n > KisenFile::MAX_MOVES ? 5 : 1) + (n % 2 == 0 ? 1 : 0));

  // Mirrors the byte order of readPlayerNumber. Two bytes hold 0 to 65535; values in that range
  // read back unchanged.
  const auto putNumber = [&buffer](size_t at, int value) {
    buffer[at] = static_cast<unsigned char>(value % 256);
    buffer[at + 1] = static_cast<unsigned char>(value / 256);
  };
  putNumber(KisenIpxFile::BLACK_NUMBER, blackNumber);
  putNumber(KisenIpxFile::WHITE_NUMBER, whiteNumber);
  os.write(reinterpret_cast<const char*>(buffer), sizeof buffer);
  if (!os) throw csa::CsaIOError("Can not write kisen index record");
}

}  // namespace kiv::record
