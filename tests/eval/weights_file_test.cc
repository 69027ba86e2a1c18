// The weights file: its block table, the checked loader, the generator's
// modes, and where each block's values land in the terms' tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

#include "eval/ml_king25.h"
#include "eval/ml_king_relative.h"
#include "eval/ml_king_x_blocked.h"
#include "eval/ml_piece_pair_king.h"
#include "eval/ml_piece_stand.h"
#include "eval/ml_pin_mobility.h"
#include "eval/ml_progress_terms.h"
#include "eval/ml_weight_blocks.h"
#include "support/unprivileged.h"
#include "term_harness.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using state::SimpleState;

// A position from pieces on squares and in hand; both kings always.
struct Placed {
  Player owner;
  Position square;  // 0 for the hand
  Ptype ptype;
};
NumEffectState position(Position blackKing, Position whiteKing, std::initializer_list<Placed> pieces) {
  SimpleState s;
  s.resetToEmpty();
  s.setPiece(BLACK, blackKing, KING);
  s.setPiece(WHITE, whiteKing, KING);
  for (const Placed& p : pieces) s.setPiece(p.owner, p.square, p.ptype);
  // Has to come after the last setPiece, because the counts are taken from the pieces placed so
  // far, and before the full state is built from s.
  s.recountHandsAndPawnFiles();
  return NumEffectState(s);
}

