// The checks a position read from outside gets before a search, a perft or a
// checkmate search.
#include "state/playable_position.h"

#include <gtest/gtest.h>

#include "move_generator/move_test_util.h"

namespace kiv::state {
namespace {

TEST(PlayablePosition, RefusesWhatNoGameReaches) {
  struct Case {
    const char* sfen;
    KingsRequired kings;
    const char* reason;
  };
  const KingsRequired both = KingsRequired::BOTH, defender = KingsRequired::DEFENDER;
  const Case cases[] = {
      {"4k4/9/9/9/9/9/9/9/4K4 b - 1", both, ""},
      {"4k4/4R4/9/9/9/9/9/9/4K4 b - 1", both, "the side not to move (white) is in check"},
      {"4k4/9/9/9/9/9/9/4r4/4K4 w - 1", both, "the side not to move (black) is in check"},
      // The side to move may be in check.
      {"4k4/4R4/9/9/9/9/9/9/4K4 w - 1", both, ""},
      {"P3k4/9/9/9/9/9/9/9/4K4 b - 1", both, "a black pawn on file 9, rank 1 can never move"},
      {"L3k4/9/9/9/9/9/9/9/4K4 b - 1", both, "a black lance on file 9, rank 1 can never move"},
      {"N3k4/9/9/9/9/9/9/9/4K4 b - 1", both, "a black knight on file 9, rank 1 can never move"},
      {"4k4/N8/9/9/9/9/9/9/4K4 b - 1", both, "a black knight on file 9, rank 2 can never move"},
      {"4k4/9/9/9/9/9/9/9/4K3p b - 1", both, "a white pawn on file 1, rank 9 can never move"},
      {"4k4/9/9/9/9/9/9/n8/4K4 b - 1", both, "a white knight on file 9, rank 8 can never move"},
      // Promoted pieces and knights one rank further back are fine.
      {"+P3k4/N8/9/9/9/9/9/9/4K4 b - 1", both, "a black knight on file 9, rank 2 can never move"},
      {"+P+L+N1k4/9/N8/9/9/9/9/9/4K4 b - 1", both, ""},
      {"4k4/9/9/9/9/9/9/9/9 b - 1", both, "the black king is not on the board"},
      {"9/9/9/9/9/9/9/9/4K4 b - 1", both, "the white king is not on the board"},
      // A checkmate problem: the attacker, to move, has no king.
      {"4k4/9/4P4/9/9/9/9/9/9 b G 1", defender, ""},
      {"4k4/9/4P4/9/9/9/9/9/9 w G 1", defender, "the black king is not on the board"},
      {"9/9/9/9/9/9/9/9/4K4 b G 1", defender, "the white king is not on the board"},
  };
  for (const Case& c : cases) {
    const SimpleState simple = test::fromSfen(c.sfen);
    EXPECT_EQ(unplayableReason(NumEffectState(simple), c.kings), c.reason) << c.sfen;
    // The check against the rules written out on the board alone.
    const test::BruteBoard b(simple);
    bool dead = false;
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y)
        if (b.at(x, y).isPiece()) dead |= test::bruteDeadPiece(b.at(x, y).owner(), b.at(x, y).ptype(), y);
    const bool kingsMissing = !simple.kingSquare(alt(simple.turn())).isOnBoard() ||
                              (c.kings == both && !simple.kingSquare(simple.turn()).isOnBoard());
    const bool expectedFine = !dead && !kingsMissing && !test::bruteInCheck(b, alt(simple.turn()));
    EXPECT_EQ(std::string(c.reason).empty(), expectedFine) << c.sfen;
  }
}

}  // namespace
}  // namespace kiv::state
