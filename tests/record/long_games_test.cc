// Games longer than the 600 moves a move generator's list holds: the CSA
// and the Kakinoki readers keep every move of the main line, and every
// reader stops at the same bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/ki2.h"
#include "record_test_util.h"

namespace kiv::record {
namespace {

// Both rooks step aside and back, from the even game: four moves bring the
// position back to the start.
struct Step {
  const char* csa;
  const char* kif;
};
constexpr Step CYCLE[] = {
    {"+2838HI", "３八飛(28)"}, {"-8272HI", "７二飛(82)"}, {"+3828HI", "２八飛(38)"}, {"-7282HI", "８二飛(72)"}};

std::string csaGame(int moves) {
  std::string text = "V2.2\nN+black\nN-white\nPI\n+\n";
  for (int i = 0; i < moves; ++i) text += std::string(CYCLE[i % 4].csa) + "\nT1\n";
  return text + "%TORYO\n";
}

std::string kifGame(int moves) {
  std::string text = "手合割：平手\n先手：black\n後手：white\n手数----指手---------消費時間--\n";
  for (int i = 1; i <= moves; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d ", i);
    text += std::string(number) + CYCLE[(i - 1) % 4].kif + "   ( 0:01/00:00:01)\n";
  }
  char number[16];
  std::snprintf(number, sizeof number, "%4d ", moves + 1);
  return test::sjis(text + number + "投了\n");
}

// The same game in KI2, four moves a line.
std::string ki2Game(int moves) {
  static const char* const texts[] = {"▲３八飛", "△７二飛", "▲２八飛", "△８二飛"};
  std::string text = "手合割：平手\n先手：black\n後手：white\n";
  for (int i = 0; i < moves; ++i) text += std::string(texts[i % 4]) + (i % 4 == 3 ? "\n" : " ");
  return test::sjis(text + "\n");
}

Record readCsa(const std::string& text) { return test::readWith<csa::InputStream>(text); }
Record readKif(const std::string& bytes) { return test::readWith<kakinoki::InputStream>(bytes); }

TEST(LongGamesTest, BothReadersKeepEveryMove) {
  struct Case {
    const char* reader;
    int moves;
  } cases[] = {{"csa", 600}, {"csa", 601}, {"kif", 600}, {"kif", 601}, {"csa", 2001}, {"kif", 2001}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.reader) + " " + std::to_string(c.moves);
    Record r;
    try {
      r = std::string(c.reader) == "csa" ? readCsa(csaGame(c.moves)) : readKif(kifGame(c.moves));
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
      continue;
    }
    const std::vector<Move> moves = r.mainLineMoves();
    ASSERT_EQ(moves.size(), static_cast<size_t>(c.moves)) << what;
    for (int i = 0; i < c.moves; ++i)
      ASSERT_EQ(csa::toText(moves[static_cast<size_t>(i)]), CYCLE[i % 4].csa) << what << " move " << i + 1;
    EXPECT_EQ(r.moveRecord(c.moves - 1)->getTime(), 1) << what;
    // The side that did not make the last move resigned.
    EXPECT_EQ(r.result, c.moves % 2 == 1 ? Record::BLACK_WIN : Record::WHITE_WIN) << what;
    EXPECT_EQ(r.playerName(WHITE), "white") << what;
    // BLACK's rook stands aside after the first and the second move of a cycle.
    const state::SimpleState last = test::finalPosition(r);
    EXPECT_EQ(test::at(last, c.moves % 4 == 1 || c.moves % 4 == 2 ? 3 : 2, 8).ptype(), ROOK) << what;
  }
}

// Every reader refuses a record of more moves than any game is played with,
// at the line of the first move beyond the bound, with the same words, and
// keeps the moves before it.
TEST(LongGamesTest, EveryReaderStopsAtTheSameMoveLimit) {
  const int moves = MAX_RECORD_MOVES + 1;
  struct Case {
    const char* reader;
    std::function<Record(Record&)> read;  // into the record given, which it returns
    int line;                             // of the move beyond the bound
  } cases[] = {
      {"csa",
       [&](Record& r) {
         std::istringstream is(csaGame(moves));
         csa::InputStream(is).readRecord(&r);
         return r;
       },
       5 + 2 * MAX_RECORD_MOVES + 1},
      {"kif",
       [&](Record& r) {
         std::istringstream is(kifGame(moves));
         kakinoki::InputStream(is).readRecord(&r);
         return r;
       },
       4 + MAX_RECORD_MOVES + 1},
      {"ki2",
       [&](Record& r) {
         std::istringstream is(ki2Game(moves));
         ki2::InputStream(is).readRecord(&r);
         return r;
       },
       3 + MAX_RECORD_MOVES / 4 + 1},
  };
  EXPECT_EQ(csa::MAX_RECORD_MOVES, MAX_RECORD_MOVES);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    Record r;
    std::string message = "no error";
    try {
      c.read(r);
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_EQ(message.rfind("too many moves at line " + std::to_string(c.line) + ": ", 0), 0u) << message;
    EXPECT_EQ(r.moveRecordCount(), MAX_RECORD_MOVES);
  }
}

}  // namespace
}  // namespace kiv::record
