/*
 * Merges new search results into a position's record and prints it. Main-search bounds give way to
 * results of an equal or greater limit, while setAbsoluteValue overwrites both at once; a new
 * bound that crosses the opposite one is settled in favour of the larger limit. Quiescence bounds
 * go by depth in the same way but are not reconciled with each other, and storeMoves refills their
 * move list behind its first move. The main record, its quiescence record and each side's
 * threatmate state have separate locks.
 */
#include "search/simple_hash_record.h"

#include <ostream>

#include "record/csa_notation.h"

namespace kiv::search {

using Guard = misc::SpinLock::Guard;

// ------------------------------------------------------------ threatmate
std::ostream& operator<<(std::ostream& os, const ThreatmateState& s) {
  switch (s.status()) {
    case ThreatmateState::THREATMATE: return os << "THREATMATE " << record::csa::toText(s.threatMove());
    case ThreatmateState::MAYBE_THREATMATE: return os << "maybe threatmate";
    case ThreatmateState::CHECK_AFTER_THREATMATE: return os << "check after threatmate";
    case ThreatmateState::MAY_HAVE_CHECKMATE: return os << "may have checkmate";
    default: return os << "unkown";
  }
}

void DualThreatmateState::setThreatmate(Player p, Move threat) {
  ThreatmateState& s = (*this)[p];
  // This lock belongs to p's state alone, so the other side's state and the record around it stay
  // free.
  Guard g(s.lock);
  s.move = threat;
  s.kind = ThreatmateState::THREATMATE;
}

std::ostream& operator<<(std::ostream& os, const DualThreatmateState& s) {
  return os << "+ " << s[BLACK] << " - " << s[WHITE];
}

// ------------------------------------------------------------ move list
int QuiescenceMoveList::indexOf(Move m) const {
  for (unsigned i = 0; i < size(); ++i)
    if (entries[i].load() == m) return static_cast<int>(i);
  return -1;
}

void QuiescenceMoveList::push_back(Move m) {
  const unsigned n = size();
  if (n >= capacity()) return;
  entries[n] = m;
  count = static_cast<uint8_t>(n + 1);
}

// An absent move first gets the last place, a new one while there is room. With [a, b], moving c
// gives [c, a, b]; with [a, b, c, d], moving e gives [e, a, b, c], and moving c gives [c, a, b,
// d].
void QuiescenceMoveList::moveToFront(Move m) {
  int i = indexOf(m);
  if (i < 0) {
    const unsigned n = size() < capacity() ? size() + 1 : capacity();
    count = static_cast<uint8_t>(n);
    i = static_cast<int>(n) - 1;
  }
  for (; i > 0; --i) entries[i] = entries[i - 1].load();
  entries[0] = m;
}

// ------------------------------------------------------------ quiescence record
namespace {
// The read and the write of granted are separate steps, so the callers hold the record's lock.
// With 100 granted, a request for 300 returns 200; a later one for 200 returns 0 and changes
// nothing.
int grantMore(misc::Relaxed<int>& granted, int n) {
  const int old = granted;
  if (old >= n) return 0;
  granted = n;
  return n - old;
}
}  // namespace

int QuiescenceRecord::updateThreatmateRead(int n) {
  Guard g(lock);
  return grantMore(threatmateRead, n);
}

int QuiescenceRecord::updateCheckmateRead(int n) {
  Guard g(lock);
  return grantMore(checkmateRead, n);
}

void QuiescenceRecord::setStaticValue(StaticValueType type, int value, int depth, const ThreatPair& t1,
                                      const ThreatPair& t2) {
  Guard g(lock);
  staticValue = value;
  threat1 = t1;
  threat2 = t2;
  staticValueType = type;
  staticValueDepth = static_cast<int8_t>(depth);
}

void QuiescenceRecord::setUpperBound(int depth, int value) {
  Guard g(lock);
  // An equal depth passes, so the latest of two results at one depth stays. Depths must fit an
  // int8_t, and the initial -128 lets the first result in.
  if (upperDepth > depth) return;
  upperBound = value;
  upperDepth = static_cast<int8_t>(depth);
}

void QuiescenceRecord::setLowerBound(int depth, int value, Move best) {
  Guard g(lock);
  if (lowerDepth > depth) return;
  // A best move without a board destination leaves the move list alone, yet the bound is still
  // stored.
  if (!best.to().isPieceStand()) moves.moveToFront(best);
  lowerBound = value;
  lowerDepth = static_cast<int8_t>(depth);
}

void QuiescenceRecord::loadMoves(MoveVector& out) const {
  Guard g(lock);
  out.clear();
  for (unsigned i = 1; i < moves.size(); ++i) out.push_back(moves[i]);
}

void QuiescenceRecord::storeMoves(const MoveVector& given) {
  Guard g(lock);
  // The copy is needed because the list is rebuilt in place. Old moves fill the room that the
  // given ones leave: old [a, b, c] and given [d, b] make [a, d, b, c].
  const QuiescenceMoveList old = moves;
  moves.clear();
  if (!old.empty()) moves.push_back(old[0]);
  for (Move m : given) {
    if (moves.size() >= QuiescenceMoveList::capacity()) break;
    if (!moves.isMember(m)) moves.push_back(m);
  }
  for (unsigned i = 1; i < old.size() && moves.size() < QuiescenceMoveList::capacity(); ++i)
    if (!moves.isMember(old[i])) moves.push_back(old[i]);
}

template <Player P>
const effect::SendOffSquareVector& QuiescenceRecord::sendOffs(const state::NumEffectState& state) {
  Guard g(lock);
  // One flag and one vector serve both values of P, so the first call fixes the squares for later
  // calls, whatever their arguments. The returned reference outlives the lock, so the vector must
  // not change once the flag is set.
  if (!sendOffsReady) {
    effect::sendOffSquares<P>(state, state.kingSquare(alt(P)), sendOffSquares);
    sendOffsReady = true;
  }
  return sendOffSquares;
}
template const effect::SendOffSquareVector& QuiescenceRecord::sendOffs<BLACK>(const state::NumEffectState&);
template const effect::SendOffSquareVector& QuiescenceRecord::sendOffs<WHITE>(const state::NumEffectState&);

const char* QuiescenceRecord::staticValueTypeMark(StaticValueType type) {
  switch (type) {
    case UNKNOWN: return "?";
    case UPPER_BOUND: return ">";
    case EXACT: return "=";
    default: return "!";
  }
}

void QuiescenceRecord::dump(std::ostream& os) const {
  using record::csa::toText;
  os << "QuiescenceRecord " << static_cast<const void*>(this) << "\n";
  os << lowerBound << " (" << static_cast<int>(lowerDepth) << ")" << upperBound << " ("
     << static_cast<int>(upperDepth) << ")";
  const auto type = static_cast<StaticValueType>(staticValueType.load());
  if (type != UNKNOWN) {
    const ThreatPair t1 = threat1, t2 = threat2;
    os << " s " << staticValue << staticValueTypeMark(type) << " t1 " << t1.value << " " << toText(t1.move)
       << " t2 " << t2.value << " " << toText(t2.move);
  }
  os << "\n";
  os << "checkmate read " << checkmateRead << "\t" << "threatmate read " << threatmateRead << "\n";
  os << "best move " << toText(bestMove()) << "\n";
  os << "threatmate " << threatmate << "\n";
  os << "oracle a " << oracleA[0] << " t " << oracleT[0] << "\n";
  os << "sendoffs " << sendOffSquares.size();
  for (uint8_t sq : sendOffSquares) os << " " << toText(Position::makeDirect(sq));
  os << "\n";
  MoveVector rest;
  loadMoves(rest);
  os << "moves " << rest.size();
  for (Move m : rest) os << " " << toText(m);
  os << "\n";
}

// ------------------------------------------------------------ search record
MoveLogProb SimpleHashRecord::bestMove() const {
  Guard g(lock);
  return best;
}

void SimpleHashRecord::addNodeCount(uint64_t n) {
  Guard g(lock);
  nodeCount = nodeCount + n;
}

void SimpleHashRecord::setAbsoluteValue(Move m, int value, int limit) {
  // A logProb of 0 counts as no move in setLowerBound and setUpperBound, so a later move with a
  // positive one can take its place.
  setAbsoluteValue(m.to().isPieceStand() ? MoveLogProb(MOVE_INVALID, 0) : MoveLogProb(m, 100), value, limit);
}

void SimpleHashRecord::setAbsoluteValue(const MoveLogProb& m, int value, int limit) {
  Guard g(lock);
  lowerLimit = static_cast<int16_t>(limit);
  upperLimit = static_cast<int16_t>(limit);
  lowerBound = value;
  upperBound = value;
  best = m;
}

void SimpleHashRecord::setLowerBound(Player p, int limit, const MoveLogProb& m, int value) {
  Guard g(lock);
  const int oldLimit = lowerLimit;
  if (limit < oldLimit) return;
  // This must run before lowerBound is overwritten, since at an equal limit the new move wins only
  // if its value beats the old one for p.
  if (m.logProb > 0) {
    const MoveLogProb b = best;
    if (b.logProb <= 0 || oldLimit < limit || (limit == oldLimit && betterThan(p, value, lowerBound)))
      best = m;
  }
  lowerBound = value;
  lowerLimit = static_cast<int16_t>(limit);
  // The bounds cross when the lower one is better for p than the upper one. For BLACK, a new lower
  // bound of 300 at limit 800 against an upper bound of 200 at limit 1000 becomes 200; were the
  // upper limit 600, the upper bound would become 300. On equal limits the new value wins.
  if (upperLimit >= 0 && betterThan(p, value, upperBound)) {
    if (limit < upperLimit)
      lowerBound = upperBound.load();
    else
      upperBound = value;
  }
}

void SimpleHashRecord::setUpperBound(Player p, int limit, const MoveLogProb& m, int value) {
  Guard g(lock);
  if (limit < upperLimit) return;
  // A move that comes with an upper bound fills an empty place but does not displace a stored best
  // move.
  if (m.logProb > 0 && best.load().logProb <= 0) best = m;
  upperBound = value;
  upperLimit = static_cast<int16_t>(limit);
  // As in setLowerBound, only the value of the losing bound moves; its limit stays.
  if (lowerLimit >= 0 && betterThan(p, lowerBound, value)) {
    if (limit < lowerLimit)
      upperBound = lowerBound.load();
    else
      lowerBound = value;
  }
}

void SimpleHashRecord::dump(std::ostream& os) const {
  const MoveLogProb b = best;
  os << "SimpleHashRecord " << static_cast<const void*>(this) << " node_count " << nodeCount << "\n";
  os << "best move " << record::csa::toText(b.move) << " " << b.logProb << "\t";
  os << "limit: l " << lowerLimit << " u " << upperLimit << "\n";
  os << "in_check " << (inCheck ? 1 : 0) << "\n";
  os << "tried oracle " << qrecord.oracleA[0] << " " << qrecord.oracleA[1] << " " << qrecord.oracleA[2] << "\n";
  if (lowerLimit < 0)
    os << "*";
  else
    os << lowerBound;
  os << " < ";
  if (upperLimit < 0)
    os << "*";
  else
    os << upperBound;
  os << "\n";
  qrecord.dump(os);
}

}  // namespace kiv::search
