// The programs of bench/ and tools/ over bad input: malformed and impossible
// positions, illegal move lists, bad numbers, files that are not there, and
// a data home with each of its files damaged. Every case must end with a
// message that names the input and a non-zero status, never by a signal,
// and without a sanitizer report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/csa_error.h"
#include "record/record_file.h"
#include "record/usi.h"
#include "search/line_mismatch_games.h"
#include "support/program_input.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

const fs::path BUILD = KIV_BUILD_DIR;
const fs::path DATA_HOME = KIV_DATA_HOME;

fs::path program(const std::string& name) {
  return BUILD / (name == "kiv_data" || name == "initial_position" ? "tools" : "bench") / name;
}

struct Outcome {
  int status = -1;     // exit status, -1 when ended by a signal or a time-out
  int signal = 0;
  bool timedOut = false;
  std::string out, err;
};

using kiv::test::readAll;

// A scratch directory per test.
class Scratch : public kiv::test::TempFolder {
 public:
  const fs::path& dir() const { return path(); }
  fs::path write(const std::string& name, const std::string& text) const { return TempFolder::write(name, text); }
};

// The names under a folder that hold ".part": what an unfinished write
// leaves (its new file is hidden: ".XXXXXXXXXXXX.part").
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".part") != std::string::npos && !fs::is_symlink(e.path()))
      found.push_back(e.path().string());
  return found;
}

struct Options {
  std::map<std::string, std::string> env;  // an empty value unsets the variable
  std::string input;                       // standard input
  rlim_t fileSizeLimit = RLIM_INFINITY;
  bool unprivileged = false;               // as the user nobody when the test runs as root
  std::string tag;                         // tells apart the outputs of programs run at once
  std::string output;                      // standard output goes there (such as /dev/full) when set
  // Standard output is a pipe whose reader is gone; SIGPIPE ignored, as
  // a parent that ignores it leaves it to the programs it starts, or not.
  bool closedPipe = false;
  bool ignoreBrokenPipe = false;
  std::vector<int> closed;  // standard descriptors (0, 1, 2) the program starts without
};

// The exit status of a program that could not give up root.
constexpr int CANNOT_DROP_PRIVILEGES = 111;

// A program started with its arguments; nothing of the program's
// environment but `options.env` differs from the test's.
struct Started {
  pid_t pid;
  fs::path out, err;
};