std::string temporaryFile(const std::string& name, const std::string& text) {
  // The process id keeps test processes running side by side from writing the same file. A second
  // call with the same name overwrites the first, and the caller removes the file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kiv_eval_" + std::to_string(getpid()) + "_" + name)).string();
  // The stream is a temporary, flushed and closed at the end of this statement, so the file is
  // complete before its path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Every term's table is zero (the king's value is fixed): a few positions
// evaluate to nothing.
void expectAllTermsZero() {
  EXPECT_EQ(LearnedPieceValues::value(newPtypeO(BLACK, ROOK)), 0);
  EXPECT_EQ(LearnedPieceValues::value(newPtypeO(BLACK, KING)), 12800);
  for (const test::Game& game : test::randomGames(2, 60, 5)) {
    NumEffectState s(game.initial);
    for (Move m : game.moves) s.makeMove(m);
    const StageValues zero;
    StageValues out[2], one;
    EXPECT_EQ(KingTableValue::eval(s), zero);
    EXPECT_EQ(NoSupport::eval(s), zero);
    EXPECT_EQ(PtypeYY::eval(s), zero);
    EXPECT_EQ(King3Pieces::eval(s), zero);
    EXPECT_EQ(PieceStandY::eval(s), zero);
    EXPECT_EQ(PieceStandValue::eval(s), zero);
    EXPECT_EQ(KingMobility::eval(s), zero);
    EXPECT_EQ(KingMobilityWithRookBishop::eval(s), zero);
    King25EffectEach::eval(s, out);
    EXPECT_EQ(out[0], zero);
    RookMobility::eval(s, one);
    EXPECT_EQ(one, zero);
    int pair[2];
    PiecePairKing::eval(s, pair);
    EXPECT_EQ(pair[0], 0);
    King25Info b, w;
    King25Effect::countEffectAndPieces<BLACK>(s, b);
    King25Effect::countEffectAndPieces<WHITE>(s, w);
    EXPECT_EQ(King25Effect::eval(s, b, w), King25Effect::Value());
    EXPECT_EQ(King25EffectFilePair::eval<BLACK>(s, b), zero);
  }
  // Arguments with equal pairs would give 0 under any weights, so two different pairs are used.
  EXPECT_EQ(ProgressGroupAll::eval(3, 4, 5, 6), 0);
}

TEST(WeightsFile, BlockTableAddsUpToTheFile) {
  const auto blocks = weightBlocks();
  ASSERT_EQ(blocks.size(), 171u);
  unsigned offset = 0;
  for (const WeightBlock& b : blocks) {
    EXPECT_EQ(b.offset, offset) << b.name;
    offset += b.size;
  }
  EXPECT_EQ(offset, 4716593u);
  EXPECT_EQ(weightBlock(3).offset, 13312u);
  EXPECT_EQ(weightBlock(9).offset, 1589495u);
  EXPECT_EQ(weightBlock(87).offset, 1678121u);
  // Numbers given to weightBlock start at 1, so 171 is the last block; it holds 4716593 - 4716485
  // = 108 values.
  EXPECT_EQ(weightBlock(171).offset, 4716485u);
  // The three stage groups repeat the same rows.
  for (int k = 0; k < 25; ++k)
    for (int s = 1; s < 3; ++s) {
      // Blocks 9 to 33, 34 to 58 and 59 to 83 are the same 25 rows for one stage after another.
      // The lanesOf helper below relies on this step of 25.
      EXPECT_EQ(weightBlock(9 + k + 25 * s).size, weightBlock(9 + k).size);
      EXPECT_EQ(weightBlock(9 + k + 25 * s).stage, s);
    }
  EXPECT_EQ(weightBlock(86).stage, 2);
  // Stage -1 marks a block that is not tied to one stage; later tables keep their three stages
  // inside one block, as staged reads them.
  EXPECT_EQ(weightBlock(87).stage, -1);
}

TEST(WeightsFile, MaterialLoadGivesPieceValuesAndTheFixedKing) {
  std::vector<int16_t> values = makeWeights(WeightsMode::Material);
  values[KING] = 5;  // the file's king value is never used
  const std::string path = temporaryFile("material.txt", formatWeights(values));
  ASSERT_TRUE(loadWeights(path));
  std::remove(path.c_str());
  EXPECT_EQ(LearnedPieceValues::value(newPtypeO(BLACK, KING)), 12800);
  EXPECT_EQ(LearnedPieceValues::value(newPtypeO(WHITE, KING)), -12800);
  for (int t = PTYPE_PIECE_MIN; t < PTYPE_SIZE; ++t)
    EXPECT_EQ(LearnedPieceValues::value(newPtypeO(WHITE, Ptype(t))), -LearnedPieceValues::value(newPtypeO(BLACK, Ptype(t))));
  EXPECT_EQ(LearnedPieceValues::value(newPtypeO(BLACK, PAWN)), 128);
  const NumEffectState initial;
  EXPECT_EQ(LearnedPieceValues::eval(initial), 0);
  const NumEffectState pawnUp = position(Position(5, 9), Position(5, 1), {{BLACK, Position(), PAWN}});
  EXPECT_EQ(LearnedPieceValues::eval(pawnUp) - LearnedPieceValues::eval(position(Position(5, 9), Position(5, 1), {})),
            128);
}

TEST(WeightsFile, TheDataHomeHoldsALoadableMaterialEvaluation) {
  std::vector<int16_t> values;
  std::string error;
  ASSERT_TRUE(readWeightsFile(std::string(KIV_DATA_HOME) + "/data/test-eval.txt", values, error)) << error;
  // The file in the data home and the generator's material mode must hold the same numbers, so a
  // change to one needs the other redone.
  EXPECT_EQ(values, makeWeights(WeightsMode::Material));
}

TEST(WeightsFile, BadFilesAreRejectedWithAMessageAndChangeNothing) {
  const std::string good = formatWeights(makeWeights(WeightsMode::Random, 3));
  // Drops the last number. The search starts at size - 2 to skip the separator at the end: from 4
  // 5 6 and a line end it finds the blank before the 6 and keeps 4 5.
  const std::string lastOut = good.substr(0, good.find_last_of(" \n", good.size() - 2)) + "\n";
  // The two range cases replace the first number instead of adding one, so the count stays right.
  // 40000 lies above 32767, and -32769 is one below the lowest 16-bit value.
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
    // Counted from 0, while the messages count from 1: index 0 is number 1. For the short text it
    // equals the count of numbers that were read, 4716592.
    unsigned index;  // of the first value that could not be read
  } cases[] = {
      {"one number short", lastOut, "only 4716592 of 4716593 numbers", 4716592},
      {"a word", "x" + good, "number 1 (block 1, value 1) is not an integer", 0},
      {"a fraction", "1.5 " + good, "is not an integer", 0},
      {"a lone sign", "- " + good, "is not an integer", 0},
      {"digits and letters", good.substr(0, 40) + "12abc " + good.substr(40), "is not an integer", 0},
      {"out of range", "40000 " + good.substr(good.find(' ') + 1), "number 1 (block 1, value 1) is out of range: 40000", 0},
      {"below the range", "-32769 " + good.substr(good.find(' ') + 1), "is out of range", 0},
      {"empty", "", "only 0 of", 0},
  };
  // The tables are zeroed first and the long rejected texts are made from random weights, so a
  // partly applied file would show in expectAllTermsZero at the end.
  applyWeights(makeWeights(WeightsMode::Zero));
  for (const Case& c : cases) {
    const std::string path = temporaryFile("bad.txt", c.text);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loadWeights(path)) << c.name;
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::remove(path.c_str());
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    // This text has its bad word put in at byte 40, so how many numbers come before it depends on
    // the formatting and no index is expected.
    if (std::string(c.name) != "digits and letters") {
      EXPECT_NE(err.find("Failed to load OpenMidEndingEval data " + std::to_string(c.index) + "\n"), std::string::npos)
          << c.name << ": " << err;
    }
  }
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(loadWeights("/nonexistent/test-eval.txt"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to load OpenMidEndingEval data 0\n"),
            std::string::npos);
  expectAllTermsZero();
}

