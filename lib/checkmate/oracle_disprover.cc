/*
 * Tries to refute a mate by replaying a refutation stored for a similar position, the oracle,
 * instead of searching afresh. attack and defense call each other through descend: attack has to
 * refute each check it does not skip and looks for a matching entry in the oracle's moves, while
 * defense tries only the one reply the oracle names. Results go into the position's own records,
 * and an oracle that does not fit leaves them open. The members state, key and path describe the
 * current node and must change together.
 */
#include "checkmate/oracle_disprover.h"

#include <algorithm>

#include "checkmate/check_move_generator.h"
#include "checkmate/proof_pieces.h"

namespace kiv::checkmate {

using PDP = ProofDisproofPair;

AttackOracle OracleDisprover::makeAttackOracle(CheckHashRecord* record, const search::MovePathHash& path) {
  // A disproof holds on any path, a loop result only on its own. If only loop results of other
  // paths exist, the first one's path is taken over so that lookups further down match it; with
  // none, the record becomes null.
  AttackOracle o{record, path};
  if (record && !record->isDisproven() && !record->findTwin(path)) {
    if (record->twins) o.path = record->twins->path;
    else o.record = nullptr;
  }
  return o;
}

template <Player P>
DefenseOracle OracleDisprover::completeDefenseOracle(CheckHashRecord* s, const search::MovePathHash& path) {
  DefenseOracle o{s, nullptr, path, MOVE_INVALID};
  if (!s) return o;
  const CheckMove* b = s->bestMove;
  // The child may have been disproven after s was last updated. That is carried up into s here, so
  // building an oracle can itself change the table.
  if (b && b->record && b->record->isDisproven()) {
    CheckHashRecord* c = b->record;
    o.nextRecord = c;
    o.move = b->move;
    if (!s->isDisproven()) {
      s->pieces = disproofPiecesBeforeEscape(c->pieces, b->move, s->hand(alt(P)));
      s->proof_pieces_type = 2;
      s->pdp = c->pdp;
      s->template propagateDisproof<P>();
    }
    return o;
  }
  if (!s->twins) return o;
  if (const PathTwin* t = s->findTwin(path)) {
    o.nextRecord = t->record;
    o.move = t->move;
    return o;
  }
  // With no result for this path, a reply recorded on another is borrowed together with its path,
  // which deeper lookups then follow.
  for (const PathTwin* t = s->twins; t; t = t->next) {
    if (o.move.isSpecial()) {
      o.path = t->path;
      o.move = t->move;
      o.nextRecord = t->record;
    }
    if (t->record) break;
  }
  return o;
}

template <Player P>
DefenseOracle OracleDisprover::makeDefenseOracle(const AttackOracle& oracle, const CheckMove& entry) {
  search::MovePathHash p;
  p.pushMove(oracle.path, entry.move);
  return completeDefenseOracle<P>(entry.record, p);
}

template <Player P>
CheckHashRecord* OracleDisprover::enterRoot(state::NumEffectState& s, const hash::HashKey& k,
                                            const search::MovePathHash& p) {
  state = &s;
  key = k;
  path = p;
  return table->findOrCreateRoot(k, PieceStand(WHITE, s), p);
}

template <Player P>
bool OracleDisprover::proveNoCheckmate(state::NumEffectState& s, const hash::HashKey& k,
                                       const search::MovePathHash& p, const AttackOracle& oracle) {
  CheckHashRecord* r = enterRoot<P>(s, k, p);
  if (!r->isFinal() && !r->hasLoopAt(p, *table)) {
    // attack leaves visited set on its record and descend clears it only for children, so a root
    // gets the caller's value back here.
    const bool saved = r->visited;
    r->visited = false;
    attack<P>(r, oracle);
    r->visited = saved;
  }
  return r->isDisproven() || r->hasLoopAt(p, *table);
}

template <Player P>
bool OracleDisprover::proveEscape(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p,
                                  const DefenseOracle& oracle, Move& best, Move lastMove) {
  CheckHashRecord* r = enterRoot<P>(s, k, p);
  if (!r->isFinal() && !r->hasLoopAt(p, *table)) {
    const bool saved = r->visited;
    r->visited = false;
    defense<P>(r, oracle);
    r->visited = saved;
  }
  if (r->isDisproven() || r->hasLoopAt(p, *table)) {
    if (r->bestMove) best = r->bestMove->move;
    return true;
  }
  // Mate by a pawn drop is illegal in shogi, so a position without escapes still counts as refuted
  // after one; best is then left as it was.
  return r->pdp == PDP::NoEscape() && isPawnDropMove(lastMove);
}

bool OracleDisprover::proveNoCheckmate(state::NumEffectState& s, const search::MovePathHash& p,
                                       CheckHashRecord* oracle, const search::MovePathHash& oraclePath) {
  const AttackOracle o = makeAttackOracle(oracle, oraclePath);
  // False means that nothing was shown, not that a mate exists.
  if (!o.record) return false;
  const hash::HashKey k(s);
  return s.turn() == BLACK ? proveNoCheckmate<BLACK>(s, k, p, o) : proveNoCheckmate<WHITE>(s, k, p, o);
}

bool OracleDisprover::proveEscape(state::NumEffectState& s, const search::MovePathHash& p, CheckHashRecord* oracle,
                                  const search::MovePathHash& oraclePath, Move& best, Move lastMove) {
  const hash::HashKey k(s);
  if (s.turn() == BLACK)
    return proveEscape<WHITE>(s, k, p, completeDefenseOracle<WHITE>(oracle, oraclePath), best, lastMove);
  return proveEscape<BLACK>(s, k, p, completeDefenseOracle<BLACK>(oracle, oraclePath), best, lastMove);
}

template <Player P>
CheckHashRecord* OracleDisprover::boardLoop(const CheckHashRecord* record) const {
  if (!record->boardList) return nullptr;
  const PieceStand black = key.blackStand();
  for (CheckHashRecord& x : *record->boardList) {
    // The same board with the attacker holding less than before is a loop: a BLACK attacker with
    // two golds in hand earlier and one now has gained nothing. For WHITE the test is reversed,
    // because black's hand is then the defender's. Equal hands are left to the visited tests on
    // child records.
    if (x.blackHand == black || !x.visited) continue;
    const bool covers = P == WHITE ? pieceStandCovers(black, x.blackHand) : pieceStandCovers(x.blackHand, black);
    if (covers) return &x;
  }
  return nullptr;
}

template <Player Mover, class F>
void OracleDisprover::descend(Move m, CheckHashRecord* child, const hash::HashKey& childKey,
                              const search::MovePathHash& childPath, F f) {
  // boardLoop reads key, and loop results are filed under path, so both must describe the child
  // while f runs and the parent again afterwards.
  const hash::HashKey savedKey = key;
  const search::MovePathHash savedPath = path;
  key = childKey;
  path = childPath;
  auto call = [&](Position) { f(); };
  state->callWithMove<Mover>(m, call);
  // A flag left set would make later visits to this child look like loops.
  child->visited = false;
  key = savedKey;
  path = savedPath;
}

template <Player P>
void OracleDisprover::markNoEscape(CheckHashRecord* record) {
  // Valid only while state stands at this record's position, since the board is read from there.
  record->pieces = proofPiecesAtCheckmate(*state, P, record->hand(P));
  record->proof_pieces_type = 1;
  record->pdp = PDP::NoEscape();
  record->template propagateProof<P>();
}

template <Player P>
void OracleDisprover::defense(CheckHashRecord* r, const DefenseOracle& o) {
  if (outOfBudget()) return;
  ++nodes;
  r->visited = true;
  const state::NumEffectState& s = *state;
  // The oracle's position is mate, which refutes only a pawn drop. If there is no escape here
  // either, the callers draw that conclusion; otherwise the record stays open.
  if (o.record && o.record->pdp == PDP::NoEscape()) {
    if (r->moves.empty()) CheckMoveGenerator<P>::generateEscape(s, table->movePool(), r->moves);
    if (r->moves.empty()) markNoEscape<P>(r);
    return;
  }
  if (CheckHashRecord* x = boardLoop<P>(r)) {
    // When the oracle is this very record, the loop is noted for the path and pdp is left alone.
    if (o.record == r) table->twinTable().markOnPath(path, nullptr, MOVE_INVALID, x);
    else {
      r->pdp = PDP(1, 1);
      r->pushTwin(path, nullptr, MOVE_INVALID, x);
    }
    return;
  }
  Move e = o.move;
  if (e.isSpecial()) return;
  // The reply comes from another position, so the piece on its target may differ. The capture is
  // read from this board before the move is tested and hashed.
  if (!e.isDrop()) {
    const Piece target = s.pieceAt(e.to());
    const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
    if (captured == KING) return;
    e = Move(e.from(), e.to(), e.ptype(), captured, e.isPromotion(), e.player());
  }
  if (!s.isPossibleMove(e)) return;
  if (r->moves.empty()) CheckMoveGenerator<P>::generateEscape(s, table->movePool(), r->moves);
  CheckMove* b = r->moves.find(e);
  r->bestMove = (b && !(b->flags & CheckMove::SOLVED)) ? b : nullptr;
  const hash::HashKey childKey = key.afterMove(e);
  search::MovePathHash childPath;
  childPath.pushMove(path, e);
  auto update = [&](PDP c) {
    if (r->isFinal()) return;
    if (r->moves.empty()) return markNoEscape<P>(r);
    const uint32_t n = static_cast<uint32_t>(r->moves.size());
    // Neither number can fall. With five escapes, a child at (3, 8) lifts (1, 1) to (8, 2).
    r->pdp = PDP(std::max(r->proof(), saturatingAdd(n, c.proof())), std::max(r->disproof(), c.disproof() / 4));
  };
  auto adopt = [&](CheckHashRecord* c) {
    if (r->isDisproven()) return;
    // Needs r->bestMove to point at the disproven child's entry.
    r->setDisproofPiecesFromBest(alt(P));
    r->pdp = c->pdp;
    r->template propagateDisproof<P>();
    r->clearTwins();
  };
  auto registerLoop = [&](CheckMove& entry, CheckHashRecord* loopTo) {
    if (o.record == r) registerPathLoop(*table, path, entry, loopTo);
    else r->addTwin(path, entry, loopTo);
  };
  if (!r->bestMove) return update(PDP(1, 1));
  b = r->bestMove;
  if (!b->record) {
    createChildRecord(e, *b, *table, childKey, childPath, r);
    if (r->isFinal()) return;
  }
  CheckHashRecord* c = b->record;
  if (c->visited) return registerLoop(*b, c);
  if (const LoopHit l = findLoopAfterMove(*b, path, *table)) return registerLoop(*b, l.loopTo);
  if (c->isDisproven()) return adopt(c);
  if (!c->isProven()) {
    AttackOracle next = makeAttackOracle(o.nextRecord, [&] {
      search::MovePathHash p;
      p.pushMove(o.path, e);
      return p;
    }());
    if (next.record) {
      descend<alt(P)>(e, c, childKey, childPath, [&] { attack<P>(c, next); });
      if (r->isFinal()) return;
      if (c->isDisproven()) return adopt(c);
    }
  }
  // The descent may have registered a loop for this reply, so the lookup is repeated.
  if (const LoopHit l = findLoopAfterMove(*b, path, *table)) return registerLoop(*b, l.loopTo);
  // The reply was not shown to escape, so it must not stay as the move that proveEscape returns
  // and completeDefenseOracle follows.
  r->bestMove = nullptr;
  update(c->isFinal() ? PDP(1, 1) : c->pdp);
}

namespace {
bool usableOracleChild(const CheckHashRecord* x, const CheckHashRecord* oracle) {
  return x && (x->isDisproven() || x->twins ||
               (x->pdp == PDP::NoEscape() && oracle->solvedBest == PDP::PawnCheckmate()));
}

// An exact entry decides the matter even when it is unusable. Otherwise a silver drop borrows from
// a drop on the same square or another silver drop, whichever is listed first, and a board move
// from an entry with the same target, preferring the same unpromoted type. The match is only a
// hint, since defense tests the reply on the real board.
const CheckMove* matchOracleEntry(const CheckHashRecord* oracle, Move m) {
  const CheckHashRecord* source = oracle->final_by_dominance ? oracle->final_by_dominance : oracle;
  const CheckMoveList& list = source->moves;
  if (const CheckMove* f = list.find(m)) return usableOracleChild(f->record, oracle) ? f : nullptr;
  if (m.isDrop()) {
    for (const CheckMove& f : list)
      if (f.move.isDrop() && usableOracleChild(f.record, oracle) &&
          (f.move.to() == m.to() || f.move.ptype() == m.ptype()))
        return &f;
    return nullptr;
  }
  const CheckMove* last = nullptr;
  for (const CheckMove& f : list) {
    if (f.move.to() != m.to() || !usableOracleChild(f.record, oracle)) continue;
    if (unpromote(f.move.ptype()) == unpromote(m.ptype())) return &f;
    last = &f;
  }
  return last;
}
}  // namespace

template <Player P>
void OracleDisprover::attack(CheckHashRecord* r, const AttackOracle& o) {
  constexpr Player D = alt(P);
  if (outOfBudget()) return;
  ++nodes;
  r->visited = true;
  if (!o.record) return;
  const state::NumEffectState& s = *state;
  if (CheckHashRecord* x = boardLoop<P>(r)) {
    r->pdp = PDP(1, 1);
    r->pushTwin(path, nullptr, MOVE_INVALID, x);
    return;
  }
  if (r->moves.empty()) {
    CheckMoveGenerator<P>::generateAttack(s, table->movePool(), r->moves);
    if (r->moves.empty()) {
      r->pieces = disproofPiecesWithoutChecks(s, P, r->hand(D));
      r->proof_pieces_type = 2;
      r->pdp = PDP::NoCheckmate();
      r->template propagateDisproof<P>();
      return;
    }
    r->pdp = PDP(1, static_cast<uint32_t>(r->moves.size()));
  }
  // NO_PROMOTE and UPWARD moves are held back until the others are refuted; BLOCK and RESERVED_S
  // moves stay out throughout.
  r->skipMask = CheckMove::SOLVED | CheckMove::BLOCK | CheckMove::NO_PROMOTE | CheckMove::RESERVED_S | CheckMove::UPWARD;
  PDP acc = r->solvedBest;
  while (true) {
    int solvedOrLooping = 0;
    uint32_t sum = 0, minProof = 0xffffffau;
    for (CheckMove& entry : r->moves) {
      if (entry.flags & r->skipMask) continue;
      const Move m = entry.move;
      const hash::HashKey childKey = key.afterMove(m);
      search::MovePathHash childPath;
      childPath.pushMove(path, m);
      if (!entry.record) createChildRecord(m, entry, *table, childKey, childPath, r);
      CheckHashRecord* c = entry.record;
      if (const LoopHit l = findLoopAfterMove(entry, path, *table)) {
        // A pawn-drop mate behind the loop matters too, as it decides whether moves without
        // promotion must be tried.
        if (!(r->solvedBest == PDP::PawnCheckmate()) && l.record && l.record->solvedBest == PDP::PawnCheckmate())
          mergeAttack(r->solvedBest, PDP::PawnCheckmate());
        mergeAttack(acc, PDP::LoopDetection());
        continue;
      }
      if (c->visited) {
        if (c->pdp == PDP::PawnCheckmate()) mergeAttack(r->solvedBest, PDP::PawnCheckmate());
        mergeAttack(acc, PDP::LoopDetection());
        continue;
      }
      if (!c->isFinal()) {
        const CheckMove* f = matchOracleEntry(o.record, m);
        // One check without an answer ends the attempt, since it might mate.
        if (!f) return;
        const DefenseOracle next = makeDefenseOracle<P>(o, *f);
        // Tested again because makeDefenseOracle can propagate a disproof and settle c on the way.
        if (!c->isFinal()) descend<P>(m, c, childKey, childPath, [&] { defense<P>(c, next); });
        if (outOfBudget() && !c->isFinal()) return;
      }
      if (c->isDisproven()) {
        mergeAttack(r->solvedBest, c->pdp);
        entry.flags = CheckMove::SOLVED;
        ++solvedOrLooping;
        continue;
      }
      if (c->pdp == PDP::NoEscape() && isPawnDropMove(m)) {
        mergeAttack(r->solvedBest, PDP::PawnCheckmate());
        entry.flags = CheckMove::SOLVED;
        ++solvedOrLooping;
        continue;
      }
      // Counted as progress once: in the next round the loop test at the top catches this entry
      // first.
      if (findLoopAfterMove(entry, path, *table)) {
        mergeAttack(acc, PDP::LoopDetection());
        ++solvedOrLooping;
        continue;
      }
      r->bestMove = &entry;
      if (c->isProven()) {
        if (!r->isProven()) {
          r->pieces = proofPiecesBeforeAttack(c->pieces, m, r->hand(P));
          r->proof_pieces_type = 1;
          r->pdp = c->pdp;
          r->template propagateProof<P>();
        }
        return;
      }
      sum = saturatingAdd(sum, c->disproof());
      minProof = std::min(minProof, c->proof());
    }
    if (sum != 0) {
      // Entries settled in this round may have changed positions shared with the open ones, so
      // those get another try. Without progress, open children at (2, 3) and (5, 1) give at least
      // (2, 4).
      if (solvedOrLooping) continue;
      r->pdp = PDP(std::max(r->proof(), minProof), std::max(r->disproof(), sum));
      return;
    }
    // Declining promotion can avoid a pawn-drop mate, so once such a mate is among the refutations
    // these moves need refuting too. If the oracle skipped them it has no answers to offer, and r
    // stays open.
    if (r->solvedBest == PDP::PawnCheckmate() && (r->skipMask & CheckMove::NO_PROMOTE)) {
      if (o.record->skipMask & CheckMove::NO_PROMOTE) return;
      r->skipMask &= ~CheckMove::NO_PROMOTE;
      continue;
    }
    if (r->skipMask & CheckMove::UPWARD) {
      r->skipMask &= ~CheckMove::UPWARD;
      r->maxForSums = true;
      continue;
    }
    PDP x = acc;
    mergeAttack(x, r->solvedBest);
    // Without a loop the disproof holds on any path and replaces the twins. A LoopDetection result
    // rests on a repetition and is filed for this path only.
    if (!(x == PDP::LoopDetection())) {
      r->pieces = disproofPiecesAtAttack(r->moves, s, r->hand(D));
      r->proof_pieces_type = 2;
      r->pdp = r->solvedBest;
      r->template propagateDisproof<P>();
      r->clearTwins();
    } else if (o.record == r) {
      table->twinTable().markOnPath(path, nullptr, MOVE_INVALID, nullptr);
    } else {
      r->addTwin(path, CheckMove(), nullptr);
    }
    return;
  }
}

// The templates are defined here, so callers elsewhere link against these instantiations.
#define KIV_ORACLE_DISPROVER_INSTANTIATE(P)                                                                  \
  template bool OracleDisprover::proveNoCheckmate<P>(state::NumEffectState&, const hash::HashKey&,          \
                                                     const search::MovePathHash&, const AttackOracle&);    \
  template bool OracleDisprover::proveEscape<P>(state::NumEffectState&, const hash::HashKey&,               \
                                                const search::MovePathHash&, const DefenseOracle&, Move&,   \
                                                Move);                                                      \
  template void OracleDisprover::attack<P>(CheckHashRecord*, const AttackOracle&);                          \
  template void OracleDisprover::defense<P>(CheckHashRecord*, const DefenseOracle&);                        \
  template DefenseOracle OracleDisprover::makeDefenseOracle<P>(const AttackOracle&, const CheckMove&);
KIV_ORACLE_DISPROVER_INSTANTIATE(BLACK)
KIV_ORACLE_DISPROVER_INSTANTIATE(WHITE)

}  // namespace kiv::checkmate
