/*
 * Scores pieces under enemy attack, leaving out kings and unpromoted pawns, for both sides to move
 * at once: element 0 with BLACK to move, element 1 with WHITE. One term looks at the piece's place
 * relative to both kings, the other at the type of each attacker. eval counts from scratch, while
 * evalWithUpdate turns the pair from before a move into the pair after it, using the sets
 * computeAttackedSets saved before that move. The second term also keeps a record of attackers,
 * which must stay in step with its pair.
 */
#include "eval/ml_attacked.h"

#include <cstdlib>

#include "state/num_effect_state.h"

namespace kiv::eval::ml {

namespace {
constexpr PieceMask KINGS(uint64_t(3) << 30), PAWNS(0x3ffff);
StageValues attackedBase[64], attackedTable[19584], attackedPtypeTable[1024];

PieceMask unpromotedPawns(const state::NumEffectState& state) { return PAWNS & ~state.promotedPieceMask(); }

// Previous sets without kings; current sets without kings and unpromoted pawns.
struct Sets {
  PieceMask prev[2], cur[2];
  Sets(const state::NumEffectState& state, const AttackedSets& previous) {
    // Built from the current position and applied to the current sets alone. A promoted pawn that
    // was just captured now counts as an unpromoted one, so masking the previous sets with this
    // would lose the entry that has to be taken out.
    const PieceMask keep = ~KINGS & ~unpromotedPawns(state);
    for (int i = 0; i < 2; ++i) {
      prev[i] = previous[i] & ~KINGS;
      cur[i] = state.effectedMaskOf(i == 0 ? BLACK : WHITE) & keep;
    }
  }
};

// Calls f(piece, unsupported) for every attacked piece other than a king or
// an unpromoted pawn, BLACK's first, in piece-number order.
template <class F>
void forEachAttacked(const state::NumEffectState& state, F f) {
  const PieceMask keep = ~KINGS & ~unpromotedPawns(state);
  for (Player p : {BLACK, WHITE}) {
    PieceMask attacked = state.piecesOnBoardOf(p) & state.effectedMaskOf(alt(p)) & keep;
    const PieceMask supported = state.effectedMaskOf(p);
    while (attacked.any()) {
      const Piece q = state.pieceOf(attacked.takeOneBit());
      f(q, !supported.test(q.number()));
    }
  }
}

// Gives 0 to 3: an unsupported piece whose owner is not to move yields 2 + 1 = 3.
int situation(Player owner, Player toMove, bool unsupported) { return 2 * unsupported + (toMove != owner); }

// Adds (sign 1) or takes out (-1) one attacked piece's king-relative
// entries, with its owner's sign, in both elements.
void applyPiece(const state::NumEffectState& state, StageValues pair[2], Player owner, Ptype t, Position sq,
                bool unsupported, int sign) {
  StageValues v[2];
  for (int k = 0; k < 2; ++k) {
    // k = 0 measures from the enemy king, k = 1 from the owner's. dy is turned for WHITE so that
    // mirrored positions read the same entry, and the + 8 moves its range of -8 to 8 onto 0 to 16.
    const Position king = state.kingSquare(k == 0 ? alt(owner) : owner);
    const int dx = std::abs(sq.x() - king.x());
    const int dy = owner == BLACK ? sq.y() - king.y() : king.y() - sq.y();
    for (int e = 0; e < 2; ++e)
      v[e] += attackedTable[((((k * 4 + situation(owner, e == 0 ? BLACK : WHITE, unsupported)) * 16 + t) * 9 + dx) * 17) +
                            dy + 8];
  }
  // Taking out a WHITE piece adds, because its entries went in with a minus sign.
  const bool add = (sign > 0) == (owner == BLACK);
  for (int e = 0; e < 2; ++e) pair[e] += add ? v[e] : -v[e];
}
}  // namespace

void computeAttackedSets(const state::NumEffectState& state, AttackedSets& out) {
  for (int i = 0; i < 2; ++i) out[i] = state.effectedMaskOf(i == 0 ? BLACK : WHITE) & ~unpromotedPawns(state);
}

// ----------------------------------------------------- attacked non-pawns
void NonPawnAttacked::setUp2(const Weights& w) { setAllStages(attackedBase, 64, w); }
void NonPawnAttacked::setUp(const Weights& w) {
  setAllStages(attackedTable, 19584, w);
  // Folds the base weights in, so setUp2 has to run first. s stops at 3, which covers the
  // enemy-king half of the table; a piece reads one entry from each half and thus gets its base
  // weight once.
  for (int s = 0; s < 4; ++s)
    for (int t = 0; t < 16; ++t)
      for (int i = 0; i < 153; ++i) attackedTable[(s * 16 + t) * 153 + i] += attackedBase[s * 16 + t];
}

void NonPawnAttacked::eval(const state::NumEffectState& state, StageValues out[2]) {
  out[0].clear();
  out[1].clear();
  forEachAttacked(state, [&](Piece q, bool unsupported) {
    applyPiece(state, out, q.owner(), q.ptype(), q.square(), unsupported, 1);
  });
}

template <Player P>
void NonPawnAttacked::evalWithUpdate(const state::NumEffectState& after, Move m, const AttackedSets& previous,
                                     StageValues pair[2]) {
  constexpr Player O = alt(P);
  constexpr int ip = P == BLACK ? 0 : 1, io = 1 - ip;
  // The entries depend on both king squares, so a king move would invalidate those of all pieces.
  // The steps below can use the current king squares for old entries because no king has moved.
  if (m.ptype() == KING) {
    eval(after, pair);
    return;
  }
  const Sets sets(after, previous);
  const Piece moved = after.pieceAt(m.to());
  const int mn = moved.number();
  if (!m.isDrop() && sets.prev[io].test(mn))
    applyPiece(after, pair, P, m.oldPtype(), m.from(), !sets.prev[ip].test(mn), -1);
  if (sets.cur[io].test(mn)) applyPiece(after, pair, P, m.ptype(), m.to(), !sets.cur[ip].test(mn), 1);
  if (m.isCapture() && m.capturePtype() != PAWN) {
    // The captured piece was attacked by P and now stands on neither side's board, which singles
    // out its number. Its type and square come from the move, as the later state has it in hand.
    const PieceMask gone = sets.prev[ip] & ~(after.piecesOnBoardOf(P) | after.piecesOnBoardOf(O));
    const int c = gone.lowestNumber();
    applyPiece(after, pair, O, m.capturePtype(), m.to(), !sets.prev[io].test(c), -1);
  }
  for (Player q : {P, O}) {
    const int iq = q == BLACK ? 0 : 1, ia = 1 - iq;
    PieceMask changed = ((sets.prev[ia] ^ sets.cur[ia]) | (sets.prev[iq] ^ sets.cur[iq])) & after.piecesOnBoardOf(q);
    changed.reset(mn);
    while (changed.any()) {
      const int x = changed.takeOneBit();
      const bool was = sets.prev[ia].test(x), is = sets.cur[ia].test(x);
      const bool wasSupported = sets.prev[iq].test(x), isSupported = sets.cur[iq].test(x);
      // A piece that did not move keeps its entry while it stays attacked with the same support.
      // If it merely loses support, the supported entry is taken out and the unsupported one
      // added.
      if (!was && !is) continue;
      if (was && is && wasSupported == isSupported) continue;
      const Piece piece = after.pieceOf(x);
      if (was) applyPiece(after, pair, q, piece.ptype(), piece.square(), !wasSupported, -1);
      if (is) applyPiece(after, pair, q, piece.ptype(), piece.square(), !isSupported, 1);
    }
  }
}

// ------------------------------------------- attacked non-pawns by attacker
namespace {
// One attacked piece's pair with one attacker kind, with the owner's sign.
void applyAttacker(StageValues pair[2], Player owner, Ptype t, bool unsupported, Ptype attacker, int sign) {
  for (int e = 0; e < 2; ++e) {
    const StageValues& v =
        attackedPtypeTable[(situation(owner, e == 0 ? BLACK : WHITE, unsupported) * 16 + t) * 16 + attacker];
    pair[e] += (sign > 0) == (owner == BLACK) ? v : -v;
  }
}

PieceMask attackersOf(const state::NumEffectState& state, Piece x) {
  return state.effectSetAt(x.square()) & state.piecesOnBoardOf(alt(x.owner()));
}
}  // namespace

void NonPawnAttackedPtype::setUp(const Weights& w) { setAllStages(attackedPtypeTable, 1024, w); }

void NonPawnAttackedPtype::eval(const state::NumEffectState& state, AttackerRecord& attackers, StageValues out[2]) {
  out[0].clear();
  out[1].clear();
  forEachAttacked(state, [&](Piece x, bool unsupported) {
    // The record is written for attacked pieces alone. Other slots may hold old data, so they may
    // be read only when the previous sets show the piece as attacked.
    PieceMask by = attackers[x.number()] = attackersOf(state, x);
    while (by.any()) applyAttacker(out, x.owner(), x.ptype(), unsupported, state.pieceOf(by.takeOneBit()).ptype(), 1);
  });
}

template <Player P>
void NonPawnAttackedPtype::evalWithUpdate(const state::NumEffectState& after, Move m, const AttackedSets& previous,
                                          AttackerRecord& attackers, StageValues pair[2]) {
  constexpr Player O = alt(P);
  constexpr int ip = P == BLACK ? 0 : 1, io = 1 - ip;
  const Sets sets(after, previous);
  const Piece moved = after.pieceAt(m.to());
  const int mn = moved.number();
  int c = -1;
  if (m.isCapture() && m.capturePtype() != PAWN)
    c = (sets.prev[ip] & ~(after.piecesOnBoardOf(P) | after.piecesOnBoardOf(O))).lowestNumber();
  // Types in the position before the move.
  auto oldType = [&](int n) {
    // Entries must be taken out under the types they were added with: the moved piece may have
    // promoted since, and a captured one may have lost its promotion. A captured unpromoted pawn
    // needs no case, being a pawn in hand too.
    if (n == mn) return m.oldPtype();
    if (n == c) return m.capturePtype();
    return after.pieceOf(n).ptype();
  };
  auto removeAll = [&](Player owner, Ptype t, bool unsupported, PieceMask by) {
    while (by.any()) applyAttacker(pair, owner, t, unsupported, oldType(by.takeOneBit()), -1);
  };
  auto addAll = [&](Player owner, Ptype t, bool unsupported, PieceMask by) {
    while (by.any()) applyAttacker(pair, owner, t, unsupported, after.pieceOf(by.takeOneBit()).ptype(), 1);
  };
  // Uses the recorded attackers before the next step overwrites them with those on the new square.
  if (!m.isDrop() && m.oldPtype() != PAWN && sets.prev[io].test(mn))
    removeAll(P, m.oldPtype(), !sets.prev[ip].test(mn), attackers[mn]);
  if (sets.cur[io].test(mn)) {
    attackers[mn] = attackersOf(after, moved);
    addAll(P, m.ptype(), !sets.cur[ip].test(mn), attackers[mn]);
  }
  if (c >= 0) removeAll(O, m.capturePtype(), !sets.prev[io].test(c), attackers[c]);
  for (Player q : {P, O}) {
    const int iq = q == BLACK ? 0 : 1, ia = 1 - iq;
    // A piece can stay attacked and supported while its set of attackers changes, so pieces with
    // changed enemy effect are examined too.
    const PieceMask effectChanged = after.effectedChangedOf(alt(q));
    PieceMask candidates =
        ((sets.prev[ia] ^ sets.cur[ia]) | (sets.prev[iq] ^ sets.cur[iq]) | effectChanged) & after.piecesOnBoardOf(q);
    candidates.reset(mn);
    while (candidates.any()) {
      const int x = candidates.takeOneBit();
      const bool was = sets.prev[ia].test(x), is = sets.cur[ia].test(x);
      const bool wasSupported = sets.prev[iq].test(x), isSupported = sets.cur[iq].test(x);
      if (!was && !is) continue;
      const Piece piece = after.pieceOf(x);
      const Ptype t = piece.ptype();
      if (!was || !is || wasSupported != isSupported) {
        if (was) removeAll(q, t, !wasSupported, attackers[x]);
        if (is) {
          attackers[x] = attackersOf(after, piece);
          addAll(q, t, !isSupported, attackers[x]);
        }
        continue;
      }
      if (!effectChanged.test(x)) continue;
      const PieceMask old = attackers[x], now = attackersOf(after, piece);
      PieceMask retyped;
      // A piece that promoted and still attacks x is in both sets, so the plain differences would
      // miss it. Putting it in both lists removes it under its old type and adds it under the new
      // one.
      if (m.isPromotion() && old.test(mn) && now.test(mn)) retyped.set(mn);
      removeAll(q, t, !isSupported, (old & ~now) | retyped);
      addAll(q, t, !isSupported, (now & ~old) | retyped);
      attackers[x] = now;
    }
  }
}

// The template bodies are in this source file, so both players' versions are instantiated here for
// callers elsewhere to link against.
template void NonPawnAttacked::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, const AttackedSets&, StageValues[2]);
template void NonPawnAttacked::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, const AttackedSets&, StageValues[2]);
template void NonPawnAttackedPtype::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, const AttackedSets&,
                                                          AttackerRecord&, StageValues[2]);
template void NonPawnAttackedPtype::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, const AttackedSets&,
                                                          AttackerRecord&, StageValues[2]);

}  // namespace kiv::eval::ml
