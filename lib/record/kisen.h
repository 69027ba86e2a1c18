// Kisen game databases: ".kif" files of 512-byte game records of two-byte
// move codes, ".kpf" files of 2048-byte records of eight-byte move entries
// with times, and their ".ipx" index files of 256-byte records with the
// players' names, grades, a result code and a number per player.
//
// Every game starts from the even-game position; the codes name squares
// and hand places, so the moves are replayed while they are decoded.
#ifndef KIV_RECORD_KISEN_H
#define KIV_RECORD_KISEN_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/basic_type.h"
#include "record/record.h"
#include "record/record_file.h"
#include "state/simple_state.h"

namespace kiv::record {

class KisenFile {
  RecordBlockFile file;
  int numberOfGames;
  const state::SimpleState startState;
  const std::string fileName;

 public:
  static constexpr size_t RECORD_SIZE = 512;
  static constexpr size_t MAX_MOVES = 256;

  // Throws csa::CsaIOError("KisenFile not found"), or "KisenFile cannot
  // read NAME: why" for anything but a regular file that may be read.
  explicit KisenFile(const std::string& fileName);
  ~KisenFile();
  KisenFile(const KisenFile&) = delete;
  KisenFile& operator=(const KisenFile&) = delete;

  int size() const { return numberOfGames; }
  const state::SimpleState& initialState() const { return startState; }
  // The moves of game `index` (from 0), up to the first empty or bad slot.
  // Throws csa::CsaIOError for an index at or beyond size(), when the
  // record cannot be read whole and when its first slot is bad (a game
  // that holds no move it can read).
  std::vector<Move> readGameMoves(size_t index);
  // The name of the index file: the extension replaced by ".ipx".
  std::string ipxFileName() const;
  // Whether the file `path` may be a database, as its size and first record
  // tell: false when it holds bytes but not one record, or when its first
  // record holds a byte that is no move code or starts with no move of the
  // even game (as any Kakinoki text does); true for what cannot be opened,
  // which reading it as a database reports.
  static bool mayBeDatabase(const std::string& path);

  // The move that destination code `to` and origin code `from` stand for in
  // `state`, or MOVE_INVALID (with a warning on standard error, except for a
  // king capture) when they name no valid move.
  static Move decodeMove(const state::SimpleState& state, int to, int from);
  // Square index k = (rank - 1) * 9 + file, 1 to 81.
  static Position indexToPosition(int index) {
    return Position((index - 1) % 9 + 1, (index - 1) / 9 + 1);
  }
  static int positionToIndex(Position p) { return (p.y() - 1) * 9 + p.x(); }
};

class KisenPlusFile {
  RecordBlockFile file;
  int numberOfGames;
  const state::SimpleState startState;

 public:
  static constexpr size_t RECORD_SIZE = 2048;
  static constexpr size_t MAX_MOVES = 256;

  // Throws csa::CsaIOError("KisenPlusFile not found").
  explicit KisenPlusFile(const std::string& fileName);
  ~KisenPlusFile();
  KisenPlusFile(const KisenPlusFile&) = delete;
  KisenPlusFile& operator=(const KisenPlusFile&) = delete;

  int size() const { return numberOfGames; }
  const state::SimpleState& initialState() const { return startState; }
  // Appends the moves of record `index` and the seconds spent on each, up
  // to the first empty or bad entry. Throws as KisenFile::readGameMoves.
  void readGameMoves(size_t index, std::vector<Move>& moves, std::vector<int>& times);
  std::vector<Move> readGameMoves(size_t index);
};

// Writes one 512-byte game record per call at the stream's position.
class OKisenStream : public ORecordStream {
  std::ostream& os;

 public:
  // The stream should be binary; it stays the caller's.
  explicit OKisenStream(std::ostream& os) : os(os) {}
  ~OKisenStream() override;
  // Throws csa::CsaIOError when the record does not start from the even
  // game, holds an invalid move or cannot be written.
  void writeRecord(Record* record) override;
  // Writes the record of `moves` played from `state` and advances `state`
  // through the written moves. Only the first 256 moves fit, and a pass or
  // special move ends the written game; either cut is reported on standard
  // error. Returns the number of moves written. Throws csa::CsaIOError,
  // with nothing written, when `state` is not the even-game position or a
  // move is not valid, and when the stream fails.
  size_t writeMoves(state::SimpleState& state, const std::vector<Move>& moves);
};

class KisenIpxFile {
  RecordBlockFile file;
  int numberOfRecords;
  const std::string fileName;

 public:
  static constexpr size_t RECORD_SIZE = 256;
  static constexpr size_t BLACK_NAME = 0, WHITE_NAME = 14, NAME_SIZE = 14;
  static constexpr size_t BLACK_TITLE = 28, WHITE_TITLE = 36, TITLE_SIZE = 8;
  static constexpr size_t RESULT = 118;
  static constexpr size_t BLACK_NUMBER = 212, WHITE_NUMBER = 214;

  // Throws csa::CsaIOError("KisenIpxFile not found").
  explicit KisenIpxFile(const std::string& fileName);
  ~KisenIpxFile();
  KisenIpxFile(const KisenIpxFile&) = delete;
  KisenIpxFile& operator=(const KisenIpxFile&) = delete;

  int size() const { return numberOfRecords; }
  // The readers throw csa::CsaIOError for an index at or beyond size() and
  // when the record cannot be read whole. WHITE selects WHITE's field, any
  // other value BLACK's. Texts are Shift_JIS bytes.
  std::string readPlayerName(size_t index, Player p);
  std::string readPlayerTitle(size_t index, Player p);
  unsigned int readResult(size_t index);
  unsigned int readPlayerNumber(size_t index, Player p);

 private:
  void readRecord(size_t index, unsigned char (&buffer)[RECORD_SIZE]);
};

// Writes one 256-byte index record for `record` at the stream's position:
// the names (converted from EUC-JP to Shift_JIS), the grade texts as given,
// both cut to their fields on a character boundary, the result code from
// the number of main-line moves, and the two numbers. Throws
// csa::CsaIOError when the stream fails.
void writeKisenIpxRecord(std::ostream& os, const Record& record, int blackNumber, int whiteNumber,
                         const std::string& blackTitle, const std::string& whiteTitle);

// EUC-JP to Shift_JIS by the JIS arithmetic; ASCII is copied, half-width
// katakana become single bytes, the three-byte extension kanji of Windows
// get their Shift_JIS (CP932) form, and anything with no Shift_JIS form (a
// JIS X 0212 character Windows lacks, a broken byte pair) is dropped.
std::string eucJpToShiftJis(const std::string& euc);
// The longest prefix of a Shift_JIS text of at most `limit` bytes that does
// not split a two-byte character.
std::string cutShiftJis(const std::string& sjis, size_t limit);

}  // namespace kiv::record

#endif
