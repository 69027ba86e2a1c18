/*
 * Keeps the attack tables, pins and king lines of a position in step with its pieces while moves
 * are played and taken back. Construction computes everything once; after that an apply function
 * updates what the move touches and returns an undo record, which the matching revert needs
 * together with the same move, last move first. The applies leave the turn and the pawn masks
 * alone. The make functions check their arguments, run an apply, drop its record and maintain the
 * pawn masks; makeMove also passes the turn. Effects are updated before king lines, because the
 * latter read the long-effect sources.
 */
#include "state/num_effect_state.h"

#include <cassert>
#include <stdexcept>
#include <string>

#include "core/tables.h"

namespace kiv::state {

NumEffectState::NumEffectState(const SimpleState& s)
    : position_(s), effectTable(), piecesOnBoard{}, promotedPieces(), pinOrOpen{}, kingLineEnds{},
      king8infoCache{}, king8infoValid{false, false} {
  initEffects();
}

NumEffectState::~NumEffectState() = default;

// computePinned reads piecesOnBoard and the long-effect sources and writes kingLineEnds, so it has
// to run after the loop has filled the masks.
void NumEffectState::initEffects() {
  effectTable.initFromState(*this);
  effectTable.markAllSquaresChanged();
  for (int i = 0; i < 2; ++i) {
    pinOrOpen[i] = piecesOnBoard[i] = PieceMask();
    effectTable.effectedMask[i] = effectTable.effectedChanged[i] = PieceMask();
  }
  promotedPieces = PieceMask();
  for (int n = 0; n < 40; ++n) {
    const Piece p = position_.pieces[n];
    if (!p.isOnBoard()) continue;
    piecesOnBoard[playerToIndex(p.owner())].set(n);
    if (isPromoted(p.ptype())) promotedPieces.set(n);
    const EffectSet e = effectTable.effects[p.square().index()];
    // The owner of the piece does not matter here: effectedMask[i] marks what player i attacks as
    // well as what he defends.
    for (int i = 0; i < 2; ++i) {
      if (e.hasEffect(indexToPlayer(i))) {
        effectTable.effectedMask[i].set(n);
        effectTable.effectedChanged[i].set(n);
      }
    }
  }
  pinOrOpen[0] = computePinned(kingSquare(BLACK), BLACK);
  pinOrOpen[1] = computePinned(kingSquare(WHITE), WHITE);
  king8infoValid[0] = king8infoValid[1] = false;
}

// The change marks and the cached king words are not compared, so the same position reached by
// different last moves can still be equal.
bool NumEffectState::operator==(const NumEffectState& o) const {
  return effectTable == o.effectTable && piecesOnBoard[0] == o.piecesOnBoard[0] &&
         piecesOnBoard[1] == o.piecesOnBoard[1] && promotedPieces == o.promotedPieces &&
         pinOrOpen[0] == o.pinOrOpen[0] && pinOrOpen[1] == o.pinOrOpen[1] && kingLineEnds == o.kingLineEnds &&
         position_ == o.position_;
}

// ---------------------------------------------------------------- queries

KingNeighbourInfo NumEffectState::kingNeighbourInfo(Player pl) const {
  const int i = playerToIndex(pl);
  if (!king8infoValid[i]) {
    king8infoCache[i] = KingNeighbourInfo::make(alt(pl), *this);
    king8infoValid[i] = true;
  }
  return king8infoCache[i];
}

// Walks from the king along -o, so d is the direction in which a slider's effect travels towards
// the king. The first piece met is marked if an effect of the other side travelling in d stops at
// it. Its owner is not tested: a piece of pl is pinned, one of the opponent opens a line by
// leaving. With a slider on k - 3o and a piece on k - o, the walk ends on k - o, whose source for
// d is the slider.
PieceMask NumEffectState::computePinned(Position k, Player pl) {
  PieceMask result;
  const int i = playerToIndex(pl);
  if (!k.isOnBoard()) {
    // No king: no lines, and a fixed value so that equality does not
    // depend on where the king once stood.
    std::memset(kingLineEnds.ends[i], 0, 8);
    return result;
  }
  const PieceMask opponents = piecesOnBoard[1 - i];
  for (int d = 0; d < 8; ++d) {
    const Offset o(blackDirectionOffset(static_cast<Direction>(d)));
    // An edge square is not empty, so the walk ends there at the latest and the edge is recorded
    // as the line's end.
    Position s = k - o;
    while (position_.board[s.index()].isEmpty()) s -= o;
    kingLineEnds.ends[i][d] = static_cast<uint8_t>(s.uintValue());
    const Piece p = position_.board[s.index()];
    if (!p.isPiece()) continue;
    const int l = effectTable.longEffectSource.get(p.number(), d);
    if (l < 0x40 && opponents.test(l)) result.set(p.number());
  }
  return result;
}

// Leaves the values that computePinned gives for a missing king, so the state equals one built
// afresh.
void NumEffectState::clearKingLines(Player king) {
  const int i = playerToIndex(king);
  pinOrOpen[i] = PieceMask();
  std::memset(kingLineEnds.ends[i], 0, 8);
}

// Tries pawns, lances, minor pieces, major pieces and kings in this order, the lowest number
// winning within a group. Only pawns and lances prefer an unpromoted piece. Word 1 starts at piece
// 32, so its bit 2 is piece 34.
Piece NumEffectState::selectCheapestPiece(PieceMask m) const {
  if (m.none()) return PIECE_EMPTY;
  const uint32_t w0 = m.getWord(0), w1 = m.getWord(1);
  const uint32_t p0 = promotedPieces.getWord(0), p1 = promotedPieces.getWord(1);
  if (const uint32_t pawns = w0 & PieceNumber::PAWN_BITS) {
    const uint32_t plain = pawns & ~p0;
    return position_.pieces[__builtin_ctz(plain ? plain : pawns)];
  }
  if (const uint32_t lances = w1 & PieceNumber::LANCE_BITS) {
    const uint32_t plain = lances & ~p1;
    return position_.pieces[PieceNumber::LANCE_MIN + __builtin_ctz(plain ? plain : lances)];
  }
  if (const uint32_t minor = w0 & PieceNumber::MINOR_BITS) return position_.pieces[__builtin_ctz(minor)];
  if (const uint32_t major = w1 & PieceNumber::LONG_BITS) return position_.pieces[PieceNumber::LANCE_MIN + __builtin_ctz(major)];
  if (w0 & PieceNumber::kingBits(BLACK)) return position_.pieces[PieceNumber::BLACK_KING];
  if (w0 & PieceNumber::kingBits(WHITE)) return position_.pieces[PieceNumber::WHITE_KING];
  return PIECE_EMPTY;
}

// Returns bits of the one word that holds t's numbers, not a whole mask: bit k means piece 32 + k
// if that word is 1. Promoted and unpromoted pieces count alike. The piecesOnBoard operand also
// strips the count and long-mark bits of the EffectSet.
uint32_t NumEffectState::attackersOfPtype(Player pl, Ptype t, Position sq) const {
  if (!isPiece(t)) return 0;
  const Ptype basic = unpromote(t);
  const int w = static_cast<int>(ptypeTable.maskIndex[basic]);
  return piecesOnBoard[playerToIndex(pl)].getWord(w) & effectTable.effects[sq.index()].getWord(w) &
         ptypeTable.maskBits[basic];
}

// Tells whether P would attack target if vacated were empty. Effects already on target count,
// except that of a P piece on vacated itself; after that, a P slider stopped at vacated may run on
// to target. The squares between the two must be empty, which only the assert checks.
template <Player P>
bool NumEffectState::isAttackedWithoutPiece(Position target, Position vacated) const {
  assert(target.isOnBoard() && vacated.isOnBoard());
  assert(longDirectionOf(vacated, target) < LONG_DIRECTION_MIN || isEmptyBetween(vacated, target));
  const EffectSet e = effectTable.effects[target.index()];
  const Piece v = position_.board[vacated.index()];
  if (!v.isPiece()) return e.hasEffect<P>();
  if (v.owner() == P) {
    PieceMask others = piecesOnBoard[playerToIndex(P)];
    others.reset(v.number());
    if ((e & others).any()) return true;
  } else if (e.hasEffect<P>()) {
    return true;
  }
  if ((effectTable.effects[vacated.index()].longMarks() & piecesOnBoard[playerToIndex(P)].getWord(1)) == 0)
    return false;
  const int d = static_cast<int>(longDirectionOf(vacated, target));
  if (d < LONG_DIRECTION_MIN) return false;
  const int l = effectTable.longEffectSource.get(v.number(), d - LONG_DIRECTION_MIN);
  return l < 0x40 && position_.pieces[l].owner() == P;
}
template bool NumEffectState::isAttackedWithoutPiece<BLACK>(Position, Position) const;
template bool NumEffectState::isAttackedWithoutPiece<WHITE>(Position, Position) const;

// Tests that the move fits the board and the hands. Whose turn it is and whether the mover's king
// is left attacked are not examined.
bool NumEffectState::isPossibleMove(Move m) const {
  const Position to = m.to(), from = m.from();
  if (!to.isOnBoard()) return false;
  const Piece target = position_.board[to.index()];
  const Ptype t = m.ptype();
  const Player c = m.player();
  if (!isValid(c)) return false;
  if (from.isPieceStand()) {
    if (!target.isEmpty() || !isBasic(t) || t == KING) return false;
    if (countPiecesOnStand(c, t) == 0) return false;
    if (t == PAWN && isPawnMaskSet(c, to.x())) return false;
    return true;
  }
  if (!from.isOnBoard()) return false;
  const Piece q = position_.board[from.index()];
  if (!q.isPiece() || q.owner() != c) return false;
  if (m.isPromotion()) {
    if (q.ptype() != static_cast<Ptype>(static_cast<int>(t) | 8) || q.isPromoted()) return false;
  } else if (q.ptype() != t) {
    return false;
  }
  if (target.isPiece() && target.owner() == c) return false;
  // The effects already respect the piece's steps and blocked lines, so this one bit settles
  // whether it reaches the square.
  if (!effectTable.effects[to.index()].test(q.number())) return false;
  const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
  return captured == m.capturePtype();
}

// ------------------------------------------------------------ king lines

template <Player R>
void NumEffectState::refreshKingLine(Position s) {
  // Redoes the one king line through s once board and effects are updated; a square not in line
  // with the king changes nothing. Only the piece now standing on the old end is unmarked here, so
  // the caller must first unmark a piece that has left it.
  constexpr int i = playerToIndex(R);
  const Position k = position_.pieces[kingNumber(R)].square();
  if (k.isPieceStand()) return;
  const int ld = static_cast<int>(longDirectionOf(s, k));
  if (ld < LONG_DIRECTION_MIN) return;
  const int d = ld - LONG_DIRECTION_MIN;
  const Piece old = position_.board[kingLineEnds.ends[i][d]];
  if (old.isPiece()) pinOrOpen[i].reset(old.number());
  const Offset o(blackDirectionOffset(static_cast<Direction>(d)));
  Position f = k - o;
  while (position_.board[f.index()].isEmpty()) f -= o;
  kingLineEnds.ends[i][d] = static_cast<uint8_t>(f.uintValue());
  const Piece b = position_.board[f.index()];
  if (b.isPiece()) {
    const int l = effectTable.longEffectSource.get(b.number(), d);
    if (l < 0x40 && piecesOnBoard[1 - i].test(l)) pinOrOpen[i].set(b.number());
  }
}

// A king line depends only on the pieces standing on it, so unless the king himself moves, just
// the lines through from and to can change. If both squares are on the same line, one refresh is
// enough.
template <Player R>
void NumEffectState::refreshKingLines(Position from, Position to) {
  const Position k = position_.pieces[kingNumber(R)].square();
  if (k.isPieceStand()) return;
  refreshKingLine<R>(from);
  const int df = static_cast<int>(longDirectionOf(from, k));
  const int dt = static_cast<int>(longDirectionOf(to, k));
  if (dt >= LONG_DIRECTION_MIN && dt != df) refreshKingLine<R>(to);
}

// ------------------------------------------------------------ apply

// What every undo record keeps of the lines, the attacked position_.pieces and the
// change tracking, and gives back on the take-back.
template <class Undo>
inline void NumEffectState::saveTracking(Undo& u) const {
  u.mobility = effectTable.mobilityTable;
  u.pinOrOpen[0] = pinOrOpen[0];
  u.pinOrOpen[1] = pinOrOpen[1];
  u.kingLineEnds = kingLineEnds;
  u.effectedMask[0] = effectTable.effectedMask[0];
  u.effectedMask[1] = effectTable.effectedMask[1];
  u.effectedChanged[0] = effectTable.effectedChanged[0];
  u.effectedChanged[1] = effectTable.effectedChanged[1];
}

template <class Undo>
inline void NumEffectState::restoreTracking(const Undo& u) {
  effectTable.markEverythingChanged();
  king8infoValid[0] = king8infoValid[1] = false;
  pinOrOpen[0] = u.pinOrOpen[0];
  pinOrOpen[1] = u.pinOrOpen[1];
  kingLineEnds = u.kingLineEnds;
  effectTable.effectedMask[0] = u.effectedMask[0];
  effectTable.effectedMask[1] = u.effectedMask[1];
  effectTable.effectedChanged[0] = u.effectedChanged[0];
  effectTable.effectedChanged[1] = u.effectedChanged[1];
  // Restored only after the revert has removed the moved piece's effects, because that removal
  // reads the line ends from this table.
  effectTable.mobilityTable = u.mobility;
}

// The piece that a move put on `to`: whether each side attacks it there,
// and that its square changed for both sides.
inline void NumEffectState::markArrivedPiece(int num, Position to) {
  const EffectSet e = effectTable.effects[to.index()];
  if (e.hasEffect<BLACK>())
    effectTable.effectedMask[0].set(num);
  else
    effectTable.effectedMask[0].reset(num);
  if (e.hasEffect<WHITE>())
    effectTable.effectedMask[1].set(num);
  else
    effectTable.effectedMask[1].reset(num);
  effectTable.effectedChanged[0].set(num);
  effectTable.effectedChanged[1].set(num);
}

template <Player P>
NumEffectState::DropUndo NumEffectState::applyDropMove(Position to, Ptype ptype) {
  constexpr int idx = playerToIndex(P);
  DropUndo u;
  saveTracking(u);

  const int w = static_cast<int>(ptypeTable.maskIndex[ptype]);
  const uint32_t inHand = position_.standMask_[idx].getWord(w) & ptypeTable.maskBits[ptype];
  assert(inHand != 0);
  // Bit 2 of word 1, for example, gives piece 34.
  const int bit = __builtin_ctz(inHand);
  const int num = bit + 32 * w;
  u.num = num;
  u.numIndex = w;
  u.numMask = 1u << bit;
  u.oldPiece = position_.pieces[num];
  // A piece in hand has a zero square byte, so adding the square is enough to place it.
  const Piece np = Piece::makeDirect(u.oldPiece.intValue() + static_cast<int>(to.uintValue()));
  position_.pieces[num] = np;
  u.ptypeO = np.ptypeO();

  effectTable.clearChangeTracking();
  effectTable.updateLongEffectsAtSquare(*this, to, num);
  effectTable.addPieceEffects(*this, u.ptypeO, to, num);
  position_.board[to.index()] = np;

  position_.standMask_[idx].flip(num);
  --position_.handCount[idx][SimpleState::handIndex(ptype)];
  piecesOnBoard[idx].flip(num);

  refreshKingLine<P>(to);
  refreshKingLine<alt(P)>(to);
  king8infoValid[0] = king8infoValid[1] = false;

  markArrivedPiece(num, to);
  return u;
}

template <Player P>
NumEffectState::SimpleUndo NumEffectState::applySimpleMove(Position from, Position to, int promoteMask) {
  constexpr int idx = playerToIndex(P);
  SimpleUndo u;
  saveTracking(u);

  const Piece old = position_.board[from.index()];
  const int num = old.number();
  // Adding the difference of the squares changes just the square: from 51 to 50 lowers the value
  // by 1 and keeps the piece number. Subtracting promoteMask turns the type into its promoted
  // form; 0 leaves it as it is.
  const Piece np = Piece::makeDirect(old.intValue() + static_cast<int>(to.uintValue()) -
                                     static_cast<int>(from.uintValue()) - promoteMask);
  u.oldPiece = old;
  u.num = num;
  u.oldPtypeO = old.ptypeO();
  u.newPtypeO = np.ptypeO();
  position_.pieces[num] = np;

  effectTable.clearChangeTracking();
  effectTable.removePieceEffectsTracked(*this, u.oldPtypeO, from, num);
  // These entries belong to from and must go before lines are recorded for the same number at the
  // new square. The new square is occupied before from is emptied, so a line released at from
  // stops at the moved piece instead of running through it.
  effectTable.longEffectSource.clearPiece(num);
  position_.board[to.index()] = np;
  effectTable.updateLongEffectsAtSquare(*this, to, num);
  position_.board[from.index()] = PIECE_EMPTY;
  effectTable.extendLongEffectsAtSquare(*this, from);
  effectTable.addPieceEffects(*this, u.newPtypeO, to, num);

  if (u.oldPtypeO == newPtypeO(P, KING)) {
    recomputePinOrOpen(P);
  } else {
    // Once the piece has left, refreshKingLine finds the old end empty and would leave its mark
    // behind, so the bit is cleared first. The refresh sets it again if the piece still screens
    // the king.
    pinOrOpen[idx].reset(num);
    refreshKingLines<P>(from, to);
  }
  pinOrOpen[1 - idx].reset(num);
  refreshKingLines<alt(P)>(from, to);
  king8infoValid[0] = king8infoValid[1] = false;

  u.promoted = promotedPieces;
  if (promoteMask != 0) promotedPieces.set(num);

  markArrivedPiece(num, to);
  return u;
}

// Unlike in a simple move the target square stays occupied throughout, so no line has to be cut
// there; the lines that ended on the captured piece pass to the capturer.
template <Player P>
NumEffectState::CaptureUndo NumEffectState::applyCaptureMove(Position from, Position to, Piece captured,
                                                             int promoteMask) {
  constexpr int idx = playerToIndex(P);
  CaptureUndo u;
  saveTracking(u);

  const int c = captured.number();
  u.capturedNum = c;
  u.numIndex = c >> 5;
  u.numMask = 1u << (c & 31);
  u.capturePtypeO = captured.ptypeO();
  piecesOnBoard[1 - idx].flip(c);
  position_.standMask_[idx].flip(c);

  const Piece old = position_.board[from.index()];
  const int num = old.number();
  const Piece np = Piece::makeDirect(old.intValue() + static_cast<int>(to.uintValue()) -
                                     static_cast<int>(from.uintValue()) - promoteMask);
  u.oldPiece = old;
  u.num = num;
  u.oldPtypeO = old.ptypeO();
  u.newPtypeO = np.ptypeO();
  position_.pieces[num] = np;

  // The mask clears the square byte and bit 19; the xor sets bit 19 and inverts the bits above it,
  // which makes the piece an unpromoted one of the other side. 0x00030555 and 0x000b0555 both
  // become 0xfffb0500.
  position_.pieces[c] = Piece::makeDirect(static_cast<int>((static_cast<unsigned>(captured.intValue()) & 0xfff7ff00u) ^
                                                 0xfff80000u));
  const Ptype basic = static_cast<Ptype>((static_cast<int>(u.capturePtypeO) & 15) | 8);
  ++position_.handCount[idx][SimpleState::handIndex(basic)];

  effectTable.clearChangeTracking();
  // Taken before any effect is removed, so the capturer is still among the attackers of the
  // square.
  effectTable.changedPieces = effectTable.effects[to.index()];
  effectTable.removePieceEffectsTracked(*this, u.capturePtypeO, to, c);
  effectTable.removePieceEffectsTracked(*this, u.oldPtypeO, from, num);
  position_.board[from.index()] = PIECE_EMPTY;
  effectTable.extendLongEffectsAtSquare(*this, from);
  // Has to follow the extension: the board still shows the captured piece on the target square, so
  // a line released at from that ends there is entered under c. The copy hands it to the capturer
  // together with the older entries, and c, now in hand, keeps none.
  effectTable.longEffectSource.copyPiece(num, c);
  effectTable.longEffectSource.clearPiece(c);
  position_.board[to.index()] = np;
  effectTable.addPieceEffects(*this, u.newPtypeO, to, num);

  // A captured king (problem positions) leaves no lines behind.
  if (getPtype(u.capturePtypeO) == KING) clearKingLines(alt(P));
  if (u.oldPtypeO == newPtypeO(P, KING)) {
    recomputePinOrOpen(P);
  } else {
    pinOrOpen[idx].reset(num);
    pinOrOpen[idx].reset(c);
    refreshKingLines<P>(from, to);
  }
  pinOrOpen[1 - idx].reset(num);
  pinOrOpen[1 - idx].reset(c);
  // After the capture of a king this returns at once, since that king is now in hand.
  refreshKingLines<alt(P)>(from, to);
  king8infoValid[0] = king8infoValid[1] = false;

  u.promoted = promotedPieces;
  promotedPieces.reset(c);
  effectTable.effectedMask[0].reset(c);
  effectTable.effectedMask[1].reset(c);
  if (promoteMask != 0) promotedPieces.set(num);

  markArrivedPiece(num, to);
  return u;
}

// ------------------------------------------------------------ revert

template <Player P>
void NumEffectState::revertDropMove(Position to, Ptype ptype, const DropUndo& u) {
  constexpr int idx = playerToIndex(P);
  const int num = u.num;
  position_.standMask_[idx].flip(num);
  ++position_.handCount[idx][SimpleState::handIndex(ptype)];
  piecesOnBoard[idx].flip(num);
  // Emptied before the lines are extended, so that those cut by the drop can run on through the
  // square.
  position_.board[to.index()] = PIECE_EMPTY;
  effectTable.removePieceEffects(*this, u.ptypeO, to, num);
  effectTable.reExtendLongEffectsAtSquare(*this, to);
  position_.pieces[num] = u.oldPiece;
  effectTable.longEffectSource.clearPiece(num);

  restoreTracking(u);
}

// The new effects come off while mobilityTable still holds their ends. The piece then cuts the
// lines at from before its target square is emptied, so a line through from stops there as it did
// before the move. The old effects go back last, when both squares are right again.
template <Player P>
void NumEffectState::revertSimpleMove(Position from, Position to, const SimpleUndo& u) {
  const int num = u.num;
  position_.pieces[num] = u.oldPiece;
  effectTable.removePieceEffects(*this, u.newPtypeO, to, num);
  position_.board[from.index()] = u.oldPiece;
  effectTable.longEffectSource.clearPiece(num);
  effectTable.reCutLongEffectsAtSquare(*this, from, num);
  position_.board[to.index()] = PIECE_EMPTY;
  effectTable.reExtendLongEffectsAtSquare(*this, to);
  effectTable.addPieceEffectsUntracked(*this, u.oldPtypeO, from, num);

  restoreTracking(u);
  promotedPieces = u.promoted;
}

template <Player P>
void NumEffectState::revertCaptureMove(Position from, Position to, Piece captured, const CaptureUndo& u) {
  constexpr int idx = playerToIndex(P);
  const int num = u.num, c = u.capturedNum;
  position_.standMask_[idx].flip(c);
  const Ptype basic = static_cast<Ptype>((static_cast<int>(u.capturePtypeO) & 15) | 8);
  --position_.handCount[idx][SimpleState::handIndex(basic)];
  piecesOnBoard[1 - idx].flip(c);
  // The lines ending on the target square belong to the captured piece again. The capturer's row
  // is cleared before the cut at from enters new sources for it.
  effectTable.longEffectSource.copyPiece(c, num);
  effectTable.longEffectSource.clearPiece(num);
  position_.pieces[num] = u.oldPiece;
  position_.pieces[c] = captured;
  effectTable.removePieceEffects(*this, u.newPtypeO, to, num);
  position_.board[from.index()] = u.oldPiece;
  position_.board[to.index()] = captured;
  effectTable.reCutLongEffectsAtSquare(*this, from, num);
  effectTable.addPieceEffectsUntracked(*this, u.capturePtypeO, to, c);
  effectTable.addPieceEffectsUntracked(*this, u.oldPtypeO, from, num);

  restoreTracking(u);
  promotedPieces = u.promoted;
}

#define KIV_NUM_EFFECT_INSTANTIATE(P)                                                                        \
  template NumEffectState::DropUndo NumEffectState::applyDropMove<P>(Position, Ptype);                      \
  template NumEffectState::SimpleUndo NumEffectState::applySimpleMove<P>(Position, Position, int);          \
  template NumEffectState::CaptureUndo NumEffectState::applyCaptureMove<P>(Position, Position, Piece, int); \
  template void NumEffectState::revertDropMove<P>(Position, Ptype, const DropUndo&);                        \
  template void NumEffectState::revertSimpleMove<P>(Position, Position, const SimpleUndo&);                 \
  template void NumEffectState::revertCaptureMove<P>(Position, Position, Piece, const CaptureUndo&);
KIV_NUM_EFFECT_INSTANTIATE(BLACK)
KIV_NUM_EFFECT_INSTANTIATE(WHITE)
#undef KIV_NUM_EFFECT_INSTANTIATE

// ------------------------------------------------------------ permanent moves

namespace {
// Callers refuse before they change anything, so a rejected move leaves the state as it was.
[[noreturn]] void refuse(const char* what) { throw std::invalid_argument(what); }
}  // namespace

void NumEffectState::makeDropMove(Position to, Ptype ptype) {
  const Player p = turn();
  if (!to.isOnBoard() || !position_.board[to.index()].isEmpty()) refuse("drop on a square that is not empty");
  if (!isBasic(ptype) || ptype == KING || countPiecesOnStand(p, ptype) == 0)
    refuse("drop of a piece that is not in hand");
  forPlayer(p, [&]<Player Q>() { applyDropMove<Q>(to, ptype); });
  // Marks the file as holding an unpromoted pawn, by which isPossibleMove rejects a second one.
  if (ptype == PAWN) position_.pawnMask[playerToIndex(p)].set(to.x());
}

void NumEffectState::makeSimpleMove(Position from, Position to, int promoteMask) {
  const Player p = turn();
  if (!from.isOnBoard() || !position_.board[from.index()].isOwnerOf(p)) refuse("move of a piece that is not there");
  if (!to.isOnBoard() || !position_.board[to.index()].isEmpty()) refuse("simple move onto a square that is not empty");
  if (promoteMask != 0 && (promoteMask != Move::PROMOTE_MASK || position_.board[from.index()].ptype() < PAWN))
    refuse("promotion of a piece that cannot promote");
  const int num = position_.board[from.index()].number();
  forPlayer(p, [&]<Player Q>() { applySimpleMove<Q>(from, to, promoteMask); });
  // A promoted pawn no longer bars a pawn drop on its file.
  if (promoteMask != 0 && PieceNumber::isPawn(num)) position_.pawnMask[playerToIndex(p)].clear(from.x());
}

void NumEffectState::makeCaptureMove(Position from, Position to, Piece captured, int promoteMask) {
  const Player p = turn();
  if (!from.isOnBoard() || !position_.board[from.index()].isOwnerOf(p)) refuse("move of a piece that is not there");
  if (!to.isOnBoard() || !(position_.board[to.index()] == captured) || !captured.isOwnerOf(alt(p)))
    refuse("capture of a piece that is not there");
  if (promoteMask != 0 && (promoteMask != Move::PROMOTE_MASK || position_.board[from.index()].ptype() < PAWN))
    refuse("promotion of a piece that cannot promote");
  const int num = position_.board[from.index()].number();
  forPlayer(p, [&]<Player Q>() { applyCaptureMove<Q>(from, to, captured, promoteMask); });
  // The type is compared with its promotion bit, so capturing a promoted pawn leaves the mask
  // alone.
  if ((static_cast<int>(captured.ptypeO()) & 15) == PAWN) position_.pawnMask[playerToIndex(alt(p))].clear(to.x());
  if (promoteMask != 0 && PieceNumber::isPawn(num)) position_.pawnMask[playerToIndex(p)].clear(from.x());
}

// Nothing on the board changes, so the pins, king lines and cached king words stay valid and only
// the change marks are emptied.
void NumEffectState::makeMovePass() {
  changeTurn();
  effectTable.clearChangeTracking();
}

void NumEffectState::makeMove(Move m) {
  if (m.isSpecial()) throw std::invalid_argument("not a position_.board move: " + std::to_string(m.intValue()));
  const Position from = m.from(), to = m.to();
  if (from.isPieceStand() && to.isPieceStand()) {
    makeMovePass();
    return;
  }
  if (from.isPieceStand())
    makeDropMove(to, m.ptype());
  else if (to.isOnBoard() && position_.board[to.index()] == PIECE_EMPTY)
    makeSimpleMove(from, to, m.promoteMask());
  else if (to.isOnBoard())
    makeCaptureMove(from, to, position_.board[to.index()], m.promoteMask());
  else
    refuse("move to a square off the position_.board");
  // The make functions take the mover from turn(), so the turn passes only when the move is
  // complete.
  changeTurn();
}

}  // namespace kiv::state
