// Speed of the learned evaluation's terms over the positions of a recorded
// game (floodgate 2017, 256 moves): a full evaluation of every term, the
// update of every term after a move (the terms without an update of their
// own recomputed in full), and loading the weights file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "eval/ml_attacked.h"
#include "eval/ml_king25.h"
#include "eval/ml_king_relative.h"
#include "eval/ml_king_x_blocked.h"
#include "eval/ml_major_pieces.h"
#include "eval/ml_piece_pair.h"
#include "eval/ml_piece_pair_king.h"
#include "eval/ml_piece_stand.h"
#include "eval/ml_piece_terms.h"
#include "eval/ml_pin_mobility.h"
#include "eval/ml_weight_blocks.h"
#include "misc/data_file.h"
#include "record/usi.h"
#include "scratch_folder.h"
#include "state/num_effect_state.h"
#include "support/program_input.h"

namespace {

using namespace kiv;
using namespace kiv::eval::ml;
using state::NumEffectState;

// Adjacent literals join without a separator, so each line but the last ends in a space; without
// it two moves would run together when Game splits the text.
const char* const GAME =
    "startpos moves 2g2f 3c3d 2f2e 8c8d 2e2d 2c2d 2h2d 8d8e 6i7h 4a3b 2d2f P*2c 3i3h 3a4b 7g7f 4c4d 3g3f "
    "4b4c 8h7g 7a6b 5i5h 6a5b 6g6f 7c7d 2i3g 6b7c 7i6h 7c6d 6h6g 5a4b 5g5f 1c1d 7g6h 4b3a 1g1f 7d7e 1f1e "
    "1d1e P*2d 2c2d 1i1e 1a1e P*2e 2d2e 2f2e L*1a P*2d 2a3c 2e2f P*2e 3g2e 3c2e 2f2e N*3c 2e7e 6d7e 7f7e "
    "8e8f 8g8f 3c4e P*1b 1a1b S*2c P*1a N*5e P*2f 5e4c 5b4c 6h4f P*7c 2c3b 3a3b S*2c 3b3c 2c2b+ 3c2b "
    "B*4a 2b3a 4a6c+ S*3b 5h6h 2f2g+ 3h2g S*5g 4f5g 4e5g+ 6h5g R*6i 2g3h 6i8i+ N*5e 4c4b S*2c 3b3c 4g4f "
    "N*5a 6c9f 4d4e P*1c 1b1c P*1d 1c1d 2c1d+ P*2b 2d2c+ 2b2c 1d2c P*2b 2c3c 4b3c G*7i 8i9i S*8h 9i9h "
    "L*9i L*9d 9i9h 9d9f R*6a 3a4b 6a7a+ 8b5b 9g9f B*1i 5g6h 5c5d 7a8a 5d5e 5f5e P*8g L*5d 1i4f+ 6h7g "
    "P*5c N*6d 5b9b 8a9b 9a9b R*5b 4b3a 5b5a+ 3a3b N*2e 8g8h+ 7i8h 3c2d 2e1c+ N*6e 7g8g 1a1b P*4g 4f5g "
    "5a5b N*4b 5d5c+ 1b1c P*2e S*9i 5b4b 3b2a 4i5h 9i8h+ 7h8h S*7i 4b4a 2a1b S*2a 1b2c 2e2d 2c1d N*2f "
    "1d2d P*2e 2d2e 4a4e G*3e 8g7f 3e4e 7f6e R*2h 5h5g 2h3h+ 8h7h N*4a 6d5b+ B*4h 4g4f 4a5c 6e6d 4h5g+ "
    "4f4e 5c4e 2f3d 2e3f 3d4b+ 3f2g 6d6c 4e3g+ 6c6b 7i6h+ 7h6h 5g6h 6g7f 6h8f B*4c 1e1h+ 4c6e+ 3h5h G*7h "
    "8f5i 7f6g 5h4h 5e5d G*5g 5d5c+ 5i4i 6e7f G*8e 7f5d 2g2h 6f6e 5g6g 7h6g 4i6g 6e6d 6g8i 6d6c+ 8e7e "
    "2a3b 1c1d 6c7c 8i9h 5d8a R*6i 6b5a 9h6e 7c8b 6i6f+ 8a9b 6f9f 9b6e 7e6e B*7d 9f7f 7d8c+ 4h9h 8c7b "
    "1d1e 8b8c 9h8i 7b8b 9c9d S*4h P*4f G*3i 2h1i"
    ;

// Every term's value of one position, as the evaluation keeps them.
struct Terms {
  // Where a pair is kept by side, index 0 is BLACK and 1 is WHITE. The values outlive one
  // evaluation because update starts from those of the position before the move.
  int material = 0, pairKing[2] = {0, 0};
  StageValues standValue, standTurn[2], standY, combination, kingX[2], each[2], kingTable, noSupport, yy, three;
  StageValues rook, bishop, lance, filePair[2], total;
  // Counted in full by evaluate and brought up to date by updateInfo after a move; the file pairs
  // and several terms in recompute read it.
  King25Info info[2];
  King25EffectEach::Cells eachCells[2];
  King25Effect::Value effect;
  bool flags[2] = {false, false};
  int counts[2] = {0, 0};
  // The squares each side attacks, kept from the last position evaluated so that NoSupport can be
  // given the old masks after a move.
  PieceMask attacked[2];
  // The rook and bishop, pawn, lance, knight, gold and silver, count, kind and attacked-piece terms.
  int piecePair = 0;
  // Tables that several terms share. They must match the position before a term that reads them
  // runs, which sets much of the order in evaluate and update.
  PawnRanks pawnRanks;
  PtypeCounts ptypeCounts;
  NearKingCounts nearKing;
  AttackedSets attackedSets;
  AttackerRecord attackers;
  StageValues ptypeX, ptypeY, pawnAdvance, pawnFront, pawnY, ptypeCount, promotedMinor, byKing[2], byAttacker[2];
  StageValues others;
};

// The second-half terms the evaluation recomputes in full.
void recomputeOthers(const NumEffectState& s, Terms& t) {
  // Fills the near-king counts that GoldSilverNearKing::eval reads in the sum below. The pawn
  // ranks and ptype counts are not refreshed here: the caller must have done so.
  GoldSilverNearKing::count(s, t.nearKing);
  t.others = RookEffect::eval(s) + BishopEffect::eval(s) + BishopHead::eval(s) + RookPromoteDefense::eval(s) +
             RookPawn::eval(s, t.pawnRanks) + BishopAndKing::eval(s) + KingRookBishop::eval<BLACK>(s) -
             KingRookBishop::eval<WHITE>(s) + RookRook::eval(s) + BishopBishop::eval(s) + RookRookY::eval(s) +
             AllMajor::eval(AllMajor::blackMajorCount(s)) + PawnDrop::eval(s) + LanceEffectPiece::eval(s) +
             KnightCheck::eval(s) + KnightHead::eval(s) + KnightBlocked::eval(s) + GoldRetreat::eval(s) +
             SilverRetreat::eval(s) + GoldSilverNearKing::eval(s, t.nearKing) +
             PtypeCombination::eval(t.ptypeCounts.ptypeOMask) +
             NoPawnOnStand::eval(s, NoPawnOnStand::blackPawnCount(s)) + AllGold::eval(AllGold::blackGoldCount(s));
}

// The terms recomputed from scratch at every evaluation and update.
void recompute(const NumEffectState& s, Terms& t) {
  // Needs t.info, t.counts and t.filePair to be current for s, so both callers run it after
  // setting them. The total assigned next holds the terms listed there, not the other fields of
  // Terms.
  t.effect = King25Effect::eval(s, t.info[0], t.info[1]);
  t.total = KingXBlockedSide::eval(s) + AnagumaEmpty::eval(s) + StandExceptPawn::eval(t.counts[0], t.counts[1]) +
            LongPieceToKing::eval(s) + KingMobility::eval(s) + KingMobilityWithRookBishop::eval(s) +
            PieceStandCombinationBoth::eval(s) + King25EffectCountCombination::eval(s, t.info[0], t.info[1]) +
            King25PieceEffect::eval(s, t.info[0], t.info[1]) + King25PieceCount::eval(s, t.info[0], t.info[1]) +
            t.filePair[0] - t.filePair[1];
}

// Fills t from the position alone, without a move. The order matters: the king information, stand
// counts and file pairs come before recompute, and the pawn ranks and ptype counts before
// recomputeOthers.
void evaluate(const NumEffectState& s, Terms& t) {
  t.material = LearnedPieceValues::eval(s);
  t.standValue = PieceStandValue::eval(s);
  PiecePairKing::eval(s, t.pairKing);
  RookMobility::eval(s, t.rook);
  BishopMobility::eval(s, t.bishop);
  LanceMobility::eval(s, t.lance);
  King25EffectEach::eval(s, t.each, t.eachCells);
  // Must come before the file pairs and recompute, which take these counts as input.
  King25Effect::countEffectAndPieces<WHITE>(s, t.info[1]);
  King25Effect::countEffectAndPieces<BLACK>(s, t.info[0]);
  // The two other king file terms are written to temporaries and added, so t.kingX holds the sum
  // of three terms. After a move, update passes that sum to a single evalWithUpdate call.
  StageValues a[2], b[2];
  KingXBothBlocked::eval(s, t.kingX);
  KingXBlockedY::eval(s, a);
  KingXBlocked::eval(s, b);
  for (int i = 0; i < 2; ++i) t.kingX[i] += a[i] + b[i];
  t.filePair[0] = King25EffectFilePair::eval<BLACK>(s, t.info[0]);
  t.filePair[1] = King25EffectFilePair::eval<WHITE>(s, t.info[1]);
  t.kingTable = KingTableValue::eval(s);
  // Set before the stand combination, which takes both flags.
  t.flags[0] = kingThreatened(s, BLACK);
  t.flags[1] = kingThreatened(s, WHITE);
  t.combination = PieceStandCombination::eval(s, t.flags[0], t.flags[1]);
  PieceStandTurn::eval(s, t.standTurn);
  t.standY = PieceStandY::eval(s);
  t.noSupport = NoSupport::eval(s);
  t.yy = PtypeYY::eval(s);
  t.three = King3Pieces::eval(s);
  t.counts[0] = StandExceptPawn::count(s, BLACK);
  t.counts[1] = StandExceptPawn::count(s, WHITE);
  t.attacked[0] = s.effectedMaskOf(BLACK);
  t.attacked[1] = s.effectedMaskOf(WHITE);
  recompute(s, t);
  t.piecePair = PiecePair::eval(s);
  computePawnRanks(s, t.pawnRanks);
  computePtypeCounts(s, t.ptypeCounts);
  t.ptypeX = PtypeX::eval(s);
  t.ptypeY = PtypeY::eval(s);
  t.pawnAdvance = PawnAdvance::eval(s);
  t.pawnFront = PawnPtypeO::eval(s);
  t.pawnY = PtypeYPawnY::eval(s, t.pawnRanks);
  t.ptypeCount = PtypeCountValue::eval(s, t.ptypeCounts);
  t.promotedMinor = PromotedMinorPiece::eval(s);
  // Not read by the two calls that follow; it is stored for the next update, which needs the sets
  // of the position before its move.
  computeAttackedSets(s, t.attackedSets);
  NonPawnAttacked::eval(s, t.byKing);
  NonPawnAttackedPtype::eval(s, t.attackers, t.byAttacker);
  recomputeOthers(s, t);
}

// Brings t from the position before m to s, the position after it. P must be the player of m, and
// t must hold the values of the position just before, so moves have to be applied in game order
// with none left out.
template <Player P>
void update(const NumEffectState& s, Move m, Terms& t) {
  // Worked out once and used twice, for the king information here and for King25EffectEach below.
  const BoardMask changed = changedSquares(s, m);
  bool refreshed[2];
  King25Effect::updateInfo(s, changed, t.info, refreshed);
  // A side's file pair depends on its king information, so it is recomputed only when updateInfo
  // reports that side as refreshed.
  if (refreshed[0]) t.filePair[0] = King25EffectFilePair::eval<BLACK>(s, t.info[0]);
  if (refreshed[1]) t.filePair[1] = King25EffectFilePair::eval<WHITE>(s, t.info[1]);
  if (m.isCapture()) {
    // A captured piece changes owner and loses its promotion. When Black takes a promoted white
    // rook, the value of an unpromoted black rook is added and that of the promoted white rook is
    // subtracted.
    t.material += LearnedPieceValues::value(newPtypeO(P, unpromote(m.capturePtype()))) -
                  LearnedPieceValues::value(m.capturePtypeO());
    // The counts leave pawns out. A captured promoted pawn goes to the stand as a pawn, so the
    // type is unpromoted before the test.
    if (unpromote(m.capturePtype()) != PAWN) ++t.counts[playerToIndex(P)];
  }
  // A drop takes the piece off the stand; pawns were never counted, so dropping one changes
  // nothing here.
  if (m.isDrop() && m.ptype() != PAWN) --t.counts[playerToIndex(P)];
  if (m.isPromotion()) t.material += LearnedPieceValues::value(m.ptypeO()) - LearnedPieceValues::value(m.oldPtypeO());
  PieceStandValue::evalWithUpdate<P>(s, m, t.standValue);
  // Mobility is evaluated again in full, but only when one of these long effects changed;
  // otherwise the stored value stands. The bishop line works the same way.
  if (s.longEffectChanged(38) || s.longEffectChanged(39)) RookMobility::eval(s, t.rook);
  if (s.longEffectChanged(36) || s.longEffectChanged(37)) BishopMobility::eval(s, t.bishop);
  KingXBlocked::evalWithUpdate(s, m, t.kingX);
  King25EffectEach::evalWithUpdate(s, changed, t.each, t.eachCells);
  t.kingTable = KingTableValue::evalWithUpdate<P>(s, m, t.kingTable);
  PiecePairKing::evalWithUpdate<P>(s, m, t.pairKing);
  PieceStandTurn::evalWithUpdate<P>(s, m, t.standTurn);
  t.standY = PieceStandY::evalWithUpdate<P>(s, m, t.standY);
  // Copied before the flags are overwritten, because the combination update takes both the old and
  // the new ones.
  const bool before[2] = {t.flags[0], t.flags[1]};
  t.flags[0] = kingThreatened(s, BLACK);
  t.flags[1] = kingThreatened(s, WHITE);
  t.combination = PieceStandCombination::evalWithUpdate(s, m, t.combination, before, t.flags);
  // t.attacked still holds the masks of the position before the move. Storing the new masks above
  // this call would hide what changed.
  t.noSupport = NoSupport::evalWithUpdate(s, m, t.attacked, t.noSupport);
  t.attacked[0] = s.effectedMaskOf(BLACK);
  t.attacked[1] = s.effectedMaskOf(WHITE);
  t.yy = PtypeYY::evalWithUpdate(s, m, t.yy);
  t.three = King3Pieces::evalWithUpdate(s, m, t.three);
  // Runs only now because the king information, file pairs and stand counts it reads have all been
  // updated above.
  recompute(s, t);
  t.piecePair = PiecePair::evalWithUpdate(s, m, t.piecePair);
  // Rebuilt from s ahead of the pawn terms below and of RookPawn in recomputeOthers, which read
  // it.
  computePawnRanks(s, t.pawnRanks);
  t.ptypeX = PtypeX::evalWithUpdate<P>(s, m, t.ptypeX);
  t.ptypeY = PtypeY::evalWithUpdate<P>(s, m, t.ptypeY);
  PawnAdvance::evalWithUpdate<P>(s, m, t.pawnAdvance);
  t.pawnFront = PawnPtypeO::evalWithUpdate<P>(s, m, t.pawnRanks, t.pawnFront);
  PtypeYPawnY::evalWithUpdate<P>(s, m, t.pawnRanks, t.pawnY);
  // No computePtypeCounts call runs in update, so the counts that recomputeOthers reads at the end
  // are those this call leaves. It has to stay ahead of that step.
  PtypeCountValue::evalWithUpdate<P>(s, m, t.ptypeCounts, t.ptypeCount);
  t.promotedMinor = PromotedMinorPiece::evalWithUpdate(s, m, t.promotedMinor);
  NonPawnAttacked::evalWithUpdate<P>(s, m, t.attackedSets, t.byKing);
  NonPawnAttackedPtype::evalWithUpdate<P>(s, m, t.attackedSets, t.attackers, t.byAttacker);
  // Comes after the two attacked-piece terms, which are given the sets of the position before the
  // move, and readies the sets for the next update.
  computeAttackedSets(s, t.attackedSets);
  recomputeOthers(s, t);
}

// Replays GAME once and keeps each position, so the benchmarks spend no timed work on parsing or
// making moves. There is one more position than there are moves.
struct Game {
  std::vector<NumEffectState> positions;  // positions[i + 1] after moves[i]
  std::vector<Move> moves;
  Game() {
    state::SimpleState start;
    record::usi::applyPosition("startpos", start);
    NumEffectState n(start);
    positions.push_back(n);
    const std::string text(GAME);
    // Skips the six characters of "moves " to reach the first move.
    size_t at = text.find("moves ") + 6;
    while (at < text.size()) {
      // The last move has no space after it, so find returns npos and min cuts it to the text
      // size. In "moves 2g2f 3c3d", at goes 6, 11, 16; with a size of 15 the loop then ends.
      const size_t end = std::min(text.find(' ', at), text.size());
      // The move is read against the position it is played from, so this must come before
      // makeMove.
      const Move m = record::usi::strToMove(text.substr(at, end - at), n);
      n.makeMove(m);
      moves.push_back(m);
      positions.push_back(n);
      at = end + 1;
    }
  }
};

// Applies generated weights with the fixed seed 1 before the game is built. The evaluating
// benchmarks call this first, so they need no weights file and use the same weights whichever runs
// first.
const Game& game() {
  static const Game g = [] {
    applyWeights(makeWeights(WeightsMode::Random, 1));
    return Game();
  }();
  return g;
}

// One Terms object is refilled for each position, so the time covers evaluation and not the
// construction of Terms.
void fullEvaluation(benchmark::State& st) {
  const Game& g = game();
  Terms t;
  for (auto _ : st)
    for (const NumEffectState& s : g.positions) {
      evaluate(s, t);
      benchmark::DoNotOptimize(t.total);
    }
  st.SetItemsProcessed(st.iterations() * g.positions.size());
}
BENCHMARK(fullEvaluation)->Unit(benchmark::kMicrosecond);

void updateAfterMove(benchmark::State& st) {
  const Game& g = game();
  Terms start;
  // The full evaluation of the starting position is done once, outside the timed loop.
  evaluate(g.positions[0], start);
  for (auto _ : st) {
    // The updates change t, so each pass begins from a fresh copy. That copy is timed too, but
    // happens once for the whole game.
    Terms t = start;
    for (size_t i = 0; i < g.moves.size(); ++i) {
      // The position passed is the one after the move, as update expects. The colour is chosen at
      // run time, since P is a template parameter.
      if (g.moves[i].player() == BLACK) update<BLACK>(g.positions[i + 1], g.moves[i], t);
      else update<WHITE>(g.positions[i + 1], g.moves[i], t);
    }
    benchmark::DoNotOptimize(t.total);
  }
  st.SetItemsProcessed(st.iterations() * g.moves.size());
}
BENCHMARK(updateAfterMove)->Unit(benchmark::kMicrosecond);

void loadWeightsFile(benchmark::State& st) {
  const bench::ScratchFolder folder;
  const std::string path = folder.path() + "/test-eval.txt";
  // A file that cannot be written ends the program, saying why.
  if (folder.path().empty()) throw tools::InputError(folder.why());
  // The file is written before the timed loop, so only loadWeights is measured.
  if (std::string error; !misc::replaceDataFile(path, formatWeights(makeWeights(WeightsMode::Random, 2)), error))
    throw tools::InputError(error);
  for (auto _ : st) benchmark::DoNotOptimize(loadWeights(path));
  // Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the peak of the whole
  // process so far, so benchmarks run earlier in it count as well.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  st.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(loadWeightsFile)->Unit(benchmark::kMillisecond);

// Times the formatting of the text alone: the values are made beforehand and nothing is written to
// disk. Using the size keeps the result from being discarded.
void writeWeightsText(benchmark::State& st) {
  const std::vector<int16_t> values = makeWeights(WeightsMode::Random, 3);
  for (auto _ : st) benchmark::DoNotOptimize(formatWeights(values).size());
}
BENCHMARK(writeWeightsText)->Unit(benchmark::kMillisecond);

}  // namespace
