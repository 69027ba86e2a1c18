// Every term of the learned evaluation against a fresh evaluation after each
// move and against the colour-reversed position, with seeded random weights.
#include <gtest/gtest.h>

#include <array>

#include "eval/ml_king25.h"
#include "eval/ml_king_relative.h"
#include "eval/ml_king_x_blocked.h"
#include "eval/ml_piece_pair_king.h"
#include "eval/ml_piece_stand.h"
#include "eval/ml_pin_mobility.h"
#include "eval/ml_progress_terms.h"
#include "eval/ml_weight_blocks.h"
#include "term_harness.h"

namespace kiv::eval::ml {
namespace {
using state::NumEffectState;
using test::appendLanes;

std::vector<int> lanes(std::initializer_list<StageValues> values) {
  std::vector<int> out;
  for (const StageValues& v : values) appendLanes(out, v);
  return out;
}

// A probe whose value is a function of the position alone.
template <class Derived, class V>
struct Fresh {
  using Value = V;
  // The old value is ignored and the term is computed again from the position after the move.
  // Derived is still incomplete when Fresh becomes its base, so the value type comes in as V and
  // not as Derived::Value.
  static Value update(const NumEffectState&, const NumEffectState& after, Move, const Value&) {
    return Derived::full(after);
  }
  static std::vector<int> reversedTerms(const Value& v) { return test::negatedTerms<Derived>(v); }
};

// Turns the run-time mover into a compile-time constant, because the evalWithUpdate templates take
// the player as a template argument. Callers pass a generic lambda and read decltype(p)::value
// from its argument.
template <class F>
auto byMover(Move m, F f) {
  return m.player() == BLACK ? f(std::integral_constant<Player, BLACK>()) : f(std::integral_constant<Player, WHITE>());
}

// Per-king slots (BLACK's king, minus WHITE's king): reversing the colours
// exchanges the kings, so the slots swap with their signs.
std::vector<int> swappedNegated(const StageValues& black, const StageValues& white) {
  // With 30 in BLACK's slot and -20 in WHITE's, the reversed position must give 20 and -30: the
  // former WHITE king now counts for BLACK.
  return lanes({-white, -black});
}

class TermTest : public ::testing::Test {
 protected:
  // The terms read static tables, so one set-up serves the whole suite and a test that applies
  // other weights has to call this again. Fixed seeds make a failure repeatable.
  static void SetUpTestSuite() {
    applyWeights(makeWeights(WeightsMode::Random, 1919));
    // The pin table has no block in the file; the random set-up fills it.
    std::mt19937 engine(7);
    for (int stage = 0; stage < 3; ++stage) {
      Weights w(2142);
      // The remainder 0..2000 is made an int before 1000 is taken off; in unsigned arithmetic a
      // remainder of 3 would wrap instead of giving -997.
      for (unsigned i = 0; i < w.dimension(); ++i) w.setValue(i, static_cast<int>(engine() % 2001) - 1000);
      Pin::setUp(w, stage);
    }
  }
};

// ----------------------------------------------------------------- material
struct Material {
  using Value = int;
  static Value full(const NumEffectState& s) { return LearnedPieceValues::eval(s); }
  static Value update(const NumEffectState&, const NumEffectState&, Move m, Value v) {
    const Player p = m.player();
    // Piece values carry the sign of their colour. A captured piece stops counting for the
    // opponent and counts unpromoted in the mover's hand: with a pawn at 128 for BLACK and -128
    // for WHITE, taking WHITE's pawn adds 128 - (-128) = 256.
    if (m.isCapture())
      v += LearnedPieceValues::value(newPtypeO(p, unpromote(m.capturePtype()))) -
           LearnedPieceValues::value(m.capturePtypeO());
    // Only the step from the old to the new piece type counts. A plain move or a drop leaves the
    // sum alone, because a piece has the same value in hand and on the board.
    if (m.isPromotion()) v += LearnedPieceValues::value(m.ptypeO()) - LearnedPieceValues::value(m.oldPtypeO());
    return v;
  }
  static std::vector<int> terms(Value v) { return {v}; }
  static std::vector<int> reversedTerms(Value v) { return {-v}; }
};

TEST_F(TermTest, MaterialKeptByPieceValues) { EXPECT_GT(test::checkTerm<Material>(), 1000); }

// ------------------------------------------------------------- piece stand
struct StandValue {
  using Value = StageValues;
  static Value full(const NumEffectState& s) { return PieceStandValue::eval(s); }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    byMover(m, [&](auto p) { PieceStandValue::evalWithUpdate<decltype(p)::value>(after, m, v); });
    return v;
  }
  static std::vector<int> terms(const Value& v) { return lanes({v}); }
  static std::vector<int> reversedTerms(const Value& v) { return lanes({-v}); }
};

// The core keeps the non-pawn counts itself.
struct StandCount {
  // The value follows from the two counts alone, so update needs no position. The defaulted
  // comparison covers the counts too: records with equal values but different counts are not
  // equal.
  struct Value {
    int counts[2];
    StageValues value;
    bool operator==(const Value&) const = default;
  };
  static Value full(const NumEffectState& s) {
    const int b = StandExceptPawn::count(s, BLACK), w = StandExceptPawn::count(s, WHITE);
    return {{b, w}, StandExceptPawn::eval(b, w)};
  }
  static Value update(const NumEffectState&, const NumEffectState&, Move m, Value v) {
    const int i = playerToIndex(m.player());
    // The captured piece is unpromoted before the test because it enters the hand in that form: a
    // promoted pawn joins as a pawn and must not be counted. The opponent's hand cannot change on
    // this move, so its count stays.
    if (m.isCapture() && unpromote(m.capturePtype()) != PAWN) ++v.counts[i];
    if (m.isDrop() && m.ptype() != PAWN) --v.counts[i];
    v.value = StandExceptPawn::eval(v.counts[0], v.counts[1]);
    return v;
  }
  static std::vector<int> terms(const Value& v) { return lanes({v.value}); }
  static std::vector<int> reversedTerms(const Value& v) { return lanes({-v.value}); }
};

// Each slot answers to the other one in the colour-reversed position, with the sign changed, so
// neither can be checked by negating it in place.
struct StandTurn {
  using Value = std::array<StageValues, 2>;
  static Value full(const NumEffectState& s) {
    Value v;
    PieceStandTurn::eval(s, v.data());
    return v;
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    byMover(m, [&](auto p) { PieceStandTurn::evalWithUpdate<decltype(p)::value>(after, m, v.data()); });
    return v;
  }
  static std::vector<int> terms(const Value& v) { return lanes({v[0], v[1]}); }
  static std::vector<int> reversedTerms(const Value& v) { return swappedNegated(v[0], v[1]); }
};

struct StandY {
  using Value = StageValues;
  static Value full(const NumEffectState& s) { return PieceStandY::eval(s); }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, const Value& v) {
    return byMover(m, [&](auto p) { return PieceStandY::evalWithUpdate<decltype(p)::value>(after, m, v); });
  }
  static std::vector<int> terms(const Value& v) { return lanes({v}); }
  static std::vector<int> reversedTerms(const Value& v) { return lanes({-v}); }
};

