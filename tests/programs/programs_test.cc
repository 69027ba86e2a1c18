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
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

// A scratch directory per test.
class Scratch {
 public:
  Scratch() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("kiv-programs-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }
  fs::path write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }

 private:
  fs::path dir_;
};

struct Options {
  std::map<std::string, std::string> env;  // an empty value unsets the variable
  std::string input;                       // standard input
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Runs the program with its arguments; nothing of the program's
// environment but `options.env` differs from the test's.
Outcome run(const Scratch& scratch, const std::string& name, const std::vector<std::string>& args,
        const Options& options = {}) {
  const fs::path out = scratch.dir() / "stdout", err = scratch.dir() / "stderr",
                 in = scratch.write("stdin", options.input);
  const std::string path = program(name).string();
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [key, value] : options.env) {
      if (value.empty()) unsetenv(key.c_str());
      else setenv(key.c_str(), value.c_str(), 1);
    }
    if (options.fileSizeLimit != RLIM_INFINITY) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
              e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  Outcome r;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!r.timedOut && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = readAll(out);
  r.err = readAll(err);
  return r;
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

// ------------------------------------------------------------ positions
struct BadPosition {
  const char* text;
  const char* reason;
  // What the checkmate program says, which takes the attacker without a
  // king; null when the same, empty when it accepts the position.
  const char* checkmateReason = nullptr;
};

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
    {"match", [](const std::string& f) {
       return std::vector<std::string>{"--first", "random", "--second", "random", "--games", "1", "--positions", f};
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

TEST_P(PositionPrograms, RefuseAFileThatCannotBeRead) {
  const PositionProgram& p = GetParam();
  if (!built(p.name)) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string missing = (scratch.dir() / "missing.usi").string(), directory = scratch.dir().string();
  expectRefused(run(scratch, p.name, p.args(missing)), p.name, "cannot read " + missing + ": No such file or directory");
  expectRefused(run(scratch, p.name, p.args(directory)), p.name, directory + " is a directory");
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

TEST(Programs, TheCheckmateProgramTakesProblemsWithoutTheAttackersKing) {
  if (!built("mate")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  const std::string file = scratch.write("problems.jsonl",
                                         "{\"sfen\": \"4k4/9/4P4/9/9/9/9/9/9 b G 1\", \"kind\": \"mate\"}\n"
                                         "sfen 3rkr3/3p1p3/4G4/9/9/9/9/9/9 b P 1\n")
                               .string();
  const Outcome r = run(scratch, "mate", {"dfpn", "10000", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Checkmate G*5b", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("positions 2 solved 1"), std::string::npos) << r.out;
}

TEST(Programs, ReadPositionsFromStandardInputAndSkipBlankAndCommentLines) {
  if (!built("search")) GTEST_SKIP() << "the benchmarks are not built";
  const Scratch scratch;
  Options o;
  o.input = "\n# a comment\n  \nsfen\t4k4/9/9/9/9/9/9/9/4K4 b G 1\nstartpos moves 7g7f\n";
  const Outcome r = run(scratch, "search", {"--threads", "1", "--limit", "400"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("positions 2"), std::string::npos) << r.out;
  o.input = "startpos\nsfen 4k4/4R4/9/9/9/9/9/9/4K4 b - 1\n";
  expectRefused(run(scratch, "search", {"--threads", "1"}, o), "search < input",
                "search: standard input:2: the side not to move (white) is in check");
}

// ------------------------------------------------------------ numbers
TEST(Programs, RefuseBadNumbersNamingTheArgument) {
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
      {"perft", {"0"}, "DEPTH: \"0\" is not a whole number from 1 to 32"},
      {"perft", {"two"}, "DEPTH: \"two\" is not"},
      {"qsearch", {positions, "deep"}, "DEPTH: \"deep\" is not"},
      {"qsearch", {positions, "8", "1e9"}, "MINIMUM_RECORD_LIMIT: \"1e9\" is not"},
      {"match", {"--games", "x"}, "--games: \"x\" is not"},
      {"match", {"--ms", "0"}, "--ms: \"0\" is not"},
      {"match", {"--first", "nobody"}, "unknown player nobody"},
      {"move_times", {}, "no --record given"},
      {"move_times", {"--ms", "1,x", "--record", positions}, "--ms: \"x\" is not a whole number"},
      {"move_times", {"--every", "0", "--record", positions}, "--every: \"0\" is not a whole number from 1"},
      {"move_times", {"--players", "random", "--record", positions}, "--players: random is not a search player"},
      {"kiv_data", {"eval", "random", "abc"}, "SEED: \"abc\" is not a whole number from 0 to 4294967295"},
      {"kiv_data", {"pair", "random", "99999999999"}, "SEED: \"99999999999\" is not"},
      {"kiv_data", {"pair", "random", "-1"}, "SEED: \"-1\" is not"},
  };
  for (const Case& c : cases) {
    if (!built(c.program)) continue;
    expectRefused(run(scratch, c.program, c.args), describe(c.program, c.args),
                  std::string(c.program) + ": " + c.message, 2);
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
     "rating/TakeBack.txt", "number 2 is not a number", DamagedFile::RATING},
    {"a directory for a rating file",
     [](const fs::path& d) { fs::remove(d / "rating/TakeBack.txt"), fs::create_directory(d / "rating/TakeBack.txt"); },
     "rating/TakeBack.txt", "is a directory", DamagedFile::RATING},
    {"looping rating file",
     [](const fs::path& d) {
       fs::remove(d / "rating/TakeBack.txt");
       fs::create_symlink(d / "rating/TakeBack.txt", d / "rating/TakeBack.txt");
     },
     "rating/TakeBack.txt", "Too many levels of symbolic links", DamagedFile::RATING},
    {"NaN weight", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "1 nan\n"); }, "rating/TakeBack.txt",
     "rating weight not positive", DamagedFile::RATING},
    {"infinite weight", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "inf 1\n"); },
     "rating/TakeBack.txt", "rating weight not positive", DamagedFile::RATING},
    {"zero weight", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "0 1\n"); }, "rating/TakeBack.txt",
     "rating weight not positive", DamagedFile::RATING},
    {"negative weight", [](const fs::path& d) { writeText(d / "rating/TakeBack.txt", "1 -2\n"); },
     "rating/TakeBack.txt", "rating weight not positive", DamagedFile::RATING},
    {"missing statistics", [](const fs::path& d) { fs::remove(d / "rating/statistics.txt"); },
     "rating/statistics.txt", "No such file or directory", DamagedFile::RATING},
    {"damaged statistics", [](const fs::path& d) { replaceWord(d / "rating/statistics.txt", 7, "1e300"); },
     "rating/statistics.txt", "holds numbers out of range", DamagedFile::RATING},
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
    {"missing learned weights", [](const fs::path& d) { fs::remove(d / "test-eval.txt"); }, "test-eval.txt",
     "test-eval.txt", DamagedFile::LEARNED},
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
    const Outcome r = run(scratch, p.name, args, o);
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
  for (const Case& c : {Case{{"pair", "zero", table}, table}, Case{{"eval", "random", "5", weights}, weights}}) {
    const std::string old = readAll(c.file);
    expectRefused(run(scratch, "kiv_data", c.args, o), describe("kiv_data", c.args), "cannot write " + c.file + ".part");
    EXPECT_EQ(readAll(c.file), old) << c.file;
    EXPECT_FALSE(fs::exists(c.file + ".part")) << c.file;
  }
  EXPECT_EQ(readAll(table), before);
}

}  // namespace
