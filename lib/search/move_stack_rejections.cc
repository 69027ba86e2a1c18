/*
 * Decides whether a candidate move leads to a position that is no better for the mover than one
 * already met on the current line. shouldReject folds the candidate and then the earlier moves,
 * newest first, into a PositionDifference, in which moves that undo each other cancel out. After
 * each pair of moves isDominated compares what is left on the board and in hand with a few small
 * shapes. A longer difference, or one that overflowed its lists, does not lead to a rejection.
 */
#include "search/move_stack_rejections.h"

#include <cstring>
#include <ostream>

#include "core/tables.h"

namespace kiv::search {

// ---------------------------------------------------------------- printing
std::ostream& operator<<(std::ostream& os, const OnboardElement& e) {
  return os << "[" << e.position() << "," << e.ptypeo() << "]";
}

std::ostream& operator<<(std::ostream& os, const StandDifference& s) {
  os << "[";
  // Bytes print as signed numbers, so the level value 0x80 appears as -128.
  for (int i = 0; i < 8; ++i) os << static_cast<int>(static_cast<int8_t>(s.byte(i))) << ",";
  return os << "]";
}

namespace {
template <class List>
void printList(std::ostream& os, const char* name, const List& list) {
  os << "[ " << name << "(";
  for (const OnboardElement& e : list) os << e << ",\n";
  os << "),";
}
}  // namespace

std::ostream& operator<<(std::ostream& os, const PositionDifference& d) {
  printList(os, "MyOnboardPlus", d.myOnboardPlus);
  printList(os, "MyOnboardMinus", d.myOnboardMinus);
  printList(os, "OpOnboardPlus", d.opOnboardPlus);
  printList(os, "OpOnboardMinus", d.opOnboardMinus);
  os << "Stand(" << d.stand << ") ]\n";
  return os << std::endl;
}

// ---------------------------------------------------------------- hand tests
namespace {
// One mask tests four hand bytes at once. It is the same in every byte, so the byte order of the
// machine does not matter to the copy in words.
constexpr uint32_t TOP_BITS = 0x80808080u;
void words(const StandDifference& s, uint32_t w[2]) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(s.byte(i));
  std::memcpy(w, b, 8);
}
}  // namespace

bool StandDifference::weak() const {
  uint32_t w[2];
  words(*this, w);
  // Each of the eight bytes must be 0x80 or more. A single 0x7f, one piece to the mover's
  // advantage, fails the test.
  return (w[0] & TOP_BITS) == TOP_BITS && (w[1] & TOP_BITS) == TOP_BITS;
}

bool StandDifference::strict() const {
  uint32_t w[2];
  words(*this, w);
  // All bytes at exactly 0x80 mean level hands, which pass weak but not strict; one byte of 0x81
  // among them passes both.
  return weak() && (w[0] != TOP_BITS || w[1] != TOP_BITS);
}

// ---------------------------------------------------------------- folding
namespace {
// e leaves the list of the opposite kind, or joins this one.
template <class Cancel, class Add>
bool cancelOrAdd(Cancel& cancelFrom, Add& addTo, const OnboardElement& e) {
  // The add runs only when there was nothing to cancel, so false means that the element found no
  // room.
  return cancelFrom.remove(e) || addTo.add(e);
}
}  // namespace

// Moves arrive newest first. A piece going from A to B gives plus B and minus A; an earlier move
// from B to A then cancels both. In stand, a piece counts +1 when the opponent captures it or this
// side drops it, and -1 the other way round, so higher bytes are worse for this side.
void PositionDifference::addMove(Move m, bool mine) {
  auto& moverPlus = mine ? myOnboardPlus : opOnboardPlus;
  auto& moverMinus = mine ? myOnboardMinus : opOnboardMinus;
  auto& otherPlus = mine ? opOnboardPlus : myOnboardPlus;
  auto& otherMinus = mine ? opOnboardMinus : myOnboardMinus;
  const Player mover = m.player();
  const Position to = m.to();
  bool ok = true;
  if (m.isCapture()) {
    ok &= cancelOrAdd(otherPlus, otherMinus, OnboardElement(to, newPtypeO(alt(mover), m.capturePtype())));
    stand.add(unpromote(m.capturePtype()), mine ? -1 : 1);
  }
  ok &= cancelOrAdd(moverMinus, moverPlus, OnboardElement(to, m.ptypeO()));
  if (m.isDrop())
    stand.add(m.ptype(), mine ? 1 : -1);
  else
    ok &= cancelOrAdd(moverPlus, moverMinus, OnboardElement(m.from(), m.oldPtypeO()));
  // Once set, the flag stays: an element that was lost cannot be recovered by later moves.
  overflow |= !ok;
}

