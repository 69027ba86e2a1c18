// The learned evaluation's own share of the score, worked out here: which
// term goes into which sum with which sign, the king-area tables, the
// counted terms, the check flags, the progress steps and the mix of the
// three stage sums, over the cell positions (see cell_check.h). The terms
// themselves are checked against their layouts in the other cell tests.
#include <gtest/gtest.h>

#include "cell_check.h"
#include "eval/ml_king25.h"
#include "eval/ml_king_relative.h"
#include "eval/ml_king_x_blocked.h"
#include "eval/ml_open_mid_ending_eval.h"
#include "eval/ml_piece_pair.h"
#include "eval/ml_piece_pair_king.h"
#include "eval/ml_piece_stand.h"
#include "eval/ml_pin_mobility.h"
#include "eval/ml_progress_terms.h"
#include "progress/new_progress.h"

namespace kiv::eval::ml {
namespace {
using progress::NewProgress;
using state::NumEffectState;
using test::attacked;
using test::attackers;

using test::stages;

class CoreCells : public test::CellTest {
 protected:
  // Hides the base class's set-up, so it has to call it, or the cell weights would not be applied.
  // The progress table is loaded as well because the expected sums and the score both construct a
  // NewProgress.
  static void SetUpTestSuite() {
    test::CellTest::SetUpTestSuite();
    ASSERT_TRUE(NewProgress::setUpFromFile(std::string(KIV_DATA_HOME) + "/data/test-progress.txt"));
  }
};

// Builds P's king-area record from scratch. The King25 terms below take these records as input, so
// both sides' records must exist before those terms are evaluated.
template <Player P>
King25Info record(const NumEffectState& s) {
  King25Info r;
  King25Effect::countEffectAndPieces<P>(s, r);
  return r;
}

// The opponent of P can give check: a king-neighbour mask, else a knight
// square P leaves open (a knight in hand for an empty one, or one of the
// opponent's knights already reaching it).
bool canCheck(const NumEffectState& s, Player p) {
  // Only the lowest and the highest byte count here; bits 8 to 23 alone do not make a check
  // possible.
  const uint32_t info = s.kingNeighbourInfo(p).uint32Value();
  if ((info & 0xff) || (info >> 24)) return true;
  const Player o = alt(p);
  const Position k = s.kingSquare(p);
  for (int dx : {1, -1}) {
    // The squares lie two ranks ahead of the king as its owner sees the board: a BLACK king on (5,
    // 9) gives (6, 7) and (4, 7), a WHITE king on (5, 1) gives (4, 3) and (6, 3).
    const int x = k.x() + (p == BLACK ? dx : -dx), y = k.y() + (p == BLACK ? -2 : 2);
    if (!test::bruteOnBoard(x, y)) continue;
    const Position sq(x, y);
    const Piece q = s.pieceAt(sq);
    // A square P attacks is not open, and one holding the opponent's own piece can take neither a
    // drop nor a move. A piece of P there still allows a capture, but not the drop tested next.
    if (attacked(s, sq, p) || (q.isPiece() && q.owner() == o)) continue;
    if (q.isEmpty() && s.countPiecesOnStand(o, KNIGHT)) return true;
    for (int a : attackers(s, sq, o))
      if (a >= 18 && a < 22 && s.pieceOf(a).ptype() == KNIGHT) return true;
  }
  return false;
}

// Counts p's pieces with numbers first to last, both included. The used mask is tested first so
// that pieces out of the game are not counted.
int owned(const NumEffectState& s, Player p, int first, int last) {
  int n = 0;
  for (int i = first; i <= last; ++i) n += s.usedMask().test(i) && s.pieceOf(i).owner() == p;
  return n;
}

// The two parts stay separate because only the stages are mixed by progress; expectedScore
// multiplies the independent part by M16 to bring it to the same scale.
struct Sums {
  StageValues stages;
  int independent = 0;  // before the scale
  bool operator==(const Sums&) const = default;
};

// Adds up every term by hand, from BLACK's point of view. Terms evaluated per side enter as BLACK
// minus WHITE, while terms that return one value are added as they are.
Sums expectedSums(const NumEffectState& s) {
  Sums out;
  StageValues& v = out.stages;
  const int turn = s.turn() == BLACK ? 0 : 1;
  // Members of the summed set.
  StageValues pair[2];
  v += PieceStandValue::eval(s) + KingTableValue::eval(s) + PtypeX::eval(s) + PtypeY::eval(s);
  // Both elements are added here. The pairs that depend on the side to move contribute only
  // pair[turn], element 0 being BLACK to move.
  King25EffectEach::eval(s, pair);
  v += pair[0] + pair[1];
  StageValues m;
  RookMobility::eval(s, m), v += m;
  BishopMobility::eval(s, m), v += m;
  LanceMobility::eval(s, m), v += m;
  v += RookEffect::eval(s) + BishopEffect::eval(s);
  v += PieceStandCombination::eval(s, canCheck(s, BLACK), canCheck(s, WHITE));
  PieceStandTurn::eval(s, pair), v += pair[turn];
  // Filled once and read by both RookPawn and PtypeYPawnY, so it must be computed before either.
  PawnRanks ranks;
  computePawnRanks(s, ranks);
  v += RookPawn::eval(s, ranks) + PawnDrop::eval(s) + PieceStandY::eval(s) + KnightCheck::eval(s) +
       PawnAdvance::eval(s) + PawnPtypeO::eval(s) + PromotedMinorPiece::eval(s) + NoSupport::eval(s);
  NonPawnAttacked::eval(s, pair), v += pair[turn];
  AttackerRecord attackersOf;
  NonPawnAttackedPtype::eval(s, attackersOf, pair), v += pair[turn];
  // Serves PtypeCountValue here and, through ptypeOMask, PtypeCombination further down.
  PtypeCounts counts;
  computePtypeCounts(s, counts);
  v += PtypeYY::eval(s) + King3Pieces::eval(s) + BishopHead::eval(s) + KnightHead::eval(s) +
       RookPromoteDefense::eval(s) + PtypeCountValue::eval(s, counts) + LanceEffectPiece::eval(s) +
       PtypeYPawnY::eval(s, ranks) + BishopAndKing::eval(s);
  // The running total of the terms without a member of their own.
  const King25Info b = record<BLACK>(s), w = record<WHITE>(s);
  // This term yields two results: the stage lanes go into v now, the integer part joins the
  // independent sum at the end.
  const King25Effect::Value king25 = King25Effect::eval(s, b, w);
  v += king25.stages;
  v += KingRookBishop::eval<BLACK>(s) - KingRookBishop::eval<WHITE>(s);
  StageValues both[2], blocked[2], y[2];
  KingXBothBlocked::eval(s, both);
  KingXBlocked::eval(s, blocked);
  KingXBlockedY::eval(s, y);
  v += both[0] + both[1] + blocked[0] + blocked[1] + y[0] + y[1];
  v += KingXBlockedSide::eval(s) + KnightBlocked::eval(s) + SilverRetreat::eval(s) + GoldRetreat::eval(s) +
       AnagumaEmpty::eval(s);
  // The ranges are piece numbers: 26 to 29 golds, 36 to 39 bishops and rooks, 0 to 17 pawns. With
  // all forty pieces in the game, BLACK owning none means WHITE owns them all, so the mirrored
  // case subtracts the same cell.
  const int golds = owned(s, BLACK, 26, 29), majors = owned(s, BLACK, 36, 39), pawns = owned(s, BLACK, 0, 17);
  if (golds == 4) v += stages(19, 0);
  if (golds == 0) v -= stages(19, 0);
  if (majors == 4) v += stages(16, 0);
  if (majors == 0) v -= stages(16, 0);
  // With 18 pawns, 10 or more for BLACK leaves WHITE at most 8, so the two branches mirror each
  // other and 9 each scores nothing.
  if (pawns >= 10 && !s.countPiecesOnStand(WHITE, PAWN)) v -= stages(12, 0);
  else if (pawns <= 8 && !s.countPiecesOnStand(BLACK, PAWN)) v += stages(12, 0);
  auto nonPawnHand = [&](Player p) {
    int n = 0;
    for (Ptype t : {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE}) n += s.countPiecesOnStand(p, t);
    return n;
  };
  NearKingCounts near;
  GoldSilverNearKing::count(s, near);
  v += StandExceptPawn::eval(nonPawnHand(BLACK), nonPawnHand(WHITE)) + LongPieceToKing::eval(s) +
       KingMobility::eval(s) + KingMobilityWithRookBishop::eval(s) + GoldSilverNearKing::eval(s, near) +
       PtypeCombination::eval(counts.ptypeOMask) + PieceStandCombinationBoth::eval(s);
  v += King25EffectFilePair::eval<BLACK>(s, b) - King25EffectFilePair::eval<WHITE>(s, w) +
       King25EffectCountCombination::eval(s, b, w) + King25PieceEffect::eval(s, b, w) + BishopBishop::eval(s) +
       RookRookY::eval(s) + RookRook::eval(s) + King25PieceCount::eval(s, b, w);
  // The stage-independent integers: material, the progress tables with
  // the king-area attack tables, the piece pairs.
  const NewProgress progress(s);
  const int M = NewProgress::maxProgress(), M16 = M / 16;
  // Clamping to M - 16, which is below 16 * M16, keeps the step within 0 to 15.
  auto sideStep = [&](std::initializer_list<int> positions) {
    int sum = 0;
    for (int i : positions) sum += progress[i];
    return std::max(std::min(sum, M - 16), 0) / M16;
  };
  // Sums may be negative here. Halving after the clamp gives steps of -7 to 7, and adding 8 shifts
  // them to 1 to 15. Division truncates towards zero, so small sums of either sign land on 8.
  auto groupStep = [&](std::initializer_list<int> positions) {
    int sum = 0;
    for (int i : positions) sum += progress[i];
    return (std::max(std::min(sum, M - 16), 16 - M) / 2) / M16 + 8;
  };
  // The groups split the same positions: g1 and g4 together cover those of sB, g3 and g2 those of
  // sW.
  const int sB = sideStep({1, 3, 5, 7, 9, 21, 22}), sW = sideStep({0, 2, 4, 6, 8, 20, 23});
  const int g1 = groupStep({1, 3, 5, 7, 21}), g2 = groupStep({8, 23}), g3 = groupStep({0, 2, 4, 6, 20}),
            g4 = groupStep({9, 22});
  int ppk[2];
  PiecePairKing::eval(s, ppk);
  out.independent = LearnedPieceValues::eval(s) + ProgressPair::eval(sB, sW) + ProgressGroupPair::eval(g1, g2, g3, g4) +
                    ProgressGroupAll::eval(g1, g2, g3, g4) + king25.integer + PiecePair::eval(s) + ppk[0] + ppk[1];
  return out;
}

// Interpolates from stage 0 to stage 1 in the first half of the progress and from stage 1 to stage
// 2 in the second. For an even M16 the weights add up to M16: with M16 = 32 and p = 4 they are 24
// and 8, and at p = 16 stage 1 has all 32.
int expectedScore(const Sums& sums, const NewProgress& progress) {
  const int M = NewProgress::maxProgress(), M16 = M / 16, M32 = M16 / 2;
  const int p = std::max(std::min(progress.total(), M - 16), 0) / 16;
  const int v = p < M32 ? 2 * (M32 - p) * sums.stages[0] + 2 * p * sums.stages[1]
                        : 2 * (p - M32) * sums.stages[2] + 2 * (M16 - p) * sums.stages[1];
  // Clearing the low bit rounds down to an even number, also below zero: 7 becomes 6 and -3
  // becomes -4.
  return (M16 * sums.independent + v) & ~1;
}

// The stage sums are compared before the score, so if only the score differs, the cause lies in
// the independent part or the mix.
TEST_F(CoreCells, StageSumsAndScore) {
  test::compareOverPositions(
      "stage sums", [](const NumEffectState& s) { return expectedSums(s).stages; },
      [](const NumEffectState& s) { return OpenMidEndingEval(s).stageSum(); }, true);
  test::compareOverPositions(
      "score", [](const NumEffectState& s) { return expectedScore(expectedSums(s), NewProgress(s)); },
      [](const NumEffectState& s) { return OpenMidEndingEval(s).value(); }, true);
  // Both halves of the mix occur.
  int early = 0, late = 0;
  const int M16 = NewProgress::maxProgress() / 16;
  for (const test::NamedPosition& p : test::cellPositions()) {
    // The same clamp and division as in expectedScore, so that early and late match its two
    // branches.
    const int stage = std::max(std::min(NewProgress(p.state).total(), NewProgress::maxProgress() - 16), 0) / 16;
    (stage < M16 / 2 ? early : late) += 1;
  }
  EXPECT_GT(early, 10);
  EXPECT_GT(late, 10);
}

// The estimate after a move: the opening and endgame sums of the position
// before it, mixed linearly, and the material after it.
TEST_F(CoreCells, ExpectMixesOpeningAndEndgameWithTheMaterialAfterTheMove) {
  const int M = NewProgress::maxProgress(), M16 = M / 16;
  int moves = 0, faults = 0;
  for (size_t i = 0; i < test::cellPositions().size(); i += 5) {
    const test::NamedPosition& p = test::cellPositions()[i];
    if (p.state.usedMask().countBit() != 40) continue;
    // Built once from the position before the move and reused for all its moves; expect must not
    // depend on an evaluation of the position after.
    const OpenMidEndingEval e(p.state);
    const int stage = std::max(std::min(NewProgress(p.state).total(), M - 16), 0) / 16;
    MoveVector legal;
    move_generator::listLegalMoves(p.state, legal);
    for (Move m : legal) {
      NumEffectState after = p.state;
      after.makeMove(m);
      // The weights stage and M16 - stage add up to M16, so the material is multiplied by M16 as
      // well. Only the material is read from the position after the move.
      const int expected = (stage * e.endgameValue() + (M16 - stage) * e.openingValue() +
                            M16 * LearnedPieceValues::eval(after)) &
                           ~1;
      ++moves;
      // Evaluated left to right, so faults grows only on a mismatch, and just the first three are
      // printed.
      if (e.expect(p.state, m) != expected && faults++ < 3)
        ADD_FAILURE() << p.name << " " << m << ": " << e.expect(p.state, m) << ", the rules give " << expected;
    }
  }
  // Keeps the test from passing when the filter and the sampling leave hardly any moves to
  // compare.
  EXPECT_GT(moves, 500);
}

}  // namespace
}  // namespace kiv::eval::ml