// Files that cannot be read are refused at once with the system's reason;
// a pipe is not waited on.
TEST(WeightsFile, AFileThatCannotBeReadIsRefusedWithTheReason) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kiv_eval_unreadable_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "test-eval.txt").string();
  const std::string good = formatWeights(makeWeights(WeightsMode::Zero));
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string message;
    bool unprivileged;
  } cases[] = {
      {"missing", [] {}, "cannot read " + file + ": No such file or directory", false},
      {"a folder", [&] { std::filesystem::create_directory(file); }, file + " is a directory", false},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, file + " is not a regular file", false},
      {"a link to a pipe",
       [&] {
         // The path names a link, so the check has to look at the pipe behind it. Opening a pipe
         // that has no writer would normally block.
         ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
         std::filesystem::create_symlink(dir / "pipe", file);
       },
       file + " is not a regular file", false},
      {"not readable",
       [&] {
         std::ofstream(file) << good;
         // Mode 0200 leaves the owner the right to write but not to read. A privileged user could
         // read the file all the same, hence the flag on this case.
         ASSERT_EQ(chmod(file.c_str(), 0200), 0);
       },
       "cannot read " + file + ": Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, because the one before may have left a folder, a pipe or a
    // link at the same path, and make expects nothing there.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    c.make();
    const test::UnprivilegedRun r = test::runInChild(
        [&](std::string& message) {
          std::vector<int16_t> values;
          std::string error;
          // The status tells the outcome, 0 for a file that was read and 1 for a refusal; the
          // reader's text arrives outside as r.message.
          if (readWeightsFile(file, values, error)) return 0;
          message = error;
          return 1;
        },
        c.unprivileged, 20);
    // A case that could not be run is reported and passed over without failing the test; r.message
    // then holds the reason.
    if (!r.ran) {
      std::cout << "skipped \"" << c.name << "\": it needs a user without privileges: " << r.message << "\n";
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.message;
    EXPECT_EQ(r.message, c.message);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(loadWeights(file + ".missing"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot read " + file +
                                                          ".missing: No such file or directory\n"
                                                          "Failed to load OpenMidEndingEval data 0\n");
  std::filesystem::remove_all(dir);
}

TEST(WeightsFile, WhatFollowsTheLastBlockIsIgnoredWithOneWarning) {
  const std::vector<int16_t> values = makeWeights(WeightsMode::Random, 4);
  const std::string text = formatWeights(values);
  // One tail consists of valid numbers, the other has a number out of range and words. Both must
  // give the same result, so what follows the last block cannot be judged as weights.
  for (const std::string& tail : {std::string("7 -8\n"), std::string("99999 not read\n")}) {
    const std::string path = temporaryFile("long.txt", text + tail);
    // Zero weights are applied first, so the rook value checked below can only come from this
    // load.
    applyWeights(makeWeights(WeightsMode::Zero));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(loadWeights(path)) << tail;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "warning: " + path + ": ignoring what follows number 4716593\n");
    std::vector<int16_t> read;
    std::string error;
    bool restIgnored = false;
    ASSERT_TRUE(readWeightsFile(path, read, error, nullptr, &restIgnored)) << error;
    std::remove(path.c_str());
    EXPECT_TRUE(restIgnored);
    EXPECT_EQ(read, values);
    EXPECT_EQ(LearnedPieceValues::value(newPtypeO(BLACK, ROOK)), values[ROOK]);
  }
  // Blanks alone after the last number are no extra numbers.
  const std::string path = temporaryFile("blank.txt", text + "\n \t\n");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(loadWeights(path));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  std::remove(path.c_str());
}

TEST(WeightsFile, SignsAndBlanksOfTheFormattedReadingAreKept) {
  std::string text = formatWeights(makeWeights(WeightsMode::Zero));
  // The first four characters are two zeros, each with its separator, so two numbers go out, two
  // come in and the count stays right. The new text tries a plus sign, the lowest 16-bit value and
  // several kinds of blank.
  text.replace(0, 4, "\t+7\r\n  -32768\v");
  std::vector<int16_t> values;
  std::string error;
  ASSERT_TRUE(parseWeights(text, values, error)) << error;
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(values[1], -32768);
}

// ------------------------------------------------------------ layout round trip
// Each cell holds a value made from its block and index; the tests compute
// the formula of each table from the cells the file holds.
class Layout : public ::testing::Test {
 protected:
  static std::vector<int16_t>& values() {
    static std::vector<int16_t> v;
    return v;
  }
  static void SetUpTestSuite() {
    // Block number and index both enter the value, so a cell read from the wrong block or place is
    // likely to differ from the expected one.
    const std::vector<int16_t> made = makeWeights([](const WeightBlock& b, unsigned i) {
      return static_cast<int>((b.number * 2654435761u + i * 40503u) >> 7) % 2001 - 1000;
    });
    std::string error;
    ASSERT_TRUE(parseWeights(formatWeights(made), values(), error)) << error;
    ASSERT_EQ(values(), made);
    applyWeights(values());
  }
  // Value i of block b as the file holds it.
  static int cell(int block, unsigned i) {
    const WeightBlock& b = weightBlock(block);
    // An index past the block would silently read the next block's cells, so a wrong formula in a
    // test is caught here.
    EXPECT_LT(i, b.size);
    return values()[b.offset + i];
  }
  static StageValues staged(int block, unsigned n, unsigned i) {
    // For tables with all stages in one block: n cells for stage 0, then n for stage 1 and n for
    // stage 2. staged(136, 16384, 5) reads cells 5, 16389 and 32773.
    return StageValues(cell(block, i), cell(block, n + i), cell(block, 2 * n + i));
  }
  static StageValues lanesOf(int block0, unsigned i) {
    // For tables with one block per stage, 25 blocks apart: lanesOf(9, i) reads cell i of blocks
    // 9, 34 and 59.
    return StageValues(cell(block0, i), cell(block0 + 25, i), cell(block0 + 50, i));
  }
};

TEST_F(Layout, ProgressTablesAreAntisymmetric) {
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) {
      // Only cells with x > y are used. Cell 3 * 16 + 1 = 49 gives eval(3, 1), and its negative
      // gives eval(1, 3); the diagonal is 0 whatever the file holds.
      const int expected = x > y ? cell(5, x * 16 + y) : x < y ? -cell(5, y * 16 + x) : 0;
      EXPECT_EQ(ProgressPair::eval(x, y), expected);
      EXPECT_EQ(ProgressGroupPair::eval(x, y, 3, 4), cell(6, x * 16 + y) - cell(6, 3 * 16 + 4));
    }
  std::mt19937 engine(1);
  for (int n = 0; n < 2000; ++n) {
    const int a = engine() % 16, b = engine() % 16, c = engine() % 16, d = engine() % 16;
    // eval(a, b, c, d) reads U[a][b][d][c].
    const int i = a, m = b, cc = d, dd = c;
    // Arguments and their exchange share one cell, the one whose first two indices have the larger
    // sum. For (1, 2, 3, 4), 4 + 3 > 1 + 2, so the value is minus cell 13345, which (3, 4, 1, 2)
    // reads directly. On equal sums dd >= i decides.
    const bool mirrored = cc + dd > i + m || (cc + dd == i + m && dd >= i);
    const int expected = !mirrored ? cell(7, ((i * 16 + m) * 16 + cc) * 16 + dd)
                         : (i == dd && m == cc) ? 0
                                                : -cell(7, ((dd * 16 + cc) * 16 + m) * 16 + i);
    EXPECT_EQ(ProgressGroupAll::eval(a, b, c, d), expected);
    if (a != c || b != d) {
      EXPECT_EQ(ProgressGroupAll::eval(a, b, c, d), -ProgressGroupAll::eval(c, d, a, b));
    }
  }
}

