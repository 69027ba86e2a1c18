/*
 * Checks attack, backing, x-ray, pin and reach queries on small hand-built positions, and then the
 * state that keeps a hash key in step with its moves. Most tests list a few pieces, let the helper
 * turn them into a complete position, build an effect state from it, and compare the query results
 * with squares worked out by hand. BLACK attacks toward lower ranks and WHITE toward higher ones,
 * which decides which pieces count as standing behind another. The hash tests compare the key kept
 * up move by move with one rebuilt from the position.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "effect/effect_query.h"
#include "hash/hash_state.h"
#include "state/num_effect_state.h"

namespace kiv {
namespace {

using state::NumEffectState;
using state::SimpleState;

struct Placed {
  Player p;
  int x, y;
  Ptype t;
};

// The listed pieces on the board, every other piece in BLACK's hand.
SimpleState position(const std::vector<Placed>& pieces, Player turn = BLACK) {
  // The order matters: the listed pieces must be placed before the remainder goes to the hand, and
  // the recount has to come after both so that the derived hand and pawn-file data match.
  SimpleState s;
  s.resetToEmpty();
  for (const Placed& q : pieces) s.setPiece(q.p, Position(q.x, q.y), q.t);
  s.putAllRemainingInHand(BLACK);
  s.recountHandsAndPawnFiles();
  s.setTurn(turn);
  return s;
}

TEST(EffectQuery, AttackersAndBackers) {
  // A gold on (5,5) with a lance and two rooks behind it on the file.
  const NumEffectState s(position({{BLACK, 5, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 5, 5, GOLD},
                                   {BLACK, 5, 6, LANCE}, {BLACK, 5, 7, ROOK}, {BLACK, 5, 8, ROOK}}));
  const Position target(5, 4);
  PieceVector attackers;
  // Only the gold touches (5,4) directly. The lance and rooks reach it through the gold, so they
  // count as backing and not as attackers.
  effect::collectAttackers(BLACK, s, target, attackers);
  ASSERT_EQ(attackers.size(), 1u);
  EXPECT_EQ(attackers[0].ptype(), GOLD);
  EXPECT_TRUE(effect::hasBackedAttacker(s, target, BLACK));
  EXPECT_TRUE(effect::hasBackedAttackerInList(s, target, BLACK));
  EXPECT_EQ(effect::countBackingAttackers(s, target, BLACK), 2);  // capped: three stand behind
  EXPECT_FALSE(effect::hasBackedAttacker(s, target, WHITE));

  // A square nobody attacks.
  const Position quiet(9, 5);
  // Emptied so that the next query's result stands alone in the list.
  attackers.clear();
  effect::collectAttackers(BLACK, s, quiet, attackers);
  EXPECT_TRUE(attackers.empty());
  EXPECT_FALSE(effect::hasBackedAttacker(s, quiet, BLACK));
  EXPECT_EQ(effect::countBackingAttackers(s, quiet, BLACK), 0);
}

TEST(EffectQuery, KnightIsNeverBackedAndChainsStopAtTheOtherSide) {
  const NumEffectState knight(position({{BLACK, 5, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 5, 7, KNIGHT},
                                        {BLACK, 5, 8, LANCE}}));
  // The knight on (5,7) does attack (4,5), but it jumps there. The lance behind it gains no line
  // to that square when the knight leaves.
  EXPECT_FALSE(effect::hasBackedAttacker(knight, Position(4, 5), BLACK));
  EXPECT_EQ(effect::countBackingAttackers(knight, Position(4, 5), BLACK), 0);

  const NumEffectState broken(position({{BLACK, 9, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 5, 5, GOLD},
                                        {WHITE, 5, 6, ROOK}, {BLACK, 5, 7, ROOK}}));
  // The WHITE rook on (5,6) stands between the gold and the BLACK rook, which ends the chain
  // before any backing piece is found.
  EXPECT_FALSE(effect::hasBackedAttacker(broken, Position(5, 4), BLACK));
  EXPECT_EQ(effect::countBackingAttackers(broken, Position(5, 4), BLACK), 0);
}

TEST(EffectQuery, ShadowAndXrayPieces) {
  // A WHITE silver attacks (5,5); two BLACK rooks stand behind it.
  const NumEffectState s(position({{BLACK, 9, 9, KING}, {WHITE, 1, 1, KING}, {WHITE, 5, 4, SILVER},
                                   {BLACK, 5, 3, ROOK}, {BLACK, 5, 2, ROOK}}));
  // The silver attacks (5,5) from (5,4), so the rooks on (5,3) and (5,2) point at the square
  // through an opposing piece. Nothing bears on (7,7), which gives 0.
  EXPECT_EQ(effect::countShadowEffects(s, Position(5, 5), BLACK), 2);
  EXPECT_TRUE(effect::hasShadowEffect(s, Position(5, 5), BLACK));
  EXPECT_EQ(effect::countShadowEffects(s, Position(7, 7), BLACK), 0);
  EXPECT_FALSE(effect::hasShadowEffect(s, Position(7, 7), BLACK));

  const NumEffectState x(position({{BLACK, 9, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 5, 6, GOLD},
                                   {BLACK, 5, 7, ROOK}, {WHITE, 5, 8, ROOK}, {BLACK, 5, 9, LANCE}}));
  PieceVector black, white;
  // Unlike the backing count, this walk continues through pieces of either side and sorts them by
  // owner, nearest first. The gold on (5,6) is the direct attacker and is left out.
  effect::collectXrayPiecesOfBoth(x, Position(5, 5), black, white);
  // The rook and, behind the WHITE rook, the lance that also points at (5,5).
  ASSERT_EQ(black.size(), 2u);
  EXPECT_EQ(black[0].square(), Position(5, 7));
  EXPECT_EQ(black[1].square(), Position(5, 9));
  ASSERT_EQ(white.size(), 1u);
  EXPECT_EQ(white[0].square(), Position(5, 8));
  // Starting at -1 shows that the call overwrites both counters and does not add to them.
  int nb = -1, nw = -1;
  effect::countXrayPieces(x, Position(5, 5), nb, nw);
  EXPECT_EQ(nb, 2);
  EXPECT_EQ(nw, 1);
}

TEST(EffectQuery, SendOffSquares) {
  // The WHITE gold below its king is attacked and defended by the king alone.
  const NumEffectState s(position({{BLACK, 9, 9, KING}, {WHITE, 5, 2, KING}, {WHITE, 5, 3, GOLD},
                                   {BLACK, 5, 4, PAWN}}));
  effect::SendOffSquareVector out;
  // The result holds the squares next to the king from which it would no longer touch the gold on
  // (5,3). (6,2) and (4,2) still touch it, so only rank 1 remains. The comparison below also fixes
  // the order of the squares.
  effect::sendOffSquares(BLACK, s, Position(5, 2), out);
  std::vector<Position> squares;
  // The vector stores raw square bytes, which makeDirect turns back into positions.
  for (uint8_t q : out) squares.push_back(Position::makeDirect(q));
  EXPECT_EQ(squares, (std::vector<Position>{Position(6, 1), Position(5, 1), Position(4, 1)}));

  // A king in the corner: the only candidates are edge squares.
  const NumEffectState corner(position({{BLACK, 9, 9, KING}, {WHITE, 1, 1, KING}, {WHITE, 2, 2, GOLD},
                                        {BLACK, 2, 3, PAWN}}));
  out.clear();
  effect::sendOffSquares<BLACK>(corner, Position(1, 1), out);
  EXPECT_TRUE(out.empty());

  const NumEffectState even(SimpleState(state::HIRATE));
  out.clear();
  effect::sendOffSquares(BLACK, even, even.kingSquare(WHITE), out);
  EXPECT_TRUE(out.empty());
}

TEST(EffectQuery, PinnedPieces) {
  // pinned lists the squares of the BLACK pieces that shield their king from a WHITE long-range
  // piece.
  struct Case {
    std::vector<Placed> pieces;
    std::vector<Position> pinned;
  };
  const std::vector<Case> cases = {
      {{{BLACK, 5, 9, KING}, {WHITE, 1, 1, KING}, {WHITE, 5, 8, ROOK}}, {}},
      {{{BLACK, 5, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 5, 7, GOLD}, {WHITE, 5, 3, ROOK}}, {Position(5, 7)}},
      {{{BLACK, 5, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 5, 7, GOLD}, {BLACK, 5, 6, GOLD}, {WHITE, 5, 3, ROOK}},
       {}},
      {{{BLACK, 5, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 5, 5, SILVER}, {WHITE, 5, 2, LANCE}}, {Position(5, 5)}},
      {{{BLACK, 5, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 3, 7, SILVER}, {WHITE, 1, 5, PBISHOP},
        {BLACK, 6, 8, GOLD}, {WHITE, 9, 5, PROOK}},
       {Position(3, 7)}},
  };
  // In order: an adjacent rook has nothing in between; one gold is pinned; two golds shield each
  // other; a lance pins along the file. In the last case the promoted bishop pins the silver on
  // (3,7), but the promoted rook on (9,5) moves just one step diagonally, so the gold on (6,8)
  // stays free.
  for (const Case& c : cases) {
    const NumEffectState s(position(c.pieces));
    const Position k = s.kingSquare(BLACK);
    PieceMask expected;
    // Pin masks are indexed by piece number, so each expected square is looked up on the board
    // first.
    for (Position p : c.pinned) expected.set(s.pieceAt(p).number());
    // The three separate computations and the mask held by the state have to agree.
    EXPECT_EQ(effect::pinnedPieces(s, k, BLACK), expected);
    EXPECT_EQ(effect::pinnedPiecesScanLance(s, k, BLACK), expected);
    EXPECT_EQ(effect::pinnedPiecesByScan(s, k, BLACK), expected);
    EXPECT_EQ(s.pinnedOf(BLACK), expected);
  }
  const NumEffectState s(position({{BLACK, 5, 9, KING}, {WHITE, 1, 1, KING}}));
  // A king that is not on the board has no pins, so the mask comes back empty.
  EXPECT_TRUE(effect::pinnedPieces(s, Position::STAND(), BLACK).none());
}

TEST(EffectQuery, ReachTowardNeighbours) {
  const NumEffectState s(position({{BLACK, 9, 9, KING}, {WHITE, 1, 1, KING}, {BLACK, 5, 9, ROOK},
                                   {BLACK, 5, 6, PAWN}}));
  const PtypeO rook = newPtypeO(BLACK, ROOK);
  // (1,1) has no neighbour up-left on the board.
  EXPECT_FALSE(effect::hasEffectOnNeighbour(s, rook, Position(2, 5), Position(1, 1), UL));
  // The rook's file is blocked by the pawn at (5,6): (5,5) and beyond are out of reach.
  EXPECT_TRUE(effect::hasEffectOnNeighbour(s, rook, Position(5, 9), Position(5, 5), D));  // (5,6) itself
  // The neighbour below (5,4) is (5,5), which lies behind the pawn on (5,6) and is cut off.
  EXPECT_FALSE(effect::hasEffectOnNeighbour(s, rook, Position(5, 9), Position(5, 4), D));
  // Along rank 9 the rook reaches (3,9), (2,9) and (1,9), all neighbours of (2,8).
  EXPECT_TRUE(effect::hasEffectAroundSquare(s, rook, Position(5, 9), Position(2, 8)));
  // The piece type is passed in separately from what stands on (5,9). A gold there gets no further
  // than rank 8, and a lance never leaves file 5, so neither reaches the squares around its
  // target.
  EXPECT_FALSE(effect::hasEffectAroundSquare(s, newPtypeO(BLACK, GOLD), Position(5, 9), Position(5, 5)));
  EXPECT_FALSE(effect::hasEffectAroundSquare(s, newPtypeO(BLACK, LANCE), Position(5, 9), Position(7, 5)));
}

TEST(EffectQuery, PrintLongEffectSource) {
  const NumEffectState s(SimpleState(state::HIRATE));
  std::ostringstream os;
  state::printLongEffectSource(os, s.effectTableRef().longEffectSource);
  const std::string text = os.str();
  EXPECT_EQ(text.substr(0, 2), "[\n");
  EXPECT_EQ(text.substr(text.size() - 2), "]\n");
  EXPECT_NE(text.find(" [255,255,255,255,255,255,255,255],\n"), std::string::npos);
  // The two brackets take one newline each, which leaves 40 rows.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 42);
}

// ------------------------------------------------------------ HashState
using HashState = hash::HashState<NumEffectState>;

// Gives the test write access to the inherited key, so that it can be made to disagree with an
// unchanged board.
struct TamperedHashState : HashState {
  using HashState::HashState;
  void setKeyWord(int i, uint32_t w) { key.setWord(i, w); }
};

TEST(HashState, ConsistencyAndMessages) {
  TamperedHashState s{SimpleState(state::HIRATE)};
  testing::internal::CaptureStderr();
  EXPECT_TRUE(s.checkConsistency(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  s.makeMove(Move::PASS(BLACK));
  EXPECT_EQ(s.turn(), WHITE);
  // A pass changes the side to move, and bit 0 of word 0 is set when that is WHITE.
  EXPECT_EQ(s.hashKey().word(0) & 1, 1u);
  EXPECT_TRUE(s.checkConsistency(false));
  // Any change to a word breaks the match with the rebuilt key. The result is false either way;
  // the flag just decides whether the message is written.
  s.setKeyWord(5, s.hashKey().word(5) + 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.checkConsistency(true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "hash mismatch\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.checkConsistency(false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(HashState, PromotingCaptureOfPromotedBishop) {
  HashState s(position({{BLACK, 5, 9, KING}, {WHITE, 5, 1, KING}, {BLACK, 2, 4, SILVER}, {WHITE, 3, 3, PBISHOP}}));
  const uint32_t before = s.hashKey().word(5);
  const Move m(Position(2, 4), Position(3, 3), PSILVER, PBISHOP, true, BLACK);
  s.makeMove(m);
  // A captured promoted bishop enters the hand unpromoted, so word 5 grows by exactly one unit of
  // the BISHOP count.
  EXPECT_EQ(s.hashKey().word(5), before + (1u << PieceStand::shift(BISHOP)));
  // The key updated by the move must equal one computed afresh from the resulting position.
  EXPECT_EQ(s.hashKey(), hash::HashKey(static_cast<const SimpleState&>(s)));
  EXPECT_TRUE(s.checkConsistency(true));
}

TEST(HashState, Printer) {
  const HashState s{SimpleState(state::HIRATE)};
  std::ostringstream os, key;
  os << s;
  hash::HashKey::print(key, s.hashKey());
  std::ostringstream board;
  // The cast selects the base class printer; without it the full hash state would be printed, key
  // included.
  board << static_cast<const SimpleState&>(s);
  EXPECT_EQ(os.str(), key.str() + "\n" + board.str());
}

}  // namespace
}  // namespace kiv
