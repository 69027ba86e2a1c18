// Move texts of the lists and the order of sorted move lists.
#include "board/move_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace kiv;
using kavrel::gui::compareMoves;
using kavrel::gui::moveText;
using kavrel::gui::ptypeKanji;

namespace {
std::string utf8(const QString& s) { return s.toStdString(); }
}  // namespace

TEST(MoveText, BoardMovesDropsAndPromotions) {
  struct Case {
    Move move;
    const char* text;
  };
  const Case cases[] = {
      {Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK), "▲7六歩 (7七)"},
      {Move(Position(5, 5), PAWN, WHITE), "△5五歩"},
      {Move(Position(2, 3), Position(2, 2), PPAWN, PTYPE_EMPTY, true, BLACK), "▲2二と (2三)"},
      {Move(Position(8, 8), Position(2, 2), PBISHOP, BISHOP, true, BLACK), "▲2二馬 (8八)"},
      {Move(Position(1, 9), Position(1, 1), LANCE, LANCE, false, WHITE), "△1一香 (1九)"},
      {Move(Position(5, 1), Position(5, 2), KING, PTYPE_EMPTY, false, WHITE), "△5二玉 (5一)"},
      {Move(Position(9, 9), ROOK, BLACK), "▲9九飛"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, utf8(moveText(c.move)));
}

TEST(MoveText, PassesAndSpecialMoves) {
  EXPECT_EQ("PASS", utf8(moveText(Move::PASS(BLACK))));
  EXPECT_EQ("PASS", utf8(moveText(Move::PASS(WHITE))));
  EXPECT_EQ("INVALID", utf8(moveText(MOVE_INVALID)));
  EXPECT_EQ("INVALID", utf8(moveText(MOVE_DECLARE_WIN)));
}

TEST(MoveText, PtypeKanji) {
  const char* expected[PTYPE_SIZE] = {"", "", "と", "杏", "圭", "全", "馬", "竜",
                                      "玉", "金", "歩", "香", "桂", "銀", "角", "飛"};
  for (int t = 0; t < PTYPE_SIZE; ++t) EXPECT_EQ(expected[t], utf8(ptypeKanji(static_cast<Ptype>(t)))) << t;
  EXPECT_TRUE(ptypeKanji(PTYPE_EMPTY).isEmpty());
}

TEST(CompareMoves, PassesComeFirstThenFileRankAndPieceValue) {
  const Move pass = Move::PASS(BLACK);
  const Move to19 = Move(Position(1, 8), Position(1, 9), ROOK, PTYPE_EMPTY, false, BLACK);
  const Move to21 = Move(Position(2, 2), Position(2, 1), ROOK, PTYPE_EMPTY, false, BLACK);
  EXPECT_EQ(0, compareMoves(pass, Move::PASS(WHITE)));
  EXPECT_EQ(0, compareMoves(MOVE_INVALID, pass));
  EXPECT_EQ(-1, compareMoves(pass, to19));
  EXPECT_EQ(1, compareMoves(to19, pass));
  EXPECT_EQ(-1, compareMoves(to19, to21));
  EXPECT_EQ(1, compareMoves(to21, to19));

  const Move to23 = Move(Position(2, 4), Position(2, 3), ROOK, PTYPE_EMPTY, false, BLACK);
  EXPECT_EQ(-1, compareMoves(to21, to23));

  // Same square: by value of the piece after the move plus its basic form.
  const Move pawn = Move(Position(2, 4), Position(2, 3), PAWN, PTYPE_EMPTY, false, BLACK);
  const Move promotedPawn = Move(Position(2, 4), Position(2, 3), PPAWN, PTYPE_EMPTY, true, BLACK);
  const Move gold = Move(Position(3, 3), Position(2, 3), GOLD, PTYPE_EMPTY, false, BLACK);
  EXPECT_EQ(-1, compareMoves(pawn, promotedPawn));
  EXPECT_EQ(1, compareMoves(promotedPawn, pawn));
  EXPECT_EQ(-1, compareMoves(pawn, gold));
  // A drop and a board move of one kind to one square compare equal.
  EXPECT_EQ(0, compareMoves(pawn, Move(Position(2, 3), PAWN, BLACK)));
  EXPECT_EQ(0, compareMoves(to23, Move(Position(2, 9), Position(2, 3), ROOK, PTYPE_EMPTY, false, BLACK)));
}

