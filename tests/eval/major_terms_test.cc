// The rook and bishop terms: against fresh evaluations and the
// colour-reversed position over random and recorded games, the folded line
// tables and the king-rook-bishop table against direct sums over the raw
// weights, and the fixed layouts of their blocks.
#include <gtest/gtest.h>

#include <array>

#include "eval/ml_major_pieces.h"
#include "eval/ml_weight_blocks.h"
#include "state/simple_state.h"
#include "term_harness.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using state::SimpleState;

const test::RawWeights& weights() {
  static const test::RawWeights w(makeWeights(WeightsMode::Random, 2020));
  return w;
}
StageValues stageBlocks(int first, unsigned i) { return weights().stageBlocks(first, i); }
StageValues thirds(int block, unsigned n, unsigned i) { return weights().thirds(block, n, i); }

class MajorTerms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { applyWeights(weights().values()); }
};

struct Major {
  using Value = std::array<StageValues, 11>;
  static Value full(const NumEffectState& s) {
    PawnRanks ranks;
    computePawnRanks(s, ranks);
    return {RookEffect::eval(s),
            BishopEffect::eval(s),
            BishopHead::eval(s),
            RookPromoteDefense::eval(s),
            RookPawn::eval(s, ranks),
            BishopAndKing::eval(s),
            KingRookBishop::eval<BLACK>(s) - KingRookBishop::eval<WHITE>(s),
            RookRook::eval(s),
            BishopBishop::eval(s),
            RookRookY::eval(s),
            AllMajor::eval(AllMajor::blackMajorCount(s))};
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move, const Value&) { return full(after); }
  // The rank pairs of the two rooks are left out: the entries of a
  // different-owner pair that is its own mirror image hold a weight, not 0,
  // so that term does not negate when the colours are reversed.
  static constexpr int ROOK_RANKS = 9;
  static std::vector<int> terms(const Value& v) {
    std::vector<int> out;
    for (int i = 0; i < 11; ++i)
      if (i != ROOK_RANKS) test::appendLanes(out, v[i]);
    return out;
  }
  static std::vector<int> reversedTerms(const Value& v) { return test::negatedTerms<Major>(v); }
};

TEST_F(MajorTerms, FollowEveryMoveAndNegateWhenReversed) {
  EXPECT_GT(test::checkTerm<Major>(), 1000);
  // Most positions of the games give every term something.
  int nonZero[11] = {};
  for (const test::Game& game : test::harnessGames()) {
    NumEffectState s(game.initial);
    for (Move m : game.moves) {
      s.makeMove(m);
      const Major::Value v = Major::full(s);
      for (int i = 0; i < 11; ++i) nonZero[i] += !(v[i] == StageValues());
    }
  }
  for (int i = 0; i < 11; ++i) EXPECT_GT(nonZero[i], 0) << "term " << i;
}

// ------------------------------------------------ the lines, summed directly
struct Step {
  int vx, vy, line;  // owner's view: left +x, forward -y; file 0 / rank 1, or diagonal type
};
constexpr Step ROOK_STEPS[4] = {{0, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 0}};
constexpr Step BISHOP_STEPS[4] = {{1, -1, 0}, {-1, -1, 1}, {1, 1, 1}, {-1, 1, 0}};

