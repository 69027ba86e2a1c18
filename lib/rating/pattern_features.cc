/*
 * Classifies what stands around or in line with a move's destination: the square one or two steps
 * away, the first thing met along a rook, bishop or lance line, and what lies behind the
 * destination on an opponent line running into it. A feature's matches() tests one such case
 * directly, while its group computes the index of the fitting feature from the same scans and
 * effect classes. The constructors' push order and the index formulas therefore have to change
 * together. PatternGroup also stores scaled effect classes in the context, to be reused for later
 * moves in the same position.
 */
#include "rating/pattern_features.h"

#include <sstream>

#include "core/tables.h"

namespace kiv::rating {

namespace {
std::string directionName(Direction d) {
  std::ostringstream os;
  os << d;
  return os.str();
}
// LONG_UL as the second direction means there is no second step, so it adds nothing to the name;
// Pattern::targetSquare() reads it the same way.
std::string directionsName(Direction d, Direction d2) {
  return directionName(d) + (d2 == LONG_UL ? std::string() : directionName(d2));
}
const char* ownerMark(bool same) { return same ? "=" : "!"; }

// The word on square t, empty for the origin the moving piece leaves. A drop
// has no origin: its from() is 0, which as a target is off the board.
Piece vacatedOrWord(const NumEffectState& state, Move move, Position t) {
  return !move.isDrop() && t == move.from() ? PIECE_EMPTY : state.pieceAt(t);
}

// Pairs what a scan found with the square whose effects and promotion status the callers then look
// up.
struct ScanResult {
  Piece word;
  Position square;
};

// From s in steps of d: the first piece met, else the last empty square
// before the edge (the edge itself when it comes at once, reported on s).
ScanResult lineScan(const NumEffectState& state, Position s, Offset d) {
  // The loop has no bounds test. It ends because the edge word is not empty, so s must be on the
  // board and d must not be zero.
  Position q = s + d;
  while (state.pieceAt(q).isEmpty()) q += d;
  const Piece w = state.pieceAt(q);
  if (w != PIECE_EDGE) return {w, q};
  if (q == s + d) return {PIECE_EDGE, s};
  // q is on the edge here, one step too far. With three empty squares before the edge, q is s + 4d
  // and the result is the empty square s + 3d.
  return {PIECE_EMPTY, q - d};
}

// The same from the destination, going on past the moving piece's origin.
ScanResult scanThroughOrigin(const NumEffectState& state, Move move, Offset d) {
  const ScanResult r = lineScan(state, move.to(), d);
  // The state still shows the moving piece on its origin, which the move opens up, so the scan
  // starts again from there instead of reporting the piece as its own neighbour.
  if (!move.isDrop() && r.square == move.from() && r.word.isPiece()) return lineScan(state, move.from(), d);
  return r;
}

// The first piece (or the edge) from the destination, passing the origin.
Piece firstPiecePastOrigin(const NumEffectState& state, Move move, Offset d) {
  // Unlike lineScan(), this never reports an empty square: the result is a piece or the edge, and
  // PatternLong2 relies on that.
  Position q = move.to() + d;
  while (state.pieceAt(q).isEmpty()) q += d;
  if (!move.isDrop() && q == move.from()) {
    q += d;
    while (state.pieceAt(q).isEmpty()) q += d;
  }
  return state.pieceAt(q);
}

// The direction of line lineIndex of a line kind; false for other kinds.
bool lineDirection(Ptype self, int lineIndex, Direction& out) {
  static constexpr Direction straight[4] = {U, L, D, R};
  static constexpr Direction diagonal[4] = {UL, DL, DR, UR};
  switch (self) {
    case ROOK:
    case PROOK: out = straight[lineIndex]; return true;
    case BISHOP:
    case PBISHOP: out = diagonal[lineIndex]; return true;
    case LANCE: out = U; return lineIndex == 0;
    default: return false;
  }
}
constexpr Ptype lineKinds[5] = {ROOK, PROOK, BISHOP, PBISHOP, LANCE};
int lineKindNumber(Ptype self) {
  for (int i = 0; i < 5; ++i)
    if (lineKinds[i] == self) return i;
  return -1;
}

// The 58 targets of one effect-class pair: pieces by promotability and
// owner, then the empty square promotable or not.
template <class F>
void forEachEffectTarget(int my, int opponent, F add) {
  // effectTargetSlot() reproduces this order: by type, promotable before not, own piece before the
  // opponent's.
  for (int k = PPAWN; k <= ROOK; ++k)
    for (int promotable = 1; promotable >= 0; --promotable)
      for (int same = 1; same >= 0; --same)
        add(PatternEffectTarget{my, opponent, static_cast<Ptype>(k), promotable != 0, same != 0});
  add(PatternEffectTarget{my, opponent, PTYPE_EMPTY, true, true});
  add(PatternEffectTarget{my, opponent, PTYPE_EMPTY, false, true});
}
// Offset of a piece or empty square within such a block of 58.
int effectTargetSlot(Piece w, bool promotable, Player mover) {
  if (w.isEmpty()) return 56 + (promotable ? 0 : 1);
  // An opponent piece of type 5 that is not promotable gets 4 * 3 + 1 + 2 = 15. The highest piece
  // slot is 4 * 13 + 3 = 55, just below the two empty slots 56 and 57.
  return 4 * (w.ptype() - 2) + (w.owner() == mover ? 0 : 1) + (promotable ? 0 : 2);
}
}  // namespace

std::string PatternTarget::name() const { return std::string(csaName(target)) + ownerMark(sameOwner); }

std::string PatternEffectTarget::name() const {
  return std::string(csaName(target)) + ownerMark(sameOwner) + (promotable ? "p" : "-") + std::to_string(myEffect) +
         std::to_string(opponentEffect);
}

// ------------------------------------------------------------------ one square
Pattern::Pattern(int my, int opponent, Direction d, Direction d2, Ptype s, Ptype t, bool same)
    : Feature(name(d, d2, s, t, same, my, opponent)),
      CountEffect2(my, opponent),
      direction(d),
      direction2(d2),
      self(s),
      target(t),
      sameOwner(same) {}

std::string Pattern::name(Direction d, Direction d2, Ptype s, Ptype t, bool same, int my, int opponent) {
  return directionsName(d, d2) + "-" + csaName(s) + "-" + csaName(t) + ownerMark(same) + std::to_string(my) +
         std::to_string(opponent);
}

Position Pattern::targetSquare(Player mover, Position to, Direction d, Direction d2) {
  Position t = to + directionOffset(mover, d);
  // The second step is taken only from a square on the board, so a path that has left the board
  // cannot come back in.
  if (d2 != LONG_UL && t.isOnBoard()) t += directionOffset(mover, d2);
  return t;
}

bool Pattern::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  if (move.ptype() != self) return false;
  const Player mover = move.player();
  const Position t = targetSquare(mover, move.to(), direction, direction2);
  const Piece w = vacatedOrWord(state, move, t);
  if (w.ptype() != target || !match(state, t, context)) return false;
  // Empty squares and the edge have no owner, so sameOwner matters for pieces only.
  return !w.isPiece() || w.isOwnerOf(mover) == sameOwner;
}

