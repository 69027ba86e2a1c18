/*
 * Scores the surroundings of both kings by weighted effect counts and keeps the scores current as
 * moves are made. setUpTables fills one shared weight table that the constructors and updates
 * read, so it has to run first. An object is built from a full position; an update then takes the
 * position after the move, recounts the king areas the move touched and adjusts the hand part by a
 * single weight. The bonus variant adds a capped figure for concentrated attack, and expect gives
 * a cheap forecast that leaves the effect parts alone.
 */
#include "progress/king_area_progress.h"

#include <cstdlib>

#include "core/board_mask.h"
#include "core/startup.h"
#include "core/tables.h"

namespace kiv::progress {

KingAreaProgressTable kingAreaProgressTable;

// Numbers run along a file first: n = 7 is the centre (7 / 3 = 2, 7 % 3 = 1) and n = 14 the last
// file and rank. The centre need not be the king's own square.
Position KingAreaProgressTable::areaSquare(Position king, int n) {
  const Position c = Centering5x3[king.index()];
  return Position(c.x() - 2 + n / 3, c.y() - 1 + n % 3);
}

void KingAreaProgress::setUpTables() {
  KingAreaProgressTable& t = kingAreaProgressTable;
  // Types that the list below does not name keep weight 0.
  for (int& w : t.standWeight) w = 0;
  const struct { Ptype type; int weight; } stand[] = {{PAWN, 1},   {LANCE, 4},   {KNIGHT, 8}, {SILVER, 8},
                                                      {GOLD, 8},   {BISHOP, 12}, {ROOK, 12}};
  for (const auto& s : stand) {
    t.standWeight[s.type] = s.weight;
    // The promoted form shares the basic weight, so a lookup works with either form.
    if (canPromote(s.type)) t.standWeight[promote(s.type)] = s.weight;
  }
  for (int o = 0; o < 2; ++o)
    for (unsigned k = 0; k < Position::SIZE; ++k)
      for (int n = 0; n < 15; ++n) t.attackWeight[o][k][n] = t.defenseWeight[o][k][n] = 0;
  // The WHITE tables by the rule, the BLACK ones as their 180-degree turn.
  const int white = playerToIndex(WHITE), black = playerToIndex(BLACK);
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Position k(x, y);
      for (int n = 0; n < 15; ++n) {
        // Only the file distance to the king counts, not the rank: 16 on the king's own file, 14
        // two files away.
        const int w = 16 - std::abs(KingAreaProgressTable::areaSquare(k, n).x() - x);
        t.attackWeight[white][k.index()][n] = t.defenseWeight[white][k.index()][n] = w;
      }
    }
  // Copies from the WHITE entries, so it must come after the loop that fills them.
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Position k(x, y);
      for (int n = 0; n < 15; ++n) {
        // Half a turn sends area square n to 14 - n: square 1 (file 0, rank 1) becomes 13 (file 4,
        // rank 1).
        t.attackWeight[black][k.index()][n] = t.attackWeight[white][k.rotate180().index()][14 - n];
        t.defenseWeight[black][k.index()][n] = t.defenseWeight[white][k.rotate180().index()][14 - n];
      }
    }
}

namespace {

// Sum of count x weight over the area of `king`, halved.
int weightedArea(Player counted, const state::NumEffectState& state, Position king, const int (&weights)[15]) {
  int sum = 0;
  for (int n = 0; n < 15; ++n)
    sum += state.countEffect(counted, KingAreaProgressTable::areaSquare(king, n)) * weights[n];
  // Halving once, after the sum, loses at most half a point: two squares worth 15 each give 30 / 2
  // = 15, where halving each would give 14.
  return sum / 2;
}

const BoardMask& areaMask(Position king) { return boardMaskTable5x3().mask(king); }

}  // namespace

int KingAreaProgress::effectProgress(Player attacker, const state::NumEffectState& state, Position king) {
  if (!king.isOnBoard()) return 0;
  // The table is chosen by the king's owner, who is the attacker's opponent.
  return weightedArea(attacker, state, king,
                      kingAreaProgressTable.attackWeight[playerToIndex(alt(attacker))][king.index()]);
}

// Two pawns and a rook in hand give 2 * 1 + 12 = 14.
int KingAreaProgress::standProgress(Player player, const state::NumEffectState& state) {
  int sum = 0;
  for (Ptype t : PieceStandOrder) sum += state.countPiecesOnStand(player, t) * kingAreaProgressTable.standWeight[t];
  return sum;
}

int KingAreaProgress::makeProgress(Player defender, const state::NumEffectState& state, Position king) {
  return standProgress(alt(defender), state) + effectProgress(alt(defender), state, king);
}

KingAreaProgress::KingAreaProgress(const state::NumEffectState& state) {
  effectPart[0] = effectProgress(WHITE, state, state.kingSquare(BLACK));
  effectPart[1] = effectProgress(BLACK, state, state.kingSquare(WHITE));
  standPart[1] = standProgress(BLACK, state);
  standPart[0] = standProgress(WHITE, state);
  // progress[i] is the sum of the two parts of slot i; whoever changes a part must restore this.
  progress[0] = standPart[0] + effectPart[0];
  progress[1] = standPart[1] + effectPart[1];
}