TEST_F(Layout, SettersLeftWithValuesInEveryCellStillClearTheDiagonals) {
  Weights pair(256), all(65536);
  for (unsigned i = 0; i < 256; ++i) pair.setValue(i, 1000 + i);
  for (unsigned i = 0; i < 65536; ++i) all.setValue(i, static_cast<int>(i % 3001) - 1500);
  // setUp is called directly with values on the diagonals too, and the tables must still return 0
  // there.
  ProgressPair::setUp(pair);
  ProgressGroupAll::setUp(all);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(ProgressPair::eval(p, p), 0);
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 16; ++b) EXPECT_EQ(ProgressGroupAll::eval(a, b, a, b), 0);
  // The direct calls replaced tables that the whole suite shares, so its own weights are put back.
  applyWeights(values());
}

TEST_F(Layout, PiecePairKingUsesTheUpperTriangle) {
  // BLACK's king on 5-9 is own-view (5, 1): king index 4. A gold on 4-9 and
  // a pawn on 5-7 are own-view (6, 1) and (5, 3).
  const NumEffectState s = position(Position(5, 9), Position(1, 1),
                                    {{BLACK, Position(4, 9), GOLD}, {BLACK, Position(5, 7), PAWN}});
  // The index is 7 * square + kind, with 9 squares to a rank and kind 0 for the gold, 1 for the
  // pawn: gold = 35, pawn = 155. With 45 squares, one king index takes 315 * 315 = 99225 cells.
  const int gold = 7 * ((6 - 1) + 9 * 0) + 0, pawn = 7 * ((5 - 1) + 9 * 2) + 1;
  int v[2];
  PiecePairKing::eval(s, v);
  // The smaller index is the row, so the order in which the pieces are met does not matter. Here
  // the cell is 4 * 99225 + 35 * 315 + 155 = 408080.
  EXPECT_EQ(v[0], cell(8, 4 * 99225 + std::min(gold, pawn) * 315 + std::max(gold, pawn)));
  EXPECT_EQ(v[1], 0);
  // A king on file 6 mirrors every file: the same placement mirrored.
  const NumEffectState m = position(Position(5, 9), Position(1, 1),
                                    {{BLACK, Position(6, 9), GOLD}, {BLACK, Position(5, 7), PAWN}});
  const NumEffectState k6 = position(Position(4, 9), Position(1, 1),
                                     {{BLACK, Position(3, 9), GOLD}, {BLACK, Position(4, 7), PAWN}});
  const NumEffectState k4 = position(Position(6, 9), Position(1, 1),
                                     {{BLACK, Position(7, 9), GOLD}, {BLACK, Position(6, 7), PAWN}});
  int a[2], b[2];
  PiecePairKing::eval(k6, a);
  PiecePairKing::eval(k4, b);
  EXPECT_EQ(a[0], b[0]);
  PiecePairKing::eval(m, a);
  // A king on the centre file is not folded, so a gold on its other side reads a different cell.
  EXPECT_NE(a[0], v[0]);
}

