#include "record/kisen.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "misc/text_encoding.h"
#include "core/csa_error.h"
#include "record/record.h"
#include "record/usi.h"
#include "state/simple_state.h"
#include "valid_moves.h"

using namespace kiv;
using namespace kiv::record;
using kiv::state::SimpleState;

namespace {

using Bytes = std::vector<unsigned char>;

// Every test writes into a folder of its own (tests also run in parallel
// processes), removed when the test ends.
std::filesystem::path testFolder(const testing::TestInfo& test) {
  return std::filesystem::path(testing::TempDir()) / ("kisen_test_" + std::to_string(::getpid()) + "_" +
                                                      test.test_suite_name() + "." + test.name());
}

class RemoveTestFolders : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& test) override {
    std::error_code ignored;
    std::filesystem::remove_all(testFolder(test), ignored);
  }
};

const bool removingTestFolders = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new RemoveTestFolders);
  return true;
}();

std::string tempPath(const std::string& name) {
  const std::filesystem::path folder = testFolder(*testing::UnitTest::GetInstance()->current_test_info());
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

std::string writeFile(const std::string& name, const Bytes& bytes) {
  const std::string path = tempPath(name);
  std::ofstream os(path, std::ios::binary | std::ios::trunc);
  os.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

Position sq(const char* usi) { return usi::strToPosition(usi); }

SimpleState fromSfen(const std::string& sfen) {
  SimpleState s;
  MoveVector moves;
  usi::parsePosition("sfen " + sfen, s, moves);
  return s;
}

// A .kif record of the given (destination, origin) pairs.
Bytes kifRecord(const std::vector<std::pair<int, int>>& slots) {
  Bytes bytes(512, 0);
  for (size_t j = 0; j < slots.size(); ++j) {
    bytes[2 * j] = static_cast<unsigned char>(slots[j].first);
    bytes[2 * j + 1] = static_cast<unsigned char>(slots[j].second);
  }
  return bytes;
}

std::vector<Move> readKif(const Bytes& record, std::string* errors = nullptr) {
  KisenFile file(writeFile("read.kif", record));
  testing::internal::CaptureStderr();
  std::vector<Move> moves = file.readGameMoves(0);
  const std::string err = testing::internal::GetCapturedStderr();
  if (errors) *errors = err;
  return moves;
}

const Move PAWN_76 = Move(sq("7g"), sq("7f"), PAWN, PTYPE_EMPTY, false, BLACK);

}  // namespace

TEST(KisenTestFolders, OnlyTheRunningTestHasOne) {
  const std::string path = writeFile("a.kif", {});
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const std::string mine = "kisen_test_" + std::to_string(::getpid()) + "_";
  EXPECT_EQ(folder.filename().string(), mine + "KisenTestFolders.OnlyTheRunningTestHasOne");
  // Earlier tests of this process left no folder behind (a process id may
  // be a reused one: files of other runs do not count).
  for (const auto& entry : std::filesystem::directory_iterator(testing::TempDir())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.rfind(mine, 0) == 0) {
      EXPECT_EQ(entry.path(), folder);
    }
  }
}

TEST(KisenFile, CountsWholeRecordsAndRefusesMissingOnes) {
  EXPECT_EQ(KisenFile(writeFile("empty.kif", {})).size(), 0);
  KisenFile file(writeFile("partial.kif", Bytes(1000, 0)));
  EXPECT_EQ(file.size(), 1);
  EXPECT_TRUE(file.readGameMoves(0).empty());
  // The trailing 488 bytes are no game, and an index past the end is an error.
  EXPECT_THROW(file.readGameMoves(1), csa::CsaIOError);
  EXPECT_THROW(file.readGameMoves(static_cast<size_t>(-1)), csa::CsaIOError);
  EXPECT_TRUE(file.initialState() == SimpleState(state::HIRATE));
  try {
    KisenFile missing(tempPath("does/not/exist.kif"));
    FAIL();
  } catch (const csa::CsaIOError& e) {
    EXPECT_STREQ(e.what(), "KisenFile not found");
  }
}

