/*
 * Searches for a forced mate depth first with proof and disproof numbers. The public calls load a
 * position into the members and repeat the root node until it is settled or a limit is hit. Below
 * the root, attack and defense call each other through withMove, each going into its most
 * promising child until the numbers pass the thresholds it was given. Results live in table
 * records shared by all paths, while loops, which hold for one path only, are kept as twins. Known
 * results are also replayed on similar moves to save full searches.
 */
#include "checkmate/checkmate_searcher.h"

#include <algorithm>
#include <iostream>

#include "checkmate/checkmate_recorder.h"
#include "checkmate/oracle_prover.h"
#include "checkmate/proof_pieces.h"

namespace kiv::checkmate {

using PDP = ProofDisproofPair;

namespace {
// The entry points take a pair with either number above this bound as an answer and do not search
// it further.
constexpr uint32_t RESULT_CODES = 0x3ffffffu;

bool isResult(const PDP& p) { return p.proof() > RESULT_CODES || p.disproof() > RESULT_CODES; }

// Lets a child run until it is worse than the second-best sibling by the average, within the
// node's own limit, less the move's extra cost. Limit 100, second 10, average 3 and cost 2 give 13
// - 2 = 11; with limit 5 the result is 5 - 2 = 3. The sum is made in 64 bits so that it cannot
// wrap, and the result is at least 1.
uint32_t childThreshold(uint32_t limit, uint32_t second, unsigned average, int8_t cost) {
  uint32_t t = limit;
  if (limit >= second) {
    const uint64_t s = uint64_t(second) + average;
    if (s <= 0xffffffffu) t = std::min<uint32_t>(limit, static_cast<uint32_t>(s));
  }
  const int64_t v = int64_t(t) - cost;
  return v < 1 ? 1 : static_cast<uint32_t>(v);
}
}  // namespace

CheckmateSearcher::CheckmateSearcher(Player a, DominanceTable& t, int totalNodeLimit)
    : table_(&t), totalNodeLimit_(totalNodeLimit), attacker(a) {
  setUp.table = &t;
}

CheckmateSearcher::~CheckmateSearcher() {
  // The last search's nodes must be added first, or the total tested and printed below would lack
  // them.
  flushNodeCount();
  if (verbose_ && totalNodeCount_ != 0)
    statisticsLine("~CheckmateSearcher", attacker, static_cast<int>(table_->size()), static_cast<int>(totalNodeCount_),
                   totalNodeLimit_);
}

// Finds the record of the current key or makes one below the table's root record. For a path depth
// of 4 the root gets distance 3 and the new record 4. A record that already exists is returned
// with its parent and distance unchanged.
CheckHashRecord* CheckmateSearcher::rootOfSearch() {
  CheckHashRecord* r = table_->find(key);
  if (!r) {
    CheckHashRecord* root = table_->rootRecord();
    root->distance = static_cast<int16_t>(path.depth - 1);
    r = table_->findOrCreate(key, PieceStand(WHITE, *state), path);
    if (!r->parent) {
      r->parent = root;
      r->distance = static_cast<int16_t>(root->distance + 1);
    }
  }
  return r;
}

// The templates read the position from the members, so state, setUp.state, key and path must all
// be set together and describe the same position.
ProofDisproofPair CheckmateSearcher::findCheckmateMove(state::NumEffectState& s, const hash::HashKey& k,
                                                       const search::MovePathHash& p, unsigned limit,
                                                       Move& bestMove) {
  state = &s;
  setUp.state = &s;
  key = k;
  path = p;
  nodeLimit = limit;
  return attacker == BLACK ? findCheckmateMove<BLACK>(bestMove) : findCheckmateMove<WHITE>(bestMove);
}

ProofDisproofPair CheckmateSearcher::hasNoEscape(state::NumEffectState& s, const hash::HashKey& k,
                                                 const search::MovePathHash& p, unsigned limit, Move lastMove) {
  state = &s;
  setUp.state = &s;
  key = k;
  path = p;
  nodeLimit = limit;
  return attacker == BLACK ? hasNoEscape<BLACK>(lastMove) : hasNoEscape<WHITE>(lastMove);
}

template <Player P>
ProofDisproofPair CheckmateSearcher::findCheckmateMove(Move& bestMove) {
  // Kept aside because nodeLimit is overwritten below with the smaller of this limit and what the
  // total budget has left.
  const unsigned limit = nodeLimit;
  outOfMemory_ = false;
  outOfBudget_ = false;
  CheckHashRecord* record = rootOfSearch();
  if (record->isFinal()) {
    if (record->bestMove) bestMove = record->bestMove->move;
    return record->pdp;
  }
  if (record->hasLoopAt(path, *table_)) return PDP::LoopDetection();
  // Both tests protect the unsigned subtraction below: a negative limit would turn into a huge
  // one, and a count above the limit would wrap. PDP(1, 1) says that nothing is known yet.
  if (totalNodeLimit_ < 0 || totalNodeCount_ > static_cast<unsigned>(totalNodeLimit_)) {
    outOfBudget_ = true;
    return PDP(1, 1);
  }
  // With a total limit of 1000, 900 nodes spent and a limit of 500, this search gets 100.
  nodeLimit = std::min(static_cast<unsigned>(totalNodeLimit_) - totalNodeCount_, limit);
  if (isResult(record->pdp)) return record->pdp;
  if (record->visited) return PDP::LoopDetection();
  // One call of attack may come back without a result, so the root is repeated. The variable stall
  // counts rounds in a row that added no record to the table, and ends the loop once it passes 99.
  for (int stall = 0;;) {
    const size_t size = table_->size();
    attack<P>(ROOT_LIMIT, ROOT_LIMIT, record->parent, record);
    // A node marks itself visited and its caller clears the mark. Left set, it would make the next
    // search of this record look like a loop.
    record->visited = false;
    if (record->hasLoopAt(path, *table_)) {
      flushNodeCount();
      return PDP::LoopDetection();
    }
    if (record->isFinal() || budgetSpent(record->proof()) || isResult(record->pdp) || stall > 99 ||
        outOfMemory())
      break;
    stall = table_->size() == size ? stall + 1 : 0;
  }
  if (record->bestMove) bestMove = record->bestMove->move;
  flushNodeCount();
  return record->pdp;
}

template <Player P>
ProofDisproofPair CheckmateSearcher::hasNoEscape(Move lastMove) {
  const unsigned limit = nodeLimit;
  outOfMemory_ = false;
  outOfBudget_ = false;
  // Mating with a pawn drop is not allowed, so a NoEscape reached by one is answered as
  // PawnCheckmate. The record keeps NoEscape, since other moves may lead to the same position.
  auto answer = [&](PDP r) { return r == PDP::NoEscape() && isPawnDropMove(lastMove) ? PDP::PawnCheckmate() : r; };
  // A new record will hang below the root record, and nodeStart reads the last move from the
  // parent's best move. It must therefore be put there before rootOfSearch creates the record.
  if (!table_->find(key)) {
    CheckHashRecord* root = table_->rootRecord();
    root->moves.setSingle(CheckMove(lastMove), table_->movePool());
    root->bestMove = root->moves.begin();
  }
  CheckHashRecord* record = rootOfSearch();
  if (record->isFinal()) return answer(record->pdp);
  if (record->hasLoopAt(path, *table_)) return PDP::LoopDetection();
  if (totalNodeLimit_ < 0 || totalNodeCount_ > static_cast<unsigned>(totalNodeLimit_)) {
    outOfBudget_ = true;
    return PDP(1, 1);
  }
  nodeLimit = std::min(static_cast<unsigned>(totalNodeLimit_) - totalNodeCount_, limit);
  if (isResult(record->pdp)) return answer(record->pdp);
  if (record->visited) return PDP::LoopDetection();
  for (int stall = 0;;) {
    const size_t size = table_->size();
    defense<P>(ROOT_LIMIT, ROOT_LIMIT, record->parent, record);
    record->visited = false;
    if (record->hasLoopAt(path, *table_)) {
      flushNodeCount();
      return PDP::LoopDetection();
    }
    if (record->isFinal() || budgetSpent(record->proof()) || isResult(record->pdp) || stall > 99 ||
        outOfMemory())
      break;
    stall = table_->size() == size ? stall + 1 : 0;
  }
  flushNodeCount();
  return answer(record->pdp);
}

// Runs f with m played and with key and path switched to the child's, then puts both back. Code
// inside f must use the members as the child's position; code after it sees the parent's again.
template <Player Mover, class F>
void CheckmateSearcher::withMove(Move m, const hash::HashKey& childKey, const search::MovePathHash& childPath, F f) {
  const hash::HashKey savedKey = key;
  const search::MovePathHash savedPath = path;
  key = childKey;
  path = childPath;
  auto call = [&](Position) { f(); };
  state->callWithMove<Mover>(m, call);
  key = savedKey;
  path = savedPath;
}

// Makes the child record on the first visit and reuses it later. Key and path are worked out each
// time because the caller needs them for withMove. Callers that must know whether the child is new
// have to look at e.record before this call.
CheckHashRecord* CheckmateSearcher::childOf(CheckMove& e, CheckHashRecord* record, hash::HashKey& childKey,
                                            search::MovePathHash& childPath) {
  childKey = key.afterMove(e.move);
  childPath.pushMove(path, e.move);
  if (!e.record) createChildRecord(e.move, e, *table_, childKey, childPath, record);
  return e.record;
}

// Common entry of both node types. False means the node needs no search now, because it is solved,
// dominated or answered by a replay, and the caller must return at once. True leaves the record
// marked as visited.
template <Player P, bool Attack>
bool CheckmateSearcher::nodeStart(CheckHashRecord* parent, CheckHashRecord* record) {
  ++nodeCount;
  if (!parent) parent = table_->rootRecord();
  // The record now hangs below the parent it was reached from, but its distance only ever goes
  // down, so a longer route does not hide a shorter one.
  if (parent != record->parent) {
    record->parent = parent;
    record->distance = std::min<int16_t>(record->distance, static_cast<int16_t>(parent->distance + 1));
  }
  const PieceStand black = key.blackStand();
  if (record->boardList)
    for (CheckHashRecord& x : *record->boardList) {
      if (&x == record || !x.visited || x.blackHand == black) continue;
      // Looks for a position still open on this path with the same board where the attacker held
      // at least as much. Coming back with less gains nothing, so it counts as a loop. Black's
      // hand is compared for both sides, so the order turns round for White.
      const bool dominates = P == BLACK ? pieceStandCovers(x.blackHand, black) : pieceStandCovers(black, x.blackHand);
      if (dominates) {
        record->addTwin(path, CheckMove(), &x);
        return false;
      }
    }
  if (record->moves.empty()) {
    const bool solved = Attack ? setUp.setUpCheckMoves<P>(record) : setUp.setUpEscapeMoves<P>(record, key, path);
    if (solved) return false;
  }
  // Tries the loops found on other paths on this path before searching again. The mark counts
  // failed replays for this path and is capped at 16: with 20 twins and a mark of 5, at most 11
  // more can fail.
  if (record->twins) {
    TwinEntry& entry = table_->twinTable().findOrInsert(path);
    const unsigned cap = std::min<unsigned>(16, record->twinCount);
    for (const PathTwin* t = record->twins; t && static_cast<unsigned>(entry.mark) < cap; t = t->next) {
      OracleDisprover disprover(*table_);
      // Charged a quarter of its nodes, a replay may spend four times what
      // is left of the budget.
      disprover.setNodeLimit(static_cast<unsigned>(std::min<uint64_t>(uint64_t(nodesLeft()) * 4, ~0u)));
      bool ok;
      if constexpr (Attack) {
        ok = disprover.proveNoCheckmate<P>(*state, key, path, AttackOracle{record, t->path});
      } else {
        const Move last = record->parent && record->parent->bestMove ? record->parent->bestMove->move : MOVE_INVALID;
        DefenseOracle o{record, nullptr, t->path, MOVE_INVALID};
        CheckMove* b = record->bestMove;
        // A best escape already known as disproven settles this record for every path, so that
        // result is stored and passed on before the replay is tried.
        if (b && b->record && b->record->isDisproven()) {
          o.nextRecord = b->record;
          o.move = b->move;
          if (!record->isDisproven()) {
            record->setDisproofPiecesFromBest(alt(P));
            record->pdp = b->record->pdp;
            record->template propagateDisproof<P>();
          }
        } else if (const PathTwin* same = record->findTwin(t->path)) {
          // Without such a move, the reply noted for the same twin path leads the replay.
          o.nextRecord = same->record;
          o.move = same->move;
        }
        Move best;
        ok = disprover.proveEscape<P>(*state, key, path, o, best, last);
      }
      nodeCount += disprover.nodeCount() / 4;
      if (ok) return false;
      // A replay cut short by the budget or the memory limit is no answer:
      // the path keeps its replays for a later search.
      if (disprover.outOfBudget()) {
        noteReplay(disprover);
        break;
      }
      entry.mark = static_cast<int32_t>(static_cast<unsigned>(entry.mark) + 1);
    }
  }
  if (record->isFinal()) return false;
  record->visited = true;
  return true;
}

// Attacker's node: one proven check is enough, while a disproof needs all of them. Each round sums
// up the list afresh, takes the check with the best numbers and searches it, so a continue means
// choosing again with what has just been learnt.
template <Player P>
void CheckmateSearcher::attack(uint32_t proofLimit, uint32_t disproofLimit, CheckHashRecord* parent,
                               CheckHashRecord* record) {
  constexpr Player D = alt(P);
  if (!nodeStart<P, true>(parent, record)) return;
  while (true) {
    uint32_t minProof, secondProof, disproofSum, bestDisproof;
    PDP result;
    CheckMove* best;
    const unsigned average =
        record->summarizeAttack(path, *table_, minProof, secondProof, disproofSum, bestDisproof, result, best);
    // No check is left to try. A loop holds only for this path and is noted as a twin; any other
    // result holds for the position, so the twins are dropped and the disproof is stored with its
    // pieces.
    if (!best) {
      if (result == PDP::LoopDetection()) {
        record->addTwin(path, CheckMove(), nullptr);
        return;
      }
      record->pieces = disproofPiecesAtAttack(record->moves, *state, record->hand(D));
      record->proof_pieces_type = 2;
      record->clearTwins();
      record->pdp = result;
      record->template propagateDisproof<P>();
      return;
    }
    record->bestMove = best;
    const Move m = best->move;
    const bool fresh = !best->record;
    hash::HashKey childKey;
    search::MovePathHash childPath;
    CheckHashRecord* child = childOf(*best, record, childKey, childPath);
    bool proven = false;
    // A new entry may lead to a record that is already known from another route. The choice was
    // made without its numbers, so unless it is an unsearched record farther from the root than
    // this one, or a usable proof, the summary is made again.
    if (fresh) {
      if (child->visited || findLoopAfterMove(*best, path, *table_)) continue;
      if (child->isProven()) {
        // This is a mate by a pawn drop and does not count as a win, so the next summary has to
        // deal with it.
        if (child->pdp == PDP::NoEscape() && isPawnDropMove(m)) continue;
        proven = true;
      } else if (!(child->pdp == PDP(1, 1)) || child->distance <= record->distance) {
        continue;
      }
    } else if (child->isProven()) {
      proven = true;
    }
    if (!proven) {
      if (minProof >= proofLimit || disproofSum >= disproofLimit || disproofSum == 0 || budgetSpent(minProof) ||
          outOfMemory()) {
        record->pdp = PDP(minProof, disproofSum);
        return;
      }
      const uint32_t childProof = childThreshold(proofLimit, secondProof, average, best->proofCost);
      // The child gets what the siblings leave of the limit. With a limit of 100, a sum of 40 and
      // 10 of it from this child, the others hold 30 and the child may go up to 70.
      const uint32_t childDisproof = disproofLimit - disproofSum + bestDisproof;
      withMove<P>(m, childKey, childPath, [&] { defense<P>(childProof, childDisproof, record, child); });
      child->visited = false;
      // The search below can settle this record too, for instance through a result passed on
      // between records; its stored result must not be overwritten.
      if (record->isFinal()) return;
      if (child->isDisproven()) {
        mergeAttack(record->solvedBest, child->pdp);
        // The flags are replaced, not added to, so the entry counts as solved only. Its result
        // lives on in solvedBest, which must be merged as well.
        best->flags = CheckMove::SOLVED;
        if (m.isDrop() && (m.ptype() == BISHOP || m.ptype() == ROOK)) disproveSiblingDrops<P>(record, *best);
      } else if (child->pdp == PDP::NoEscape() && isPawnDropMove(m)) {
        mergeAttack(record->solvedBest, PDP::PawnCheckmate());
        best->flags = CheckMove::SOLVED;
        // Non-promoting checks may mate where the pawn drop may not.
        record->skipMask &= ~CheckMove::NO_PROMOTE;
      } else if (child->isProven()) {
        proven = true;
      }
      if (!proven) {
        const Ptype after = m.ptype();
        // Promotion of these types adds power, so the unpromoted move matters only where the
        // promoted one failed by the pawn-drop rule, either directly or in the position a loop
        // leads to.
        if (m.isPromotion() && (after == PPAWN || after == PBISHOP || after == PROOK)) {
          bool pawnMate = child->pdp == PDP::PawnCheckmate();
          if (!pawnMate) {
            const LoopHit l = findLoopAfterMove(*best, path, *table_);
            pawnMate = l && l.record && l.record->solvedBest == PDP::PawnCheckmate();
          }
          if (pawnMate) disproveNonPromotion<P>(record, *best);
        }
        continue;
      }
    }
    if (!record->bestMove) record->bestMove = best;
    // Pieces and move are taken from the same bestMove entry, since the proof pieces before the
    // attack depend on both.
    const CheckHashRecord* c = record->bestMove->record ? record->bestMove->record : child;
    record->pieces = proofPiecesBeforeAttack(c->pieces, record->bestMove->move, record->hand(P));
    record->proof_pieces_type = 1;
    record->pdp = PDP::Checkmate();
    record->template propagateProof<P>();
    return;
  }
}

// Defender's node, the mirror of attack: one disproven escape ends it, while a proof needs all of
// them. Here the proof numbers are summed and the lowest disproof number picks the move.
template <Player P>
void CheckmateSearcher::defense(uint32_t proofLimit, uint32_t disproofLimit, CheckHashRecord* parent,
                                CheckHashRecord* record) {
  constexpr Player D = alt(P);
  if (!nodeStart<P, false>(parent, record)) return;
  auto disproveBy = [&](CheckHashRecord* child) {
    record->setDisproofPiecesFromBest(D);
    record->proof_pieces_type = 2;
    record->clearTwins();
    record->pdp = child->pdp;
    record->template propagateDisproof<P>();
  };
  while (true) {
    if (record->hasLoopAt(path, *table_)) return;
    uint32_t minDisproof, secondDisproof, proofSum, bestProof;
    PDP result;
    CheckMove* best;
    const unsigned average =
        record->summarizeDefense(path, *table_, minDisproof, secondDisproof, proofSum, bestProof, result, best);
    if (!best) {
      // Escapes put aside come back only when the others are used up. Before they are searched,
      // each is tried with the proof of a solved move to the same square, which often mates in the
      // same way and costs far less.
      if (record->skipMask & CheckMove::BLOCK) {
        record->skipMask &= ~CheckMove::BLOCK;
        for (CheckMove& e : record->moves) {
          if (!(e.flags & CheckMove::BLOCK)) continue;
          hash::HashKey childKey;
          search::MovePathHash childPath;
          CheckHashRecord* child = childOf(e, record, childKey, childPath);
          const CheckMove* solved = nullptr;
          for (const CheckMove& o : record->moves)
            if ((o.flags & CheckMove::SOLVED) && o.move.to() == e.move.to() && o.record) {
              solved = &o;
              break;
            }
          if (!solved || child->isFinal()) continue;
          OracleProver prover(*table_);
          bool ok = false;
          withMove<D>(e.move, childKey, childPath, [&] {
            Move mv;
            ok = prover.proveCheckmate<P>(*state, childKey, childPath, solved->record, mv);
          });
          nodeCount += static_cast<unsigned>(prover.nodeCount());
          if (ok) e.flags = CheckMove::SOLVED;
        }
        continue;
      }
      // The next stage lets in the UPWARD entries and sets maxForSums for the summaries that
      // follow. Each stage clears its bit first, so it runs once and the loop moves on.
      if (record->skipMask & CheckMove::UPWARD) {
        record->skipMask &= ~CheckMove::UPWARD;
        record->maxForSums = true;
        continue;
      }
      // Nothing is left to try and no escape worked, so the node is proven with the result merged
      // in solvedBest.
      if (!record->isProven()) {
        record->pieces = proofPiecesAtDefense(record->moves, *state, record->hand(P));
        record->proof_pieces_type = 1;
        record->pdp = record->solvedBest;
        record->template propagateProof<P>();
      }
      return;
    }
    record->bestMove = best;
    const bool fresh = !best->record;
    hash::HashKey childKey;
    search::MovePathHash childPath;
    CheckHashRecord* child = childOf(*best, record, childKey, childPath);
    if (fresh && !child->visited && !findLoopAfterMove(*best, path, *table_) && child->disproof() != 0 &&
        (!(child->pdp == PDP(1, 1)) || child->distance <= record->distance))
      continue;
    if (child->isDisproven()) return disproveBy(child);
    if (child->visited) {
      // The child is still open higher up on this path, so the escape repeats a position. That
      // refutes the attack on this path only, hence a twin and no stored disproof.
      record->addTwin(path, *best, child);
      return;
    }
    if (const LoopHit l = findLoopAfterMove(*best, path, *table_)) {
      record->addTwin(path, *best, l.loopTo);
      return;
    }
    if (minDisproof >= disproofLimit || proofSum >= proofLimit || budgetSpent(proofSum) || outOfMemory()) {
      record->pdp = PDP(proofSum, minDisproof);
      return;
    }
    const uint32_t childDisproof = childThreshold(disproofLimit, secondDisproof, average, best->disproofCost);
    // As in attack, with the roles changed: bestProof of 10, a limit of 100 and a sum of 40 leave
    // the child 70.
    const uint32_t childProof = bestProof + proofLimit - proofSum;
    withMove<D>(best->move, childKey, childPath, [&] { attack<P>(childProof, childDisproof, record, child); });
    child->visited = false;
    if (record->isFinal()) return;
    if (child->isDisproven()) return disproveBy(child);
    // After a drop is mated, other moves to the same square usually fall to the same attack, so
    // they are tried with its proof first.
    if (child->isProven() && best->move.isDrop()) proveSiblingMoves<P>(record, *best);
  }
}

// Builds the guide for replaying a refutation found at p on a similar move. It takes the disproven
// best escape if there is one, then a loop of the best escape, then the twins of p itself. In the
// first case p may be marked as disproven and its result passed on as a side effect.
template <Player P>
DefenseOracle CheckmateSearcher::siblingDefenseOracle(CheckHashRecord* p) {
  constexpr Player D = alt(P);
  const search::MovePathHash defaultPath{D == WHITE ? 1u : 0u, 0};
  DefenseOracle o{p, nullptr, defaultPath, MOVE_INVALID};
  CheckMove* b = p->bestMove;
  if (b && b->record && b->record->isDisproven()) {
    CheckHashRecord* c = b->record;
    o.nextRecord = c;
    o.move = b->move;
    if (!p->isDisproven()) {
      p->setDisproofPiecesFromBest(D);
      p->proof_pieces_type = 2;
      p->pdp = c->pdp;
      p->template propagateDisproof<P>();
    }
    return o;
  }
  if (b && b->record && b->record->twins) {
    const search::MovePathHash& tp = b->record->twins->path;
    const search::MovePathHashTable& t = search::movePathHashTable();
    const int depth = tp.depth - 1;
    const int d = depth & (search::MovePathHashTable::DEPTH_SIZE - 1);
    const Move m = b->move;
    const Ptype before = m.isPromotion() ? unpromote(m.ptype()) : m.ptype();
    o.nextRecord = b->record;
    o.move = m;
    // Takes the last move back out of the twin's path by subtracting what the move had added,
    // which gives the path at p. A promoting piece left its old square unpromoted, so that square
    // uses the type before promotion. The table index uses the lowered depth, cut to the table's
    // size.
    o.path = {tp.value - t.value(d, m.to(), m.ptype()) - t.value(d, m.from(), before) - 1, depth};
    return o;
  }
  for (const PathTwin* tw = p->twins; tw; tw = tw->next) {
    // A later twin replaces the guide only while its move is still a special one, and the walk
    // ends at the first twin with a record.
    if (o.move.isSpecial()) {
      o.path = tw->path;
      o.nextRecord = tw->record;
      o.move = tw->move;
    }
    if (tw->record) break;
  }
  return o;
}

// Once a bishop or rook drop is refuted, the same reply often refutes drops of that piece on other
// squares. Each is replayed with the refutation as guide, and solved.record must exist. The entry
// is closed only if the child itself became disproven, since a replay can also succeed through a
// loop on this path alone.
template <Player P>
void CheckmateSearcher::disproveSiblingDrops(CheckHashRecord* record, CheckMove& solved) {
  for (CheckMove& e : record->moves) {
    if (&e == &solved || (e.flags & record->skipMask) || !e.move.isDrop() || e.move.ptype() != solved.move.ptype())
      continue;
    hash::HashKey childKey;
    search::MovePathHash childPath;
    CheckHashRecord* child = childOf(e, record, childKey, childPath);
    const DefenseOracle oracle = siblingDefenseOracle<P>(solved.record);
    OracleDisprover disprover(*table_);
    disprover.setNodeLimit(nodesLeft());
    bool ok = false;
    withMove<P>(e.move, childKey, childPath, [&] {
      Move best;
      ok = disprover.proveEscape<P>(*state, childKey, childPath, oracle, best, e.move);
    });
    nodeCount += disprover.nodeCount();
    // Records why the replay failed, so that one cut short by a limit is not taken for a plain
    // failure.
    if (!ok) noteReplay(disprover);
    if (ok && child->isDisproven()) {
      mergeAttack(record->solvedBest, child->pdp);
      e.flags = CheckMove::SOLVED;
    }
  }
}

template <Player P>
void CheckmateSearcher::disproveNonPromotion(CheckHashRecord* record, CheckMove& promoting) {
  CheckMove* e = record->moves.find(promoting.move.unpromote());
  // An unpromoted move with a record has been looked at before and is left to the normal search.
  if (!e || e->record) return;
  // Admitted for good: the promoting move is refuted only by the pawn-drop rule.
  e->flags &= ~CheckMove::NO_PROMOTE;
  hash::HashKey childKey;
  search::MovePathHash childPath;
  CheckHashRecord* child = childOf(*e, record, childKey, childPath);
  const DefenseOracle oracle = siblingDefenseOracle<P>(promoting.record);
  OracleDisprover disprover(*table_);
  disprover.setNodeLimit(nodesLeft());
  bool ok = false;
  withMove<P>(e->move, childKey, childPath, [&] {
    Move best;
    ok = disprover.proveEscape<P>(*state, childKey, childPath, oracle, best, e->move);
  });
  nodeCount += disprover.nodeCount();
  if (!ok) noteReplay(disprover);
  // If the replay fails, the move simply stays in the list, now without its flag, and the main
  // loop searches it.
  if (ok && child->isDisproven()) {
    mergeAttack(record->solvedBest, child->pdp);
    e->flags = CheckMove::SOLVED;
  }
}

// Replays the mate found against solved on the other escapes to its square. Entries still put
// aside are left alone, and a final child is skipped because its result is already known. A
// success is merged into solvedBest, from which the node's own proof is later taken.
template <Player P>
void CheckmateSearcher::proveSiblingMoves(CheckHashRecord* record, CheckMove& solved) {
  constexpr Player D = alt(P);
  for (CheckMove& e : record->moves) {
    if (&e == &solved || (e.flags & record->skipMask) || e.move.to() != solved.move.to()) continue;
    hash::HashKey childKey;
    search::MovePathHash childPath;
    CheckHashRecord* child = childOf(e, record, childKey, childPath);
    if (child->isFinal()) continue;
    OracleProver prover(*table_);
    bool ok = false;
    withMove<D>(e.move, childKey, childPath, [&] {
      Move mv;
      ok = prover.proveCheckmate<P>(*state, childKey, childPath, solved.record, mv);
    });
    // The prover's nodes are charged in full whether or not the replay worked.
    nodeCount += static_cast<unsigned>(prover.nodeCount());
    if (ok) {
      mergeDefense(record->solvedBest, child->pdp);
      e.flags = CheckMove::SOLVED;
    }
  }
}

// Only these three need explicit instances; attack, defense and the other helpers are instantiated
// through them.
#define KIV_CHECKMATE_SEARCHER_INSTANTIATE(P)                                                  \
  template ProofDisproofPair CheckmateSearcher::findCheckmateMove<P>(Move&);                   \
  template ProofDisproofPair CheckmateSearcher::hasNoEscape<P>(Move);                          \
  template DefenseOracle CheckmateSearcher::siblingDefenseOracle<P>(CheckHashRecord*);
KIV_CHECKMATE_SEARCHER_INSTANTIATE(BLACK)
KIV_CHECKMATE_SEARCHER_INSTANTIATE(WHITE)

}  // namespace kiv::checkmate