TEST_F(Layout, HandTermsSumTheirCumulativeAndSubCombinationCells) {
  // BLACK holds a rook, two golds and three pawns; WHITE holds a bishop.
  const NumEffectState s = position(Position(5, 8), Position(4, 2),
                                    {{BLACK, Position(), ROOK},
                                     {BLACK, Position(), GOLD},
                                     {BLACK, Position(), GOLD},
                                     {BLACK, Position(), PAWN},
                                     {BLACK, Position(), PAWN},
                                     {BLACK, Position(), PAWN},
                                     {WHITE, Position(), BISHOP}});
  // The calls below pass false for both flags, which is right only if neither king is threatened.
  ASSERT_FALSE(kingThreatened(s, BLACK));
  ASSERT_FALSE(kingThreatened(s, WHITE));
  // Sub-combinations of (bishop 0, rook 1, gold 2) other than the empty one.
  StageValues expected;
  // Each subset of the hand adds its own cell. One rook and two golds give five: 125, 250, 625,
  // 750 and 875. Pawns take no part.
  for (int r = 0; r <= 1; ++r)
    for (int g = 0; g <= 2; ++g)
      if (r || g) expected += staged(156, 5625, r * 625 + g * 125);
  expected -= staged(156, 5625, 1875);  // WHITE: one bishop
  EXPECT_EQ(PieceStandCombination::eval(s, false, false), expected);

  // The stand value of the i-th piece of a kind; rank tables by the kings.
  StageValues stand, y;
  // Each further piece of a kind has a cell of its own, so three pawns read cells 0, 1 and 2. The
  // rank table has two halves of 360, nine ranks of 40 cells: the rook at 38 reads 40 + 38 = 78
  // and 360 + 280 + 38 = 678.
  auto addBlack = [&](int first, int count) {
    for (int i = 0; i < count; ++i) {
      stand += lanesOf(9, first + i);
      y += staged(92, 720, (2 - 1) * 40 + first + i) + staged(92, 720, 360 + (8 - 1) * 40 + first + i);
    }
  };
  addBlack(38, 1);
  addBlack(26, 2);
  addBlack(0, 3);
  stand -= lanesOf(9, 36);
  // WHITE's view: BLACK's king on own-view rank 2, its own king on rank 8.
  y -= staged(92, 720, (2 - 1) * 40 + 36) + staged(92, 720, 360 + (8 - 1) * 40 + 36);
  EXPECT_EQ(PieceStandValue::eval(s), stand);
  EXPECT_EQ(PieceStandY::eval(s), y);
  // Presence masks: BLACK rook, gold, pawn = 64 + 16 + 1; WHITE bishop 32.
  EXPECT_EQ(PieceStandCombinationBoth::eval(s), staged(136, 16384, (81 << 7) | 32));
  const NumEffectState swapped(s.turnedAndSwapped());
  // The swapped masks would index (32 << 7) | 81 = 4177, but the expected value is minus the cell
  // at 10400: one cell serves a pair of hands and its exchange.
  EXPECT_EQ(PieceStandCombinationBoth::eval(swapped), -staged(136, 16384, (81 << 7) | 32));
  // Stand counts: BLACK 3 non-pawn pieces, WHITE 1.
  EXPECT_EQ(StandExceptPawn::eval(3, 1), lanesOf(23, 3) - lanesOf(23, 1));
}

// Empty squares from (x, y) stepping (dx, dy) on the board.
int walk(const NumEffectState& s, Position from, int dx, int dy) {
  // Counts empty squares up to the first piece or the edge; the square of that piece is not
  // counted. From 3-7 towards rank 1, with a gold on 3-5, the result is 1.
  int n = 0;
  for (int x = from.x() + dx, y = from.y() + dy; x >= 1 && x <= 9 && y >= 1 && y <= 9; x += dx, y += dy, ++n)
    if (!s.pieceAt(Position(x, y)).isEmpty()) break;
  return n;
}

