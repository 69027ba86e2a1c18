// The record files as a user may hand them over: what is no record is an
// error naming the file and why, never an empty game, and a reader never
// waits on a pipe. Text with lines ended by a carriage return alone reads
// like the same text with line feeds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/csa_error.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/ki2.h"
#include "record/kisen.h"
#include "record_test_util.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"

namespace kiv::record {
namespace {

namespace fs = std::filesystem;

class Folder : public test::TempFolder {
 public:
  std::string path(const std::string& name) const { return (*this / name).string(); }
};

// One reader of a record file: its moves, or the message it refuses the
// file with.
struct Reader {
  const char* name;
  std::function<int(const std::string& path)> moves;  // throws the reader's error
};

template <class File, class Error>
Reader reader(const char* name) {
  return {name, [](const std::string& path) {
            try {
              return File(path).record().moveRecordCount();
            } catch (const Error& e) {
              throw std::runtime_error(e.what());
            }
          }};
}

const Reader READERS[] = {
    reader<csa::CsaFile, csa::CsaIOError>("CSA"),
    reader<ki2::Ki2File, ki2::Ki2IOError>("KI2"),
    reader<kakinoki::KakinokiFile, kakinoki::KakinokiIOError>("Kakinoki"),
};

// Reading in a child process, which a reader that blocks cannot hold up:
// the moves read, or the message of the refusal.
test::UnprivilegedRun readInChild(const Reader& r, const std::string& path, bool unprivileged = false) {
  return test::runInChild(
      [&](std::string& message) {
        try {
          message = std::to_string(r.moves(path)) + " moves";
          return 0;
        } catch (const std::exception& e) {
          message = e.what();
          return 1;
        }
      },
      unprivileged, 20);
}

std::string utf16(const std::string& utf8, bool bigEndian) {
  return test::iconvText("UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE", utf8);
}

const std::string KIF_TEXT =
    "開始日時：2021/10/02\n手合割：平手\n先手：Sente\n後手：Gote\n手数----指手---------消費時間--\n"
    "   1 ７六歩(77)   ( 0:01/00:00:01)\n   2 ３四歩(33)   ( 0:02/00:00:02)\n";
const std::string KI2_TEXT = "手合割：平手\n先手：Sente\n後手：Gote\n▲７六歩    △３四歩\n";
const std::string CSA_TEXT = "V2.2\nN+Sente\nN-Gote\nPI\n+\n+7776FU\n-3334FU\n";

// What no reader takes for a record, and the words of the refusal.
TEST(RecordFiles, WhatIsNoRecordIsRefusedNamingTheFileAndWhy) {
  struct Case {
    const char* name;
    std::function<std::string(const Folder&)> make;  // the path
    std::string reason;
    bool unprivileged = false;
    // What the readers find in the text is told without the file, whose
    // name the viewer shows beside it.
    bool namesFile = true;
  } cases[] = {
      {"a folder",
       [](const Folder& f) {
         fs::create_directory(f.path("folder"));
         return f.path("folder");
       },
       "is a directory"},
      {"a pipe",
       [](const Folder& f) {
         mkfifo(f.path("pipe").c_str(), 0644);
         return f.path("pipe");
       },
       "is not a regular file"},
      {"a link to nothing",
       [](const Folder& f) {
         fs::create_symlink(f.path("nothing"), f.path("link"));
         return f.path("link");
       },
       "No such file or directory"},
      {"a file that may not be read",
       [](const Folder& f) {
         const std::string p = f.write("secret", "PI\n+\n");
         chmod(p.c_str(), 0200);
         return p;
       },
       "Permission denied", true},
      {"1 MB of NUL bytes", [](const Folder& f) { return f.write("zeros", std::string(1 << 20, '\0')); },
       "a NUL byte at line 1"},
      {"a NUL byte in the middle of a record",
       [](const Folder& f) { return f.write("nul", "PI\n+\n\n" + std::string("x\0y", 3) + "\n"); },
       "a NUL byte at line 4"},
      {"UTF-16 with a byte-order mark",
       [](const Folder& f) { return f.write("utf16", "\xff\xfe" + utf16(KIF_TEXT + KI2_TEXT + CSA_TEXT, false)); },
       "UTF-16"},
      {"UTF-16 without a byte-order mark",
       [](const Folder& f) { return f.write("utf16be", utf16(CSA_TEXT + KI2_TEXT, true)); }, "a NUL byte at line 1"},
      {"text that is no record in any of its lines",
       [](const Folder& f) { return f.write("prose", "\nDear reader,\nthis is a letter.\n\nRegards\n"); },
       "Dear reader,", false, false},
      {"more than a record can hold",
       [](const Folder& f) {
         const std::string p = f.write("huge", CSA_TEXT);
         fs::resize_file(p, 40u << 20);
         return p;
       },
       "more than 33554432 bytes"},
  };
  for (const Case& c : cases) {
    const Folder folder;
    const std::string path = c.make(folder);
    for (const Reader& r : READERS) {
      SCOPED_TRACE(std::string(c.name) + ", " + r.name);
      const test::UnprivilegedRun run = readInChild(r, path, c.unprivileged);
      if (!run.ran) {
        std::cout << "skipped \"" << c.name << "\": it needs a user without privileges: " << run.message << "\n";
        continue;
      }
      EXPECT_EQ(run.status, 1) << run.message;
      if (c.namesFile) {
        EXPECT_NE(run.message.find(path), std::string::npos) << run.message;
      }
      EXPECT_NE(run.message.find(c.reason), std::string::npos) << run.message;
    }
  }
}

// An empty file is an empty game, and so is one of headers alone.
TEST(RecordFiles, AnEmptyFileOrHeadersAloneAreAGameWithoutMoves) {
  const Folder folder;
  for (const Reader& r : READERS) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.moves(folder.write("empty", "")), 0);
    EXPECT_EQ(r.moves(folder.write("blank", "\n\r\n  \n")), 0);
  }
  EXPECT_EQ(READERS[1].moves(folder.write("header.ki2", test::sjis("先手：A\n後手：B\n"))), 0);
  EXPECT_EQ(READERS[2].moves(folder.write("header.kif", test::sjis("先手：A\n後手：B\n"))), 0);
  EXPECT_EQ(READERS[2].moves(folder.write("signature.kif", "#KIF version=2.0 encoding=UTF-8\n")), 0);
}

