/*
 * Turns command-line words, files and standard input into checked numbers and positions, and
 * failures into one message and an exit status. runProgram wraps a program's body; the parsers and
 * readers called inside it throw UsageError or InputError, and it catches them. Lines of a
 * position file go one by one through readPosition, while readRecordPositions steps a single board
 * through a game. Both end in somePositions, which refuses an empty result.
 */
#include "support/program_input.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string_view>
#include <utility>

#include "core/csa_error.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "misc/config.h"
#include "misc/data_file.h"
#include "rating/standard_feature_set.h"
#include "record/csa_record.h"
#include "record/record_file.h"
#include "record/usi.h"
#include "search/move_generator.h"
#include "support/program_output.h"

namespace kiv::tools {

int runProgram(const char* name, const char* usage, int argc, char** argv, const std::function<int()>& body) {
  watchStandardOutput(name);
  // Failure is the starting value, so the handlers that set no status of their own end with 1.
  int status = 1;
  try {
    // With "--out" followed by an empty word as argument 2, the message reads "argument 2 is empty
    // (after --out)". The word before is known to be non-empty here, since the loop has already
    // passed it.
    for (int i = 1; i < argc; ++i)
      if (argv[i][0] == '\0')
        throw UsageError("argument " + std::to_string(i) + " is empty" +
                         (i > 1 && argv[i - 1][0] == '-' ? std::string(" (after ") + argv[i - 1] + ")" : ""));
    status = body();
  } catch (const UsageError& e) {
    // UsageError derives from std::exception, so this handler has to stay ahead of the general
    // one, or the usage text and status 2 would be lost.
    std::cerr << name << ": " << e.what() << "\n";
    if (usage) std::cerr << usage;
    status = 2;
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
  } catch (...) {
    std::cerr << name << ": unknown error\n";
  }
  // Reached after a normal return and after a caught exception alike. It turns a 0 into 1 when
  // output was lost, and marks the check as done so that the one at exit does not repeat it.
  return checkedStatus(status);
}

namespace {

// Prints the bounds in messages. A stream writes the double 2.5 as "2.5", where std::to_string
// would give "2.500000".
template <class T>
std::string show(T value) {
  std::ostringstream os;
  os << value;
  return os.str();
}

}  // namespace

// With i at "--n" in "prog --n 5", this returns "5" and leaves i at 2, so the caller's own ++i
// goes on to the next option. A value that begins with '-' is taken as it stands.
std::string optionValue(int argc, char** argv, int& i) {
  if (i + 1 >= argc) throw UsageError(std::string(argv[i]) + " needs a value");
  return argv[++i];
}

void setVerbose(bool verbose) { Config::setVerbose(verbose); }

int64_t parseInteger(const std::string& what, const std::string& text, int64_t min, int64_t max) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. For "12x" it stops
  // at the x, which only the test against end notices. A number too large for 64 bits comes back
  // as an error, not as a wrapped value.
  if (text.empty() || error != std::errc() || at != end || value < min || value > max)
    throw UsageError(what + ": \"" + text + "\" is not a whole number from " + show(min) + " to " + show(max));
  return value;
}

double parseNumber(const std::string& what, const std::string& text, double min, double max) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // from_chars also reads "inf" and "nan". A NaN compares false with both bounds, so without
  // isfinite it would pass the range test.
  if (text.empty() || error != std::errc() || at != end || !std::isfinite(value) || value < min || value > max)
    throw UsageError(what + ": \"" + text + "\" is not a number from " + show(min) + " to " + show(max));
  return value;
}

// The result has one item more than the text has commas: "a,,b" gives "a", "" and "b", and an
// empty text gives one empty item.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  size_t begin = 0;
  for (;;) {
    const size_t comma = text.find(',', begin);
    items.push_back(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
    if (comma == std::string::npos) return items;
    begin = comma + 1;
  }
}

std::vector<int64_t> parseIntegerList(const std::string& what, const std::string& text, int64_t min, int64_t max,
                                      const char* word, int64_t wordValue) {
  std::vector<int64_t> values;
  // The word is compared first and its value is not held to min and max. An empty item reaches
  // parseInteger and is refused there, so "1,,2" is an error unless the word itself is empty.
  for (const std::string& item : splitList(text))
    values.push_back(word && item == word ? wordValue : parseInteger(what, item, min, max));
  return values;
}

std::string usiReaderError(const std::string& where, const std::exception& e) {
  const std::string message = e.what();
  // The position's own refusal ("2FU!" from the hand recount, or another).
  if (dynamic_cast<const record::csa::CsaIOError*>(&e))
    return where + ": " + (message == "2FU!" ? "two unpromoted pawns of one side on a file" : message);
  // These messages already say what is wrong in full, so only the place is put in front.
  if (message.rfind("illegal move ", 0) == 0 || dynamic_cast<const record::usi::MoveListTooLong*>(&e))
    return where + ": " + message;
  // The reader names the word or field it could not read.
  return where + ": not a USI position" + (message.empty() ? std::string() : " (at \"" + message + "\")");
}

