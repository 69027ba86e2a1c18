/*
 * Exercises the conversion between CSA text and moves, squares, piece types and players, in both
 * directions. A move text names the side, two squares and the piece as it is after the move, so
 * the reader needs a position to find out what moved, whether it promoted and what it captured.
 * The reader throws CsaIOError on text it refuses, while whyNoMove reports the same refusal as
 * words and gives an empty string for a good move. Neither accepts anything after the move; the
 * seconds a server appends have a parser of their own.
 */
#include "record/csa_notation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "state/simple_state.h"

using namespace kiv;
using namespace kiv::record::csa;
using kiv::state::SimpleState;

namespace {

// Gives the reader's error text, or "(accepted)" when nothing is thrown, so that one table can
// hold both outcomes. Exceptions of another type pass through and fail the test.
std::string errorOf(const std::string& text, const SimpleState& s) {
  try {
    strToMove(text, s);
  } catch (const CsaIOError& e) {
    return e.what();
  }
  return "(accepted)";
}

}  // namespace

TEST(CsaNotation, ReadsMovesAgainstThePosition) {
  const SimpleState s(state::HIRATE);
  const Move pawn = strToMove("+7776FU", s);
  EXPECT_EQ(pawn, Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK));
  EXPECT_EQ(toText(pawn), "+7776FU");

  // No legality test: the bishop jumps over the pawns.
  const Move horse = strToMove("+8822UM", s);
  // The text never says that a piece promotes. It names UM while the board holds a bishop on 88,
  // and that difference makes the move a promotion; the captured bishop is likewise taken from the
  // board, on 22.
  EXPECT_TRUE(horse.isPromotion());
  EXPECT_EQ(horse.from(), Position(8, 8));
  EXPECT_EQ(horse.to(), Position(2, 2));
  EXPECT_EQ(horse.ptype(), PBISHOP);
  EXPECT_EQ(horse.capturePtype(), BISHOP);
  EXPECT_EQ(toText(horse), "+8822UM");

  // Square 00 as the origin means a drop. It is accepted although BLACK has no bishop in hand at
  // the start, as the reader does not look for one.
  const Move drop = strToMove("+0055KA", s);
  EXPECT_EQ(drop, Move(Position(5, 5), BISHOP, BLACK));
  EXPECT_EQ(toText(drop), "+0055KA");

  // The side comes from the sign, not from the position: a WHITE move is read here while BLACK is
  // to move.
  const Move white = strToMove("-3334FU", s);
  EXPECT_EQ(white, Move(Position(3, 3), Position(3, 4), PAWN, PTYPE_EMPTY, false, WHITE));
  EXPECT_EQ(toText(white), "-3334FU");

  EXPECT_EQ(strToMove("%KACHI", s), MOVE_DECLARE_WIN);
  EXPECT_EQ(strToMove("%TORYO", s), MOVE_INVALID);
  // A pass has no sign in its text, so its side is the position's side to move, and the same text
  // gives different moves for the two sides.
  EXPECT_EQ(strToMove("%PASS", s), Move::PASS(BLACK));
  SimpleState w = s;
  w.setTurn(WHITE);
  EXPECT_EQ(strToMove("%PASS", w), Move::PASS(WHITE));

  std::string buf = "anything longer";
  // The overload with a string replaces what the buffer held and returns the text as well; the
  // stream overloads below append, which lets four outputs run together.
  EXPECT_EQ(toText(white, buf), "-3334FU");
  EXPECT_EQ(buf, "-3334FU");
  std::ostringstream os;
  toText(horse, os);
  toText(PKNIGHT, os);
  toText(Position(1, 9), os);
  toText(s.pieceAt(Position(5, 1)), os);
  EXPECT_EQ(os.str(), "+8822UMNK19-OU");
}

