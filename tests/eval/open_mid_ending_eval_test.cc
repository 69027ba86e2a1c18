// The learned evaluation object and the progress estimator: updates against
// fresh objects over random and recorded games, the colour-reversed
// position, the progress weights file and the neutral answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "eval/ml_open_mid_ending_eval.h"
#include "eval/ml_piece_pair.h"
#include "eval/ml_weight_blocks.h"
#include "misc/config.h"
#include "progress/new_progress.h"
#include "record/kakinoki.h"
#include "state/simple_state.h"
#include "move_generator/move_test_util.h"
#include "term_harness.h"

namespace kiv::eval::ml {
namespace {
using progress::NewProgress;
using state::NumEffectState;
using state::SimpleState;

std::string dataHomeProgress() { return std::string(KIV_DATA_HOME) + "/data/test-progress.txt"; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The process id keeps tests running side by side from overwriting each other's files. The caller
// removes the file; a second call with the same name replaces its contents.
std::string temporaryFile(const std::string& name, const std::string& text) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kiv_progress_" + std::to_string(getpid()) + "_" + name)).string();
  // The unnamed stream closes at the end of this statement, so the text is written out before the
  // path is handed back.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Random weights; the rook-rank pairs of block 159 cleared, since their
// self-mirrored entries hold a weight and would break the reversal.
void loadTestWeights() {
  // The block is cleared in the raw values, before applyWeights, so that whatever is set up from
  // them sees the zeros.
  std::vector<int16_t> values = makeWeights(WeightsMode::Random, 3535);
  const WeightBlock& rookRanks = weightBlock(159);
  std::fill_n(values.begin() + rookRanks.offset, rookRanks.size, int16_t(0));
  applyWeights(values);
  // Weights that have loaded are not read again, so without the reset a call after another test
  // would keep whatever that test had left.
  NewProgress::reset();
  ASSERT_TRUE(NewProgress::setUpFromFile(dataHomeProgress()));
}

// The tables are shared by the whole process and loaded once here. A test that changes them has to
// call loadTestWeights again before it ends.
class LearnedEvaluation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loadTestWeights(); }
};

struct Whole {
  struct Value {
    OpenMidEndingEval e;
    // Equality compares the figures through sameFigures; that is what the harness relies on when
    // it sets an updated object against a fresh one.
    bool operator==(const Value& o) const { return e.sameFigures(o.e); }
  };
  static Value full(const NumEffectState& s) { return {OpenMidEndingEval(s)}; }
  // The value is taken as a copy, so the update works on its own object and the caller's earlier
  // one stays as it was.
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    v.e.update(after, m);
    return v;
  }
  static std::vector<int> terms(const Value& v) {
    return {v.e.value(), v.e.openingValue(), v.e.midgameValue(), v.e.endgameValue(), v.e.progressStage()};
  }
  static std::vector<int> reversedTerms(const Value& v) {
    // The four scores change sign with the colours, but the stage does not: it tells how far the
    // game has gone, which is the same for both players.
    return {-v.e.value(), -v.e.openingValue(), -v.e.midgameValue(), -v.e.endgameValue(), v.e.progressStage()};
  }
};

std::vector<test::Game> recordedGames() {
  return {test::recordGame("floodgate-2017.csa"), test::recordGame("wcsc31.csa")};
}

// The records written by other programs in Kakinoki text.
std::vector<test::Game> kakinokiGames() {
  std::vector<test::Game> games;
  for (const char* name : {"gui-export-sjis.kif", "gui-export-utf8.kifu"}) {
    const record::kakinoki::KakinokiFile kif(std::string(KIV_TEST_DATA) + "/record/" + name);
    // Only the main line is played, since the harness expects one unbroken sequence of moves from
    // the initial position.
    games.push_back({name, kif.record().getInitialState(), kif.record().mainLineMoves()});
  }
  return games;
}

TEST_F(LearnedEvaluation, UpdateEqualsAFreshObjectAndReversalNegates) {
  EXPECT_GT(test::checkTerm<Whole>(), 1500);
  EXPECT_GT(test::checkTerm<Whole>(kakinokiGames()), 10);
}

using Progress = test::ProgressRecordProbe;