TEST(CompareMoves, SortingGivesAStrictOrder) {
  std::vector<Move> moves = {
      Move(Position(5, 5), GOLD, BLACK),
      Move(Position(1, 2), Position(1, 1), PLANCE, PTYPE_EMPTY, true, BLACK),
      Move::PASS(BLACK),
      Move(Position(1, 2), Position(1, 1), LANCE, PTYPE_EMPTY, false, BLACK),
      Move(Position(5, 4), PAWN, BLACK),
      Move(Position(5, 5), PAWN, BLACK),
  };
  std::stable_sort(moves.begin(), moves.end(), [](Move a, Move b) { return compareMoves(a, b) < 0; });
  std::vector<std::string> texts;
  for (Move m : moves) texts.push_back(utf8(moveText(m)));
  const std::vector<std::string> expected = {"PASS", "▲1一香 (1二)", "▲1一杏 (1二)", "▲5四歩", "▲5五歩", "▲5五金"};
  EXPECT_EQ(expected, texts);
}

// Text from outside shown on one line: what cannot be seen, or would break
// the line or draw over its neighbours, is written as an escape.
TEST(VisibleText, HiddenCharactersAndStackedMarksBecomeEscapes) {
  using kavrel::gui::visibleText;
  const QString acute(QChar(0x301));
  const QString manyAccents = QStringLiteral("a") + acute.repeated(10000);
  struct Case {
    const char* what;
    QString in;
    QString out;
  } cases[] = {
      {"plain", QStringLiteral("test+g-600-0+alice+bob+1"), QStringLiteral("test+g-600-0+alice+bob+1")},
      {"a direction override", QString::fromUtf8("rlo\u202egnp.exe"), QStringLiteral("rlo\\u202egnp.exe")},
      {"an escape sequence", QStringLiteral("a\x1b[31mred"), QStringLiteral("a\\x1b[31mred")},
      {"a tab", QStringLiteral("tab\there"), QStringLiteral("tab\\there")},
      {"a line separator", QString::fromUtf8("one\u2028two"), QStringLiteral("one\\u2028two")},
      {"Japanese", QString::fromUtf8("羽生善治"), QString::fromUtf8("羽生善治")},
      // Two marks on one letter are what real writing needs at most here:
      // Vietnamese written decomposed, Thai vowel and tone, a voiced kana.
      {"Vietnamese", QString::fromUtf8("Vie\u0323\u0302t"), QString::fromUtf8("Vie\u0323\u0302t")},
      {"Thai", QString::fromUtf8("\u0e01\u0e34\u0e48"), QString::fromUtf8("\u0e01\u0e34\u0e48")},
      {"a voiced kana", QString::fromUtf8("\u304b\u3099"), QString::fromUtf8("\u304b\u3099")},
      {"joined emoji", QString::fromUtf8("\U0001F469\u200d\U0001F4BB"), QString::fromUtf8("\U0001F469\u200d\U0001F4BB")},
      {"three accents", QStringLiteral("a") + acute.repeated(3), QStringLiteral("a") + acute.repeated(2) + QStringLiteral("\\u0301")},
      {"ten thousand accents", manyAccents, QStringLiteral("a") + acute.repeated(2) + QStringLiteral("\\u0301").repeated(9998)},
      // A joiner between them does not start a new letter.
      {"accents around a joiner", QStringLiteral("a") + acute.repeated(2) + QChar(0x200d) + acute,
       QStringLiteral("a") + acute.repeated(2) + QChar(0x200d) + QStringLiteral("\\u0301")},
      {"each letter its own", QStringLiteral("a") + acute.repeated(2) + QStringLiteral("b") + acute.repeated(2),
       QStringLiteral("a") + acute.repeated(2) + QStringLiteral("b") + acute.repeated(2)},
      {"tag characters outside the basic plane", QString::fromUtf8("flag\U000E0067\U000E0062"),
       QStringLiteral("flag\\U000e0067\\U000e0062")},
      {"marks outside the basic plane", QString::fromUtf8("x\U0001D167\U0001D167\U0001D167"),
       QString::fromUtf8("x\U0001D167\U0001D167") + QStringLiteral("\\U0001d167")},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(visibleText(c.in)), utf8(c.out)) << c.what;
}

