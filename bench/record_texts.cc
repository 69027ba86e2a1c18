// How real Japanese texts read as the one text of a record: each line of
// a UTF-8 list file (names, places, sentences) is written in Shift_JIS,
// EUC-JP and UTF-8 into records where it is the only text beyond ASCII
// (a CSA name, a CSA "$EVENT:" header, a CSA comment) and into full records
// (a CSA record with Japanese names and comments, a Kakinoki and a KI2
// record with kanji labels and moves), each read as File > Open reads it.
// Prints, per encoding and record, how many texts read as written, how many
// records were refused and how many read other text.
//
//   record_texts LIST [-v]
//   record_texts --dump FILE...
//
// With -v, every text that did not read as written follows the table, one
// a line: "refused" or "wrong", the encoding, the record, the text, and the
// reason or what was read. With --dump, each record file (".csa", ".ki2",
// else Kakinoki) is read as File > Open reads it and all that was read is
// printed in UTF-8 (names, version, header, result, each move with its time,
// analysis and comment), or why it was refused: two runs compare readers.
// A LIST or FILE that is no file to read (missing, a folder, a pipe or a
// device) is an error that names it, before anything is printed.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "misc/data_file.h"
#include "misc/text_encoding.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/ki2.h"
#include "record/csa_notation.h"
#include "record/record_file.h"
#include "support/program_input.h"
#include "support/program_output.h"

namespace {

using namespace kiv;

// The text in an encoding, in Windows' form where the plain one lacks a
// character of it; empty when neither holds it.
std::string written(const char* encoding, const std::string& utf8) {
  if (std::strcmp(encoding, "UTF-8") == 0) return utf8;
  std::string text = misc::convertEncoding("UTF-8", encoding, utf8);
  if (text.empty()) text = misc::convertEncoding("UTF-8", std::strcmp(encoding, "EUC-JP") == 0 ? "EUC-JP-MS" : "CP932", utf8);
  return text;
}

enum Format { CSA, KAKINOKI, KI2 };

struct Context {
  const char* name;
  Format format;
  std::string before, after;  // around the text, in UTF-8
  bool alone;                  // whether the text is the one text beyond ASCII
};

const std::string CSA_HEAD = "V2.2\n", CSA_MOVES = "PI\n+\n+7776FU\n-3334FU\n+2726FU\n-8384FU\n%TORYO\n";

std::vector<Context> contexts() {
  return {
      {"CSA N+", CSA, CSA_HEAD + "N+", "\nN-Hanako\n" + CSA_MOVES, true},
      {"CSA $EVENT", CSA, CSA_HEAD + "N+NAME\nN-Hanako\n$EVENT:", "\n" + CSA_MOVES, true},
      {"CSA comment", CSA, CSA_HEAD + "N+NAME\nN-Hanako\nPI\n+\n+7776FU\n'* ", "\n-3334FU\n+2726FU\n-8384FU\n%TORYO\n",
       true},
      {"CSA full", CSA, CSA_HEAD + "N+",
       "\nN-佐藤一郎\n$EVENT:第1期竜王戦\nPI\n+\n+7776FU\n'* 序盤の定跡\n-3334FU\n'* 角道を開ける\n+2726FU\n-8384FU\n%TORYO\n",
       false},
      {"KIF full", KAKINOKI, "開始日時：2024/05/01 10:00:00\n棋戦：順位戦\n手合割：平手\n先手：",
       "\n後手：佐藤一郎\n手数----指手---------消費時間--\n   1 ７六歩(77)   ( 0:01/00:00:01)\n*序盤\n"
       "   2 ３四歩(33)   ( 0:02/00:00:02)\n   3 ２六歩(27)   ( 0:01/00:00:03)\n   4 投了\n",
       false},
      {"KI2 full", KI2, "棋戦：順位戦\n手合割：平手\n先手：", "\n後手：佐藤一郎\n▲７六歩    △３四歩    ▲２六歩\nまで3手で後手の勝ち\n",
       false},
  };
}

// Reads a record as File > Open does, without the readers' diagnostics.
bool load(Format format, const std::string& bytes, record::Record& r, std::string& reason,
          record::encoding::Encoding byName = record::encoding::UNKNOWN_ENCODING) {
  const tools::QuietLibrary quiet;
  switch (format) {
    case CSA:
      return record::loadRecordText<record::csa::InputStream>(bytes, r, reason, byName);
    case KAKINOKI:
      return record::loadRecordText<record::kakinoki::InputStream>(bytes, r, reason, byName);
    case KI2:
      return record::loadRecordText<record::ki2::InputStream>(bytes, r, reason, byName);
  }
  return false;
}

// What the record holds where the text was written, in UTF-8.
std::string readBack(const Context& c, const record::Record& r) {
  if (std::strcmp(c.name, "CSA $EVENT") == 0) return misc::eucJpToUtf8(r.header.substr(std::strlen("EVENT:")));
  if (std::strcmp(c.name, "CSA comment") == 0)
    return r.moveRecordCount() > 0 ? misc::eucJpToUtf8(r.moveRecord(0)->comment) : "";
  return misc::eucJpToUtf8(r.playerName(BLACK));
}

bool endsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

void dump(const std::string& path) {
  record::Record r;
  std::string bytes, reason;
  const bool ok = record::readRecordFile(path, bytes, reason) &&
                  load(endsWith(path, ".csa") ? CSA : endsWith(path, ".ki2") ? KI2 : KAKINOKI, bytes, r, reason,
                       record::encodingOfName(path));
  tools::print("== %s\n", path.c_str());
  if (!ok) {
    tools::print("refused: %s\n", misc::eucJpToUtf8(reason).c_str());
    return;
  }
  tools::print("black %s\nwhite %s\nversion %s\nheader %s\nresult %d\n", misc::eucJpToUtf8(r.playerName(BLACK)).c_str(),
               misc::eucJpToUtf8(r.playerName(WHITE)).c_str(), misc::eucJpToUtf8(r.getVersion()).c_str(),
               misc::eucJpToUtf8(r.header).c_str(), static_cast<int>(r.result));
  std::vector<Move> moves;
  std::vector<int> times;
  std::vector<std::string> comments;
  std::vector<record::AnalysisInfo> analyses;
  r.collectMainLine(moves, times, comments, analyses);
  for (size_t i = 0; i < moves.size(); ++i) {
    std::string line = record::csa::toText(moves[i]) + " " + std::to_string(times[i]) + " " +
                       std::to_string(analyses[i].value);
    for (Move m : analyses[i].moves) line += " " + record::csa::toText(m);
    tools::print("%s %s\n", line.c_str(), misc::eucJpToUtf8(comments[i]).c_str());
  }
}

const char USAGE[] =
    "usage: record_texts LIST [-v]\n"
    "       record_texts --dump FILE...\n";

struct Options {
  bool dump = false, verbose = false;
  std::vector<std::string> files;  // the LIST, or the record files to dump
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dump")
      o.dump = true;
    else if (a == "-v")
      o.verbose = true;
    else if (a[0] == '-')
      throw tools::UsageError("unknown option " + a);
    else
      o.files.push_back(a);
  }
  if (o.dump && o.verbose) throw tools::UsageError("-v goes with LIST, not with --dump");
  if (o.dump && o.files.empty()) throw tools::UsageError("--dump needs FILE");
  if (!o.dump && o.files.empty()) throw tools::UsageError("no LIST given");
  if (!o.dump && o.files.size() > 1) throw tools::UsageError("more than one LIST");
  return o;
}