TEST(CsaNotation, RefusesBadMoveTexts) {
  const SimpleState s(state::HIRATE);
  // The reader checks form, not legality. "+7776TO" passes although a pawn cannot promote there,
  // "+5554FU" fails because 55 is empty, and "+7776KI" because a pawn never turns into a gold.
  // "%TORYO " with its blank matches no special word and is then refused for its first character,
  // which is neither + nor -.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"+0055UM", "drop with promote ?! in csa::strToMove +0055UM"},
      {"+0055OU", "drop of a king in csa::strToMove +0055OU"},
      {"+7776KI", "bad promotion in csa::strToMove +7776KI"},
      {"+5554FU", "bad promotion in csa::strToMove +5554FU"},
      {"+5554..", "bad promotion in csa::strToMove +5554.."},
      {"+5958..", "bad promotion in csa::strToMove +5958.."},  // a king is not '..' promoted
      {"+7776TO", "(accepted)"},
      {"+7776XY", "unknown std::string in csa::strToPtype XY"},
      {"+7776fu", "unknown std::string in csa::strToPtype fu"},
      {"+7776F", "too short a move in csa::strToMove +7776F"},
      {"+77", "too short a move in csa::strToMove +77"},
      {"", "too short a move in csa::strToMove "},
      {"+7A76FU", "not a csa square in csa::strToPosition 7A"},
      {"+1076FU", "not a csa square in csa::strToPosition 10"},
      {"+7770FU", "not a csa square in csa::strToPosition 70"},
      {"+7700FU", "no destination in csa::strToMove +7700FU"},
      {"%TORYO ", "not a csa PlayerCharacter %"},
  };
  for (auto c : cases) {
    // A refused sign also writes a line to stderr, so the stream is captured around each case to
    // keep the test output readable.
    testing::internal::CaptureStderr();
    EXPECT_EQ(errorOf(c.text, s), c.error) << c.text;
    testing::internal::GetCapturedStderr();
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(errorOf("*7776FU", s), "not a csa PlayerCharacter *");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "oops *\n");
}

TEST(CsaNotation, SquaresTypesAndCells) {
  EXPECT_EQ(strToPosition("00"), Position::STAND());
  // For square 19 the value is 0x1A: the file, 1, is the upper hex digit, and the lower one is 10,
  // one more than the rank.
  EXPECT_EQ(strToPosition("19").uintValue(), 0x1Au);
  EXPECT_EQ(strToPosition("99"), Position(9, 9));
  // A zero is accepted only in "00"; "01" and "10" are refused. "1:" tests the upper bound of the
  // digit check, as the colon follows 9 in ASCII.
  for (const char* bad : {"", "0", "01", "10", "a1", "1:", "0 "}) EXPECT_THROW(strToPosition(bad), CsaIOError) << bad;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) EXPECT_EQ(strToPosition(toText(Position(x, y))), Position(x, y));
  EXPECT_EQ(toText(Position::STAND()), "00");

  // Every piece type value goes to text and back, including the two that are no pieces, which are
  // written ".." and "XX".
  for (int t = 0; t < PTYPE_SIZE; ++t) EXPECT_EQ(strToPtype(toText(static_cast<Ptype>(t))), t);
  EXPECT_EQ(strToPtype(".."), PTYPE_EMPTY);
  EXPECT_EQ(strToPtype("XX"), PTYPE_EDGE);
  EXPECT_EQ(toText(PROOK), "RY");
  try {
    strToPtype("FUU");
    FAIL();
  } catch (const CsaIOError& e) {
    EXPECT_STREQ(e.what(), "unknown std::string in csa::strToPtype FUU");
  }

  EXPECT_EQ(playerFromChar('+'), BLACK);
  EXPECT_EQ(playerFromChar('-'), WHITE);
  EXPECT_EQ(toText(BLACK), "+");
  EXPECT_EQ(toText(WHITE), "-");

  // Board cells are three characters wide, a sign and a two-letter name, so the edge and the empty
  // cell are padded to the same width to keep rows aligned.
  EXPECT_EQ(toText(PIECE_EDGE), "   ");
  EXPECT_EQ(toText(PIECE_EMPTY), " * ");
  EXPECT_EQ(toText(Piece(WHITE, PBISHOP, 36, Position(5, 5))), "-UM");

  EXPECT_EQ(toText(MOVE_INVALID), "%TORYO");
  EXPECT_EQ(toText(MOVE_DECLARE_WIN), "%KACHI");
  // Both passes give the same text, so the side is lost in writing and can be recovered only from
  // the position when reading.
  EXPECT_EQ(toText(Move::PASS(BLACK)), "%PASS");
  EXPECT_EQ(toText(Move::PASS(WHITE)), "%PASS");
}

