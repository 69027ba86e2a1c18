/*
 * Keeps, for each square, the set of pieces that reach it, and updates it as pieces come and go.
 * Adding or removing a piece applies its step and slide patterns, chosen at compile time or by a
 * switch on the piece type. When a square is filled or emptied, the sliding lines of other pieces
 * through it are cut or extended. Tracked updates also maintain the line ends in mobilityTable,
 * the effectedMask of attacked pieces and the change marks; untracked ones touch just the effect
 * sets and longEffectSource. Removal takes the end of a line from mobilityTable, so that table
 * must match the lines being removed.
 */
#include "state/effect_table.h"

#include <cassert>
#include <iomanip>
#include <iostream>

#include "core/tables.h"
#include "state/simple_state.h"

namespace kiv::state {

namespace {

// Untracked modes skip mobilityTable, effectedMask and the change marks. An untracked add
// therefore has to rebuild lines whose ends mobilityTable already holds or will be given by other
// means, because a later removal walks to the recorded end.
enum class Mode { AddTracked, RemoveTracked, AddUntracked, RemoveUntracked };
constexpr bool isAdd(Mode m) { return m == Mode::AddTracked || m == Mode::AddUntracked; }
constexpr bool isTracked(Mode m) { return m == Mode::AddTracked || m == Mode::RemoveTracked; }

// One effect of a step, BLACK offset `off` seen from P.
template <Player P, Mode M, int Off>
inline void stepEffect(EffectTable& t, const Piece* board, Position s, uint64_t inc) {
  constexpr int idx = playerToIndex(P);
  // Offsets are written for BLACK and negated for WHITE. The target may lie off the board: the set
  // there is changed all the same, so that an add and its removal cancel.
  const Position to = s + Offset(P == BLACK ? Off : -Off);
  EffectSet& e = t.effects[to.index()];
  if constexpr (isAdd(M))
    e.add(inc);
  else
    e.sub(inc);
  if constexpr (isTracked(M)) {
    t.changedEffects[idx].set(to);
    const Piece p = board[to.index()];
    if (p.isPiece()) {
      const int m = p.number();
      if constexpr (isAdd(M)) {
        t.effectedMask[idx].set(m);
      } else {
        // Tested after the subtraction, because another piece of P may still attack this one; the
        // mask bit falls only with the last effect.
        if (!e.hasEffect<P>()) t.effectedMask[idx].reset(m);
      }
      t.effectedChanged[idx].set(m);
    }
  }
}

// One sliding line of long piece num in board direction D (0-7).
template <Player P, Mode M, int D>
inline void slideEffect(EffectTable& t, const Piece* board, Position s, int num) {
  constexpr int idx = playerToIndex(P);
  const Offset off(blackDirectionOffset(static_cast<Direction>(D)));
  const uint64_t inc = EffectSet::longIncrement<P>(num);
  if constexpr (isAdd(M)) {
    // The body runs before the test, so the line includes the first square that is not empty, be
    // it a piece of either side or the edge. With two empty squares and then a piece, three
    // squares get the effect and the third is recorded as the end.
    Position p = s;
    do {
      p += off;
      t.effects[p.index()].add(inc);
      if constexpr (isTracked(M)) t.changedEffects[idx].set(p);
    } while (board[p.index()].isEmpty());
    if constexpr (isTracked(M)) t.mobilityTable.set(num, D, p);
    const Piece b = board[p.index()];
    if (b.isPiece()) {
      // This is written in both modes: piece b is hit in direction D by long piece num.
      t.longEffectSource.set(b.number(), D, num);
      if constexpr (isTracked(M)) {
        t.effectedMask[idx].set(b.number());
        t.effectedChanged[idx].set(b.number());
      }
    }
  } else {
    // The end comes from the table instead of a new scan for the first occupied square. The line
    // must therefore have been recorded, and the board must still show at that end the piece whose
    // source entry is to be cleared.
    const Position e = t.mobilityTable.get(num, D);
    assert(!e.isPieceStand());
    for (Position p = s + off; p != e; p += off) {
      t.effects[p.index()].sub(inc);
      if constexpr (isTracked(M)) t.changedEffects[idx].set(p);
    }
    // Edge squares are kept exact too: every add reaches the end square.
    EffectSet& es = t.effects[e.index()];
    es.sub(inc);
    if constexpr (isTracked(M)) t.mobilityTable.set(num, D, Position());
    const Piece b = board[e.index()];
    if (b.isPiece()) {
      // Piece b has a single source entry per direction, so it is cleared together with the line
      // that set it.
      t.longEffectSource.set(b.number(), D, LongEffectSourceTable::NONE);
      if constexpr (isTracked(M)) {
        t.changedEffects[idx].set(e);
        if (!es.hasEffect<P>()) t.effectedMask[idx].reset(b.number());
        t.effectedChanged[idx].set(b.number());
      }
    }
  }
}

template <Player P, Mode M, int... Offs>
inline void shortPiece(EffectTable& t, const Piece* board, Position s, int num) {
  const uint64_t inc = EffectSet::shortIncrement<P>(num);
  if constexpr (isTracked(M)) t.changedPieces.merge(inc);
  (stepEffect<P, M, Offs>(t, board, s, inc), ...);
}

// One step along x is 16 and one along y is 1, and BLACK moves toward smaller y. So -1 is one
// square ahead for BLACK, 15 is one ahead on the file with the next higher x, and the knight's 14
// and -18 are two ahead on either neighbouring file.
template <Player P, Mode M, Ptype T>
inline void pieceEffects(EffectTable& t, const Piece* board, Position s, int num) {
  if constexpr (T == PAWN) {
    shortPiece<P, M, -1>(t, board, s, num);
  } else if constexpr (T == KNIGHT) {
    shortPiece<P, M, 14, -18>(t, board, s, num);
  } else if constexpr (T == SILVER) {
    shortPiece<P, M, 15, -1, -17, 17, -15>(t, board, s, num);
  } else if constexpr (T == GOLD || T == PPAWN || T == PLANCE || T == PKNIGHT || T == PSILVER) {
    shortPiece<P, M, 15, -1, -17, 16, -16, 1>(t, board, s, num);
  } else if constexpr (T == KING) {
    shortPiece<P, M, 15, -1, -17, 16, -16, 17, 1, -15>(t, board, s, num);
  } else {
    static_assert(T == LANCE || T == BISHOP || T == ROOK || T == PBISHOP || T == PROOK);
    if constexpr (isTracked(M)) t.changedPieces.merge(EffectSet::longIncrement<P>(num));
    // A promoted bishop adds the four orthogonal steps and a promoted rook the four diagonal ones.
    // These squares lie off the piece's own lines, so no square gets both its short and its long
    // increment.
    if constexpr (T == PBISHOP || T == PROOK) {
      const uint64_t inc = EffectSet::shortIncrement<P>(num);
      if constexpr (T == PBISHOP) {
        stepEffect<P, M, -1>(t, board, s, inc);
        stepEffect<P, M, 16>(t, board, s, inc);
        stepEffect<P, M, -16>(t, board, s, inc);
        stepEffect<P, M, 1>(t, board, s, inc);
      } else {
        stepEffect<P, M, 15>(t, board, s, inc);
        stepEffect<P, M, -17>(t, board, s, inc);
        stepEffect<P, M, 17>(t, board, s, inc);
        stepEffect<P, M, -15>(t, board, s, inc);
      }
    }
    if constexpr (T == LANCE) {
      // Slides use board directions that are not turned for WHITE, unlike the step offsets, so the
      // WHITE lance needs the opposite direction, 6 instead of 1.
      slideEffect<P, M, P == BLACK ? 1 : 6>(t, board, s, num);
    } else if constexpr (T == BISHOP || T == PBISHOP) {
      slideEffect<P, M, 0>(t, board, s, num);
      slideEffect<P, M, 2>(t, board, s, num);
      slideEffect<P, M, 5>(t, board, s, num);
      slideEffect<P, M, 7>(t, board, s, num);
    } else {
      slideEffect<P, M, 1>(t, board, s, num);
      slideEffect<P, M, 3>(t, board, s, num);
      slideEffect<P, M, 4>(t, board, s, num);
      slideEffect<P, M, 6>(t, board, s, num);
    }
  }
}

template <Mode M>
inline void dispatch(EffectTable& t, const Piece* board, PtypeO o, Position s, int num) {
  switch (static_cast<int>(o)) {
// Each type yields two cases: the value T itself for BLACK and T - 16 for WHITE. Any value without
// a case falls to the default and changes nothing.
#define KIV_EFFECT_CASE(T)                                       \
  case T:                                                        \
    pieceEffects<BLACK, M, T>(t, board, s, num);                 \
    break;                                                       \
  case T - 16:                                                   \
    pieceEffects<WHITE, M, T>(t, board, s, num);                 \
    break;
    KIV_EFFECT_CASE(PPAWN)
    KIV_EFFECT_CASE(PLANCE)
    KIV_EFFECT_CASE(PKNIGHT)
    KIV_EFFECT_CASE(PSILVER)
    KIV_EFFECT_CASE(PBISHOP)
    KIV_EFFECT_CASE(PROOK)
    KIV_EFFECT_CASE(KING)
    KIV_EFFECT_CASE(GOLD)
    KIV_EFFECT_CASE(PAWN)
    KIV_EFFECT_CASE(LANCE)
    KIV_EFFECT_CASE(KNIGHT)
    KIV_EFFECT_CASE(SILVER)
    KIV_EFFECT_CASE(BISHOP)
    KIV_EFFECT_CASE(ROOK)
#undef KIV_EFFECT_CASE
    default:
      break;
  }
}

// Everything-changed marks: every board square (BoardMask indices 14-118
// lie in the first two words).
constexpr BoardMask makeAllBoardSquares() {
  BoardMask m;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) m.set(Position(x, y));
  return m;
}
constexpr BoardMask allBoardSquares = makeAllBoardSquares();

}  // namespace