TEST_F(Layout, KingLineTablesAreTransposedAndFolded) {
  // WHITE holds a rook and a bishop, BLACK nothing: BLACK's king reads the
  // folded table of both, WHITE's king the base table.
  const NumEffectState s = position(Position(3, 7), Position(8, 2),
                                    {{BLACK, Position(3, 5), GOLD},
                                     {WHITE, Position(), ROOK},
                                     {WHITE, Position(), BISHOP}});
  // Slots in the owner's frame, dx towards the king's left (higher files for BLACK).
  const int slots[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  StageValues mobility, lines;
  for (Player p : {BLACK, WHITE}) {
    const Position k = s.kingSquare(p), own = k.forBlack(p);
    const int K = own.x() <= 5 ? own.x() - 1 : 9 - own.x(), Y = own.y() - 1;
    int m = 0;
    StageValues sum;
    for (int d = 0; d < 8; ++d) {
      const int sign = p == BLACK ? 1 : -1;
      const int reach = walk(s, k, sign * slots[d][0], sign * slots[d][1]);
      m += reach;
      // The king's place takes 45 cells and the eight slots 360 per reach. BLACK's king has reach
      // 1 in slot 6, so v = 360 + 270 + 30 + 2 = 662.
      const unsigned v = 360 * reach + 45 * d + 5 * Y + K;
      sum += p == BLACK ? staged(131, 3240, v) + staged(141, 3240, v) + staged(142, 3240, v) : staged(131, 3240, v);
    }
    // m is the sum of the eight reaches; m + 8 counts each line one square longer.
    const StageValues km = staged(132, 2925, 45 * (m + 8) + 5 * Y + K);
    mobility += p == BLACK ? km : -km;
    lines += p == BLACK ? sum : -sum;
  }
  EXPECT_EQ(KingMobility::eval(s), mobility);
  EXPECT_EQ(KingMobilityWithRookBishop::eval(s), lines);
}

TEST_F(Layout, EachSquareOfTheKingAreaReadsThreeFoldedLayers) {
  const NumEffectState s = position(Position(7, 8), Position(3, 2),
                                    {{BLACK, Position(7, 7), GOLD},
                                     {BLACK, Position(6, 8), SILVER},
                                     {WHITE, Position(7, 6), PSILVER},
                                     {WHITE, Position(8, 5), BISHOP},
                                     {BLACK, Position(3, 4), PAWN}});
  StageValues expected[2];
  for (Player p : {BLACK, WHITE}) {
    const Position k = s.kingSquare(p), own = k.forBlack(p);
    const int X = own.x(), K = X <= 5 ? X - 1 : 9 - X, Y = own.y() - 1;
    StageValues sum;
    for (int x = std::max(1, k.x() - 2); x <= std::min(9, k.x() + 2); ++x)
      for (int y = std::max(1, k.y() - 2); y <= std::min(9, k.y() + 2); ++y) {
        const Position sq(x, y);
        const Position o = sq.forBlack(p);
        const int dx = o.x() - X, dy = o.y() - own.y();
        const Piece piece = s.pieceAt(sq);
        const int a = piece.isEmpty() ? 0 : piece.owner() == p ? 1 : 2;
        const int mine = s.countEffect(p, sq), theirs = s.countEffect(alt(p), sq);
        // Gives 0 to 2 while the enemy does not reach the square, and 3 to 7 by the difference
        // once it does: one own effect against two gives 5 - 1 = 4.
        const int b = theirs == 0 ? std::min(mine, 2) : 5 + std::clamp(mine - theirs, -2, 2);
        // c mirrors the file offset for kings on files 1 to 5, so a position and its mirror image
        // share cells. r folds left onto right for any king: dx = -2 and dx = 2 both give 10 + e.
        const int c = X <= 5 ? 2 - dx : 2 + dx, e = dy + 2, r = std::abs(dx) * 5 + e;
        for (int st = 0; st < 3; ++st) {
          // The square is read four times: without the king's place, with its folded file, with
          // its rank, and with both. The first and third do not know the king's side of the board,
          // so they use r and not c.
          sum[st] += cell(10 + 25 * st, a * 120 + b * 15 + r) +
                     cell(88, st * 3000 + a * 1000 + b * 125 + c * 25 + e * 5 + K) +
                     cell(88, 9000 + st * 3240 + a * 1080 + b * 135 + r * 9 + Y) +
                     cell(105, st * 27000 + a * 9000 + b * 1125 + c * 225 + e * 45 + Y * 5 + K);
        }
      }
    expected[playerToIndex(p)] = p == BLACK ? sum : -sum;
  }
  StageValues out[2];
  King25EffectEach::eval(s, out);
  EXPECT_EQ(out[0], expected[0]);
  EXPECT_EQ(out[1], expected[1]);
}

TEST_F(Layout, FilePairsFoldThePairTableIntoTheRankTable) {
  const NumEffectState s = position(Position(7, 8), Position(2, 2),
                                    {{WHITE, Position(6, 5), ROOK}, {WHITE, Position(8, 6), PKNIGHT}});
  King25Info info;
  King25Effect::countEffectAndPieces<BLACK>(s, info);
  const int pairs[8][2] = {{2, 0}, {3, 0}, {4, 0}, {2, 1}, {3, 1}, {4, 1}, {3, 2}, {4, 2}};
  const int K = 9 - 7, Y = 8 - 1;  // file 7 folds to 3 (K = 2), rank 8
  StageValues expected;
  for (int k = 0; k < 8; ++k) {
    const int* m = info.attackedMasks;
    const int i = pairs[k][0], j = pairs[k][1];
    // The file table is folded, and file 7 lies beyond the centre, so the masks are taken in
    // reverse order. The rank table and the base table take them as they are.
    const unsigned mirroredCell = k * 1024 + m[4 - i] * 32 + m[4 - j];
    const unsigned plainCell = k * 1024 + m[i] * 32 + m[j];
    expected += staged(138, 40960, mirroredCell * 5 + K) + staged(139, 73728, plainCell * 9 + Y) +
                staged(137, 8192, plainCell);
  }
  EXPECT_EQ(King25EffectFilePair::eval<BLACK>(s, info), expected);
  // The attacked masks of BLACK's king on 7-8: entry i is file 5 + i, bit r rank 6 + r.
  for (int i = 0; i < 5; ++i) {
    int bits = 0;
    for (int r = 0; r < 5; ++r) {
      const int x = 5 + i, y = 6 + r;
      // Squares off the board count as attacked: rank 10 does not exist, so bit 4 is set in every
      // mask here.
      if (y > 9 || s.hasEffectAt(WHITE, Position(x, y))) bits |= 1 << r;
    }
    EXPECT_EQ(info.attackedMasks[i], bits) << i;
  }
}

TEST_F(Layout, KingXBlockedSideFoldsItsFirstTable) {
  // BLACK's king on 1-9 (file 1: folded file 0): its right column is off the board.
  const NumEffectState s = position(Position(1, 9), Position(5, 1), {{BLACK, Position(2, 8), GOLD}});
  const unsigned lib = s.kingNeighbourInfo(BLACK).liberties();
  ASSERT_EQ(lib & 0x94u, 0u);
  // Right column closed: k = 8 * (left clear) + 4 * (up-left clear) + 2 * (up clear) + (X >= 6).
  const int k = 8 * !(lib & 8) + 4 * !(lib & 1) + 2 * !(lib & 2);
  // The 720 cells are 16 patterns of 45 king places; rank 9 gives 5 * 8 and the folded file gives
  // 0.
  StageValues expected = staged(127, 720, 45 * k + 5 * 8 + 0) + staged(126, 80, 5 * k + 0);
  if ((lib & 0x29) == 0) {
    // The left column is read as its mirror image: bits 16, 4 and 2 take the places of 8, 1 and 2,
    // and the last bit becomes 1, because file 1 mirrored is file 9.
    const int k2 = 8 * !(lib & 16) + 4 * !(lib & 4) + 2 * !(lib & 2) + 1;
    expected += staged(127, 720, 45 * k2 + 40) + staged(126, 80, 5 * k2);
  }
  // WHITE's king on its own back rank with empty neighbours has free squares
  // on both sides: no closed column.
  ASSERT_NE(s.kingNeighbourInfo(WHITE).liberties() & 0x29u, 0u);
  ASSERT_NE(s.kingNeighbourInfo(WHITE).liberties() & 0x94u, 0u);
  EXPECT_EQ(KingXBlockedSide::eval(s), expected);
  // The king on file 1 always has its edge column closed: KingXBlocked entry 5.
  StageValues blocked[2];
  KingXBlocked::eval(s, blocked);
  StageValues e = lanesOf(17, 5);
  if ((lib & 0x29) == 0) e += lanesOf(17, 0);
  EXPECT_EQ(blocked[0], e);
}

}  // namespace
}  // namespace kiv::eval::ml