// A text given to a widget with a limit, and what it shows.
struct ShownCase {
  const char* what;
  QString in;
  qsizetype limit;
  QString out;
};

// Text from outside given to a widget: its start, escaped, never more than
// the limit of shown characters, with how many characters were left out.
TEST(ShownText, ShowsTheEscapedStartAndCountsTheRest) {
  using kavrel::gui::shownText;
  const QString acute(QChar(0x301));
  const QString note = QStringLiteral(" [... %1 more characters not shown]");
  const QString face = QString::fromUtf8("\U0001F600");  // a pair of surrogates
  const ShownCase cases[] = {
      {"short", QStringLiteral("hello"), 5, QStringLiteral("hello")},
      {"cut", QStringLiteral("hello world"), 5, QStringLiteral("hello") + note.arg(6)},
      {"escapes count as shown", QStringLiteral("a\x1b[31m"), 5, QStringLiteral("a\\x1b") + note.arg(4)},
      {"an escape is never split", QStringLiteral("ab\x1b"), 5, QStringLiteral("ab") + note.arg(1)},
      {"nor a pair of surrogates", QStringLiteral("abcd") + face, 5, QStringLiteral("abcd") + note.arg(2)},
      {"marks past two", QStringLiteral("a") + acute.repeated(5), 9,
       QStringLiteral("a") + acute.repeated(2) + QStringLiteral("\\u0301") + note.arg(2)},
      {"nothing fits", QStringLiteral("\x1b"), 3, note.arg(1)},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(utf8(shownText(c.in, c.limit)), utf8(c.out)) << c.what;
  // The default limit, whatever the length.
  const QString huge = QString(QChar(0x202e)).repeated(1 << 20);
  const QString shown = shownText(huge);
  EXPECT_EQ(shown, QStringLiteral("\\u202e").repeated(kavrel::gui::MAX_SHOWN_CHARS / 6) +
                       note.arg(huge.size() - kavrel::gui::MAX_SHOWN_CHARS / 6));
  EXPECT_EQ(kavrel::gui::visibleText(huge.left(3)), QStringLiteral("\\u202e").repeated(3));
}

// A text of several lines from outside (a comment): escaped and cut as one
// line is, while its line feeds stay line feeds.
TEST(ShownText, ATextOfSeveralLinesKeepsItsLineFeeds) {
  using kavrel::gui::shownLines;
  const QString note = QStringLiteral(" [... %1 more characters not shown]");
  const ShownCase cases[] = {
      {"lines", QStringLiteral("one\ntwo\n\nthree"), 20, QStringLiteral("one\ntwo\n\nthree")},
      {"a line feed counts as one", QStringLiteral("ab\ncd\nef"), 5, QStringLiteral("ab\ncd") + note.arg(3)},
      {"other controls are escaped", QStringLiteral("a\r\n\tb\x1b"), 20, QStringLiteral("a\\r\n\\tb\\x1b")},
      {"an override is escaped", QStringLiteral("end \u202eoverride\n"), 30,
       QStringLiteral("end \\u202eoverride\n")},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(utf8(shownLines(c.in, c.limit)), utf8(c.out)) << c.what;
  // The default limit, whatever the length; only the start is looked at.
  const qsizetype limit = kavrel::gui::MAX_SHOWN_TEXT_CHARS;
  const QString huge = QStringLiteral("x\n").repeated(8 << 20);
  EXPECT_EQ(shownLines(huge), QStringLiteral("x\n").repeated(limit / 2) + note.arg(huge.size() - limit));
}