std::string PatternGroup::name(Direction d, Direction d2) { return "Pattern" + directionsName(d, d2); }

PatternGroup::PatternGroup(Direction d, Direction d2) : TopGroup(name(d, d2)), direction(d), direction2(d2) {
  for (int i = 0; i < 2; ++i)
    for (unsigned s = 0; s < Position::SIZE; ++s) targetSquares[i][s] = 0;
  // Targets are worked out once per side, since a direction depends on the mover. The rows must
  // agree with playerToIndex(), which picks one in matchingFeature().
  for (unsigned i = 0; i < 81; ++i) {
    const Position s = Position::nth(i);
    targetSquares[0][s.index()] = static_cast<uint8_t>(Pattern::targetSquare(BLACK, s, d, d2).uintValue());
    targetSquares[1][s.index()] = static_cast<uint8_t>(Pattern::targetSquare(WHITE, s, d, d2).uintValue());
  }
  for (int my = 0; my <= 2; ++my)
    for (int opponent = 0; opponent <= 2; ++opponent)
      for (int s = PPAWN; s <= ROOK; ++s) {
        const Ptype self = static_cast<Ptype>(s);
        for (int t = PPAWN; t <= ROOK; ++t) {
          push_back(new Pattern(my, opponent, d, d2, self, static_cast<Ptype>(t), true));
          push_back(new Pattern(my, opponent, d, d2, self, static_cast<Ptype>(t), false));
        }
        // The empty square takes slot 28 and the edge slot 29, after the 28 piece slots. That
        // makes 30 per moving type and 14 * 30 = 420 per effect class.
        push_back(new Pattern(my, opponent, d, d2, self, PTYPE_EMPTY, true));
        push_back(new Pattern(my, opponent, d, d2, self, PTYPE_EDGE, true));
      }
}

int PatternGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  const Player mover = move.player();
  const Position t = Position::makeDirect(targetSquares[playerToIndex(mover)][move.to().index()]);
  const Piece w = vacatedOrWord(state, move, t);
  int32_t& cached = context.squareValueCache[t.index()];
  // A negative entry means not computed yet. The entry depends on the square and the position but
  // not on the move, so a context must not be carried over to another position. The value is
  // stored already multiplied by 420, and whoever shares this cache must keep that scale. Squares
  // off the board use class 0.
  if (cached < 0) cached = t.isOnBoard() ? CountEffect2::cachedIndex(state, t, context) * 420 : 0;
  int c;
  if (w.isEmpty())
    c = 28;
  else if (w.isEdge())
    c = 29;
  else
    c = 2 * (w.ptype() - 2) + (w.owner() == mover ? 0 : 1);
  // Class 4, moving type 3 and an own piece of type 5 give 4 * 420 + 1 * 30 + 6 = 1716.
  return cached + (move.ptype() - 2) * 30 + c;
}

// ------------------------------------------------------------------ long lines
PatternLong::PatternLong(Direction d, Ptype s, PatternEffectTarget t)
    : Feature(name(d, s) + t.name()), direction(d), self(s), target(t) {}

std::string PatternLong::name(Direction d, Ptype s) { return directionName(d) + "-" + csaName(s) + "-"; }

bool PatternLong::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  if (move.ptype() != self) return false;
  const Player mover = move.player();
  const ScanResult r = scanThroughOrigin(state, move, directionOffset(mover, direction));
  if (r.word.ptype() != target.target) return false;
  // The edge has a single feature per kind, so it is accepted before promotion and effects are
  // compared.
  if (r.word.isEdge()) return true;
  // A later move along the line could promote if either end lies in the promotion zone, so the
  // destination counts too; for a drop only the square found is considered.
  const bool promotable = r.square.canPromote(mover) || (!move.isDrop() && move.to().canPromote(mover));
  if (promotable != target.promotable) return false;
  if (CountEffect2::count(state, r.square, context) != std::make_pair(target.myEffect, target.opponentEffect))
    return false;
  return r.word.isEmpty() || r.word.isOwnerOf(mover) == target.sameOwner;
}

std::string PatternLongGroup::name(int lineIndex) { return "PatLong" + std::to_string(lineIndex); }

PatternLongGroup::PatternLongGroup(int line) : TopGroup(name(line)), lineIndex(line) {
  for (Ptype kind : lineKinds) {
    Direction d;
    if (!lineDirection(kind, line, d)) continue;
    for (int my = 0; my <= 2; ++my)
      for (int opponent = 0; opponent <= 2; ++opponent)
        forEachEffectTarget(my, opponent, [&](PatternEffectTarget t) { push_back(new PatternLong(d, kind, t)); });
    // Comes after 9 effect classes of 58 targets, at offset 522, which makes each kind's block 523
    // long.
    push_back(new PatternLong(d, kind, PatternEffectTarget{0, 0, PTYPE_EDGE, true, true}));
  }
}

int PatternLongGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  const Ptype self = move.ptype();
  Direction d;
  if (!lineDirection(self, lineIndex, d)) return -1;
  const int base = 523 * lineKindNumber(self);
  const Player mover = move.player();
  const ScanResult r = scanThroughOrigin(state, move, directionOffset(mover, d));
  if (r.word.isEdge()) return base + 522;
  const int f = CountEffect2::cachedIndex(state, r.square, context) * 58;
  const bool promotable = r.square.canPromote(mover) || (!move.isDrop() && move.to().canPromote(mover));
  // For BISHOP, kind 2, with effect class 2 and a promotable empty square, this is 1046 + 116 + 56
  // = 1218. cachedIndex() has to number the classes as the constructor's loops do, my first: my 1
  // and opponent 2 is class 5.
  return base + f + effectTargetSlot(r.word, promotable, mover);
}

PatternLong2::PatternLong2(Direction d, Ptype s, PatternTarget t)
    : Feature(name(d, s) + t.name()), direction(d), self(s), target(t) {}

std::string PatternLong2::name(Direction d, Ptype s) { return directionName(d) + "-" + csaName(s) + "--"; }

bool PatternLong2::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  if (move.ptype() != self) return false;
  const Player mover = move.player();
  const Piece w = firstPiecePastOrigin(state, move, directionOffset(mover, direction));
  if (w.ptype() != target.target) return false;
  // The edge is let through first because it has no owner to compare.
  return w.isEdge() || w.isOwnerOf(mover) == target.sameOwner;
}

std::string PatternLongGroup2::name(int lineIndex) { return "PatLong2" + std::to_string(lineIndex); }

PatternLongGroup2::PatternLongGroup2(int line) : TopGroup(name(line)), lineIndex(line) {
  for (Ptype kind : lineKinds) {
    Direction d;
    if (!lineDirection(kind, line, d)) continue;
    for (int t = PPAWN; t <= ROOK; ++t) {
      push_back(new PatternLong2(d, kind, PatternTarget{static_cast<Ptype>(t), true}));
      push_back(new PatternLong2(d, kind, PatternTarget{static_cast<Ptype>(t), false}));
    }
    push_back(new PatternLong2(d, kind, PatternTarget{PTYPE_EDGE, true}));
  }
}