Started start(const Scratch& scratch, const std::string& name, const std::vector<std::string>& args,
              const Options& options = {}) {
  const fs::path out = scratch.dir() / ("stdout" + options.tag), err = scratch.dir() / ("stderr" + options.tag),
                 in = scratch.write("stdin" + options.tag, options.input);
  const std::string path = program(name).string();
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    // Whatever a program writes beside it lands in the scratch directory.
    if (chdir(scratch.dir().c_str()) != 0) _exit(126);
    for (const auto& [key, value] : options.env) {
      if (value.empty()) unsetenv(key.c_str());
      else setenv(key.c_str(), value.c_str(), 1);
    }
    if (options.fileSizeLimit != RLIM_INFINITY) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int i = open(in.c_str(), O_RDONLY), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int o = -1;
    if (options.closedPipe) {
      int ends[2];
      if (pipe(ends) != 0) _exit(125);
      close(ends[0]);
      o = ends[1];
      std::signal(SIGPIPE, options.ignoreBrokenPipe ? SIG_IGN : SIG_DFL);
    } else {
      o = options.output.empty() ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                 : open(options.output.c_str(), O_WRONLY);
    }
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    for (const int fd : options.closed) close(fd);
    std::string why;
    if (options.unprivileged && !kiv::test::dropPrivileges(why)) {
      std::cerr << why << "\n";
      _exit(CANNOT_DROP_PRIVILEGES);
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  return {pid, out, err};
}

// Waits for a started program, at most three minutes.
Outcome finish(const Started& started) {
  Outcome r;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (waitpid(started.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(started.pid, SIGKILL);
      waitpid(started.pid, &status, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!r.timedOut && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = readAll(started.out);
  r.err = readAll(started.err);
  return r;
}

Outcome run(const Scratch& scratch, const std::string& name, const std::vector<std::string>& args,
            const Options& options = {}) {
  return finish(start(scratch, name, args, options));
}

std::string describe(const std::string& name, const std::vector<std::string>& args) {
  std::string text = name;
  for (const std::string& a : args) text += " " + a;
  return text;
}

// A refusal: a non-zero status, the expected words on standard error, no
// signal, no time-out and no sanitizer report.
void expectRefused(const Outcome& r, const std::string& what, const std::string& message, int status = 1) {
  EXPECT_FALSE(r.timedOut) << what;
  EXPECT_EQ(r.signal, 0) << what << "\n" << r.err;
  EXPECT_EQ(r.status, status) << what << "\n" << r.err;
  EXPECT_NE(r.err.find(message), std::string::npos) << what << "\nexpected: " << message << "\nstderr:\n" << r.err;
  for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer", "terminate called"})
    EXPECT_EQ(r.err.find(report), std::string::npos) << what << "\n" << r.err;
}

bool built(const std::string& name) { return fs::exists(program(name)); }

// The Google Benchmark programs (*_bench) that the build makes, as it lists
// them; the programs' test is built after them.
std::vector<std::string> benchmarkPrograms() {
  const std::string list = KIV_BENCHMARK_PROGRAMS;
  return list.empty() ? std::vector<std::string>() : kiv::tools::splitList(list);
}

// ------------------------------------------------------------ positions
struct BadPosition {
  const char* text;
  const char* reason;
  // What the checkmate program says, which takes the attacker without a
  // king; null when the same, empty when it accepts the position.
  const char* checkmateReason = nullptr;
};

// The kings step back and forth for `plies` moves.
std::string kingWalk(int plies) {
  std::string text = "sfen 4k4/9/9/9/9/9/9/9/4K4 b - 1 moves";
  const char* cycle[] = {" 5i5h", " 5a5b", " 5h5i", " 5b5a"};
  for (int i = 0; i < plies; ++i) text += cycle[i % 4];
  return text;
}
const std::string MOVES_600 = kingWalk(600), MOVES_601 = kingWalk(601);

const BadPosition BAD_POSITIONS[] = {
    {"sfen 4k4/4R4/9/9/9/9/9/9/4K4 b - 1", "the side not to move (white) is in check"},
    {"sfen 4k4/9/9/9/9/9/9/4r4/4K4 w - 1", "the side not to move (black) is in check"},
    {"sfen P3k4/9/9/9/9/9/9/9/4K4 b - 1", "a black pawn on file 9, rank 1 can never move"},
    {"sfen L3k4/9/9/9/9/9/9/9/4K4 b - 1", "a black lance on file 9, rank 1 can never move"},
    {"sfen N3k4/9/9/9/9/9/9/9/4K4 b - 1", "a black knight on file 9, rank 1 can never move"},
    {"sfen 4k4/N8/9/9/9/9/9/9/4K4 b - 1", "a black knight on file 9, rank 2 can never move"},
    {"sfen 4k4/9/9/9/4r4/9/9/4G4/4K4 b - 1 moves 5h4h", "illegal move 5h4h: it leaves the mover's king in check"},
    {"sfen 4k4/9/9/9/4r4/9/9/9/4K4 b - 1 moves 5i5h", "illegal move 5i5h: it leaves the mover's king in check"},
    {"sfen 3rkr3/3p1p3/4G4/9/9/9/9/9/4K4 b P 1 moves P*5b", "illegal move P*5b: a pawn drop may not checkmate"},
    {"sfen 4k4/9/9/9/9/9/9/9/9 b G 1", "the black king is not on the board", ""},
    {"sfen 4k4/9/9/9/9/9/9/9/9 w G 1", "the black king is not on the board"},
    {"sfen 9/9/9/9/9/9/9/9/4K4 b G 1", "the white king is not on the board"},
    {"sfen 4k4/9/9/9/9/9/9/9/4K4 b - 1 moves 5z5a", "not a USI position (at \"5z5a\")"},
    {"sfen 4k4/9/9/9/P8/P8/9/9/4K4 b - 1", "two unpromoted pawns of one side on a file"},
    {"sfen 4k4/9/9/9/9/9/9/9/4K4 b 19p 1", "not a USI position (at \"19p\")"},
    {"position startpos", "not a USI position (at \"position\")"},
    {"sfen", "not a USI position (at \"sfen\")"},
    {MOVES_601.c_str(), "the move list is longer than the 600 moves a position keeps"},
};

// Each program with a file of positions, and what it is called with.
struct PositionProgram {
  const char* name;
  std::function<std::vector<std::string>(const std::string& file)> args;
  // Takes checkmate problems, whose attacker may have no king (qsearch
  // leaves them out).
  bool problems = false;
};

const PositionProgram POSITION_PROGRAMS[] = {
    {"search", [](const std::string& f) { return std::vector<std::string>{"--threads", "1", "--limit", "400", f}; }},
    {"qsearch", [](const std::string& f) { return std::vector<std::string>{f, "2"}; }, true},
    {"mate", [](const std::string& f) { return std::vector<std::string>{"dfpn", "1000", f}; }, true},
    {"dominance_cost", [](const std::string& f) { return std::vector<std::string>{"--nodes", "100", f}; }, true},
    {"match", [](const std::string& f) {
       return std::vector<std::string>{"--first", "random", "--second", "random", "--games", "1", "--positions", f};
     }},
    {"answer_lines", [](const std::string& f) {
       return std::vector<std::string>{"--players", "progress", "--count", "1", "--ms", "1", f};
     }},
};

void PrintTo(const PositionProgram& p, std::ostream* os) { *os << p.name; }

class PositionPrograms : public testing::TestWithParam<PositionProgram> {};

TEST_P(PositionPrograms, RefuseEveryBadPositionNamingTheLine) {
  const PositionProgram& p = GetParam();
  if (!built(p.name)) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  for (const BadPosition& bad : BAD_POSITIONS) {
    // A good line first: the bad one is line 3.
    const std::string file =
        scratch.write("positions.usi", "# a comment\nsfen 4k4/9/9/9/9/9/9/9/4K4 b G 1\n" + std::string(bad.text) + "\n")
            .string();
    const std::string reason = p.problems && bad.checkmateReason ? bad.checkmateReason : bad.reason;
    if (reason.empty()) continue;
    expectRefused(run(scratch, p.name, p.args(file)), describe(p.name, p.args(file)), file + ":3: " + reason);
  }
}

// What is no file, and a file that is no text: a pipe without a writer and
// a device that never ends are refused at once, not waited on or read.
TEST_P(PositionPrograms, RefuseAFileThatCannotBeRead) {
  const PositionProgram& p = GetParam();
  if (!built(p.name)) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string missing = (scratch.dir() / "missing.usi").string(), directory = scratch.dir().string();
  const std::string pipe = (scratch.dir() / "pipe.usi").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string good = "sfen 4k4/9/9/9/9/9/9/9/4K4 b G 1\n";
  const std::string nul = scratch.write("nul.usi", good + "\r\n" + good + std::string("sfen\0", 5) + "\n").string();
  std::string utf16 = "\xff\xfe";
  for (const char c : good) utf16 += std::string{c, '\0'};
  const std::string wide = scratch.write("utf16.usi", utf16).string();
  const std::string marked = scratch.write("bom.usi", "\xef\xbb\xbf" + good).string();
  const std::pair<std::string, std::string> cases[] = {
      {missing, "cannot read " + missing + ": No such file or directory"},
      {directory, directory + " is a directory"},
      {pipe, pipe + " is not a regular file"},
      {"/dev/zero", "/dev/zero is not a regular file"},
      {nul, nul + ": it is no text: a NUL byte at line 4"},
      {wide, wide + ": it is UTF-16 text"},
      {marked, marked + ": it is no plain text: a byte order mark at line 1"},
  };
  for (const auto& [file, message] : cases) expectRefused(run(scratch, p.name, p.args(file)), p.name, message);
}

// A file that holds more than a program could use is read only to a sane
// size.
TEST_P(PositionPrograms, StopReadingAtASaneSize) {
  const PositionProgram& p = GetParam();
  if (!built(p.name)) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string longLine = scratch.write("long.usi", "startpos\n" + std::string(1 << 20, ' ') + "\n").string();
  expectRefused(run(scratch, p.name, p.args(longLine)), p.name, longLine + ":2: a line longer than 65536 bytes");
  std::string comments;
  for (const std::string line(99, '#'); comments.size() <= (16u << 20);) comments += line + "\n";
  const std::string file = scratch.write("comments.usi", comments + "startpos\n").string();
  expectRefused(run(scratch, p.name, p.args(file)), p.name,
                file + ":167773: more than 16777216 bytes of positions");
}

INSTANTIATE_TEST_SUITE_P(Programs, PositionPrograms, testing::ValuesIn(POSITION_PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Perft, RefusesEveryBadPosition) {
  if (!built("perft")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  for (const BadPosition& bad : BAD_POSITIONS) {
    std::istringstream words(bad.text);
    std::vector<std::string> args{"1"};
    for (std::string w; words >> w;) args.push_back(w);
    expectRefused(run(scratch, "perft", args), bad.text, std::string("perft: the position: ") + bad.reason);
  }
}

TEST(Perft, ReadsAMoveListOfSixHundred) {
  if (!built("perft")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  std::istringstream words(MOVES_600);
  std::vector<std::string> args{"1"};
  for (std::string w; words >> w;) args.push_back(w);
  const Outcome r = run(scratch, "perft", args);
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Programs, APositionFileHoldsAtMostAHundredThousandPositions) {
  if (!built("mate")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  std::string lines;
  for (int i = 0; i < 100001; ++i) lines += "startpos\n";
  const std::string file = scratch.write("many.usi", lines).string();
  expectRefused(run(scratch, "mate", {"dfpn", "1", file}), "mate", file + ":100001: more than 100000 positions");
}

TEST(Programs, TheCheckmateProgramTakesProblemsWithoutTheAttackersKing) {
  if (!built("mate")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string file = scratch.write("problems.jsonl",
                                         "{\"sfen\": \"4k4/9/4P4/9/9/9/9/9/9 b G 1\", \"kind\": \"mate\"}\n"
                                         "sfen 3rkr3/3p1p3/4G4/9/9/9/9/9/9 b P 1\n"
                                         // The field may hold the whole position text.
                                         "{\"sfen\": \"sfen 4k4/9/4P4/9/9/9/9/9/9 b G 1\", \"kind\": \"mate\"}\n")
                               .string();
  const Outcome r = run(scratch, "mate", {"dfpn", "10000", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Checkmate G*5b", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("positions 3 solved 2"), std::string::npos) << r.out;
  // A field that is no position says why.
  const std::string bad = scratch.write("bad.jsonl", "{\"sfen\": \"startpos\"}\n").string();
  expectRefused(run(scratch, "mate", {"dfpn", "10000", bad}), "mate " + bad, bad + ":1: not a USI position");
}

// Each answer is printed by its own kind: a pawn-drop mate, a position
// without a check and a search that ends on a loop mark are three answers,
// and the totals count the loop apart from the two disproofs.
TEST(Programs, TheCheckmateProgramNamesEachAnswersKind) {
  if (!built("mate")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string file =
      scratch.write("problems.jsonl",
                    "{\"sfen\": \"4k4/9/4P4/9/9/9/9/9/9 b G 1\", \"kind\": \"mate\"}\n"
                    "sfen 3rkr3/3p1p3/4G4/9/9/9/9/9/9 b P 1\n"
                    "sfen 4k4/9/9/9/9/9/9/9/9 b - 1\n"
                    "{\"sfen\": \"1k7/9/p1+n6/1p7/1P7/9/9/9/9 b SN2r2b4g3s2n4l15p 1\", \"kind\": \"nomate\"}\n")
          .string();
  struct Case {
    const char* solver;
    std::vector<std::string> answers;
    const char* totals;
  };
  const Case cases[] = {
      {"dfpn",
       {"Checkmate G*5b", "PawnCheckmate -", "NoCheckmate -", "LoopDetection -"},
       "positions 4 solved 1 wrong 0 unknown 0 nomate 2 loop 1 "},
      // The dominance searcher ends on loop marks where df-pn disproves.
      {"dominance",
       {"Checkmate G*5b", "LoopDetection -", "NoCheckmate -", "LoopDetection -"},
       "positions 4 solved 1 wrong 0 unknown 0 nomate 1 loop 2 "},
  };
  for (const Case& c : cases) {
    const Outcome r = run(scratch, "mate", {c.solver, "10000", file});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> answers;
    for (std::string line; std::getline(lines, line);)
      answers.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    ASSERT_EQ(answers.size(), 5u) << r.out;
    answers.pop_back();
    EXPECT_EQ(answers, c.answers) << c.solver;
    EXPECT_NE(r.out.find(c.totals), std::string::npos) << r.out;
  }
  // A disproof of a problem filed as a mate is a wrong answer; a loop mark is none.
  const std::string filedAsMates =
      scratch.write("mates.jsonl",
                    "{\"sfen\": \"4k4/9/9/9/9/9/9/9/9 b - 1\", \"kind\": \"mate\"}\n"
                    "{\"sfen\": \"1k7/9/p1+n6/1p7/1P7/9/9/9/9 b SN2r2b4g3s2n4l15p 1\", \"kind\": \"mate\"}\n")
          .string();
  const Outcome r = run(scratch, "mate", {"dfpn", "10000", filedAsMates});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.out.find("positions 2 solved 0 wrong 1 unknown 0 nomate 0 loop 1 "), std::string::npos) << r.out;
}

// The same lines with other line ends: carriage returns alone, or every
// kind in turn (a line feed, a carriage return, both). The checkmate
// program reads every problem and answers as it does for the original.
TEST(Programs, PositionLinesEndAtLineFeedsCarriageReturnsOrBoth) {
  if (!built("mate")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  // The answer and the nodes of each position and the totals, without the times.
  const auto answers = [](const std::string& out) {
    std::istringstream lines(out);
    std::vector<std::string> kept;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
      if (w.size() >= 4 && w[0] != "positions") w.erase(w.begin() + 3);
      if (!w.empty() && w[0] == "positions") w.resize(std::min<size_t>(w.size(), 14));
      std::string joined;
      for (const std::string& x : w) joined += x + " ";
      kept.push_back(joined);
    }
    return kept;
  };
  for (const char* name : {"problems.jsonl", "positions.txt"}) {
    const std::string lineFeeds = (fs::path(KIV_TEST_DATA) / "checkmate" / name).string();
    const std::string original = readAll(lineFeeds);
    std::vector<std::string> lines;
    std::istringstream in(original);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 2u) << name;
    std::string cr, mixed;
    const char* ends[] = {"\n", "\r", "\r\n"};
    for (size_t i = 0; i < lines.size(); ++i) {
      cr += lines[i] + "\r";
      mixed += lines[i] + ends[i % 3];
    }
    const Outcome expected = run(scratch, "mate", {"dual", "200", lineFeeds});
    ASSERT_FALSE(expected.timedOut);
    ASSERT_NE(expected.out.find("positions " + std::to_string(lines.size()) + " "), std::string::npos) << expected.out;
    for (const auto& [kind, text] : {std::pair{"cr", cr}, std::pair{"mixed", mixed}}) {
      const std::string file = scratch.write(std::string(kind) + "-" + name, text).string();
      const Outcome r = run(scratch, "mate", {"dual", "200", file});
      EXPECT_EQ(r.status, expected.status) << file << "\n" << r.err;
      EXPECT_EQ(answers(r.out), answers(expected.out)) << file;
    }
  }
}

TEST(Programs, ReadPositionsFromStandardInputAndSkipBlankAndCommentLines) {
  if (!built("search")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  Options o;
  o.input = "\n# a comment\n  \nsfen\t4k4/9/9/9/9/9/9/9/4K4 b G 1\nstartpos moves 7g7f\n";
  const Outcome r = run(scratch, "search", {"--threads", "1", "--limit", "400"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("positions 2"), std::string::npos) << r.out;
  o.input = "# a comment\rsfen 4k4/9/9/9/9/9/9/9/4K4 b G 1\rstartpos moves 7g7f\r";
  const Outcome cr = run(scratch, "search", {"--threads", "1", "--limit", "400"}, o);
  EXPECT_EQ(cr.status, 0) << cr.err;
  EXPECT_NE(cr.out.find("positions 2"), std::string::npos) << cr.out;
  o.input = "startpos\nsfen 4k4/4R4/9/9/9/9/9/9/4K4 b - 1\n";
  expectRefused(run(scratch, "search", {"--threads", "1"}, o), "search < input",
                "search: standard input:2: the side not to move (white) is in check");
}

// Every BLACK move here lets WHITE drop its gold on 1h and mate: the
// AlphaBeta2 players resign, which short_searches counts apart from the
// legal answers and from the answers that are no move of the position; the
// loss each resignation claims is confirmed, and BLACK has no mate in one.
TEST(Programs, ShortSearchesCountResignationsApart) {
  if (!built("short_searches")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string lost = scratch.write("lost.usi", "sfen k8/9/9/9/9/9/PPP3ns1/9/4G3K b g 1\n").string();
  // Budgets no machine uses up: the searches end once they prove the loss.
  const Outcome r =
      run(scratch, "short_searches", {"--players", "progress", "--count", "5", "--ms", "60000,60000", lost});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("progress\tsearches 5\tbudgets 60000-60000 ms\tlegal 0\tresigned 5\tother 0\tunsearched 0\t"
                       "unvalued 0\tclaims 5\tunconfirmed 0\tnear-wins 0\tthreats 0\tnot the move's 0\tmate in one 0\t"
                       "missed 0\tdraws ahead 0\tdraws left behind 0\tfar below 0\tgiven away 0\tto the king 0\tlate 0\tfirst ms "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("not a legal move"), std::string::npos) << r.out;
}

// Three middle-game positions of real games (bench/data/middle_game.usi),
// searched by each player as a default run does. AlphaBeta3 prints no
// engine lines: it answers the best move of its last root search that
// ended, with that search's value, which no engine line can hold (each of
// its answers was counted as one no search valued, and the run ended with
// status 1). Its first root search ends before it ever reads its clock
// here, so even a budget of 0 ms holds on any machine: every answer is a
// legal move that a search valued and the run ends with status 0. The
// AlphaBeta2 players print engine lines, and whatever cuts their searches
// short, budgets of 0 ms among them, each answer is one of those lines.
TEST(Programs, ShortSearchesJudgeEachPlayerByWhatItPrints) {
  if (!built("short_searches")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string positions =
      scratch
          .write("middle.usi",
                 "startpos moves 2g2f 3c3d 2f2e 8c8d 2e2d 2c2d 2h2d 8d8e 6i7h 4a3b 2d2f P*2c 3i3h 3a4b 7g7f 4c4d "
                 "3g3f 4b4c 8h7g 7a6b 5i5h 6a5b 6g6f 7c7d 2i3g 6b7c 7i6h 7c6d 6h6g 5a4b 5g5f 1c1d 7g6h 4b3a 1g1f "
                 "7d7e 1f1e 1d1e P*2d 2c2d 1i1e 1a1e P*2e 2d2e 2f2e L*1a\n"
                 "startpos moves 2g2f 3c3d 2f2e 8c8d 2e2d 2c2d 2h2d 8d8e 6i7h 4a3b 2d2f P*2c 3i3h 3a4b 7g7f 4c4d "
                 "3g3f 4b4c 8h7g 7a6b 5i5h 6a5b 6g6f 7c7d 2i3g 6b7c 7i6h 7c6d 6h6g 5a4b 5g5f 1c1d 7g6h 4b3a 1g1f "
                 "7d7e 1f1e 1d1e P*2d 2c2d 1i1e 1a1e P*2e 2d2e 2f2e L*1a P*2d 2a3c 2e2f P*2e 3g2e 3c2e 2f2e N*3c "
                 "2e7e 6d7e 7f7e 8e8f 8g8f 3c4e P*1b 1a1b S*2c P*1a N*5e P*2f 5e4c 5b4c 6h4f P*7c 2c3b 3a3b S*2c "
                 "3b3c\n"
                 "startpos moves 8g8f 6a6b 2h1h 6c6d 6i6h 8b9b 4i3h 1a1b 6h6i 5c5d 2g2f 4a4b 3h2g 5a4a 2g3f 6b5b "
                 "8f8e 5d5e 5i4i 5b6c 8e8d 9c9d 6i7h 4b5c 1g1f 7a7b 1h3h 4a5b 2i1g 5e5f 6g6f 5f5g 7g7f 5b4a 8h7g "
                 "3a4b 8d8c+ 7b8c 1i1h 9b8b 7h6h P*8d\n")
          .string();
  // Each of the default players in a process of its own, all at once, with
  // one search thread.
  struct Run {
    std::string player, count, budgets;
  };
  const std::vector<Run> runs{{"progress", "3", "0,20"}, {"learned", "3", "0,20"}, {"AlphaBeta3", "4", "0,20"}};
  std::vector<Started> started;
  for (const Run& run : runs) {
    Options o;
    o.tag = run.player;
    started.push_back(start(scratch, "short_searches",
                            {"--players", run.player, "--count", run.count, "--ms", run.budgets, "--threads", "1",
                             positions},
                            o));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    const Outcome r = finish(started[i]);
    EXPECT_FALSE(r.timedOut) << run.player;
    EXPECT_EQ(r.signal, 0) << run.player << "\n" << r.err;
    const std::string head = run.player + "\tsearches " + run.count + "\tbudgets " + run.budgets.substr(0, 1) + "-" +
                             run.budgets.substr(2) + " ms\tlegal " + run.count + "\tresigned 0\tother 0\t";
    EXPECT_NE(r.out.find(head), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(head + "unsearched 0\tunvalued 0\t"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("no search valued"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("no node searched"), std::string::npos) << r.out;
  }
}

// BLACK under a mating attack, where a search cut short by its time once
// answered one root move with another's line: with one thread and with
// two, every answer's line plays and is a line the search printed, with
// its value.
TEST(Programs, AnswerLinesFindsEveryAnswerWithItsOwnLine) {
  if (!built("answer_lines")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string game = scratch.write("game.usi", std::string(kiv::test::LINE_MISMATCH_GAMES[0]) + "\n").string();
  const Outcome r = run(scratch, "answer_lines", {"--players", "learned", "--threads", "1,2", "--count", "4", game});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* threads : {"threads 1", "threads 2"})
    EXPECT_NE(r.out.find(std::string("learned\t") + threads + "\tsearches 4\tline does not play 0\tnot printed 0\t"),
              std::string::npos)
        << r.out;
}

// ------------------------------------------------------------ records
// The programs that read CSA records with --record, and how.
const PositionProgram RECORD_PROGRAMS[] = {
    {"search",
     [](const std::string& f) {
       return std::vector<std::string>{"--threads", "1", "--limit", "200", "--record", f, "--plies", "3"};
     }},
    {"short_searches",
     [](const std::string& f) {
       return std::vector<std::string>{"--players", "progress", "--count", "1", "--ms", "1,1", "--record", f};
     }},
};

class RecordPrograms : public testing::TestWithParam<PositionProgram> {};

// A record that cannot be read, or one with a position no game reaches: the
// message names the file (and the ply) and why, once, on one line; the
// reader's own diagnostics appear in verbose runs only.
TEST_P(RecordPrograms, NameTheRecordAndWhy) {
  const PositionProgram& p = GetParam();
  if (!built(p.name)) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string missing = (scratch.dir() / "missing.csa").string(), directory = scratch.dir().string();
  const std::string wrongSide = scratch.write("wrong-side.csa", "PI\n+\n+7776FU\n+3334FU\n").string();
  // Black's king steps along the rook's file and stays in check.
  const std::string inCheck = scratch.write("in-check.csa",
                                            "P1 *  *  *  * -OU\nP5 *  *  *  *  *  *  *  * -HI\nP9 *  *  *  * +OU\n+\n"
                                            "+5958OU\n-1555HI\n+5857OU\n-5554HI\n")
                                  .string();
  struct Case {
    std::string file, message;
  } cases[] = {
      {missing, "cannot read " + missing + ": No such file or directory"},
      {directory, directory + " is a directory"},
      {wrongSide, wrongSide + ": illegal move at line 4: +3334FU: the other side is to move"},
      {inCheck, inCheck + "@3: the side not to move (black) is in check"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = p.args(c.file);
    const Outcome r = run(scratch, p.name, args);
    expectRefused(r, describe(p.name, args), std::string(p.name) + ": " + c.message);
    EXPECT_EQ(r.err, std::string(p.name) + ": " + c.message + "\n") << describe(p.name, args);
  }
  std::vector<std::string> verbose = p.args(wrongSide);
  verbose.insert(verbose.begin(), "--verbose");
  const Outcome r = run(scratch, p.name, verbose);
  expectRefused(r, describe(p.name, verbose), std::string(p.name) + ": " + wrongSide + ": illegal move at line 4: +3334FU");
  EXPECT_NE(r.err.find("invalid player move"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, RecordPrograms, testing::ValuesIn(RECORD_PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

// A record is read as the viewer's File > Open reads it, with its words: a
// pipe without a writer and a device that never ends are refused at once,
// not waited on or read, and so are a file larger than any record and one
// that is no text.
TEST(Programs, RecordsAreReadAsTheViewerOpensThem) {
  std::vector<PositionProgram> programs(std::begin(RECORD_PROGRAMS), std::end(RECORD_PROGRAMS));
  programs.push_back({"move_times", [](const std::string& f) {
                        return std::vector<std::string>{"--players", "progress", "--ms", "1", "--record", f};
                      }});
  const Scratch scratch;
  const std::string pipe = (scratch.dir() / "pipe.csa").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string nul = scratch.write("nul.csa", std::string(1000, '\0')).string();
  const std::string huge = scratch.write("huge.csa", "PI\n+\n+7776FU\n").string();
  fs::resize_file(huge, 100u << 20);
  const std::string wide = scratch.write("utf16.csa", std::string("\xff\xfeP\0I\0\n\0", 8)).string();
  const std::pair<std::string, std::string> cases[] = {
      {pipe, pipe + " is not a regular file"},
      {"/dev/zero", "/dev/zero is not a regular file"},
      {"/dev/urandom", "/dev/urandom is not a regular file"},
      {nul, "cannot read " + nul + ": it is no text: a NUL byte at line 1"},
      {huge, "cannot read " + huge + ": it holds 104857600 bytes, more than 33554432 bytes"},
      {wide, "cannot read " + wide + ": it is UTF-16 text"},
  };
  for (const PositionProgram& p : programs) {
    if (!built(p.name)) continue;
    for (const auto& [file, message] : cases) {
      const Outcome r = run(scratch, p.name, p.args(file));
      expectRefused(r, describe(p.name, p.args(file)), std::string(p.name) + ": " + message);
      // A file that is no record, in the words of the viewer's reader.
      std::string bytes, reason;
      if (fs::is_regular_file(file)) {
        ASSERT_FALSE(kiv::record::readRecordFile(file, bytes, reason)) << file;
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err << "\nexpected: " << reason;
      }
    }
  }
}

// A file of positions, or a record, that gives no position is bad input
// like any other: refused with its name, never a run over nothing or a
// game from the even start.
TEST(Programs, RefuseAnInputWithoutAPosition) {
  const Scratch scratch;
  const std::string comment = scratch.write("none.usi", "# only a comment\n").string();
  const std::string blank = scratch.write("blank.usi", "\n \t\n").string();
  const std::string empty = scratch.write("empty.usi", "").string();
  const std::string good = scratch.write("one.usi", "startpos\n").string();
  // Positions are taken before each move: a record without moves has none.
  const std::string noMoves = scratch.write("no-moves.csa", "V2.2\nPI\n+\n").string();
  const fs::path out = scratch.dir() / "O";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string input;  // named in the message
    std::string standardInput = "";
  };
  const Case cases[] = {
      {"match", {"--games", "1", "--ms", "1", "--positions", comment, "--out", out.string()}, comment},
      {"match", {"--games", "1", "--ms", "1", "--positions", empty, "--out", out.string()}, empty},
      {"search", {"--threads", "1", "--limit", "400", blank}, blank},
      {"search", {"--threads", "1", "--limit", "400"}, "standard input", "# a comment\n\n"},
      {"qsearch", {comment, "2"}, comment},
      {"mate", {"dfpn", "1000", comment}, comment},
      {"mate", {"dfpn", "1000"}, "standard input", ""},
      {"dominance_cost", {"--nodes", "100", empty}, empty},
      {"short_searches", {"--players", "progress", "--count", "1", "--ms", "1,1", comment}, comment},
      {"short_searches", {"--players", "progress", "--count", "1", "--ms", "1,1", "--record", noMoves}, noMoves},
      {"search_allocations", {"--limit", "100", comment}, comment},
      {"search_allocations", {"--limit", "100", "--quiescence", blank, good}, blank},
      {"move_times", {"--players", "progress", "--ms", "1", "--record", noMoves}, noMoves},
  };
  for (const Case& c : cases) {
    if (!built(c.program)) continue;
    Options o;
    o.input = c.standardInput;
    const Outcome r = run(scratch, c.program, c.args, o);
    expectRefused(r, describe(c.program, c.args), std::string(c.program) + ": no position in " + c.input);
  }
  // No game was played.
  EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
}

// ------------------------------------------------------------ arguments
// A bad number, an empty or malformed argument: a usage error that names it.
TEST(Programs, RefuseBadArgumentsNamingThem) {
  const Scratch scratch;
  const std::string positions = scratch.write("one.usi", "startpos\n").string();
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {"search", {"--limit", "-5", positions}, "--limit: \"-5\" is not a whole number from 0 to 100000"},
      {"search", {"--limit", "1e3", positions}, "--limit: \"1e3\" is not a whole number"},
      {"search", {"--initial", "99999999999999999999", positions}, "--initial: \"99999999999999999999\" is not"},
      {"search", {"--step", "x", positions}, "--step: \"x\" is not"},
      {"search", {"--seconds", "inf", positions}, "--seconds: \"inf\" is not a number from 0.001 to 1e+06"},
      {"search", {"--seconds", "1e300", positions}, "--seconds: \"1e300\" is not a number"},
      {"search", {"--seconds", "nan", positions}, "--seconds: \"nan\" is not a number"},
      {"search", {"--seconds", "-1", positions}, "--seconds: \"-1\" is not a number"},
      {"search", {"--table", "-1", positions}, "--table: \"-1\" is not"},
      {"search", {"--threads", "0", positions}, "--threads: \"0\" is not a whole number from 1 to 16"},
      {"search", {"--threads", "1,,2", positions}, "--threads: \"\" is not"},
      {"search", {"--threads", "1,99", positions}, "--threads: \"99\" is not"},
      {"search", {"--limit"}, "--limit needs a value"},
      {"search", {"--eval", "other", positions}, "--eval: unknown evaluation other"},
      {"search", {"--bogus", positions}, "unknown option --bogus"},
      {"search", {"--record", positions}, "--record and --plies go together"},
      {"mate", {"dfpn", "abc", positions}, "NODES: \"abc\" is not a whole number"},
      {"mate", {"dfpn", "99999999999999999999999", positions}, "NODES: \"99999999999999999999999\" is not"},
      {"mate", {"dfpn", "-5", positions}, "NODES: \"-5\" is not"},
      {"mate", {"other", "100", positions}, "unknown solver other"},
      {"mate", {"dfpn"}, "needs SOLVER and NODES"},
      {"dominance_cost", {"--nodes", "100,0", positions}, "--nodes: \"0\" is not"},
      {"dominance_cost", {"--nodes"}, "--nodes needs a value"},
      {"dominance_cost", {"--bogus", positions}, "unknown option --bogus"},
      {"perft", {"0"}, "DEPTH: \"0\" is not a whole number from 1 to 32"},
      {"perft", {"two"}, "DEPTH: \"two\" is not"},
      {"qsearch", {positions, "deep"}, "DEPTH: \"deep\" is not"},
      {"qsearch", {positions, "8", "1e9"}, "MINIMUM_RECORD_LIMIT: \"1e9\" is not"},
      {"qsearch", {"--benchmark_format=bogus"}, "unknown option --benchmark_format=bogus"},
      {"match", {"--games", "x"}, "--games: \"x\" is not"},
      {"match", {"--ms", "0"}, "--ms: \"0\" is not"},
      {"match", {"--first", "nobody"}, "unknown player nobody"},
      {"answer_lines", {"--players", "AlphaBeta3", positions}, "--players: AlphaBeta3 prints no engine lines"},
      {"answer_lines", {"--count", "0", positions}, "--count: \"0\" is not a whole number from 1"},
      {"answer_lines", {"--threads", "1,17", positions}, "--threads: \"17\" is not"},
      {"answer_lines", {positions, positions}, "more than one FILE"},
      {"move_times", {}, "no --record given"},
      {"move_times", {"--ms", "1,x", "--record", positions}, "--ms: \"x\" is not a whole number"},
      {"move_times", {"--every", "0", "--record", positions}, "--every: \"0\" is not a whole number from 1"},
      {"move_times", {"--players", "random", "--record", positions}, "--players: \"random\" is not a search player"},
      {"kiv_data", {"eval", "random", "abc"}, "SEED: \"abc\" is not a whole number from 0 to 4294967295"},
      {"kiv_data", {"pair", "random", "99999999999"}, "SEED: \"99999999999\" is not"},
      {"kiv_data", {"pair", "random", "-1"}, "SEED: \"-1\" is not"},
      {"kiv_data", {"eval", "zero", ""}, "argument 3 is empty"},
      {"kiv_data", {"home", ""}, "argument 2 is empty"},
      {"kiv_data", {"rating", ""}, "argument 2 is empty"},
      {"kiv_data", {"eval", "bogus"}, "eval: unknown weights bogus (zero, material, random)"},
      {"kiv_data", {"eval", "material"}, "eval material needs SEED"},
      {"kiv_data", {"eval", "zero", "x.txt"}, "SEED: \"x.txt\" is not a whole number"},
      {"kiv_data", {"pair", "zero", "1", "a", "b"}, "pair: unexpected argument b"},
      {"kiv_data", {"bogus"}, "unknown subcommand bogus"},
      {"search", {""}, "argument 1 is empty"},
      {"search", {"--record", "", "--plies", "1"}, "argument 2 is empty (after --record)"},
      {"search", {"--seconds", "0x10", positions}, "--seconds: \"0x10\" is not a number from 0.001 to 1e+06"},
      {"search", {"--seconds", " 1", positions}, "--seconds: \" 1\" is not a number"},
      {"qsearch", {""}, "argument 1 is empty"},
      {"qsearch", {positions, ""}, "argument 2 is empty"},
      {"mate", {"dfpn", "100", ""}, "argument 3 is empty"},
      {"perft", {"1", "startpos", ""}, "argument 3 is empty"},
      {"match", {"--out", ""}, "argument 2 is empty (after --out)"},
      {"match", {"--positions", ""}, "argument 2 is empty (after --positions)"},
      {"short_searches", {"--players", ""}, "argument 2 is empty (after --players)"},
      {"short_searches", {"--players", "progress,"}, "--players: \"\" is not a search player"},
      {"short_searches", {"--record", ""}, "argument 2 is empty (after --record)"},
      {"short_searches", {"--tables", "0,,16"}, "--tables: \"\" is not a whole number from 0 to 999999999"},
      {"initial_position", {"extra"}, "unexpected argument extra"},
      {"initial_position", {"--help"}, "unexpected argument --help"},
      {"movegen_bench", {"--bogus"}, "unknown argument --bogus"},
      {"movegen_bench", {"--benchmark_repetitions=x"},
       "--benchmark_repetitions: \"x\" is not a whole number from 1 to 2147483647"},
      {"movegen_bench", {""}, "argument 1 is empty"},
      {"debug_dialogs_bench", {"--bogus"}, "unknown argument --bogus"},
      {"tree_expand_bench", {"--bogus"}, "unknown argument --bogus"},
      {"analysis_tree_bench", {"--bogus"}, "unknown argument --bogus"},
      {"long_texts", {"--bogus"}, "unknown case --bogus"},
      {"long_texts", {"--seconds", "0"}, "--seconds: \"0\" is not a whole number from 1"},
  };
  for (const Case& c : cases) {
    if (!built(c.program)) continue;
    const Outcome r = run(scratch, c.program, c.args);
    expectRefused(r, describe(c.program, c.args), std::string(c.program) + ": " + c.message, 2);
    EXPECT_NE(r.err.find("usage"), std::string::npos) << describe(c.program, c.args) << "\n" << r.err;
  }
  // Nothing was written in the place of an empty name.
  EXPECT_FALSE(fs::exists(scratch.dir() / "data"));
  EXPECT_EQ(leftovers(scratch.dir()), std::vector<std::string>());
  // Google Benchmark's own flags still work.
  if (built("movegen_bench")) {
    const Outcome r = run(scratch, "movegen_bench", {"--benchmark_list_tests"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
  }
}

// The measure of record texts takes its arguments and files as every other
// program: a command line that does not fit is a usage error; a LIST or a
// FILE to dump that is no file to read is named at once (a pipe is not
// waited on), before anything is printed.
TEST(Programs, RecordTextsRefusesBadArgumentsAndFilesNamingThem) {
  if (!built("record_texts")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string list = scratch.write("list.txt", "\xe4\xbd\x90\xe8\x97\xa4\n").string();  // 佐藤
  const std::string record = (fs::path(KIV_TEST_DATA) / "record" / "wcsc31.csa").string();
  const std::string missing = (scratch.dir() / "missing.txt").string(), folder = scratch.dir().string();
  const std::string pipe = (scratch.dir() / "pipe.txt").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string wide = scratch.write("utf16.txt", std::string("\xff\xfe\x50\x4e\x0a\0", 6)).string();
  const std::string unreadable = scratch.write("unreadable.txt", "x\n").string();
  fs::permissions(unreadable, fs::perms(0200));
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int status;
    bool unprivileged = false;  // a permission case
  };
  const Case cases[] = {
      {{}, "no LIST given", 2},
      {{""}, "argument 1 is empty", 2},
      {{list, ""}, "argument 2 is empty", 2},
      {{"--bogus"}, "unknown option --bogus", 2},
      {{list, "-x"}, "unknown option -x", 2},
      {{"-v"}, "no LIST given", 2},
      {{"--dump"}, "--dump needs FILE", 2},
      {{list, list}, "more than one LIST", 2},
      {{"--dump", "-v", record}, "-v goes with LIST, not with --dump", 2},
      {{folder}, folder + " is a directory", 1},
      {{pipe, "-v"}, pipe + " is not a regular file", 1},
      {{"/dev/zero"}, "/dev/zero is not a regular file", 1},
      {{missing}, "cannot read " + missing + ": No such file or directory", 1},
      {{unreadable}, "cannot read " + unreadable + ": Permission denied", 1, true},
      {{wide}, wide + ": it is UTF-16 text", 1},
      {{"--dump", folder}, folder + " is a directory", 1},
      {{"--dump", record, pipe}, pipe + " is not a regular file", 1},
      {{"--dump", record, missing}, "cannot read " + missing + ": No such file or directory", 1},
  };
  for (const Case& c : cases) {
    Options o;
    o.unprivileged = c.unprivileged;
    const Outcome r = run(scratch, "record_texts", c.args, o);
    const std::string what = describe("record_texts", c.args);
    if (r.status == CANNOT_DROP_PRIVILEGES) {
      std::cout << "skipped \"" << what << "\": it needs a user without privileges: " << r.err;
      continue;
    }
    expectRefused(r, what, "record_texts: " + c.message + "\n", c.status);
    EXPECT_EQ(r.err.find("usage: record_texts LIST") != std::string::npos, c.status == 2) << what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << what;
  }
  // What may be read is: a record refused for its bytes is a result of
  // the dump, as is a record read.
  const std::string nul = scratch.write("nul.csa", std::string("PI\0\n", 4)).string();
  const Outcome dumped = run(scratch, "record_texts", {"--dump", nul, record});
  EXPECT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("== " + nul + "\nrefused: it is no text: a NUL byte at line 1\n== " + record + "\n"),
            std::string::npos)
      << dumped.out;
  const Outcome counted = run(scratch, "record_texts", {"-v", list});
  EXPECT_EQ(counted.status, 0) << counted.err;
  EXPECT_NE(counted.out.find("SHIFT_JIS  CSA N+              1        0        0\n"), std::string::npos)
      << counted.out;
}

// A list that an editor saved with a byte order mark (once, or twice by a
// program that adds one to a text that has one) is the same list: its first
// text is read whole.
TEST(Programs, RecordTextsCountsAListWithAByteOrderMarkAsTheListWithout) {
  if (!built("record_texts")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string texts = "\xe4\xbd\x90\xe8\x97\xa4\n\xe9\x88\xb4\xe6\x9c\xa8\n";  // 佐藤, 鈴木
  const Outcome plain = run(scratch, "record_texts", {"-v", scratch.write("plain.txt", texts).string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("SHIFT_JIS  CSA N+              2        0        0\n"), std::string::npos) << plain.out;
  for (const std::string mark : {"\xef\xbb\xbf", "\xef\xbb\xbf\xef\xbb\xbf"}) {
    const Outcome marked = run(scratch, "record_texts", {"-v", scratch.write("marked.txt", mark + texts).string()});
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(marked.out, plain.out);
  }
}

// ------------------------------------------------------------ data homes
// A copy of the build's data home, damaged by `damage`.
fs::path damagedHome(const Scratch& scratch, const std::function<void(const fs::path& data)>& damage) {
  const fs::path home = scratch.dir() / "home";
  fs::remove_all(home);
  fs::copy(DATA_HOME, home, fs::copy_options::recursive);
  damage(home / "data");
  return home;
}

struct DamagedFile {
  const char* name;
  std::function<void(const fs::path& data)> damage;
  std::string file;   // the file the message names, under data/
  std::string reason;
  // Which programs read it: the progress or the learned evaluation, or the
  // move rating that every search reads.
  enum Reader { RATING, PROGRESS, LEARNED } reader;
  bool unprivileged = false;  // a permission case, run as a user without privileges
};

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

void replaceWord(const fs::path& p, size_t index, const std::string& word) {
  std::istringstream in(readAll(p));
  std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
  words.at(index) = word;
  std::string text;
  for (const std::string& w : words) text += w + "\n";
  writeText(p, text);
}

const DamagedFile DAMAGED_FILES[] = {
    {"missing rating file", [](const fs::path& d) { fs::remove(d / "rating/TakeBack.txt"); }, "rating/TakeBack.txt",
     "No such file or directory", DamagedFile::RATING},
    {"empty rating file", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", ""); }, "rating/TakeBack.txt",
     "only 0 of 2 numbers", DamagedFile::RATING},
    {"truncated rating file", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "1\n"); },
     "rating/TakeBack.txt", "only 1 of 2 numbers", DamagedFile::RATING},
    {"non-numeric rating file", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "1 one\n"); },
     "rating/TakeBack.txt", "TakeBack.txt:1: weight 2 is not a number: one", DamagedFile::RATING},
    {"a directory for a rating file",
     [](const fs::path& d) { fs::remove(d / "rating/TakeBack.txt"), fs::create_directory(d / "rating/TakeBack.txt"); },
     "rating/TakeBack.txt", "is a directory", DamagedFile::RATING},
    {"looping rating file",
     [](const fs::path& d) {
       fs::remove(d / "rating/TakeBack.txt");
       fs::create_symlink(d / "rating/TakeBack.txt", d / "rating/TakeBack.txt");
     },
     "rating/TakeBack.txt", "Too many levels of symbolic links", DamagedFile::RATING},
    {"NaN weight", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "1\nnan\n"); }, "rating/TakeBack.txt",
     "TakeBack.txt:2: weight 2 is not a positive finite number: nan", DamagedFile::RATING},
    {"infinite weight", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "inf 1\n"); },
     "rating/TakeBack.txt", "TakeBack.txt:1: weight 1 is not a positive finite number: inf", DamagedFile::RATING},
    {"overflowing weight", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "1e400 1\n"); },
     "rating/TakeBack.txt", "TakeBack.txt:1: weight 1 is out of range: 1e400", DamagedFile::RATING},
    {"zero weight", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "0 1\n"); }, "rating/TakeBack.txt",
     "TakeBack.txt:1: weight 1 is not a positive finite number: 0", DamagedFile::RATING},
    {"negative weight", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "\n\n1 -2\n"); },
     "rating/TakeBack.txt", "TakeBack.txt:3: weight 2 is not a positive finite number: -2", DamagedFile::RATING},
    {"missing statistics", [](const fs::path& d) { fs::remove(d / "rating/statistics.txt"); },
     "rating/statistics.txt", "No such file or directory", DamagedFile::RATING},
    // replaceWord writes one word a line: word 7 is on line 8.
    {"damaged statistics", [](const fs::path& d) { replaceWord(d / "rating/statistics.txt", 7, "1e300"); },
     "rating/statistics.txt", "statistics.txt:8: record 2 (PositionY): 1e300 is out of range", DamagedFile::RATING},
    {"a bad first statistics record",
     [](const fs::path& d) {
       const std::string text = readAll(d / "rating/statistics.txt");
       writeText(d / "rating/statistics.txt", "Capture zero" + text.substr(text.find(' ', 8)));
     },
     "rating/statistics.txt", "statistics.txt:1: record 1 (Capture): zero is not a number", DamagedFile::RATING},
    {"statistics without their first record",
     [](const fs::path& d) {
       const std::string text = readAll(d / "rating/statistics.txt");
       writeText(d / "rating/statistics.txt", text.substr(text.find('\n') + 1));
     },
     "rating/statistics.txt", "statistics missing for Capture", DamagedFile::RATING},
    {"statistics after a byte order mark",
     [](const fs::path& d) {
       writeText(d / "rating/statistics.txt", "\xef\xbb\xbf" + readAll(d / "rating/statistics.txt"));
     },
     "rating/statistics.txt", "statistics.txt: it is no plain text: a byte order mark at line 1", DamagedFile::RATING},
    {"missing rating directory", [](const fs::path& d) { fs::remove_all(d / "rating"); }, "rating/Capture.txt",
     "No such file or directory", DamagedFile::RATING},
    {"missing data directory", [](const fs::path& d) { fs::remove_all(d); }, "rating/Capture.txt",
     "No such file or directory", DamagedFile::RATING},
    {"missing piece-pair table", [](const fs::path& d) { fs::remove(d / "sibling-attack.pair"); },
     "sibling-attack.pair", "No such file or directory", DamagedFile::PROGRESS},
    {"empty piece-pair table", [](const fs::path& d) { writeText(d / "sibling-attack.pair", ""); },
     "sibling-attack.pair", "holds 0 bytes, not 6885376", DamagedFile::PROGRESS},
    {"truncated piece-pair table", [](const fs::path& d) { fs::resize_file(d / "sibling-attack.pair", 1000); },
     "sibling-attack.pair", "holds 1000 bytes, not 6885376", DamagedFile::PROGRESS},
    {"a directory for the piece-pair table",
     [](const fs::path& d) { fs::remove(d / "sibling-attack.pair"), fs::create_directory(d / "sibling-attack.pair"); },
     "sibling-attack.pair", "is a directory", DamagedFile::PROGRESS},
    {"missing progress weights", [](const fs::path& d) { fs::remove(d / "test-progress.txt"); }, "test-progress.txt",
     "No such file or directory", DamagedFile::LEARNED},
    {"short progress weights", [](const fs::path& d) { writeText(d / "test-progress.txt", "1 2 3\n"); },
     "test-progress.txt", "only 3 of 26275 numbers", DamagedFile::LEARNED},
    {"overflowing progress weights",
     [](const fs::path& d) {
       replaceWord(d / "test-progress.txt", 0, "2147483647");
       replaceWord(d / "test-progress.txt", 250, "2147483647");
     },
     "test-progress.txt", "number 1 is outside -262144 to 262144: 2147483647", DamagedFile::LEARNED},
    {"progress weights of a gigabyte",
     [](const fs::path& d) { fs::resize_file(d / "test-progress.txt", 1u << 30); }, "test-progress.txt",
     "test-progress.txt holds 1073741824 bytes, more than the", DamagedFile::LEARNED},
    {"progress weights in UTF-16",
     [](const fs::path& d) {
       std::string wide = "\xff\xfe";
       for (const char c : readAll(d / "test-progress.txt")) wide += std::string{c, '\0'};
       writeText(d / "test-progress.txt", wide);
     },
     "test-progress.txt", "test-progress.txt: it is UTF-16 text", DamagedFile::LEARNED},
    {"missing learned weights", [](const fs::path& d) { fs::remove(d / "test-eval.txt"); }, "test-eval.txt",
     "No such file or directory", DamagedFile::LEARNED},
    {"a pipe for the learned weights",
     [](const fs::path& d) { fs::remove(d / "test-eval.txt"), mkfifo((d / "test-eval.txt").c_str(), 0644); },
     "test-eval.txt", "test-eval.txt is not a regular file", DamagedFile::LEARNED},
    {"a directory for the learned weights",
     [](const fs::path& d) { fs::remove(d / "test-eval.txt"), fs::create_directory(d / "test-eval.txt"); },
     "test-eval.txt", "test-eval.txt is a directory", DamagedFile::LEARNED},
    {"unreadable learned weights", [](const fs::path& d) { fs::permissions(d / "test-eval.txt", fs::perms(0200)); },
     "test-eval.txt", "test-eval.txt: Permission denied", DamagedFile::LEARNED, true},
};

// The programs that read a data home, with what they read.
struct DataProgram {
  const char* label;
  const char* name;
  std::vector<std::string> args;
  bool progress, learned;
};

void PrintTo(const DataProgram& p, std::ostream* os) { *os << p.label; }

class DataPrograms : public testing::TestWithParam<DataProgram> {};

TEST_P(DataPrograms, RefuseADamagedDataHomeNamingTheFile) {
  const DataProgram& p = GetParam();
  if (!built(p.name)) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string positions = scratch.write("one.usi", "startpos moves 7g7f\n").string();
  std::vector<std::string> args = p.args;
  for (std::string& a : args) {
    if (a == "FILE") a = positions;
    if (a == "OUT") a = (scratch.dir() / "out").string();
  }
  int tried = 0;
  for (const DamagedFile& f : DAMAGED_FILES) {
    const bool reads = f.reader == DamagedFile::RATING ? std::string(p.name) != "qsearch"
                       : f.reader == DamagedFile::PROGRESS ? p.progress
                                                           : p.learned;
    if (!reads) continue;
    ++tried;
    const fs::path home = damagedHome(scratch, f.damage);
    Options o;
    o.env = {{"KAVREL_HOME", home.string()}, {"KIV_HOME", ""}};
    o.unprivileged = f.unprivileged;
    const Outcome r = run(scratch, p.name, args, o);
    if (r.status == CANNOT_DROP_PRIVILEGES) {
      std::cout << "skipped \"" << f.name << "\": it needs a user without privileges: " << r.err;
      continue;
    }
    expectRefused(r, describe(p.name, args) + " (" + f.name + ")", (home / "data" / f.file).string());
    expectRefused(r, describe(p.name, args) + " (" + f.name + ")", f.reason);
  }
  EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DataPrograms,
    testing::Values(DataProgram{"search", "search", {"--threads", "1", "--limit", "400", "FILE"}, true, false},
                    DataProgram{"searchLearned", "search",
                                {"--eval", "learned", "--threads", "1", "--limit", "400", "FILE"}, false, true},
                    DataProgram{"qsearch", "qsearch", {"FILE", "2"}, true, true},
                    DataProgram{"match", "match", {"--games", "1", "--ms", "50", "--plies", "2", "--out", "OUT"}, true,
                                false}),
    [](const auto& info) { return std::string(info.param.label); });

// A piece-pair table longer than the format still loads, with a warning
// that names it; so does a data home named by KIV_HOME alone.
TEST(Programs, ALongPiecePairTableLoadsWithAWarning) {
  if (!built("qsearch")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const fs::path home =
      damagedHome(scratch, [](const fs::path& d) { fs::resize_file(d / "sibling-attack.pair", 2 * 6885376); });
  const std::string positions = scratch.write("one.usi", "startpos\n").string();
  Options o;
  o.env = {{"KAVREL_HOME", ""}, {"KIV_HOME", home.string()}};
  const Outcome r = run(scratch, "qsearch", {positions, "1"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: " + (home / "data/sibling-attack.pair").string() + " holds 13770752 bytes"),
            std::string::npos)
      << r.err;
}

// ------------------------------------------------------------ output
// Each program's cheapest run that writes on standard output, over a
// scratch folder of its inputs. The data generator writes files alone (its
// failed writes are tried above and below).
struct OutputCase {
  std::string program;
  std::vector<std::string> args;
};

std::vector<OutputCase> outputCases(const Scratch& scratch) {
  const std::string mate = scratch.write("mate.usi", "sfen 4k4/9/4P4/9/9/9/9/9/9 b G 1\n").string();
  const std::string game = scratch.write("game.usi", "startpos moves 7g7f 3c3d\n").string();
  const std::string list = scratch.write("list.txt", "\xe4\xbd\x90\xe8\x97\xa4\n").string();  // 佐藤
  const std::string record = (fs::path(KIV_TEST_DATA) / "record" / "wcsc31.csa").string();
  const std::string games = (scratch.dir() / "games").string();
  std::vector<OutputCase> cases = {
      {"perft", {"1"}},
      {"initial_position", {}},
      {"mate", {"dfpn", "1000", mate}},
      {"search", {"--threads", "1", "--limit", "100", game}},
      {"qsearch", {game, "1"}},
      {"search_allocations", {"--limit", "100", "--quiescence", game, game}},
      {"dominance_cost", {"--nodes", "100", mate}},
      {"match", {"--first", "random", "--second", "random", "--games", "1", "--ms", "1", "--out", games}},
      {"short_searches", {"--players", "progress", "--count", "1", "--ms", "1,1", "--threads", "1", game}},
      {"answer_lines", {"--players", "progress", "--count", "1", "--ms", "1", "--threads", "1", game}},
      {"move_times", {"--players", "progress", "--ms", "1", "--every", "100", "--record", record}},
      {"record_texts", {list}},
      {"record_texts", {"--dump", record}},
      {"long_texts", {"comment_64KB_run"}},
  };
  // The Google Benchmark programs list their benchmarks.
  for (const std::string& name : benchmarkPrograms()) cases.push_back({name, {"--benchmark_list_tests"}});
  return cases;
}

// What cannot be written on standard output is a failure that says so,
// never a success: on a full device every program ends with status 1 and
// names standard output and why; the same run on a file ends with 0.
TEST(Programs, OutputThatCannotBeWrittenIsAFailure) {
  if (!built("perft")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  // Every Google Benchmark program of the build is tried.
  EXPECT_FALSE(benchmarkPrograms().empty());
  for (const std::string& name : benchmarkPrograms()) EXPECT_TRUE(built(name)) << name;
  for (const OutputCase& c : outputCases(scratch)) {
    if (!built(c.program)) continue;
    const std::string what = describe(c.program, c.args);
    const Outcome good = run(scratch, c.program, c.args);
    EXPECT_EQ(good.status, 0) << what << "\n" << good.err;
    EXPECT_FALSE(good.out.empty()) << what;
    Options full;
    full.output = "/dev/full";
    expectRefused(run(scratch, c.program, c.args, full), what + " > /dev/full",
                  c.program + ": cannot write standard output: No space left on device\n");
  }
}

// A Google Benchmark program's own flags: its help ends the program inside
// the library, and its report file (--benchmark_out) is an output too.
TEST(Programs, ABenchmarksHelpAndReportFileAreOutputs) {
  if (!built("movegen_bench")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  Options full;
  full.output = "/dev/full";
  expectRefused(run(scratch, "movegen_bench", {"--help"}, full), "movegen_bench --help > /dev/full",
                "movegen_bench: cannot write standard output: No space left on device\n");
  const Outcome help = run(scratch, "movegen_bench", {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("benchmark"), std::string::npos) << help.out;
  // One benchmark, once.
  const std::vector<std::string> one{"--benchmark_filter=^pseudoLegalMoves$", "--benchmark_min_time=0.001"};
  for (const char* format : {"json", "console", "csv"}) {
    std::vector<std::string> args = one;
    args.push_back(std::string("--benchmark_out_format=") + format);
    const fs::path report = scratch.dir() / (std::string("report.") + format);
    args.push_back("--benchmark_out=" + report.string());
    const Outcome r = run(scratch, "movegen_bench", args);
    EXPECT_EQ(r.status, 0) << describe("movegen_bench", args) << "\n" << r.err;
    EXPECT_NE(readAll(report).find("pseudoLegalMoves"), std::string::npos) << format << "\n" << r.out;
    args.back() = "--benchmark_out=/dev/full";
    expectRefused(run(scratch, "movegen_bench", args), describe("movegen_bench", args),
                  "movegen_bench: cannot write /dev/full: No space left on device\n");
  }
  // A report that cannot be opened is named, with why, before anything runs.
  const std::pair<std::string, std::string> unopened[] = {
      {"/nonexistent/r.json", "No such file or directory"},
      {scratch.dir().string(), "Is a directory"},
  };
  for (const auto& [report, why] : unopened) {
    std::vector<std::string> args = one;
    args.push_back("--benchmark_out=" + report);
    const Outcome r = run(scratch, "movegen_bench", args);
    const std::string message = "movegen_bench: cannot write " + report + ": " + why + "\n";
    expectRefused(r, describe("movegen_bench", args), message);
    EXPECT_EQ(r.err, message);
    EXPECT_EQ(r.out, "") << describe("movegen_bench", args);
  }
}

// Google Benchmark's flags with a value that it cannot take (it would
// answer with its help and status 0, or run nothing) are usage errors, as
// in every other program; so is such a value of a flag's environment
// variable. The last of a flag given twice counts, as in the library.
TEST(Programs, ABenchmarksBadFlagIsAUsageError) {
  if (!built("movegen_bench")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string report = (scratch.dir() / "report.json").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::map<std::string, std::string> env = {};
  };
  const Case cases[] = {
      {{"--benchmark_format=bogus"}, "--benchmark_format: unknown format bogus (console, json, csv)"},
      {{"--benchmark_format=json", "--benchmark_format=JSON"}, "--benchmark_format: unknown format JSON"},
      {{"--benchmark_out_format=bogus", "--benchmark_out=" + report},
       "--benchmark_out_format: unknown format bogus (json, console, csv)"},
      {{"--benchmark_filter=("}, "--benchmark_filter: \"(\" is no regular expression: "},
      // The library takes a leading '-' for "all but", before the pattern.
      {{"--benchmark_filter=-*"}, "--benchmark_filter: \"-*\" is no regular expression: "},
      {{"--benchmark_time_unit=bogus"}, "--benchmark_time_unit: unknown unit bogus (ns, us, ms, s)"},
      {{"--benchmark_color="}, "--benchmark_color needs a value (auto, true, false)"},
      {{"--benchmark_repetitions=0"}, "--benchmark_repetitions: \"0\" is not a whole number from 1 to 2147483647"},
      {{"--benchmark_repetitions=-1"}, "--benchmark_repetitions: \"-1\" is not a whole number from 1"},
      {{}, "BENCHMARK_FORMAT: unknown format bogus (console, json, csv)", {{"BENCHMARK_FORMAT", "bogus"}}},
      {{"--benchmark_list_tests"}, "BENCHMARK_FILTER: \"[\" is no regular expression: ", {{"BENCHMARK_FILTER", "["}}},
  };
  for (const Case& c : cases) {
    Options o;
    o.env = c.env;
    const Outcome r = run(scratch, "movegen_bench", c.args, o);
    const std::string what = describe("movegen_bench", c.args);
    expectRefused(r, what, "movegen_bench: " + c.message, 2);
    EXPECT_NE(r.err.find("\nusage: movegen_bench"), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << what;
  }
  EXPECT_FALSE(fs::exists(report));
  // Every Google Benchmark program checks them.
  for (const std::string& name : benchmarkPrograms())
    expectRefused(run(scratch, name, {"--benchmark_format=bogus"}), name,
                  name + ": --benchmark_format: unknown format bogus (console, json, csv)\nusage: " + name, 2);
  // A pattern that matches no benchmark runs none; the last format counts.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--benchmark_filter=^nothing$"},
        std::vector<std::string>{"--benchmark_format=bogus", "--benchmark_format=json", "--benchmark_list_tests"}}) {
    const Outcome r = run(scratch, "movegen_bench", args);
    EXPECT_EQ(r.status, 0) << describe("movegen_bench", args) << "\n" << r.err;
  }
}

// A benchmark started with a standard stream closed: its report
// (--benchmark_out) takes a descriptor of its own and holds the report
// alone, JSON as a parser reads it, and what is written on the closed
// stream is lost: the console table (standard output, named on standard
// error) or the lines of context (standard error, where nothing can be
// named): status 1. Standard input is not read.
TEST(Programs, ABenchmarksReportIsItsOwnWhenAStandardStreamIsClosed) {
  if (!built("movegen_bench")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  struct Case {
    int closed;
    int status;
    std::string message;  // on standard error
  };
  const Case cases[] = {
      {0, 0, "Running "},
      {1, 1, "movegen_bench: cannot write standard output: Bad file descriptor\n"},
      {2, 1, ""},
  };
  for (const Case& c : cases) {
    const fs::path report = scratch.dir() / ("report-" + std::to_string(c.closed) + ".json");
    const std::vector<std::string> args{"--benchmark_filter=^pseudoLegalMoves$", "--benchmark_min_time=0.001",
                                        "--benchmark_out=" + report.string()};
    Options o;
    o.closed = {c.closed};
    const Outcome r = run(scratch, "movegen_bench", args, o);
    const std::string what = describe("movegen_bench", args) + " (descriptor " + std::to_string(c.closed) + " closed)";
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(r.out.find("pseudoLegalMoves") != std::string::npos, c.closed != 1) << what << "\n" << r.out;
    const std::string text = readAll(report);
    try {
      const nlohmann::json json = nlohmann::json::parse(text);
      EXPECT_TRUE(json.at("context").is_object()) << what;
      std::vector<std::string> names;
      for (const nlohmann::json& b : json.at("benchmarks")) names.push_back(b.at("name").get<std::string>());
      EXPECT_EQ(names, std::vector<std::string>{"pseudoLegalMoves"}) << what;
    } catch (const nlohmann::json::exception& e) {
      ADD_FAILURE() << what << ": the report is no JSON report: " << e.what() << "\n" << text;
    }
  }
}

// A program started with a standard stream closed: reading a closed input
// or writing a closed output fails as it does on any closed stream, and is
// named where it can be; a program that does not use the stream is not
// troubled by it, and a program that failed keeps its status.
TEST(Programs, AClosedStandardStreamStaysClosed) {
  if (!built("perft")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int closed;
    int status;
    std::string message;  // the whole of standard error
  };
  const Case cases[] = {
      {"search", {"--threads", "1", "--limit", "100"}, 0, 1, "search: cannot read standard input: Bad file descriptor\n"},
      {"mate", {"dfpn", "100"}, 0, 1, "mate: cannot read standard input: Bad file descriptor\n"},
      {"perft", {"1"}, 0, 0, ""},
      {"perft", {"1"}, 1, 1, "perft: cannot write standard output: Bad file descriptor\n"},
      {"perft", {"1"}, 2, 0, ""},
      {"perft", {"0"}, 2, 2, ""},
  };
  for (const Case& c : cases) {
    if (!built(c.program)) continue;
    Options o;
    o.closed = {c.closed};
    const Outcome r = run(scratch, c.program, c.args, o);
    const std::string what = describe(c.program, c.args) + " (descriptor " + std::to_string(c.closed) + " closed)";
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    EXPECT_EQ(r.err, c.message) << what;
    if (c.status == 0) {
      EXPECT_NE(r.out.find("total 30\n"), std::string::npos) << what << "\n" << r.out;
    }
  }
}

// A reader that is gone: a program ends by SIGPIPE, as programs that write
// on a pipe do, or, where SIGPIPE is ignored, with status 1 saying why.
TEST(Programs, OutputToAPipeWithoutAReader) {
  if (!built("perft")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  Options o;
  o.closedPipe = true;
  const Outcome killed = run(scratch, "perft", {"1"}, o);
  EXPECT_EQ(killed.signal, SIGPIPE) << killed.err;
  EXPECT_EQ(killed.err, "");
  o.ignoreBrokenPipe = true;
  expectRefused(run(scratch, "perft", {"1"}, o), "perft 1 | (closed)",
                "perft: cannot write standard output: Broken pipe\n");
}

// ------------------------------------------------------------ writing
// A write that cannot finish leaves the file that was there.
TEST(Programs, AFailedWriteOfTheDataGeneratorKeepsTheOldFile) {
  if (!built("kiv_data")) GTEST_SKIP();
  const Scratch scratch;
  const std::string table = (scratch.dir() / "good.pair").string();
  ASSERT_EQ(run(scratch, "kiv_data", {"pair", "random", "3", table}).status, 0);
  const std::string before = readAll(table);
  Options o;
  o.fileSizeLimit = 2048000;
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  const std::string weights = (scratch.dir() / "weights.txt").string();
  writeText(weights, "old");
  for (const Case& c : {Case{{"pair", "zero", "0", table}, table}, Case{{"eval", "random", "5", weights}, weights}}) {
    const std::string old = readAll(c.file);
    expectRefused(run(scratch, "kiv_data", c.args, o), describe("kiv_data", c.args),
                  "cannot write " + c.file + ": File too large");
    EXPECT_EQ(readAll(c.file), old) << c.file;
    for (const auto& e : fs::directory_iterator(scratch.dir()))
      EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
  }
  EXPECT_EQ(readAll(table), before);
}

// Every writer of the data generator: a link planted at a temporary name
// is not followed, and the files written are regular files of their own.
TEST(Programs, TheDataGeneratorWritesNothingButItsOwnFiles) {
  if (!built("kiv_data")) GTEST_SKIP();
  struct Case {
    std::vector<std::string> args;    // OUT stands for the output under the scratch folder
    std::vector<std::string> files;   // written, relative to OUT's folder
  } cases[] = {
      {{"progress", "OUT/p.txt"}, {"p.txt"}},
      {{"eval", "zero", "0", "OUT/e.txt"}, {"e.txt"}},
      {{"pair", "zero", "0", "OUT/s.pair"}, {"s.pair"}},
      {{"rating", "OUT/rating"}, {"rating/statistics.txt", "rating/TakeBack.txt"}},
      {{"home", "OUT/home"},
       {"home/data/test-eval.txt", "home/data/test-progress.txt", "home/data/sibling-attack.pair",
        "home/data/rating/statistics.txt", "home/data/rating/Capture.txt"}},
  };
  for (const Case& c : cases) {
    const Scratch scratch;
    const fs::path out = scratch.dir() / "out";
    writeText(scratch.dir() / "victim", "precious");
    for (const std::string& f : c.files) {
      fs::create_directories((out / f).parent_path());
      fs::create_symlink(scratch.dir() / "victim", out / (f + ".part"));
    }
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a.rfind("OUT", 0) == 0) a = out.string() + a.substr(3);
    const Outcome r = run(scratch, "kiv_data", args);
    EXPECT_EQ(r.status, 0) << describe("kiv_data", args) << "\n" << r.err;
    EXPECT_EQ(readAll(scratch.dir() / "victim"), "precious") << describe("kiv_data", args);
    for (const std::string& f : c.files) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / f))) << f;
      EXPECT_GT(fs::file_size(out / f), 0u) << f;
    }
    EXPECT_EQ(leftovers(out), std::vector<std::string>()) << describe("kiv_data", args);
  }
}

// What the generator's target may be: a file (its mode kept) or a link to
// one (written through); a folder, a pipe (as a device would be) or a link
// to nothing is refused and left as it was.
TEST(Programs, TheDataGeneratorRefusesTargetsThatAreNoFiles) {
  if (!built("kiv_data")) GTEST_SKIP();
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> make;  // makes dir/target
    const char* refusal;                            // null when written
    std::function<void(const fs::path& dir)> check;
  } cases[] = {
      {"a pipe", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "target").c_str(), 0644), 0); },
       "it is not a regular file", [](const fs::path& d) { EXPECT_TRUE(fs::is_fifo(d / "target")); }},
      {"a folder", [](const fs::path& d) { fs::create_directory(d / "target"); }, "it is a directory",
       [](const fs::path& d) { EXPECT_TRUE(fs::is_directory(d / "target")); }},
      {"a link to nothing", [](const fs::path& d) { fs::create_symlink(d / "nothing", d / "target"); },
       "it is a link to a missing file", [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "nothing")); }},
      {"a link to a file",
       [](const fs::path& d) {
         writeText(d / "file", "old");
         fs::create_symlink("file", d / "target");
       },
       nullptr,
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "target"));
         EXPECT_GT(fs::file_size(d / "file"), 1000u);
       }},
      {"a file of mode 0600",
       [](const fs::path& d) {
         writeText(d / "target", "old");
         fs::permissions(d / "target", fs::perms(0600));
       },
       nullptr, [](const fs::path& d) { EXPECT_EQ(fs::status(d / "target").permissions(), fs::perms(0600)); }},
  };
  for (const Case& c : cases) {
    const Scratch scratch;
    const fs::path dir = scratch.dir() / "out";
    fs::create_directory(dir);
    c.make(dir);
    const std::string target = (dir / "target").string();
    const Outcome r = run(scratch, "kiv_data", {"eval", "zero", "0", target});
    if (c.refusal)
      expectRefused(r, c.name, "kiv_data eval: cannot write " + target + ": " + c.refusal);
    else
      EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    c.check(dir);
    EXPECT_EQ(leftovers(dir), std::vector<std::string>()) << c.name;
  }
}