EffectTable::EffectTable()
    : changedPieces(), effectedMask{}, effectedChanged{}, mobilityTable(), longEffectSource() {
  std::memset(static_cast<void*>(effects), 0, sizeof(effects));
}

void EffectTable::markAllSquaresChanged() {
  changedEffects[0].merge(allBoardSquares);
  changedEffects[1].merge(allBoardSquares);
}

void EffectTable::markEverythingChanged() {
  markAllSquaresChanged();
  // Forty one-bits, one for each of the piece numbers 0 to 39.
  changedPieces = EffectSet(0xffffffffffull);
}

void EffectTable::initFromState(const SimpleState& state) {
  // Only the effect sets are cleared here. The masks, line ends and sources are added to as they
  // stand, so the table should be freshly constructed. The order of the pieces does not matter,
  // because each line depends on the finished board alone.
  std::memset(static_cast<void*>(effects), 0, sizeof(effects));
  const Piece* pieces = state.pieceArray();
  for (int n = 0; n < 40; ++n) {
    const Piece p = pieces[n];
    if (p.isOnBoard()) addPieceEffects(state, p.ptypeO(), p.square(), n);
  }
}

// Mind the names of these four: the plain add is tracked, while the plain remove is untracked. The
// board must be in the state that the slides should see, since an add stops at the first square
// that is not empty. The template versions below follow the same naming.
void EffectTable::addPieceEffects(const SimpleState& state, PtypeO o, Position pos, int num) {
  dispatch<Mode::AddTracked>(*this, state.boardArray(), o, pos, num);
}
void EffectTable::removePieceEffectsTracked(const SimpleState& state, PtypeO o, Position pos, int num) {
  dispatch<Mode::RemoveTracked>(*this, state.boardArray(), o, pos, num);
}
void EffectTable::addPieceEffectsUntracked(const SimpleState& state, PtypeO o, Position pos, int num) {
  dispatch<Mode::AddUntracked>(*this, state.boardArray(), o, pos, num);
}
void EffectTable::removePieceEffects(const SimpleState& state, PtypeO o, Position pos, int num) {
  dispatch<Mode::RemoveUntracked>(*this, state.boardArray(), o, pos, num);
}