struct StandCombination {
  // The flags say whether each king was threatened when value was computed. The update needs them
  // from before the move as well as now, and after gives only the new ones, so they travel with
  // the value.
  struct Value {
    StageValues value;
    bool flags[2];
    bool operator==(const Value&) const = default;
  };
  static Value full(const NumEffectState& s) {
    Value v{{}, {kingThreatened(s, BLACK), kingThreatened(s, WHITE)}};
    v.value = PieceStandCombination::eval(s, v.flags[0], v.flags[1]);
    return v;
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, const Value& old) {
    Value v{{}, {kingThreatened(after, BLACK), kingThreatened(after, WHITE)}};
    v.value = PieceStandCombination::evalWithUpdate(after, m, old.value, old.flags, v.flags);
    return v;
  }
  static std::vector<int> terms(const Value& v) { return lanes({v.value}); }
  static std::vector<int> reversedTerms(const Value& v) { return lanes({-v.value}); }
};

struct StandCombinationBoth : Fresh<StandCombinationBoth, StageValues> {
  static Value full(const NumEffectState& s) { return PieceStandCombinationBoth::eval(s); }
  static std::vector<int> terms(const Value& v) { return lanes({v}); }
};

TEST_F(TermTest, PieceStandTermsFollowEveryMove) {
  test::checkTerm<StandValue>();
  test::checkTerm<StandCount>();
  test::checkTerm<StandTurn>();
  test::checkTerm<StandY>();
  test::checkTerm<StandCombination>();
  test::checkTerm<StandCombinationBoth>();
}