// The texts of the list: its lines that are not empty, after the byte
// order mark an editor may have written, which the records' readers drop
// too.
std::vector<std::string> readList(const std::string& path) {
  const std::string bytes = tools::readInputFile(path);
  if (const std::string why = misc::whyNoText(bytes); !why.empty()) throw tools::InputError(path + ": " + why);
  std::vector<std::string> texts;
  misc::TextLines lines(std::string_view(bytes).substr(misc::leadingByteOrderMarks(bytes)));
  for (std::string_view line; lines.next(line);)
    if (!line.empty()) texts.emplace_back(line);
  return texts;
}

// Writes each text in each encoding into each record, reads the record and
// prints the counts, and with `verbose` every text that did not read as
// written.
void countReadings(const std::vector<std::string>& texts, bool verbose) {
  const char* const encodings[] = {"SHIFT_JIS", "EUC-JP", "UTF-8"};
  const std::vector<Context> all = contexts();
  struct Count {
    long read = 0, refused = 0, wrong = 0;
  };
  std::vector<Count> counts(3 * all.size());
  std::vector<std::string> misses;
  for (const std::string& text : texts) {
    for (int e = 0; e < 3; ++e) {
      const std::string bytes = written(encodings[e], text);
      if (bytes.empty()) continue;
      for (size_t k = 0; k < all.size(); ++k) {
        const Context& c = all[k];
        const std::string record = c.alone ? written("UTF-8", c.before) + bytes + c.after
                                           : written(encodings[e], c.before) + bytes + written(encodings[e], c.after);
        record::Record r;
        std::string reason;
        Count& n = counts[3 * k + e];
        const bool ok = load(c.format, record, r, reason);
        const std::string shown = ok ? readBack(c, r) : misc::eucJpToUtf8(reason);
        const bool whole = ok && r.moveRecordCount() >= 3;
        if (ok && whole && shown == text) {
          ++n.read;
          continue;
        }
        ++(ok ? n.wrong : n.refused);
        if (verbose)
          misses.push_back(std::string(ok ? "wrong" : "refused") + "\t" + encodings[e] + "\t" + c.name + "\t" + text +
                           "\t" + shown + (ok && !whole ? " (moves " + std::to_string(r.moveRecordCount()) + ")" : ""));
      }
    }
  }
  tools::print("%-10s %-12s %8s %8s %8s\n", "encoding", "record", "read", "refused", "wrong");
  for (int e = 0; e < 3; ++e)
    for (size_t k = 0; k < all.size(); ++k) {
      const Count& n = counts[3 * k + e];
      tools::print("%-10s %-12s %8ld %8ld %8ld\n", encodings[e], all[k].name, n.read, n.refused, n.wrong);
    }
  for (const std::string& m : misses) tools::print("%s\n", m.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runProgram("record_texts", USAGE, argc, argv, [&] {
    const Options o = parse(argc, argv);
    if (!o.dump) {
      countReadings(readList(o.files[0]), o.verbose);
      return 0;
    }
    // Every file is there to be read before anything is printed.
    for (const std::string& file : o.files) tools::readInputFile(file, 0);
    for (const std::string& file : o.files) dump(file);
    return 0;
  });
}