TEST(KisenFile, ReadsMoves) {
  EXPECT_EQ(readKif(kifRecord({{52, 61}})), std::vector<Move>{PAWN_76});
  EXPECT_TRUE(readKif(kifRecord({{255, 255}, {52, 61}})).empty());
  EXPECT_TRUE(readKif(kifRecord({})).empty());
  // 7g7f 3c3d 8h2b+ (captures the bishop) then WHITE's silver takes back.
  const std::vector<Move> moves = readKif(kifRecord({{52, 61}, {30, 21}, {111, 71}, {11, 3}}));
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_EQ(moves[2], Move(sq("8h"), sq("2b"), PBISHOP, BISHOP, true, BLACK));
  EXPECT_EQ(moves[3], Move(sq("3a"), sq("2b"), SILVER, PBISHOP, false, WHITE));
  // ... and BLACK drops the captured bishop back on 5e (place 1 of its hand).
  const std::vector<Move> drop = readKif(kifRecord({{52, 61}, {30, 21}, {111, 71}, {11, 3}, {41, 101}}));
  ASSERT_EQ(drop.size(), 5u);
  EXPECT_EQ(drop[4], Move(sq("5e"), BISHOP, BLACK));
}

TEST(KisenFile, EndsTheGameAtABadSlot) {
  std::string err;
  // 7f holds BLACK's pawn, no piece of WHITE: the warning block.
  EXPECT_EQ(readKif(kifRecord({{52, 61}, {43, 52}}), &err), std::vector<Move>{PAWN_76});
  EXPECT_NE(err.find("warning: bad move in kisen\n"), std::string::npos) << err;
  // Destination and origin codes that name no square or no piece in hand.
  for (const std::pair<int, int>& bad :
       {std::pair{82, 61}, {100, 61}, {182, 61}, {255, 61}, {52, 82}, {52, 100}, {82, 101}, {200, 101},
        {41, 101}, {41, 255}}) {
    EXPECT_EQ(readKif(kifRecord({{52, 61}, bad}), &err).size(), 1u) << bad.first << ' ' << bad.second;
    EXPECT_NE(err.find("warning: bad move in kisen"), std::string::npos);
  }
  // A king capture ends the game without a word.
  const SimpleState s = fromSfen("4k4/4R4/9/9/9/9/9/9/4K4 b - 1");
  testing::internal::CaptureStderr();
  EXPECT_EQ(KisenFile::decodeMove(s, KisenFile::positionToIndex(sq("5a")), KisenFile::positionToIndex(sq("5b"))),
            MOVE_INVALID);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A game whose first move cannot be read is no game without moves: the
// reading fails, naming the game.
TEST(KisenFile, AGameWhoseFirstMoveCannotBeReadIsAnError) {
  for (const std::pair<int, int>& bad : {std::pair{43, 52}, {52, 52}, {82, 61}, {52, 101}, {255, 61}}) {
    SCOPED_TRACE(std::to_string(bad.first) + " " + std::to_string(bad.second));
    KisenFile file(writeFile("bad.kif", [&] {
      Bytes two = kifRecord({{52, 61}});
      const Bytes second = kifRecord({bad, {52, 61}});
      two.insert(two.end(), second.begin(), second.end());
      return two;
    }()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(file.readGameMoves(0), std::vector<Move>{PAWN_76});
    try {
      file.readGameMoves(1);
      ADD_FAILURE() << "no error";
    } catch (const csa::CsaIOError& e) {
      EXPECT_NE(std::string(e.what()).find("game 1"), std::string::npos) << e.what();
    }
    testing::internal::GetCapturedStderr();
  }
  Bytes record(2048, 0);
  record[0] = 43, record[1] = 67;  // BLACK's first move from an empty square
  KisenPlusFile plus(writeFile("bad.kpf", record));
  std::vector<Move> moves;
  std::vector<int> times;
  testing::internal::CaptureStderr();
  EXPECT_THROW(plus.readGameMoves(0, moves, times), csa::CsaIOError);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(moves.empty());
}

TEST(KisenFile, DecodesHandPlaces) {
  // One rook, two golds and three pawns: places 1, 2-3 and 4-6.
  const SimpleState s = fromSfen("4k4/9/9/9/9/9/9/9/4K4 b R2G3P 1");
  const int to = KisenFile::positionToIndex(sq("5e"));
  const Ptype expected[] = {ROOK, GOLD, GOLD, PAWN, PAWN, PAWN};
  for (int place = 1; place <= 6; ++place)
    EXPECT_EQ(KisenFile::decodeMove(s, to, 100 + place), Move(sq("5e"), expected[place - 1], BLACK)) << place;
  testing::internal::CaptureStderr();
  EXPECT_EQ(KisenFile::decodeMove(s, to, 107), MOVE_INVALID);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("warning: bad move in kisen"), std::string::npos);
}

TEST(KisenFile, SquareIndex) {
  EXPECT_EQ(KisenFile::positionToIndex(Position(1, 1)), 1);
  EXPECT_EQ(KisenFile::positionToIndex(Position(9, 1)), 9);
  EXPECT_EQ(KisenFile::positionToIndex(Position(1, 2)), 10);
  EXPECT_EQ(KisenFile::positionToIndex(Position(7, 6)), 52);
  EXPECT_EQ(KisenFile::positionToIndex(Position(9, 9)), 81);
  for (int k = 1; k <= 81; ++k) EXPECT_EQ(KisenFile::positionToIndex(KisenFile::indexToPosition(k)), k);
}

TEST(KisenFile, IpxFileName) {
  EXPECT_EQ(KisenFile(writeFile("2001.kif", {})).ipxFileName(), tempPath("2001.ipx"));
  EXPECT_EQ(KisenFile(writeFile("db", {})).ipxFileName(), tempPath("db.ipx"));
}

TEST(KisenPlusFile, ReadsMovesWithTimes) {
  // 7g7f (90 s), 3c3d (5 s), 8h3c+ (72 s): promoting destination 256 - 33.
  Bytes record(2048 + 100, 0);  // and a trailing partial record
  const int entries[][4] = {{67, 77, 30, 1}, {43, 33, 5, 0}, {223, 88, 12, 1}};
  for (int e = 0; e < 3; ++e) {
    record[8 * e] = static_cast<unsigned char>(entries[e][0]);
    record[8 * e + 1] = static_cast<unsigned char>(entries[e][1]);
    record[8 * e + 6] = static_cast<unsigned char>(entries[e][2]);
    record[8 * e + 7] = static_cast<unsigned char>(entries[e][3]);
  }
  KisenPlusFile file(writeFile("game.kpf", record));
  ASSERT_EQ(file.size(), 1);
  std::vector<Move> moves;
  std::vector<int> times;
  file.readGameMoves(0, moves, times);
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0], PAWN_76);
  EXPECT_EQ(moves[1], Move(sq("3c"), sq("3d"), PAWN, PTYPE_EMPTY, false, WHITE));
  EXPECT_EQ(moves[2], Move(sq("8h"), sq("3c"), PBISHOP, PTYPE_EMPTY, true, BLACK));
  EXPECT_EQ(times, (std::vector<int>{90, 5, 72}));
  EXPECT_EQ(file.readGameMoves(0), moves);
  EXPECT_THROW(file.readGameMoves(1), csa::CsaIOError);
  try {
    KisenPlusFile missing(tempPath("none.kpf"));
    FAIL();
  } catch (const csa::CsaIOError& e) {
    EXPECT_STREQ(e.what(), "KisenPlusFile not found");
  }
}