// Expects the object to describe the position just before the move, because the hand part is
// changed by a difference and not recounted.
void KingAreaProgress::updateBase(const state::NumEffectState& after, Move move) {
  const Player mover = move.player();
  // The mover's hand threatens the other king, so it is kept in the opponent's slot.
  const int i = playerToIndex(alt(mover));
  if (move.isDrop())
    standPart[i] -= kingAreaProgressTable.standWeight[move.ptype()];
  else if (move.isCapture())
    standPart[i] += kingAreaProgressTable.standWeight[unpromote(move.capturePtype())];
  // A king move shifts the area itself, so its part is recounted even where no effect changed.
  const bool kingMoved = move.ptype() == KING && !move.isDrop();
  for (Player defender : {BLACK, WHITE}) {
    const int d = playerToIndex(defender);
    const Position king = after.kingSquare(defender);
    // Otherwise the part depends on nothing but the attacker's effect counts inside the area, so
    // it stays valid unless one of those squares changed.
    if ((kingMoved && mover == defender) ||
        (king.isOnBoard() && after.changedEffectsOf(alt(defender)).intersects(areaMask(king))))
      effectPart[d] = effectProgress(alt(defender), after, king);
  }
  progress[0] = standPart[0] + effectPart[0];
  progress[1] = standPart[1] + effectPart[1];
}

void KingAreaProgress::update(const state::NumEffectState& after, Move move) { updateBase(after, move); }

// Only the hand gain is foreseen; effect parts remain those from before the move, and a drop is
// not deducted. Capturing a promoted pawn adds the pawn weight, 1, to both the part and the total.
KingAreaProgress KingAreaProgress::expect(const state::NumEffectState&, Move move) const {
  KingAreaProgress copy = *this;
  if (move.isCapture()) {
    const int i = playerToIndex(alt(move.player()));
    const int w = kingAreaProgressTable.standWeight[unpromote(move.capturePtype())];
    copy.standPart[i] += w;
    copy.progress[i] += w;
  }
  return copy;
}

// ------------------------------------------------------------ bonus

int KingAreaProgressWithBonus::attackBonus(Player defender, const state::NumEffectState& state, Position king) {
  if (!king.isOnBoard()) return 0;
  const Player attacker = alt(defender);
  const int (&weights)[15] = kingAreaProgressTable.attackWeight[playerToIndex(defender)][king.index()];
  const int front = defender == BLACK ? -1 : 1;  // toward the attacker's side
  // These bits are matched against longMarks below, so both must number the pieces alike.
  const uint32_t attackerLances = state.piecesOnBoardOf(attacker).getWord(1) & 0xf;
  int value[15];
  bool attacked[15];
  for (int n = 0; n < 15; ++n) {
    const Position q = KingAreaProgressTable::areaSquare(king, n);
    const int a = state.countEffect(attacker, q), d = state.countEffect(defender, q);
    // Set before the early exits below, so a square can count as attacked for the file test while
    // its value stays 0.
    attacked[n] = a >= 1;
    value[n] = 0;
    if (a == 0) continue;
    // The multiplier is 4 only when two or more attackers reach a square that has no defender
    // effect and no attacker piece on it; a single attack always gives 2.
    const int m = a == 1 ? 2 : ((d >= 1 || state.pieceAt(q).isOwnerOf(attacker)) ? 2 : 4);
    const int w = weights[n];
    const bool frontZone = defender == BLACK ? q.y() <= 6 : q.y() >= 4;
    if (!frontZone) {
      value[n] = m * w / 2;
      continue;
    }
    // In the front zone, squares more than one file from the king score nothing.
    if (std::abs(q.x() - king.x()) > 1) continue;
    // r counts cheap support from in front, at most one for a pawn or lance and one for a knight.
    // As m is at least 2, m - r never goes negative: m = 4, r = 1 and w = 16 give 24, while m = 2,
    // r = 2 gives 0.
    int r = 0;
    const Position ahead(q.x(), q.y() + front);
    if (ahead.isOnBoard()) {
      const Piece p = state.pieceAt(ahead);
      const bool pawnOrLance = p.isOwnerOf(attacker) && (p.ptype() == PAWN || p.ptype() == LANCE);
      const bool lanceLine = p.isEmpty() && (state.effectSetAt(q).longMarks() & attackerLances) != 0;
      if (pawnOrLance || lanceLine) ++r;
      for (int dx : {-1, 1}) {
        const Position k(q.x() + dx, q.y() + 2 * front);
        if (!k.isOnBoard()) continue;
        const Piece knight = state.pieceAt(k);
        if (knight.isOwnerOf(attacker) && knight.ptype() == KNIGHT) {
          ++r;
          // A second knight must not lower the value again.
          break;
        }
      }
    }
    value[n] = (m - r) * w / 2;
  }
  const Position c = Centering5x3[king.index()];
  const int kingFile = king.x() - (c.x() - 2);  // 0 to 4
  auto fileSum = [&](int f) { return value[f * 3] + value[f * 3 + 1] + value[f * 3 + 2]; };
  auto fullyAttacked = [&](int f) { return attacked[f * 3] && attacked[f * 3 + 1] && attacked[f * 3 + 2]; };
  int sum = fileSum(kingFile);
  // Walks outward from the king's file on each side. The first fully attacked file is counted
  // twice and ends the walk on that side, so files beyond it add nothing: a sum of 30 there
  // contributes 60.
  for (int step : {-1, 1})
    for (int f = kingFile + step; f >= 0 && f <= 4; f += step) {
      sum += fileSum(f);
      if (fullyAttacked(f)) {
        sum += fileSum(f);
        break;
      }
    }
  return sum / 2;
}

