/*
 * Holds the numbers of one position in a proof-number search for checkmate and works them out from
 * its moves. The two summarize methods walk the moves, fold solved children into solvedBest and
 * pick the best open child. Loops hold for one path, so they are kept apart as twins and looked up
 * by the child's path during that walk. Once a position is solved, the pieces functions give the
 * hand the result rests on, and the propagate methods pass the result to records of the same board
 * whose hand covers it.
 */
#include "checkmate/check_hash_record.h"

#include <algorithm>

#include "checkmate/dominance_table.h"
#include "checkmate/proof_pieces.h"
#include "core/tables.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

namespace {
constexpr uint32_t INF = ProofDisproofPair::INFINITE_NUMBER;

// Sums stop at the infinite number (a wrapped sum could read as solved).
uint32_t combine(uint32_t total, uint32_t x, bool byMax) { return byMax ? std::max(total, x) : saturatingAdd(total, x); }

// Adds twice the cost to n but keeps an unsolved number from turning into 0, which would read as
// solved: n = 5 with cost -3 gives -1 and so returns 1. A number already at or above INF is not
// pulled down by a positive cost.
uint32_t withCost(uint32_t n, int8_t cost) {
  const int64_t v = int64_t(n) + 2 * int64_t(cost);
  if (v <= 0) return n == 0 ? 0 : 1;
  return v >= INF ? std::max<uint32_t>(n, INF) : static_cast<uint32_t>(v);
}
}  // namespace

// The new chunk becomes the current one, and whatever was left in the previous chunk is no longer
// handed out.
void CheckMovePool::newChunk(size_t n) {
  Chunk* c = new Chunk{chunks, std::unique_ptr<CheckMove[]>(new CheckMove[n]), n};
  chunks = c;
  current = c;
  used = 0;
  capacity_ += n;
}

void CheckMovePool::clear() {
  while (chunks) {
    Chunk* next = chunks->next;
    delete chunks;
    chunks = next;
  }
  current = nullptr;
  // A full count with no chunk makes the next take open one before it touches current. Pointers
  // handed out earlier dangle after this.
  used = CHUNK_SIZE;
  capacity_ = 0;
}

// A request is not split over chunks: with 120 used, 10 entries do not fit in 128, so a new chunk
// opens and 8 entries stay idle. A request for 200 gets a chunk of 200, after which used is 200
// and the next take opens another. n must be positive, since a request for 0 opens no chunk and
// current may be null.
CheckMove* CheckMovePool::take(size_t n) {
  if (used + n > CHUNK_SIZE) newChunk(std::max(n, CHUNK_SIZE));
  CheckMove* r = current->entries.get() + used;
  used += n;
  return r;
}

size_t CheckMovePool::chunkCount() const {
  size_t n = 0;
  for (const Chunk* c = chunks; c; c = c->next) ++n;
  return n;
}

// The old window is dropped without giving its entries back to the pool, which frees them only as
// a whole.
void CheckMoveList::assign(size_t n, CheckMovePool& pool) {
  if (n == 0) {
    first = last = nullptr;
    return;
  }
  first = pool.take(n);
  last = first + n;
}

// On a list that already has entries this overwrites the first one and leaves the size as it was.
void CheckMoveList::setSingle(const CheckMove& entry, CheckMovePool& pool) {
  if (empty()) assign(1, pool);
  *first = entry;
}

CheckMove* CheckMoveList::find(Move m) const {
  for (CheckMove* e = first; e != last; ++e)
    if (e->move == m) return e;
  return nullptr;
}

