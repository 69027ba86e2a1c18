/*
 * Sets up the root of a search, feeds the killer tables and answers questions about the line that
 * led to the current node. setStateCore, reached from the constructor and from setState, empties
 * the moves and positions, so setHistory has to come after it. The counting methods read moveStack
 * and recordStack backwards from the current node. The killer block is null after a failed
 * allocation, and the killer methods then do nothing.
 */
#include "search/search_state2.h"

#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>

#include "core/tables.h"
#include "effect_tables/reach_table.h"
#include "record/csa_notation.h"

namespace kiv::search {

// ---------------------------------------------------------------- RecordStack, PvVector
void RecordStack::dump(std::ostream& os) const {
  os << "RecordStack\n";
  for (unsigned i = 0; i < count; ++i) os << static_cast<const void*>(records[i]) << "\n";
}

void RecordStack::dump() const { dump(std::cerr); }

// pv is emptied before child is read, so the two must be different objects. A child of 64 moves
// loses its last one to make room for first.
void PvVector::set(PvVector& pv, Move first, const PvVector& child) {
  pv.clear();
  pv.push_back(first);
  for (Move m : child) {
    if (pv.full()) break;
    pv.push_back(m);
  }
}

// ---------------------------------------------------------------- SearchState2Core
namespace {
std::shared_ptr<SearchState2Shared> makeSharedBlock() { return std::make_shared<SearchState2Shared>(); }
}  // namespace

std::shared_ptr<SearchState2Shared> (*SearchState2Core::makeShared)() = makeSharedBlock;

SearchState2Core::SearchState2Core(const state::NumEffectState& position, checkmate::DualDfpn& checkmate)
    : state(position), checkmateSearcher(&checkmate), path{position.turn() == WHITE ? 1u : 0u, 0} {
  setStateCore(state);
}

SearchState2Core::~SearchState2Core() = default;

void SearchState2Core::setState(const state::NumEffectState& position) { setStateCore(position); }

void SearchState2Core::setStateCore(const state::NumEffectState& position) {
  if (&position != &state) state = position;
  path.value = state.turn() == WHITE ? 1 : 0;
  path.depth = static_cast<int32_t>(moveStack.size()) - 2;
  // Dropping the old block before allocating lets its memory go first, unless a copy of this state
  // still holds it.
  shared.reset();
  try {
    shared = makeShared();
  } catch (const std::bad_alloc&) {
    std::cerr << "panic. allocation of SearchState2Shared failed" << std::endl;
  }
  repetitionTable.clear();
  // The root needs an entry, since currentHash() reads the last one and doUndoMove derives the
  // next key from it.
  repetitionTable.push(hash::HashKey(state), state);
  historyRoot = 0;
  moveStack.clear();
  recordStack.clear();
  rootDepth = 0;
}

// Only the lowest bit of path.value survives, the side to move that setStateCore put there. With
// rootDepth equal to the path's depth, curDepth() is 0 at the root however many moves the game
// had.
void SearchState2Core::setHistory(const MoveStack& history) {
  moveStack = history;
  path.value &= 1;
  path.depth = static_cast<int32_t>(history.size()) - 2;
  rootDepth = path.depth;
}

// The check comes before any change, so a throw leaves everything as it was. With 10 positions the
// root gets index 9.
void SearchState2Core::setHistory(const MoveStack& moves, const RepetitionTable& positions) {
  if (positions.history().empty() || positions.history().back() != hash::HashKey(state))
    throw std::invalid_argument("the game's positions do not end at the search's root");
  setHistory(moves);
  repetitionTable = positions;
  historyRoot = static_cast<int32_t>(positions.history().size()) - 1;
}

void SearchState2Core::renewShared(const ReplyMoveTable& source) {
  // The old block stays alive until the copy is made: source may be in it.
  const std::shared_ptr<SearchState2Shared> old = std::move(shared);
  try {
    shared = makeShared();
  } catch (const std::bad_alloc&) {
    std::cerr << "panic. allocation of SearchState2Shared failed" << std::endl;
    // shared was emptied by the move above, so the search goes on without killer tables, not with
    // the old ones.
    return;
  }
  ReplyMoveTable& target = shared->replies;
  if (&target == &source) return;
  for (unsigned sq = 0; sq < Position::SIZE; ++sq)
    for (int c = 0; c < PTYPEO_SIZE; ++c) {
      target.at(sq, c).first = source.at(sq, c).first.load();
      target.at(sq, c).second = source.at(sq, c).second.load();
    }
}

// The pass is built before the turn flips, so it carries the side that passes. No record or
// repetition entry is pushed.
void SearchState2Core::pushPass() {
  const Move pass = Move::PASS(state.turn());
  state.changeTurn();
  path.pushPass();
  moveStack.push(pass);
}

void SearchState2Core::popPass() {
  state.changeTurn();
  path.popPass();
  moveStack.pop();
}

void SearchState2Core::setKillerMove(Move best) {
  if ((best.intValue() & 0xFFFF) == 0 || !shared) return;
  const int ply = curDepth();
  if (ply >= 0 && ply < DepthKillerTable::SIZE) shared->killers[ply].remember(best);
  const Move prev = lastMove();
  // A move onto the square the last move went to is not kept as a reply; the ply's killers may
  // still have taken it.
  if (prev.isSpecial() || best.to() == prev.to()) return;
  shared->replies.slot(prev).remember(best);
}

void SearchState2Core::getKillerMoves(MoveVector& out) const {
  if (shared) shared->replies.getMoves(state, lastMove(), out);
}

bool SearchState2Core::isLastMoveKingRelated() const {
  const Move m = lastMove();
  const Position to = m.to();
  if (to.isPieceStand()) return false;
  const Position king = state.kingSquare(state.turn());
  if (!king.isOnBoard()) return false;
  // One ply below the root the test is wide: a king 3 and 4 squares away gives 7 and counts, 4 and
  // 4 does not.
  if (curDepth() == 1) {
    if (m.isCapture()) return true;
    const Ptype t = unpromote(m.ptype());
    if (t == BISHOP || t == ROOK) return true;
    return std::abs(to.x() - king.x()) + std::abs(to.y() - king.y()) <= 7;
  }
  const effect::ReachEntry& e = effect::reachTable().entry(m.ptypeO(), to, king);
  if (e.direct) return true;
  if (e.longOffset.zero()) return false;
  const Position first = to + e.longOffset;
  if (!first.isOnBoard()) return false;
  const Offset step = unitStepOf(to, first);
  // Only the squares strictly between to and first must be empty; what stands on first is not
  // looked at.
  for (Position sq = to + step; sq != first; sq += step)
    if (state.pieceAt(sq) != PIECE_EMPTY) return false;
  return true;
}

// Visits the nodes offset, offset + 2 and so on back from the top, and stops at the first without
// the status. With 5 records and offset 2 these are records 2 and 0, and the moves tested for
// capture are lastMove(1) and lastMove(3).
int SearchState2Core::countCaptureInCheckAfterThreatmate(Player attacker, int offset) const {
  const int n = static_cast<int>(recordStack.size());
  const auto checkAfterThreatmate = [&](int i) {
    const SimpleHashRecord* r = recordStack[static_cast<unsigned>(n - 1 - i)];
    return r && r->qrecord.threatmate[attacker].status() == ThreatmateState::CHECK_AFTER_THREATMATE;
  };
  if (offset < 2 || offset >= n || !checkAfterThreatmate(offset)) return 0;
  int count = 0;
  for (int i = offset;;) {
    if (i - 1 < static_cast<int>(moveStack.size()) && lastMove(i - 1).isCapture()) ++count;
    i += 2;
    if (i >= n || !checkAfterThreatmate(i)) break;
  }
  return count;
}

void SearchState2Core::show(std::ostream& os, Move best) const {
  os << static_cast<const state::SimpleState&>(state);
  moveStack.dump(os, 0);
  os << "best move " << record::csa::toText(best) << "\n";
  const SimpleHashRecord* top = recordStack.top();
  os << "record " << static_cast<const void*>(top) << "\n";
  if (top) top->dump(os);
  recordStack.dump(os);
  for (const hash::HashKey& k : repetitionTable.history()) os << k << "\n";
}

int SearchState2Core::show(Move best) const {
  show(std::cerr, best);
  return 0;
}

// ---------------------------------------------------------------- SearchState2
SearchState2::SearchState2(const state::NumEffectState& position, checkmate::DualDfpn& checkmate)
    : SearchState2Core(position, checkmate) {}

void SearchState2::setState(const state::NumEffectState& position) {
  SearchState2Core::setState(position);
  rootLimit = curLimit = 0;
}

void SearchState2::show(std::ostream& os, Move best) const {
  os << "cur limit " << curLimit << " root limit " << rootLimit << "\n";
  SearchState2Core::show(os, best);
}

// i is how far back the capture lies and i / 2 the pairs found so far: 0 at i = 1, 1 at i = 3. The
// node the capture was made from, record r - 1 - i, must be in check; a null record ends the
// count. A maxPlies of 3 allows one pair, 4 allows two.
int SearchState2::countSacrificeCheck(int maxPlies) const {
  const int moves = static_cast<int>(moveStack.size()) - 2;
  const int r = static_cast<int>(recordStack.size());
  if (moves <= 1 || maxPlies <= 1 || r < 2) return 0;
  const auto inCheckAt = [&](int index) {
    const SimpleHashRecord* rec = index >= 0 ? recordStack[static_cast<unsigned>(index)] : nullptr;
    return rec && rec->inCheck;
  };
  if (!inCheckAt(r - 2)) return 0;
  for (int i = 1;;) {
    const Move capture = lastMove(i);
    if (!capture.isCapture() || r <= i) return i / 2;
    const Move sacrifice = lastMove(i + 1);
    if (sacrifice.to() != capture.to() || sacrifice.isCapture() || unpromote(sacrifice.ptype()) == PAWN)
      return i / 2;
    i += 2;
    if (moves < i + 1 || maxPlies <= i) return i / 2;
    if (!inCheckAt(r - 1 - i)) return i / 2;
  }
}

}  // namespace kiv::search