StageValues directLines(const NumEffectState& s, bool rook) {
  const int first = rook ? 38 : 36, stageBlock = rook ? 29 : 30, pieceBlock = rook ? 90 : 91, endBlock = rook ? 93 : 94;
  StageValues total;
  for (int num = first; num < first + 2; ++num) {
    const Piece piece = s.pieceOf(num);
    if (!piece.isOnBoard()) continue;
    const Player o = piece.owner();
    const int prom = piece.isPromoted();
    StageValues v;
    for (int side = 0; side < 2; ++side) {
      const Position king = s.kingSquare(side == 0 ? alt(o) : o);
      auto offsets = [&](Position sq) {
        return o == BLACK ? std::pair(sq.x() - king.x(), sq.y() - king.y())
                          : std::pair(king.x() - sq.x(), king.y() - sq.y());
      };
      for (const Step& st : rook ? ROOK_STEPS : BISHOP_STEPS) {
        const int bx = o == BLACK ? st.vx : -st.vx, by = o == BLACK ? st.vy : -st.vy;
        Position sq = piece.square();
        for (;;) {
          sq = Position(sq.x() + bx, sq.y() + by);
          const Piece q = s.pieceAt(sq);
          const auto [dx, dy] = offsets(sq);
          if (q.isEmpty()) {
            const int group = rook ? st.line : (dx >= 0 ? st.line : 1 - st.line);
            v += stageBlocks(stageBlock, side * 612 + ((prom * 2 + group) * 9 + std::abs(dx)) * 17 + dy + 8);
            continue;
          }
          const int k = q.isEdge() ? 1 : q.ptype() + (q.owner() == o ? 16 : 0);
          const int h = rook || q.isEdge() ? st.line : (dx > 0 ? 1 - st.line : st.line);
          const unsigned base = side * 19584 + (prom * 2 + h) * 4896;
          v += thirds(endBlock, 39168, q.isEdge() ? base + 153 : base + k * 153 + std::abs(dx) * 17 + 8 - dy);
          if (side == 0) v += thirds(pieceBlock, 32, k);
          break;
        }
      }
    }
    total += signedFor(o, v);
  }
  return total;
}

StageValues directKingRookBishop(const NumEffectState& s, Player p) {
  StageValues v;
  const Position king = s.kingSquare(p);
  auto cell = [&](Position sq) {
    const int dx = sq.x() - king.x(), dy = sq.y() - king.y();
    return std::abs(dx) * 17 + (p == BLACK ? dy : -dy) + 8;
  };
  for (int r = 38; r < 40; ++r)
    for (int b = 36; b < 38; ++b) {
      const Piece rook = s.pieceOf(r), bishop = s.pieceOf(b);
      if (!rook.isOnBoard() || !bishop.isOnBoard()) continue;
      const int g = 8 * bishop.isPromoted() + 4 * rook.isPromoted() + 2 * (rook.owner() == p) + (bishop.owner() == p);
      v += thirds(119, KingRookBishop::ENTRIES, (g * 153 + cell(rook.square())) * 153 + cell(bishop.square()));
    }
  return v;
}

TEST_F(MajorTerms, FoldedTablesEqualDirectSumsOverTheRawWeights) {
  int positions = 0;
  for (const test::Game& game : test::randomGames(6, 200, 31)) {
    NumEffectState s(game.initial);
    for (Move m : game.moves) {
      s.makeMove(m);
      ++positions;
      ASSERT_EQ(RookEffect::eval(s), directLines(s, true)) << game.name << " ply " << positions;
      ASSERT_EQ(BishopEffect::eval(s), directLines(s, false)) << game.name << " ply " << positions;
      ASSERT_EQ(KingRookBishop::eval<BLACK>(s), directKingRookBishop(s, BLACK));
      ASSERT_EQ(KingRookBishop::eval<WHITE>(s), directKingRookBishop(s, WHITE));
      // The two kings' instances are mirror images.
      const NumEffectState reversed(s.turnedAndSwapped());
      ASSERT_EQ(KingRookBishop::eval<BLACK>(reversed), KingRookBishop::eval<WHITE>(s));
    }
  }
  EXPECT_GT(positions, 600);
}

// ---------------------------------------------------------- fixed layouts
using test::Placed;
NumEffectState position(const std::vector<Placed>& pieces, Position blackKing = Position(5, 9),
                        Position whiteKing = Position(5, 1)) {
  return test::placedPosition(pieces, blackKing, whiteKing);
}

