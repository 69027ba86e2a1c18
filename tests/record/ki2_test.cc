#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/ki2.h"
#include "record_test_util.h"
#include "state/num_effect_state.h"


namespace kiv::record::ki2 {
namespace {

using test::euc;
using test::sjis;

Record readKi2(const std::string& bytes) { return test::readWith<InputStream>(bytes); }
std::string errorOf(const std::string& bytes) { return test::errorWith<InputStream, Ki2IOError>(bytes); }

std::string csaLine(const Record& r) {
  std::string s;
  for (Move m : r.mainLineMoves()) s += csa::toText(m) + " ";
  return s;
}

const std::string kGame =
    "開始日時：2021/10/02\n"
    "手合割：平手　　\n"
    "先手：Sente\n"
    "後手：Gote\n"
    "  * a comment\n"
    "▲７六歩    △３四歩\t▲２二角成\n"
    "△同　銀 ▲４五角打 △４二飛\n"
    "▲３四角△３三銀▲２三角不成　\n"
    "△５二玉 ▲５八王 △５一玉 ▲５九玉\n"
    "まで13手で後手の勝ち\n";
const std::string kGameCsa =
    "+7776FU -3334FU +8822UM -3122GI +0045KA -8242HI +4534KA -2233GI +3423KA -5152OU +5958OU -5251OU +5859OU ";

TEST(Ki2Test, GameInEncodingsAndLineEnds) {
  for (const std::string& bytes : {sjis(kGame), test::withCrLf(sjis(kGame)), kGame, euc(kGame)}) {
    const Record r = readKi2(bytes);
    EXPECT_EQ(csaLine(r), kGameCsa);
    EXPECT_EQ(r.playerName(BLACK), "Sente");
    EXPECT_EQ(r.playerName(WHITE), "Gote");
    EXPECT_TRUE(r.getInitialState() == state::SimpleState(state::HIRATE));
    EXPECT_TRUE(test::finalPosition(r).checkConsistency(false));
  }
  // A lead byte with nothing after it is no Shift_JIS text.
  EXPECT_EQ(errorOf(sjis(kGame) + "\x81"), "byte 0x81 is no Shift_JIS text at line 11: \\x81");
}

TEST(Ki2Test, SplittingMoveTexts) {
  // Blanks inside a text, one text per line, a stray byte at the end.
  EXPECT_EQ(csaLine(readKi2(sjis("▲７ 六歩\n△３四歩\n▲２二角成") + "x")), "+7776FU -3334FU +8822UM ");
  // "同" across lines.
  EXPECT_EQ(csaLine(readKi2(sjis("▲７六歩△３四歩▲２二角成\n△同銀"))), "+7776FU -3334FU +8822UM -3122GI ");
  // Variations after the main line are not read.
  EXPECT_EQ(csaLine(readKi2(sjis("▲７六歩△３四歩\n変化：２手\n△８四歩\n"))), "+7776FU -3334FU ");
  // A full-width blank after the text does not hide the promotion.
  EXPECT_EQ(csaLine(readKi2(sjis("▲７六歩△３四歩▲２二角成　△同　銀"))), "+7776FU -3334FU +8822UM -3122GI ");
}

TEST(Ki2Test, HeadersAndEmptyInput) {
  const Record empty = readKi2("");
  EXPECT_EQ(empty.moveRecordCount(), 0);
  EXPECT_EQ(empty.playerName(BLACK), "");
  // Exactly the header word and colon sets nothing.
  EXPECT_EQ(readKi2(sjis("先手：\n")).playerName(BLACK), "");
  EXPECT_EQ(readKi2(sjis("手合割：平手\n")).moveRecordCount(), 0);
  const std::string handicap = "ERROR: Komaochi (handicapped game) records are not available: ";
  EXPECT_EQ(errorOf(sjis("手合割：香落ち\n▲７六歩\n")), handicap);
}

TEST(Ki2Test, UnmatchedMoveIsAnError) {
  const struct {
    const char* text;
    const char* where;
  } cases[] = {
      {"▲７五歩\n", "at line 1"},
      {"▲７六歩\n△７六歩\n", "at line 2"},
      {"▲同　歩\n", "at line 1"},
      {"△３四歩\n", "at line 1"},  // the mark disagrees with the side to move
      {"▲パス\n", "at line 1"},
      {"▲７六杏\n", "at line 1"},
  };
  for (const auto& c : cases) {
    const std::string e = errorOf(sjis(c.text));
    EXPECT_NE(e.find(c.where), std::string::npos) << c.text << " -> " << e;
  }
  Record r;
  std::istringstream is(sjis("▲７六歩\n△７六歩\n"));
  InputStream reader(is);
  EXPECT_THROW(reader.readRecord(&r), Ki2IOError);
  EXPECT_EQ(r.moveRecordCount(), 1);
}

TEST(Ki2Test, FileErrors) {
  EXPECT_THROW(Ki2File("/nonexistent/game.ki2"), Ki2IOError);
  std::istringstream is;
  is.setstate(std::ios::badbit);
  EXPECT_THROW(InputStream reader(is), Ki2IOError);
}

}  // namespace
}  // namespace kiv::record::ki2