TEST_F(LearnedEvaluation, ProgressUpdateEqualsAFreshRecordAndRisesOverRecordedGames) {
  EXPECT_GT(test::checkTerm<Progress>(), 1500);
  EXPECT_GT(test::checkTerm<Progress>(kakinokiGames()), 10);
  for (const test::Game& game : recordedGames()) {
    NumEffectState s(game.initial);
    const size_t n = game.moves.size();
    // The progress may fall on single moves, so the halves are compared as sums. With an odd
    // number of moves the second half holds one more position.
    long firstHalf = 0, secondHalf = 0;
    for (size_t i = 0; i < n; ++i) {
      s.makeMove(game.moves[i]);
      (i < n / 2 ? firstHalf : secondHalf) += NewProgress(s).total();
    }
    EXPECT_GT(secondHalf, firstHalf) << game.name;
    // The end is compared with the start as well, because a larger second sum alone does not show
    // that the stage moved on.
    EXPECT_GT(NewProgress(s).stage(), NewProgress(NumEffectState(game.initial)).stage()) << game.name;
  }
  // The long game reaches the last stage near its end.
  const test::Game game = test::recordGame("floodgate-2017.csa");
  NumEffectState s(game.initial);
  for (Move m : game.moves) s.makeMove(m);
  EXPECT_EQ(NewProgress(s).stage(), 15);
}

TEST_F(LearnedEvaluation, ScoreIsCachedEvenAndMixesTheStages) {
  const NumEffectState s(test::recordGame("floodgate-2017.csa").initial);
  const OpenMidEndingEval e(s);
  const int v = e.value();
  EXPECT_EQ(v % 2, 0);
  EXPECT_EQ(e.value(), v);
  EXPECT_EQ(e.progressStage(), 0);
  for (int t = PPAWN; t <= ROOK; ++t) {
    if (t != KING) {
      // Taking a WHITE piece gains for BLACK exactly what taking the same BLACK piece gains for
      // WHITE. Kings are left out, as they are never captured.
      EXPECT_EQ(OpenMidEndingEval::captureValue(newPtypeO(WHITE, Ptype(t))),
                -OpenMidEndingEval::captureValue(newPtypeO(BLACK, Ptype(t))));
    }
  }
  const int m16 = NewProgress::maxProgress() / 16;
  // The captured dragon leaves WHITE's side and joins BLACK's hand as a plain rook: the rook's
  // value is added and the dragon's signed value taken away. The factor m16 brings the difference
  // to the scale of the score.
  EXPECT_EQ(OpenMidEndingEval::captureValue(newPtypeO(WHITE, PROOK)),
            ((LearnedPieceValues::value(newPtypeO(BLACK, ROOK)) - LearnedPieceValues::value(newPtypeO(WHITE, PROOK))) *
             m16) & ~1);
  // A pass changes only the side to move.
  OpenMidEndingEval passed = e;
  NumEffectState after = s;
  after.changeTurn();
  passed.update(after, Move::PASS(BLACK));
  // The opening figure may still move when the turn changes, but by no more than its stage sum
  // does; the parts common to the stages must stay.
  EXPECT_EQ(passed.openingValue() - e.openingValue(), passed.stageSum()[0] - e.stageSum()[0]);
}

// A capture on a rook's line end that leaves the rook's reach as it was,
// and an own piece stepping off a knight's move square.
TEST_F(LearnedEvaluation, MovesThatChangeLineEndsAndKnightSquaresWithoutEffects) {
  struct Case {
    const char* name;
    std::vector<test::Placed> pieces;
    Move move;
  };
  // In these moves the long-range piece or knight attacks the same squares before and after, and
  // just the occupant of one of them changes. An update that followed changed attacks alone would
  // keep the old occupant's weight.
  const std::vector<Case> cases = {
      // BLACK's rook on 5 8 looks up at WHITE's silver on 5 4; BLACK's gold on 6 5 takes it.
      {"capture on the line end",
       {{BLACK, Position(5, 8), ROOK}, {WHITE, Position(5, 4), SILVER}, {BLACK, Position(6, 5), GOLD}},
       Move(Position(6, 5), Position(5, 4), GOLD, SILVER, false, BLACK)},
      // BLACK's knight on 3 9 with its own silvers on 2 7 and 4 7; one steps to 2 6.
      {"own piece leaves a knight square",
       {{BLACK, Position(3, 9), KNIGHT}, {BLACK, Position(2, 7), SILVER}, {BLACK, Position(4, 7), SILVER}},
       Move(Position(2, 7), Position(2, 6), SILVER, PTYPE_EMPTY, false, BLACK)},
      {"bishop line end taken by a pawn",
       {{BLACK, Position(8, 8), BISHOP}, {WHITE, Position(5, 5), GOLD}, {BLACK, Position(5, 6), PAWN}},
       Move(Position(5, 6), Position(5, 5), PAWN, GOLD, false, BLACK)},
  };
  for (const Case& c : cases) {
    NumEffectState state = test::placedPosition(c.pieces, Position(9, 9), Position(1, 1), WHITE);
    // Catches a case whose squares or pieces were mistyped before it can say anything about the
    // update.
    ASSERT_TRUE(state.isPossibleMove(c.move)) << c.name;
    OpenMidEndingEval e(state);
    state.makeMove(c.move);
    // The update reads the position after the move, so makeMove has to come first.
    e.update(state, c.move);
    const OpenMidEndingEval fresh(state);
    EXPECT_TRUE(e.sameFigures(fresh)) << c.name << ": " << e.value() << " fresh " << fresh.value();
  }
}