TEST_F(MajorTerms, RookRankPairsExpandBySymmetry) {
  auto own = [](int e) { return thirds(159, 800, e); };
  // A WHITE rook on rank 9 and a BLACK rook on rank 1, both unpromoted:
  // group 0, a 9, b 1, its own mirror image, negated.
  const NumEffectState facing = position({{WHITE, Position(1, 9), ROOK}, {BLACK, Position(9, 1), ROOK}});
  EXPECT_EQ(RookRookY::eval(facing), -own(91));
  // Group 3 keeps its self-mirrored entries; group 1 takes group 2's mirror.
  EXPECT_EQ(RookRookY::entry((3 * 10 + 4) * 10 + 6), own((3 * 10 + 4) * 10 + 6));
  EXPECT_EQ(RookRookY::entry((1 * 10 + 3) * 10 + 2), -own((2 * 10 + 8) * 10 + 7));
  EXPECT_EQ(RookRookY::entry((1 * 10 + 3) * 10 + 0), own((1 * 10 + 3) * 10 + 0));
  // Same owner: the lower rank first takes the pair exchanged.
  EXPECT_EQ(RookRookY::entry((5 * 10 + 2) * 10 + 7), own((6 * 10 + 7) * 10 + 2));
  EXPECT_EQ(RookRookY::entry((6 * 10 + 4) * 10 + 4), own((5 * 10 + 4) * 10 + 4));
  EXPECT_EQ(RookRookY::entry((5 * 10 + 4) * 10 + 4), own((5 * 10 + 4) * 10 + 4));
  // Both rooks in one hand: that owner's group at ranks 0 and 0.
  const NumEffectState inHand = position({{WHITE, Position(), ROOK}, {WHITE, Position(), ROOK}});
  EXPECT_EQ(RookRookY::eval(inHand), -own(400));
  // The rooks taken in either order read the same value.
  const NumEffectState a = position({{BLACK, Position(2, 8), ROOK}, {BLACK, Position(7, 3), PROOK}});
  const NumEffectState b = position({{BLACK, Position(7, 3), PROOK}, {BLACK, Position(2, 8), ROOK}});
  EXPECT_EQ(RookRookY::eval(a), RookRookY::eval(b));
}

TEST_F(MajorTerms, FacingRooksAndBishopsAcrossOneBlocker) {
  struct Case {
    const char* name;
    Position blackKing, whiteKing;
    std::vector<Placed> pieces;
    StageValues rook, bishop;
  };
  const Position farBlack(9, 9), farWhite(1, 9);
  const std::vector<Case> cases = {
      // The pawn's owner counts its own rook first; both kings support their rooks.
      {"rook file, white pawn between, both supported", Position(4, 9), Position(4, 1),
       {{BLACK, Position(5, 8), ROOK}, {WHITE, Position(5, 4), PAWN}, {WHITE, Position(5, 2), ROOK}},
       -thirds(160, 128, 64 + 3 * 16 + PAWN), {}},
      {"rook file, only the white rook supported", Position(9, 9), Position(4, 1),
       {{BLACK, Position(5, 8), ROOK}, {BLACK, Position(5, 4), PAWN}, {WHITE, Position(5, 2), ROOK}},
       thirds(160, 128, 64 + 2 * 16 + PAWN), {}},
      {"rook rank, black gold between, nothing supported", farBlack, farWhite,
       {{BLACK, Position(8, 5), ROOK}, {BLACK, Position(5, 5), GOLD}, {WHITE, Position(2, 5), ROOK}},
       thirds(160, 128, GOLD), {}},
      {"two pieces between", farBlack, farWhite,
       {{BLACK, Position(8, 5), ROOK}, {BLACK, Position(5, 5), GOLD}, {BLACK, Position(4, 5), GOLD},
        {WHITE, Position(2, 5), ROOK}},
       {}, {}},
      {"rooks see each other", farBlack, farWhite, {{BLACK, Position(8, 5), ROOK}, {WHITE, Position(2, 5), ROOK}}, {}, {}},
      {"rooks of one owner", farBlack, farWhite,
       {{BLACK, Position(8, 5), ROOK}, {BLACK, Position(5, 5), GOLD}, {BLACK, Position(2, 5), ROOK}}, {}, {}},
      {"bishop diagonal, white silver between", farBlack, farWhite,
       {{BLACK, Position(8, 6), BISHOP}, {WHITE, Position(6, 4), SILVER}, {WHITE, Position(3, 1), PBISHOP}},
       {}, -thirds(155, 64, SILVER)},
      {"bishops see each other", farBlack, farWhite,
       {{BLACK, Position(8, 6), BISHOP}, {WHITE, Position(3, 1), BISHOP}}, {}, {}},
  };
  for (const Case& c : cases) {
    const NumEffectState state = test::placedPosition(c.pieces, c.blackKing, c.whiteKing);
    EXPECT_EQ(RookRook::eval(state), c.rook) << c.name;
    EXPECT_EQ(BishopBishop::eval(state), c.bishop) << c.name;
  }
}

