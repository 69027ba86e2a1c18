// Terms about single kinds of pieces: updates against fresh evaluations and
// the colour-reversed position over random and recorded games, and the
// layouts the weights file fixes.
#include <gtest/gtest.h>

#include <array>

#include "eval/ml_major_pieces.h"
#include "eval/ml_piece_terms.h"
#include "eval/ml_weight_blocks.h"
#include "state/simple_state.h"
#include "term_harness.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using state::SimpleState;

// Built on the first call and kept until the program ends, so expected values are worked out from
// the same numbers the fixture loads into the evaluation's tables.
const test::RawWeights& weights() {
  static const test::RawWeights w(makeWeights(WeightsMode::Random, 2121));
  return w;
}
int raw(int block, unsigned i) { return weights().cell(block, i); }
StageValues thirds(int block, unsigned n, unsigned i) { return weights().thirds(block, n, i); }

class PieceTerms : public ::testing::Test {
 protected:
  // The tables are shared by the whole suite and filled once, so a test that loads other weights
  // has to put these back before it returns.
  static void SetUpTestSuite() { applyWeights(weights().values()); }
};

// Turns the mover, known only at run time, into a type: f receives an integral_constant and reads
// the player from decltype, which lets it name evalWithUpdate<P>.
template <class F>
auto byMover(Move m, F f) {
  return m.player() == BLACK ? f(std::integral_constant<Player, BLACK>()) : f(std::integral_constant<Player, WHITE>());
}

// Common base of the two probes given to checkTerm. The derived struct passes itself as Probe so
// that negatedTerms is instantiated for it.
template <class Probe, size_t N>
struct Slots {
  using Value = std::array<StageValues, N>;
  static std::vector<int> terms(const Value& v) {
    std::vector<int> out;
    for (const StageValues& x : v) test::appendLanes(out, x);
    return out;
  }
  static std::vector<int> reversedTerms(const Value& v) { return test::negatedTerms<Probe>(v); }
};

// Terms kept move by move with their own updates.
struct Updated : Slots<Updated, 7> {
  // Hides the base's Value because the updates also need the pawn ranks and kind counts carried
  // from move to move. Equality covers these as well, so a stale helper shows up even while the
  // slots still agree.
  struct Value {
    std::array<StageValues, 7> slots;
    PawnRanks ranks;
    PtypeCounts counts;
    bool operator==(const Value& o) const {
      return slots == o.slots && counts == o.counts && std::equal(&ranks[0][0], &ranks[0][0] + 18, &o.ranks[0][0]);
    }
  };
  // The ranks and counts are filled first because two of the slots read them.
  static Value full(const NumEffectState& s) {
    Value v;
    computePawnRanks(s, v.ranks);
    computePtypeCounts(s, v.counts);
    v.slots = {PtypeX::eval(s),           PtypeY::eval(s),
               PawnAdvance::eval(s),      PawnPtypeO::eval(s),
               PtypeYPawnY::eval(s, v.ranks), PtypeCountValue::eval(s, v.counts),
               PromotedMinorPiece::eval(s)};
    return v;
  }
  // Takes v by copy and moves it on by one move. The ranks are computed anew from the position
  // after the move, before any update reads them, while the counts are left to PtypeCountValue's
  // update.
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    computePawnRanks(after, v.ranks);
    byMover(m, [&](auto p) {
      constexpr Player P = decltype(p)::value;
      v.slots[0] = PtypeX::evalWithUpdate<P>(after, m, v.slots[0]);
      v.slots[1] = PtypeY::evalWithUpdate<P>(after, m, v.slots[1]);
      // No result is assigned here or for slots 4 and 5: the slot is passed in to be changed in
      // place, unlike slots 0, 1 and 3.
      PawnAdvance::evalWithUpdate<P>(after, m, v.slots[2]);
      v.slots[3] = PawnPtypeO::evalWithUpdate<P>(after, m, v.ranks, v.slots[3]);
      PtypeYPawnY::evalWithUpdate<P>(after, m, v.ranks, v.slots[4]);
      PtypeCountValue::evalWithUpdate<P>(after, m, v.counts, v.slots[5]);
    });
    v.slots[6] = PromotedMinorPiece::evalWithUpdate(after, m, v.slots[6]);
    return v;
  }
  static std::vector<int> terms(const Value& v) { return Slots::terms(v.slots); }
  static std::vector<int> reversedTerms(const Value& v) { return test::negatedTerms<Updated>(v); }
};

TEST_F(PieceTerms, UpdatesEqualFreshEvaluationsAndNegateWhenReversed) {
  // The lower bound keeps the test from passing on a run that checked next to nothing.
  EXPECT_GT(test::checkTerm<Updated>(), 1000);
}

