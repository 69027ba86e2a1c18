/*
 * Checks a position key that is updated move by move against two references: the key constructed
 * from the resulting position, and a plain sum over the random table. The table tests fix the
 * layout: table entries keep bit 0 of word 0 clear so that it can hold the player to move, and
 * word 5 holds BLACK's stand alone. The move tests carry a key and a SimpleState through the same
 * moves in step and compare them after each one. Other tests cover kings in hand, comparison of
 * the board alone, word arithmetic and the text forms.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "hash/hash_key.h"
#include "hash/hash_state.h"
#include "misc/random.h"
#include "state/simple_state.h"
#include "support/brute_force.h"

namespace kiv::hash {
namespace {

// The key summed directly from the random table, piece by piece, without
// going through the library's constructor.
HashKey keyFromTable(const state::SimpleState& s) {
  HashKey k;
  for (int n = 0; n < 40; ++n) {
    const Piece p = s.pieceOf(n);
    if (!s.usedMask().test(n)) continue;
    // A piece in hand is looked up at the stand square, so one loop covers the board and both
    // hands. BLACK's hand adds up in word 5; WHITE's hand entries are zero.
    k += hashRandomTable().value(p.square(), p.ptypeO());
  }
  // Table entries are even in word 0, so their sum leaves bit 0 clear and the player can be
  // written last.
  k.setPlayer(s.turn());
  return k;
}

// Replays the generator beside the table, so another seed, loop order or number of draws per entry
// shifts the later values and fails. Index 0 of the squares must take no draws.
TEST(HashRandomTable, DrawsFirstFromTheFixedSeedGenerator) {
  misc::MT11213B fresh;
  const HashRandomTable& t = hashRandomTable();
  // PtypeO-major, then square, then word.
  for (int o = PTYPEO_MIN; o <= PTYPEO_MIN + 1; ++o)
    for (unsigned sq = 1; sq < Position::SIZE; ++sq) {
      const HashKey& k = t.keys[sq][ptypeOIndex(static_cast<PtypeO>(o))];
      // The macro evaluates its arguments once, so each comparison uses up exactly one draw, and
      // the words must be compared in ascending order.
      ASSERT_EQ(k.word(0), fresh() & ~1u) << o << " " << sq;
      for (int w = 1; w < 5; ++w) ASSERT_EQ(k.word(w), fresh());
      ASSERT_EQ(k.word(5), 0u);
    }
  // The whole table is checked here, not just the replayed part: one odd entry would let a sum of
  // pieces flip the turn bit.
  for (unsigned sq = 1; sq < Position::SIZE; ++sq)
    for (int i = 0; i < PTYPEO_SIZE; ++i) {
      EXPECT_EQ(t.keys[sq][i].word(0) & 1u, 0u);
      EXPECT_EQ(t.keys[sq][i].word(5), 0u);
    }
}

TEST(HashRandomTable, HandEntriesHoldOnlyBlackStandUnits) {
  const HashRandomTable& t = hashRandomTable();
  for (int o = PTYPEO_MIN; o <= PTYPEO_MAX; ++o) {
    const PtypeO p = static_cast<PtypeO>(o);
    const HashKey& k = t.value(Position::STAND(), p);
    for (int w = 0; w < 5; ++w) EXPECT_EQ(k.word(w), 0u);
    // The expected word 5 is the packed form of a stand with one piece, so adding the entry raises
    // that piece's count by one. Promoted types, kings and WHITE's pieces leave the unit empty.
    PieceStand unit;
    if (getOwner(p) == BLACK && isBasic(getPtype(p)) && getPtype(p) != KING) unit.add(getPtype(p));
    EXPECT_EQ(k.word(5), unit.getFlags()) << p;
  }
}

TEST(HashKey, InitialPositionAndPass) {
  state::SimpleState s(state::HIRATE);
  const HashKey k(s);
  EXPECT_EQ(k.word(0) & 1u, 0u);
  EXPECT_EQ(k.word(5), 0u);
  EXPECT_EQ(k, keyFromTable(s));
  EXPECT_EQ(k.turn(), BLACK);
  // A pass flips bit 0 of word 0 and nothing else, so a second pass gives the first key back.
  const HashKey p = k.afterMove(Move::PASS(BLACK));
  EXPECT_EQ(p.word(0), k.word(0) ^ 1u);
  for (int w = 1; w < 6; ++w) EXPECT_EQ(p.word(w), k.word(w));
  EXPECT_EQ(p.turn(), WHITE);
  EXPECT_TRUE(p.isPlayerOfTurn(WHITE));
  EXPECT_FALSE(p.isPlayerOfTurn(BLACK));
  EXPECT_EQ(p.afterMove(Move::PASS(WHITE)), k);
}

TEST(HashKey, OpeningWithBishopExchange) {
  state::SimpleState s(state::HIRATE);
  HashKey k(s);
  // The two pawn moves open the diagonal; then the bishop on 8-8 takes the one on 2-2 and
  // promotes, so it is given as PBISHOP, its type after the move.
  const Move moves[] = {
      Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK),
      Move(Position(3, 3), Position(3, 4), PAWN, PTYPE_EMPTY, false, WHITE),
      Move(Position(8, 8), Position(2, 2), PBISHOP, BISHOP, true, BLACK),
  };
  for (Move m : moves) {
    const HashKey before = k;
    k = k.afterMove(m);
    s.makeMove(m);
    EXPECT_EQ(k, HashKey(s));
    EXPECT_EQ(k, keyFromTable(s));
    EXPECT_FALSE(k == before);
  }
  EXPECT_EQ(k.word(5), 1u << PieceStand::shift(BISHOP));
  EXPECT_EQ(k.blackStand().count(BISHOP), 1u);
}

TEST(HashKey, CapturesOfPromotedPiecesGoToTheHandAsBasicTypes) {
  // Kings at 5-9 and 5-1; a BLACK gold on 2-3 takes a WHITE dragon on 2-2,
  // then a WHITE silver on 3-1 takes the gold.
  state::SimpleState s;
  s.setPiece(BLACK, Position(5, 9), KING);
  s.setPiece(WHITE, Position(5, 1), KING);
  s.setPiece(BLACK, Position(2, 3), GOLD);
  s.setPiece(WHITE, Position(2, 2), PROOK);
  s.setPiece(WHITE, Position(3, 1), SILVER);
  s.putAllRemainingInHand(BLACK);
  s.recountHandsAndPawnFiles();
  HashKey k(s);
  EXPECT_EQ(k.blackStand(), PieceStand(BLACK, s));
  const Move m1(Position(2, 3), Position(2, 2), GOLD, PROOK, false, BLACK);
  k = k.afterMove(m1);
  s.makeMove(m1);
  EXPECT_EQ(k, HashKey(s));
  EXPECT_EQ(k.blackStand(), PieceStand(BLACK, s));
  // One rook was left over for BLACK's hand at the start; the captured dragon joins it as a plain
  // ROOK, making two.
  EXPECT_EQ(k.blackStand().count(ROOK), 2u);
  const HashKey before = k;
  const Move m2(Position(3, 1), Position(2, 2), SILVER, GOLD, false, WHITE);
  k = k.afterMove(m2);
  s.makeMove(m2);
  EXPECT_EQ(k, HashKey(s));
  // The gold goes to WHITE's hand, which the key does not store, so BLACK's stand must stay as it
  // was.
  EXPECT_EQ(k.word(5), before.word(5));
}

TEST(HashKey, KingInHandAgreesWithTheStand) {
  // A checkmate problem without the attacker's king: every remaining piece,
  // that king included, is in a hand.
  state::SimpleState s;
  s.setPiece(WHITE, Position(1, 1), KING);
  s.setPiece(BLACK, Position(1, 3), PAWN);
  s.putAllRemainingInHand(WHITE);
  s.recountHandsAndPawnFiles();
  // Piece 30 is BLACK's king. The test is pointless unless it really lies in a hand.
  ASSERT_TRUE(s.pieceOf(30).square().isPieceStand());
  const HashKey k(s);
  EXPECT_EQ(k.blackStand(), PieceStand(BLACK, s));
  EXPECT_EQ(k.word(5), 0u);
  EXPECT_EQ(k, keyFromTable(s));
}

TEST(HashKey, RandomGamesMatchTheKeyFromScratch) {
  // The standard fixes the output of mt19937, and plain remainders avoid library-dependent
  // distributions, so equal move lists give equal games.
  std::mt19937 rng(12345);
  int captures = 0, promotions = 0, drops = 0, plies = 0;
  for (int game = 0; game < 10; ++game) {
    state::SimpleState s(state::HIRATE);
    HashKey k(s);
    std::vector<HashKey> history{k};
    for (int ply = 0; ply < 150; ++ply) {
      std::vector<Move> moves = test::bruteLegalMoves(s);
      if (moves.empty()) break;
      Move m = moves[rng() % moves.size()];
      if (rng() % 20 == 0) m = Move::PASS(s.turn());
      captures += m.isCapture();
      promotions += m.isPromotion();
      drops += m.isDrop();
      ++plies;
      k = k.afterMove(m);
      s.makeMove(m);
      // Comparing at every ply stops the test at the first move that goes wrong, before later
      // moves can hide which one it was.
      ASSERT_EQ(k, HashKey(s)) << "game " << game << " ply " << ply << " " << m;
      ASSERT_EQ(k.blackStand(), PieceStand(BLACK, s));
      history.push_back(k);
    }
    std::vector<HashKey> copy = history;
    EXPECT_TRUE(copy == history);
    // First one turn bit differs at equal length, then the length alone differs; both must make
    // the histories unequal.
    copy.back().changeTurn();
    EXPECT_FALSE(copy == history);
    copy.pop_back();
    EXPECT_FALSE(copy == history);
  }
  // The games must have exercised every kind of move.
  EXPECT_GT(plies, 1000);
  EXPECT_GT(captures, 50);
  EXPECT_GT(promotions, 10);
  EXPECT_GT(drops, 50);
}

TEST(HashKey, SameBoardIgnoresTheHands) {
  HashKey a(state::SimpleState(state::HIRATE));
  HashKey b = a;
  PieceStand stand;
  stand.add(PAWN);
  // The stand is outside the board part, while the signature and the player changed below are
  // inside it.
  b.setBlackStand(stand);
  EXPECT_TRUE(a.isSameBoard(b));
  EXPECT_FALSE(a == b);
  b = a;
  b.setSignature(a.signature() + 1);
  EXPECT_FALSE(a.isSameBoard(b));
  b = a;
  b.setPlayer(WHITE);
  EXPECT_FALSE(a.isSameBoard(b));
  EXPECT_EQ(b.board().turn(), WHITE);
}

TEST(HashKey, ArithmeticIsPerWordWithoutCarry) {
  // The text puts word 5 first. Adding one gives 0 + 1 = 1 there, while 4294967295 + 1 wraps to 0
  // in each other word without carrying into its neighbour.
  HashKey a = HashKey::fromString("0 4294967295 4294967295 4294967295 4294967295 4294967295");
  HashKey one = HashKey::fromString("1 1 1 1 1 1");
  HashKey sum = a;
  sum += one;
  for (int w = 0; w < 5; ++w) EXPECT_EQ(sum.word(w), 0u);
  EXPECT_EQ(sum.word(5), 1u);
  sum -= one;
  EXPECT_EQ(sum, a);
  BoardHashKey b = a.board(), c = one.board();
  b += c;
  for (int w = 0; w < 4; ++w) EXPECT_EQ(b[w], 0u);
  EXPECT_EQ(BoardHashKey::size(), 4u);
}

TEST(HashKey, TextForms) {
  std::ostringstream zero;
  HashKey::print(zero, HashKey());
  EXPECT_EQ(zero.str(), "(stand 0 0 0 0 0 0 0):00000000:00000000:00000000:00000000:00000000:");
  // A stream left in hexadecimal would print this as c.
  zero << 12;
  EXPECT_EQ(zero.str().substr(zero.str().size() - 2), "12");

  HashKey k(state::SimpleState(state::HIRATE));
  // After BLACK's move the turn bit is set, so the round trip has to keep it as well as the stand.
  k = k.afterMove(Move(Position(7, 7), Position(7, 6), PAWN, PTYPE_EMPTY, false, BLACK));
  PieceStand stand;
  stand.add(GOLD, 2);
  k.setBlackStand(stand);
  std::ostringstream os;
  k.write(os);
  EXPECT_EQ(HashKey::fromString(os.str()), k);
  std::istringstream is(os.str());
  HashKey r;
  r.read(is);
  EXPECT_EQ(r, k);
}

TEST(HashKey, HashStateAcceptsTheOtherKingInBlacksHand) {
  // WHITE's king is absent and lies in BLACK's hand: the kept key and the from-scratch check agree.
  state::SimpleState s;
  s.setPiece(BLACK, Position(5, 9), KING);
  s.setPiece(WHITE, Position(5, 1), GOLD);
  s.putAllRemainingInHand(BLACK);
  s.recountHandsAndPawnFiles();
  ASSERT_TRUE(s.pieceOf(31).square().isPieceStand());
  const HashState<state::NumEffectState> h(s);
  EXPECT_TRUE(h.checkConsistency(true));
}

}  // namespace
}  // namespace kiv::hash
