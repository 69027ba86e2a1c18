// What every program of bench/ and tools/ reads the same way: numbers from
// the command line, USI positions from the command line or a file, and the
// data files of the data home. Bad input throws InputError, whose message
// names the input (the option, FILE:LINE, the data file) and says why;
// runProgram prints it on standard error and ends with a non-zero status, so
// that nothing escapes main.
#ifndef KIV_TOOLS_SUPPORT_PROGRAM_INPUT_H
#define KIV_TOOLS_SUPPORT_PROGRAM_INPUT_H

#include <cstdint>
#include <functional>
#include <streambuf>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/num_effect_state.h"
#include "state/playable_position.h"

namespace kiv::tools {

struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A command line that does not fit the program: the usage follows the message.
struct UsageError : InputError {
  using InputError::InputError;
};

// Runs `body` and returns its status. Any exception ends the program with
// "NAME: message" on standard error, status 2 and the usage for a
// UsageError, status 1 otherwise. An empty argument is a UsageError before
// `body` runs. Standard output is watched (program_output.h): a body that
// ends with 0 ends with 1 where some of what it wrote was lost.
int runProgram(const char* name, const char* usage, int argc, char** argv, const std::function<int()>& body);

// The value that follows the option argv[i]; i moves past it. A UsageError
// when there is none.
std::string optionValue(int argc, char** argv, int& i);

// Whether the run shows the library's own diagnostics (--verbose).
void setVerbose(bool verbose);

// The whole of `text` as a decimal integer from min to max, else a
// UsageError naming `what`.
int64_t parseInteger(const std::string& what, const std::string& text, int64_t min, int64_t max);
// The same, as a finite decimal number ("2.5", "1e3"; no hexadecimal).
double parseNumber(const std::string& what, const std::string& text, double min, double max);
// The items of a list separated by commas, empty ones included.
std::vector<std::string> splitList(const std::string& text);
// Integers separated by commas; `word`, when given, stands for `wordValue`.
std::vector<int64_t> parseIntegerList(const std::string& what, const std::string& text, int64_t min, int64_t max,
                                      const char* word = nullptr, int64_t wordValue = 0);

// A position read from USI text: the start, the moves of the list, and the
// position after them.
struct UsiPosition {
  std::string where;  // FILE:LINE, or what the caller named
  state::SimpleState start;
  std::vector<Move> moves;
  state::NumEffectState state;
  std::string kind;  // of a JSON problem line; empty otherwise
};

// One USI position text ("sfen ..." or "startpos ...", with moves) read as a
// search needs it: the reader's refusals, an illegal move of the list, and a
// position that no game reaches (state::unplayableReason) throw InputError
// "WHERE: why".
UsiPosition readPosition(const std::string& text, const std::string& where,
                         state::KingsRequired kings = state::KingsRequired::BOTH);
// Why the USI reader refused a text, in words: "WHERE: why".
std::string usiReaderError(const std::string& where, const std::exception& e);

// The bytes of the file `path` that a program reads, at most `limit` of
// them. Throws InputError naming it and why for what is missing, may not be
// read or is no regular file: a pipe or a device is refused at once, not
// waited on (opening a pipe would wait for a writer, and a device may never
// end). A limit of 0 checks that the file may be read.
std::string readInputFile(const std::string& path, std::uintmax_t limit = UINTMAX_MAX);

// While it lives, what the library writes on standard error (the readers'
// diagnostics before they refuse a record) is dropped, unless the run is
// verbose (setVerbose).
class QuietLibrary {
  struct Discard : std::streambuf {
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  } discard;
  std::streambuf* saved = nullptr;

 public:
  QuietLibrary();
  ~QuietLibrary();
  QuietLibrary(const QuietLibrary&) = delete;
  QuietLibrary& operator=(const QuietLibrary&) = delete;
};

// The positions of a file, one a line, whatever its lines end with ("\n",
// "\r\n" or "\r"); blank lines and lines that begin with '#' are skipped.
// `path` empty reads standard input. With `problems`, a line that begins
// with '{' is a JSON problem line whose "sfen" and "kind" fields are read.
// Throws InputError for a file that cannot be read (a pipe or a device is
// refused without waiting on it), for bytes that are no text
// (misc::whyNoDataText), for the first bad line and for a file without a
// position ("no position in FILE").
std::vector<UsiPosition> readPositionFile(const std::string& path, state::KingsRequired kings,
                                          bool problems = false);

// Positions of a game of a CSA record file, the start and the moves played
// to them: after each of `plies` (which must rise and stay within the
// game), or before each move of the game when `plies` is empty. Each is
// named FILE@PLY and checked as readPosition checks its positions. Throws
// InputError naming the file and why, for a file that cannot be read as a
// record and for one that gives no position ("no position in FILE") too:
// the file is read as the viewer reads a record file
// (record::readRecordFile); the reader's own diagnostics are shown in
// verbose runs only.
std::vector<UsiPosition> readRecordPositions(const std::string& path, const std::vector<int>& plies,
                                             state::KingsRequired kings = state::KingsRequired::BOTH);

// The build's data home, unless KAVREL_HOME or KIV_HOME names one.
void useDataHome(const char* buildHome);
// The evaluations' and the move rating's data from the data home; InputError
// naming the data directory when they cannot be loaded (the loaders have
// said which file and why on standard error before).
void loadProgressEvaluation();
void loadLearnedEvaluation();
void loadMoveRating();

}  // namespace kiv::tools

#endif