namespace kiv::eval::ml {
namespace {

TEST_F(Layout, PinnedPiecesByLineKindAndTheSquareInFront) {
  constexpr int S = SILVER;
  auto line = [](int kind) { return staged(152, 80, kind * 16 + S); };
  // d is the distance from the king to the pinned piece, stored from 0: a king on 5-9 and a silver
  // on 5-7 give d = 2 and offset 1.
  auto distance = [](int kind, int d) { return staged(153, 560, (kind * 16 + S) * 7 + d - 1); };
  auto front = [](int row) { return staged(161, 48, row * 16 + S); };
  struct Case {
    const char* name;
    std::vector<Placed> pieces;
    StageValues expected;
  } cases[] = {
      // A silver on 5-7 pinned by a rook on the file, defended by a gold.
      {"file, rook", {{BLACK, Position(5, 7), SILVER}, {BLACK, Position(4, 8), GOLD}, {WHITE, Position(5, 3), ROOK}},
       line(0) + distance(0, 2)},
      {"file, lance", {{BLACK, Position(5, 7), SILVER}, {BLACK, Position(4, 8), GOLD}, {WHITE, Position(5, 3), LANCE}},
       line(4) + distance(4, 2)},
      {"undefended", {{BLACK, Position(5, 7), SILVER}, {WHITE, Position(5, 3), ROOK}}, StageValues()},
      // On the rank: the square in front holds the defending gold.
      {"rank", {{BLACK, Position(3, 9), SILVER}, {BLACK, Position(3, 8), GOLD}, {WHITE, Position(1, 9), ROOK}},
       line(1) + distance(1, 2)},
      {"rank, pawn hits the front",
       {{BLACK, Position(3, 9), SILVER}, {BLACK, Position(3, 8), GOLD}, {WHITE, Position(1, 9), ROOK},
        {WHITE, Position(3, 7), PAWN}},
       line(1) + distance(1, 2) + front(0)},
      // Diagonal in front of the king, front square empty, no enemy pawn on the file.
      {"diagonal ahead",
       {{BLACK, Position(4, 8), SILVER}, {BLACK, Position(3, 9), GOLD}, {WHITE, Position(1, 5), BISHOP}},
       line(2) + distance(2, 1) + front(1)},
  };
  for (const Case& c : cases) {
    SimpleState s;
    s.resetToEmpty();
    s.setPiece(BLACK, Position(5, 9), KING);
    s.setPiece(WHITE, Position(9, 1), KING);
    for (const Placed& p : c.pieces) s.setPiece(p.owner, p.square, p.ptype);
    s.recountHandsAndPawnFiles();
    const NumEffectState n(s);
    EXPECT_EQ(LongPieceToKing::eval(n), c.expected) << c.name;
    // Turned round, the same pin holds WHITE's piece, so the value must change sign; this also
    // covers pins against WHITE's king.
    EXPECT_EQ(LongPieceToKing::eval(NumEffectState(s.turnedAndSwapped())), -c.expected) << c.name;
  }
}

TEST_F(Layout, AnagumaCornerReadsItsInnerNeighbours) {
  auto entry = [](int i) { return lanesOf(22, i); };
  const NumEffectState open = position(Position(1, 9), Position(5, 1), {});
  // Each empty neighbour adds its entry: 1 for the square beside the king, 2 for the one in front,
  // 3 for the diagonal. An enemy piece there takes the entry away.
  EXPECT_EQ(AnagumaEmpty::eval(open), entry(1) + entry(2) + entry(3));
  const NumEffectState front = position(Position(1, 9), Position(5, 1), {{WHITE, Position(1, 8), PAWN}});
  EXPECT_EQ(AnagumaEmpty::eval(front), entry(1) + entry(3));
  const NumEffectState notCorner = position(Position(2, 9), Position(5, 1), {});
  EXPECT_EQ(AnagumaEmpty::eval(notCorner), StageValues());
  // WHITE's king on 9-1 is in its own corner.
  const NumEffectState white = position(Position(5, 5), Position(9, 1), {{BLACK, Position(8, 1), SILVER}});
  EXPECT_EQ(AnagumaEmpty::eval(white), -(entry(2) + entry(3)));
}

TEST_F(Layout, RookInTheCornerReachesBothLines) {
  const NumEffectState s = position(Position(5, 8), Position(5, 2), {{BLACK, Position(9, 9), ROOK}});
  StageValues rook;
  RookMobility::eval(s, rook);
  // Both lines reach 8 squares. The first nine cells of block 26 serve one line and the next nine
  // the other; block 149 is read by the total, 8 + 8 = 16.
  const StageValues expected = StageValues(cell(26, 8), cell(51, 8), cell(76, 8)) +
                               StageValues(cell(26, 9 + 8), cell(51, 9 + 8), cell(76, 9 + 8)) +
                               staged(149, 34, 16) + staged(150, 180, 0) + staged(150, 180, 10) +
                               staged(151, 324, 8) + staged(151, 324, 18 + 8);
  EXPECT_EQ(rook, expected);
  // Boxed in by its own pieces: no reach at all; promoted: the promoted halves.
  const NumEffectState boxed = position(Position(5, 8), Position(5, 2),
                                        {{BLACK, Position(9, 9), PROOK}, {BLACK, Position(9, 8), PAWN},
                                         {BLACK, Position(8, 9), GOLD}});
  // The same variable goes in uncleared, so eval must overwrite it. A promoted rook without reach
  // reads cells 18 and 27 of block 26 and cell 17 of block 149, the places for reach 0 when
  // promoted.
  RookMobility::eval(boxed, rook);
  EXPECT_EQ(rook, StageValues(cell(26, 18), cell(51, 18), cell(76, 18)) +
                      StageValues(cell(26, 27), cell(51, 27), cell(76, 27)) + staged(149, 34, 17) +
                      staged(150, 180, 5) + staged(150, 180, 15) + staged(151, 324, 9 + 8) +
                      staged(151, 324, 27 + 8));
}

TEST(King25Info, CornerKingHasOffBoardFilesAndRanks) {
  SimpleState s;
  s.resetToEmpty();
  s.setPiece(BLACK, Position(1, 9), KING);
  s.setPiece(WHITE, Position(5, 1), KING);
  s.setPiece(WHITE, Position(2, 5), ROOK);
  s.setPiece(BLACK, Position(2, 8), GOLD);
  s.recountHandsAndPawnFiles();
  const NumEffectState n(s);
  King25Info info;
  King25Effect::countEffectAndPieces<BLACK>(n, info);
  // Entry i stands for file i - 1 here, so entries 0 and 1 lie off the board: all five bits
  // attacked, none free.
  EXPECT_EQ(info.attackedMasks[0], 31);
  EXPECT_EQ(info.attackedMasks[1], 31);
  EXPECT_EQ(info.freeMasks[0], 0);
  EXPECT_EQ(info.freeMasks[1], 0);
  int attack = 0, defense = 0;
  for (int i = 2; i < 5; ++i) {
    int attacked = 0, free = 0;
    for (int r = 0; r < 5; ++r) {
      const int x = 1 - 2 + i, y = 9 - 2 + r;
      if (y > 9) {
        // Ranks 10 and 11 set bits 3 and 4, the 24 checked below, and add nothing to the effect
        // sums.
        attacked |= 1 << r;
        continue;
      }
      const Position sq(x, y);
      attack += n.countEffect(WHITE, sq);
      defense += n.countEffect(BLACK, sq);
      // A square is free when WHITE does not attack it and no piece of BLACK stands on it, so the
      // king's own square is not free.
      if (n.hasEffectAt(WHITE, sq)) attacked |= 1 << r;
      else if (!n.pieceAt(sq).isOwnerOf(BLACK)) free |= 1 << r;
    }
    EXPECT_EQ(info.attackedMasks[i], attacked) << i;
    EXPECT_EQ(info.freeMasks[i], free) << i;
    EXPECT_EQ(attacked & 24, 24);
  }
  EXPECT_EQ(info.attackEffect, attack);
  EXPECT_EQ(info.defenseEffect, defense);
  EXPECT_EQ(info.attackPieces, 1);   // the rook reaches 2-7 .. 2-5
  EXPECT_EQ(info.defensePieces, 2);  // king and gold
  EXPECT_EQ(info.supportedAttackPieces, 0);
}

TEST(Weights, ContainersKeepLow16BitsAndClearOnReset) {
  Weights empty;
  EXPECT_EQ(empty.dimension(), 0u);
  Weights w(4);
  w.setValue(0, 40000);
  w.setValue(1, -32768);
  // 40000 does not fit a signed 16-bit value and comes back as 40000 - 65536 = -25536.
  EXPECT_EQ(w.value(0), -25536);
  EXPECT_EQ(w.value(1), -32768);
  w.resetDimension(4);
  EXPECT_EQ(w.value(0), 0);
  w.resetDimension(9);
  EXPECT_EQ(w.dimension(), 9u);
  w.setRandom();
  for (unsigned i = 0; i < 9; ++i) {
    EXPECT_GE(w.value(i), -128);
    EXPECT_LE(w.value(i), 127);
  }
  MultiWeights m(3);
  m.setRandom();
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(m.value(i)[3], 0);
    for (int s = 0; s < 3; ++s) EXPECT_LE(std::abs(m.value(i)[s] + 1), 128);
  }
  m.resetDimension(5);
  // Growing clears the old cells as well as adding new ones.
  EXPECT_EQ(m.value(4), StageValues());
  EXPECT_EQ(m.value(0), StageValues());
}

TEST(WeightsDeathTest, PieceValuesTakeNoMoreThanSixteenValues) {
  Weights seventeen(17);
  // One value more than the limit. The death is expected in debug builds only; with NDEBUG the
  // macro just runs the statement.
  EXPECT_DEBUG_DEATH(LearnedPieceValues::setUp(seventeen), "dimension");
}

}  // namespace
}  // namespace kiv::eval::ml