// ------------------------------------------------------------ king x blocked
struct KingXSlots {
  using Value = std::array<StageValues, 2>;
  // Each slot holds the sum of three terms, because evalWithUpdate of KingXBlocked keeps all three
  // up to date in one pair of slots. Leaving one out here would make the fresh value differ from
  // the updated one.
  static Value full(const NumEffectState& s) {
    Value both, blocked, y;
    KingXBothBlocked::eval(s, both.data());
    KingXBlocked::eval(s, blocked.data());
    KingXBlockedY::eval(s, y.data());
    return {both[0] + blocked[0] + y[0], both[1] + blocked[1] + y[1]};
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    KingXBlocked::evalWithUpdate(after, m, v.data());
    return v;
  }
  static std::vector<int> terms(const Value& v) { return lanes({v[0], v[1]}); }
  static std::vector<int> reversedTerms(const Value& v) { return swappedNegated(v[0], v[1]); }
};

// The two entries are separate terms, each already BLACK minus WHITE, and not one slot per king.
// Reversing the colours negates them in place, with no swap.
struct KingSideAndAnaguma : Fresh<KingSideAndAnaguma, std::array<StageValues, 2>> {
  static Value full(const NumEffectState& s) { return {KingXBlockedSide::eval(s), AnagumaEmpty::eval(s)}; }
  static std::vector<int> terms(const Value& v) { return lanes({v[0], v[1]}); }
};

TEST_F(TermTest, KingXBlockedTermsFollowEveryMove) {
  test::checkTerm<KingXSlots>();
  test::checkTerm<KingSideAndAnaguma>();
}

// ----------------------------------------------------------- piece pair king
struct PairKing {
  using Value = std::array<int, 2>;
  static Value full(const NumEffectState& s) {
    Value v;
    // The array starts uninitialised, so eval has to write both entries and not add to them.
    PiecePairKing::eval(s, v.data());
    return v;
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    byMover(m, [&](auto p) { PiecePairKing::evalWithUpdate<decltype(p)::value>(after, m, v.data()); });
    return v;
  }
  static std::vector<int> terms(const Value& v) { return {v[0], v[1]}; }
  static std::vector<int> reversedTerms(const Value& v) { return {-v[1], -v[0]}; }
};

TEST_F(TermTest, PiecePairKingFollowsEveryMove) { test::checkTerm<PairKing>(); }

// ------------------------------------------------------------ mobility, pins
// The core recomputes a mobility slot only when the move's change record
// marks a piece of that kind (lances also after a king move).
struct Mobility {
  using Value = std::array<StageValues, 3>;
  static Value full(const NumEffectState& s) {
    Value v;
    RookMobility::eval(s, v[0]);
    BishopMobility::eval(s, v[1]);
    LanceMobility::eval(s, v[2]);
    return v;
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    // Looks for a mark on any piece number in the range, both ends included. Without a mark the
    // slot keeps its old value, so a change that the record misses shows up as a difference from
    // full.
    auto marked = [&](int first, int last) {
      for (int n = first; n <= last; ++n)
        if (after.longEffectChanged(n)) return true;
      return false;
    };
    if (marked(38, 39)) RookMobility::eval(after, v[0]);
    if (marked(36, 37)) BishopMobility::eval(after, v[1]);
    if (marked(32, 35) || m.ptype() == KING) LanceMobility::eval(after, v[2]);
    return v;
  }
  static std::vector<int> terms(const Value& v) { return lanes({v[0], v[1], v[2]}); }
  static std::vector<int> reversedTerms(const Value& v) { return lanes({-v[0], -v[1], -v[2]}); }
};

struct Pins : Fresh<Pins, std::array<StageValues, 2>> {
  static Value full(const NumEffectState& s) {
    return {LongPieceToKing::eval(s), Pin::eval(s, s.pinnedOf(BLACK), s.pinnedOf(WHITE))};
  }
  static std::vector<int> terms(const Value& v) { return lanes({v[0], v[1]}); }
};

