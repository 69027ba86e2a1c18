// The piece-pair table: its file (round trip, short, long and asymmetric
// files, the one-file rule), the conversion to the evaluation's table, and
// the move differences against full values at every ply of real and random
// games.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "core/piece_value_table.h"
#include "state/num_effect_state.h"
#include "support/file_size_limit.h"
#include "support/record_games.h"
#include "support/temp_folder.h"

namespace kiv {
namespace {

using eval::PiecePairEval;
using eval::PiecePairRawEval;
using eval::PiecePairRawTable;
using state::NumEffectState;

constexpr int N = eval::PIECE_PAIR_DIMENSION;

std::string tempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("kiv-pair-" + std::to_string(getpid()) + "-" + name)).string();
}

// Symmetric random bytes; square index 0 stays 0.
void fillRandom(PiecePairRawTable& t, unsigned seed) {
  std::mt19937 rng(seed);
  for (int a = 0; a < N; ++a)
    for (int b = a; b < N; ++b)
      if (a % 82 != 0 && b % 82 != 0) t.values[a][b] = t.values[b][a] = static_cast<int8_t>(int(rng() % 201) - 100);
}

std::string dataHomeFile() { return std::string(KIV_DATA_HOME) + "/data/sibling-attack.pair"; }

TEST(PiecePairFile, WriteReadRoundTripAndSizes) {
  auto written = std::make_unique<PiecePairRawTable>();
  auto read = std::make_unique<PiecePairRawTable>();
  fillRandom(*written, 5);
  const std::string file = tempFile("round-trip");
  ASSERT_TRUE(PiecePairRawTable::writeFile(*written, file.c_str()));
  EXPECT_EQ(std::filesystem::file_size(file), static_cast<uintmax_t>(eval::PIECE_PAIR_FILE_SIZE));
  ASSERT_TRUE(PiecePairRawTable::readFile(*read, file.c_str()));
  EXPECT_EQ(std::memcmp(written->values, read->values, sizeof(read->values)), 0);
  // The file order is square, type, square, type.
  const int a = eval::piecePairIndex(newPtypeO(BLACK, GOLD), Position(5, 8));
  const int b = eval::piecePairIndex(newPtypeO(WHITE, PAWN), Position(2, 3));
  std::ifstream in(file, std::ios::binary);
  const long offset = ((long(SquareIndex81[Position(5, 8).index()]) * 32 + ptypeOIndex(newPtypeO(BLACK, GOLD))) * 82 +
                       SquareIndex81[Position(2, 3).index()]) * 32 + ptypeOIndex(newPtypeO(WHITE, PAWN));
  in.seekg(offset);
  char byte = 0;
  in.read(&byte, 1);
  EXPECT_EQ(static_cast<int8_t>(byte), written->values[a][b]);

  // A longer file loads its first bytes, with a warning.
  for (const uintmax_t size : {eval::PIECE_PAIR_FILE_SIZE + 1, 2 * eval::PIECE_PAIR_FILE_SIZE}) {
    std::filesystem::resize_file(file, size);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PiecePairRawTable::readFile(*read, file.c_str()));
    EXPECT_EQ(PiecePairRawTable::lastError(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PiecePairRawTable: warning: " + file + " holds " + std::to_string(size) +
                  " bytes, not 6885376; the bytes after them are ignored\n");
    EXPECT_EQ(std::memcmp(written->values, read->values, sizeof(read->values)), 0);
  }
  std::filesystem::remove(file);
}

// Every file that cannot be the table: the file named, and why.
TEST(PiecePairFile, ABadFileIsRefusedWithTheFileAndTheReason) {
  const std::string file = tempFile("bad");
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string message;
  };
  const auto sized = [&](uintmax_t size) {
    return [&, size] {
      std::ofstream(file, std::ios::binary).close();
      std::filesystem::resize_file(file, size);
    };
  };
  const Case cases[] = {
      {"missing", [] {}, "cannot read " + file + ": No such file or directory"},
      {"empty", sized(0), file + " holds 0 bytes, not 6885376"},
      {"one byte short", sized(eval::PIECE_PAIR_FILE_SIZE - 1), file + " holds 6885375 bytes, not 6885376"},
      {"a directory", [&] { std::filesystem::create_directory(file); }, file + " is a directory"},
      {"a link to itself", [&] { std::filesystem::create_symlink(file, file); },
       "cannot read " + file + ": Too many levels of symbolic links"},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, file + " is not a regular file"},
  };
  auto table = std::make_unique<PiecePairRawTable>();
  for (const Case& c : cases) {
    std::filesystem::remove_all(file);
    c.make();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PiecePairRawTable::readFile(*table, file.c_str())) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PiecePairRawTable: " + c.message + "\n") << c.name;
    // Kept for the viewer, which says it in its own window.
    EXPECT_EQ(PiecePairRawTable::lastError(), c.message) << c.name;
  }
  std::filesystem::remove_all(file);
}

