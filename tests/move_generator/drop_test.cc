// Drops: placement rules, order, and the worked examples.
#include <gtest/gtest.h>

#include <random>

#include "move_generator/drop.h"
#include "move_generator/push_move.h"
#include "move_test_util.h"

namespace kiv {
namespace {

using move_generator::Drop;
using move_generator::PushMove;
using state::SimpleState;

// Drops in the fixed order, from the rules alone.
std::vector<Move> expectedDrops(const SimpleState& s, Player p) {
  // Files run from 9 down to 1 and ranks from the player's own far side, so WHITE visits rank 9
  // first: r = 1 gives 10 - 1 = 9. The generator's output is compared without sorting, which makes
  // this nesting part of what is tested.
  std::vector<Move> out;
  const Ptype order[] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};
  for (int x = 9; x >= 1; --x)
    for (int r = 1; r <= 9; ++r) {
      const Position sq(x, p == BLACK ? r : 10 - r);
      if (s.pieceAt(sq) != PIECE_EMPTY) continue;
      for (Ptype t : order) {
        if (!s.hasPieceOnStand(p, t)) continue;
        if (test::bruteDeadPiece(p, t, sq.y())) continue;
        if (t == PAWN && test::bruteHasUnpromotedPawnOnFile(test::BruteBoard(s), p, x)) continue;
        out.push_back(Move(sq, t, p));
      }
    }
  return out;
}

std::vector<Move> drops(const SimpleState& s, Player p) {
  MoveVector v;
  PushMove a(v);
  if (p == BLACK)
    Drop<BLACK>::generate(s, a);
  else
    Drop<WHITE>::generate(s, a);
  return test::toVector(v);
}

// Board words, hand counts and pawn files written directly, so that the
// generator's inputs can be set one by one.
class RawState : public SimpleState {
 public:
  RawState() = default;
  void fill(Piece word) {
    for (int i = 0; i < 81; ++i) board[Position::nth(i).index()] = word;
  }
  void put(Position p, Piece word) { board[p.index()] = word; }
  // The count is narrowed to int8_t, so 0x7f (127) is the largest value that survives unchanged.
  void setHand(Player p, Ptype t, int n) { handCount[playerToIndex(p)][handIndex(t)] = static_cast<int8_t>(n); }
  void setPawnFiles(Player p, uint32_t bits) { pawnMask[playerToIndex(p)] = PawnMask(bits); }
};

// Compares whole words, so a shift in the bit layout fails here even when the accessors still
// agree with each other.
TEST(Drop, MoveWordsOfTheWorkedExamples) {
  EXPECT_EQ(Move(Position(5, 1), ROOK, BLACK).intValue(), 0x0f005200u);
  EXPECT_EQ(Move(Position(5, 5), PAWN, WHITE).intValue(), 0xfa005600u);
}

TEST(Drop, MatchesTheRulesOnRandomPositions) {
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    const SimpleState s = test::randomPosition(rng, 20 + i % 70);
    for (Player p : {BLACK, WHITE}) ASSERT_EQ(drops(s, p), expectedDrops(s, p)) << s;
  }
}

const Ptype allHand[] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};

TEST(Drop, FullHandOnAnEmptyBoard) {
  for (Player p : {BLACK, WHITE}) {
    RawState s;
    for (Ptype t : allHand) s.setHand(p, t, 1);
    // Four types reach all 81 squares (324), lance and pawn 72 each and knight 63: 324 + 144 + 63
    // = 531.
    EXPECT_EQ(drops(s, p).size(), 531u);
    EXPECT_EQ(drops(s, p), expectedDrops(s, p));
    // 0x3fe sets bits 1 to 9, one per file, so the 72 pawn drops vanish: 531 - 72 = 459.
    s.setPawnFiles(p, 0x3fe);
    EXPECT_EQ(drops(s, p).size(), 459u);
    // Only the pawn-file bit of a file takes its pawn drops away.
    s.setPawnFiles(p, 0x3fe & ~(1u << 4));
    const std::vector<Move> v = drops(s, p);
    // Clearing bit 4 reopens file 4, whose eight ranks open to a pawn give 459 + 8 = 467.
    EXPECT_EQ(v.size(), 467u);
    for (Move m : v)
      if (m.ptype() == PAWN) {
        EXPECT_EQ(m.to().x(), 4);
      }
  }
}