TEST_F(LearnedEvaluation, DebugBreakdownAgreesWithTheScoreAndTheStageSums) {
  const test::Game game = test::recordGame("wcsc31.csa");
  NumEffectState s(game.initial);
  OpenMidEndingEval e(s);
  for (size_t i = 0; i < game.moves.size(); ++i) {
    s.makeMove(game.moves[i]);
    e.update(s, game.moves[i]);
    // The object is updated at every ply but compared at every tenth, the first time after ten
    // moves, so differences have had time to pile up.
    if (i % 10 != 9) continue;
    const OpenMidEndingEval fresh(s);
    const OpenMidEndingEvalDebugInfo info = fresh.debugInfo(s);
    EXPECT_EQ(info[0], fresh.value());
    EXPECT_EQ(info[1], fresh.openingValue());
    EXPECT_EQ(info[2], fresh.endgameValue());
    EXPECT_EQ(info[4], fresh.progressStage());
    for (int f = 6; f <= 9; ++f) EXPECT_EQ(info[f], 0);
    // The figures describe the position whichever way the object got there.
    EXPECT_EQ(e.debugInfo(s).values, info.values) << "ply " << i + 1;
    // Field 3 is what the score mixes in besides the stage sums.
    const int m16 = NewProgress::maxProgress() / 16, m32 = m16 / 2;
    // The clamp holds p between 0 and m16 - 1, also for positions whose total is negative or
    // beyond the maximum.
    const int p = std::clamp(fresh.progress().total(), 0, NewProgress::maxProgress() - 16) / 16;
    // The first half blends opening into midgame, the second midgame into endgame, and the two
    // factors add up to m16. With m16 = 64, p = 16 gives 32 and 32, and p = 32 gives the midgame
    // all 64, so the halves meet without a jump.
    const int mixed = p < m32 ? 2 * (m32 - p) * fresh.openingValue() + 2 * p * fresh.midgameValue()
                              : 2 * (p - m32) * fresh.endgameValue() + 2 * (m16 - p) * fresh.midgameValue();
    // With m16 even both summands are even already, so clearing the low bit leaves the score
    // unchanged here.
    EXPECT_EQ(info[0], (m16 * info[3] + mixed) & ~1);
  }
  ::testing::internal::CaptureStderr();
  OpenMidEndingEval(NumEffectState(SimpleState(state::HIRATE))).debug();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 32);
  std::istringstream lines(err);
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(lines, line);
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(line.rfind("  king25_effect_each[BLACK][0] + king25_effect_each[WHITE][0] ", 0), 0u) << line;
}