TEST(KisenPlusFile, EndsTheGameAtABadEntry) {
  // After 7g7f, none of these entries is a move WHITE can play: the list
  // ends after the first move, and the position is never handed a move it
  // cannot take.
  const std::pair<int, int> bad[] = {
      {43, 67},   // WHITE moving BLACK's pawn
      {53, 33},   // pawn two steps
      {70, 33},   // file 0
      {101, 33},  // 256 - 101 = 155: rank 15
      {43, 8},    // drop code 8
      {43, 9},    // drop code 9
      {55, 7},    // pawn drop with an empty hand
      {43, 99},   // origin rank 9 file 9 holds no WHITE piece
      {43, 250},  // origin rank 25
      {223, 1},   // promoting drop
  };
  for (const auto& [to, from] : bad) {
    Bytes record(2048, 0);
    record[0] = 67, record[1] = 77;
    record[8] = static_cast<unsigned char>(to), record[9] = static_cast<unsigned char>(from);
    KisenPlusFile file(writeFile("bad.kpf", record));
    std::vector<Move> moves;
    std::vector<int> times;
    testing::internal::CaptureStderr();
    file.readGameMoves(0, moves, times);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(moves, std::vector<Move>{PAWN_76}) << to << ' ' << from;
    EXPECT_EQ(times.size(), 1u);
    EXPECT_NE(err.find("warning: bad move in kisen"), std::string::npos) << to << ' ' << from;
  }
}