// Checks the start before making a move on it, so that a bad start is reported as such and not
// blamed on the moves. In the result, playing moves from start leads to state.
UsiPosition readPosition(const std::string& text, const std::string& where, state::KingsRequired kings) {
  UsiPosition p;
  p.where = where;
  MoveVector moves;
  try {
    record::usi::parsePosition(text, p.start, moves);
  } catch (const std::exception& e) {
    throw InputError(usiReaderError(where, e));
  }
  p.state = state::NumEffectState(p.start);
  if (const std::string why = state::unplayableReason(p.state, kings); !why.empty())
    throw InputError(where + ": " + why);
  // Without moves the state is still the start that was just checked, so the second check would
  // tell nothing new.
  if (moves.empty()) return p;
  for (Move m : moves) {
    p.state.makeMove(m);
    p.moves.push_back(m);
  }
  if (const std::string why = state::unplayableReason(p.state, kings); !why.empty())
    throw InputError(where + ": after the moves, " + why);
  return p;
}

std::string readInputFile(const std::string& path, std::uintmax_t limit) {
  std::string bytes, error;
  if (!misc::readDataFile(path, bytes, error, limit)) throw InputError(error);
  return bytes;
}

// saved stays null in a verbose run, which tells the destructor to leave std::cerr alone. The
// buffer belongs to the whole process, so what other threads write on std::cerr is dropped too.
QuietLibrary::QuietLibrary() {
  if (!Config::verbose()) saved = std::cerr.rdbuf(&discard);
}

// Puts back the buffer found at construction. Nested objects therefore have to end in reverse
// order, as scoped ones do.
QuietLibrary::~QuietLibrary() {
  if (saved) std::cerr.rdbuf(saved);
}

namespace {

// The string value of "key" in a one-line JSON object; false when absent.
bool jsonField(const std::string& line, const std::string& key, std::string& value) {
  // The quotes are part of the search, so "kind" is not found inside a longer key such as
  // "mankind".
  const std::string tag = "\"" + key + "\"";
  size_t p = line.find(tag);
  if (p == std::string::npos) return false;
  p = line.find_first_not_of(" \t", p + tag.size());
  if (p == std::string::npos || line[p] != ':') return false;
  p = line.find_first_not_of(" \t", p + 1);
  if (p == std::string::npos || line[p] != '"') return false;
  // p is at the opening quote and e at the closing one: for "abc" e is p + 4, and the length e - p
  // - 1 is 3.
  const size_t e = line.find('"', p + 1);
  if (e == std::string::npos) return false;
  value = line.substr(p + 1, e - p - 1);
  return true;
}

// At most `limit` bytes of standard input. A read that fails (on a closed
// standard input too) is an error that says why, not the end of the text.
std::string readStandardInput(size_t limit) {
  std::string text;
  char buffer[1 << 16];
  int why = 0;
  while (text.size() < limit) {
    // Cleared before each read and copied right after it, so that the reason reported belongs to
    // this read and not to an earlier or later call.
    errno = 0;
    std::cin.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, limit - text.size())));
    why = errno;
    text.append(buffer, static_cast<size_t>(std::cin.gcount()));
    // The last chunk is usually short and sets the fail state, so its bytes are appended before
    // this test.
    if (!std::cin) break;
  }
  // Reaching the end sets neither flag. The C stream is asked as well because std::cin, when
  // synchronised with it, can show a failed read as a plain end of input.
  if (std::cin.bad() || std::ferror(stdin))
    throw InputError("cannot read standard input" + (why ? std::string(": ") + std::strerror(why) : ""));
  return text;
}

// Bounds of a file of positions: far beyond any position line, any set of
// positions a program works through, and what they take in memory (some
// kilobytes each).
constexpr size_t MAX_POSITION_LINE = 64 << 10;
constexpr size_t MAX_POSITION_TEXT = 16 << 20;
constexpr size_t MAX_POSITIONS = 100000;

// An input that gives no position is refused as any bad input is: a run
// over nothing, or from another position, is no answer about it.
std::vector<UsiPosition> somePositions(std::vector<UsiPosition> positions, const std::string& name) {
  if (positions.empty()) throw InputError("no position in " + name);
  return positions;
}

}  // namespace