// ---------------------------------------------------------------- one-move tests
namespace {

bool inZone(Player z, Position sq) { return sq.canPromote(z); }

// The line from `from` to `to` of effect e; free(sq) decides each square
// strictly between.
template <class Free>
bool reaches(int e, Position from, Position to, Free free) {
  if (e == 0) return false;
  // An odd effect value needs no empty squares in between. An even one is twice the step along the
  // line, so -4 walks by -2.
  if (e & 1) return true;
  const Offset step(e / 2);
  for (Position sq = from + step; sq != to; sq += step)
    if (!free(sq)) return false;
  return true;
}

// A piece of Z on f as pf arrives on g as pg in one move.
template <class Free>
bool oneMove(Player z, OnboardElement f, OnboardElement g, Free free) {
  const int pf = f.ptypeO, pg = g.ptypeO;
  if (pf != pg) {
    // The only change of type allowed is a promotion: the codes must differ just by the bit 8 that
    // a basic piece has and its promoted form lacks. The start or the destination must then lie in
    // the zone. The path is tested with the type before the move.
    if (pf != (pg | 8) || !isPromoted(static_cast<PtypeO>(pg))) return false;
    if (!inZone(z, f.position()) && !inZone(z, g.position())) return false;
  }
  return reaches(ptypeTable.getEffect(f.ptypeo(), f.position(), g.position()), f.position(), g.position(), free);
}

}  // namespace

// Asks whether mover could go to the result square and take the occupant there, with the same type
// before and after. Squares between are looked up in state, the position before the candidate.
template <Player Z>
bool PositionDifference::canCaptureInOneMove(const state::NumEffectState& state, OnboardElement mover,
                                             OnboardElement result, OnboardElement occupant) {
  if (occupant.square != result.square || mover.ptypeO != result.ptypeO) return false;
  if (isPromoted(result.ptypeo()) && !inZone(Z, mover.position()) && !inZone(Z, result.position())) return false;
  return reaches(ptypeTable.getEffect(mover.ptypeo(), mover.position(), result.position()), mover.position(),
                 result.position(), [&](Position sq) { return state.pieceAt(sq) == PIECE_EMPTY; });
}

template <Player P>
bool PositionDifference::isDominated(const state::NumEffectState& state, bool repetitionAcceptable, bool notRoot,
                                     Move candidate) const {
  constexpr Player O = alt(P);
  const unsigned mp = myOnboardPlus.size(), op = opOnboardPlus.size();
  const unsigned mm = myOnboardMinus.size(), om = opOnboardMinus.size();
  const auto handTest = [](const StandDifference& s, bool strictTest) { return strictTest ? s.strict() : s.weak(); };
  const auto withByte = [&](OnboardElement e) {
    StandDifference t = stand;
    t.add(unpromote(getPtype(e.ptypeo())), 1);
    return t;
  };
  // The boards are equal, so the hands decide. Level hands are enough only at the last step of the
  // walk; before that the mover must have lost something.
  if (mp == 0 && op == 0 && mm == 0 && om == 0) return handTest(stand, notRoot);
  // The opponent is to move after the candidate and could bring its one displaced piece back,
  // which restores the earlier board with P to move. If a repetition suits the mover, level hands
  // are no reason to reject, and the strict test applies.
  if (mp == 0 && op == 1 && mm == 0 && om == 1) {
    // The opponent's path as it is after the candidate.
    const auto free = [&](Position sq) {
      if (sq == candidate.to()) return false;
      return state.pieceAt(sq) == PIECE_EMPTY || sq == candidate.from();
    };
    return oneMove(O, opOnboardPlus[0], opOnboardMinus[0], free) && handTest(stand, repetitionAcceptable);
  }
  // One extra piece of P's: a single drop in the earlier position could have placed it, so the
  // moves in between gained nothing.
  if (mp == 1 && op == 0 && mm == 0 && om == 0) return stand.weak();
  // As in the opponent's return above, but the way back captures P's new piece. The piece would go
  // to the opponent's hand, which withByte counts as +1 before the test.
  if (mp == 1 && op == 1 && mm == 0 && om == 1)
    return canCaptureInOneMove<O>(state, opOnboardPlus[0], opOnboardMinus[0], myOnboardPlus[0]) &&
           handTest(withByte(myOnboardPlus[0]), repetitionAcceptable);
  // P could have made this board change in one move from the earlier position, so the longer way
  // there is refused unless it won something in hand.
  if (mp == 1 && op == 0 && mm == 1 && om == 0) {
    const auto free = [&](Position sq) { return state.pieceAt(sq) == PIECE_EMPTY; };
    return oneMove(P, myOnboardMinus[0], myOnboardPlus[0], free) && stand.weak();
  }
  // The same for a direct capture. The capture put -1 into stand, and withByte offsets it, so only
  // gains beyond that piece can save the move.
  if (mp == 1 && op == 0 && mm == 1 && om == 1)
    return canCaptureInOneMove<P>(state, myOnboardMinus[0], myOnboardPlus[0], opOnboardMinus[0]) &&
           withByte(opOnboardMinus[0]).weak();
  return false;
}

