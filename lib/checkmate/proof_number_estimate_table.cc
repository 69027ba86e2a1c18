/*
 * Fills lookup tables once at start-up, then answers estimates by combining table reads with
 * effect counts on the board. The constructor fills checkTable first, because the drop and move
 * tables are minima over its entries. For a position to attack, the drop estimate comes first and
 * a moved piece may lower it; for a given check, checkMoveBase reads checkTable directly and
 * estimateCheckMove adjusts the result. The start-up step must run before any estimate, since the
 * queries read the block through the holder.
 */
#include "checkmate/proof_number_estimate_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/startup.h"
#include "core/tables.h"
#include "effect/effect_query.h"
#include "effect_tables/reach_table.h"

namespace kiv::checkmate {

StaticTableHolder<ProofNumberEstimateTable> proofNumberEstimateTableHolder;

namespace {

// Gives 0 when a BLACK piece of type t has no effect at that offset. No board is consulted, so
// pieces in between do not count.
int effectAt(Ptype t, int dx, int dy) {
  if (std::abs(dx) > 8 || std::abs(dy) > 8) return 0;
  return ptypeTable.effect[ptypeOIndex(newPtypeO(BLACK, t))][relativeIndex(dx, dy)];
}
int dx(int d) { return directionDx(static_cast<Direction>(d)); }
int dy(int d) { return directionDy(static_cast<Direction>(d)); }
bool canMove(Ptype t, int d) { return (ptypeTable.moveDirections[t] >> d) & 1; }
unsigned atLeastOne(int v) { return v < 1 ? 1u : static_cast<unsigned>(v); }

}  // namespace

ProofNumberEstimateTable::ProofNumberEstimateTable() : block(new Tables) {
  Tables& b = *block;
  // The short entries of KING are skipped below and keep this zero, which checkMoveBase takes as
  // the sign to use its fallback.
  std::memset(static_cast<void*>(&b), 0, sizeof(Tables));
  // p is a set of liberties: bit m stands for the neighbour from which direction m leads to the
  // king.
  for (int p = 0; p < 256; ++p)
    for (int ti = PPAWN; ti <= ROOK; ++ti) {
      const Ptype t = static_cast<Ptype>(ti);
      if (t != KING)
        for (int j = 0; j < 8; ++j) {
          CheckEntry& e = b.checkTable[p][t][j];
          e.checks = (canMove(t, j) || canMove(t, j + 10)) ? 1 : 0;
          int count = 0;
          // Seen from the king, the piece stands at -d(j) and the liberty at -d(m), so the offset
          // between them is d(j) - d(m). Square j is left out because the piece occupies it.
          for (int m = 0; m < 8; ++m)
            if (m != j && ((p >> m) & 1) && effectAt(t, dx(j) - dx(m), dy(j) - dy(m)) == 0) ++count;
          // A count of 0 is stored as 1, because a proof number of 0 would read as solved.
          e.uncovered = static_cast<uint8_t>(count == 0 ? 1 : count);
        }
      // Here the piece stands two squares away in line with the king, hence the doubled step; it
      // occupies no liberty, so none is skipped.
      for (int k = 10; k < 18; ++k) {
        CheckEntry& e = b.checkTable[p][t][k];
        e.checks = canMove(t, k) ? 1 : 0;
        int count = 0;
        for (int m = 0; m < 8; ++m)
          if (((p >> m) & 1) && effectAt(t, 2 * dx(k) - dx(m), 2 * dy(k) - dy(m)) == 0) ++count;
        e.uncovered = static_cast<uint8_t>(count == 0 ? 1 : count);
      }
    }
  static constexpr Ptype dropTypes[] = {GOLD, PAWN, LANCE, KNIGHT, SILVER, BISHOP, ROOK};
  for (int q = 0; q < (1 << 16); ++q) {
    const int drops = q & 0xff, libs = q >> 8;
    const int n = __builtin_popcount(static_cast<unsigned>(libs));
    // dropEstimate answers 1 by itself for two liberties or fewer, so these masks can stay empty.
    if (n <= 2) continue;
    for (Ptype t : dropTypes) {
      int c = n;
      for (int m = 0; m < 8; ++m)
        if (((drops >> m) & 1) && !((libs >> m) & 1) && (canMove(t, m) || canMove(t, m + 10)))
          c = std::min<int>(c, b.checkTable[libs][t][m].uncovered);
      if (c >= n) continue;
      // A type is entered at its own level and at each one up to n - 1: with n = 5 and c = 2 that
      // is levels 2, 3 and 4. The downward walk in dropEstimate depends on this unbroken run.
      for (int level = c; level < n; ++level)
        for (int num = ptypeTable.begin(t); num < ptypeTable.end(t); ++num) b.dropTable[q][level].set(num);
    }
  }
  // Pairs where a square is both liberty and move target are not computed and keep 8, above the
  // largest computed value, 7.
  std::memset(b.longPieceTable, 8, sizeof(b.longPieceTable));
  std::memset(b.pieceTable, 8, sizeof(b.pieceTable));
  std::memset(b.pieceTableWithoutFrontGold, 8, sizeof(b.pieceTableWithoutFrontGold));
  static constexpr Ptype pieceTypes[] = {GOLD, PAWN, LANCE, KNIGHT, SILVER, BISHOP, ROOK};
  for (int l = 0; l < 256; ++l)
    for (int mc = 0; mc < 256; ++mc) {
      if (l & mc) continue;
      const int n = __builtin_popcount(static_cast<unsigned>(l));
      if (l == 0 || n <= 2) {
        b.longPieceTable[l][mc] = b.pieceTable[l][mc] = b.pieceTableWithoutFrontGold[l][mc] = 1;
        continue;
      }
      int vLong = n - 1, vPiece = n - 1, vNoGold = n - 1;
      for (int m = 0; m < 8; ++m) {
        if (!((mc >> m) & 1)) continue;
        // Promoted rooks and bishops attack all eight neighbours, so the checks flag need not be
        // tested.
        for (Ptype t : {PROOK, PBISHOP}) vLong = std::min<int>(vLong, b.checkTable[l][t][m].uncovered);
        for (Ptype t : pieceTypes) {
          const CheckEntry& e = b.checkTable[l][t][m];
          if (!e.checks) continue;
          vPiece = std::min<int>(vPiece, e.uncovered);
          // U is the square in front of the king as the attacker sees it, the one
          // movedPieceEstimate tests for a gold.
          if (!(m == U && t == GOLD)) vNoGold = std::min<int>(vNoGold, e.uncovered);
        }
      }
      b.longPieceTable[l][mc] = static_cast<uint8_t>(vLong);
      b.pieceTable[l][mc] = static_cast<uint8_t>(vPiece);
      b.pieceTableWithoutFrontGold[l][mc] = static_cast<uint8_t>(vNoGold);
    }
}

unsigned ProofNumberEstimateTable::movedPieceEstimate(const state::NumEffectState& state, Player attacker,
                                                      KingNeighbourInfo info, Position king) const {
  const unsigned l = info.liberties(), mc = info.moveTargets();
  const int kingRank = king.yForBlack(attacker);
  for (int num = 36; num < 40; ++num) {
    const Piece p = state.pieceOf(num);
    if (!p.isOnBoard() || p.owner() != attacker) continue;
    const Position s = p.square();
    // The table assumes a promoted piece, so this one must be promoted already, be able to promote
    // from its square, or face a king within the attacker's last three ranks.
    if (!(p.isPromoted() || s.canPromote(attacker) || kingRank <= 3)) continue;
    const effect::ReachEntry& r = effect::reachTable().entry(p.ptypeO(), s, king);
    if (r.direct) return block->longPieceTable[l][mc];
    if (r.longOffset.zero()) continue;
    const Position g = s + r.longOffset;
    if (!g.isOnBoard()) continue;
    const Offset u = unitStepOf(s, g);
    // The squares strictly between s and g must be empty; what stands on g is not looked at. A g
    // out of line with s fails at once.
    bool clear = !u.zero();
    for (Position x = s + u; clear && x != g; x += u)
      if (!state.pieceAt(x).isEmpty()) clear = false;
    if (clear) return block->longPieceTable[l][mc];
  }
  // With the king on rank 2 the square in front is rank 3, where a pawn can promote and move like
  // a gold, so no real gold is required.
  if (kingRank <= 2) return block->pieceTable[l][mc];
  const Position front = king - directionOffset(attacker, U);
  for (int num = 26; num < 30; ++num) {
    const Piece g = state.pieceOf(num);
    if (g.isOnBoard() && g.owner() == attacker && state.hasEffectByPiece(g, front))
      return block->pieceTable[l][mc];
  }
  return block->pieceTableWithoutFrontGold[l][mc];
}

unsigned ProofNumberEstimateTable::dropEstimate(const state::NumEffectState& state, Player attacker,
                                                KingNeighbourInfo info) const {
  const int n = info.countLiberties();
  if (n <= 2) return 1;
  const PieceMask hand = state.standMask(attacker);
  const unsigned q = info.uint32Value() & 0xffff;
  // With five liberties r starts at 4; if the best piece in hand leaves 2, levels 3 and 2 match,
  // level 1 does not, and the result is 2. A hand that helps nothing gives n - 1.
  int r = n - 1;
  while (r >= 2 && (hand & block->dropTable[q][r - 1]).any()) --r;
  return static_cast<unsigned>(r);
}

// Counts the attacker's likely checks: 3 move targets and 2 drop targets with both silver and gold
// in hand give 3 + 2 * 2 = 7. A sum of 0 becomes 1, since 0 would mean disproven.
unsigned ProofNumberEstimateTable::estimateDisproof(const state::NumEffectState& state, Player attacker,
                                                    KingNeighbourInfo info) const {
  const int kinds = (state.hasPieceOnStand(attacker, SILVER) ? 1 : 0) + (state.hasPieceOnStand(attacker, GOLD) ? 1 : 0);
  const int d = __builtin_popcount(info.moveTargets()) + __builtin_popcount(info.dropTargets()) * kinds;
  return atLeastOne(d);
}

ProofDisproofPair ProofNumberEstimateTable::estimateAttackNode(const state::NumEffectState& state, Player attacker,
                                                               KingNeighbourInfo info, Position king) const {
  unsigned proof = dropEstimate(state, attacker, info);
  // An estimate of 1 is already the lowest possible, so the board scan is skipped.
  if (proof >= 2) proof = std::min(proof, movedPieceEstimate(state, attacker, info, king));
  return ProofDisproofPair(proof, estimateDisproof(state, attacker, info));
}

ProofDisproofPair ProofNumberEstimateTable::estimateAttackNode(const state::NumEffectState& state) const {
  const Player attacker = state.turn();
  return estimateAttackNode(state, attacker, state.kingNeighbourInfo(alt(attacker)), state.kingSquare(alt(attacker)));
}

unsigned ProofNumberEstimateTable::droppedPieceEstimate(const state::NumEffectState& state) const {
  return dropEstimate(state, state.turn(), state.kingNeighbourInfo(alt(state.turn())));
}

unsigned ProofNumberEstimateTable::movedPieceEstimate(const state::NumEffectState& state) const {
  const Player attacker = state.turn();
  return movedPieceEstimate(state, attacker, state.kingNeighbourInfo(alt(attacker)), state.kingSquare(alt(attacker)));
}

unsigned ProofNumberEstimateTable::checkMoveBase(Player attacker, const state::NumEffectState& state,
                                                 KingNeighbourInfo info, Move move) const {
  const Player defender = alt(attacker);
  const Position king = state.kingSquare(defender);
  const Position to = move.to();
  const Ptype t = move.ptype();
  const unsigned l = info.liberties();
  const int n = info.countLiberties();
  const int def = state.countEffect(defender, to), att = state.countEffect(attacker, to);
  const unsigned fallback = atLeastOne(n - 1);
  // A checking knight attacks no square next to the king, so all n liberties remain, plus one for
  // each defending effect on its square.
  if (t == KNIGHT) return atLeastOne(n + def);
  const Offset u = unitStepOf(to, king);
  if (u.zero()) return fallback;
  // The table is in BLACK's frame; swapping the two squares turns a WHITE attack round to match.
  const int e = attacker == BLACK ? relativeTables.longDirection[relativeIndex(to, king)]
                                  : relativeTables.longDirection[relativeIndex(king, to)];
  if (king == to + u) {
    const unsigned g = block->checkTable[l][t][e - 10].uncovered;
    if (g == 0) return fallback;
    int base = static_cast<int>(g) + def;
    // Effects are counted before the move: a moving piece is itself in att and needs a second
    // attacker or one lined up behind it, while a dropped piece needs just one. With 2 uncovered
    // and one defender the result is 3, or 2 if backed.
    const bool backed = move.isDrop() ? att >= 1 : (att >= 2 || effect::hasBackedAttacker(state, to, attacker));
    if (backed) --base;
    return static_cast<unsigned>(base);
  }
  // The long entries were computed at distance two. From farther away the one-step moves of a
  // promoted rook or bishop no longer reach the king's neighbours, so the plain type is looked up
  // instead.
  Ptype t2 = t;
  if (king != to + u * 2) {
    if (isMajor(t)) t2 = unpromote(t);
    else if (t == LANCE) t2 = LANCE;
    else return fallback;
  }
  const CheckEntry& c = block->checkTable[l][t2][e];
  if (c.uncovered == 0) return fallback;
  // A check from a distance costs one more because a piece can be put in between: 2 uncovered, no
  // defender and checks = 1 give 3.
  return c.uncovered + static_cast<unsigned>(def) + c.checks;
}

unsigned ProofNumberEstimateTable::estimateCheckMoveProof(const state::NumEffectState& state, Move move) const {
  const Player attacker = move.player();
  return checkMoveBase(attacker, state, state.kingNeighbourInfo(alt(attacker)), move);
}

void estimateCheckMove(Player attacker, const state::NumEffectState& state, KingNeighbourInfo info, Move move,
                       uint32_t& proof, uint32_t& disproof) {
  const ProofNumberEstimateTable& table = proofNumberEstimateTable();
  const Position to = move.to();
  const int def = state.countEffect(alt(attacker), to), att = state.countEffect(attacker, to);
  proof = table.checkMoveBase(attacker, state, info, move);
  disproof = 1;
  if (def >= 2) ++proof;
  const Ptype captured = unpromote(move.capturePtype());
  // The dropped piece is added by hand because att was counted without it. With att = 1 and def =
  // 1 a drop gives disproof 2, while a quiet move keeps 1 and raises proof.
  if (att + (move.isDrop() ? 1 : 0) > def)
    disproof = 2;
  else if (captured == SILVER || captured == GOLD)
    disproof = 2;
  else
    ++proof;
}

}  // namespace kiv::checkmate

// The block is never freed (no handler at exit releases it), as checkmate
// searches may still read it while the process ends; the holder keeps it
// reachable.
KIV_STARTUP_STEP(PROOF_NUMBER_ESTIMATE_TABLE, [] { kiv::checkmate::proofNumberEstimateTableHolder.build(); });