// New twins go to the head of the list, so the newest one for a path value is found first. The
// index must agree with that: later pushes overwrite the entry, while the first build, at the 17th
// twin, walks from newest to oldest and try_emplace keeps the first seen. The tally grows by the
// change in index size because a repeated path value adds no entry.
void CheckHashRecord::pushTwin(const search::MovePathHash& path, CheckHashRecord* record, Move move,
                               CheckHashRecord* loopTo) {
  twins = new PathTwin{path, record, move, loopTo, twins};
  ++twinCount;
  if (twinTally) ++twinTally->twins;
  if (twinIndex) {
    const size_t before = twinIndex->size();
    (*twinIndex)[path.value] = twins;
    if (twinTally) twinTally->indexEntries += twinIndex->size() - before;
  } else if (twinCount > INDEXED_TWINS) {
    twinIndex = std::make_unique<std::unordered_map<uint64_t, const PathTwin*>>();
    for (const PathTwin* t = twins; t; t = t->next) twinIndex->try_emplace(t->path.value, t);
    if (twinTally) twinTally->indexEntries += twinIndex->size();
  }
}

void CheckHashRecord::addTwin(const search::MovePathHash& path, const CheckMove& entry, CheckHashRecord* loopTo) {
  pdp = ProofDisproofPair(1, 1);
  pushTwin(path, entry.record, entry.move, loopTo);
}

// The tally is lowered first, while twinCount and the index still tell how much to take off. The
// destructor comes through here too, so the tally must outlive the record.
void CheckHashRecord::clearTwins() {
  if (twinTally) {
    twinTally->twins -= twinCount;
    if (twinIndex) twinTally->indexEntries -= twinIndex->size();
  }
  twinIndex.reset();
  while (twins) {
    PathTwin* next = twins->next;
    delete twins;
    twins = next;
  }
  twinCount = 0;
}

const PathTwin* CheckHashRecord::findTwin(const search::MovePathHash& path) const {
  if (twinIndex) {
    const auto it = twinIndex->find(path.value);
    return it == twinIndex->end() ? nullptr : it->second;
  }
  for (const PathTwin* t = twins; t; t = t->next)
    if (t->path.value == path.value) return t;
  return nullptr;
}

bool CheckHashRecord::hasLoopAt(const search::MovePathHash& path, const TwinTableHolder& table) const {
  return static_cast<bool>(findLoopAt(*this, path, table));
}

// A proof that needs certain pieces also holds for an attacker whose hand has at least those: one
// that needs a pawn serves a hand with two. pieces, bestMove and pdp must be set before the call.
// The adopted bestMove points into this record's move list, not into that of n.
template <Player Attacker>
void CheckHashRecord::propagateProof() {
  if (!boardList) return;
  for (CheckHashRecord& n : *boardList) {
    if (&n == this || n.blackHand == blackHand || n.isProven()) continue;
    const PieceStand h = Attacker == BLACK ? n.blackHand : n.whiteHand;
    if (!pieceStandCovers(h, pieces)) continue;
    n.proof_pieces_type = 1;
    n.pieces = pieces;
    n.final_by_dominance = this;
    n.bestMove = bestMove;
    n.pdp = pdp;
  }
}

// The same with the defender's hand, as a defender with more in hand can still escape. Here the
// receiving record also loses its twins, its result no longer depending on the path.
template <Player Attacker>
void CheckHashRecord::propagateDisproof() {
  if (!boardList) return;
  for (CheckHashRecord& n : *boardList) {
    if (&n == this || n.blackHand == blackHand || n.isDisproven()) continue;
    const PieceStand h = Attacker == BLACK ? n.whiteHand : n.blackHand;
    if (!pieceStandCovers(h, pieces)) continue;
    n.proof_pieces_type = 2;
    n.pieces = pieces;
    n.final_by_dominance = this;
    n.bestMove = bestMove;
    n.pdp = pdp;
    n.clearTwins();
  }
}

void CheckHashRecord::propagateProof(Player attacker) {
  if (attacker == BLACK) propagateProof<BLACK>();
  else propagateProof<WHITE>();
}
void CheckHashRecord::propagateDisproof(Player attacker) {
  if (attacker == BLACK) propagateDisproof<BLACK>();
  else propagateDisproof<WHITE>();
}

// The template bodies are in this file, so callers elsewhere link against these instances.
template void CheckHashRecord::propagateProof<BLACK>();
template void CheckHashRecord::propagateProof<WHITE>();
template void CheckHashRecord::propagateDisproof<BLACK>();
template void CheckHashRecord::propagateDisproof<WHITE>();