// A write that cannot finish (here a file-size limit) leaves the old table,
// says why, and leaves nothing else in the folder: not the unfinished new
// file either, whatever its name.
TEST(PiecePairFile, AFailedWriteKeepsTheOldFile) {
  const test::TempFolder folder;
  auto table = std::make_unique<PiecePairRawTable>();
  fillRandom(*table, 7);
  const std::string file = (folder / "kept.pair").string();
  ASSERT_TRUE(PiecePairRawTable::writeFile(*table, file.c_str()));
  auto zero = std::make_unique<PiecePairRawTable>();
  std::string error;
  {
    const test::FileSizeLimit limit(2048000);
    EXPECT_FALSE(PiecePairRawTable::writeFile(*zero, file.c_str(), &error));
  }
  EXPECT_EQ(error, "cannot write " + file + ": " + std::strerror(EFBIG));
  EXPECT_EQ(std::filesystem::file_size(file), static_cast<uintmax_t>(eval::PIECE_PAIR_FILE_SIZE));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"kept.pair"});
  auto read = std::make_unique<PiecePairRawTable>();
  ASSERT_TRUE(PiecePairRawTable::readFile(*read, file.c_str()));
  EXPECT_EQ(std::memcmp(table->values, read->values, sizeof(read->values)), 0);
}

// An asymmetric table loads with one warning line and is made symmetric:
// each pair keeps, for both orders, the entry the full value reads, the one
// whose row is the piece of the lower number (two pieces of one kind, whose
// numbers the position decides, keep the entry whose row is the lower pair
// index). The progress evaluation then counts as set up, and its update
// follows a fresh evaluation at every ply.
TEST(PiecePairFile, AsymmetricFileLoadsSymmetricWithAWarning) {
  auto written = std::make_unique<PiecePairRawTable>();
  std::mt19937 rng(6);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b)
      if (a % 82 != 0 && b % 82 != 0) written->values[a][b] = static_cast<int8_t>(int(rng() % 201) - 100);
  // The first pair out of order, as the loader scans.
  int firstA = -1, firstB = -1;
  for (int a = 0; a < N && firstA < 0; ++a)
    for (int b = a + 1; b < N; ++b)
      if (written->values[a][b] != written->values[b][a]) {
        firstA = a;
        firstB = b;
        break;
      }
  ASSERT_GE(firstA, 0);
  const std::string file = tempFile("asymmetric");
  ASSERT_TRUE(PiecePairRawTable::writeFile(*written, file.c_str()));
  auto read = std::make_unique<PiecePairRawTable>();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(PiecePairRawTable::readFile(*read, file.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "PiecePairRawTable: warning: " + file + " is not symmetric (entries " + std::to_string(firstA) + ", " +
                std::to_string(firstB) + "); each pair of pieces reads the entry of its lower-numbered piece\n");
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) ASSERT_EQ(read->values[a][b], read->values[b][a]) << a << " " << b;

  // Every pair of pieces on the board along the games: the file's entry
  // with the lower piece number as the row.
  std::memcpy(eval::piecePairRawTable.values, read->values, sizeof(read->values));
  PiecePairEval::convertTable(*read, PiecePairEval::table);
  int pairs = 0, plies = 0;
  for (const test::RecordGame& g : test::testGames(KIV_TEST_DATA "/record")) {
    SCOPED_TRACE(g.name);
    NumEffectState state(g.initial);
    eval::ProgressEval e(state);
    for (Move m : g.moves) {
      state.makeMove(m);
      e.update(state, m);
      const eval::ProgressEval fresh(state);
      ASSERT_EQ(e.value(), fresh.value()) << m;
      ASSERT_TRUE(e.sameTerms(fresh)) << m;
      ++plies;
      for (int n = 0; n < 40; ++n) {
        const Piece p = state.pieceOf(n);
        if (!p.isOnBoard()) continue;
        for (int k = n + 1; k < 40; ++k) {
          const Piece q = state.pieceOf(k);
          if (!q.isOnBoard()) continue;
          const int i = eval::piecePairIndex(p.ptypeO(), p.square());
          const int j = eval::piecePairIndex(q.ptypeO(), q.square());
          const bool oneKind = unpromote(p.ptype()) == unpromote(q.ptype());
          const int8_t expected = oneKind ? written->values[std::min(i, j)][std::max(i, j)] : written->values[i][j];
          ASSERT_EQ(read->values[i][j], expected) << n << " " << k;
          ++pairs;
        }
      }
    }
  }
  EXPECT_GT(plies, 300);
  EXPECT_GT(pairs, 100000);
  // In a process of its own: a process loads one piece-pair file.
  EXPECT_EXIT(
      std::exit(eval::ProgressEval::setUp(file.c_str()) && eval::ProgressEval::initialized() ? 0 : 1),
      testing::ExitedWithCode(0), "not symmetric");
  std::filesystem::remove(file);
}