// Two generators writing one file at once: both succeed and the file is
// exactly one of the two.
TEST(Programs, TwoDataGeneratorsOfOneFileLeaveOneOfTheirFiles) {
  if (!built("kiv_data")) GTEST_SKIP();
  const Scratch scratch;
  const fs::path one = scratch.dir() / "one.txt", two = scratch.dir() / "two.txt", both = scratch.dir() / "both.txt";
  ASSERT_EQ(run(scratch, "kiv_data", {"eval", "random", "1", one.string()}).status, 0);
  ASSERT_EQ(run(scratch, "kiv_data", {"eval", "random", "2", two.string()}).status, 0);
  const std::string first = readAll(one), second = readAll(two);
  for (int attempt = 0; attempt < 4; ++attempt) {
    Options a, b;
    a.tag = "a";
    b.tag = "b";
    const Started p = start(scratch, "kiv_data", {"eval", "random", "1", both.string()}, a);
    const Started q = start(scratch, "kiv_data", {"eval", "random", "2", both.string()}, b);
    const Outcome rp = finish(p), rq = finish(q);
    EXPECT_EQ(rp.status, 0) << rp.err;
    EXPECT_EQ(rq.status, 0) << rq.err;
    const std::string bytes = readAll(both);
    EXPECT_TRUE(bytes == first || bytes == second) << "attempt " << attempt << ": " << bytes.size() << " bytes";
  }
  EXPECT_EQ(leftovers(scratch.dir()), std::vector<std::string>());
}

