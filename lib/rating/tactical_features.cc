/*
 * Tests the tactical patterns a move shows, against the position before it is played, for the
 * rating model to weigh. A single feature answers yes or no in matches, while a group's
 * matchingFeature returns the index of one feature, or -1 when none applies. The two forms share
 * static helpers such as Block::longPieceCount, Open::code and BadLance::index, so a change there
 * alters both. The index layouts must stay in step with the weights loaded for each group. Past
 * moves, pins and send-off squares come from the RatingContext.
 */
#include "rating/tactical_features.h"

#include <string>

#include "checkmate/capture_checkmate.h"
#include "core/tables.h"

namespace kiv::rating {

namespace {
// The history holds at least n real moves (after its two sentinels).
bool hasMoves(const RatingContext& context, size_t n) { return context.history.size() > n + 1; }
}  // namespace

// ------------------------------------------------------------------ take back
bool TakeBack::matches(const NumEffectState&, Move move, const RatingContext& context) const {
  // The count is tested first, so that lastMove(1) is a real move and not a sentinel.
  return hasMoves(context, 1) && move.to() == context.lastMove(1).to();
}

bool TakeBack2::matches(const NumEffectState&, Move move, const RatingContext& context) const {
  return hasMoves(context, 2) && move.to() == context.lastMove(1).to() && move.to() == context.lastMove(2).to();
}

int TakeBackGroup::matchingFeature(const NumEffectState&, Move move, const RatingContext& context) const {
  if (!hasMoves(context, 1) || move.to() != context.lastMove(1).to()) return -1;
  // One index covers both cases: 1 when the last two moves both ended here, 0 when only the last
  // did. The single features overlap instead, as a move that fits TakeBack2 also fits TakeBack.
  return hasMoves(context, 2) && context.lastMove(2).to() == move.to() ? 1 : 0;
}

// ------------------------------------------------------------------ block
Block::Block(int my, int opponent)
    : Feature(std::string("B") + std::to_string(my) + std::to_string(opponent)), myCount(my), opponentCount(opponent) {}

// Counts kinds rather than pieces: two rooks bearing on the square still add one, which keeps the
// result within 0 to 3.
int Block::longPieceCount(const NumEffectState& state, Player side, Position square) {
  const uint32_t word = state.effectsOf(side, square).getWord(1);
  int count = 0;
  if (word & 0xc0) ++count;  // a rook
  if (word & 0x30) ++count;  // a bishop
  // The bit gives only the piece number, which a lance keeps when it promotes and loses its long
  // reach, so the type is looked up. For a word of 0x04, ctz gives 2 and piece 34 is examined.
  if (word & 0x0f) {
    const int lance = 32 + __builtin_ctz(word & 0x0f);
    if (state.pieceOf(lance).ptype() == LANCE) ++count;
  }
  return count;
}

bool Block::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  const Player mover = state.turn();
  return longPieceCount(state, mover, move.to()) == myCount &&
         longPieceCount(state, alt(mover), move.to()) == opponentCount;
}

int BlockGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext&) const {
  const Player mover = state.turn();
  // Packs both counts into 0 to 15: the mover's rook and bishop against one opposing lance give 4
  // * 2 + 1 = 9.
  return 4 * Block::longPieceCount(state, mover, move.to()) + Block::longPieceCount(state, alt(mover), move.to());
}

// ------------------------------------------------------------------ support
bool ToSupported::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  return state.countEffect(state.turn(), move.to()) != 0;
}

// ------------------------------------------------------------------ open
Open::Open(int c) : Feature(std::string("Open") + std::to_string(c / 4) + std::to_string(c % 4)), openCode(c) {}

// Bishops have a bit of their own, while rooks and lances share the other through mask 0xcf. The
// mover's rook and an opposing bishop on the origin give 4 + 2 = 6, which the constructor names
// Open12.
int Open::code(const NumEffectState& state, Move move) {
  if (move.isDrop()) return -1;
  const Player mover = state.turn();
  const uint32_t mine = state.effectsOf(mover, move.from()).getWord(1);
  const uint32_t theirs = state.effectsOf(alt(mover), move.from()).getWord(1);
  // Word 1: lances in bits 0-3, bishops 4-5, rooks 6-7.
  return ((mine & 0x30) ? 8 : 0) + ((mine & 0xcf) ? 4 : 0) + ((theirs & 0x30) ? 2 : 0) + ((theirs & 0xcf) ? 1 : 0);
}

