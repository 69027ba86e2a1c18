// Speed of the move generators on a few fixed positions.
#include <benchmark/benchmark.h>

#include "container/move_vector.h"
#include "move_generator/capture.h"
#include "move_generator/evasion.h"
#include "move_generator/legal_moves.h"
#include "move_generator/piece_moves.h"
#include "move_generator/quiet_promotions.h"
#include "record/usi.h"
#include "state/num_effect_state.h"

namespace {

using namespace kiv;
using state::NumEffectState;

// Times move generation on fixed positions given as USI text. Each benchmark parses its position
// once through fromUsi, before the timing loop, and then fills a fresh MoveVector per iteration;
// passing the size to DoNotOptimize keeps the compiler from dropping the work.
NumEffectState fromUsi(const char* text) {
  state::SimpleState s;
  record::usi::applyPosition(text, s);
  return NumEffectState(s);
}

// A middle-game position with pieces in hand, the 593-move position, and a
// position in check.
const char* const EVEN = "startpos";
// The exchanges leave BLACK with a bishop and three pawns in hand and WHITE with a bishop and two
// pawns.
const char* const MIDDLE =
    "startpos moves 7g7f 3c3d 2g2f 8c8d 2f2e 8d8e 6i7h 4a3b 2e2d 2c2d 2h2d 8e8f 8g8f 8b8f 2d3d 2b8h+ 7i8h";
const char* const MAX = "sfen R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1";
// WHITE's rook on 5e checks the king on 5i down the open file, so besides king moves there are
// blocks on 5f, 5g and 5h, also by dropping the bishop or pawn in hand.
const char* const CHECK = "sfen lnsgkgsnl/9/ppppppppp/9/4r4/9/PPPP1PPPP/1B5R1/LNSGKGSNL b BP 1";

void legalMoves(benchmark::State& st, const char* sfen) {
  const NumEffectState s = fromUsi(sfen);
  for (auto _ : st) {
    MoveVector v;
    move_generator::listLegalMoves(s, v);
    benchmark::DoNotOptimize(v.size());
  }
}
BENCHMARK_CAPTURE(legalMoves, even, EVEN);
BENCHMARK_CAPTURE(legalMoves, middle, MIDDLE);
BENCHMARK_CAPTURE(legalMoves, max593, MAX);
BENCHMARK_CAPTURE(legalMoves, check, CHECK);

void pseudoLegalMoves(benchmark::State& st) {
  const NumEffectState s = fromUsi(MIDDLE);
  for (auto _ : st) {
    MoveVector v;
    move_generator::generatePseudoLegalMoves(BLACK, s, v);
    benchmark::DoNotOptimize(v.size());
  }
}
BENCHMARK(pseudoLegalMoves);

void checkEvasions(benchmark::State& st) {
  const NumEffectState s = fromUsi(CHECK);
  for (auto _ : st) {
    MoveVector v;
    move_generator::generateCheckEvasions(s, v);
    benchmark::DoNotOptimize(v.size());
  }
}
BENCHMARK(checkEvasions);

void capturesAndPromotions(benchmark::State& st) {
  const NumEffectState s = fromUsi(MIDDLE);
  for (auto _ : st) {
    MoveVector v;
    move_generator::PushMove a(v);
    for (int i = 0; i < 81; ++i) {
      const Position sq = Position::nth(i);
      // Captures are generated per target square, so the loop offers each square holding a WHITE
      // piece; the quiet promotions below go into the same list.
      if (s.pieceAt(sq).isOwnerOf(WHITE)) move_generator::CaptureOnSquare<BLACK>::generate(s, sq, a);
    }
    move_generator::QuietPromotions<BLACK>::generate(s, a);
    benchmark::DoNotOptimize(v.size());
  }
}
BENCHMARK(capturesAndPromotions);

}  // namespace
