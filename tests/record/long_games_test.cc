// Games longer than the 600 moves a move generator's list holds: the CSA
// and the Kakinoki readers keep every move of the main line.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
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

}  // namespace
}  // namespace kiv::record
