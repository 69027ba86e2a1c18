/*
 * Values the pieces in hand in several ways: by count, by side to move, by the kings' ranks and by
 * the combination held, each as opening, midgame and endgame lanes in BLACK's view. The setters
 * unpack flat weight arrays into static tables, in places as running sums so that a whole hand is
 * one lookup, and have to run before the evaluations. The incremental versions take the position
 * after the move, so a hand count read there already includes the capture or lacks the dropped
 * piece.
 */
#include "eval/ml_piece_stand.h"

#include <vector>

#include "core/tables.h"
#include "state/num_effect_state.h"

namespace kiv::eval::ml {

StageValues PieceStandValue::table_[40];
StageValues StandExceptPawn::table_[21];
StageValues PieceStandTurn::notToMove_[22];
StageValues PieceStandTurn::toMove_[22];
StageValues PieceStandCombinationBoth::table_[16384];

namespace {
StageValues opponentKingRank[9][40], ownKingRank[9][40];
// [rank - 1][place in PieceStandOrder][number held]: the sum over that many pieces, up to 18 for
// pawns.
StageValues opponentKingCumulative[9][7][19], ownKingCumulative[9][7][19];
StageValues combination[PieceStandCombination::SIZE], threatCombination[PieceStandCombination::SIZE];

int first(Ptype t) { return ptypeTable.begin(t); }
int hand(const state::NumEffectState& s, Player p, Ptype t) { return s.countPiecesOnStand(p, t); }
int ownRank(Player p, int y) { return p == BLACK ? y : 10 - y; }
}  // namespace

// ------------------------------------------------------------ stand value
void PieceStandValue::setUp(const Weights& w, int stage) { setStageLane(table_, 40, w, stage); }

StageValues PieceStandValue::eval(const state::NumEffectState& state) {
  StageValues v;
  for (Ptype t : PieceStandOrder)
    for (Player p : {BLACK, WHITE})
      for (int i = 0; i < hand(state, p, t); ++i) v += signedFor(p, table_[first(t) + i]);
  return v;
}

template <Player P>
void PieceStandValue::evalWithUpdate(const state::NumEffectState& state, Move moved, StageValues& value) {
  if (moved.isDrop()) {
    // The count has already dropped: after the third of three pawns is played it reads 2, which is
    // the offset of the entry that pawn had.
    value -= signedFor(P, table_[first(moved.ptype()) + hand(state, P, moved.ptype())]);
  } else if (moved.isCapture()) {
    const Ptype t = unpromote(moved.capturePtype());
    // The count already includes the captured piece, so its entry is one lower.
    value += signedFor(P, table_[first(t) + hand(state, P, t) - 1]);
  }
}

// -------------------------------------------------------- count of stand
void StandExceptPawn::setUp(const Weights& w, int stage) { setStageLane(table_, 21, w, stage); }

int StandExceptPawn::count(const state::NumEffectState& state, Player p) {
  // The result runs from 0 to 20 (four each of gold, silver, knight and lance, two bishops, two
  // rooks), which fits the 21 table entries.
  int n = 0;
  for (Ptype t : PieceStandOrder)
    if (t != PAWN) n += hand(state, p, t);
  return n;
}

// ---------------------------------------------------------- side to move
void PieceStandTurn::setUp(const Weights& w) {
  assert(w.dimension() == 132);
  for (int s = 0; s < 3; ++s)
    for (int e = 0; e < 22; ++e) {
      // Each stage holds 44 weights, first the 22 for the side not to move: stage 1, entry 3 is
      // weight 47 here and 69 in the other table.
      notToMove_[e][s] = w.value(s * 44 + e);
      toMove_[e][s] = w.value(s * 44 + 22 + e);
    }
}

void PieceStandTurn::eval(const state::NumEffectState& state, StageValues out[2]) {
  // out[0] is the sum with BLACK to move and out[1] with WHITE to move. Both are kept, so a change
  // of turn needs no recomputation.
  out[0].clear();
  out[1].clear();
  for (Ptype t : PieceStandOrder) {
    if (t == PAWN) continue;
    // Pawns take the first 18 piece numbers and have no entry here, so the tables start at number
    // 18.
    const int base = first(t) - 18;
    for (int i = 0; i < hand(state, BLACK, t); ++i) {
      out[0] += toMove_[base + i];
      out[1] += notToMove_[base + i];
    }
    for (int i = 0; i < hand(state, WHITE, t); ++i) {
      out[0] -= notToMove_[base + i];
      out[1] -= toMove_[base + i];
    }
  }
}

template <Player P>
void PieceStandTurn::evalWithUpdate(const state::NumEffectState& state, Move moved, StageValues out[2]) {
  int index;
  int sign;
  if (moved.isDrop() && moved.ptype() != PAWN) {
    index = first(moved.ptype()) - 18 + hand(state, P, moved.ptype());
    sign = -1;
  } else if (moved.isCapture() && unpromote(moved.capturePtype()) != PAWN) {
    const Ptype t = unpromote(moved.capturePtype());
    index = first(t) - 18 + hand(state, P, t) - 1;
    sign = 1;
  } else {
    // Hands without a change other than in pawns leave both sums as they are.
    return;
  }
  // BLACK's piece: to-move table when BLACK moves; WHITE's the other way.
  const StageValues black = P == BLACK ? toMove_[index] : -notToMove_[index];
  const StageValues white = P == BLACK ? notToMove_[index] : -toMove_[index];
  if (sign > 0) {
    out[0] += black;
    out[1] += white;
  } else {
    out[0] -= black;
    out[1] -= white;
  }
}

// ------------------------------------------------------- by kings' ranks
void PieceStandY::setUp(const Weights& w) {
  assert(w.dimension() == 2160);
  for (int s = 0; s < 3; ++s)
    for (int e = 0; e < 360; ++e) {
      opponentKingRank[e / 40][e % 40][s] = w.value(s * 720 + e);
      ownKingRank[e / 40][e % 40][s] = w.value(s * 720 + 360 + e);
    }
  for (int r = 0; r < 9; ++r)
    for (int j = 0; j < 7; ++j) {
      const Ptype t = PieceStandOrder[j];
      StageValues o, s;
      // Storing before adding makes entry n the sum of the first n pieces, and entry 0 zero.
      for (int n = 0; n <= ptypeTable.count(t); ++n) {
        opponentKingCumulative[r][j][n] = o;
        ownKingCumulative[r][j][n] = s;
        if (n < ptypeTable.count(t)) {
          o += opponentKingRank[r][first(t) + n];
          s += ownKingRank[r][first(t) + n];
        }
      }
    }
}

StageValues PieceStandY::eval(const state::NumEffectState& state) {
  const int yB = state.kingSquare(BLACK).y(), yW = state.kingSquare(WHITE).y();
  StageValues v;
  for (int j = 0; j < 7; ++j) {
    const Ptype t = PieceStandOrder[j];
    const int b = hand(state, BLACK, t), w = hand(state, WHITE, t);
    v += opponentKingCumulative[yW - 1][j][b] + ownKingCumulative[yB - 1][j][b];
    // WHITE's ranks are turned to its own view. With BLACK's king on rank 8 and WHITE's on rank 2,
    // both sides read opponent rank 2 and own rank 8, so equal hands cancel.
    v -= opponentKingCumulative[(10 - yB) - 1][j][w] + ownKingCumulative[(10 - yW) - 1][j][w];
  }
  return v;
}

template <Player P>
StageValues PieceStandY::evalWithUpdate(const state::NumEffectState& state, Move moved, const StageValues& old) {
  // A king's rank selects the entries of both hands, so nothing of the old value can be kept.
  if (moved.ptype() == KING) return eval(state);
  int entry;
  int sign;
  if (moved.isDrop()) {
    entry = first(moved.ptype()) + hand(state, P, moved.ptype());
    sign = -1;
  } else if (moved.isCapture()) {
    const Ptype t = unpromote(moved.capturePtype());
    entry = first(t) + hand(state, P, t) - 1;
    sign = 1;
  } else {
    return old;
  }
  // Neither king has moved here, so only the entry of the piece that entered or left P's hand
  // changes.
  const int opp = ownRank(P, state.kingSquare(alt(P)).y()), own = ownRank(P, state.kingSquare(P).y());
  const StageValues c = signedFor(P, opponentKingRank[opp - 1][entry] + ownKingRank[own - 1][entry]);
  return sign > 0 ? old + c : old - c;
}

// ------------------------------------------------------ whole-hand terms
bool kingThreatened(const state::NumEffectState& state, Player king) {
  const KingNeighbourInfo info = state.kingNeighbourInfo(king);
  // A nonzero lowest or highest byte is enough; otherwise only a knight's check can still make the
  // answer true.
  if ((info.uint32Value() & 0xff) || (info.uint32Value() >> 24)) return true;
  const Player q = alt(king);
  const Position k = state.kingSquare(king);
  // The enemy knight would stand two ranks in front of the king. For a BLACK king on rank 2 that
  // is rank 0, so there is no such check.
  const int y = k.y() + (king == BLACK ? -2 : 2);
  if (y < 1 || y > 9) return false;
  constexpr uint64_t KNIGHTS = uint64_t(0xf) << 18;
  for (int dx : {-1, 1}) {
    const int x = k.x() + dx;
    if (x < 1 || x > 9) continue;
    const Position sq(x, y);
    const Piece piece = state.pieceAt(sq);
    // The square is of no use to the attacker if its own piece stands there or if the king's side
    // covers it.
    if (piece.isOwnerOf(q) || state.hasEffectAt(king, sq)) continue;
    // A drop needs an empty square, whereas a knight on the board may also arrive by capturing.
    if (piece.isEmpty() && state.hasPieceOnStand(q, KNIGHT)) return true;
    // Promoted knights are masked out, as they no longer jump.
    const PieceMask knights = state.effectsOf(q, sq) & PieceMask(KNIGHTS) & ~state.promotedPieceMask();
    if (knights.any()) return true;
  }
  return false;
}

namespace {
// Sums over every sub-combination: a running sum along each of the six
// dimensions (bishop 3, rook 3, gold 5, silver 5, knight 5, lance 5).
void subCombinationSums(StageValues* table, const Weights& w) {
  constexpr unsigned N = PieceStandCombination::SIZE;
  assert(w.dimension() == 3 * N);
  setAllStages(table, N, w);
  // The empty hand's weight is set aside, or the running sums would spread it into every other
  // combination; it is put back for the empty hand alone.
  const StageValues empty = table[0];
  table[0].clear();
  constexpr int dims[6] = {3, 3, 5, 5, 5, 5};
  int stride = 1;
  for (int d = 5; d >= 0; --d) {
    // Ascending order makes this a running sum: c - stride already holds its total in this
    // dimension. Holding one bishop and one rook (entry 2500) thus ends as the sum of raw entries
    // 625 (rook), 1875 (bishop) and 2500 (both).
    for (unsigned c = 0; c < N; ++c)
      if ((c / stride) % dims[d] != 0) table[c] += table[c - stride];
    stride *= dims[d];
  }
  table[0] = empty;
}
}  // namespace

void PieceStandCombination::setUp(const Weights& w) { subCombinationSums(combination, w); }
void PieceStandCombination::setUp2(const Weights& w) { subCombinationSums(threatCombination, w); }

int PieceStandCombination::combinationIndex(const state::NumEffectState& s, Player p) {
  // The digit order has to match the dimensions in subCombinationSums, with bishops most
  // significant and lances least. Pawns are not part of the index.
  return ((((hand(s, p, BISHOP) * 3 + hand(s, p, ROOK)) * 5 + hand(s, p, GOLD)) * 5 + hand(s, p, SILVER)) * 5 +
          hand(s, p, KNIGHT)) * 5 + hand(s, p, LANCE);
}

StageValues PieceStandCombination::eval(const state::NumEffectState& state, bool blackThreatened,
                                        bool whiteThreatened) {
  const int b = combinationIndex(state, BLACK), w = combinationIndex(state, WHITE);
  StageValues v = combination[b] - combination[w];
  // A hand earns its second table only while the other side's king is threatened.
  if (whiteThreatened) v += threatCombination[b];
  if (blackThreatened) v -= threatCombination[w];
  return v;
}

StageValues PieceStandCombination::evalWithUpdate(const state::NumEffectState& state, Move moved,
                                                  const StageValues& old, const bool before[2], const bool after[2]) {
  // Index 0 is the threat to BLACK's king and 1 the threat to WHITE's. A quiet move can still
  // change the value by changing either of them.
  if (!moved.isDrop() && !moved.isCapture() && before[0] == after[0] && before[1] == after[1]) return old;
  return eval(state, after[0], after[1]);
}

void PieceStandCombinationBoth::setUp(const Weights& w) {
  assert(w.dimension() == 3 * 16384);
  std::vector<StageValues> raw(16384);
  setAllStages(raw.data(), 16384, w);
  for (unsigned e = 0; e < 16384; ++e) {
    const unsigned b = e >> 7, wm = e & 127;
    // Only raw entries with WHITE's mask below BLACK's are used; the mirrored ones are their
    // negatives and equal masks give 0. For masks 1 and 2 the entry 130 becomes -raw[257].
    table_[e] = wm < b ? raw[e] : wm > b ? -raw[(wm << 7) | b] : StageValues();
  }
}

StageValues PieceStandCombinationBoth::eval(const state::NumEffectState& state) {
  auto mask = [&](Player p) {
    unsigned m = 0;
    // One bit per kind, set when at least one is held; the first kind in PieceStandOrder ends up
    // in the highest of seven bits.
    for (Ptype t : PieceStandOrder) m = (m << 1) | (hand(state, p, t) != 0);
    return m;
  };
  return table_[(mask(BLACK) << 7) | mask(WHITE)];
}

template void PieceStandValue::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, StageValues&);
template void PieceStandValue::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, StageValues&);
template void PieceStandTurn::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, StageValues[2]);
template void PieceStandTurn::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, StageValues[2]);
template StageValues PieceStandY::evalWithUpdate<BLACK>(const state::NumEffectState&, Move, const StageValues&);
template StageValues PieceStandY::evalWithUpdate<WHITE>(const state::NumEffectState&, Move, const StageValues&);

}  // namespace kiv::eval::ml