// Carries the defender's disproof pieces back over the escape. A dropped piece was still in hand
// before the move, so it is added, up to what the defender holds. A captured piece came into the
// hand through the move, unpromoted, so one is taken off again.
PieceStand disproofPiecesBeforeEscape(PieceStand d, Move m, PieceStand defenderHand) {
  if (m.isDrop()) {
    const Ptype t = m.ptype();
    if (d.count(t) < defenderHand.count(t)) d.add(t);
    return d;
  }
  const Ptype c = m.capturePtype();
  if (c != PTYPE_EMPTY && c != PTYPE_EDGE) {
    const Ptype b = unpromote(c);
    if (b != KING && d.count(b) > 0) d.sub(b);
  }
  return d;
}

// bestMove and its record must be set, and the child's pieces must already be worked out. The
// numbers in pdp are left alone.
void CheckHashRecord::setDisproofPiecesFromBest(Player defender) {
  pieces = disproofPiecesBeforeEscape(bestMove->record->pieces, bestMove->move, hand(defender));
  proof_pieces_type = 2;
}

// One pass over the attacker's moves under the current skipMask. A proven child ends it at once
// with best set and 0 returned, the sums then being partial. Solved moves get their flags replaced
// by SOLVED, so later passes skip them and their outcome lives on in solvedBest.
unsigned CheckHashRecord::summarizeAttackOnce(const search::MovePathHash& path, const TwinTableHolder& table,
                                              uint32_t& minProof, uint32_t& secondProof, uint32_t& disproofSum,
                                              uint32_t& bestDisproof, ProofDisproofPair& result, CheckMove*& best) {
  minProof = secondProof = bestDisproof = INF;
  disproofSum = 0;
  result = solvedBest;
  best = nullptr;
  uint64_t sum = 0;
  unsigned count = 0;
  // Mate by a dropped pawn is illegal in shogi, so such a child counts as a failed move although
  // it is proven.
  auto pawnMate = [](const CheckMove& e) {
    return e.record->pdp == ProofDisproofPair::NoEscape() && isPawnDropMove(e.move);
  };
  for (CheckMove& e : moves) {
    CheckHashRecord* c = e.record;
    uint32_t proof, disproof;
    // Entries set aside as UPWARD are still looked at for a proof, which is worth taking whatever
    // the distance.
    if ((skipMask & CheckMove::UPWARD) && (e.flags & CheckMove::UPWARD)) {
      if (!c || !c->isProven()) continue;
      if (pawnMate(e)) {
        mergeAttack(solvedBest, ProofDisproofPair::PawnCheckmate());
        e.flags = CheckMove::SOLVED;
        continue;
      }
      best = &e;
      return 0;
    }
    if (e.flags & skipMask) continue;
    if (!c) {
      proof = withCost(e.proofEstimate, e.proofCost);
      disproof = withCost(e.disproofEstimate, e.disproofCost);
      sum += e.proofEstimate;
      ++count;
    } else {
      search::MovePathHash childPath;
      childPath.pushMove(path, e.move);
      // A loop belongs to this path, so it goes into result and not into the lasting solvedBest. A
      // pawn mate behind the loop is recorded there, because summarizeAttack reads it to admit
      // more moves.
      if (const LoopHit hit = findLoopAt(*c, childPath, table)) {
        if (!(solvedBest == ProofDisproofPair::PawnCheckmate()) && hit.record &&
            hit.record->solvedBest == ProofDisproofPair::PawnCheckmate())
          mergeAttack(solvedBest, ProofDisproofPair::PawnCheckmate());
        mergeAttack(result, ProofDisproofPair::LoopDetection());
        continue;
      }
      if (c->visited) {
        if (c->pdp == ProofDisproofPair::PawnCheckmate()) mergeAttack(solvedBest, ProofDisproofPair::PawnCheckmate());
        mergeAttack(result, ProofDisproofPair::LoopDetection());
        continue;
      }
      if (!(skipMask & CheckMove::UPWARD)) distance = std::min(distance, c->distance);
      if (c->isProven()) {
        if (pawnMate(e)) {
          mergeAttack(solvedBest, ProofDisproofPair::PawnCheckmate());
          e.flags = CheckMove::SOLVED;
          continue;
        }
        best = &e;
        return 0;
      }
      if (c->isDisproven()) {
        mergeAttack(solvedBest, c->pdp);
        e.flags = CheckMove::SOLVED;
        continue;
      }
      // A child no farther than this record is set aside: at distance 5, children at 3 or 5 are
      // flagged and one at 6 is counted.
      if ((skipMask & CheckMove::UPWARD) && c->distance <= distance) {
        e.flags |= CheckMove::UPWARD;
        continue;
      }
      proof = withCost(c->proof(), e.proofCost);
      disproof = withCost(c->disproof(), e.disproofCost);
    }
    // Tracks the two smallest proof numbers, ties for the first going to the smaller disproof
    // number. Proofs 5, 3, 4 end with minProof 3 and secondProof 4.
    if (proof <= secondProof) {
      if (proof < minProof || (proof == minProof && disproof < bestDisproof)) {
        secondProof = minProof;
        minProof = proof;
        bestDisproof = disproof;
        best = &e;
      } else {
        secondProof = proof;
      }
    }
    disproofSum = combine(disproofSum, disproof, maxForSums);
  }
  mergeAttack(result, solvedBest);
  return count ? static_cast<unsigned>(sum / count) : 1;
}