TEST_F(LearnedEvaluation, RandomWeightsKeepPieceValuesAndTheExpectationUsesTwoStages) {
  // The two figures are noted before setRandom, which must leave the piece values and the pair
  // weights alone while it replaces other tables.
  const int rook = LearnedPieceValues::value(newPtypeO(BLACK, ROOK));
  const int pairs = PiecePair::weights().value(1043);
  OpenMidEndingEval::setRandom();
  EXPECT_EQ(LearnedPieceValues::value(newPtypeO(BLACK, ROOK)), rook);
  EXPECT_EQ(PiecePair::weights().value(1043), pairs);
  EXPECT_FALSE(OpenMidEndingEval::initialized());
  // The update still follows a fresh object with the mixed tables.
  EXPECT_GT(test::checkTerm<Whole>(test::randomGames(3, 120, 5)), 200);

  const test::Game game = test::recordGame("floodgate-2017.csa");
  NumEffectState s(game.initial);
  for (size_t i = 0; i < 120; ++i) s.makeMove(game.moves[i]);
  const OpenMidEndingEval e(s);
  const int m16 = NewProgress::maxProgress() / 16;
  const int p = std::clamp(e.progress().total(), 0, NewProgress::maxProgress() - 16) / 16;
  // A pass has nothing to look ahead to, so the expectation falls back to the score itself.
  EXPECT_EQ(e.expect(s, Move::PASS(s.turn())), e.value());
  const Move drop(Position(5, 5), PAWN, s.turn());
  // The expectation runs straight from opening to endgame without the midgame: p parts of one and
  // m16 - p of the other. Field 5 holds what is common to both. Here p may be odd, so the sum can
  // be odd too and clearing the low bit matters.
  EXPECT_EQ(e.expect(s, drop), (p * e.endgameValue() + (m16 - p) * e.openingValue() +
                                m16 * (e.debugInfo(s)[5])) & ~1);
  // Later tests of the suite need the ordinary weights back. The checks above do not leave the
  // test on failure, so this line is still reached.
  loadTestWeights();
}

// Having one king is not enough: the gold on 5 5 would otherwise give BLACK a score, yet the
// object must answer 0 and the first stage.
TEST_F(LearnedEvaluation, PositionsWithoutBothKingsAreNeutral) {
  SimpleState s;
  s.resetToEmpty();
  s.setPiece(BLACK, Position(5, 9), KING);
  s.setPiece(BLACK, Position(5, 5), GOLD);
  s.recountHandsAndPawnFiles();
  const NumEffectState state(s);
  const OpenMidEndingEval e(state);
  EXPECT_TRUE(e.neutral());
  EXPECT_EQ(e.value(), 0);
  EXPECT_EQ(e.progressStage(), 0);
  EXPECT_EQ(NewProgress(state).total(), 0);
}

// ------------------------------------------------------ loading both files
// The evaluation needs its weights and the progress weights: set-up answers
// what the ready test says, and a file that has loaded is not read again.
// Only where this process has not fixed its home directory or loaded the
// files yet (each test runs in its own process under ctest).
TEST(LearnedEvaluationSetUp, ReadyWithBothFilesEachReadUntilItLoads) {
  // This is a plain TEST without the fixture, because the fixture would load both files before the
  // first line ran.
  if (OpenMidEndingEval::initialized() || NewProgress::initialized()) GTEST_SKIP() << "loaded already";
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("kiv_learned_home_" + std::to_string(getpid()));
  fs::create_directories(home / "data");
  // The variable has to be set before anything in the process asks for the home directory. The
  // next line checks that the new value was taken up.
  setenv("KAVREL_HOME", home.c_str(), 1);
  if (Config::home() != home.string()) GTEST_SKIP() << "the home directory was fixed earlier in this process";
  const std::string weights = (home / "data" / "test-eval.txt").string();
  const std::string progressFile = (home / "data" / "test-progress.txt").string();
  fs::copy_file(std::string(KIV_DATA_HOME) + "/data/test-eval.txt", weights);

  // The weights load, the progress weights are missing.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenMidEndingEval::setUp(weights));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to load NewProgress data "), std::string::npos) << err;
  // The complaint must name the progress weights alone; the learned weights were read without
  // trouble.
  EXPECT_EQ(err.find("OpenMidEndingEval"), std::string::npos) << err;
  EXPECT_FALSE(OpenMidEndingEval::initialized());
  // They arrive; the weights are not read again (their file is gone).
  fs::copy_file(dataHomeProgress(), progressFile);
  // With the file gone, the next set-up can succeed only if it remembers that these weights are
  // loaded.
  fs::remove(weights);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(OpenMidEndingEval::setUp(weights));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(OpenMidEndingEval::initialized());
  // Complete: nothing is read at all.
  fs::remove(progressFile);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(OpenMidEndingEval::setUp());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Without the progress weights it is not ready again.
  NewProgress::reset();
  EXPECT_FALSE(OpenMidEndingEval::initialized());
  fs::remove_all(home);
}