template <Player P, Ptype T>
void EffectTable::addPieceEffects(const Piece* board, Position pos, int num) {
  pieceEffects<P, Mode::AddTracked, T>(*this, board, pos, num);
}
template <Player P, Ptype T>
void EffectTable::removePieceEffectsTracked(const Piece* board, Position pos, int num) {
  pieceEffects<P, Mode::RemoveTracked, T>(*this, board, pos, num);
}
template <Player P, Ptype T>
void EffectTable::addPieceEffectsUntracked(const Piece* board, Position pos, int num) {
  pieceEffects<P, Mode::AddUntracked, T>(*this, board, pos, num);
}
template <Player P, Ptype T>
void EffectTable::removePieceEffects(const Piece* board, Position pos, int num) {
  pieceEffects<P, Mode::RemoveUntracked, T>(*this, board, pos, num);
}

// The template bodies live in this source file, so each combination that other sources use has to
// be instantiated here. A new piece type needs a line below and a case in dispatch.
#define KIV_EFFECT_INSTANTIATE(P, T)                                                     \
  template void EffectTable::addPieceEffects<P, T>(const Piece*, Position, int);           \
  template void EffectTable::removePieceEffectsTracked<P, T>(const Piece*, Position, int); \
  template void EffectTable::addPieceEffectsUntracked<P, T>(const Piece*, Position, int);  \
  template void EffectTable::removePieceEffects<P, T>(const Piece*, Position, int);