// Repeats the pass with fewer moves held back while no candidate turns up. Each retry clears one
// skipMask bit, so there are at most three passes, and the cleared bits stay cleared in the
// record. When best stays null, the outcome is in result.
unsigned CheckHashRecord::summarizeAttack(const search::MovePathHash& path, const TwinTableHolder& table,
                                          uint32_t& minProof, uint32_t& secondProof, uint32_t& disproofSum,
                                          uint32_t& bestDisproof, ProofDisproofPair& result, CheckMove*& best) {
  while (true) {
    const unsigned v =
        summarizeAttackOnce(path, table, minProof, secondProof, disproofSum, bestDisproof, result, best);
    if (best) return v;
    if (solvedBest == ProofDisproofPair::PawnCheckmate() && (skipMask & CheckMove::NO_PROMOTE)) {
      skipMask &= ~CheckMove::NO_PROMOTE;
    } else if (skipMask & CheckMove::UPWARD) {
      skipMask &= ~CheckMove::UPWARD;
      maxForSums = true;
    } else {
      return v;
    }
  }
}

// Mirrors the attack side in a single pass: one disproven, visited or looping child settles the
// node for the defender, with best set and 0 returned. Proven children are folded into solvedBest.
unsigned CheckHashRecord::summarizeDefense(const search::MovePathHash& path, const TwinTableHolder& table,
                                           uint32_t& minDisproof, uint32_t& secondDisproof, uint32_t& proofSum,
                                           uint32_t& bestProof, ProofDisproofPair& result, CheckMove*& best) {
  minDisproof = secondDisproof = bestProof = INF;
  proofSum = 0;
  result = solvedBest;
  best = nullptr;
  uint32_t kingTotal = 0;
  const CheckHashRecord* firstReply = nullptr;
  uint64_t sum = 0;
  unsigned count = 0;
  for (CheckMove& e : moves) {
    CheckHashRecord* c = e.record;
    uint32_t proof, disproof;
    // Dereferences c, so the callers below test it for null first.
    auto loops = [&] {
      search::MovePathHash childPath;
      childPath.pushMove(path, e.move);
      return static_cast<bool>(findLoopAt(*c, childPath, table));
    };
    if ((skipMask & CheckMove::UPWARD) && (e.flags & CheckMove::UPWARD)) {
      if (c && (c->isDisproven() || c->visited || loops())) {
        best = &e;
        return 0;
      }
      continue;
    }
    if (e.flags & skipMask) continue;
    if (!c) {
      proof = withCost(e.proofEstimate, e.proofCost);
      disproof = withCost(e.disproofEstimate, e.disproofCost);
      sum += e.disproofEstimate;
      ++count;
    } else {
      if (!(skipMask & CheckMove::UPWARD)) distance = std::min(distance, c->distance);
      if (c->isDisproven() || c->visited || loops()) {
        best = &e;
        return 0;
      }
      if (c->isProven()) {
        mergeDefense(solvedBest, c->pdp);
        e.flags = CheckMove::SOLVED;
        continue;
      }
      if ((skipMask & CheckMove::UPWARD) && c->distance <= distance) {
        e.flags |= CheckMove::UPWARD;
        continue;
      }
      proof = withCost(c->proof(), e.proofCost);
      disproof = withCost(c->disproof(), e.disproofCost);
    }
    if (disproof < minDisproof || (disproof == minDisproof && proof < bestProof)) {
      secondDisproof = minDisproof;
      minDisproof = disproof;
      bestProof = proof;
      best = &e;
    } else {
      secondDisproof = std::min(secondDisproof, disproof);
    }
    // King moves without capture are totalled apart. Once a later one has the same best reply
    // record as the first, they count by maximum: proofs 3 and 4 then give 4, not 7.
    if (separateKingEscapes && c && e.move.ptype() == KING && !e.move.isCapture()) {
      if (!kingEscapesConverge && c->bestMove && c->bestMove->record) {
        if (!firstReply) firstReply = c->bestMove->record;
        else if (firstReply == c->bestMove->record) kingEscapesConverge = true;
      }
      kingTotal = combine(kingTotal, proof, kingEscapesConverge || maxForSums);
    } else {
      proofSum = combine(proofSum, proof, maxForSums);
    }
  }
  proofSum = saturatingAdd(proofSum, kingTotal);
  mergeDefense(result, solvedBest);
  return count ? static_cast<unsigned>(sum / count) : 1;
}