TEST_F(TermTest, MobilityAndPinTermsFollowEveryMove) {
  test::checkTerm<Mobility>();
  test::checkTerm<Pins>();
}

// ------------------------------------------------------- king-relative terms
struct KingRelative {
  struct Value {
    StageValues table, noSupport, yy, three;
    // These masks are no term. They are kept for the next update: NoSupport needs them as they
    // were before the move, and after can no longer give that.
    PieceMask attacked[2];
    bool operator==(const Value&) const = default;
  };
  static Value full(const NumEffectState& s) {
    return {KingTableValue::eval(s), NoSupport::eval(s), PtypeYY::eval(s), King3Pieces::eval(s),
            {s.effectedMaskOf(BLACK), s.effectedMaskOf(WHITE)}};
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, const Value& old) {
    Value v;
    v.table = byMover(m, [&](auto p) { return KingTableValue::evalWithUpdate<decltype(p)::value>(after, m, old.table); });
    v.noSupport = NoSupport::evalWithUpdate(after, m, old.attacked, old.noSupport);
    v.yy = PtypeYY::evalWithUpdate(after, m, old.yy);
    v.three = King3Pieces::evalWithUpdate(after, m, old.three);
    v.attacked[0] = after.effectedMaskOf(BLACK);
    v.attacked[1] = after.effectedMaskOf(WHITE);
    return v;
  }
  static std::vector<int> terms(const Value& v) { return lanes({v.table, v.noSupport, v.yy, v.three}); }
  static std::vector<int> reversedTerms(const Value& v) { return lanes({-v.table, -v.noSupport, -v.yy, -v.three}); }
};

TEST_F(TermTest, KingRelativeTermsFollowEveryMove) { test::checkTerm<KingRelative>(); }

// ---------------------------------------------------------- king area terms
// The update replaces the entries of the changed squares only.
struct EffectEach {
  struct Value {
    StageValues each[2];
    King25EffectEach::Cells cells[2];
    // cells is working state that evalWithUpdate carries from move to move. The comparison leaves
    // it out, so a wrong cell is noticed only when it reaches one of the two sums.
    bool operator==(const Value& o) const { return each[0] == o.each[0] && each[1] == o.each[1]; }
  };
  static Value full(const NumEffectState& s) {
    Value v;
    King25EffectEach::eval(s, v.each, v.cells);
    return v;
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    King25EffectEach::evalWithUpdate(after, changedSquares(after, m), v.each, v.cells);
    return v;
  }
  static std::vector<int> terms(const Value& v) { return lanes({v.each[0], v.each[1]}); }
  static std::vector<int> reversedTerms(const Value& v) { return swappedNegated(v.each[0], v.each[1]); }
};

struct KingLines : Fresh<KingLines, std::array<StageValues, 2>> {
  static Value full(const NumEffectState& s) { return {KingMobility::eval(s), KingMobilityWithRookBishop::eval(s)}; }
  static std::vector<int> terms(const Value& v) { return lanes({v[0], v[1]}); }
};