// ---------------------------------------------------------------- the replay
template <Player P>
bool MoveStackRejections::shouldReject(const state::NumEffectState& state, const MoveStack& moveStack, int depth,
                                       const Move& move, int alpha, int checkRun) {
  PositionDifference diff;
  diff.addMyMove(move);
  // Two earlier moves are needed for the first comparison. The loop reads back as far as
  // lastMove(depth) at most, so the stack must hold that many.
  if (depth <= 1) return false;
  // BLACK aims for high values and WHITE for low ones, so the test asks whether a score of 0 would
  // already improve on alpha for the mover.
  const bool drawAcceptable = P == BLACK ? alpha < 0 : alpha > 0;
  bool changed = false;
  for (int i = 1; i < depth; i += 2) {
    const Move opponent = moveStack.lastMove(static_cast<size_t>(i));
    if (!opponent.to().isPieceStand()) {
      diff.addOpponentMove(opponent);
      changed = true;
    }
    // Here both positions have the opponent to move, so an empty difference is a plain repetition;
    // it is not judged by domination and ends the walk.
    if (diff.allEmpty()) return false;
    const Move mine = moveStack.lastMove(static_cast<size_t>(i + 1));
    if (!mine.to().isPieceStand()) {
      diff.addMyMove(mine);
      changed = true;
    }
    // With elements lost, the lists could look like one of the small shapes by accident.
    if (diff.overflowed()) return false;
    // Each round covers two moves, so checkRun 2 makes a repetition acceptable for i = 1 and i =
    // 3.
    const bool repetitionAcceptable = drawAcceptable || i < 2 * checkRun;
    // False only in the round that reaches the oldest move: with depth 4 that is i = 3, while an
    // odd depth has no such round.
    const bool notRoot = i != depth - 1;
    // Passes add nothing to the difference, so no comparison is made until a real move has been
    // folded in.
    if (changed && diff.isDominated<P>(state, repetitionAcceptable, notRoot, move)) return true;
  }
  return false;
}

// The member templates are defined in this source file, so both players are instantiated here for
// callers elsewhere.
template bool PositionDifference::canCaptureInOneMove<BLACK>(const state::NumEffectState&, OnboardElement,
                                                             OnboardElement, OnboardElement);
template bool PositionDifference::canCaptureInOneMove<WHITE>(const state::NumEffectState&, OnboardElement,
                                                             OnboardElement, OnboardElement);
template bool PositionDifference::isDominated<BLACK>(const state::NumEffectState&, bool, bool, Move) const;
template bool PositionDifference::isDominated<WHITE>(const state::NumEffectState&, bool, bool, Move) const;
template bool MoveStackRejections::shouldReject<BLACK>(const state::NumEffectState&, const MoveStack&, int,
                                                       const Move&, int, int);
template bool MoveStackRejections::shouldReject<WHITE>(const state::NumEffectState&, const MoveStack&, int,
                                                       const Move&, int, int);

}  // namespace kiv::search