// Every escape has to be answered, so the hand must cover the needs of each child. With two or
// more checkers no drop can block, and the children's needs are returned as they are; otherwise
// types the defender lacks may be added.
PieceStand proofPiecesAtDefense(const CheckMoveList& moves, const state::NumEffectState& state,
                                PieceStand attackerHand) {
  PieceStand pieces;
  for (const CheckMove& e : moves)
    if (e.record) pieces = pieceStandMax(pieces, e.record->pieces);
  const Player defender = state.turn();
  const Player attacker = alt(defender);
  const Position king = state.kingSquare(defender);
  const PieceMask checkers = state.effectsOf(attacker, king);
  if (checkers.countBit() >= 2) return pieces;
  if (checkers.countBit() == 1) {
    const Piece checker = state.pieceOf(checkers.lowestNumber());
    if ((ptypeTable.getEffect(checker.ptypeO(), checker.square(), king) & 1) != 0) return pieces;
  }
  return addTypesDefenderLacks(pieces, state, attacker, attackerHand);
}

// If the attacker holds a pawn while the defender has a pawn and two golds, only the golds are
// kept. Holding them denies the attacker a type of drop that this position did not allow.
PieceStand disproofPiecesWithoutChecks(const state::NumEffectState& state, Player attacker,
                                       PieceStand defenderHand) {
  PieceStand r;
  for (Ptype t : PieceStandOrder)
    if (!state.hasPieceOnStand(attacker, t)) r.add(t, defenderHand.count(t));
  return r;
}

PieceStand disproofPiecesAtAttack(const CheckMoveList& moves, const state::NumEffectState& state,
                                  PieceStand defenderHand) {
  PieceStand pieces;
  for (const CheckMove& e : moves)
    if (e.record && e.record->isDisproven()) pieces = pieceStandMax(pieces, e.record->pieces);
  const Player attacker = state.turn();
  for (Ptype t : PieceStandOrder) {
    if (state.hasPieceOnStand(attacker, t)) continue;
    // Taking off the whole count before adding sets it to the defender's full holding, replacing
    // the maximum from the children.
    pieces.sub(t, pieces.count(t));
    pieces.add(t, defenderHand.count(t));
  }
  return pieces;
}

}  // namespace kiv::checkmate