// ------------------------------------------------------ the progress file
class ProgressFile : public ::testing::Test {
 protected:
  // These tests reset or replace the shared progress weights, so the ordinary ones are put back
  // after each, whether it passed or not.
  void TearDown() override { loadTestWeights(); }
  static bool allZero() {
    const NewProgress p{NumEffectState(SimpleState(state::HIRATE))};
    for (int v : p.values())
      if (v != 0) return false;
    return NewProgress::maxProgress() == 0 && !NewProgress::initialized();
  }
};

TEST_F(ProgressFile, LoadsOnceAndKeepsTheMaximum) {
  NewProgress::reset();
  const std::string text = readFile(dataHomeProgress());
  const std::string path = temporaryFile("ok.txt", text);
  ASSERT_TRUE(NewProgress::setUpFromFile(path));
  EXPECT_TRUE(NewProgress::initialized());
  EXPECT_EQ(NewProgress::maxProgress() % 32, 0);
  EXPECT_GE(NewProgress::maxProgress(), 32);
  std::remove(path.c_str());
  // The file was removed a line earlier, so the answer can come only from the weights already
  // held.
  EXPECT_TRUE(NewProgress::setUpFromFile(path));  // not read again
  // One value per line loads the same.
  NewProgress::reset();
  std::string lines = text;
  // Any white space separates the numbers; the line structure carries no meaning.
  std::replace(lines.begin(), lines.end(), ' ', '\n');
  const std::string linesPath = temporaryFile("lines.txt", lines);
  ASSERT_TRUE(NewProgress::setUpFromFile(linesPath));
  std::remove(linesPath.c_str());
}

TEST_F(ProgressFile, BadFilesFailWithTheFirstBadIndexAndLeaveEverythingZero) {
  const std::string good = readFile(dataHomeProgress());
  std::istringstream in(good);
  std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
  // The indices expected below count from 0, so the last value, the maximum, is number 26274.
  ASSERT_EQ(words.size(), 26275u);
  auto join = [](const std::vector<std::string>& w) {
    std::string t;
    for (const std::string& x : w) t += x + ' ';
    return t;
  };
  std::vector<std::string> shortFile(words.begin(), words.end() - 1);
  std::vector<std::string> garbled = words;
  garbled[100] = "12x";
  std::vector<std::string> small = words;
  small.back() = "16";
  std::vector<std::string> huge = words;
  huge[7] = "99999999999";
  // Weights that fit 32 bits but whose sums would not.
  std::vector<std::string> overflowing = words;
  // Each number fits an int, but two of them added would not. The bound on a single weight already
  // refuses the first, hence index 0.
  overflowing[0] = overflowing[250] = "2147483647";
  std::vector<std::string> large(words.size(), "10000000");
  large.back() = words.back();
  std::vector<std::string> negative = words;
  // One below the lowest weight allowed; the bound itself is accepted, as the last test shows.
  negative[300] = std::to_string(-NewProgress::MAX_WEIGHT - 1);
  struct Case {
    const char* name;
    std::string text;
    bool exists;
    int index;
  };
  const std::vector<Case> cases = {{"missing", "", false, 0},
                                   {"short", join(shortFile), true, 26274},
                                   {"garbled", join(garbled), true, 100},
                                   {"maximum below 32", join(small), true, 26274},
                                   {"out of 32 bits", join(huge), true, 7},
                                   {"sums beyond an int", join(overflowing), true, 0},
                                   {"every weight 10000000", join(large), true, 0},
                                   {"below the weight bound", join(negative), true, 300}};
  for (const Case& c : cases) {
    NewProgress::reset();
    const std::string path = c.exists ? temporaryFile("bad.txt", c.text) : "/nonexistent/kiv/test-progress.txt";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(NewProgress::setUpFromFile(path)) << c.name;
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The line break after the index keeps 7 from matching 70 or 700.
    EXPECT_NE(err.find("Failed to load NewProgress data " + std::to_string(c.index) + "\n"), std::string::npos)
        << c.name << ": " << err;
    // Values read before the bad one must not stay behind: index 26274 fails after all the others
    // were read.
    EXPECT_TRUE(allZero()) << c.name;
    // Nothing to mix with: the evaluation is neutral.
    EXPECT_EQ(OpenMidEndingEval(NumEffectState(SimpleState(state::HIRATE))).value(), 0) << c.name;
    if (c.exists) std::remove(path.c_str());
  }
}

