#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "checkmate/checkmate_recorder.h"
#include "checkmate/dual_checkmate_searcher.h"

namespace kiv::checkmate {
namespace {

TEST(CheckHashRecordDump, BlocksFlagsAndLists) {
  CheckHashRecord r;
  std::ostringstream os;
  r.dump(os, 1);
  std::string text = os.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
  EXPECT_NE(text.find("distance 0 pdp-1,1 I-----\n"), std::string::npos);  // a new record admits only I
  EXPECT_NE(text.find("moves size 0\ntwin list 0\n"), std::string::npos);
  EXPECT_EQ(text.find("depth "), std::string::npos);
  std::ostringstream none;
  r.dump(none, 0);
  EXPECT_EQ(none.str(), "");

  // Depth 2 follows the best move to its child; a solved record shows its solved best.
  CheckMovePool pool;
  CheckHashRecord child;
  r.moves.assign(1, pool);
  r.moves[0].move = Move(Position(5, 2), GOLD, BLACK);
  r.moves[0].record = &child;
  r.moves[0].flags = CheckMove::SOLVED | CheckMove::IMMEDIATE_CHECKMATE;
  r.bestMove = &r.moves[0];
  r.pdp = ProofDisproofPair::Checkmate();
  r.proof_pieces_type = 1;
  child.parent = &r;
  std::ostringstream two;
  r.dump(two, 2);
  text = two.str();
  EXPECT_NE(text.find("Checkmate I----- pdp-268435455,268435455"), std::string::npos) << text;
  EXPECT_NE(text.find("depth 2 "), std::string::npos);
  EXPECT_NE(text.find("+ CheckHashRecord::dump(1) "), std::string::npos);
  EXPECT_NE(text.find(" pp "), std::string::npos);
  EXPECT_NE(text.find("moves I----S "), std::string::npos);
  std::ostringstream flags;
  printFlags(flags, 0x3f);
  EXPECT_EQ(flags.str(), "IunsbS");
  // An entry without a child prints its estimates and signed costs.
  CheckMoveList list;
  list.assign(1, pool);
  list[0].proofCost = -2;
  std::ostringstream ls;
  dumpMoves(ls, list);
  EXPECT_NE(ls.str().find(" h 1 1 c -2 0"), std::string::npos);
}

TEST(CheckmateRecorder, StatisticsPathAndLog) {
  testing::internal::CaptureStderr();
  statisticsLine("~CheckmateSearcher", WHITE, 1, 2, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "~CheckmateSearcher (-) 1/2/3\n");

  CheckmateRecorder& rec = CheckmateRecorder::instance();
  const int before = rec.pathLength();
  int pushed = 0;
  while (rec.push(CheckmateRecorder::PathEntry(nullptr, "attack", nullptr, {}, {}, 0, 0))) ++pushed;
  EXPECT_EQ(rec.pathLength(), CheckmateRecorder::MAX_PATH);
  EXPECT_EQ(pushed, CheckmateRecorder::MAX_PATH - before);
  std::ostringstream line;
  CheckmateRecorder::printEntry(line, CheckmateRecorder::PathEntry(nullptr, "x", nullptr, {}, {}, 3, 0));
  EXPECT_NE(line.str().find(" pl3"), std::string::npos);
  EXPECT_EQ(line.str().find(" dl"), std::string::npos);
  while (rec.pathLength() > 0) rec.pop();
  testing::internal::CaptureStderr();
  check_assert("f", "file.cc", 7, "x > 0");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "check_assert failed: (x > 0), function f, file file.cc, line 7.\n");

  // The log never follows a symbolic link planted in its place.
  const auto dir = std::filesystem::temp_directory_path() / ("kiv-recorder-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  { std::ofstream("target.txt") << "keep\n"; }
  std::filesystem::create_symlink(dir / "target.txt", dir / "checkmate.log");
  CheckmateRecorder::enableLog(true);
  rec.dumpRecord(state::SimpleState(state::HIRATE), nullptr, 1, 2, 3, 4);
  EXPECT_FALSE(rec.log().good());
  std::ifstream target(dir / "target.txt");
  std::string content((std::istreambuf_iterator<char>(target)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "keep\n");
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

// The recorder is never destroyed, so that checkmate searches may still
// use it as the process ends; what its log was given is in the file all the
// same once the process has ended, written or not by a flush.
TEST(CheckmateRecorder, LogHoldsAllItWasGivenOnceTheProcessEnds) {
  // The child runs this test again from the start in a fresh process, whose
  // recorder opened no log before; it takes the folder from its parent.
  if (!std::getenv("KIV_RECORDER_EXIT_DIR")) {
    const auto made = std::filesystem::temp_directory_path() / ("kiv-recorder-exit-" + std::to_string(::getpid()));
    ::setenv("KIV_RECORDER_EXIT_DIR", made.c_str(), 1);
  }
  const std::filesystem::path dir = std::getenv("KIV_RECORDER_EXIT_DIR");
  std::filesystem::create_directories(dir);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::filesystem::current_path(dir);
        CheckmateRecorder::enableLog(true);
        CheckmateRecorder::instance().log() << "last line, no flush\n";
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::ifstream log(dir / "checkmate.log");
  const std::string content((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, ";;; -*-mode:outline-*-\n* root\nlast line, no flush\n");
  std::filesystem::remove_all(dir);
  ::unsetenv("KIV_RECORDER_EXIT_DIR");
}

TEST(DualCheckmateSearcher, DoubledNodeLimitSaturates) {
  EXPECT_EQ(DualCheckmateSearcher::doubledNodeLimit(20000000), 40000000);
  EXPECT_EQ(DualCheckmateSearcher::doubledNodeLimit(INT_MAX / 2 + 1), INT_MAX);
  EXPECT_EQ(DualCheckmateSearcher::doubledNodeLimit(INT_MAX), INT_MAX);
}

}  // namespace
}  // namespace kiv::checkmate