TEST(Drop, PawnAloneWithEveryFileTaken) {
  RawState s;
  s.setHand(BLACK, PAWN, 5);
  s.setPawnFiles(BLACK, 0x3fe);
  EXPECT_TRUE(drops(s, BLACK).empty());
  // With file 7 open, BLACK's pawn may go to ranks 2 to 9, as it could never move again from rank
  // 1, hence eight moves in rising rank order.
  s.setPawnFiles(BLACK, 0x3fe & ~(1u << 7));
  const std::vector<Move> v = drops(s, BLACK);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v.front(), Move(Position(7, 2), PAWN, BLACK));
  EXPECT_EQ(v.back(), Move(Position(7, 9), PAWN, BLACK));
}

TEST(Drop, EmptyHandFullBoardAndAppending) {
  RawState s;
  EXPECT_TRUE(drops(s, BLACK).empty());
  for (Ptype t : allHand) s.setHand(BLACK, t, 1);
  // Any word but PIECE_EMPTY counts as occupied, one bit off included.
  s.fill(PIECE_EDGE);
  EXPECT_TRUE(drops(s, BLACK).empty());
  s.fill(Piece::makeDirect(PIECE_EMPTY.intValue() ^ 0x10000));
  EXPECT_TRUE(drops(s, BLACK).empty());

  RawState g;
  g.setHand(BLACK, GOLD, 1);
  MoveVector v;
  // Two placeholder entries go in first to show that generation appends: 81 gold drops follow them
  // and the first lands at index 2.
  v.push_back(MOVE_INVALID);
  v.push_back(MOVE_INVALID);
  PushMove a(v);
  Drop<BLACK>::generate(g, a);
  ASSERT_EQ(v.size(), 2u + 81u);
  EXPECT_EQ(v[0], MOVE_INVALID);
  EXPECT_EQ(v[1], MOVE_INVALID);
  EXPECT_EQ(v[2], Move(Position(9, 1), GOLD, BLACK));
}

TEST(Drop, CountsAboveOneTheOtherSideAndTheTurnDoNotMatter) {
  RawState one, many;
  one.setHand(BLACK, SILVER, 1);
  one.setHand(BLACK, KNIGHT, 1);
  // Hand counts act as present or absent: four silvers and 127 knights yield the same list as one
  // of each. The turn is set against BLACK as well, since the player comes from the template
  // argument.
  many.setHand(BLACK, SILVER, 4);
  many.setHand(BLACK, KNIGHT, 0x7f);
  many.setHand(WHITE, ROOK, 2);
  many.setPawnFiles(WHITE, 0x3fe);
  many.setTurn(WHITE);
  EXPECT_EQ(drops(one, BLACK), drops(many, BLACK));
  EXPECT_EQ(drops(many, WHITE).size(), 81u);
  for (Move m : drops(many, WHITE)) EXPECT_EQ(m.player(), WHITE);
}

// The worked example: every square occupied except 9-1, 9-5, 5-1, 5-3, 4-1,
// 1-4 and 1-9.
RawState workedBoard() {
  RawState s;
  // The same gold word is repeated on each square, as only its being different from PIECE_EMPTY
  // matters for drops.
  s.fill(Piece(WHITE, GOLD, 26, Position(1, 1)));
  for (Position p : {Position(9, 1), Position(9, 5), Position(5, 1), Position(5, 3), Position(4, 1), Position(1, 4),
                     Position(1, 9)})
    s.put(p, PIECE_EMPTY);
  return s;
}

TEST(Drop, WorkedExampleForBothPlayers) {
  RawState s = workedBoard();
  s.setHand(BLACK, ROOK, 1);
  s.setHand(BLACK, PAWN, 3);
  s.setPawnFiles(BLACK, 1u << 5);
  s.setHand(WHITE, GOLD, 2);  // not read for BLACK
  // Seven rook drops plus three pawn drops: the mask closes file 5, and 9-1 and 4-1 lie on BLACK's
  // last rank.
  const std::vector<Move> black = {
      Move(Position(9, 1), ROOK, BLACK), Move(Position(9, 5), ROOK, BLACK), Move(Position(9, 5), PAWN, BLACK),
      Move(Position(5, 1), ROOK, BLACK), Move(Position(5, 3), ROOK, BLACK), Move(Position(4, 1), ROOK, BLACK),
      Move(Position(1, 4), ROOK, BLACK), Move(Position(1, 4), PAWN, BLACK), Move(Position(1, 9), ROOK, BLACK),
      Move(Position(1, 9), PAWN, BLACK)};
  EXPECT_EQ(drops(s, BLACK), black);

  RawState w = workedBoard();
  w.setHand(WHITE, ROOK, 1);
  w.setHand(WHITE, PAWN, 1);
  w.setPawnFiles(WHITE, 1u << 5);
  // Files keep their order while ranks reverse, so 9-5 precedes 9-1. A WHITE pawn is barred from
  // file 5 and from 1-9, which leaves four pawn drops beside seven rook drops.
  const std::vector<Move> white = {
      Move(Position(9, 5), ROOK, WHITE), Move(Position(9, 5), PAWN, WHITE), Move(Position(9, 1), ROOK, WHITE),
      Move(Position(9, 1), PAWN, WHITE), Move(Position(5, 3), ROOK, WHITE), Move(Position(5, 1), ROOK, WHITE),
      Move(Position(4, 1), ROOK, WHITE), Move(Position(4, 1), PAWN, WHITE), Move(Position(1, 9), ROOK, WHITE),
      Move(Position(1, 4), ROOK, WHITE), Move(Position(1, 4), PAWN, WHITE)};
  EXPECT_EQ(drops(w, WHITE), white);
}