// Terms the evaluation recomputes in full after the moves that concern them.
struct Recomputed : Slots<Recomputed, 11> {
  // The order of this list fixes the slot numbers. AllGold has to stay last, at index 10, because
  // the non-zero check stops before it.
  static Value full(const NumEffectState& s) {
    NearKingCounts near;
    GoldSilverNearKing::count(s, near);
    PtypeCounts counts;
    computePtypeCounts(s, counts);
    return {PawnDrop::eval(s),
            LanceEffectPiece::eval(s),
            KnightCheck::eval(s),
            KnightHead::eval(s),
            KnightBlocked::eval(s),
            GoldRetreat::eval(s),
            SilverRetreat::eval(s),
            GoldSilverNearKing::eval(s, near),
            PtypeCombination::eval(counts.ptypeOMask),
            NoPawnOnStand::eval(s, NoPawnOnStand::blackPawnCount(s)),
            AllGold::eval(AllGold::blackGoldCount(s))};
  }
  // Ignores the previous value, so for this probe the informative part of checkTerm is the
  // reversed position.
  static Value update(const NumEffectState&, const NumEffectState& after, Move, const Value&) { return full(after); }
};

TEST_F(PieceTerms, FullTermsNegateWhenReversedAndReadTheirTables) {
  EXPECT_GT(test::checkTerm<Recomputed>(), 1000);
  int nonZero[11] = {};
  for (const test::Game& game : test::harnessGames()) {
    NumEffectState s(game.initial);
    for (Move m : game.moves) {
      s.makeMove(m);
      const Recomputed::Value v = Recomputed::full(s);
      // Adds 1 for each position after a move where the term is not zero; a term stuck at zero
      // would pass the negation check unnoticed.
      for (int i = 0; i < 11; ++i) nonZero[i] += !(v[i] == StageValues());
    }
  }
  // All four golds in one hand never happens in these games (checked below).
  for (int i = 0; i < 10; ++i) EXPECT_GT(nonZero[i], 0) << "term " << i;
}

// The starting position turned and colour-swapped is itself, so a term that negates under that
// change must equal its own negative, which is zero.
TEST_F(PieceTerms, TheEvenGameGivesZeroEverywhere) {
  const NumEffectState s{SimpleState(state::HIRATE)};
  for (const StageValues& v : Recomputed::full(s)) EXPECT_EQ(v, StageValues());
  for (const StageValues& v : Updated::full(s).slots) EXPECT_EQ(v, StageValues());
}

TEST_F(PieceTerms, CellsMarkedUnreadChangeNoTerm) {
  const std::vector<test::Game> games = test::randomGames(3, 120, 78);
  // Evaluates from scratch with whatever weights are loaded at the time of the call, so two calls
  // differ only if a changed cell was read. BishopHead is added because neither probe includes it.
  auto fingerprint = [&] {
    std::vector<int> out;
    for (const test::Game& game : games) {
      NumEffectState s(game.initial);
      for (Move m : game.moves) {
        s.makeMove(m);
        for (const StageValues& v : Recomputed::full(s)) test::appendLanes(out, v);
        test::appendLanes(out, BishopHead::eval(s));
      }
    }
    return out;
  };
  const std::vector<int> before = fingerprint();
  std::vector<int16_t> values = weights().values();
  int changed = 0;
  for (int block : {107, 140}) {
    const WeightBlock& b = weightBlock(block);
    // A failure leaves the test here, before the changed weights are loaded, so the shared tables
    // stay as they were.
    ASSERT_TRUE(b.unread) << block;
    for (unsigned i = 0; i < b.size; ++i)
      if (b.unread(i)) {
        // Gives values from -999 to 999. The subtraction is unsigned and wraps for small
        // remainders, and the cast brings the sign back: i = 0 gives -999, i = 1000 gives 1.
        values[b.offset + i] = static_cast<int16_t>(i % 1999 - 999);
        ++changed;
      }
  }
  applyWeights(values);
  // Expects 918 + 18 = 936 cells; without this, a predicate marking nothing would pass. The checks
  // from here on are EXPECTs, so the weights are restored even when one fails.
  EXPECT_EQ(changed, 3 * 2 * 153 + 3 * 6);
  EXPECT_EQ(fingerprint(), before);
  applyWeights(weights().values());
}

// ---------------------------------------------------------------- layouts
// Every piece not named goes into WHITE's hand.
NumEffectState position(const std::vector<test::Placed>& pieces, Position blackKing, Position whiteKing) {
  return test::placedPosition(pieces, blackKing, whiteKing, WHITE);
}

