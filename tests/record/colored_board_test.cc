/*
 * Checks named terminal colours, the scope that wraps output in them, and the board printer that
 * uses both. Positions come from SFEN text through the USI parser or from the even game, are
 * printed to a string stream, and are compared as one whole text or split into lines. The printer
 * takes three colours, for BLACK's pieces, WHITE's pieces and the last move's square, and a colour
 * that is not valid leaves the text without escapes. The character set is passed in, which lets
 * one test replace the file labels and watch the frame change.
 */
#include "record/colored_board.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "record/characters.h"
#include "record/kanji.h"
#include "record/usi.h"
#include "state/simple_state.h"

using namespace kiv;
using namespace kiv::record;
using kiv::misc::Color;
using kiv::misc::ColorScope;

namespace {

// The lookup yields a colour marked not valid, which the tests pass wherever the output should
// stay plain.
const Color NONE = Color::colorFor("NONE");

// Builds a terminal escape sequence: "0;31" becomes ESC[0;31m, which switches to red, and "0"
// becomes ESC[0m, which resets.
std::string esc(const std::string& code) { return "\033[" + code + "m"; }

// The parser expects the word "sfen" before the position and also fills a move list; the list
// stays empty here and is dropped.
state::SimpleState fromSfen(const std::string& sfen) {
  state::SimpleState s;
  MoveVector moves;
  usi::parsePosition("sfen " + sfen, s, moves);
  return s;
}

// File labels of three bytes, to see the frame follow their width.
class WideCharacters : public StandardCharacters {
 public:
  const std::string& fileText(int x) const override {
    // The function returns a reference, so the label has to outlive the call; a plain local string
    // would leave the caller with a dangling one.
    static const std::string label = "<x>";
    return label;
  }
};

// The board lines between the frames.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream is(text);
  // getline gives no extra empty line for the final newline, so the number of lines equals the
  // number of newlines in complete output.
  for (std::string line; std::getline(is, line);) result.push_back(line);
  return result;
}

}  // namespace

TEST(Color, LooksUpNamesIgnoringCase) {
  for (const char* name : {"red", "Red", "RED"}) {
    const Color c = Color::colorFor(name);
    EXPECT_EQ(c.name, "RED");
    EXPECT_EQ(c.escape, "0;31");
    EXPECT_TRUE(c.valid);
  }
  EXPECT_EQ(Color::colorFor("lightcyan").escape, "1;36");
  EXPECT_EQ(Color::colorFor("white").escape, "1;37");
  // Unknown names fall back to NONE without an error. "RED " shows that case is ignored but blanks
  // are not trimmed.
  for (const char* name : {"none", "grey", "RED ", ""}) {
    const Color c = Color::colorFor(name);
    EXPECT_EQ(c.name, "NONE") << name;
    EXPECT_FALSE(c.valid);
  }
}

TEST(Color, ScopeWrapsOutput) {
  std::ostringstream os;
  {
    // The scope writes the colour's escape when it is built and the reset when it is destroyed, so
    // the inner braces matter: the stream is read after the scope has closed.
    ColorScope scope(os, Color::colorFor("RED"));
    os << kanji::PAWN;
  }
  EXPECT_EQ(os.str(), esc("0;31") + kanji::PAWN + esc("0"));
  std::ostringstream plain;
  {
    // With a colour that is not valid neither escape is written, not even the reset, so plain
    // output stays byte for byte the same.
    ColorScope scope(plain, NONE);
    plain << kanji::PAWN;
  }
  EXPECT_EQ(plain.str(), kanji::PAWN);
}

TEST(ColorBoardPrinter, PrintsTheEvenGame) {
  std::ostringstream os;
  StandardCharacters characters;
  ColorBoardPrinter(os, characters, NONE, NONE, NONE).print(state::SimpleState(state::HIRATE));
  const std::string L = kanji::LANCE, N = kanji::KNIGHT, S = kanji::SILVER, G = kanji::GOLD, K = kanji::KING,
                    R = kanji::ROOK, B = kanji::BISHOP, P = kanji::PAWN, D = kanji::DOT;
  std::string files;
  // The labels run from file 9 down to file 1, since the board is drawn from BLACK's side with
  // file 1 on the right.
  for (const std::string* f : {&kanji::FILE_9, &kanji::FILE_8, &kanji::FILE_7, &kanji::FILE_6, &kanji::FILE_5,
                               &kanji::FILE_4, &kanji::FILE_3, &kanji::FILE_2, &kanji::FILE_1})
    files += *f;
  // The dashes count bytes of the label row, not characters: nine labels of two bytes give 18.
  const std::string frame = "+" + std::string(18, '-') + "+\n";
  const std::string back = L + N + S + G + K + G + S + N + L;
  std::string pawns, empty;
  for (int i = 0; i < 9; ++i) pawns += P, empty += D;
  // Empty hands still print their label and a blank, and the last line is the sign of the side to
  // move, "+" for BLACK.
  const std::string expected = kanji::WHITE_HAND + " \n" + " " + files + "\n" + frame +
                               "|" + back + "|" + kanji::RANK_1 + "\n" +
                               "|" + D + R + D + D + D + D + D + B + D + "|" + kanji::RANK_2 + "\n" +
                               "|" + pawns + "|" + kanji::RANK_3 + "\n" +
                               "|" + empty + "|" + kanji::RANK_4 + "\n" +
                               "|" + empty + "|" + kanji::RANK_5 + "\n" +
                               "|" + empty + "|" + kanji::RANK_6 + "\n" +
                               "|" + pawns + "|" + kanji::RANK_7 + "\n" +
                               "|" + D + B + D + D + D + D + D + R + D + "|" + kanji::RANK_8 + "\n" +
                               "|" + back + "|" + kanji::RANK_9 + "\n" + frame +
                               kanji::BLACK_HAND + " \n+\n";
  EXPECT_EQ(os.str(), expected);
}