TEST(Drop, PerFileWorkedExample) {
  // The type set is a template argument. The hands of the state stay empty and drops are still
  // expected, so the routine goes by the set and not by the hand. BLACK's constants serve WHITE
  // too.
  constexpr unsigned set = Drop<BLACK>::R_ | Drop<BLACK>::N_ | Drop<BLACK>::P_;
  constexpr unsigned twin = Drop<BLACK>::R_ | Drop<BLACK>::N_;
  RawState s;
  s.put(Position(5, 3), Piece(BLACK, GOLD, 26, Position(5, 3)));
  s.put(Position(5, 7), Piece(WHITE, GOLD, 27, Position(5, 7)));
  for (Player p : {BLACK, WHITE}) {
    MoveVector v;
    PushMove a(v);
    if (p == BLACK)
      Drop<BLACK>::generateOnFile<set>(s, a, 5);
    else
      Drop<WHITE>::generateOnFile<set>(s, a, 5);
    std::vector<Move> expected;
    // Ranks 3 and 7 are blocked, a pattern that is its own mirror image, so one list in the
    // player's own ranks fits both sides. Rook has seven squares, pawn six and knight five, 18 in
    // all.
    const std::pair<int, Ptype> black[] = {{1, ROOK}, {2, ROOK}, {2, PAWN}, {4, ROOK}, {4, KNIGHT}, {4, PAWN},
                                           {5, ROOK}, {5, KNIGHT}, {5, PAWN}, {6, ROOK}, {6, KNIGHT}, {6, PAWN},
                                           {8, ROOK}, {8, KNIGHT}, {8, PAWN}, {9, ROOK}, {9, KNIGHT}, {9, PAWN}};
    for (auto [r, t] : black) expected.push_back(Move(Position(5, p == BLACK ? r : 10 - r), t, p));
    EXPECT_EQ(test::toVector(v), expected);
    EXPECT_EQ(v[0].intValue(), p == BLACK ? 0x0f005200u : 0xff005a00u);
    EXPECT_EQ(v[17].intValue(), p == BLACK ? 0x0a005a00u : 0xfa005200u);

    MoveVector w;
    PushMove b(w);
    if (p == BLACK)
      Drop<BLACK>::generateOnFile<twin>(s, b, 5);
    else
      Drop<WHITE>::generateOnFile<twin>(s, b, 5);
    // Taking the pawn out of the set must leave the order of the rest untouched: 18 - 6 = 12.
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](Move m) { return m.ptype() == PAWN; }),
                   expected.end());
    EXPECT_EQ(test::toVector(w), expected);
    EXPECT_EQ(w.size(), 12u);
  }
}

TEST(Drop, SingleTypesOnAnEmptyFile) {
  RawState s;
  // The set has to be a compile-time constant, so it travels in the type of the tag and is read
  // back through decltype.
  auto count = [&](auto tag) {
    MoveVector v;
    PushMove a(v);
    Drop<WHITE>::generateOnFile<decltype(tag)::value>(s, a, 3);
    return v.size();
  };
  EXPECT_EQ(count(std::integral_constant<unsigned, Drop<WHITE>::N_>()), 7u);
  EXPECT_EQ(count(std::integral_constant<unsigned, Drop<WHITE>::L_>()), 8u);
  EXPECT_EQ(count(std::integral_constant<unsigned, Drop<WHITE>::P_>()), 8u);
  EXPECT_EQ(count(std::integral_constant<unsigned, Drop<WHITE>::G_>()), 9u);
  EXPECT_EQ(count(std::integral_constant<unsigned, 0u>()), 0u);
  // All seven bits set: four types with 9 squares, lance and pawn with 8 and knight with 7 give 36
  // + 16 + 7 = 59.
  EXPECT_EQ(count(std::integral_constant<unsigned, 127u>()), 59u);
}

}  // namespace
}  // namespace kiv