TEST(OKisenStream, RoundTripsLongGames) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    const std::vector<Move> game = kiv::test::randomGame(seed, 300);
    ASSERT_GT(game.size(), 256u) << seed;
    std::ostringstream os(std::ios::binary);
    OKisenStream out(os);
    SimpleState s(state::HIRATE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(out.writeMoves(s, game), 256u);
    // The cut is reported.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not written"), std::string::npos);
    const std::string bytes = os.str();
    ASSERT_EQ(bytes.size(), 512u);
    // No room left for a terminating pair.
    for (size_t j = 0; j < 256; ++j) EXPECT_TRUE(bytes[2 * j] != 0 && bytes[2 * j + 1] != 0) << j;
    // The position went through the written moves.
    SimpleState expected(state::HIRATE);
    for (size_t i = 0; i < 256; ++i) applyRecordMove(expected, game[i]);
    EXPECT_TRUE(s == expected);

    const std::vector<Move> back = readKif(bytesOf(bytes));
    EXPECT_EQ(back, std::vector<Move>(game.begin(), game.begin() + 256)) << seed;
  }
}

TEST(OKisenStream, WritesRecords) {
  // An empty game is 512 zero bytes; a record's main line is written whole.
  std::ostringstream os(std::ios::binary);
  OKisenStream out(os);
  Record empty;
  out.writeRecord(&empty);
  EXPECT_EQ(os.str(), std::string(512, '\0'));

  Record record;
  SimpleState s(state::HIRATE);
  RecordVisitor visitor;
  visitor.record = &record;
  visitor.state = &s;
  const std::vector<Move> game = kiv::test::randomGame(7, 40);
  for (const Move m : game) visitor.appendMove(m);
  out.writeRecord(&record);
  EXPECT_EQ(os.str().size(), 1024u);
  KisenFile file(writeFile("two.kif", bytesOf(os.str())));
  ASSERT_EQ(file.size(), 2);
  EXPECT_TRUE(file.readGameMoves(0).empty());
  EXPECT_EQ(file.readGameMoves(1), game);
}