// A file the user may write in a folder the user may not: not replaced
// whole, nor overwritten in place, and the message names the folder.
TEST(Programs, TheDataGeneratorNamesAFolderItCannotWriteIn) {
  if (!built("kiv_data")) GTEST_SKIP();
  const Scratch scratch;
  const fs::path dir = scratch.dir() / "locked", file = dir / "p.txt";
  fs::create_directory(dir);
  writeText(file, "old");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(file.c_str(), kiv::test::unprivilegedUser(), kiv::test::unprivilegedGroup()), 0);
  } else {
    fs::permissions(dir, fs::perms(0555));
  }
  Options o;
  o.unprivileged = true;
  const Outcome r = run(scratch, "kiv_data", {"progress", file.string()}, o);
  fs::permissions(dir, fs::perms(0755));
  if (r.status == CANNOT_DROP_PRIVILEGES) GTEST_SKIP() << "needs a user without privileges: " << r.err;
  expectRefused(r, "kiv_data progress " + file.string(),
                "kiv_data progress: cannot write " + file.string() + ": cannot create a file in the folder " +
                    dir.string() + ": Permission denied");
  EXPECT_EQ(readAll(file), "old");
}

// The seed that the usage shows for every kind of weights: zero and
// material take one and do not use it, so a seed is never taken for a file
// name and a file after it is not refused.
TEST(Programs, TheDataGeneratorTakesASeedForEveryKindOfWeights) {
  if (!built("kiv_data")) GTEST_SKIP();
  const Scratch scratch;
  // Every number of zero weights is 0.
  const auto allZero = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0 \n") == std::string::npos;
  };
  {
    const Outcome r = run(scratch, "kiv_data", {"eval", "zero", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(scratch.dir() / "1"));
    EXPECT_TRUE(allZero(readAll(scratch.dir() / "test-eval.txt")));
  }
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const std::string& written)> check;
  } cases[] = {
      {{"eval", "zero", "7", "FILE"}, allZero},
      // The data home holds the material weights and the zero table.
      {{"eval", "material", "5", "FILE"},
       [](const std::string& w) { return w == readAll(DATA_HOME / "data/test-eval.txt"); }},
      {{"pair", "zero", "3", "FILE"},
       [](const std::string& w) { return w == readAll(DATA_HOME / "data/sibling-attack.pair"); }},
  };
  for (const Case& c : cases) {
    const fs::path file = scratch.dir() / "written";
    fs::remove(file);
    std::vector<std::string> args = c.args;
    args.back() = file.string();
    const Outcome r = run(scratch, "kiv_data", args);
    EXPECT_EQ(r.status, 0) << describe("kiv_data", args) << "\n" << r.err;
    EXPECT_TRUE(c.check(readAll(file))) << describe("kiv_data", args);
  }
}