// The two records kept move by move, the file-pair slots refreshed with
// them, and every term that reads the records.
struct AreaRecords {
  struct Value {
    King25Info info[2];
    StageValues filePair[2];
    King25Effect::Value effect;
    StageValues countCombination, pieceCount, pieceEffect;
    bool operator==(const Value&) const = default;
  };
  // Every value set here is a function of the position and the two records, so full and update
  // share it. Both records must be complete first, which is why each caller runs it last.
  static void readRecords(const NumEffectState& s, Value& v) {
    v.effect = King25Effect::eval(s, v.info[0], v.info[1]);
    v.countCombination = King25EffectCountCombination::eval(s, v.info[0], v.info[1]);
    v.pieceCount = King25PieceCount::eval(s, v.info[0], v.info[1]);
    v.pieceEffect = King25PieceEffect::eval(s, v.info[0], v.info[1]);
  }
  static Value full(const NumEffectState& s) {
    Value v;
    King25Effect::countEffectAndPieces<BLACK>(s, v.info[0]);
    King25Effect::countEffectAndPieces<WHITE>(s, v.info[1]);
    v.filePair[0] = King25EffectFilePair::eval<BLACK>(s, v.info[0]);
    v.filePair[1] = King25EffectFilePair::eval<WHITE>(s, v.info[1]);
    readRecords(s, v);
    return v;
  }
  static Value update(const NumEffectState&, const NumEffectState& after, Move m, Value v) {
    bool refreshed[2];
    King25Effect::updateInfo(after, changedSquares(after, m), v.info, refreshed);
    // A file-pair slot is recomputed only when updateInfo reports a change in its own king's
    // record. A change that went unreported would leave the slot stale and unequal to the one from
    // full.
    if (refreshed[0]) v.filePair[0] = King25EffectFilePair::eval<BLACK>(after, v.info[0]);
    if (refreshed[1]) v.filePair[1] = King25EffectFilePair::eval<WHITE>(after, v.info[1]);
    readRecords(after, v);
    return v;
  }
  static std::vector<int> terms(const Value& v) {
    std::vector<int> out{v.effect.integer};
    // Neither file-pair slot carries a sign, so their difference is taken to get a number that
    // reversal simply negates: slots of 30 and 20 give 10, and exchanged they give -10.
    for (const StageValues& x : {v.effect.stages, v.filePair[0] - v.filePair[1], v.countCombination, v.pieceCount,
                                 v.pieceEffect})
      appendLanes(out, x);
    return out;
  }
  static std::vector<int> reversedTerms(const Value& v) { return test::negatedTerms<AreaRecords>(v); }
};

TEST_F(TermTest, KingAreaTermsFollowEveryMove) {
  test::checkTerm<EffectEach>();
  test::checkTerm<KingLines>();
  test::checkTerm<AreaRecords>();
}

// -------------------------------------------------- cells the file leaves 0
template <class... Probes>
std::vector<int> fingerprint(const std::vector<test::Game>& games) {
  // The probes run in pack order after each move, always through full, so two runs over the same
  // games give vectors that can be compared entry by entry.
  std::vector<int> out;
  for (const test::Game& game : games) {
    NumEffectState s(game.initial);
    for (Move m : game.moves) {
      s.makeMove(m);
      (
          [&] {
            const std::vector<int> t = Probes::terms(Probes::full(s));
            out.insert(out.end(), t.begin(), t.end());
          }(),
          ...);
    }
  }
  // The progress tables take numbers from 0 to 15 and no position, so they are sampled directly.
  // For a = 3, b = 2 the middle call is eval(3, 2, 13, 5); the last one asks for the diagonal,
  // which has to stay 0.
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 16; ++b) {
      out.push_back(ProgressPair::eval(a, b));
      out.push_back(ProgressGroupAll::eval(a, b, 15 - b, (a * 7) % 16));
      out.push_back(ProgressGroupAll::eval(a, b, a, b));
    }
  return out;
}

TEST_F(TermTest, CellsMarkedUnreadChangeNoTerm) {
  const std::vector<test::Game> games = test::randomGames(4, 120, 77);
  auto all = [&] {
    return fingerprint<Material, StandValue, StandTurn, StandY, StandCombination, StandCombinationBoth, KingXSlots,
                       KingSideAndAnaguma, PairKing, Mobility, Pins, KingRelative, EffectEach, KingLines,
                       AreaRecords>(games);
  };
  std::vector<int16_t> values = makeWeights(WeightsMode::Random, 4);
  applyWeights(values);
  const std::vector<int> before = all();
  std::mt19937 engine(5);
  int changed = 0;
  // A block without an unread predicate has no such cells, and the loop condition passes over it.
  for (const WeightBlock& b : weightBlocks())
    for (unsigned i = 0; b.unread && i < b.size; ++i)
      if (b.unread(i)) {
        // The remainder 0..20000 fits int16_t before 10000 is taken off, so the new values run
        // from -10000 to 10000.
        values[b.offset + i] = static_cast<int16_t>(engine() % 20001) - 10000;
        ++changed;
      }
  applyWeights(values);
  // Guards the comparison below: if the predicates marked few or no cells, equal fingerprints
  // would prove nothing.
  EXPECT_GT(changed, 700000);
  EXPECT_EQ(all(), before);
  // The tables are shared by the whole suite, so the weights it expects are put back for whichever
  // test runs next.
  SetUpTestSuite();
}

}  // namespace
}  // namespace kiv::eval::ml