TEST(OKisenStream, ReportsWhatItCannotWrite) {
  std::ostringstream os(std::ios::binary);
  OKisenStream out(os);
  // Not the even game: an error, a message and nothing written.
  SimpleState other(state::HIRATE);
  applyRecordMove(other, PAWN_76);
  testing::internal::CaptureStderr();
  EXPECT_THROW(out.writeMoves(other, {}), csa::CsaIOError);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Can not save non-HIRATE record"), std::string::npos);
  Record record;
  record.setInitialState(fromSfen("4k4/9/9/9/9/9/9/9/4K4 b - 1"));
  testing::internal::CaptureStderr();
  EXPECT_THROW(out.writeRecord(&record), csa::CsaIOError);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(os.str(), "");

  // A move that is not valid: nothing written, the position untouched.
  SimpleState s(state::HIRATE);
  const Move bad(sq("7g"), sq("7e"), PAWN, PTYPE_EMPTY, false, BLACK);
  testing::internal::CaptureStderr();
  EXPECT_THROW(out.writeMoves(s, {PAWN_76, bad}), csa::CsaIOError);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(os.str(), "");
  EXPECT_TRUE(s == SimpleState(state::HIRATE));

  // A pass ends the written game, and says so.
  testing::internal::CaptureStderr();
  EXPECT_EQ(out.writeMoves(s, {PAWN_76, Move::PASS(WHITE), Move(sq("7f"), sq("7e"), PAWN, PTYPE_EMPTY, false, BLACK)}),
            1u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not written"), std::string::npos);
  EXPECT_EQ(readKif(bytesOf(os.str())), std::vector<Move>{PAWN_76});

  // A failing stream is an error, not a saved game.
  std::ofstream closed;
  OKisenStream broken(closed);
  SimpleState fresh(state::HIRATE);
  EXPECT_THROW(broken.writeMoves(fresh, {PAWN_76}), csa::CsaIOError);
}

// ---------------------------------------------------------------- index

namespace {
Bytes ipxRecord() {
  Bytes r(256, 0);
  for (int i = 0; i < 14; ++i) r[i] = static_cast<unsigned char>('A' + i);  // BLACK's name, no zero
  // WHITE's name starts with a zero byte.
  r[15] = 'x';
  r[28] = 0x8B, r[29] = 0xE3, r[30] = 'd';  // BLACK's grade, 3 bytes
  for (int i = 36; i < 44; ++i) r[i] = 'g';  // WHITE's grade, 8 bytes
  r[118] = 0xF3;
  r[212] = 0xDC, r[213] = 0x05;
  r[214] = 0x2C, r[215] = 0x01;
  return r;
}
}  // namespace

TEST(KisenIpxFile, ReadsFields) {
  EXPECT_EQ(KisenIpxFile(writeFile("empty.ipx", {})).size(), 0);
  Bytes bytes = ipxRecord();
  bytes.resize(600, 0);  // two records and a partial one
  KisenIpxFile file(writeFile("fields.ipx", bytes));
  ASSERT_EQ(file.size(), 2);
  EXPECT_EQ(file.readPlayerName(0, BLACK), "ABCDEFGHIJKLMN");
  EXPECT_EQ(file.readPlayerName(0, WHITE), "");
  EXPECT_EQ(file.readPlayerTitle(0, BLACK), "\x8B\xE3" "d");
  EXPECT_EQ(file.readPlayerTitle(0, WHITE), "gggggggg");
  EXPECT_EQ(file.readResult(0), 0xF3u);
  EXPECT_EQ(file.readPlayerNumber(0, BLACK), 1500u);
  EXPECT_EQ(file.readPlayerNumber(0, WHITE), 300u);
  EXPECT_EQ(file.readPlayerName(1, BLACK), "");
  EXPECT_EQ(file.readPlayerNumber(1, WHITE), 0u);
  EXPECT_THROW(file.readPlayerName(2, BLACK), csa::CsaIOError);
  EXPECT_THROW(file.readResult(2), csa::CsaIOError);
  EXPECT_THROW(file.readPlayerNumber(100, WHITE), csa::CsaIOError);
  try {
    KisenIpxFile missing(tempPath("none.ipx"));
    FAIL();
  } catch (const csa::CsaIOError& e) {
    EXPECT_STREQ(e.what(), "KisenIpxFile not found");
  }
}

TEST(KisenIpxFile, WriterAndReaderAgree) {
  struct Case {
    int moves;
    unsigned result;
  } cases[] = {{0, 2}, {1, 1}, {256, 2}, {257, 5}, {300, 6}};
  std::ostringstream os(std::ios::binary);
  for (const Case& c : cases) {
    Record record;
    SimpleState s(state::HIRATE);
    RecordVisitor visitor;
    visitor.record = &record;
    visitor.state = &s;
    for (int i = 0; i < c.moves; ++i) visitor.appendMove(Move::PASS(s.turn()));
    // "羽生善治" in EUC-JP and a 20-byte name.
    record.setPlayerName(BLACK, "\xB1\xA9\xC0\xB8\xC1\xB1\xBC\xA3");
    record.setPlayerName(WHITE, "abcdefghijklmnopqrst");
    writeKisenIpxRecord(os, record, 1500, 300, "ABC", "12345678");
  }
  const std::string bytes = os.str();
  ASSERT_EQ(bytes.size(), 256u * 5);
  EXPECT_EQ(bytes.substr(0, 14), std::string("\x89\x48\x90\xB6\x91\x50\x8E\xA1", 8) + std::string(6, '\0'));
  EXPECT_EQ(bytes.substr(14, 14), "abcdefghijklmn");
  EXPECT_EQ(bytes.substr(28, 8), std::string("ABC") + std::string(5, '\0'));
  EXPECT_EQ(bytes.substr(212, 4), "\xDC\x05\x2C\x01");
  EXPECT_EQ(bytes.substr(216, 40), std::string(40, '\0'));
  EXPECT_EQ(bytes.substr(44, 74), std::string(74, '\0'));

  KisenIpxFile file(writeFile("written.ipx", bytesOf(bytes)));
  ASSERT_EQ(file.size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(file.readResult(i), cases[i].result) << cases[i].moves;
    EXPECT_EQ(file.readPlayerNumber(i, BLACK), 1500u);
    EXPECT_EQ(file.readPlayerNumber(i, WHITE), 300u);
    EXPECT_EQ(file.readPlayerName(i, WHITE), "abcdefghijklmn");
    EXPECT_EQ(file.readPlayerTitle(i, WHITE), "12345678");
  }
}

TEST(KisenIpxFile, NamesAreCutOnACharacterBoundary) {
  // "a" and seven kanji: 15 Shift_JIS bytes, so the last kanji goes whole.
  std::string name = "a";
  for (int i = 0; i < 7; ++i) name += "\xC0\xE8";  // 先
  Record record;
  record.setPlayerName(BLACK, name);
  record.setPlayerName(WHITE, "\xC0\xE8\xBC\xEA");  // 先手
  std::ostringstream os(std::ios::binary);
  writeKisenIpxRecord(os, record, 0, 0, "\x96\xBC\x90\x6C\x96\xBC\x90\x6C\x96", "");
  const std::string bytes = os.str();
  std::string expected = "a";
  for (int i = 0; i < 6; ++i) expected += "\x90\xE6";
  EXPECT_EQ(bytes.substr(0, 14), expected + '\0');
  EXPECT_EQ(bytes.substr(14, 14), std::string("\x90\xE6\x8E\xE8") + std::string(10, '\0'));
  // A grade text of nine bytes whose last character would be split.
  EXPECT_EQ(bytes.substr(28, 8), "\x96\xBC\x90\x6C\x96\xBC\x90\x6C");

  EXPECT_EQ(cutShiftJis("\x90\xE6\x90\xE6", 3), "\x90\xE6");
  EXPECT_EQ(cutShiftJis("ab\xB1", 3), "ab\xB1");  // half-width katakana is one byte
}

TEST(KisenIpxFile, EucToShiftJisMatchesIconv) {
  iconv_t cd = iconv_open("SHIFT_JIS", "EUC-JP");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int compared = 0;
  for (int b = 0xA1; b <= 0xFE; ++b)
    for (int c = 0xA1; c <= 0xFE; ++c) {
      char in[2] = {static_cast<char>(b), static_cast<char>(c)};
      char out[8];
      char* ip = in;
      char* op = out;
      size_t il = 2, ol = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) continue;
      const std::string expected(out, static_cast<size_t>(op - out));
      if (expected.size() != 2) continue;
      ASSERT_EQ(eucJpToShiftJis(std::string(in, 2)), expected) << std::hex << b << ' ' << c;
      ++compared;
    }
  iconv_close(cd);
  EXPECT_GT(compared, 6000);
  EXPECT_EQ(eucJpToShiftJis("ab\x8E\xB1" "c"), "ab\xB1" "c");
  EXPECT_EQ(eucJpToShiftJis("\x8F\xB0\xA1z"), "z");
  // Windows' extension kanji keep their Shift_JIS form: 髙見, 山﨑.
  for (const char* name : {"髙見", "山﨑"}) {
    const std::string cp932 = misc::convertEncoding("UTF-8", "CP932", name);
    EXPECT_EQ(eucJpToShiftJis(misc::utf8ToEucJp(name)), cp932) << name;
    EXPECT_EQ(eucJpToShiftJis(misc::shiftJisToEucJp(cp932)), cp932) << name;
  }
  EXPECT_EQ(eucJpToShiftJis("x\xC0"), "x");
}