#define KIV_EFFECT_INSTANTIATE_BOTH(T) KIV_EFFECT_INSTANTIATE(BLACK, T) KIV_EFFECT_INSTANTIATE(WHITE, T)
KIV_EFFECT_INSTANTIATE_BOTH(PPAWN)
KIV_EFFECT_INSTANTIATE_BOTH(PLANCE)
KIV_EFFECT_INSTANTIATE_BOTH(PKNIGHT)
KIV_EFFECT_INSTANTIATE_BOTH(PSILVER)
KIV_EFFECT_INSTANTIATE_BOTH(PBISHOP)
KIV_EFFECT_INSTANTIATE_BOTH(PROOK)
KIV_EFFECT_INSTANTIATE_BOTH(KING)
KIV_EFFECT_INSTANTIATE_BOTH(GOLD)
KIV_EFFECT_INSTANTIATE_BOTH(PAWN)
KIV_EFFECT_INSTANTIATE_BOTH(LANCE)
KIV_EFFECT_INSTANTIATE_BOTH(KNIGHT)
KIV_EFFECT_INSTANTIATE_BOTH(SILVER)
KIV_EFFECT_INSTANTIATE_BOTH(BISHOP)
KIV_EFFECT_INSTANTIATE_BOTH(ROOK)
#undef KIV_EFFECT_INSTANTIATE_BOTH
#undef KIV_EFFECT_INSTANTIATE

namespace {

// The owner, direction index and step of long piece n's line through sq.
struct LineThrough {
  int idx;  // owner's index
  int d;    // 0-7
  Offset step;
  uint64_t inc;
};
inline LineThrough lineThrough(const SimpleState& state, int n, Position sq) {
  const Piece lp = state.pieceOf(n);
  // sq must lie on a long line from piece n, which holds when n was taken from the long marks of
  // sq. Subtracting the minimum turns directions 10 to 17 into 0 to 7, and the step leads from the
  // piece past sq.
  const int d = static_cast<int>(longDirectionOf(lp.square(), sq)) - LONG_DIRECTION_MIN;
  assert(d >= 0 && d < 8);
  const Player q = lp.owner();
  return LineThrough{playerToIndex(q), d, Offset(blackDirectionOffset(static_cast<Direction>(d))),
                     q == BLACK ? EffectSet::longIncrement<BLACK>(n) : EffectSet::longIncrement<WHITE>(n)};
}

inline bool hasEffectByIndex(EffectSet e, int idx) {
  return idx == 0 ? e.hasEffect<BLACK>() : e.hasEffect<WHITE>();
}

}  // namespace