bool Open::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  return code(state, move) == openCode;
}

int OpenGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext&) const {
  return Open::code(state, move);
}

// ------------------------------------------------------------------ captures
bool ContinueCapture::matches(const NumEffectState&, Move move, const RatingContext& context) const {
  // Sides alternate, so lastMove(2) is the mover's own previous move; starting from its
  // destination means the same piece moves again.
  return hasMoves(context, 2) && move.from() == context.lastMove(2).to() && move.isCapture();
}

bool PawnAttack::matches(const NumEffectState&, Move move, const RatingContext& context) const {
  if (!move.isDrop() || move.ptype() != PAWN) return false;
  const Move last = context.lastMove(1);
  // Losing an unpromoted pawn on this file is what lets the mover drop one there, since a side may
  // not have two unpromoted pawns on a file.
  return !last.to().isPieceStand() && last.capturePtype() == PAWN && last.to().x() == move.to().x();
}

// ------------------------------------------------------------------ lance
int BadLance::index(const NumEffectState& state, Move move) {
  if (!move.isDrop() || move.ptype() != LANCE) return -1;
  const Player mover = move.player(), opponent = alt(mover);
  const Position front = move.to() + directionOffset(mover, U);
  if (!state.pieceAt(front).isEmpty()) return -1;
  // The blocking drop needs a pawn in the opponent's hand and no unpromoted pawn of theirs already
  // on the file.
  if (!state.hasPieceOnStand(opponent, PAWN) || state.isPawnMaskSet(opponent, move.to().x())) return -1;
  return state.hasEffectAt(opponent, front) ? 1 : 0;
}

bool BadLance::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  const int i = index(state, move);
  // Without the first test an index of -1 would pass as a weak bad lance, because (-1 == 1) equals
  // a false strong.
  return i >= 0 && (i == 1) == strong;
}

int BadLanceGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext&) const {
  return BadLance::index(state, move);
}

// ------------------------------------------------------------------ checkmate if capture
bool CheckmateIfCapture::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  // With no opposing effect on the destination nothing can capture there, so the answer comes
  // before the costly copy and search.
  if (state.countEffect(alt(state.turn()), move.to()) == 0) return false;
  NumEffectState copy(state);
  return checkmate::everyCaptureLeadsToCheckmate(copy, move, 0);
}

// ------------------------------------------------------------------ rook defence
bool RookDefense::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  if (move.isDrop() || context.progress > 8) return false;
  int other;
  // The two rooks are pieces 38 and 39, promoted or not. Finding one on the origin shows that a
  // rook is moving and leaves the other to examine.
  if (state.pieceOf(38).square() == move.from())
    other = 39;
  else if (state.pieceOf(39).square() == move.from())
    other = 38;
  else
    return false;
  const Piece rook = state.pieceOf(other);
  const Player mover = move.player();
  if (!rook.isOnBoard() || rook.owner() != alt(mover)) return false;
  const Position to = move.to(), at = rook.square();
  if (at.x() != to.x()) return false;
  // Black advances toward smaller y, so the enemy rook must stand ahead of the destination: for a
  // Black rook going to y = 8, one at y = 2 on the same file matches. Pieces between them are not
  // considered.
  return mover == BLACK ? at.y() < to.y() : at.y() > to.y();
}

// ------------------------------------------------------------------ send-off
namespace {
bool isSendOff(Move move, const RatingContext& context) {
  const uint8_t to = static_cast<uint8_t>(move.to().uintValue());
  for (uint8_t s : context.sendOffs)
    if (s == to) return true;
  return false;
}
}  // namespace

bool SendOff::matches(const NumEffectState&, Move move, const RatingContext& context) const {
  return isSendOff(move, context) && move.isCapture() == capture;
}