std::vector<UsiPosition> readPositionFile(const std::string& path, state::KingsRequired kings, bool problems) {
  const std::string name = path.empty() ? "standard input" : path;
  // One byte more than a file of positions holds tells that it holds more.
  const std::string bytes =
      path.empty() ? readStandardInput(MAX_POSITION_TEXT + 1) : readInputFile(path, MAX_POSITION_TEXT + 1);
  if (const std::string why = misc::whyNoDataText(bytes); !why.empty()) throw InputError(name + ": " + why);
  std::vector<UsiPosition> out;
  misc::TextLines lines(bytes);
  std::string_view raw;
  for (int number = 1; lines.next(raw); ++number) {
    const std::string at = name + ":" + std::to_string(number);
    if (raw.size() > MAX_POSITION_LINE)
      throw InputError(at + ": a line longer than " + std::to_string(MAX_POSITION_LINE) + " bytes");
    // Tested line by line, so a bad line before the limit is reported first, and this message
    // names the line where the limit was passed.
    if (lines.bytesRead() > MAX_POSITION_TEXT)
      throw InputError(at + ": more than " + std::to_string(MAX_POSITION_TEXT) + " bytes of positions");
    const std::string line(raw);
    const size_t first = line.find_first_not_of(" \t\f\v");
    // Skipped lines still raise number, which keeps FILE:LINE in step with the file, but they do
    // not count towards MAX_POSITIONS.
    if (first == std::string::npos || line[first] == '#') continue;
    const std::string& where = at;
    if (out.size() == MAX_POSITIONS) throw InputError(where + ": more than " + std::to_string(MAX_POSITIONS) + " positions");
    std::string text = line, kind;
    if (problems && line[first] == '{') {
      std::string sfen;
      if (!jsonField(line, "sfen", sfen)) throw InputError(where + ": a problem line without a \"sfen\" field");
      // The result is ignored on purpose: without the field, kind keeps its empty string.
      jsonField(line, "kind", kind);
      // The field holds the SFEN fields, or the whole "sfen ..." text.
      text = sfen.rfind("sfen ", 0) == 0 ? sfen : "sfen " + sfen;
    }
    out.push_back(readPosition(text, where, kings));
    out.back().kind = kind;
  }
  return somePositions(std::move(out), name);
}

std::vector<UsiPosition> readRecordPositions(const std::string& path, const std::vector<int>& plies,
                                             state::KingsRequired kings) {
  // Read as the viewer reads a record file; what is no file at all is named
  // as every other input names it.
  std::string bytes, reason;
  bool read = false;
  if (!record::readRecordFile(path, bytes, reason, &read)) {
    // Called for its exception, which words the failure as for other inputs; should it find
    // nothing wrong, the throw below gives the record reader's reason.
    if (!read) readInputFile(path, 0);
    throw InputError("cannot read " + path + ": " + reason);
  }
  record::Record record;
  {
    const QuietLibrary quiet;
    if (!record::loadRecordText<record::csa::InputStream>(bytes, record, reason))
      throw InputError(path + ": " + reason);
  }
  state::NumEffectState position = record.initialEffectState();
  const std::vector<Move> moves = record.mainLineMoves();
  std::vector<int> wanted = plies;
  // Stands for the positions before each move: a game of 3 moves gives plies 0, 1 and 2. The final
  // position, ply 3, comes only when asked for.
  if (plies.empty())
    for (size_t ply = 0; ply < moves.size(); ++ply) wanted.push_back(static_cast<int>(ply));
  std::vector<UsiPosition> out;
  size_t played = 0;
  for (const int ply : wanted) {
    const std::string where = path + "@" + std::to_string(ply);
    // The board only moves forward, so a ply below played cannot be reached any more: 5 followed
    // by 3 is refused.
    if (ply < 0 || static_cast<size_t>(ply) > moves.size() || static_cast<size_t>(ply) < played)
      throw InputError(where + ": the plies must rise and the record has " + std::to_string(moves.size()) + " moves");
    // played carries over between plies, so each move is made at most once however many positions
    // are wanted.
    for (; played < static_cast<size_t>(ply); ++played) position.makeMove(moves[played]);
    if (const std::string why = state::unplayableReason(position, kings); !why.empty())
      throw InputError(where + ": " + why);
    UsiPosition p;
    p.where = where;
    p.start = record.getInitialState();
    p.moves.assign(moves.begin(), moves.begin() + ply);
    // A copy, since the board goes on to the next ply.
    p.state = position;
    out.push_back(std::move(p));
  }
  return somePositions(std::move(out), path);
}

void useDataHome(const char* buildHome) {
  // A variable that is set but empty counts as set and keeps the build's directory out.
  if (!std::getenv("KAVREL_HOME") && !std::getenv("KIV_HOME")) setenv("KAVREL_HOME", buildHome, 1);
}

void loadProgressEvaluation() {
  // The first test spares a second set-up when the evaluation is already there.
  if (eval::ProgressEval::initialized() || eval::ProgressEval::setUp()) return;
  throw InputError("the progress evaluation cannot be set up from " + Config::home() + "/data/sibling-attack.pair");
}

void loadLearnedEvaluation() {
  if (eval::ml::OpenMidEndingEval::setUp()) return;
  throw InputError("the learned evaluation cannot be set up from " + Config::home() +
                   "/data (test-eval.txt and test-progress.txt)");
}

void loadMoveRating() {
  try {
    // Failure arrives here as an exception, not as a false result; its own text is replaced by one
    // that names the directory.
    search::MoveGenerator::initOnce();
  } catch (const std::exception&) {
    throw InputError("the move rating cannot be set up from " + rating::StandardFeatureSet::defaultDirectory());
  }
}

}  // namespace kiv::tools