// Cuts the long lines through sq when piece num comes to stand there. The square must have been
// empty until then, so that each recorded end lies beyond it; the walk from sq would otherwise
// miss the end. With a rook on x = 9, sq on x = 5 and the next piece on x = 2, the squares 4, 3
// and 2 lose the effect and the end moves from 2 to 5. The effect on sq itself stays, and the
// effectedMask of num is not set here.
void EffectTable::updateLongEffectsAtSquare(const SimpleState& state, Position sq, int num) {
  const Piece* board = state.boardArray();
  const EffectSet here = effects[sq.index()];
  // Short-range attackers of sq count as changed too, since what they attack there is now
  // different.
  changedPieces.merge(here.value());
  // Each round handles the lowest set bit, and marks & (marks - 1) removes it. Bit 0 stands for
  // piece number LANCE_MIN.
  for (uint32_t marks = here.longMarks(); marks != 0; marks &= marks - 1) {
    const int n = PieceNumber::LANCE_MIN + __builtin_ctz(marks);
    const LineThrough l = lineThrough(state, n, sq);
    const Position e = mobilityTable.get(n, l.d);
    for (Position t = sq + l.step; t != e; t += l.step) {
      changedEffects[l.idx].set(t);
      effects[t.index()].sub(l.inc);
    }
    effects[e.index()].sub(l.inc);
    const Piece b = board[e.index()];
    if (b.isPiece()) {
      longEffectSource.set(b.number(), l.d, LongEffectSourceTable::NONE);
      changedEffects[l.idx].set(e);
      // The piece at the old end leaves the mask only if nothing else of the same owner attacks
      // it, so the subtraction has to come first.
      if (!hasEffectByIndex(effects[e.index()], l.idx)) effectedMask[l.idx].reset(b.number());
      effectedChanged[l.idx].set(b.number());
    }
    mobilityTable.set(n, l.d, sq);
    longEffectSource.set(num, l.d, n);
  }
}

// The reverse of updateLongEffectsAtSquare, for a square that loses its piece: lines that ended at
// sq run on to the next square that is not empty. The scan starts one step past sq, so the content
// of sq on the board does not matter. In the example there, 4, 3 and 2 regain the effect and the
// end moves from 5 back to 2. Source entries of the piece that left are not cleared here.
void EffectTable::extendLongEffectsAtSquare(const SimpleState& state, Position sq) {
  const Piece* board = state.boardArray();
  const EffectSet here = effects[sq.index()];
  changedPieces.merge(here.value());
  for (uint32_t marks = here.longMarks(); marks != 0; marks &= marks - 1) {
    const int n = PieceNumber::LANCE_MIN + __builtin_ctz(marks);
    const LineThrough l = lineThrough(state, n, sq);
    Position t = sq + l.step;
    while (board[t.index()].isEmpty()) {
      changedEffects[l.idx].set(t);
      effects[t.index()].add(l.inc);
      t += l.step;
    }
    mobilityTable.set(n, l.d, t);
    effects[t.index()].add(l.inc);
    const Piece b = board[t.index()];
    if (b.isPiece()) {
      longEffectSource.set(b.number(), l.d, n);
      changedEffects[l.idx].set(t);
      effectedMask[l.idx].set(b.number());
      effectedChanged[l.idx].set(b.number());
    }
  }
}

