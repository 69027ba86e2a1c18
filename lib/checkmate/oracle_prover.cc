/*
 * Replays a known mate on a similar position by walking the oracle's records and this position's
 * records side by side. attack and defense call each other through descend, which plays the move
 * on the shared state and switches key and path to the child while the callback runs. Neither
 * returns a result: the caller reads the child's record afterwards and derives its own numbers and
 * proof pieces from it. P is the attacking side in attack and defense alike, so escapes are played
 * with alt(P). The visited flag marks records on the line being walked and is how a repetition
 * inside the replay is noticed.
 */
#include "checkmate/oracle_prover.h"

#include <algorithm>

#include "checkmate/check_move_generator.h"
#include "checkmate/fixed_depth.h"
#include "checkmate/one_move_mate.h"
#include "checkmate/proof_pieces.h"
#include "core/tables.h"

namespace kiv::checkmate {

using PDP = ProofDisproofPair;

namespace {
// The defender's rule of solved best at a defense node: the child's pair
// when its disproof number is smaller, on a tie when its proof number is
// not smaller.
void takeSolvedAtDefense(CheckHashRecord* r, PDP c) {
  // The pair gathered here becomes the defense record's own result once defense finds no unsettled
  // escape left.
  if (c.disproof() < r->solvedBest.disproof() ||
      (c.disproof() == r->solvedBest.disproof() && c.proof() >= r->solvedBest.proof()))
    r->solvedBest = c;
}
}  // namespace

// The list moves to a new block of n + 1 entries, so pointers into the old block, such as a
// record's bestMove, no longer point into the list. Callers go on with the returned pointer.
CheckMove* appendEntry(CheckMoveList& list, const CheckMove& entry, CheckMovePool& pool) {
  const size_t n = list.size();
  CheckMoveList grown;
  grown.assign(n + 1, pool);
  for (size_t i = 0; i < n; ++i) grown[i] = list[i];
  grown[n] = entry;
  list = grown;
  return &list[n];
}

template <Player P>
void storeImmediateCheckmate(CheckHashRecord* record, Move mate, PieceStand pieces, CheckMovePool& pool,
                             bool keepChild) {
  CheckMove* e = record->moves.find(mate);
  if (!e) {
    const CheckMove fresh(mate);
    // An empty list gets the mate as its single entry; no other checks are generated, since the
    // record is proven a few lines below.
    if (record->moves.empty()) {
      record->moves.setSingle(fresh, pool);
      e = record->moves.begin();
    } else {
      e = appendEntry(record->moves, fresh, pool);
    }
  }
  e->flags |= CheckMove::IMMEDIATE_CHECKMATE;
  // Without keepChild the entry stands for the mate alone. storeShortMate passes true because it
  // has already linked a child there.
  if (!keepChild) e->record = nullptr;
  record->bestMove = e;
  // Pieces, their type and the result are all in place before propagateProof runs. Type 1 goes
  // with proof pieces in these functions, type 2 with disproof pieces.
  record->pieces = pieces;
  record->proof_pieces_type = 1;
  record->pdp = PDP::Checkmate();
  record->template propagateProof<P>();
}

// Here key and path belong to the defense record, before the escape is played; the child's are
// derived from them. The attacker's answer is written into the child without playing a move on the
// board.
template <Player P>
void storeProvenEscape(const hash::HashKey& key, const search::MovePathHash& path, CheckHashRecord* record,
                       CheckMove& entry, PDP result, Move mate, PieceStand pieces, DominanceTable& table) {
  if (!entry.record) {
    search::MovePathHash childPath;
    childPath.pushMove(path, entry.move);
    createChildRecord(entry.move, entry, table, key.afterMove(entry.move), childPath, record);
  }
  CheckHashRecord* child = entry.record;
  // A child that is already proven keeps its own best move and pieces.
  if (!child->isProven()) storeImmediateCheckmate<P>(child, mate, pieces, table.movePool(), false);
  takeSolvedAtDefense(record, result);
  entry.flags = CheckMove::SOLVED;
}

template <Player P>
CheckHashRecord* OracleProver::enterRoot(state::NumEffectState& s, const hash::HashKey& k,
                                         const search::MovePathHash& p) {
  state = &s;
  key = k;
  path = p;
  return table->findOrCreateRoot(k, PieceStand(WHITE, s), p);
}

template <Player P>
bool OracleProver::proveCheckmate(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p,
                                  CheckHashRecord* oracle, Move& best) {
  CheckHashRecord* r = enterRoot<P>(s, k, p);
  if (r->isProven()) {
    if (r->bestMove) best = r->bestMove->move;
    return true;
  }
  if (r->isDisproven()) return false;
  if (r->hasLoopAt(p, *table)) return false;
  // attack sets visited on the root, and descend clears it only on children, so the earlier value
  // is put back here.
  const bool saved = r->visited;
  r->visited = false;
  attack<P>(r, oracle);
  r->visited = saved;
  if (!r->isProven()) return false;
  if (r->bestMove) best = r->bestMove->move;
  return true;
}

template <Player P>
bool OracleProver::proveNoEscape(state::NumEffectState& s, const hash::HashKey& k, const search::MovePathHash& p,
                                 CheckHashRecord* oracle, Move lastMove) {
  CheckHashRecord* r = enterRoot<P>(s, k, p);
  if (r->hasLoopAt(p, *table)) return false;
  if (!r->isFinal()) {
    const bool saved = r->visited;
    r->visited = false;
    defense<P>(r, oracle);
    r->visited = saved;
  }
  // Mating at once with a pawn drop is illegal in shogi, so NoEscape after such a drop counts as a
  // failure although the record stays proven. A pawn drop followed by a longer mate still
  // succeeds.
  if (r->pdp == PDP::NoEscape() && isPawnDropMove(lastMove)) return false;
  return r->isProven();
}

bool OracleProver::proveCheckmate(state::NumEffectState& s, const search::MovePathHash& p, CheckHashRecord* oracle,
                                  Move& best) {
  const hash::HashKey k(s);
  return s.turn() == BLACK ? proveCheckmate<BLACK>(s, k, p, oracle, best)
                           : proveCheckmate<WHITE>(s, k, p, oracle, best);
}

bool OracleProver::proveNoEscape(state::NumEffectState& s, const search::MovePathHash& p, CheckHashRecord* oracle,
                                 Move lastMove) {
  const hash::HashKey k(s);
  // The side to move is the defender here, so the template argument is the other side: with Black
  // to move, White attacks.
  return s.turn() == BLACK ? proveNoEscape<WHITE>(s, k, p, oracle, lastMove)
                           : proveNoEscape<BLACK>(s, k, p, oracle, lastMove);
}

// Runs f with m played and with key and path set to the child's, then restores both. Child keys
// and paths in attack and defense are computed from these members, so they must match the board
// whenever f runs.
template <Player Mover, class F>
void OracleProver::descend(Move m, CheckHashRecord* child, const hash::HashKey& childKey,
                           const search::MovePathHash& childPath, F f) {
  const hash::HashKey savedKey = key;
  const search::MovePathHash savedPath = path;
  key = childKey;
  path = childPath;
  auto call = [&](Position) { f(); };
  state->callWithMove<Mover>(m, call);
  // The callback's attack or defense marks the child as visited; the mark must go once the child
  // is off the line, or a later transposition into it would be taken for a repetition.
  child->visited = false;
  key = savedKey;
  path = savedPath;
}

template <Player P>
Move OracleProver::adapt(Move m) const {
  return adaptOracleMove<P>(*state, m);
}

template <Player P>
Move adaptOracleMove(const state::NumEffectState& s, Move m) {
  // A drop needs the piece in hand and an empty square here.
  if (m.isDrop()) return m.player() == P && s.isPossibleMove(m) ? m : MOVE_INVALID;
  const Position to = m.to();
  // The captured type is read from this board: where the oracle's move took a pawn and the square
  // is empty here, the move becomes a plain one. A move that would take the king is refused.
  const Piece target = s.pieceAt(to);
  const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
  if (captured == KING) return MOVE_INVALID;
  m = Move(m.from(), to, m.ptype(), captured, m.isPromotion(), P);
  const Ptype before = m.oldPtype();
  const Piece atOrigin = s.pieceAt(m.from());
  const Ptype kind = unpromote(before);
  // Only sliding pieces are looked for elsewhere, and only when the expected piece is not on the
  // oracle's origin. A rook that gives the same check from two squares further back is found this
  // way.
  if (!(atOrigin.isPiece() && atOrigin.ptypeO() == m.oldPtypeO()) && (kind == LANCE || kind == BISHOP || kind == ROOK)) {
    Piece q;
    bool found = false;
    const Offset step = unitStepOf(m.from(), to);
    for (int num = ptypeTable.begin(kind); num < ptypeTable.end(kind); ++num) {
      const Piece c = s.pieceOf(num);
      if (c.owner() != P || !c.isOnBoard() || !s.hasEffectByPiece(c, to)) continue;
      q = c;
      found = true;
      // For a bishop or rook, a piece coming from the oracle's direction ends the scan; if there
      // is none, the last candidate that reaches the square is used. For a lance the first one
      // found is enough.
      if (kind == LANCE || unitStepOf(c.square(), to) == step) break;
    }
    if (found) {
      // A piece of the type the oracle moved keeps the promotion flag. If the oracle promoted a
      // rook and an already promoted rook stands here, the second branch makes it an ordinary move
      // of the promoted rook. When neither type fits, the move keeps its old origin and goes on to
      // the tests below.
      if (q.ptype() == before) m = Move(q.square(), to, m.ptype(), captured, m.isPromotion(), P);
      else if (q.ptype() == m.ptype()) m = Move(q.square(), to, q.ptype(), captured, false, P);
      if (!s.checkMoveShape(m, false)) return MOVE_INVALID;
    }
  }
  if (m.to().isPieceStand() || !s.isPossibleMove(m)) return MOVE_INVALID;
  return m;
}

// Records that the replay did not get through at an attack node. This is a disproof only when
// there are no checks at all; otherwise just the numbers go up and the record stays open.
template <Player P>
void OracleProver::failAttack(CheckHashRecord* record, uint32_t p, uint32_t d) {
  record->bestMove = nullptr;
  if (record->moves.empty()) {
    record->pieces = disproofPiecesWithoutChecks(*state, P, record->hand(alt(P)));
    record->proof_pieces_type = 2;
    record->pdp = PDP::NoCheckmate();
    record->template propagateDisproof<P>();
    return;
  }
  const uint32_t n = static_cast<uint32_t>(record->moves.size());
  // With 6 checks, p = 8 and d = 2, proof becomes at least 2 and disproof at least 8. The common
  // call with p = d = 1 leaves proof alone, as 1 / 4 is 0, and raises disproof to at least n + 1.
  // The max keeps earlier, larger numbers.
  record->pdp = PDP(std::max(record->proof(), p / 4), std::max(record->disproof(), saturatingAdd(n, d)));
}

template <Player P>
void OracleProver::attackByFixedDepth(CheckHashRecord* record, Move guide) {
  FixedDepthCheckmateSearch fixed(*state);
  PieceStand pieces;
  Move best = guide;
  PDP r;
  // A usable guide goes in through best, which the search may replace with the mating move it
  // found; without one the search starts from an invalid move.
  if (!guide.isInvalid() && !guide.to().isPieceStand()) {
    r = fixed.attackWithGuide<P>(2, best, pieces);
  } else {
    best = MOVE_INVALID;
    r = fixed.attackWithProofPieces<P>(2, best, pieces);
  }
  fixedDepthNodes += fixed.nodeCount;
  if (r.isProven()) {
    storeShortMate<P>(record, best, pieces);
  } else if (!r.isDisproven()) {
    // Open results can only raise the stored numbers, and a disproven result of this depth-limited
    // search leaves the record as it was.
    record->pdp = PDP(std::max(record->proof(), r.proof()), std::max(record->disproof(), r.disproof()));
  }
}

namespace {
// A check of P after which the defender has no legal escape (a pawn drop
// excepted), with its proof pieces; searched over every check.
template <Player P>
bool findMateInOne(state::NumEffectState& s, Move& mate, PieceStand& pieces) {
  CheckMovePool pool;
  CheckMoveList checks;
  CheckMoveGenerator<P>::generateAttack(s, pool, checks);
  // Taken before a check is played: proofPiecesBeforeAttack needs this hand, while the PieceStand
  // built inside the lambda is the hand after the move.
  const PieceStand hand(P, s);
  for (const CheckMove& c : checks) {
    if (isPawnDropMove(c.move)) continue;
    bool mated = false;
    auto f = [&](Position) {
      // Escapes are generated only to see whether there are any, so they live in a local pool and
      // take no space in the table's.
      CheckMovePool scratch;
      CheckMoveList escapes;
      CheckMoveGenerator<P>::generateEscape(s, scratch, escapes);
      if (escapes.empty()) {
        mated = true;
        pieces = proofPiecesBeforeAttack(proofPiecesAtCheckmate(s, P, PieceStand(P, s)), c.move, hand);
      }
    };
    s.callWithMove<P>(c.move, f);
    if (mated) {
      mate = c.move;
      return true;
    }
  }
  return false;
}
}  // namespace

// Expects the board after the mating move, with the defender to move. It returns true only with
// the child proven; on false, the escapes already answered stay stored as solved.
template <Player P>
bool OracleProver::expandMateInOne(CheckHashRecord* child) {
  const state::NumEffectState& s = *state;
  if (child->isProven()) return true;
  if (child->moves.empty()) CheckMoveGenerator<P>::generateEscape(s, table->movePool(), child->moves);
  if (child->moves.empty()) {
    child->pieces = proofPiecesAtCheckmate(s, P, child->hand(P));
    child->proof_pieces_type = 1;
    child->pdp = PDP::NoEscape();
    child->template propagateProof<P>();
    return true;
  }
  for (CheckMove& e : child->moves) {
    if (e.record && e.record->isProven()) continue;
    FixedDepthCheckmateSearch fixed(*state);
    Move m = MOVE_INVALID;
    PieceStand p;
    // The cheap search at depth 0 is tried first, and the scan over all checks runs only when that
    // finds no mate. The scan needs the escape on the board, hence callWithMove.
    PDP r = fixed.searchAfterDefenseMoveWithProofPieces<P>(e.move, 0, m, p);
    fixedDepthNodes += fixed.nodeCount;
    if (!r.isProven()) {
      bool found = false;
      auto f = [&](Position) { found = findMateInOne<P>(*state, m, p); };
      state->callWithMove<alt(P)>(e.move, f);
      // One escape without a mate in one is enough to give up, and the caller then stores the mate
      // as an immediate one.
      if (!found) return false;
      r = PDP::Checkmate();
    }
    storeProvenEscape<P>(key, path, child, e, r, m, p, *table);
  }
  // Storing the last escape propagates a proof, which may already have settled this child.
  if (!child->isProven()) {
    child->pieces = proofPiecesAtDefense(child->moves, s, child->hand(P));
    child->proof_pieces_type = 1;
    // Escapes that were proven on entry are skipped by the loop and add nothing to solvedBest, so
    // it may not hold a proven pair; plain Checkmate stands in then.
    child->pdp = child->solvedBest.isProven() ? child->solvedBest : PDP::Checkmate();
    child->template propagateProof<P>();
  }
  return true;
}

template <Player P>
void OracleProver::storeShortMate(CheckHashRecord* record, Move mate, PieceStand pieces) {
  if (record->isProven()) return;
  CheckMove* e = record->moves.find(mate);
  if (!e) {
    if (record->moves.empty()) {
      record->moves.setSingle(CheckMove(mate), table->movePool());
      e = record->moves.begin();
    } else {
      e = appendEntry(record->moves, CheckMove(mate), table->movePool());
    }
  }
  const hash::HashKey childKey = key.afterMove(mate);
  search::MovePathHash childPath;
  childPath.pushMove(path, mate);
  if (!e->record) createChildRecord(mate, *e, *table, childKey, childPath, record);
  CheckHashRecord* child = e->record;
  bool expanded = false;
  // A visited child is already on the current line and must not be entered again; expanded then
  // stays false and the mate is stored as an immediate one.
  if (!child->visited && !child->isDisproven())
    descend<P>(mate, child, childKey, childPath, [&] { expanded = expandMateInOne<P>(child); });
  // Proofs written below may have propagated up to this record, whose best move and pieces are
  // then left alone.
  if (record->isProven()) return;
  // The fallback also covers a pawn drop that leaves no escape: the result of such a child may not
  // be carried up as a mate by this move.
  if (!expanded || !child->isProven() || (child->pdp == PDP::NoEscape() && isPawnDropMove(mate))) {
    storeImmediateCheckmate<P>(record, mate, pieces, table->movePool(), true);
    return;
  }
  record->bestMove = e;
  // The record needs what the child's proof needs, adjusted for the mating move, such as a piece
  // it drops from the hand.
  record->pieces = proofPiecesBeforeAttack(child->pieces, mate, record->hand(P));
  record->proof_pieces_type = 1;
  record->pdp = PDP::Checkmate();
  record->template propagateProof<P>();
}

template <Player P>
void OracleProver::attack(CheckHashRecord* record, CheckHashRecord* oracle) {
  ++nodes;
  record->visited = true;
  const state::NumEffectState& s = *state;
  // The direct mate test and the oracle's immediate mates are handled only while no checks have
  // been generated; a record with a list goes straight to the oracle's move.
  if (record->moves.empty()) {
    Move mate;
    // The one-move search runs only when the attacker's own king is not in check. Its proof needs
    // just the dropped piece, or nothing in hand for a move on the board.
    if (!s.hasEffectAt<alt(P)>(s.kingSquare<P>()) && OneMoveMate::findMate<P>(s, mate)) {
      PieceStand pieces;
      if (mate.isDrop()) pieces.add(mate.ptype());
      storeImmediateCheckmate<P>(record, mate, pieces, table->movePool(), false);
      return;
    }
    if (!oracle->bestMove) return attackByFixedDepth<P>(record, MOVE_INVALID);
    // An immediate mate may have no child record to follow, so the oracle's move serves as the
    // guide for a short search instead.
    if (oracle->bestMove->flags & CheckMove::IMMEDIATE_CHECKMATE)
      return attackByFixedDepth<P>(record, oracle->bestMove->move);
  }
  const CheckMove* e = oracle->bestMove;
  if (!e || !e->record || !e->record->isProven()) return attackByFixedDepth<P>(record, MOVE_INVALID);
  const Move m = adapt<P>(e->move);
  if (m.isInvalid()) return;
  if (record->moves.empty()) CheckMoveGenerator<P>::generateAttack(s, table->movePool(), record->moves);
  // Cleared until the adapted move is found in the list, so that a stale best move does not
  // survive a failure.
  record->bestMove = nullptr;
  CheckMove* entry = record->moves.find(m);
  if (!entry || (entry->flags & CheckMove::SOLVED)) return failAttack<P>(record, 1, 1);
  record->bestMove = entry;
  const hash::HashKey childKey = key.afterMove(m);
  search::MovePathHash childPath;
  childPath.pushMove(path, m);
  if (!entry->record) {
    createChildRecord(m, *entry, *table, childKey, childPath, record);
    // Creating the child can settle this record too, in which case its result must not be
    // overwritten.
    if (record->isFinal()) return;
  }
  CheckHashRecord* child = entry->record;
  auto success = [&] {
    // The child is proven, but mate by pawn drop is not allowed, so this check counts as failed.
    if (child->pdp == PDP::NoEscape() && isPawnDropMove(m)) return failAttack<P>(record, 1, 1);
    if (record->isProven()) return;
    record->pieces = proofPiecesBeforeAttack(child->pieces, m, record->hand(P));
    record->proof_pieces_type = 1;
    record->pdp = PDP::Checkmate();
    record->template propagateProof<P>();
  };
  // Repetition is tested before the child's result is read: a child on the current line, or with a
  // loop known at this path, fails the check.
  if (child->visited || child->hasLoopAt(childPath, *table)) return failAttack<P>(record, 1, 1);
  if (child->isProven()) return success();
  if (child->isDisproven()) return failAttack<P>(record, 1, 1);
  CheckHashRecord* next = e->record;
  // Both walks step down together: the child of this position is paired with the oracle's child
  // after its own best move.
  descend<P>(m, child, childKey, childPath, [&] { defense<P>(child, next); });
  if (record->isFinal()) return;
  if (child->isProven()) return success();
  if (child->isDisproven()) return failAttack<P>(record, 1, 1);
  // The child stayed open, so its numbers flow into this record through failAttack.
  failAttack<P>(record, child->proof(), child->disproof());
}

// Uses the member path, so it must run while that is the record's own path, that is, outside
// descend's callback.
template <Player P>
void OracleProver::addTwinAt(CheckHashRecord* record, CheckMove& entry, CheckHashRecord* loopTo) {
  record->bestMove = &entry;
  record->addTwin(path, entry, loopTo);
}

template <Player P>
void OracleProver::disproveThrough(CheckHashRecord* record, CheckMove& entry) {
  record->bestMove = &entry;
  // The escape is noted as best even if propagation has already disproven the record; pieces and
  // result are then kept.
  if (record->isDisproven()) return;
  const CheckHashRecord* child = entry.record;
  record->pieces = disproofPiecesBeforeEscape(child->pieces, entry.move, record->hand(alt(P)));
  record->proof_pieces_type = 2;
  record->pdp = child->pdp;
  record->template propagateDisproof<P>();
}

template <Player P>
void OracleProver::testEscapeByFixedDepth(CheckHashRecord* record, CheckMove& entry) {
  FixedDepthCheckmateSearch fixed(*state);
  Move mate = MOVE_INVALID;
  PieceStand pieces;
  // The search plays the escape itself, so the board is still at the defense node here and below.
  const PDP r = fixed.searchAfterDefenseMoveWithProofPieces<P>(entry.move, 2, mate, pieces);
  fixedDepthNodes += fixed.nodeCount;
  if (r.isProven()) {
    const hash::HashKey childKey = key.afterMove(entry.move);
    search::MovePathHash childPath;
    childPath.pushMove(path, entry.move);
    if (!entry.record) createChildRecord(entry.move, entry, *table, childKey, childPath, record);
    CheckHashRecord* child = entry.record;
    // Entering the child lets storeShortMate write the mate as records from the attacker's side.
    if (!child->isProven() && !child->visited)
      descend<alt(P)>(entry.move, child, childKey, childPath, [&] { storeShortMate<P>(child, mate, pieces); });
    // If that left the child unproven, for instance because it is visited and was not entered, the
    // mate is stored as an immediate one.
    if (!child->isProven()) storeProvenEscape<P>(key, path, record, entry, r, mate, pieces, *table);
    takeSolvedAtDefense(record, r);
    entry.flags = CheckMove::SOLVED;
  } else if (!r.isDisproven()) {
    record->pdp = PDP(std::max(record->proof(), r.proof()), std::max(record->disproof(), r.disproof()));
  }
}

template <Player P>
void OracleProver::defense(CheckHashRecord* record, CheckHashRecord* oracle) {
  ++nodes;
  record->visited = true;
  const state::NumEffectState& s = *state;
  if (record->moves.empty()) {
    CheckMoveGenerator<P>::generateEscape(s, table->movePool(), record->moves);
    if (record->moves.empty()) {
      record->pieces = proofPiecesAtCheckmate(s, P, record->hand(P));
      record->proof_pieces_type = 1;
      record->pdp = PDP::NoEscape();
      record->template propagateProof<P>();
      return;
    }
    // The number of escapes is a lower bound for proof: 7 generated escapes lift a proof number of
    // 1 to 7.
    record->setProof(std::max<uint32_t>(record->proof(), static_cast<uint32_t>(record->moves.size())));
  }
  // An oracle that was settled by a dominating record is read through that record, whose move list
  // holds the replies.
  const CheckHashRecord* source = oracle->final_by_dominance ? oracle->final_by_dominance : oracle;
  while (true) {
    int solved = 0;
    uint32_t proofSum = 0, minDisproof = 0xffffffcu;
    for (CheckMove& entry : record->moves) {
      // Entries whose flags meet skipMask wait: blocking and upward escapes are held back while
      // their bits are set, and released further down.
      if (entry.flags & record->skipMask) continue;
      const Move m = entry.move;
      const hash::HashKey childKey = key.afterMove(m);
      search::MovePathHash childPath;
      childPath.pushMove(path, m);
      if (!entry.record) createChildRecord(m, entry, *table, childKey, childPath, record);
      CheckHashRecord* child = entry.record;
      // The repetition tests come before the child's result is used, so an escape that returns to
      // the current line ends the node with a twin for this path.
      if (child->visited) return addTwinAt<P>(record, entry, child);
      if (const LoopHit hit = findLoopAt(*child, childPath, *table)) return addTwinAt<P>(record, entry, hit.loopTo);
      if (child->isProven()) {
        takeSolvedAtDefense(record, child->pdp);
        ++solved;
        entry.flags = CheckMove::SOLVED;
        continue;
      }
      if (child->isDisproven()) return disproveThrough<P>(record, entry);
      const CheckMove* reply = source->moves.find(m);
      // A drop the oracle lacks borrows the reply to its first drop on the same square: the answer
      // to a gold dropped there is tried against a silver. It is only guidance, as the replay
      // still has to prove the mate here.
      if (!reply && m.isDrop())
        for (const CheckMove& o : source->moves)
          if (o.move.isDrop() && o.move.to() == m.to()) {
            reply = &o;
            break;
          }
      if (!reply || !reply->record) {
        testEscapeByFixedDepth<P>(record, entry);
        if (record->isProven()) continue;
        return;
      }
      CheckHashRecord* next = reply->record;
      descend<alt(P)>(m, child, childKey, childPath, [&] { attack<P>(child, next); });
      if (child->isProven()) {
        takeSolvedAtDefense(record, child->pdp);
        ++solved;
        entry.flags = CheckMove::SOLVED;
        continue;
      }
      if (child->isDisproven()) return disproveThrough<P>(record, entry);
      record->bestMove = &entry;
      // The replay below may have found a loop for this path, so the test is repeated before the
      // child's numbers are counted.
      if (const LoopHit hit = findLoopAt(*child, childPath, *table)) return addTwinAt<P>(record, entry, hit.loopTo);
      // The defender needs just one good escape while the attacker must answer them all: open
      // children with (3, 5) and (4, 2) give proof 7 and disproof 2.
      proofSum = saturatingAdd(proofSum, child->proof());
      minDisproof = std::min(minDisproof, child->disproof());
    }
    if (proofSum != 0) {
      // Another pass follows whenever something was solved, so the numbers stored below come from
      // a pass that solved nothing.
      if (solved) continue;
      record->pdp = PDP(std::max(record->proof(), proofSum), std::max(record->disproof(), minDisproof));
      return;
    }
    // No open escape is left among those looked at. Blocking moves are released first, then upward
    // ones, each with a fresh pass; the record counts as proven only after both groups have been
    // examined.
    if (record->skipMask & CheckMove::BLOCK) {
      record->skipMask &= ~CheckMove::BLOCK;
      continue;
    }
    if (record->skipMask & CheckMove::UPWARD) {
      record->skipMask &= ~CheckMove::UPWARD;
      record->maxForSums = true;
      continue;
    }
    // A proof propagated from the last child may already have settled the record. Otherwise the
    // pieces are combined over all the escapes and the result is the solved best.
    if (!record->isProven()) {
      record->pieces = proofPiecesAtDefense(record->moves, s, record->hand(P));
      record->proof_pieces_type = 1;
      record->pdp = record->solvedBest;
      record->template propagateProof<P>();
    }
    return;
  }
}

// The template bodies are in this source file, so callers elsewhere link against the instances
// listed here. A template used from another source file has to be added for both players.
#define KIV_ORACLE_PROVER_INSTANTIATE(P)                                                                        \
  template bool OracleProver::proveCheckmate<P>(state::NumEffectState&, const hash::HashKey&,                  \
                                                const search::MovePathHash&, CheckHashRecord*, Move&);         \
  template bool OracleProver::proveNoEscape<P>(state::NumEffectState&, const hash::HashKey&,                   \
                                               const search::MovePathHash&, CheckHashRecord*, Move);           \
  template void OracleProver::attack<P>(CheckHashRecord*, CheckHashRecord*);                                   \
  template void OracleProver::defense<P>(CheckHashRecord*, CheckHashRecord*);                                  \
  template void OracleProver::attackByFixedDepth<P>(CheckHashRecord*, Move);                                   \
  template void OracleProver::testEscapeByFixedDepth<P>(CheckHashRecord*, CheckMove&);                         \
  template Move OracleProver::adapt<P>(Move) const;                                                             \
  template Move adaptOracleMove<P>(const state::NumEffectState&, Move);                                       \
  template void storeProvenEscape<P>(const hash::HashKey&, const search::MovePathHash&, CheckHashRecord*,      \
                                     CheckMove&, PDP, Move, PieceStand, DominanceTable&);                      \
  template void storeImmediateCheckmate<P>(CheckHashRecord*, Move, PieceStand, CheckMovePool&, bool);
KIV_ORACLE_PROVER_INSTANTIATE(BLACK)
KIV_ORACLE_PROVER_INSTANTIATE(WHITE)

}  // namespace kiv::checkmate
