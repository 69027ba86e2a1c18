/*
 * Orders captures and recaptures by material and builds costed move lists for the side to move,
 * among them the answers to a threatmate. The sorting half consists of comparison functions handed
 * to std::sort, so each has to stay a strict weak ordering. The costed half compares a move's cost
 * with the limit and hands it on through pushBounded, without clearing the caller's list first.
 * Breaking a threatmate works in steps on one unchanged position, from fighting for the threatened
 * square to cutting off the pieces behind the threat, and one move may come out of several steps.
 */
#include "search/capture_order.h"

#include <algorithm>

#include "core/tables.h"
#include "core/piece_value_table.h"
#include "move_generator/attack_square.h"
#include "move_generator/capture.h"
#include "move_generator/evasion.h"
#include "move_generator/move_action.h"
#include "move_generator/piece_moves.h"
#include "move_generator/push_move.h"
#include "search/drops_with_cost.h"

namespace kiv::search {

using state::NumEffectState;

namespace {
int value(Ptype t) { return eval::pieceValue(t); }
}  // namespace

// ---------------------------------------------------------------- orders
int CaptureValueOrder::gain(Move m) const {
  // With pieces worth 3 (taken) and 5 (moving), the gain is 3 on an unattacked square and 3 - 5 =
  // -2 on an attacked one. The mover counts at its value before any promotion.
  int g = value(m.capturePtype());
  if (state.hasEffectAt(alt(m.player()), m.to())) g -= value(m.oldPtype());
  return g;
}

bool CaptureValueOrder::operator()(Move a, Move b) const {
  const int ga = gain(a), gb = gain(b);
  if (ga != gb) return ga > gb;
  return a.isPromotion() && !b.isPromotion();
}

void sortCapturesByGain(const NumEffectState& state, MoveVector& moves) {
  std::sort(moves.begin(), moves.end(), CaptureValueOrder(state));
}

bool movingPieceValueLess(Move a, Move b) {
  // Kinds of equal value (lance and knight, gold and the promoted minors)
  // compare equal unless one promotes: a strict weak ordering.
  const int va = value(a.oldPtype()), vb = value(b.oldPtype());
  if (va != vb) return va < vb;
  return a.isPromotion() && !b.isPromotion();
}

void sortByMovingPieceValue(MoveVector& moves) { std::sort(moves.begin(), moves.end(), movingPieceValueLess); }

// The origin outranks value: a piece worth 10 from `from` sorts before one worth 1 from elsewhere.
bool movingPieceValueFromLess(Move a, Move b, Position from) {
  const bool fa = a.from() == from, fb = b.from() == from;
  if (fa != fb) return fa;
  return movingPieceValueLess(a, b);
}

void sortByMovingPieceValueFrom(MoveVector& moves, Position from) {
  std::sort(moves.begin(), moves.end(), [from](Move a, Move b) { return movingPieceValueFromLess(a, b, from); });
}

int captureGain(Ptype t) {
  if (!isPiece(t)) return 0;
  // The owner loses the piece as it stands and the capturer gets its unpromoted kind in hand:
  // values 10 promoted and 2 unpromoted make 12.
  return value(t) + value(unpromote(t));
}

// ---------------------------------------------------------------- costed moves
void generatePieceMovesWithCost(int limit, const NumEffectState& state, Position square, LogProbVector& out) {
  const Player p = state.turn();
  const Piece piece = state.pieceAt(square);
  // 50 is the lowest cost given below, so a smaller limit cannot admit a move.
  if (!piece.isOwnerOf(p) || limit < 50) return;
  MoveVector moves;
  move_generator::generatePieceMoves(p, state, piece, moves);
  for (Move m : moves) {
    // The capture test comes first, so a capture costs 50 even on an attacked square.
    const int cost = m.isCapture() ? 50 : state.hasEffectAt(alt(p), m.to()) ? 400 : 100;
    if (cost <= limit) pushBounded(out, m, cost);
  }
}

namespace {

template <Player D>
void supportBlocks(const NumEffectState& state, Move threat, MoveVector& out) {
  constexpr Player A = alt(D);
  move_generator::PushMove push(out);
  const Piece unused = state.kingPiece<D>();
  const Position from = threat.from(), to = threat.to();
  // When the moving piece leaves its square, a long piece behind it can support it along the same
  // line. The walk therefore starts at `from` and goes away from `to`, up to the first square that
  // is not empty. Drops and knight moves open no such line.
  if (!threat.isDrop() && threat.oldPtype() != KNIGHT) {
    const Offset step = unitStepOf(to, from);
    if (!step.zero()) {
      Position sq = from + step;
      while (state.pieceAt(sq) == PIECE_EMPTY) sq += step;
      const Piece behind = state.pieceAt(sq);
      if (behind.isOwnerOf(A) && state.hasEffectByPiece(behind, from))
        move_generator::Evasion<D>::generateCheapBlocks(state, unused, from, sq, push);
    }
  }
  const uint32_t longs = state.effectSetAt(to).longMarks();
  for (int num = 32; num < 40; ++num) {
    // Bit 0 stands for piece 32, so a mark in bit 3 means piece 35. The marks hold both sides'
    // pieces, hence the owner test that follows.
    if (!((longs >> (num - 32)) & 1)) continue;
    const Piece p = state.pieceOf(num);
    if (p.isOwnerOf(A) && p.isOnBoard())
      move_generator::Evasion<D>::generateCheapBlocks(state, unused, to, p.square(), push);
  }
}

bool isMajorAfter(Ptype t) { return t == BISHOP || t == ROOK || t == PBISHOP || t == PROOK; }

template <Player P>
void breakThreatmate(int limit, const NumEffectState& state, Move threat, LogProbVector& out) {
  constexpr Player O = alt(P);
  const Position target = threat.to();
  // 1. Moves adding an effect on the threat's destination.
  {
    MoveVector attacks;
    move_generator::PushMove push(attacks);
    move_generator::PushLegalMove legal(state, push);
    move_generator::AttackSquare<P, move_generator::PushLegalMove>::generate(state, target, legal);
    for (Move m : attacks) {
      const Ptype after = m.ptype();
      // King moves are left to step 3, which tests that the destination is unattacked.
      if (after == KING) continue;
      // A major piece that already bears on the target adds no new effect by moving.
      if (!m.isDrop() && isMajorAfter(after) && state.hasEffectByPiece(state.pieceAt(m.from()), target)) continue;
      // The mover's own effect is already in the count for a board move but not for a drop, so a
      // drop adds 1. A support of 1 then means that nothing else backs the piece.
      const int support = state.countEffect<P>(m.to()) + (m.isDrop() ? 1 : 0);
      int cost = 50;
      if (!m.isCapture()) {
        const int file = m.to().x();
        const bool dear = isMajorAfter(after) || ((after == GOLD || after == SILVER) && (file == 1 || file == 9));
        const bool exposed = support <= 1 && state.hasEffectAt<O>(m.to());
        // On an attacked square without other support, a silver costs 450 on file 9 but 400 on
        // file 5; with a second supporter these become 150 and 100.
        cost = dear ? (exposed ? 450 : 150) : (exposed ? 400 : 100);
      }
      if (cost <= limit) pushBounded(out, m, cost);
    }
  }
  // 2. Interpositions on the threat's path.
  if (threat.isDrop()) {
    // A drop has no path to block, so the only square to occupy beforehand is the target itself.
    generateDropsWithCost(limit, state, target, state.hasEffectAt<O>(target) ? 400 : 100, out);
  } else {
    const Offset step = unitStepOf(threat.from(), target);
    if (!step.zero())
      for (Position s = threat.from() + step; s != target; s += step) {
        const int own = state.countEffect<P>(s);
        generateDropsWithCost(limit, state, s, own ? 100 : 400, out);
        // The moving piece is one of the counted effects and gives it up by moving there, so two
        // are needed to leave one as support; a drop needs just one.
        const int moveCost = own >= 2 ? 100 : 400;
        if (moveCost > limit) continue;
        MoveVector moves;
        move_generator::PushMove push(moves);
        move_generator::CaptureOnSquare<P>::generateAllVariants(state, s, push);
        for (Move m : moves) pushBounded(out, m, moveCost);
      }
  }
  const Piece king = state.kingPiece<P>();
  const Position k = king.square();
  // Steps 3 to 5 are skipped for a side without a king on the board.
  if (!k.isOnBoard()) return;
  // 3. King moves to unattacked squares.
  if (limit >= 100) {
    MoveVector moves;
    move_generator::generatePieceMoves(P, state, king, moves);
    for (Move m : moves)
      if (!state.hasEffectAt<O>(m.to())) pushBounded(out, m, 100);
  }
  // 4. Moves of the pieces next to the king.
  if (limit >= 50)
    for (int d : {-1, 15, -17, 16, -16, 1, 17, -15}) {
      const Position sq = k + Offset(d);
      if (state.pieceAt(sq).isOwnerOf(P)) generatePieceMovesWithCost(limit, state, sq, out);
    }
  // 5. Blocks of the attacker's support.
  MoveVector blocks;
  supportBlocks<P>(state, threat, blocks);
  // 150 is the cheapest cost a block can get here.
  if (blocks.empty() || limit < 150) return;
  Ptype restricted = PTYPE_EMPTY;
  for (Ptype t : {PAWN, LANCE, KNIGHT})
    if (state.hasPieceOnStand<P>(t)) {
      // The first of pawn, lance and knight in hand becomes the preferred blocker; other kinds are
      // then kept only on ranks where it may not stand.
      restricted = t;
      break;
    }
  Move aside = MOVE_INVALID;
  for (Move b : blocks) {
    const int support = state.countEffect<P>(b.to()) + (b.isDrop() ? 1 : 0);
    // Such a block is backed by nothing but itself.
    if (support == 1) continue;
    if (restricted != PTYPE_EMPTY && b.ptype() != restricted) {
      const int y = b.to().y();
      const bool fits = P == BLACK ? y >= ptypeTable.minRank[restricted] : y <= ptypeTable.maxRank[restricted];
      if (fits) continue;
    }
    // Two supporters against one attacker cost 150. With two against two the block is only a
    // candidate for `aside`, which keeps the first one found.
    if (support > state.countEffect<O>(b.to()))
      pushBounded(out, b, 150);
    else if (aside == MOVE_INVALID)
      aside = b;
  }
  if (aside != MOVE_INVALID && limit >= 250) pushBounded(out, aside, 250);
}

}  // namespace

void generateThreatmateSupportBlocks(const NumEffectState& state, Move threat, MoveVector& out) {
  out.clear();
  // The defender is taken from the threat's mover, not from the side to move.
  if (threat.player() == BLACK)
    supportBlocks<WHITE>(state, threat, out);
  else
    supportBlocks<BLACK>(state, threat, out);
}

void generateBreakThreatmateWithCost(int limit, const NumEffectState& state, Move threat, LogProbVector& out) {
  // A threat without a destination on the board gives no square to defend.
  if (threat.to().isPieceStand()) return;
  if (state.turn() == BLACK)
    breakThreatmate<BLACK>(limit, state, threat, out);
  else
    breakThreatmate<WHITE>(limit, state, threat, out);
}

}  // namespace kiv::search