// Extends as extendLongEffectsAtSquare does, but restores only the effect sets and sources. The
// line ends in mobilityTable, the masks and the change marks must be brought into line elsewhere.
void EffectTable::reExtendLongEffectsAtSquare(const SimpleState& state, Position sq) {
  const Piece* board = state.boardArray();
  for (uint32_t marks = effects[sq.index()].longMarks(); marks != 0; marks &= marks - 1) {
    const int n = PieceNumber::LANCE_MIN + __builtin_ctz(marks);
    const LineThrough l = lineThrough(state, n, sq);
    Position t = sq + l.step;
    while (board[t.index()].isEmpty()) {
      effects[t.index()].add(l.inc);
      t += l.step;
    }
    effects[t.index()].add(l.inc);
    const Piece b = board[t.index()];
    if (b.isPiece()) longEffectSource.set(b.number(), l.d, n);
  }
}

// Cuts as updateLongEffectsAtSquare does, without marks. It reads the far end from mobilityTable
// and leaves it there, so on entry the table must hold the ends beyond sq; an end equal to sq
// would never be met by the walk.
void EffectTable::reCutLongEffectsAtSquare(const SimpleState& state, Position sq, int num) {
  const Piece* board = state.boardArray();
  for (uint32_t marks = effects[sq.index()].longMarks(); marks != 0; marks &= marks - 1) {
    const int n = PieceNumber::LANCE_MIN + __builtin_ctz(marks);
    const LineThrough l = lineThrough(state, n, sq);
    const Position e = mobilityTable.get(n, l.d);
    for (Position t = sq + l.step; t != e; t += l.step) effects[t.index()].sub(l.inc);
    effects[e.index()].sub(l.inc);
    const Piece b = board[e.index()];
    if (b.isPiece()) longEffectSource.set(b.number(), l.d, LongEffectSourceTable::NONE);
    longEffectSource.set(num, l.d, n);
  }
}

// Change marks are left out, so tables that reached the same effects by different updates compare
// equal. Effect sets off the board are skipped as well, though the line ends and sources must
// agree.
bool EffectTable::operator==(const EffectTable& other) const {
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const unsigned i = Position(x, y).index();
      if (!(effects[i] == other.effects[i])) return false;
    }
  return effectedMask[0] == other.effectedMask[0] && effectedMask[1] == other.effectedMask[1] &&
         mobilityTable == other.mobilityTable && longEffectSource == other.longEffectSource;
}

std::ostream& operator<<(std::ostream& os, const EffectTable& t) {
  for (int twice = 0; twice < 2; ++twice) {
    os << "Effect" << std::endl;
    for (int y = 1; y <= 9; ++y) {
      // x runs downward, so file 9 is printed at the left, as on a shogi diagram seen from BLACK.
      for (int x = 9; x >= 1; --x) os << t.effects[Position(x, y).index()] << " ";
      os << std::endl;
    }
  }
  return os;
}

}  // namespace kiv::state

namespace kiv {

std::ostream& operator<<(std::ostream& os, EffectSet e) {
  return os << PieceMask(e.value());
}

std::ostream& MobilityTable::printPiece(std::ostream& os, const Position slots[4]) {
  os << "[";
  for (int d = 0; d < 8; ++d) {
    if (d) os << ",";
    os << slots[d >> 1];
  }
  return os << "]";
}

std::ostream& operator<<(std::ostream& os, const MobilityTable& t) {
  os << "MobilityTable(" << std::endl;
  // Numbers 32 to 39 are the long-range pieces, the ones that have line ends.
  for (int n = 32; n < 40; ++n) {
    os << "num=" << n << ",[";
    for (int d = 0; d < 8; ++d) os << " " << t.get(n, d);
    os << "]" << std::endl;
  }
  return os << ")" << std::endl;
}

std::ostream& operator<<(std::ostream& os, Signature s) {
  os << "Signature[";
  // The highest bit comes first, so the value 5 prints as 00000101.
  for (int i = 7; i >= 0; --i) os << ((s.value >> i) & 1);
  return os << "]";
}

}  // namespace kiv
