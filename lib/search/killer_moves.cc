/*
 * Keeps the two latest distinct moves of each slot and turns remembered replies into candidates
 * for a different position. Writers go through remember under the slot's lock, while getMoves
 * loads the entries without it and may see a pair in the middle of an update. For that reason
 * getMoves checks that the moving piece still stands on its square, tries a substitute for a long
 * piece, and lets isPossibleMove decide.
 */
#include "search/killer_moves.h"

#include <iostream>

#include "core/tables.h"

namespace kiv::search {

using Guard = misc::SpinLock::Guard;

void KillerSlot::remember(Move m) {
  if (m.to().isPieceStand()) return;
  Guard g(lock);
  const Move old = first;
  // Without this test a repeated move would fill both entries and push out the other one.
  // Remembering A, B, B leaves B first and A second.
  if (m == old) return;
  second = old;
  first = m;
}

void KillerSlot::clear() {
  Guard g(lock);
  first = MOVE_INVALID;
  second = MOVE_INVALID;
}

void ReplyMoveTable::clear() {
  for (auto& row : table)
    for (KillerSlot& s : row) s.clear();
}

void DepthKillerTable::clear() {
  for (KillerSlot& s : table) s.clear();
}

namespace {

// The remembered move made by another piece of the same long kind that now
// attacks the destination, or the move itself when there is none.
Move replaceMovedLongPiece(const state::NumEffectState& state, Move m) {
  const Player turn = state.turn();
  const Ptype before = m.oldPtype();
  const PieceMask attackers = state.effectsOf(turn, m.to());
  for (int num = ptypeTable.begin(before); num < ptypeTable.end(before); ++num) {
    if (!attackers.test(num)) continue;
    const Piece p = state.pieceOf(num);
    if (p.ptype() != before) continue;
    // Promotion is worked out anew from the substitute's own square and taken whenever allowed,
    // whatever the remembered move did. The capture type is copied as it was, so the result still
    // needs the caller's isPossibleMove test.
    const bool promotes = isBasic(before) && canPromote(before) &&
                          (m.to().canPromote(turn) || p.square().canPromote(turn));
    return Move(p.square(), m.to(), promotes ? promote(before) : before, m.capturePtype(), promotes, turn);
  }
  return m;
}

}  // namespace

void ReplyMoveTable::getMoves(const state::NumEffectState& state, Move lastMove, MoveVector& out) const {
  if (lastMove.isSpecial()) return;
  const KillerSlot& s = slot(lastMove);
  for (Move m : {s.first.load(), s.second.load()}) {
    // An empty first entry implies an empty second, since remember only moves an old first into
    // second.
    if (m.isSpecial()) return;
    if (!m.isDrop() && state.pieceAt(m.from()).ptype() != m.oldPtype()) {
      // Short pieces are not looked for elsewhere.
      if (ptypeTable.begin(m.oldPtype()) < 32) return;
      m = replaceMovedLongPiece(state, m);
    }
    if (state.isPossibleMove(m) && !out.full()) out.push_back(m);
  }
}

void ReplyMoveTable::dump(std::ostream& os) const {
  for (int y = 1; y <= 9; ++y)
    for (int x = 1; x <= 9; ++x) {
      const Position sq(x, y);
      for (const KillerSlot& s : table[sq.index()]) {
        const Move first = s.first, second = s.second;
        if (first.to().isPieceStand()) continue;
        os << sq << " " << first;
        if (!second.to().isPieceStand()) os << " " << second;
        os << "\n";
      }
    }
}

void ReplyMoveTable::dump() const { dump(std::cerr); }

}  // namespace kiv::search