std::string withCrOnly(const std::string& text) {
  std::string r;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    r += text[i] == '\n' ? '\r' : text[i];
  }
  return r;
}

// The resident memory of this process in kB: "VmRSS" now, "VmHWM" its peak.
long residentKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

// A record file of line ends alone, as long as a record file may be, takes
// a reader little more memory than the file's size, in every format, also
// when its first line makes the reader look at the whole text for its
// encoding.
TEST(RecordFiles, LineEndsAloneTakeLittleMemory) {
  const Folder folder;
  const size_t size = MAX_RECORD_FILE_BYTES;
  const struct {
    const Reader& reader;
    std::string firstLine;
  } cases[] = {
      {READERS[0], ""}, {READERS[1], ""}, {READERS[2], ""},
      {READERS[0], "N+甲"}, {READERS[1], "先手：甲"}, {READERS[2], "先手：甲"},
  };
  std::map<std::string, std::string> files;  // by their first line
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader.name + std::string(" ") + c.firstLine);
    std::string& path = files[c.firstLine];
    if (path.empty()) {
      const std::string first = c.firstLine.empty() ? "" : c.firstLine + "\n";
      path = folder.write("ends" + std::to_string(files.size()), first + std::string(size - first.size(), '\n'));
    }
    const test::UnprivilegedRun run = test::runInChild(
        [&](std::string& message) {
          // From here on the peak is what reading takes.
          if (!(std::ofstream("/proc/self/clear_refs") << "5")) return 2;
          const long before = residentKb("VmRSS");
          const int moves = c.reader.moves(path);
          const long peak = residentKb("VmHWM");
          message = std::to_string(moves) + " moves, " + std::to_string((peak - before) / 1024) + " MB more";
          // Four times the file's size at most: the file's bytes, and once
          // more while the encoding is judged, are all a reader needs.
          return peak - before < 4 * static_cast<long>(size / 1024) ? 0 : 1;
        },
        false, 300);
    if (run.status == 2) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    EXPECT_EQ(run.status, 0) << run.message;
    std::cout << c.reader.name << " " << c.firstLine << ": " << run.message << "\n";
  }
}