TEST_F(PieceTerms, KindCombinationsReorderTheirBits) {
  // Bits 0 to 6 and bits 7 to 12 are separate groups, each mirrored: bit 0 goes to bit 6, bit 1 to
  // bit 5, and bits 7 and 12 trade places.
  EXPECT_EQ(PtypeCombination::index(1), 64);
  EXPECT_EQ(PtypeCombination::index(2), 32);
  EXPECT_EQ(PtypeCombination::index(64), 1);
  EXPECT_EQ(PtypeCombination::index(4096), 128);
  EXPECT_EQ(PtypeCombination::index(128), 4096);  // ROOK
  // The weights block is ordered by the plain mask j and the table by index(j), so looking up the
  // reordered index must give cell j.
  for (int j : {1, 2, 64, 4096, 8191, 0x1555})
    EXPECT_EQ(PtypeCombination::entry(PtypeCombination::index(j)), thirds(135, 8192, j)) << j;
  // Every index once.
  std::vector<int> seen(8192);
  // With 8192 masks and 8192 places, one hit each means no two combinations share an entry.
  for (int j = 0; j < 8192; ++j) ++seen[PtypeCombination::index(j)];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 8192);
}

TEST_F(PieceTerms, PromotedMinorPiecesLeaveOutTheNearestOnEachSide) {
  auto value = [](int a, int oppKingRank, int ownKingRank) {
    // Here a is the distance in files from the opposing king. Block 120 has two halves of 9 ranks
    // by 9 distances, the opposing king's first: value(4, 1, 9) reads cell 4 of block 97 and cells
    // 4 and 81 + 72 + 4 = 157 of block 120.
    return thirds(97, 9, a) + thirds(120, 162, 9 * (oppKingRank - 1) + a) +
           thirds(120, 162, 81 + 9 * (ownKingRank - 1) + a);
  };
  // WHITE's king on file 5 rank 1 (view rank 9 for BLACK), BLACK's on 5 9 (view rank 9).
  const Position bk(5, 9), wk(5, 1);
  // A lone piece is the nearest on its side and adds nothing. In the next case the piece on file
  // 1, 4 files away, counts because the one on file 3 is nearer.
  EXPECT_EQ(PromotedMinorPiece::eval(position({{BLACK, Position(3, 3), PPAWN}}, bk, wk)), StageValues());
  // Two on the right: only the farther counts; one more on the left is left out.
  EXPECT_EQ(PromotedMinorPiece::eval(position({{BLACK, Position(3, 3), PPAWN}, {BLACK, Position(1, 4), PSILVER},
                                               {BLACK, Position(8, 4), PLANCE}},
                                              bk, wk)),
            value(4, 1, 9));
  // One on the king's file: only it is left out.
  EXPECT_EQ(PromotedMinorPiece::eval(position({{BLACK, Position(5, 3), PKNIGHT}, {BLACK, Position(3, 3), PPAWN},
                                               {BLACK, Position(8, 4), PLANCE}},
                                              bk, wk)),
            value(2, 1, 9) + value(3, 1, 9));
  // Promoted majors never count.
  EXPECT_EQ(PromotedMinorPiece::eval(position({{BLACK, Position(3, 3), PROOK}, {BLACK, Position(1, 4), PBISHOP}},
                                              bk, wk)),
            StageValues());
}

TEST_F(PieceTerms, PawnsInHandAndOwnershipCounts) {
  // The three stages come from three separate blocks, 25 apart, rather than from thirds of one
  // block.
  const StageValues noPawn = StageValues(raw(12, 0), raw(37, 0), raw(62, 0));
  const Position bk(5, 9), wk(5, 1);
  // All remaining pieces go to WHITE's hand: BLACK owns no pawn and has none in hand.
  EXPECT_EQ(NoPawnOnStand::eval(position({}, bk, wk), 0), noPawn);
  // The board is the same as above; only the pawn count passed in differs, and that alone takes
  // the term to zero.
  const NumEffectState blackHasTen = position({}, bk, wk);
  EXPECT_EQ(NoPawnOnStand::eval(blackHasTen, 10), StageValues());  // WHITE holds pawns in hand
  const StageValues allGold = StageValues(raw(19, 0), raw(44, 0), raw(69, 0));
  // The argument is BLACK's number of golds, so 0 is not neutral: it means WHITE owns all four and
  // gives the negated weight. An even split gives zero.
  EXPECT_EQ(AllGold::eval(4), allGold);
  EXPECT_EQ(AllGold::eval(0), -allGold);
  EXPECT_EQ(AllGold::eval(2), StageValues());
}

}  // namespace
}  // namespace kiv::eval::ml