int PatternLongGroup2::matchingFeature(const NumEffectState& state, Move move, const RatingContext&) const {
  const Ptype self = move.ptype();
  Direction d;
  if (!lineDirection(self, lineIndex, d)) return -1;
  // A kind has 28 piece slots and the edge at 28, with no effect classes. PROOK, kind 1, facing an
  // opponent piece of type 4 gets 29 + 2 * 2 + 1 = 34.
  const int base = 29 * lineKindNumber(self);
  const Player mover = move.player();
  const Piece w = firstPiecePastOrigin(state, move, directionOffset(mover, d));
  if (w.isEdge()) return base + 28;
  return base + 2 * (w.ptype() - 2) + (w.owner() == mover ? 0 : 1);
}

// ------------------------------------------------------------------ blocked lines
namespace {
// What lies behind the destination on the line of the lowest-numbered
// opponent piece of the line type attacking it; false for none.
bool blockedLine(const NumEffectState& state, Move move, Ptype lineType, ScanResult& out) {
  const Player opponent = alt(state.turn());
  const int begin = ptypeTable.begin(lineType), end = ptypeTable.end(lineType);
  // Sets one bit for each piece number from begin up to but not including end; numbers 36 and 37
  // give 3 << 36. The 64-bit constant is needed because piece numbers go beyond 31.
  const uint64_t range = ((uint64_t(1) << (end - begin)) - 1) << begin;
  const PieceMask candidates(state.effectsOf(opponent, move.to()).value() & range);
  if (candidates.none()) return false;
  const Piece c = state.pieceOf(candidates.lowestNumber());
  // Promoted lances stay in the number range but no longer attack along a line, whereas promoted
  // rooks and bishops still do.
  if (lineType == LANCE && c.ptype() != LANCE) return false;
  // The step points from the attacker to the destination, so the scan continues away from the
  // attacker into the squares the move shields.
  out = lineScan(state, move.to(), shortStepOf(c.square(), move.to()));
  // With the edge directly behind the destination nothing is shielded and no feature applies.
  // Callers therefore see only a piece or an empty square, and these groups need no edge slot.
  return !out.word.isEdge();
}
// A piece of the other side arriving on the square could promote there.
bool inHomeCamp(const NumEffectState& state, const ScanResult& r) {
  // An empty square is counted as the side to move's, so the question there is whether the
  // opponent could promote on it. For an opponent piece it is whether the side to move could.
  const Player owner = r.word.isEmpty() ? state.turn() : r.word.owner();
  return r.square.canPromote(alt(owner));
}
}  // namespace

PatternBlock::PatternBlock(Ptype s, Ptype line, PatternEffectTarget t)
    : Feature(std::string(csaName(s)) + t.name()), self(s), lineType(line), target(t) {}

bool PatternBlock::matches(const NumEffectState& state, Move move, const RatingContext& context) const {
  if (move.ptype() != self) return false;
  ScanResult r;
  if (!blockedLine(state, move, lineType, r) || r.word.ptype() != target.target) return false;
  if (CountEffect2::count(state, r.square, context) != std::make_pair(target.myEffect, target.opponentEffect))
    return false;
  if (r.word.isPiece() && r.word.isOwnerOf(move.player()) != target.sameOwner) return false;
  // promotable holds the answer of inHomeCamp() here, not the mover's own chance to promote as in
  // PatternLong.
  return inHomeCamp(state, r) == target.promotable;
}

PatternBlockGroup::PatternBlockGroup(Ptype line) : TopGroup(std::string("PatternBlock") + csaName(line)), lineType(line) {
  for (int s = PPAWN; s <= ROOK; ++s)
    for (int my = 0; my <= 2; ++my)
      for (int opponent = 0; opponent <= 2; ++opponent)
        forEachEffectTarget(my, opponent,
                            [&](PatternEffectTarget t) { push_back(new PatternBlock(static_cast<Ptype>(s), line, t)); });
}

int PatternBlockGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  ScanResult r;
  if (!blockedLine(state, move, lineType, r)) return -1;
  // Each moving type takes 9 * 58 = 522 places. Type 3, class 2 and an empty square outside the
  // home camp give 522 + 116 + 57 = 695.
  const int v = (move.ptype() - 2) * 522 + CountEffect2::cachedIndex(state, r.square, context) * 58;
  return v + effectTargetSlot(r.word, inHomeCamp(state, r), move.player());
}

}  // namespace kiv::rating