// Both weights files refuse bytes that are no text, and a file far larger
// than its numbers take, saying why: UTF-16, a NUL byte and its line, a
// byte order mark, the size.
TEST_F(ProgressFile, BytesThatAreNoTextAndAHugeFileAreRefusedSayingWhy) {
  struct Reader {
    const char* name;
    std::string good;
    std::function<bool(const std::string&)> load;
  } readers[] = {
      {"learned weights", formatWeights(makeWeights(WeightsMode::Zero)),
       [](const std::string& p) { return loadWeights(p); }},
      {"progress weights", readFile(dataHomeProgress()),
       [](const std::string& p) {
         // Without the reset the loader would answer true from the weights in memory and never
         // open the damaged file.
         NewProgress::reset();
         return NewProgress::setUpFromFile(p);
       }},
  };
  for (const Reader& r : readers) {
    std::string wide = "\xff\xfe";
    // Each character is followed by a zero byte, as in little-endian UTF-16. The braces matter:
    // with parentheses the character would be taken as a repeat count.
    for (const char c : r.good.substr(0, 1000)) wide += std::string{c, '\0'};
    const std::string path = temporaryFile("damaged.txt", "");
    struct Case {
      const char* name;
      std::function<void()> damage;
      std::string reason;
    } cases[] = {
        {"UTF-16", [&] { std::ofstream(path, std::ios::binary) << wide; }, path + ": it is UTF-16 text\n"},
        {"a NUL byte", [&] { std::ofstream(path, std::ios::binary) << "0\n0\r\n\n" << std::string(1, '\0') << r.good; },
         path + ": it is no text: a NUL byte at line 4\n"},
        {"a byte order mark", [&] { std::ofstream(path, std::ios::binary) << "\xef\xbb\xbf" << r.good; },
         path + ": it is no plain text: a byte order mark at line 1\n"},
        {"a gigabyte",
         [&] {
           std::ofstream(path, std::ios::binary) << r.good;
           // The file grows to 2 to the power 30 bytes, filled with zeros. The expected message is
           // about the size, not about a NUL byte, so the size has to be judged first.
           std::filesystem::resize_file(path, std::uintmax_t(1) << 30);
         },
         path + " holds 1073741824 bytes, more than the "},
    };
    for (const Case& c : cases) {
      c.damage();
      ::testing::internal::CaptureStderr();
      EXPECT_FALSE(r.load(path)) << r.name << ", " << c.name;
      const std::string err = ::testing::internal::GetCapturedStderr();
      // The reason must open the output; what follows it, such as the size limit itself, is left
      // free.
      EXPECT_EQ(err.rfind(c.reason, 0), 0u) << r.name << ", " << c.name << ": " << err;
    }
    std::remove(path.c_str());
  }
}

TEST_F(ProgressFile, WeightsAtTheBoundKeepEverySumInsideAnInt) {
  std::string text;
  // The loop stops one short of the count because the last number is the maximum, given as 256, a
  // multiple of 32.
  for (int i = 0; i + 1 < NewProgress::VALUE_COUNT; ++i)
    text += std::to_string(i % 2 ? NewProgress::MAX_WEIGHT : -NewProgress::MAX_WEIGHT) + ' ';
  NewProgress::reset();
  const std::string path = temporaryFile("bound.txt", text + "256\n");
  ASSERT_TRUE(NewProgress::setUpFromFile(path));
  std::remove(path.c_str());
  for (const SimpleState& s : test::randomGamePositions(7, 120)) {
    const NewProgress p{NumEffectState(s)};
    int64_t sum = 0;
    // The sum is taken in 64 bits, so a total that had wrapped round in an int would differ from
    // it. Values 10 to 19 are not part of the total.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23}) sum += p[i];
    EXPECT_EQ(p.total(), sum);
    // Widening the first operand makes the addition itself 64 bits wide.
    EXPECT_EQ(int64_t(p.sideTotal(BLACK)) + p.sideTotal(WHITE), sum);
    OpenMidEndingEval(NumEffectState(s)).value();
  }
}

}  // namespace
}  // namespace kiv::eval::ml
