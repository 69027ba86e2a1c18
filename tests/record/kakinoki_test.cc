/*
 * Feeds game records in the KIF text format to the reader and checks the moves, times, comments,
 * player names, result and error messages that come out. Most tests build a short record as a
 * UTF-8 literal, convert it to the encoding under test and read it through a stream; the last two
 * go through KakinokiFile and the signature check on files. Text stored in a record and in error
 * messages is EUC-JP, so expected strings pass through euc() unless they are plain ASCII. Moves
 * are compared in CSA notation, which spells out side, origin, destination and piece and so shows
 * what a relative form such as "同" was resolved to.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "misc/text_encoding.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record_test_util.h"
#include "state/num_effect_state.h"

namespace kiv::record::kakinoki {
namespace {

using test::at;
using test::euc;
using test::sjis;

Record readKif(const std::string& bytes) { return test::readWith<InputStream>(bytes); }
std::string errorOf(const std::string& bytes) { return test::errorWith<InputStream, KakinokiIOError>(bytes); }

// One game that packs many line kinds together: comments before and after a move, a "同" move, a
// drop, a promotion and a refused promotion, a name line among the moves, a closing summary and a
// variation. The variation repeats number 3 with another move; it must neither add to the nine
// moves nor replace the third.
const std::string kGame =
    "開始日時：2021/10/02\n"
    "手合割：平手\n"
    "先手：Sente\n"
    "後手：Gote\n"
    "先手省略名：S\n"
    "*before the first move\n"
    "手数----指手---------消費時間--\n"
    "   1 ７六歩(77)   ( 0:01/00:00:01)\n"
    "*comment A\n"
    "*comment B\n"
    "   2 ３四歩(33)   ( 0:02/00:00:02)\n"
    "   3 ２二角成(88) ( 0:03/00:00:04)\n"
    "   4 同　銀(31)   ( 0:01/00:00:03)\n"
    "   5 ４五角打     ( 0:01/00:00:05)\n"
    "   6 ４二飛(82)   ( 0:01/00:00:04)\n"
    "   7 ３四角(45)   ( 0:01/00:00:06)\n"
    "   8 ３三銀(22)   ( 0:01/00:00:05)\n"
    "   9 ２三角不成(34) ( 0:01/00:00:07)\n"
    "後手：changed after the moves?\n"
    "  10 投了\n"
    "まで9手で先手の勝ち\n"
    "変化：3手\n"
    "   3 ６六歩(67)   ( 0:03/00:00:04)\n";

void expectGame(const Record& r) {
  EXPECT_EQ(r.playerName(BLACK), "Sente");
  EXPECT_EQ(r.playerName(WHITE), euc("changed after the moves?"));
  EXPECT_EQ(r.header, euc("開始日時：2021/10/02\n手合割：平手\n先手省略名：S\n手数----指手---------消費時間--"));
  ASSERT_EQ(r.moveRecordCount(), 9);
  EXPECT_EQ(r.moveRecord(0)->comment, "comment A\ncomment B");
  // These are the times per move, the figure before the slash. Move 3 reads "0:03/00:00:04", so 3
  // is expected; taking the running total would give 4.
  const int times[] = {1, 2, 3, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.moveRecord(i)->getTime(), times[i]) << i;
  EXPECT_EQ(r.result, Record::BLACK_WIN);
  const std::vector<Move> moves = r.mainLineMoves();
  EXPECT_EQ(csa::toText(moves[2]), "+8822UM");
  EXPECT_EQ(csa::toText(moves[3]), "-3122GI");
  EXPECT_EQ(csa::toText(moves[4]), "+0045KA");
  EXPECT_EQ(csa::toText(moves[8]), "+3423KA");
  const state::SimpleState s = test::finalPosition(r);
  EXPECT_EQ(at(s, 2, 3).ptype(), BISHOP);
  EXPECT_EQ(at(s, 3, 3).ptype(), SILVER);
  EXPECT_EQ(at(s, 4, 2).ptype(), ROOK);
  // Both pawns were taken by the dropped bishop: the one on 34 at move 7 and the one on 23 at move
  // 9. The bishop captured at move 3 is no longer in hand, as move 5 dropped it.
  EXPECT_EQ(s.countPiecesOnStand(BLACK, PAWN), 2);
  EXPECT_TRUE(s.checkConsistency(false));
}

TEST(KakinokiTest, ShiftJisUtf8EucJpAndCrLfGamesReadAlike) {
  // The name lines are read after the header, so the later 後手 line wins.
  for (const std::string& bytes : {sjis(kGame), test::withCrLf(sjis(kGame)), kGame, "\xef\xbb\xbf" + kGame,
                                   "#KIF version=2.0 encoding=UTF-8\n" + kGame, euc(kGame),
                                   "#KIF version=2.0 encoding=EUC-JP\n" + euc(kGame)}) {
    const Record r = readKif(bytes);
    Record copy = r;
    // A "#KIF" line that stays in the header would break the exact header comparison in
    // expectGame, so it is cut from a copy, up to and including its line end. Records without that
    // line are compared unchanged.
    if (r.header.rfind("#KIF", 0) == 0) copy.header = r.header.substr(r.header.find('\n') + 1);
    expectGame(copy);
  }
}

// The loser is the side to move, not a side named in the text: after one move WHITE resigns, and
// with no move played BLACK does.
TEST(KakinokiTest, ResignationBySideToMove) {
  EXPECT_EQ(readKif(sjis("   1 ７六歩(77)\n   2 投了\n")).result, Record::BLACK_WIN);
  EXPECT_EQ(readKif(sjis("   1 投了\n")).result, Record::WHITE_WIN);
}

TEST(KakinokiTest, OtherEndingsOfTheMoveList) {
  struct Case {
    const char* line;
    // With no move played BLACK is to move, and after one move WHITE is. Words that name a winner
    // or loser speak of the side to move, so their two results are opposite; repetition, impasse
    // and interruption give the same result for both.
    int afterNoMove, afterOneMove;
  } cases[] = {
      {"反則負け", Record::WHITE_WIN, Record::BLACK_WIN}, {"反則勝ち", Record::BLACK_WIN, Record::WHITE_WIN},
      {"詰み", Record::WHITE_WIN, Record::BLACK_WIN},     {"切れ負け", Record::WHITE_WIN, Record::BLACK_WIN},
      {"千日手", Record::SENNICHITE, Record::SENNICHITE}, {"持将棋", Record::JISHOGI, Record::JISHOGI},
      {"中断", Record::UNKNOWN, Record::UNKNOWN},
  };
  for (const Case& c : cases) {
    const std::string end = std::string(c.line) + "      ( 0:24/00:01:01)\n";
    EXPECT_EQ(readKif(sjis("   1 " + end)).result, c.afterNoMove) << c.line;
    const Record r = readKif(sjis("   1 ７六歩(77)   ( 0:05/00:00:05)\n   2 " + end));
    EXPECT_EQ(r.result, c.afterOneMove) << c.line;
    // The time on the ending line is not the last move's.
    ASSERT_EQ(r.moveRecordCount(), 1);
    EXPECT_EQ(r.moveRecord(0)->getTime(), 5);
  }
}

// The time is minutes and seconds before the slash, turned into seconds: "01:05" gives 60 + 5 =
// 65, and "120:00" gives 7200, so minutes may pass 59. Blanks inside the parentheses do not
// matter. A time that is absent, lacks the running total or has a non-digit leaves 0 and the move
// itself is still kept.
TEST(KakinokiTest, MoveTimes) {
  struct Case {
    const char* line;
    int seconds;
  } cases[] = {
      {"   1 ７六歩(77)   ( 0:12/00:00:12)", 12},   {"   1 ７六歩(77)    (01:05 / 00:01:05)", 65},
      {"   1 ７六歩(77)   (120:00/02:00:00)", 7200}, {"   1 ７六歩(77)", 0},
      {"   1 ７六歩(77)   ( 0:12)", 0},             {"   1 ７六歩(77)   (x:12/00:00:12)", 0},
  };
  for (const Case& c : cases) {
    const Record r = readKif(sjis(c.line + std::string("\n")));
    ASSERT_EQ(r.moveRecordCount(), 1) << c.line;
    EXPECT_EQ(r.moveRecord(0)->getTime(), c.seconds) << c.line;
  }
  // A drop line has no origin in parentheses; its time is still read.
  const Record d = readKif(sjis("   1 ７六歩(77)\n   2 ３四歩(33)\n   3 ２二角成(88)\n   4 同　銀(31)\n"
                                "   5 ４五角打     ( 0:09/00:00:09)\n"));
  ASSERT_EQ(d.moveRecordCount(), 5);
  EXPECT_EQ(d.moveRecord(4)->getTime(), 9);
}

TEST(KakinokiTest, SameSquareFirstAndPromotedPieces) {
  // "同" as the first move has no square: the line holds no move and is
  // passed over.
  EXPECT_EQ(readKif(sjis("   1 同　歩(77)\n")).moveRecordCount(), 0);
  // "王" names the king; "同" directly followed by the piece works too.
  const Record r = readKif(sjis("   1 ５八王(59)\n   2 ３四歩(33)\n   3 ５九玉(58)\n   4 ３五歩(34)\n"
                                "   5 ３六歩(37)\n   6 同歩(35)\n"));
  ASSERT_EQ(r.moveRecordCount(), 6);
  // The pawn from 35 lands on 36, the destination of move 5, although no blank stands between "同"
  // and the piece.
  EXPECT_EQ(csa::toText(r.mainLineMoves()[5]), "-3536FU");
}

TEST(KakinokiTest, MoveNumbersFromAThousand) {
  std::string text;
  // Each king steps forward and back, so the position recurs every four moves and any number of
  // legal moves can be produced. The repetition must not stop the reader.
  const char* cycle[] = {"５八玉(59)", "５二玉(51)", "５九玉(58)", "５一玉(52)"};
  for (int i = 1; i <= 1002; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d ", i);
    text += std::string(number) + cycle[(i - 1) % 4] + "   ( 0:01/00:00:01)\n";
  }
  EXPECT_EQ(readKif(sjis(text)).moveRecordCount(), 1002);
}

TEST(KakinokiTest, BrokenMovesAreErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"   1 ７六歩\n", "error in move from at line 1"},
      {"   1 ７六歩(00)\n", "error in move from"},
      {"   1 ７六歩(70)\n", "error in move from"},
      {"   1 ７六歩(7)\n", "error in move from"},
      {"   1 ７六歩(770)\n", "error in move from"},
      {"   1 ７六歩(-77)\n", "error in move from"},
      {"   1 ７六と(77)\n", "illegal move at line 1"},  // no tokin there: the move check refuses it
      {"   1 ７六杏(77)\n", "unknown piece"},   // one-character promoted forms are no piece names
      {"   1 ７六\n", "unknown piece"},
      {"   1 ７六歩(77)\n   2 同\n", "at line 2"},
      {"   1 ７六金成(69)\n", "piece cannot promote"},
      {"手合割：香落ち\n   1 ３四歩(33)\n", "handicapped game records are not available at line 1"},
      {"後手の持駒：なし\n|v香v桂v銀v金v玉v金v銀v桂v香|一\n", "position diagram are not available at line 2"},
      {"後手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n|v香v桂v銀v金v玉v金v銀v桂v香|一\n",
       "position diagram are not available at line 4"},
  };
  for (const Case& c : cases)
    EXPECT_NE(errorOf(sjis(c.text)).find(c.message), std::string::npos) << c.text << " -> " << errorOf(sjis(c.text));

  // An illegal move: the message names the line, the move as written and
  // why; the board goes to standard error only.
  struct Illegal {
    // The rows also fix the order of the checks. "７九銀(69)" names a gold's square and goes to a
    // square held by its own silver, yet the origin is what gets reported; only "７九金(69)", whose
    // origin is right, reaches the destination check.
    const char* text;
    const char* message;
  } illegal[] = {
      {"   1 ７六歩(77)\n   2 ７五歩(77)   ( 0:01/00:00:01)\n",
       "illegal move at line 2: ７五歩(77): no piece of the side to move on the origin square"},
      {"   1 ５五角(88)\n", "illegal move at line 1: ５五角(88): the way is blocked"},
      {"   1 ７六飛(77)\n", "illegal move at line 1: ７六飛(77): the origin square holds another piece"},
      {"   1 ６九金(59)\n", "illegal move at line 1: ６九金(59): the origin square holds another piece"},
      {"   1 ７九銀(69)\n", "illegal move at line 1: ７九銀(69): the origin square holds another piece"},
      {"   1 ７六歩(77)\n   2 ５四金(55)\n",
       "illegal move at line 2: ５四金(55): no piece of the side to move on the origin square"},
      {"   1 ７九金(69)\n", "illegal move at line 1: ７九金(69): the destination holds a piece of the same side"},
      {"   1 ５五歩打\n", "illegal move at line 1: ５五歩打: no such piece in hand"},
      {"   1 ７五歩(77)\n", "illegal move at line 1: ７五歩(77): the piece cannot move or promote that way"},
  };
  for (const Illegal& c : illegal) {
    testing::internal::CaptureStderr();
    const std::string e = errorOf(sjis(c.text));
    // Ends the capture before the expectations run, so that their own output is not swallowed and
    // the next row can start a new capture.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(e, euc(c.message)) << c.text;
    // "P1-KY" begins the top rank of a board in CSA form, with WHITE's lance still in its corner,
    // so finding it shows that the board was printed.
    EXPECT_NE(err.find("P1-KY"), std::string::npos) << err;
  }
  // Moves before the bad line stay in a stream's record.
  Record r;
  std::istringstream is(sjis("   1 ７六歩(77)\n   2 ７五歩(77)\n"));
  InputStream reader(is);
  // The record belongs to the caller and is filled as lines are read, so it outlives the exception
  // with the first move in it.
  EXPECT_THROW(reader.readRecord(&r), KakinokiIOError);
  EXPECT_EQ(r.moveRecordCount(), 1);
}

// A numbered line that holds no move (a word in place of the move, "同"
// before any move) is passed over, with the moves before it kept; the side
// to move stays, so a move after it that the other side made is refused.
// A win by declaration ("宣言勝ち", "入玉勝ち") is the side to move's, as
// in a CSA record's "%KACHI".
// A move word that begins with a square's digit but cannot be read, and a
// move that cannot be played, are errors naming the line.
TEST(KakinokiTest, NumberedLinesWithoutAMoveArePassedOver) {
  struct Ending {
    const char* lines;  // after "   1 ７六歩(77)"
    int moves;
    int result;
  } endings[] = {
      {"   2 宣言勝ち\n", 1, Record::WHITE_WIN},
      {"   2 時間切れ\n", 1, Record::UNKNOWN},
      {"   2 宣言勝ち   ( 0:03/00:00:04)\nまで1手で後手の勝ち\n", 1, Record::WHITE_WIN},
      {"   2 ３四歩(33)\n   3 パス\n", 2, Record::UNKNOWN},
      {"   2 パス\n   3 パス\n", 1, Record::UNKNOWN},
      {"   2 パス\n   3 ３四歩(33)\n   4 投了\n", 2, Record::WHITE_WIN},
      {"   2 中断\n", 1, Record::UNKNOWN},
      {"   2 入玉勝ち\n", 1, Record::WHITE_WIN},
      {"   2 不詰\n", 1, Record::UNKNOWN},
      {"   2 \n", 1, Record::UNKNOWN},
      {"   2 xy\n", 1, Record::UNKNOWN},
      {"   2 詰み\n", 1, Record::BLACK_WIN},
      {"    \n  * \n", 1, Record::UNKNOWN},
      // A board diagram after the moves, its column numbers in full-width digits.
      {"   2 ３四歩(33)\n後手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n"
       "|v香v桂v銀v金v玉v金v銀v桂v香|一\n",
       2, Record::UNKNOWN},
      {"９ ８ ７ ６ ５ ４ ３ ２ １\n", 1, Record::UNKNOWN},
  };
  for (const Ending& e : endings) {
    const std::string text = "   1 ７六歩(77)\n" + std::string(e.lines);
    Record r;
    try {
      r = readKif(sjis(text));
    } catch (const KakinokiIOError& error) {
      // A throw is recorded as a failure of this row alone, so the remaining rows still run.
      ADD_FAILURE() << text << " -> " << error.what();
      continue;
    }
    EXPECT_EQ(r.moveRecordCount(), e.moves) << text;
    EXPECT_EQ(r.result, e.result) << text;
    EXPECT_EQ(csa::toText(r.mainLineMoves().front()), "+7776FU") << text;
  }
  // "同" with no move before it, then the first move.
  const Record same = readKif(sjis("   1 同　歩(77)\n   1 ７六歩(77)\n"));
  // The number 1 stands on both lines; the move is accepted because of the position reached, not
  // because of its number.
  ASSERT_EQ(same.moveRecordCount(), 1);
  EXPECT_EQ(csa::toText(same.mainLineMoves()[0]), "+7776FU");

  struct Case {
    const char* text;
    const char* message;
  } errors[] = {
      {"   1 ７六歩(77)\n   2 ３十歩(33)\n   3 ２六歩(27)\n", "no move can be read at line 2: ３十歩(33)"},
      {"   1 ７六歩(77)\n   2 ０四歩(33)\n", "no move can be read at line 2: ０四歩(33)"},
      {"   1 ７六歩(77)\n   2 ３四(33)\n", "unknown piece"},
      {"   1 ７六歩(77)\n   2 パス\n   3 ２六歩(27)\n",
       "illegal move at line 3: ２六歩(27): no piece of the side to move on the origin square"},
      {"   1 同　歩(77)\n   2 ３四歩(33)\n",
       "illegal move at line 2: ３四歩(33): no piece of the side to move on the origin square"},
  };
  for (const Case& c : errors) {
    // An illegal move prints the board to standard error. The capture keeps that out of the test
    // output, and its text is dropped because only the message matters here.
    testing::internal::CaptureStderr();
    const std::string message = errorOf(sjis(c.text));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(euc(c.message)), std::string::npos) << c.text << " -> " << message;
  }
}

// Names with the extension kanji Windows programs write read alike from
// Shift_JIS (CP932) and UTF-8.
TEST(KakinokiTest, ExtensionKanjiInNames) {
  // 髙 and 﨑 are not in plain Shift_JIS, so the conversion names CP932. The names are turned back
  // from EUC-JP to UTF-8 before comparing, which shows that neither character was lost on the way
  // in.
  const std::string text = "先手：髙見\n後手：山﨑\n   1 ７六歩(77)\n";
  for (const std::string& bytes : {test::iconvText("UTF-8", "CP932", text), text}) {
    const Record r = readKif(bytes);
    EXPECT_EQ(misc::eucJpToUtf8(r.playerName(BLACK)), "髙見");
    EXPECT_EQ(misc::eucJpToUtf8(r.playerName(WHITE)), "山﨑");
    EXPECT_EQ(r.moveRecordCount(), 1);
  }
}

TEST(KakinokiTest, FilesAndSignatures) {
  const std::string dir = ::testing::TempDir();
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    // Binary mode keeps the bytes and line ends as given. The temporary stream closes at the end
    // of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const struct {
    // A std::string rather than a C string, because the last row contains a zero byte; its length
    // of 5 is given explicitly, and 507 more bytes make 512. The "#" in it is not at the start and
    // must not pass for a signature.
    std::string firstLine;
    bool kakinoki;
  } cases[] = {
      {"#KIF version=2.0 encoding=Shift_JIS", true},
      {sjis("# ---- Kifu for Windows V7 V7.70 棋譜ファイル ----"), true},
      {sjis("# ---- 柿木将棋 棋譜ファイル ----"), true},
      {"# KIF形式棋譜ファイル", true},  // UTF-8
      {sjis("開始日時：2021/10/02 22:35:06"), true},
      {sjis("手合割：平手"), true},
      {sjis("戦型：矢倉"), true},
      {"KIFU", true},
      {sjis("先手：A"), true},
      {"hello", false},
      {"", false},
      {std::string("\x01\x02#\x00\x03", 5) + std::string(507, '\x10'), false},
  };
  // Each row overwrites the same file. The empty row gets no line end, so it tests a file of zero
  // bytes.
  for (const auto& c : cases)
    EXPECT_EQ(hasKakinokiSignature(write("sig.kif", c.firstLine + (c.firstLine.empty() ? "" : "\r\n"))), c.kakinoki)
        << c.firstLine;
  // A missing file simply has no signature, whereas opening it as a KakinokiFile throws.
  EXPECT_FALSE(hasKakinokiSignature(dir + "/does-not-exist.kif"));
  EXPECT_TRUE(hasKakinokiSignature(test::dataPath("gui-export-sjis.kif")));
  EXPECT_TRUE(hasKakinokiSignature(test::dataPath("gui-export-utf8.kifu")));

  EXPECT_THROW(KakinokiFile(dir + "/does-not-exist.kif"), KakinokiIOError);
  const KakinokiFile f(write("game.kif", sjis(kGame)));
  EXPECT_EQ(f.record().moveRecordCount(), 9);
  EXPECT_NO_THROW(f.initialEffectState());
}

TEST(KakinokiTest, RealRecords) {
  const KakinokiFile a(test::dataPath("gui-export-sjis.kif"));
  EXPECT_EQ(a.record().moveRecordCount(), 281);
  EXPECT_EQ(a.record().playerName(BLACK), "KifuwarabeW31B22");
  EXPECT_EQ(a.record().result, Record::WHITE_WIN);  // "反則勝ち" with WHITE to move
  EXPECT_EQ(a.record().moveRecord(36)->getTime(), 1);
  EXPECT_EQ(a.record().moveRecord(35)->getTime(), 0);
  // Five bytes are one star and two kanji of two bytes each in EUC-JP. Reading removes one leading
  // star, as kGame's comments show, so the star left here belongs to the comment's text.
  EXPECT_EQ(a.record().moveRecord(0)->comment.substr(0, 5), "*" + euc("対局"));
  EXPECT_TRUE(test::finalPosition(a.record()).checkConsistency(false));
  const KakinokiFile b(test::dataPath("gui-export-utf8.kifu"));
  EXPECT_EQ(b.record().moveRecordCount(), 52);
  EXPECT_EQ(b.record().playerName(WHITE), "Kifuwarabe");
  EXPECT_EQ(b.record().result, Record::WHITE_WIN);  // "反則負け" with BLACK to move
  EXPECT_EQ(b.record().moveRecord(40)->getTime(), 18);
  EXPECT_EQ(b.record().moveRecord(51)->getTime(), 0);
  EXPECT_EQ(b.record().header.substr(0, b.record().header.find('\n')), euc("# KIF形式棋譜ファイル"));
  // The same game as the CSA record of the tournament.
  const csa::CsaFile c(test::dataPath("wcsc31.csa"));
  EXPECT_EQ(b.record().mainLineMoves(), c.record().mainLineMoves());
}

}  // namespace
}  // namespace kiv::record::kakinoki
