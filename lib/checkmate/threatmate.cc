/*
 * Turns one played move into a few small numbers and rates them in two ways, by a logistic model
 * and by fixed rules. features() gathers the numbers and fails when the progress scale is too
 * small; the scoring functions then return zero, no or minus infinity. The position is the one
 * after the move, so state.turn() is the threatened side and alt() of it is the mover.
 */
#include "checkmate/threatmate.h"

#include <algorithm>
#include <cmath>

#include "core/tables.h"
#include "effect_tables/reach_table.h"

namespace kiv::threatmate {

namespace {

// The columns are the constant term, the addends for a captured silver, bishop, rook and gold,
// then the factors for reach, high, low and level; threatmateScore reads them by these positions.
constexpr double WEIGHTS[5][9] = {
    {-3.7460724, 1.5899403, 1.5218839, 1.8912265, 2.2698081, 2.9564733, 1.8364091, 0.4818582, 0.2046128},
    {-4.502173, 1.866922, 1.075071, 1.785152, 2.904015, 3.546099, 2.217401, 1.037181, 0.198456},
    {-4.2651299, 1.834652, 1.4515673, 1.8766168, 2.8202449, 3.2856799, 2.0692834, 0.7330482, 0.2069689},
    {-3.8450811, 1.5901365, 1.6039122, 1.9947154, 2.2830698, 2.9788201, 1.8998258, 0.4654985, 0.2174952},
    {-3.314925, 1.3827221, 1.4877458, 1.8048604, 1.6804844, 2.720793, 1.6221641, 0.3460561, 0.1866114},
};

struct Features {
  Ptype captured;
  int reach, high, low, level;
};

bool features(const state::NumEffectState& state, Move move, const MoverProgress& progress, Features& f) {
  // Runs first: on false the rest of f is not filled, and callers must not read it.
  if (!progressLevel(progress, f.level)) return false;
  const KingNeighbourInfo info = state.kingNeighbourInfo(state.turn());
  f.captured = move.capturePtype();
  f.reach = reachesKingArea(state, move) ? 1 : 0;
  f.high = __builtin_popcount(info.moveTargets());
  f.low = __builtin_popcount(info.dropTargets());
  return true;
}

}  // namespace

bool progressLevel(const MoverProgress& progress, int& level) {
  const int m = progress.maxProgress;
  if (m < 16) return false;
  const int s = std::clamp(progress.sum, 16 - m, m - 16);
  // Integer division rounds towards zero, so the level is symmetric about 8 and stays within 1 to
  // 15: with m = 1600 a sum of 2000 is clamped to 1584, then 792 / 100 gives 7 and the level is
  // 15.
  level = s / 2 / (m / 16) + 8;
  return true;
}

bool reachesKingArea(const state::NumEffectState& state, Move move) {
  const Player mover = alt(state.turn());
  const Position king = state.kingSquare(state.turn()), to = move.to();
  if (king.isPieceStand() || !to.isOnBoard()) return false;
  const effect::ReachEntry& r = effect::reachTable().entry(newPtypeO(mover, move.ptype()), to, king);
  if (r.direct) return true;
  if (r.longOffset.zero()) return false;
  // A sliding piece gets there only if the squares between are empty; the end square itself is not
  // tested, so an occupied one still counts.
  const Position e = to + r.longOffset;
  if (!e.isOnBoard()) return false;
  const Offset u = unitStepOf(to, e);
  if (u.zero()) return false;
  for (Position s = to + u; s != e; s += u)
    if (!state.pieceAt(s).isEmpty()) return false;
  return true;
}

double threatmateScore(const state::NumEffectState& state, Move move, int row, const MoverProgress& progress) {
  Features f;
  if (!features(state, move, progress, f)) return -INFINITY;
  const double* w = WEIGHTS[std::clamp(row, 0, 4)];
  double c = w[0];
  switch (f.captured) {
    case SILVER: case PSILVER: c += w[1]; break;
    case BISHOP: case PBISHOP: c += w[2]; break;
    case ROOK: case PROOK: c += w[3]; break;
    case GOLD: c += w[4]; break;
    default: break;
  }
  return c + (((w[5] * f.reach + w[6] * f.high) + w[7] * f.low) + w[8] * f.level);
}

double threatmateProbability(const state::NumEffectState& state, Move move, int row, const MoverProgress& progress) {
  Features f;
  if (!features(state, move, progress, f)) return 0.0;
  // A score of 0 maps to 0.5. Row 0 with no listed capture, no reach, no targets and level 8
  // scores -3.746 + 8 * 0.2046 = -2.109, about 0.11.
  return 1.0 / (1.0 + std::exp(-threatmateScore(state, move, row, progress)));
}

double threatmateProbabilityByRule(const state::NumEffectState& state, Move move, const MoverProgress& progress) {
  Features f;
  if (!features(state, move, progress, f)) return 0.0;
  if (f.reach) {
    if (f.level >= 6) return 0.87601;
    if (f.level == 5) return 0.69349;
    if (f.high > 0) return 0.89933;
    return f.low > 0 ? 0.5637 : 0.22403;
  }
  if (f.level <= 4) return 0.041633;
  switch (f.captured) {
    case GOLD: return 0.81872;
    case SILVER: return 0.78608;
    case ROOK: return 0.83592;
    case BISHOP: return 0.84542;
    default: return 0.14094;
  }
}

bool isThreatmateByRule(const state::NumEffectState& state, Move move, const MoverProgress& progress) {
  Features f;
  if (!features(state, move, progress, f)) return false;
  // With reach, level 5 alone is enough; without it the answer needs level 6 and a listed capture.
  if (f.reach) return f.level >= 5 || f.high > 0 || f.low > 0;
  if (f.level <= 5) return false;
  switch (f.captured) {
    case GOLD: case SILVER: case PSILVER: case BISHOP: case PBISHOP: case ROOK: case PROOK: return true;
    default: return false;
  }
}

}  // namespace kiv::threatmate