// Failed reads leave no remembered name; a second name is refused without
// touching a good table's flag.
TEST(PiecePairFile, OneFilePerProcess) {
  const std::string missing = tempFile("missing");
  EXPECT_FALSE(PiecePairEval::setUpFromFile(missing.c_str()));
  EXPECT_FALSE(PiecePairEval::setUpFromFile(missing.c_str()));
  EXPECT_FALSE(*PiecePairEval::loadedFlag());
  ASSERT_TRUE(PiecePairEval::setUpFromFile(dataHomeFile().c_str()));
  EXPECT_TRUE(*PiecePairEval::loadedFlag());
  EXPECT_TRUE(*PiecePairRawEval::loadedFlag());
  EXPECT_TRUE(PiecePairEval::setUpFromFile(dataHomeFile().c_str()));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PiecePairEval::setUpFromFile(missing.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "PiecePairRawTable: don't load " + missing + ", since " + dataHomeFile() + " already loaded \n");
  EXPECT_TRUE(*PiecePairEval::loadedFlag());
  // The data home's table: no pair values, so a position is its material.
  int value = 0;
  PiecePairEval::evaluate(value, NumEffectState(state::SimpleState(state::HIRATE)));
  EXPECT_EQ(value, 0);
}

TEST(PiecePairEval, Conversion) {
  auto raw = std::make_unique<PiecePairRawTable>();
  struct Holder {
    PiecePairEval::Table table;
  };
  auto holder = std::make_unique<Holder>();
  PiecePairEval::Table* t = &holder->table;
  const int a = eval::piecePairIndex(newPtypeO(BLACK, PAWN), Position(5, 7));
  const int b = eval::piecePairIndex(newPtypeO(WHITE, PAWN), Position(5, 3));
  const int c = eval::piecePairIndex(newPtypeO(WHITE, ROOK), Position(8, 2));
  raw->values[a][b] = 100;
  raw->values[a][c] = -1;
  raw->values[b][c] = -128;
  raw->values[c][a] = 127;
  const int blackSilver = eval::piecePairIndex(newPtypeO(BLACK, SILVER), Position(1, 9));
  const int whiteGold = eval::piecePairIndex(newPtypeO(WHITE, GOLD), Position(5, 5));
  const int blackGold = eval::piecePairIndex(newPtypeO(BLACK, GOLD), Position(5, 1));
  raw->values[blackSilver][blackSilver] = 10;
  PiecePairEval::convertTable(*raw, *t);
  EXPECT_EQ((*t)[a][b], 128);
  EXPECT_EQ((*t)[a][c], -1);
  EXPECT_EQ((*t)[b][c], -163);
  EXPECT_EQ((*t)[c][a], 162);
  EXPECT_EQ((*t)[blackSilver][blackSilver], (12 + 704) * 4 / 5);
  EXPECT_EQ((*t)[whiteGold][whiteGold], -768 * 6 / 7);
  EXPECT_EQ((*t)[blackGold][blackGold], (768 * 2 / 3) * 6 / 7);
  // A piece in hand has no pair entries.
  const int inHand = eval::piecePairIndex(newPtypeO(BLACK, GOLD), Position::STAND());
  EXPECT_EQ((*t)[inHand][inHand], 0);
}

