#include "support/program_input.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/csa_error.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/progress_eval.h"
#include "misc/config.h"
#include "rating/standard_feature_set.h"
#include "record/usi.h"
#include "search/move_generator.h"

namespace kiv::tools {

int runProgram(const char* name, const char* usage, const std::function<int()>& body) {
  try {
    return body();
  } catch (const UsageError& e) {
    std::cerr << name << ": " << e.what() << "\n";
    if (usage) std::cerr << usage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
  } catch (...) {
    std::cerr << name << ": unknown error\n";
  }
  return 1;
}

namespace {

template <class T>
std::string show(T value) {
  std::ostringstream os;
  os << value;
  return os.str();
}

}  // namespace

std::string optionValue(int argc, char** argv, int& i) {
  if (i + 1 >= argc) throw UsageError(std::string(argv[i]) + " needs a value");
  return argv[++i];
}

int64_t parseInteger(const std::string& what, const std::string& text, int64_t min, int64_t max) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end || value < min || value > max)
    throw UsageError(what + ": \"" + text + "\" is not a whole number from " + show(min) + " to " + show(max));
  return value;
}

double parseNumber(const std::string& what, const std::string& text, double min, double max) {
  char* end = nullptr;
  errno = 0;
  const double value = text.empty() || std::isspace(static_cast<unsigned char>(text[0]))
                           ? std::nan("")
                           : std::strtod(text.c_str(), &end);
  if (!end || *end != '\0' || errno != 0 || !std::isfinite(value) || value < min || value > max)
    throw UsageError(what + ": \"" + text + "\" is not a number from " + show(min) + " to " + show(max));
  return value;
}

std::vector<int64_t> parseIntegerList(const std::string& what, const std::string& text, int64_t min, int64_t max,
                                      const char* word, int64_t wordValue) {
  std::vector<int64_t> values;
  size_t begin = 0;
  for (;;) {
    const size_t comma = text.find(',', begin);
    const std::string item = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    values.push_back(word && item == word ? wordValue : parseInteger(what, item, min, max));
    if (comma == std::string::npos) return values;
    begin = comma + 1;
  }
}

namespace {

// Why the USI reader refused a text, in words.
std::string readerError(const std::string& where, const std::exception& e, bool usi) {
  const std::string message = e.what();
  if (!usi) return where + ": two unpromoted pawns of one side on a file";
  if (message.rfind("illegal move ", 0) == 0) return where + ": " + message;
  return where + ": not a USI position" + (message.empty() ? std::string() : " (at \"" + message + "\")");
}

}  // namespace

UsiPosition readPosition(const std::string& text, const std::string& where, state::KingsRequired kings) {
  UsiPosition p;
  p.where = where;
  MoveVector moves;
  try {
    record::usi::parsePosition(text, p.start, moves);
  } catch (const record::csa::CsaIOError& e) {
    throw InputError(readerError(where, e, false));
  } catch (const std::exception& e) {
    throw InputError(readerError(where, e, true));
  }
  p.state = state::NumEffectState(p.start);
  if (const std::string why = state::unplayableReason(p.state, kings); !why.empty())
    throw InputError(where + ": " + why);
  if (moves.empty()) return p;
  for (Move m : moves) {
    p.state.makeMove(m);
    p.moves.push_back(m);
  }
  if (const std::string why = state::unplayableReason(p.state, kings); !why.empty())
    throw InputError(where + ": after the moves, " + why);
  return p;
}

namespace {

// The string value of "key" in a one-line JSON object; false when absent.
bool jsonField(const std::string& line, const std::string& key, std::string& value) {
  const std::string tag = "\"" + key + "\"";
  size_t p = line.find(tag);
  if (p == std::string::npos) return false;
  p = line.find_first_not_of(" \t", p + tag.size());
  if (p == std::string::npos || line[p] != ':') return false;
  p = line.find_first_not_of(" \t", p + 1);
  if (p == std::string::npos || line[p] != '"') return false;
  const size_t e = line.find('"', p + 1);
  if (e == std::string::npos) return false;
  value = line.substr(p + 1, e - p - 1);
  return true;
}

// Bounds of a file of positions: far beyond any position line, any set of
// positions a program works through, and what they take in memory (some
// kilobytes each).
constexpr size_t MAX_POSITION_LINE = 64 << 10;
constexpr size_t MAX_POSITION_TEXT = 16 << 20;
constexpr size_t MAX_POSITIONS = 100000;

// The next line of `in` into `line`; false at the end. A line longer than
// `limit` is cut there and `tooLong` set.
bool boundedLine(std::istream& in, std::string& line, size_t limit, bool& tooLong, size_t& bytes) {
  line.clear();
  tooLong = false;
  std::streambuf* buffer = in.rdbuf();
  using Traits = std::streambuf::traits_type;
  for (;;) {
    const Traits::int_type c = buffer->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      in.setstate(std::ios::eofbit);
      return !line.empty();
    }
    ++bytes;
    if (c == '\n') return true;
    if (line.size() == limit) {
      tooLong = true;
      return true;
    }
    line.push_back(Traits::to_char_type(c));
  }
}

}  // namespace

std::vector<UsiPosition> readPositionFile(const std::string& path, state::KingsRequired kings, bool problems) {
  std::ifstream file;
  std::istream* in = &std::cin;
  const std::string name = path.empty() ? "standard input" : path;
  if (!path.empty()) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw InputError(path + " is a directory");
    file.open(path);
    if (!file) throw InputError("cannot read " + path + ": " + std::strerror(errno));
    in = &file;
  }
  std::vector<UsiPosition> out;
  std::string line;
  bool tooLong = false;
  size_t bytes = 0;
  for (int number = 1; boundedLine(*in, line, MAX_POSITION_LINE, tooLong, bytes); ++number) {
    const std::string at = name + ":" + std::to_string(number);
    if (tooLong) throw InputError(at + ": a line longer than " + std::to_string(MAX_POSITION_LINE) + " bytes");
    if (bytes > MAX_POSITION_TEXT)
      throw InputError(at + ": more than " + std::to_string(MAX_POSITION_TEXT) + " bytes of positions");
    const size_t first = line.find_first_not_of(" \t\r\f\v");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::string& where = at;
    if (out.size() == MAX_POSITIONS) throw InputError(where + ": more than " + std::to_string(MAX_POSITIONS) + " positions");
    std::string text = line, kind;
    if (problems && line[first] == '{') {
      std::string sfen;
      if (!jsonField(line, "sfen", sfen)) throw InputError(where + ": a problem line without a \"sfen\" field");
      jsonField(line, "kind", kind);
      text = "sfen " + sfen;
    }
    out.push_back(readPosition(text, where, kings));
    out.back().kind = kind;
  }
  if (in->bad()) throw InputError("cannot read " + name);
  return out;
}

void useDataHome(const char* buildHome) {
  if (!std::getenv("KAVREL_HOME") && !std::getenv("KIV_HOME")) setenv("KAVREL_HOME", buildHome, 1);
}

void loadProgressEvaluation() {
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
    search::MoveGenerator::initOnce();
  } catch (const std::exception&) {
    throw InputError("the move rating cannot be set up from " + rating::StandardFeatureSet::defaultDirectory());
  }
}

}  // namespace kiv::tools