// Leaves the bonus uncapped, so capBonus must follow. The mask gathers pieces of both players;
// countAreaAttackers filters out the defender's.
void KingAreaProgressWithBonus::computeKing(const state::NumEffectState& state, int index) {
  const Player defender = indexToPlayer(index);
  const Position king = state.kingSquare(defender);
  PieceMask pieces;
  if (king.isOnBoard())
    for (int n = 0; n < 15; ++n) pieces |= state.effectSetAt(KingAreaProgressTable::areaSquare(king, n)).pieces();
  areaPieces[index] = pieces;
  bonus[index] = attackBonus(defender, state, king);
}

KingAreaProgressWithBonus::KingAreaProgressWithBonus(const state::NumEffectState& state) : KingAreaProgress(state) {
  computeKing(state, 0);
  computeKing(state, 1);
  capBonus(state, true, true);
}

int KingAreaProgressWithBonus::countAreaAttackers(const state::NumEffectState& state, Player attacker) const {
  return (areaPieces[playerToIndex(alt(attacker))] & state.piecesOnBoardOf(attacker)).countBit();
}

// Limits a bonus to 4 * n * n for n attacking pieces: 4 for one, 16 for two, 36 for three. The
// flags select the kings just recomputed, since the others hold a bonus that is already capped.
void KingAreaProgressWithBonus::capBonus(const state::NumEffectState& state, bool black, bool white) {
  const bool flags[2] = {black, white};
  for (int i = 0; i < 2; ++i) {
    if (!flags[i] || bonus[i] == 0) continue;
    const int n = countAreaAttackers(state, alt(indexToPlayer(i)));
    if (bonus[i] > 4 * n * n) bonus[i] = 4 * n * n;
  }
}

void KingAreaProgressWithBonus::update(const state::NumEffectState& after, Move move) {
  updateBase(after, move);
  BoardMask changed = after.changedEffectsOf(BLACK);
  changed.merge(after.changedEffectsOf(WHITE));
  // The bonus also looks at which piece stands on a square, so both ends of the move count as
  // changed. This covers a king move too, because the king's new square lies in its own area.
  if (move.to().isOnBoard()) changed.set(move.to());
  if (move.from().isOnBoard()) changed.set(move.from());
  bool recomputed[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    const Position king = after.kingSquare(indexToPlayer(i));
    if (!king.isOnBoard() || !changed.intersects(areaMask(king))) continue;
    computeKing(after, i);
    recomputed[i] = true;
  }
  capBonus(after, recomputed[0], recomputed[1]);
}

KingAreaProgressWithBonus KingAreaProgressWithBonus::expect(const state::NumEffectState& state, Move move) const {
  KingAreaProgressWithBonus copy = *this;
  // Assigning through the base reference replaces the base part alone; bonus and areaPieces keep
  // their values from before the move.
  static_cast<KingAreaProgress&>(copy) = KingAreaProgress::expect(state, move);
  return copy;
}

// ------------------------------------------------------------ defence

int KingAreaDefense::defenseEffect(Player player, const state::NumEffectState& state, Position king) {
  if (!king.isOnBoard()) return 0;
  return weightedArea(player, state, king, kingAreaProgressTable.defenseWeight[playerToIndex(player)][king.index()]);
}

KingAreaDefense::KingAreaDefense(const state::NumEffectState& state) {
  value[0] = defenseEffect(BLACK, state, state.kingSquare(BLACK));
  value[1] = defenseEffect(WHITE, state, state.kingSquare(WHITE));
}

void KingAreaDefense::update(const state::NumEffectState& after) {
  for (Player p : {BLACK, WHITE}) {
    // Testing this player's own effects is enough, since the opponent's are not part of the value.
    const Position king = after.kingSquare(p);
    if (king.isOnBoard() && after.changedEffectsOf(p).intersects(areaMask(king)))
      value[playerToIndex(p)] = defenseEffect(p, after, king);
  }
}

}  // namespace kiv::progress

// Until this step runs the weights are zero, as the table has static storage, and every score
// would come out 0.
KIV_STARTUP_STEP(KING_AREA_PROGRESS_TABLES, [] { kiv::progress::KingAreaProgress::setUpTables(); });