// Lines ended by a carriage return alone read as lines.
TEST(RecordFiles, LinesEndedByACarriageReturnAloneAreLines) {
  const Folder folder;
  struct Case {
    const Reader& reader;
    std::string text;
    int moves;
  } cases[] = {
      {READERS[0], test::readFile(test::dataPath("floodgate-2017.csa")), 256},
      {READERS[0], test::readFile(test::dataPath("wcsc31.csa")), 52},
      {READERS[0], CSA_TEXT + "'* a comment\n", 2},
      {READERS[1], test::sjis(KI2_TEXT), 2},
      {READERS[2], test::readFile(test::dataPath("gui-export-sjis.kif")), 281},
      {READERS[2], test::readFile(test::dataPath("gui-export-utf8.kifu")), 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader.name + std::string(": ") + c.text.substr(0, 20));
    const int lf = c.reader.moves(folder.write("lf", c.text));
    EXPECT_EQ(lf, c.moves);
    EXPECT_EQ(c.reader.moves(folder.write("cr", withCrOnly(c.text))), lf);
    EXPECT_EQ(c.reader.moves(folder.write("crlf", test::withCrLf(c.text))), lf);
  }
  // A message counts the lines so ended.
  try {
    READERS[0].moves(folder.write("bad", "PI\r+\r+7776FU\r+\r"));
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("at line 4"), std::string::npos) << e.what();
  }
}

