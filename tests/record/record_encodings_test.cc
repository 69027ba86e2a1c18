// Records in Shift_JIS, UTF-8 and EUC-JP: each reads as the same record,
// and a byte that is no text in the encoding a record is read in is refused
// with its line, never read as fewer moves, other names or an empty game.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "misc/text_encoding.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/ki2.h"
#include "record/record_file.h"
#include "record/text_encoding.h"
#include "record_test_util.h"
#include "state/num_effect_state.h"

namespace kiv::record {
namespace {

// A record as far as a reader fills it, in one text to compare.
std::string describe(const Record& r) {
  std::ostringstream os;
  os << "initial " << r.getInitialState() << "black " << r.playerName(BLACK) << "\nwhite " << r.playerName(WHITE)
     << "\nversion " << r.getVersion() << "\nheader " << r.header << "\nresult " << r.result << "\n";
  std::vector<Move> moves;
  std::vector<int> times;
  std::vector<std::string> comments;
  std::vector<AnalysisInfo> analyses;
  r.collectMainLine(moves, times, comments, analyses);
  for (size_t i = 0; i < moves.size(); ++i) {
    os << csa::toText(moves[i]) << " " << times[i] << " " << analyses[i].value;
    for (Move m : analyses[i].moves) os << " " << csa::toText(m);
    os << " " << comments[i] << "\n";
  }
  return os.str();
}

// KIFU: a Kakinoki record named ".kifu".
enum Format { CSA, KI2, KAKINOKI, KIFU };

// Reads `bytes` as a record file of `format` is read: the record, or the
// reason it is refused.
bool load(Format format, const std::string& bytes, Record& r, std::string& reason) {
  testing::internal::CaptureStderr();
  bool ok = false;
  switch (format) {
    case CSA:
      ok = loadRecordText<csa::InputStream>(bytes, r, reason);
      break;
    case KI2:
      ok = loadRecordText<ki2::InputStream>(bytes, r, reason);
      break;
    case KAKINOKI:
      ok = loadRecordText<kakinoki::InputStream>(bytes, r, reason);
      break;
    case KIFU:
      ok = loadRecordText<kakinoki::InputStream>(bytes, r, reason, encodingOfName("game.kifu"));
      break;
  }
  testing::internal::GetCapturedStderr();
  return ok;
}

// Whether `text` is valid UTF-8 with a byte above 0x7f.
bool isJapaneseUtf8(const std::string& text) {
  if (encoding::isAscii(text)) return false;
  try {
    test::iconvText("UTF-8", "UTF-16LE", text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The KI2 text of a game read from another record: its names, the even
// game, its moves up to the first that is not legal (a foul ends some
// games) six to a line, each line after the first followed by a comment,
// in EUC-JP.
std::string ki2Text(const Record& game) {
  std::string text = test::euc("先手：") + game.playerName(BLACK) + "\n" + test::euc("後手：") +
                     game.playerName(WHITE) + "\n" + test::euc("手合割：平手") + "\n";
  state::NumEffectState s(game.getInitialState());
  Move last = MOVE_INVALID;
  int n = 0;
  for (Move m : game.mainLineMoves()) {
    if (!whyIllegal(s, m).empty()) break;
    text += ki2::moveToString(m, s, last);
    s.makeMove(m);
    last = m;
    if (++n % 6 != 0) continue;
    text += "\n";
    if (n > 6) text += test::euc("*第") + std::to_string(n) + test::euc("手まで") + "\n";
  }
  return text + "\n";
}

struct Fixture {
  std::string name;
  Format format;
  std::string text;      // as the file holds it
  const char* encoding;  // of the file, for iconv
};

// The records of the project's test data as their files hold them, and
// KI2 records of their games.
std::vector<Fixture> fixtures() {
  std::vector<Fixture> all;
  const auto add = [&all](const std::string& path, Format format) {
    const std::string text = test::readFile(path);
    all.push_back({path.substr(path.rfind('/') + 1), format, text, isJapaneseUtf8(text) ? "UTF-8" : "SHIFT_JIS"});
  };
  const std::string data = KIV_TEST_DATA;
  for (const char* name : {"/record/floodgate-2017.csa", "/record/wcsc31.csa", "/gui/game.csa", "/gui/server.csa"})
    add(data + name, CSA);
  for (const char* name : {"/record/gui-export-sjis.kif", "/record/gui-export-utf8.kifu", "/gui/game.kif",
                           "/gui/game.kifu"})
    add(data + name, KAKINOKI);
  for (const char* name : {"wcsc31.csa", "floodgate-2017.csa"}) {
    const csa::CsaFile game(test::dataPath(name));
    all.push_back({std::string(name) + " as KI2", KI2, ki2Text(game.record()), "EUC-JP"});
  }
  const kakinoki::KakinokiFile kif(test::dataPath("gui-export-sjis.kif"));
  all.push_back({"gui-export-sjis.kif as KI2", KI2, ki2Text(kif.record()), "EUC-JP"});
  return all;
}

const char* const ENCODINGS[] = {"SHIFT_JIS", "UTF-8", "EUC-JP"};

// Every record of the test data reads alike in each of the three
// encodings, as the record its own file gives.
TEST(RecordEncodings, EveryRecordReadsAlikeInShiftJisUtf8AndEucJp) {
  for (const Fixture& f : fixtures()) {
    Record original;
    std::string reason;
    ASSERT_TRUE(load(f.format, f.text, original, reason)) << f.name << ": " << reason;
    EXPECT_GT(original.moveRecordCount(), 2) << f.name;
    for (const char* encoding : ENCODINGS) {
      SCOPED_TRACE(f.name + " in " + encoding);
      Record r;
      ASSERT_TRUE(load(f.format, test::iconvText(f.encoding, encoding, f.text), r, reason)) << reason;
      EXPECT_EQ(describe(r), describe(original));
    }
  }
}

// The first `limit` bytes or so of an EUC-JP text, cut between characters.
std::string eucPrefix(const std::string& euc, size_t limit) {
  size_t end = 0;
  while (end < euc.size() && end < limit) end += static_cast<unsigned char>(euc[end]) < 0x80 ? 1 : 2;
  return euc.substr(0, end);
}

// Whether a message may be shown as EUC-JP text, as the viewer shows it.
bool isEucJpText(const std::string& message) {
  try {
    test::iconvText("EUC-JP", "UTF-8", message);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The lines of a text (line feeds only, as the fixtures have).
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// One byte that is no text in any of the three encodings, after the last
// line that is not ASCII (the last line of an ASCII record), or before it:
// the record is refused, naming that line and the byte, with the line
// quoted as readable text, in every encoding the record comes in.
TEST(RecordEncodings, AStrayByteIsRefusedWithItsLineAndTheByte) {
  for (const Fixture& f : fixtures()) {
    for (const char* encoding : ENCODINGS) {
      const std::vector<std::string> lines = linesOf(test::iconvText(f.encoding, encoding, f.text));
      size_t target = lines.size() - 1;
      while (target > 0 && (lines[target].empty() || encoding::isAscii(lines[target]))) --target;
      if (encoding::isAscii(lines[target])) target = lines.size() - 1;
      const std::string quoted = eucPrefix(test::iconvText(encoding, "EUC-JP", lines[target]), 12);
      for (const char* stray : {"\xff", "\x80"}) {
        for (bool atEnd : {true, false}) {
          char byte[8];
          std::snprintf(byte, sizeof byte, "\\x%02x", static_cast<unsigned char>(stray[0]));
          SCOPED_TRACE(f.name + " in " + encoding + ", " + byte + (atEnd ? " at the end of line " : " before line ") +
                       std::to_string(target + 1));
          std::vector<std::string> changed = lines;
          changed[target] = atEnd ? changed[target] + stray : stray + changed[target];
          Record r;
          std::string reason;
          EXPECT_FALSE(load(f.format, joined(changed), r, reason)) << describe(r);
          EXPECT_NE(reason.find(" at line " + std::to_string(target + 1) + ": "), std::string::npos) << reason;
          EXPECT_NE(reason.find(std::string(byte + 2) == "ff" ? "0xff" : "0x80"), std::string::npos) << reason;
          EXPECT_NE(reason.find(byte), std::string::npos) << reason;
          if (atEnd) {
            EXPECT_NE(reason.find(quoted), std::string::npos) << reason;
          }
          EXPECT_TRUE(isEucJpText(reason)) << reason;
        }
      }
    }
  }
}

// The cases as users met them.
TEST(RecordEncodings, StrayBytesAsUsersMetThem) {
  const std::string tiny =
      "先手：甲\n後手：乙\n手合割：平手\n▲７六歩    △３四歩    ▲２六歩    △８四歩\n*序盤\n"
      "▲２五歩    △８五歩    ▲７八金    △３二金\xff\n";
  std::string withoutComment = tiny;
  withoutComment.erase(withoutComment.find("*"), withoutComment.find("▲２五") - withoutComment.find("*"));
  std::string handicap = tiny;
  handicap.replace(handicap.find("平手"), std::string("平手").size(), "香落ち");
  std::string eucTiny = test::euc(tiny.substr(0, tiny.size() - 2)) + "\xff\n";
  const std::string wcsc = test::iconvText("SHIFT_JIS", "UTF-8", test::readFile(test::dataPath("wcsc31.csa")));
  std::vector<std::string> kifu = linesOf(test::readFile(test::dataPath("gui-export-utf8.kifu")));
  ASSERT_EQ(kifu.size(), 60u);
  kifu[59] += "\xff";
  struct Case {
    const char* what;
    Format format;
    std::string text;
    std::string where;   // in the reason
    std::string quoted;  // in the reason, in EUC-JP
  } cases[] = {
      {"a UTF-8 KI2 record of 8 moves", KI2, tiny, "at line 6: ", test::euc("▲２五歩")},
      {"the same without its comment", KI2, withoutComment, "at line 5: ", test::euc("▲２五歩")},
      {"the same in EUC-JP", KI2, eucTiny, "at line 6: ", test::euc("▲２五歩")},
      {"a handicap game", KI2, handicap, "Komaochi", ""},
      {"a UTF-8 CSA record with a comment of one byte", CSA, wcsc + "'* \xff\n", "at line 113: ", "'* \\xff"},
      {"a UTF-8 Kakinoki record with a byte on its last line", KAKINOKI, joined(kifu), "at line 60: ",
       test::euc("まで52手で先手の反則負け\\xff")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r;
    std::string reason;
    EXPECT_FALSE(load(c.format, c.text, r, reason)) << describe(r);
    EXPECT_NE(reason.find(c.where), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.quoted), std::string::npos) << reason;
    EXPECT_TRUE(isEucJpText(reason)) << reason;
  }
}

// What a user sees of a record: the names, the number of moves and the
// comments, in UTF-8.
std::string shown(const Record& r) {
  std::string text = "black " + misc::eucJpToUtf8(r.playerName(BLACK)) + " | white " +
                     misc::eucJpToUtf8(r.playerName(WHITE)) + " | moves " + std::to_string(r.moveRecordCount());
  for (int i = 0; i < r.moveRecordCount(); ++i)
    if (!r.moveRecord(i)->comment.empty()) text += " | " + misc::eucJpToUtf8(r.moveRecord(i)->comment);
  return text;
}

// Bytes of a record that must read, showing `read`, or be refused for a
// reason that holds `refused`.
struct TextCase {
  std::string what;
  Format format;
  std::string bytes;
  std::string read;
  std::string refused;
};

void expectReadOrRefused(const TextCase& c, std::string (*show)(const Record&)) {
  SCOPED_TRACE(c.what);
  Record r;
  std::string reason;
  const bool ok = load(c.format, c.bytes, r, reason);
  if (c.refused.empty()) {
    EXPECT_TRUE(ok) << misc::eucJpToUtf8(reason);
    EXPECT_EQ(show(r), c.read);
  } else {
    EXPECT_FALSE(ok) << show(r);
    EXPECT_NE(misc::eucJpToUtf8(reason).find(c.refused), std::string::npos) << misc::eucJpToUtf8(reason);
  }
}

// A CSA record whose names are `black` and "b", with one comment.
std::string csaWith(const std::string& black, const std::string& comment = "x") {
  return "V2.2\nN+" + black + "\nN-b\nPI\n+\n+7776FU\n'* " + comment + "\n-3334FU\n";
}

// A short text in the record's names, comments and headers reads as it was
// written, whatever its characters and encoding, or the record is refused
// naming its line; a line in another encoding than the record's, a text cut
// inside a character and a byte pair that is no character are refused,
// never shown as other text.
TEST(RecordEncodings, ShortAndMixedTextsReadAsWrittenOrAreRefused) {
  const std::string kifMoves = "手数----指手---------消費時間--\n   1 ７六歩(77)   ( 0:00/00:00:00)\n"
                               "   2 ３四歩(33)   ( 0:00/00:00:00)\n";
  const std::string kif = "先手：甲\n後手：乙\n" + kifMoves;
  // A Shift_JIS record of a GUI with a UTF-8 comment after its first move.
  std::vector<std::string> gui = linesOf(test::readFile(test::dataPath("gui-export-sjis.kif")));
  size_t first = 0;
  while (first < gui.size() && gui[first].rfind("   1 ", 0) != 0) ++first;
  ASSERT_LT(first, gui.size());
  gui.insert(gui.begin() + static_cast<long>(first) + 1, "*ここが疑問手");
  const std::string commentLine = std::to_string(first + 2);
  const std::string fullWidthLead = "先手：甲\n後手：乙\n手数----指手---------消費時間--\n"
                                    "　　　1 ７六歩(77)   ( 0:00/00:00:00)\n　　　2 ３四歩(33)   ( 0:00/00:00:00)\n";
  const std::string fullWidthNumbers = "先手：甲\n後手：乙\n手数----指手---------消費時間--\n"
                                       "   １ ７六歩(77)   ( 0:00/00:00:00)\n   ２ ３四歩(33)   ( 0:00/00:00:00)\n";
  const TextCase cases[] = {
      {"an accented UTF-8 name", CSA, csaWith("Jos\xc3\xa9"), "black José | white b | moves 2 | x", ""},
      {"an umlaut", CSA, csaWith("M\xc3\xbcller"), "black Müller | white b | moves 2 | x", ""},
      {"Shift_JIS half-width katakana", CSA, csaWith("\xca\xcc\xde\xb7"), "black ﾊﾌﾞｷ | white b | moves 2 | x", ""},
      {"three of them", CSA, csaWith("\xb6\xc4\xb3"), "black ｶﾄｳ | white b | moves 2 | x", ""},
      {"one of them", CSA, csaWith("\xb6"), "black ｶ | white b | moves 2 | x", ""},
      {"EUC-JP half-width katakana", CSA, csaWith("\x8e\xb6\x8e\xc4\x8e\xb3"), "black ｶﾄｳ | white b | moves 2 | x",
       ""},
      {"a Shift_JIS level-2 kanji", CSA, csaWith("\xe6\xd3"), "black 贊 | white b | moves 2 | x", ""},
      {"a vendor kanji of Windows", CSA, csaWith("\xfb\xfc"), "black 髙 | white b | moves 2 | x", ""},
      {"the same kanji at its other code", CSA, csaWith("\xee\xe0"), "black 髙 | white b | moves 2 | x", ""},
      {"a UTF-8 comment in a Shift_JIS record", KAKINOKI, joined(gui), "",
       "UTF-8 text in a Shift_JIS record at line " + commentLine + ": *ここが疑問手"},
      {"a UTF-8 name with a Shift_JIS comment", CSA, csaWith("先手", test::sjis("疑問手")), "", " text in a "},
      {"an EUC-JP name in a UTF-8 record", CSA, "N+先手\n" + csaWith(test::euc("藤")), "",
       "EUC-JP text in a UTF-8 record at line 3: N+藤"},
      {"a UTF-8 name and an EUC-JP one that reads as UTF-8", CSA, "N+先手\n" + csaWith("\xc3\xa9\xc3\xbc"), "",
       "UTF-8 text in a Shift_JIS record at line 1: N+先手"},
      // Both read whole as Shift_JIS kanji, which the whole UTF-8 line is plainly not.
      {"a UTF-8 name cut inside its last character", CSA, "N-佐藤\n" + csaWith(std::string("後").substr(0, 2)), "",
       "UTF-8 text in a Shift_JIS record at line 1: N-佐藤"},
      {"the same beside a name of two characters", CSA, "N-後手\n" + csaWith(std::string("後").substr(0, 2)), "",
       "UTF-8 text in a Shift_JIS record at line 1: N-後手"},
      {"a KIF whose move lines start with full-width blanks", KAKINOKI, test::sjis(fullWidthLead),
       "black 甲 | white 乙 | moves 2", ""},
      {"a KIF numbered in full-width digits", KAKINOKI, test::sjis(fullWidthNumbers), "black 甲 | white 乙 | moves 2",
       ""},
      {"a KIF with move lines of another notation", KAKINOKI, test::sjis("先手：甲\n後手：乙\n▲７六歩 △３四歩\n"), "",
       "no move can be read at line 3"},
      {"two UTF-8 byte-order marks", KAKINOKI, "\xef\xbb\xbf\xef\xbb\xbf" + kif, "black 甲 | white 乙 | moves 2", ""},
      {"a CSA declaration of Shift_JIS over EUC-JP", CSA, "'encoding=Shift_JIS\n" + csaWith(test::euc("佐藤")), "",
       "EUC-JP text in a Shift_JIS record at line 3: N+佐藤"},
      {"the same over UTF-8", CSA, "'encoding=Shift_JIS\n" + csaWith("佐藤"), "",
       "UTF-8 text in a Shift_JIS record at line 3: N+佐藤"},
      {"a Shift_JIS pair that is no character", CSA, csaWith("\x85\x40"), "",
       "byte 0x85 is no Shift_JIS text at line 2: N+\\x85@"},
      {"an EUC-JP pair that is no character", CSA, csaWith("\xa9\xa1"), "",
       "byte 0xa9 is no EUC-JP text at line 2: N+\\xa9\\xa1"},
      {"Shift_JIS in a .kifu", KIFU, test::sjis(kif), "", "no UTF-8 text at line 1"},
  };
  for (const TextCase& c : cases) expectReadOrRefused(c, shown);
}

// Names as people write them read as written in every encoding that holds
// them (Windows' forms of Shift_JIS and EUC-JP for the vendor kanji), as the
// only text of a record, beside a name in the same encoding, and in a
// comment.
TEST(RecordEncodings, NamesAsPeopleWriteThemReadAsWritten) {
  const char* const names[] = {"佐藤", "山田", "鈴木一郎", "羽生善治", "藤井聡太", "渡邊", "髙橋", "﨑山",
                               "ボナンザ", "ﾎﾞﾅﾝｻﾞ", "ｼｮｳｷﾞ", "ｹﾞｰﾑ", "将棋ｿﾌﾄ", "José", "Müller", "Łukasz",
                               "Иван", "①②", "A級", "第1局"};
  const char* const encodings[][2] = {{"UTF-8", "UTF-8"}, {"SHIFT_JIS", "CP932"}, {"EUC-JP", "EUC-JP-MS"}};
  for (const char* name : names) {
    for (const auto& e : encodings) {
      std::string bytes, other;
      try {
        bytes = test::iconvText("UTF-8", e[0], name);
      } catch (const std::exception&) {
        try {
          bytes = test::iconvText("UTF-8", e[1], name);
        } catch (const std::exception&) {
          continue;  // no form in it
        }
      }
      SCOPED_TRACE(std::string(name) + " in " + e[0]);
      const std::string sato = test::iconvText("UTF-8", e[0], "佐藤");
      for (const std::string& text : {csaWith(bytes), "N-" + sato + "\n" + csaWith(bytes), csaWith("a", bytes)}) {
        Record r;
        std::string reason;
        if (!load(CSA, text, r, reason)) {
          ADD_FAILURE() << misc::eucJpToUtf8(reason);
          continue;
        }
        const std::string& read = text.find("N+a") != std::string::npos ? r.moveRecord(0)->comment : r.playerName(BLACK);
        EXPECT_EQ(misc::eucJpToUtf8(read), name);
      }
    }
  }
}

}  // namespace
}  // namespace kiv::record


namespace kiv::record {
namespace {

// What a user sees of a record, with its result.
std::string shownWithResult(const Record& r) { return shown(r) + " | result " + std::to_string(r.result); }

std::string cp932(const std::string& utf8) { return test::iconvText("UTF-8", "CP932", utf8); }
std::string eucMs(const std::string& utf8) { return test::iconvText("UTF-8", "EUC-JP-MS", utf8); }

// A full Shift_JIS Kakinoki record with kanji moves, a comment after the
// first move, and `ending` as its last move line.
std::string kifRecord(const std::string& black, const std::string& comment, const std::string& ending = "") {
  return "開始日時：2024/05/01 10:00:00\n棋戦：順位戦\n手合割：平手\n先手：" + black +
         "\n後手：佐藤一郎\n手数----指手---------消費時間--\n   1 ７六歩(77)   ( 0:01/00:00:01)\n*" + comment +
         "\n   2 ３四歩(33)   ( 0:02/00:00:02)\n" + ending;
}

// Real names and comments read as they were written in every encoding,
// a name or comment in another encoding than its label or record is
// refused naming its line, a KI2 record whose moves carry other marks is
// refused, and a Kakinoki record ends as a CSA record of the same game.
TEST(RecordEncodings, RealShortTextsReadAsWrittenAndMixedLinesAreRefused) {
  const auto csaRecord = [](const std::string& black, const std::string& white, const std::string& comment) {
    return "V2.2\nN+" + black + "\nN-" + white + "\nPI\n+\n+7776FU\n'* " + comment + "\n-3334FU\n%TORYO\n";
  };
  const auto sjisCsa = [&](const std::string& black, const std::string& white = "田中太郎",
                           const std::string& comment = "序盤") { return cp932(csaRecord(black, white, comment)); };
  const auto asciiCsa = [](const std::string& black, const std::string& white = "b") {
    return "V2.2\nN+" + black + "\nN-" + white + "\nPI\n+\n+7776FU\n-3334FU\n%TORYO\n";
  };
  const std::string ki2 = "先手：田中太郎\n後手：佐藤一郎\n▲７六歩 △３四歩\n*莉子\n▲２六歩\n";
  // The white player's line of a Shift_JIS record, its name in UTF-8.
  std::vector<std::string> gui = linesOf(test::readFile(test::dataPath("gui-export-sjis.kif")));
  size_t whiteLine = 0;
  while (whiteLine < gui.size() && gui[whiteLine].rfind(cp932("後手："), 0) != 0) ++whiteLine;
  ASSERT_LT(whiteLine, gui.size());
  gui[whiteLine] = cp932("後手：") + "佐藤天彦";
  const TextCase cases[] = {
      {"a Shift_JIS name of a level-2 kanji", CSA, sjisCsa("莉子"), "black 莉子 | white 田中太郎 | moves 2 | 序盤 | result 2", ""},
      {"莉斗", CSA, sjisCsa("莉斗"), "black 莉斗 | white 田中太郎 | moves 2 | 序盤 | result 2", ""},
      {"菫子", CSA, sjisCsa("菫子"), "black 菫子 | white 田中太郎 | moves 2 | 序盤 | result 2", ""},
      {"蛯子", CSA, sjisCsa("蛯子"), "black 蛯子 | white 田中太郎 | moves 2 | 序盤 | result 2", ""},
      {"豐田", CSA, sjisCsa("豐田"), "black 豐田 | white 田中太郎 | moves 2 | 序盤 | result 2", ""},
      {"關山", CSA, sjisCsa("關山"), "black 關山 | white 田中太郎 | moves 2 | 序盤 | result 2", ""},
      {"迪子", CSA, sjisCsa("迪子"), "black 迪子 | white 田中太郎 | moves 2 | 序盤 | result 2", ""},
      {"邉田", CSA, sjisCsa("邉田"), "black 邉田 | white 田中太郎 | moves 2 | 序盤 | result 2", ""},
      {"德田 as the white name", CSA, sjisCsa("田中太郎", "德田"),
       "black 田中太郎 | white 德田 | moves 2 | 序盤 | result 2", ""},
      {"a CSA comment", CSA, sjisCsa("田中太郎", "佐藤一郎", "莉子"),
       "black 田中太郎 | white 佐藤一郎 | moves 2 | 莉子 | result 2", ""},
      {"a Kakinoki comment", KAKINOKI, cp932(kifRecord("田中太郎", "莉子")),
       "black 田中太郎 | white 佐藤一郎 | moves 2 | 莉子 | result 0", ""},
      {"a KI2 comment", KI2, cp932(ki2), "black 田中太郎 | white 佐藤一郎 | moves 3 | result 0", ""},
      {"an EUC-JP 祐", CSA, asciiCsa(eucMs("祐")), "black 祐 | white b | moves 2 | result 2", ""},
      {"裕", CSA, asciiCsa(eucMs("裕")), "black 裕 | white b | moves 2 | result 2", ""},
      {"雄", CSA, asciiCsa(eucMs("雄")), "black 雄 | white b | moves 2 | result 2", ""},
      {"蓮", CSA, asciiCsa(eucMs("蓮")), "black 蓮 | white b | moves 2 | result 2", ""},
      {"連", CSA, asciiCsa(eucMs("連")), "black 連 | white b | moves 2 | result 2", ""},
      {"露", CSA, asciiCsa(eucMs("露")), "black 露 | white b | moves 2 | result 2", ""},
      {"呂", CSA, asciiCsa(eucMs("呂")), "black 呂 | white b | moves 2 | result 2", ""},
      {"録", CSA, asciiCsa(eucMs("録")), "black 録 | white b | moves 2 | result 2", ""},
      {"由里", CSA, asciiCsa(eucMs("由里")), "black 由里 | white b | moves 2 | result 2", ""},
      {"雄亮", CSA, asciiCsa(eucMs("雄亮")), "black 雄亮 | white b | moves 2 | result 2", ""},
      {"五段", CSA, asciiCsa(eucMs("五段")), "black 五段 | white b | moves 2 | result 2", ""},
      {"悠", CSA, asciiCsa(eucMs("悠")), "black 悠 | white b | moves 2 | result 2", ""},
      {"湊", CSA, asciiCsa(eucMs("湊")), "black 湊 | white b | moves 2 | result 2", ""},
      {"豊", CSA, asciiCsa(eucMs("豊")), "black 豊 | white b | moves 2 | result 2", ""},
      {"翔", CSA, asciiCsa(eucMs("翔")), "black 翔 | white b | moves 2 | result 2", ""},
      {"竜", CSA, asciiCsa(eucMs("竜")), "black 竜 | white b | moves 2 | result 2", ""},
      {"龍", CSA, asciiCsa(eucMs("龍")), "black 龍 | white b | moves 2 | result 2", ""},
      {"two EUC-JP names", CSA, asciiCsa(eucMs("露"), eucMs("呂")), "black 露 | white 呂 | moves 2 | result 2", ""},
      {"a Shift_JIS 七", CSA, asciiCsa(cp932("七")), "black 七 | white b | moves 2 | result 2", ""},
      {"実", CSA, asciiCsa(cp932("実")), "black 実 | white b | moves 2 | result 2", ""},
      {"a Shift_JIS label with a UTF-8 name", KAKINOKI, joined(gui), "",
       "UTF-8 text in a Shift_JIS record at line " + std::to_string(whiteLine + 1) + ": 後手：佐藤天彦"},
      {"a KI2 record whose moves are marked ☗ and ☖", KI2, "先手：甲\n後手：乙\n☗７六歩 ☖３四歩 ☗２六歩\n", "",
       "no move can be read at line 3"},
      {"a Kakinoki record won by entering kings", KAKINOKI, cp932(kifRecord("甲", "x", "   3 入玉勝ち\n")),
       "black 甲 | white 佐藤一郎 | moves 2 | x | result 1", ""},
      {"a Kakinoki record won by declaration", KAKINOKI,
       cp932(kifRecord("甲", "x", "   3 ２六歩(27)   ( 0:01/00:00:03)\n   4 宣言勝ち\n")),
       "black 甲 | white 佐藤一郎 | moves 3 | x | result 2", ""},
      {"a Kakinoki name with blanks and a tab after it", KAKINOKI, cp932(kifRecord("渡辺明 \t", "x")),
       "black 渡辺明 | white 佐藤一郎 | moves 2 | x | result 0", ""},
  };
  for (const TextCase& c : cases) expectReadOrRefused(c, shownWithResult);
}


// The bytes of a UTF-8 text in an encoding, in Windows' form where the
// plain one lacks a character.
std::string encoded(const char* encoding, const std::string& utf8) {
  try {
    return test::iconvText("UTF-8", encoding, utf8);
  } catch (const std::exception&) {
    return test::iconvText("UTF-8", std::string(encoding) == "EUC-JP" ? "EUC-JP-MS" : "CP932", utf8);
  }
}

// A name that is the only text of an otherwise ASCII record reads as
// written, as a name, a header or a comment: its bytes read whole in its
// own encoding, which is never refused for them, and everyday kanji are far
// likelier than half-width katakana of the same bytes. The kanji of a KIF or
// KI2 record tell its encoding, and a header of half-width katakana that
// reads whole in it is read so.
TEST(RecordEncodings, OneNameReadsInTheEncodingThatReadsItWhole) {
  const struct {
    const char* name;
    const char* encoding;
  } names[] = {
      // Shift_JIS whose last byte opens a UTF-8 character.
      {"莉菜", "SHIFT_JIS"}, {"莉紗", "SHIFT_JIS"}, {"蜷川", "SHIFT_JIS"}, {"笙野", "SHIFT_JIS"},
      {"蛯沢", "SHIFT_JIS"}, {"萓場", "SHIFT_JIS"}, {"笘篠", "SHIFT_JIS"}, {"羯南", "SHIFT_JIS"},
      {"芒塚", "SHIFT_JIS"},
      // EUC-JP that is no Shift_JIS and opens a UTF-8 character last.
      {"藪崎", "EUC-JP"}, {"綺月", "EUC-JP"}, {"蟠渓", "EUC-JP"}, {"礒崎", "EUC-JP"},
      // EUC-JP that reads whole as Shift_JIS kanji and half-width katakana.
      {"筍吉", "EUC-JP"}, {"禧子", "EUC-JP"}, {"筍子", "EUC-JP"}, {"礒沼", "EUC-JP"},
      // EUC-JP everyday kanji whose bytes are half-width katakana in Shift_JIS.
      {"三笠", "EUC-JP"}, {"折笠", "EUC-JP"}, {"北澤", "EUC-JP"}, {"年枝", "EUC-JP"},
      {"桐渕", "EUC-JP"}, {"杢保", "EUC-JP"},
  };
  const auto record = [](const std::string& black, const std::string& event, const std::string& comment) {
    return "V2.2\nN+" + black + "\nN-Hanako\n" + event + "PI\n+\n+7776FU\n-3334FU\n" + comment +
           "+2726FU\n-8384FU\n%TORYO\n";
  };
  for (const auto& n : names) {
    const std::string bytes = encoded(n.encoding, n.name);
    const struct {
      const char* where;
      std::string text;
    } places[] = {
        {"N+", record(bytes, "", "")},
        {"$EVENT:", record("NAME", "$EVENT:" + bytes + "\n", "")},
        {"'*", record("NAME", "", "'* " + bytes + "\n")},
    };
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(n.name) + " in " + n.encoding + " after " + place.where);
      Record r;
      std::string reason;
      if (!load(CSA, place.text, r, reason)) {
        ADD_FAILURE() << misc::eucJpToUtf8(reason);
        continue;
      }
      const std::string read = place.where == std::string("N+")    ? r.playerName(BLACK)
                               : place.where == std::string("'*") ? r.moveRecord(1)->comment
                                                                   : r.header;
      EXPECT_EQ(misc::eucJpToUtf8(read), place.where == std::string("$EVENT:") ? std::string("EVENT:") + n.name
                                                                              : std::string(n.name));
      EXPECT_EQ(r.moveRecordCount(), 4);
    }
  }
  const std::string halfWidthA = "\x8e\xb1";  // "ｱ"
  const std::string kif = test::euc("先手：") + halfWidthA + test::euc("\n１ ７六歩(77)\n２ ３四歩(33)\n３ 投了\n");
  const std::string ki2 = test::euc("先手：") + halfWidthA + test::euc("\n▲７六歩    △３四歩\n");
  const TextCase cases[] = {
      {"an EUC-JP KIF with a half-width name", KAKINOKI, kif, "black ｱ | white  | moves 2", ""},
      {"an EUC-JP KI2 with a half-width name", KI2, ki2, "black ｱ | white  | moves 2", ""},
      {"the same with a white name", KI2, ki2 + test::euc("後手：乙\n"), "black ｱ | white 乙 | moves 2", ""},
      {"a Shift_JIS label with the EUC-JP name", KI2, test::sjis("先手：") + halfWidthA + test::euc("\n▲７六歩    △３四歩\n"),
       "", "EUC-JP text at line 1: "},
  };
  for (const TextCase& c : cases) expectReadOrRefused(c, shown);
}

// A KI2 line after the moves began that holds move text the reader cannot
// read refuses the record naming the line, as the record's text has it;
// no move is dropped in silence.
TEST(RecordEncodings, Ki2MovesThatCannotBeReadRefuseTheRecord) {
  const std::string head = "先手：甲\n後手：乙\n▲７六歩    △３四歩    ▲２二角成\n";
  const std::string unmarked = head + "同　銀    ４五角\n";
  const std::string otherMarks = head + "☖同　銀    ☗４五角\n";
  const TextCase cases[] = {
      {"unmarked moves in UTF-8", KI2, unmarked, "", "no move can be read at line 4: 同　銀"},
      {"in Shift_JIS", KI2, test::sjis(unmarked), "", "no move can be read at line 4: 同　銀"},
      {"in EUC-JP", KI2, test::euc(unmarked), "", "no move can be read at line 4: 同　銀"},
      {"moves marked ☗ and ☖ after moves marked ▲ and △", KI2, otherMarks, "",
       "no move can be read at line 4: ☖同　銀"},
      {"a record of moves marked ☗ and ☖", KI2, "先手：甲\n後手：乙\n☗７六歩 ☖３四歩 ☗２六歩\n", "",
       "no move can be read at line 3: ☗７六歩"},
      {"the moves with a comment, an ending and a variation", KI2,
       head + "*同　銀ならどうか\nまで3手で先手の勝ち\n\n変化：3手\n▲２六歩\n", "black 甲 | white 乙 | moves 3", ""},
  };
  for (const TextCase& c : cases) expectReadOrRefused(c, shown);
}

}  // namespace
}  // namespace kiv::record
