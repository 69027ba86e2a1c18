#include "checkmate/proof_tree_distance.h"

#include <algorithm>

#include "checkmate/dfpn.h"

namespace kiv::checkmate {

namespace {
const CheckMoveList& moveListOf(const CheckHashRecord* r) {
  return (r->final_by_dominance ? r->final_by_dominance : r)->moves;
}
}  // namespace

int ProofTreeDistance::distance(ProofTreeDistance* memo, const CheckHashRecord* record, bool attack) {
  if (!record) return 1;
  return attack ? attackDistance(memo, record) : defenseDistance(memo, record);
}

// A -1 found while some record below was still being examined is not kept:
// reached again by another path, the record may have a distance.
int ProofTreeDistance::attackDistance(ProofTreeDistance* m, const CheckHashRecord* r) {
  if (const auto it = m->memo.find(r); it != m->memo.end()) return it->second;
  m->memo[r] = -1;
  const CheckMove* b = r->bestMove;
  if (b && (!b->record || ((b->flags & CheckMove::IMMEDIATE_CHECKMATE) && !b->record->isProven()))) {
    m->memo[r] = 1;
    return 1;
  }
  const CheckMoveList& list = moveListOf(r);
  if (list.empty()) {
    m->memo[r] = 0;
    return 0;
  }
  for (const CheckMove& e : list) {
    if (!e.record || !e.record->isProven()) continue;
    // A pawn drop that leaves no escape is proven but mates nobody.
    if (e.record->pdp == ProofDisproofPair::NoEscape() && isPawnDropMove(e.move)) continue;
    const int d = defenseDistance(m, e.record);
    if (d >= 0) {
      m->memo[r] = d + 1;
      return d + 1;
    }
  }
  m->memo.erase(r);
  return -1;
}

int ProofTreeDistance::defenseDistance(ProofTreeDistance* m, const CheckHashRecord* r) {
  if (const auto it = m->memo.find(r); it != m->memo.end()) return it->second;
  m->memo[r] = -1;
  int result = 0;
  for (const CheckMove& e : moveListOf(r)) {
    if (!e.record) continue;
    const int d = attackDistance(m, e.record);
    if (d < 0) {
      m->memo.erase(r);
      return d;
    }
    result = std::max(result, d + 1);
  }
  m->memo[r] = result;
  return result;
}

int DfpnProofDistance::analyze(const hash::HashKey& key, const state::NumEffectState& state, bool attack) {
  board = state;
  return attack ? attackDistance(key) : defenseDistance(key);
}

int DfpnProofDistance::attackDistance(const hash::HashKey& key) {
  const DfpnTableEntry entry = table->probe(key, PieceStand(WHITE, board));
  if (!entry.numbers.isProven()) return -1;
  if (const auto it = memo.find(key); it != memo.end()) return it->second;
  memo[key] = -1;
  // Without a move the length is unknown: no distance rather than a
  // made-up one.
  if (entry.bestMove.isInvalid() || entry.bestMove.to().isPieceStand()) {
    memo.erase(key);
    return -1;
  }
  MoveVector moves;
  if (board.turn() == WHITE) Dfpn::generateAttackMoves<WHITE>(board, moves);
  else Dfpn::generateAttackMoves<BLACK>(board, moves);
  if (moves.empty()) {
    memo[key] = 0;
    return 0;
  }
  for (Move m : moves) {
    int d = -1;
    const hash::HashKey child = key.afterMove(m);
    auto f = [&](Position) {
      if (isPawnDropMove(m)) {
        // A pawn drop that leaves no escape mates nobody.
        MoveVector escapes;
        if (board.turn() == WHITE) Dfpn::generateDefenseMoves<BLACK>(board, true, Position(), escapes);
        else Dfpn::generateDefenseMoves<WHITE>(board, true, Position(), escapes);
        if (escapes.empty()) return;
      }
      // The entry's own move is followed even when the table holds nothing
      // after it (a mate found by a shallow probe).
      if (m == entry.bestMove || table->probe(child, PieceStand(WHITE, board)).numbers.isProven())
        d = defenseDistance(child);
    };
    if (board.turn() == BLACK) board.callWithMove<BLACK>(m, f);
    else board.callWithMove<WHITE>(m, f);
    if (d >= 0) {
      memo[key] = d + 1;
      return d + 1;
    }
  }
  memo.erase(key);
  return -1;
}

int DfpnProofDistance::defenseDistance(const hash::HashKey& key) {
  if (const auto it = memo.find(key); it != memo.end()) return it->second;
  memo[key] = -1;
  MoveVector moves;
  // The side not to move attacks.
  if (board.turn() == WHITE) Dfpn::generateDefenseMoves<BLACK>(board, true, Position(), moves);
  else Dfpn::generateDefenseMoves<WHITE>(board, true, Position(), moves);
  int result = 0;
  for (Move m : moves) {
    int d = -1;
    const hash::HashKey child = key.afterMove(m);
    auto f = [&](Position) { d = attackDistance(child); };
    if (board.turn() == BLACK) board.callWithMove<BLACK>(m, f);
    else board.callWithMove<WHITE>(m, f);
    if (d < 0) {
      memo.erase(key);
      return d;
    }
    result = std::max(result, d + 1);
  }
  memo[key] = result;
  return result;
}

}  // namespace kiv::checkmate