// A folder to write in that is a link to nothing is named as such, and
// nothing is made at the link's far end.
TEST(Programs, AFolderThatIsALinkToNothingIsNamed) {
  struct Case {
    const char* program;
    std::vector<std::string> args;  // LINK stands for the link
    std::string prefix;             // of the message
    std::string folder;             // the folder that cannot be made, LINK and below
  } cases[] = {
      {"kiv_data", {"rating", "LINK"}, "kiv_data rating: ", "LINK"},
      {"kiv_data", {"home", "LINK"}, "kiv_data: ", "LINK/data"},
      {"match", {"--first", "random", "--games", "1", "--out", "LINK"}, "match: ", "LINK"},
  };
  for (const Case& c : cases) {
    if (!built(c.program)) continue;
    const Scratch scratch;
    const fs::path link = scratch.dir() / "l3", missing = scratch.dir() / "missing";
    fs::create_symlink(missing, link);
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a == "LINK") a = link.string();
    const std::string folder = link.string() + c.folder.substr(4);
    expectRefused(run(scratch, c.program, args), describe(c.program, args),
                  c.prefix + "cannot create the folder " + folder + ": " + link.string() +
                      " is a link to a missing folder " + missing.string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(missing))) << describe(c.program, args);
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

// A match whose folder for records cannot be written says so before it
// plays: a game played first would be lost. The game here would take an
// hour.
TEST(Programs, AMatchChecksItsFolderBeforeTheFirstGame) {
  if (!built("match")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const fs::path out = scratch.dir() / "locked";
  fs::create_directory(out);
  if (geteuid() != 0) fs::permissions(out, fs::perms(0555));
  Options o;
  o.unprivileged = true;
  const std::vector<std::string> args{"--first", "progress", "--second", "progress", "--games", "1",
                                      "--ms",    "3600000",  "--out",    out.string()};
  const Outcome r = run(scratch, "match", args, o);
  fs::permissions(out, fs::perms(0755));
  if (r.status == CANNOT_DROP_PRIVILEGES) GTEST_SKIP() << "needs a user without privileges: " << r.err;
  expectRefused(r, describe("match", args),
                "match: cannot create a file in the folder " + out.string() + ": Permission denied");
  EXPECT_TRUE(fs::is_empty(out));
}

// A match's records: a game cut short leaves the record that was there,
// and a record that cannot be written says why and leaves the old one.
TEST(Programs, AMatchWritesEachRecordWhole) {
  if (!built("match")) GTEST_SKIP() << "the benchmarks are not built";
  {
    // Game 1 starts checkmated and ends at once; game 2 goes on until the
    // program is killed.
    const Scratch scratch;
    const fs::path out = scratch.dir() / "out";
    fs::create_directory(out);
    writeText(out / "match-2.csa", "precious");
    const std::string positions =
        scratch.write("positions.usi", "sfen 4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1\nstartpos\n").string();
    const Started p = start(scratch, "match",
                            {"--first", "random", "--second", "progress", "--games", "2", "--ms", "1000",
                             "--positions", positions, "--out", out.string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (readAll(p.out).find("game 1:") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           waitpid(p.pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kill(p.pid, SIGKILL);
    const Outcome r = finish(p);
    EXPECT_NE(r.out.find("game 1:"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.signal, SIGKILL) << "the second game ended within three seconds: " << r.out << r.err;
    EXPECT_EQ(readAll(out / "match-2.csa"), "precious");
    EXPECT_NE(readAll(out / "match-1.csa").find("%TORYO"), std::string::npos);
    EXPECT_EQ(leftovers(out), std::vector<std::string>());
  }
  struct Case {
    const char* name;
    std::function<void(const fs::path& record)> make;
    rlim_t fileSizeLimit;
    std::string reason;
  } cases[] = {
      // Room for the message on standard error, not for the record.
      {"a full disk", [](const fs::path& f) { writeText(f, "precious"); }, 400, "File too large"},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, RLIM_INFINITY, "it is a directory"},
      {"a pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, RLIM_INFINITY,
       "it is not a regular file"},
  };
  for (const Case& c : cases) {
    const Scratch scratch;
    const fs::path out = scratch.dir() / "out", record = out / "match-1.csa";
    fs::create_directory(out);
    c.make(record);
    Options o;
    o.fileSizeLimit = c.fileSizeLimit;
    const Outcome r = run(scratch, "match",
                          {"--first", "random", "--second", "random", "--games", "1", "--plies", "60", "--out",
                           out.string()},
                          o);
    expectRefused(r, c.name, "match: cannot write " + record.string() + ": " + c.reason);
    if (fs::is_regular_file(record)) {
      EXPECT_EQ(readAll(record), "precious") << c.name;
    }
    EXPECT_EQ(leftovers(out), std::vector<std::string>()) << c.name;
  }
}

}  // namespace

// ------------------------------------------------------------ the reader's reasons
namespace kiv::tools {
namespace {

// Every refusal of the USI reader reaches the user with its reason; only
// the two that the reader words tersely are put in other words.
TEST(ProgramInput, AUsiPositionRefusedByTheReaderSaysWhy) {
  struct Case {
    std::function<void()> refuse;
    std::string message;
  } cases[] = {
      {[] { throw record::csa::CsaIOError("2FU!"); }, "W: two unpromoted pawns of one side on a file"},
      {[] { throw record::csa::CsaIOError("kiv::SimpleState::setPiece! maybe too many pieces PAWN"); },
       "W: kiv::SimpleState::setPiece! maybe too many pieces PAWN"},
      {[] { throw record::usi::ParseError("illegal move 5h4h: it leaves the mover's king in check"); },
       "W: illegal move 5h4h: it leaves the mover's king in check"},
      {[] { throw record::usi::ParseError("19p"); }, "W: not a USI position (at \"19p\")"},
      {[] { throw record::usi::ParseError(""); }, "W: not a USI position"},
  };
  for (const Case& c : cases) {
    try {
      c.refuse();
    } catch (const std::exception& e) {
      EXPECT_EQ(usiReaderError("W", e), c.message);
    }
  }
  // The reader's own text for a list it cannot keep.
  try {
    state::SimpleState s;
    MoveVector moves;
    record::usi::parsePosition(MOVES_601, s, moves);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(usiReaderError("W", e), "W: the move list is longer than the 600 moves a position keeps");
  }
}

}  // namespace
}  // namespace kiv::tools