TEST_F(MajorTerms, BishopHeadAndTheRookAgainstASingleDefender) {
  // An open head: the empty-square row for either player.
  const NumEffectState open = position({{BLACK, Position(7, 7), BISHOP}}, Position(3, 9), Position(5, 1));
  const StageValues head = thirds(107, 4896, 16 * 153 + 4 * 17 + (-2) + 8) + thirds(106, 32, 16) +
                           thirds(169, 160, 16 * 5 + 3 - 1);
  EXPECT_EQ(BishopHead::eval(open), head);
  // Covered by its own king, promoted, or on the last rank: nothing.
  EXPECT_EQ(BishopHead::eval(position({{BLACK, Position(5, 7), BISHOP}}, Position(4, 7))), StageValues());
  EXPECT_EQ(BishopHead::eval(position({{BLACK, Position(7, 7), PBISHOP}}, Position(3, 9))), StageValues());
  EXPECT_EQ(BishopHead::eval(position({{BLACK, Position(7, 1), BISHOP}}, Position(3, 9))), StageValues());

  // A rook on rank 6 stopped by a silver that a rook guards from the side.
  const NumEffectState guarded = position({{BLACK, Position(5, 6), ROOK}, {WHITE, Position(5, 3), SILVER},
                                           {WHITE, Position(1, 3), ROOK}, {BLACK, Position(8, 6), PAWN}},
                                          Position(9, 9), Position(9, 1));
  // Along rank 6: files 6, 7 to the left (the own pawn on 8), files 4 to 1 to the right.
  EXPECT_EQ(RookPromoteDefense::eval(guarded), thirds(110, 256, SILVER * 16 + ROOK) + thirds(168, 144, SILVER * 9 + 6));
  // Guarded twice, or the rook in the promotion zone: nothing.
  const NumEffectState twice = position({{BLACK, Position(5, 6), ROOK}, {WHITE, Position(5, 3), SILVER},
                                         {WHITE, Position(1, 3), ROOK}, {WHITE, Position(4, 2), GOLD}},
                                        Position(9, 9), Position(9, 1));
  EXPECT_EQ(RookPromoteDefense::eval(twice), StageValues());
  const NumEffectState inZone = position({{BLACK, Position(5, 3), ROOK}, {WHITE, Position(5, 2), SILVER}},
                                         Position(9, 9), Position(9, 1));
  EXPECT_EQ(RookPromoteDefense::eval(inZone), StageValues());
}

TEST_F(MajorTerms, BishopCountsWhatStandsBetweenItAndTheKing) {
  // Off the diagonal: the entries at 8.
  const StageValues off = thirds(143, 9, 8) + thirds(144, 9, 8) + thirds(145, 9, 8);
  EXPECT_EQ(BishopAndKing::eval(position({{BLACK, Position(7, 7), BISHOP}}, Position(9, 9), Position(4, 1))), off);
  // Giving check: the entries at 0.
  const StageValues check = thirds(143, 9, 0) + thirds(144, 9, 0) + thirds(145, 9, 0);
  EXPECT_EQ(BishopAndKing::eval(position({{BLACK, Position(7, 7), BISHOP}}, Position(9, 9), Position(1, 1))), check);
  // One own and two enemy pieces between.
  const NumEffectState between = position({{BLACK, Position(7, 7), BISHOP}, {BLACK, Position(6, 6), PAWN},
                                           {WHITE, Position(4, 4), GOLD}, {WHITE, Position(2, 2), SILVER}},
                                          Position(9, 9), Position(1, 1));
  EXPECT_EQ(BishopAndKing::eval(between), thirds(143, 9, 1) + thirds(144, 9, 2) + thirds(145, 9, 3));
}

TEST_F(MajorTerms, AllMajorCountsOnlyAtNoneAndAll) {
  const StageValues v = stageBlocks(16, 0);
  EXPECT_EQ(AllMajor::eval(4), v);
  EXPECT_EQ(AllMajor::eval(0), -v);
  for (int c : {1, 2, 3}) EXPECT_EQ(AllMajor::eval(c), StageValues());
  EXPECT_EQ(AllMajor::blackMajorCount(position({{BLACK, Position(), ROOK}, {BLACK, Position(5, 5), PBISHOP},
                                                {WHITE, Position(), ROOK}, {WHITE, Position(2, 2), BISHOP}})),
            2);
}

}  // namespace
}  // namespace kiv::eval::ml