int SendOffGroup::matchingFeature(const NumEffectState&, Move move, const RatingContext& context) const {
  if (!isSendOff(move, context)) return -1;
  // Captures take the upper block of indices: bucket 3 gives 3 for a quiet move and 11 for a
  // capture.
  return (move.isCapture() ? 8 : 0) + context.bucket();
}

// ------------------------------------------------------------------ pins
PinAttack::PinAttack(bool a, Ptype m, Ptype p)
    : Feature(std::string(csaName(m)) + ">" + csaName(p) + (a ? "!" : "=")),
      attack(a),
      moverPtype(m),
      pinnedPtype(p) {}

bool PinAttack::pinnedGuardTest(const NumEffectState& state, Move move, const RatingContext& context) {
  const Position to = move.to();
  // Pinned guards are taken off the total. Two guards with one pinned leave 1 and fail the test,
  // while an unguarded destination gives 0 and passes.
  const int pinnedGuards = (state.effectSetAt(to) & context.opponentPins).countBit();
  return state.countEffect(alt(state.turn()), to) - pinnedGuards <= 0;
}

bool PinAttack::isTarget(const NumEffectState& state, Move move, Piece pinned) {
  if (!hasEffectFrom(state, move.ptypeO(), move.to(), pinned.square())) return false;
  // Only a new attack counts, so a piece that already bore on the target from its origin is
  // refused. A drop has no origin piece and is accepted before the lookup.
  return move.isDrop() || !state.effectSetAt(pinned.square()).test(state.pieceAt(move.from()).number());
}

bool PinAttack::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  if (move.ptype() != moverPtype || !pinnedGuardTest(state, move, context)) return false;
  // takeOneBit uses up the mask, so the loop runs on a copy and the context keeps its pins.
  PieceMask pins = attack ? context.opponentPins : context.myPins;
  while (pins.any()) {
    const Piece p = state.pieceOf(pins.takeOneBit());
    if (p.ptype() == pinnedPtype && isTarget(state, move, p)) return true;
  }
  return false;
}

int PinGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  if (!PinAttack::pinnedGuardTest(state, move, context)) return -1;
  const int m = move.ptype();
  // The opponent's pinned pieces are searched before the mover's own and the first target decides,
  // so a move that attacks several still gets one index.
  for (int mine = 0; mine < 2; ++mine) {
    PieceMask pins = mine ? context.myPins : context.opponentPins;
    while (pins.any()) {
      const Piece p = state.pieceOf(pins.takeOneBit());
      // Types run from 2 to 15, hence the factor 14, and each pair of types has 16 slots, 8 for
      // either side's pins. A GOLD (9) attacking the opponent's pinned PAWN (10) gives 16 * (14 *
      // 7 + 8) = 1696 plus the bucket.
      if (PinAttack::isTarget(state, move, p))
        return 16 * (14 * (m - 2) + (p.ptype() - 2)) + 8 * mine + context.bucket();
    }
  }
  return -1;
}

EscapePin::EscapePin(Ptype p) : Feature(csaName(p)), pinnedPtype(p) {}

namespace {
// The numbers of one kind are contiguous and end is exclusive, so the kind becomes one run of
// bits: lances, 32 to 35, give 0xf shifted left by 32. Promoted pieces keep their number and count
// with their basic kind.
bool holdsKind(PieceMask pins, Ptype t) {
  const int begin = ptypeTable.begin(t), end = ptypeTable.end(t);
  const uint64_t range = ((uint64_t(1) << (end - begin)) - 1) << begin;
  return (pins.value() & range) != 0;
}
}  // namespace

bool EscapePin::matches(const NumEffectState&, Move move, const RatingContext& context) const {
  return move.ptype() == KING && holdsKind(context.myPins, pinnedPtype);
}

int EscapePinGroup::matchingFeature(const NumEffectState&, Move move, const RatingContext& context) const {
  if (move.ptype() != KING || context.myPins.none()) return -1;
  // The lowest type wins when several kinds are pinned: a SILVER (13) and a ROOK (15) give 8 * 4 =
  // 32 plus the bucket.
  for (int t = GOLD; t <= ROOK; ++t)
    if (holdsKind(context.myPins, static_cast<Ptype>(t))) return 8 * (t - GOLD) + context.bucket();
  return -1;
}

}  // namespace kiv::rating