// whyNoMove takes what strToMove takes and nothing else, but for a move from
// a square to itself, which no piece can make: over texts of every kind of
// sign, square and name, the reader itself is the judge.
TEST(CsaNotation, SaysWhyATextIsNoMoveExactlyWhenTheReaderRefusesIt) {
  const SimpleState s(state::HIRATE);
  const char* const signs[] = {"+", "-", "*", "%", " "};
  const char* const squares[] = {"77", "76", "55", "00", "59", "58", "88", "22", "7A", "10", "0 "};
  const char* const names[] = {"FU", "TO", "KI", "OU", "KA", "UM", "..", "XX", "fu", "A"};
  // The lists combine to 5 * 11 * 11 * 10 = 6050 texts, mixing good and bad parts so that several
  // faults can meet in one text.
  for (const char* sign : signs)
    for (const char* from : squares)
      for (const char* to : squares)
        for (const char* name : names) {
          const std::string text = std::string(sign) + from + to + name;
          testing::internal::CaptureStderr();
          // Acceptance by the reader is narrowed by the one known difference, a move whose two
          // squares are the same, before it is compared with an empty reason.
          const bool read = errorOf(text, s) == "(accepted)" && std::string(from) != to;
          const std::string why = whyNoMove(text, s);
          testing::internal::GetCapturedStderr();
          EXPECT_EQ(why.empty(), read) << text << ": " << why;
        }
  for (const char* special : {"%TORYO", "%KACHI", "%PASS"}) EXPECT_EQ(whyNoMove(special, s), "") << special;
}

// Nothing may follow a move, not even the seconds a game server sends
// after it (",T12"): the server's moves are cut to their seven characters
// before they are read.
TEST(CsaNotation, TextAfterAMoveIsRefused) {
  const SimpleState s(state::HIRATE);
  // A comma ends a special word, so "%TORYO,T3" is a good word with text after it, while
  // "%TORYOjunk" is an unknown word. Several reasons are joined by "; ", as for the text starting
  // with "*".
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"+7776FU", ""},
      {"+7776FU,T12", "text after the move: \",T12\""},
      {"+7776FU,T0", "text after the move: \",T0\""},
      {"+7776FU,T99999999999", "text after the move: \",T99999999999\""},
      {"+7776FUjunk", "text after the move: \"junk\""},
      {"+7776FU T12", "text after the move: \" T12\""},
      {"+7776FU,T", "text after the move: \",T\""},
      {"+7776FU,T-1", "text after the move: \",T-1\""},
      {"+7776FU,t12", "text after the move: \",t12\""},
      {"+7776FU,T12 ", "text after the move: \",T12 \""},
      {"+7776FU,T1,T2", "text after the move: \",T1,T2\""},
      {"+7776FU,T1x", "text after the move: \",T1x\""},
      {"%TORYO,T3", "text after the move: \",T3\""},
      {"%TORYOjunk", "no special move is called \"%TORYOjunk\""},
      {"*7776FU,T1", "\"*\" stands where + or - belongs; text after the move: \",T1\""},
      {"+5554FU,T1", "text after the move: \",T1\""},
  };
  for (const auto& c : cases) EXPECT_EQ(whyNoMove(c.text, s), c.why) << c.text;
  // Quoted text is EUC-JP, whatever the move text came in.
  EXPECT_EQ(whyNoMove("+7776FU\xe7\x8e\x8b", s, record::encoding::UTF_8),
            "text after the move: \"\xb2\xa6\"");
}

// The seconds are ASCII digits after ",T"; a number past the largest int is the largest.
TEST(CsaNotation, SecondsAfterAMoveAreReadFromCommaTAndDigitsOnly) {
  // -1 can stand for "no value" because no accepted text gives a negative number: the sign in
  // ",T-1" is refused. Values saturate instead of wrapping, so 2147483648 becomes 2147483647, and
  // bytes outside ASCII never count as digits.
  const struct {
    const char* rest;
    int seconds;  // -1: none
  } cases[] = {{",T12", 12},         {",T0", 0},           {",T007", 7},          {",T2147483647", 2147483647},
               {",T2147483648", 2147483647}, {",T99999999999999999999", 2147483647},
               {"", -1},             {",T", -1},           {",T-1", -1},          {",T+5", -1},
               {",t5", -1},          {",T1.5", -1},        {",T5 ", -1},          {" ,T5", -1},
               {",T5,T6", -1},       {",X5", -1},          {",", -1},             {"\xef\xbc\x95", -1},
               {",T\xd9\xa5", -1},   {",T\xef\xbc\x95", -1}};
  for (const auto& c : cases) {
    const std::optional<int> seconds = secondsAfterMove(c.rest);
    EXPECT_EQ(seconds.value_or(-1), c.seconds) << c.rest;
  }
  // The length is given explicitly so that the string keeps its zero byte; built from the literal
  // alone it would end before it and be the valid ",T5".
  EXPECT_FALSE(secondsAfterMove(std::string(",T5\0", 4)));
}