class PiecePairWithRandomTable : public testing::Test {
 protected:
  void SetUp() override {
    auto raw = std::make_unique<PiecePairRawTable>();
    fillRandom(*raw, 7);
    std::memcpy(eval::piecePairRawTable.values, raw->values, sizeof(raw->values));
    PiecePairEval::convertTable(*raw, PiecePairEval::table);
  }
};

// Full value from the definition: every pair once, diagonals, the hands.
int bruteValue(const state::SimpleState& s) {
  int value = 0;
  for (int n = 0; n < 40; ++n) {
    const Piece p = s.pieceOf(n);
    if (!s.usedMask().test(n)) continue;
    if (!p.isOnBoard()) {
      const PtypeO o = newPtypeO(p.owner(), unpromote(p.ptype()));
      value += eval::pieceValue(o) + (isMajorBasic(getPtype(o)) ? sign(p.owner()) * 128 : 0);
      continue;
    }
    const int i = eval::piecePairIndex(p.ptypeO(), p.square());
    value += PiecePairEval::table[i][i];
    for (int m = n + 1; m < 40; ++m)
      if (s.usedMask().test(m) && s.pieceOf(m).isOnBoard())
        value += PiecePairEval::table[i][eval::piecePairIndex(s.pieceOf(m).ptypeO(), s.pieceOf(m).square())];
  }
  return value;
}

TEST_F(PiecePairWithRandomTable, DifferencesEqualFullValueDifferencesAtEveryPly) {
  int plies = 0;
  for (const test::RecordGame& g : test::testGames(KIV_TEST_DATA "/record")) {
    SCOPED_TRACE(g.name);
    NumEffectState state(g.initial);
    int value = 0, raw = 0;
    PiecePairEval::evaluate(value, state);
    PiecePairRawEval::value(raw, state);
    ASSERT_EQ(value, bruteValue(state));
    for (Move m : g.moves) {
      const int expected = PiecePairEval::expect(value, state, m);
      const int rawExpected = PiecePairRawEval::expect(raw, state, m);
      int squareForm;
      if (m.isDrop())
        squareForm = PiecePairEval::diffBeforeDrop(state, m.to(), m.ptypeO());
      else if (m.isCapture())
        squareForm = PiecePairEval::diffBeforeCapture(state, m.from(), m.to(), m.capturePtypeO(), m.promoteMask());
      else
        squareForm = PiecePairEval::diffBeforeSimpleMove(state, m.from(), m.to(), m.promoteMask());
      ASSERT_EQ(squareForm, PiecePairEval::diffBeforeMove(state, m)) << m;
      state.makeMove(m);
      PiecePairEval::update(value, state, m);
      PiecePairRawEval::update(raw, state, m);
      int fresh = 0, freshRaw = 0;
      PiecePairEval::evaluate(fresh, state);
      PiecePairRawEval::value(freshRaw, state);
      ASSERT_EQ(value, fresh) << m;
      ASSERT_EQ(fresh, bruteValue(state)) << m;
      ASSERT_EQ(expected, fresh & ~1) << m;
      ASSERT_EQ(raw, freshRaw) << m;
      ASSERT_EQ(rawExpected, freshRaw & ~1) << m;
      ++plies;
    }
  }
  EXPECT_GT(plies, 300);
}

// Pairs with a king count in full for the other piece, other pairs half
// for each; the hands add their values.
TEST_F(PiecePairWithRandomTable, ValuesBySquare) {
  const state::SimpleState s(state::HIRATE);
  int out[40];
  PiecePairEval::valuesBySquare(s, out);
  const int n = s.pieceAt(Position(7, 7)).number();
  const int i = eval::piecePairIndex(newPtypeO(BLACK, PAWN), Position(7, 7));
  int pairs = 0;
  for (int m = 0; m < 40; ++m)
    if (m != n) pairs += PiecePairEval::table[i][eval::piecePairIndex(s.pieceOf(m).ptypeO(), s.pieceOf(m).square())];
  int kingPairs = 0;
  for (int k : {30, 31})
    kingPairs += PiecePairEval::table[eval::piecePairIndex(s.pieceOf(k).ptypeO(), s.pieceOf(k).square())][i];
  EXPECT_EQ(out[n], (pairs + kingPairs) / 2 + PiecePairEval::table[i][i]);
}

}  // namespace
}  // namespace kiv