// Line ends that change within a file (records joined or edited on two
// systems) are line ends wherever they stand: the file reads as the same
// text with line feeds only.
TEST(RecordFiles, LineEndsThatChangeMidwayAreLineEnds) {
  const Folder folder;
  // Each line gets the next of these ends, the first a line feed.
  const auto mixed = [](const std::string& text) {
    static const char* const ends[] = {"\n", "\r", "\r\n", "\r", "\n"};
    std::string r;
    size_t line = 0;
    for (char c : text) {
      if (c == '\n')
        r += ends[line++ % 5];
      else
        r += c;
    }
    return r;
  };
  struct Case {
    const Reader& reader;
    std::string text;  // with line feeds
  } cases[] = {
      {READERS[0], test::readFile(test::dataPath("floodgate-2017.csa"))},
      {READERS[0], test::readFile(test::dataPath("wcsc31.csa"))},
      {READERS[0], CSA_TEXT + "'* a comment\n+2726FU\n"},
      {READERS[1], test::sjis(KI2_TEXT + "▲２六歩\n△８四歩\n")},
      {READERS[2], test::readFile(test::dataPath("gui-export-sjis.kif"))},
      {READERS[2], test::readFile(test::dataPath("gui-export-utf8.kifu"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader.name + std::string(": ") + c.text.substr(0, 20));
    const int lf = c.reader.moves(folder.write("lf", c.text));
    EXPECT_GT(lf, 2);
    EXPECT_EQ(c.reader.moves(folder.write("mixed", mixed(c.text))), lf);
  }
  // A lone carriage return after lines ended by line feeds.
  EXPECT_EQ(READERS[0].moves(folder.write("cr.csa", "V2.2\nPI\n+\n+7776FU\n-3334FU\r+8822UM\n")),
            READERS[0].moves(folder.write("lf.csa", "V2.2\nPI\n+\n+7776FU\n-3334FU\n+8822UM\n")));
}

// Kanji records come in EUC-JP too: such a file reads as the Shift_JIS one
// it was converted from, and is told from a Kisen database as that one is.
TEST(RecordFiles, KanjiRecordsInEucJpReadAsInShiftJis) {
  const Folder folder;
  const std::string kif = test::readFile(test::dataPath("gui-export-sjis.kif"));
  const std::string sjisPath = folder.write("sjis.kif", kif);
  const std::string eucPath = folder.write("euc.kif", test::iconvText("SHIFT_JIS", "EUC-JP", kif));
  const kakinoki::KakinokiFile fromSjis(sjisPath), fromEuc(eucPath);
  EXPECT_EQ(fromSjis.record().moveRecordCount(), 281);
  ASSERT_EQ(fromEuc.record().mainLineMoves(), fromSjis.record().mainLineMoves());
  EXPECT_EQ(fromEuc.record().playerName(BLACK), fromSjis.record().playerName(BLACK));
  EXPECT_EQ(fromEuc.record().header, fromSjis.record().header);
  EXPECT_EQ(fromEuc.record().moveRecord(0)->comment, fromSjis.record().moveRecord(0)->comment);
  EXPECT_TRUE(kakinoki::hasKakinokiSignature(eucPath));

  const std::string ki2 = KI2_TEXT + "▲２六歩\n△８四歩\n";
  const ki2::Ki2File ki2Sjis(folder.write("sjis.ki2", test::sjis(ki2))), ki2Euc(folder.write("euc.ki2", test::euc(ki2)));
  EXPECT_EQ(ki2Sjis.record().moveRecordCount(), 4);
  EXPECT_EQ(ki2Euc.record().mainLineMoves(), ki2Sjis.record().mainLineMoves());
  EXPECT_EQ(ki2Euc.record().playerName(WHITE), test::euc("Gote"));
}

// A record whose move lines all fail to read is refused, naming the first
// of them: it is not an empty game.
TEST(RecordFiles, ARecordWhoseMovesAllFailToReadIsRefused) {
  const Folder folder;
  struct Case {
    const Reader& reader;
    std::string text;
    const char* where;
  } cases[] = {
      // Move squares with half-width digits.
      {READERS[2], test::sjis("先手：A\n後手：B\n   1 7六歩(77)\n   2 3四歩(33)\n"), "at line 3"},
      // EUC-JP text under a declaration of Shift_JIS: its first byte that
      // is no Shift_JIS.
      {READERS[2], "#KIF version=2.0 encoding=Shift_JIS\n" + test::euc(KIF_TEXT), "no Shift_JIS text at line 2"},
      {READERS[0], "PI\n+\n+7776FUjunk\n", "at line 3"},
      {READERS[0], "PX\n", "at line 1"},
      {READERS[0], "PPPPPPPPPP\n", "at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader.name + std::string(": ") + c.text);
    std::string message = "no error";
    testing::internal::CaptureStderr();
    try {
      c.reader.moves(folder.write("moves", c.text));
    } catch (const std::exception& e) {
      message = e.what();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(c.where), std::string::npos) << message;
  }
}

// The Kisen databases and their index: a folder or a pipe is refused by
// name, not counted as games.
TEST(RecordFiles, KisenFilesRefuseWhatIsNoFile) {
  const Folder folder;
  fs::create_directory(folder.path("games.kif"));
  mkfifo(folder.path("pipe.kif").c_str(), 0644);
  using Open = std::function<int(const std::string&)>;
  const std::pair<const char*, Open> openers[] = {
      {"KisenFile", [](const std::string& p) { return KisenFile(p).size(); }},
      {"KisenPlusFile", [](const std::string& p) { return KisenPlusFile(p).size(); }},
      {"KisenIpxFile", [](const std::string& p) { return KisenIpxFile(p).size(); }},
  };
  for (const auto& [name, open] : openers) {
    for (const auto& [file, reason] : {std::pair<std::string, std::string>{"games.kif", "is a directory"},
                                       std::pair<std::string, std::string>{"pipe.kif", "is not a regular file"}}) {
      SCOPED_TRACE(std::string(name) + " " + file);
      const test::UnprivilegedRun r = test::runInChild(
          [&, open = open](std::string& message) {
            try {
              message = "size " + std::to_string(open(folder.path(file)));
              return 0;
            } catch (const csa::CsaIOError& e) {
              message = e.what();
              return 1;
            }
          },
          false, 20);
      EXPECT_EQ(r.status, 1) << r.message;
      EXPECT_NE(r.message.find(std::string(name) + " cannot read " + folder.path(file) + ": "), std::string::npos)
          << r.message;
      EXPECT_NE(r.message.find(reason), std::string::npos) << r.message;
    }
    EXPECT_THROW(open(folder.path("missing.kif")), csa::CsaIOError);
  }
  // The test that tells a Kakinoki record from a Kisen database does not
  // wait on a pipe either.
  const test::UnprivilegedRun r = test::runInChild(
      [&](std::string&) { return kakinoki::hasKakinokiSignature(folder.path("pipe.kif")) ? 0 : 1; }, false, 20);
  EXPECT_EQ(r.status, 1) << r.message;
  EXPECT_FALSE(kakinoki::hasKakinokiSignature(folder.path("games.kif")));
}

}  // namespace
}  // namespace kiv::record