TEST(ColorBoardPrinter, ColoursPiecesHandsAndTheLastMove) {
  // BLACK: king 5i, rook 5b, one rook and two pawns in hand; WHITE: king
  // 5a, a gold in hand; WHITE to move.
  const state::SimpleState s = fromSfen("4k4/4R4/9/9/9/9/9/9/4K4 w R2Pg 1");
  const Color blue = Color::colorFor("BLUE"), red = Color::colorFor("RED"), yellow = Color::colorFor("YELLOW");
  StandardCharacters characters;
  const auto print = [&](const Color& last, const Move* move) {
    std::ostringstream os;
    ColorBoardPrinter(os, characters, blue, red, last).print(s, move);
    return lines(os.str());
  };
  const std::string D = kanji::DOT;
  const std::string four = D + D + D + D;

  std::vector<std::string> out = print(yellow, nullptr);
  // Fifteen lines are WHITE's hand, the labels, a frame, nine ranks, a frame, BLACK's hand and the
  // side to move. Rank y is therefore at index y + 2, rank 1 at 3 and rank 2 at 4.
  ASSERT_EQ(out.size(), 15u);
  // A count follows each piece in hand, even a single one, and a blank follows each count.
  EXPECT_EQ(out[0], kanji::WHITE_HAND + " " + kanji::GOLD + "1 ");
  EXPECT_EQ(out[13], kanji::BLACK_HAND + " " + kanji::ROOK + "1 " + kanji::PAWN + "2 ");
  EXPECT_EQ(out[14], "-");
  // The king on file 5 has four cells on either side, files 9 to 6 and 4 to 1, which carry no
  // escapes.
  EXPECT_EQ(out[3], "|" + four + esc("0;31") + kanji::KING + esc("0") + four + "|" + kanji::RANK_1);
  EXPECT_EQ(out[4], "|" + four + esc("0;34") + kanji::ROOK + esc("0") + four + "|" + kanji::RANK_2);

  // The last move's square takes the last-move colour, also when it holds a
  // piece, and also an empty square.
  const Move rookMove(Position(5, 3), Position(5, 2), ROOK, PTYPE_EMPTY, false, BLACK);
  out = print(yellow, &rookMove);
  EXPECT_EQ(out[4], "|" + four + esc("1;33") + kanji::ROOK + esc("0") + four + "|" + kanji::RANK_2);
  // The rook still stands on 52 in the position. The printer marks the move's destination on the
  // board it is given and does not play the move.
  const Move toEmpty(Position(5, 2), Position(5, 3), ROOK, PTYPE_EMPTY, false, BLACK);
  out = print(yellow, &toEmpty);
  EXPECT_EQ(out[5], "|" + four + esc("1;33") + D + esc("0") + four + "|" + kanji::RANK_3);
  // A last-move colour that is not valid leaves the square plain, not in
  // the piece's colour.
  out = print(NONE, &rookMove);
  EXPECT_EQ(out[4], "|" + four + kanji::ROOK + four + "|" + kanji::RANK_2);
  // No square is marked for these.
  for (const Move m : {MOVE_INVALID, MOVE_DECLARE_WIN}) {
    out = print(yellow, &m);
    EXPECT_EQ(out[4], "|" + four + esc("0;34") + kanji::ROOK + esc("0") + four + "|" + kanji::RANK_2);
    EXPECT_EQ(out[5].find('\033'), std::string::npos);
  }
}

TEST(ColorBoardPrinter, FrameFollowsTheLabelWidth) {
  std::ostringstream os;
  WideCharacters characters;
  ColorBoardPrinter(os, characters, NONE, NONE, NONE).print(state::SimpleState(state::HIRATE));
  const std::vector<std::string> out = lines(os.str());
  EXPECT_EQ(out[2], "+" + std::string(27, '-') + "+");
  // The lower frame is at index 12, after the upper one at 2 and nine ranks, and must be just as
  // wide: nine labels of three bytes make 27.
  EXPECT_EQ(out[12], out[2]);
}
