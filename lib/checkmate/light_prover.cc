/*
 * Replays a recorded proof on the actual board. attack follows the record's best move after
 * adapting it, defense generates the real evasions and looks up a recorded reply to each, and the
 * two call one another inside callWithMove. Short fixed-depth searches finish the leaves and fill
 * gaps in the record. The two prove methods set state, which attack and defense rely on, so those
 * must not be called first.
 */
#include "checkmate/light_prover.h"

#include "checkmate/fixed_depth.h"
#include "checkmate/one_move_mate.h"
#include "checkmate/oracle_prover.h"
#include "container/move_vector.h"
#include "move_generator/evasion.h"
#include "move_generator/move_action.h"

namespace kiv::checkmate {

using PDP = ProofDisproofPair;

namespace {
constexpr PDP UNDECIDED(1, 1);
}

template <Player P>
bool LightProver::proveCheckmate(state::NumEffectState& s, const CheckHashRecord* oracle, Move& best) {
  state = &s;
  if (!s.hasEffectAt<alt(P)>(s.kingSquare<P>())) {
    Move mate;
    if (OneMoveMate::findMate<P>(s, mate)) {
      best = mate;
      return true;
    }
  }
  // A record flagged this way is settled by the depth-2 search alone; if that fails, the replay is
  // not tried.
  if (oracle->bestMove && (oracle->bestMove->flags & CheckMove::IMMEDIATE_CHECKMATE)) {
    FixedDepthCheckmateSearch fixed(s);
    Move m = MOVE_INVALID;
    if (!fixed.attack<P>(2, m).isProven() || m.isInvalid() || !s.isPossibleMove(m)) return false;
    best = m;
    return true;
  }
  if (!attack<P>(oracle).isProven()) return false;
  best = bestMove;
  return true;
}

template <Player P>
bool LightProver::proveNoEscape(state::NumEffectState& s, const CheckHashRecord* oracle, Move lastMove) {
  state = &s;
  const PDP r = defense<P>(oracle);
  // NoEscape here means mated on the spot, which a pawn drop may not do. A longer proof after a
  // pawn drop still stands.
  if (r == PDP::NoEscape() && isPawnDropMove(lastMove)) return false;
  return r.isProven();
}

template <Player P>
PDP LightProver::attack(const CheckHashRecord* oracle) {
  ++nodes;
  {
    FixedDepthCheckmateSearch fixed(*state);
    Move m = MOVE_INVALID;
    if (fixed.attack<P>(2, m).isProven()) {
      // A move that is not possible here proves nothing.
      if (m.isInvalid() || !state->isPossibleMove(m)) return UNDECIDED;
      bestMove = m;
      return PDP::Checkmate();
    }
  }
  const CheckMove* e = oracle->bestMove;
  if (!e || !e->record || !e->record->isProven()) return UNDECIDED;
  const Move m = adaptOracleMove<P>(*state, e->move);
  if (m.isInvalid()) return UNDECIDED;
  PDP r;
  const CheckHashRecord* next = e->record;
  auto call = [&](Position) { r = defense<P>(next); };
  state->callWithMove<P>(m, call);
  if (r == PDP::NoEscape() && isPawnDropMove(m)) return UNDECIDED;
  // Set after the child returns, because attack nodes deeper in the tree write bestMove too and
  // the root's move must be the last one written.
  bestMove = m;
  return r;
}

template <Player P>
PDP LightProver::defense(const CheckHashRecord* oracle) {
  constexpr Player D = alt(P);
  ++nodes;
  const state::NumEffectState& s = *state;
  // P's king can be taken, so the check that led here was not legal.
  if (s.hasEffectAt<D>(s.kingSquare<P>())) return PDP::NoCheckmate();
  if (!s.hasEffectAt<P>(s.kingSquare<D>())) return PDP::NoCheckmate();
  MoveVector escapes;
  move_generator::PushMove push(escapes);
  move_generator::Evasion<D>::generateForKing(s, push);
  if (escapes.empty()) return PDP::NoEscape();
  const CheckMoveList& list = (oracle->final_by_dominance ? oracle->final_by_dominance : oracle)->moves;
  for (Move e : escapes) {
    const CheckMove* reply = list.find(e);
    // A drop without its own entry borrows the reply to another drop on the same square: a
    // recorded pawn drop can answer for a lance drop there.
    if (!reply && e.isDrop())
      for (const CheckMove& o : list)
        if (o.move.isDrop() && o.move.to() == e.to()) {
          reply = &o;
          break;
        }
    if (!reply || !reply->record) {
      FixedDepthCheckmateSearch fixed(*state);
      // This searches the whole node and not just the escape lacking a reply, so its result covers
      // the remaining escapes as well and the loop can end.
      const PDP f = fixed.defense<P>(e, 2);
      return f.isProven() ? PDP(0, f.disproof()) : UNDECIDED;
    }
    PDP r;
    const CheckHashRecord* next = reply->record;
    auto call = [&](Position) { r = attack<P>(next); };
    state->callWithMove<D>(e, call);
    if (!r.isProven()) return r;
  }
  return PDP::Checkmate();
}

template bool LightProver::proveCheckmate<BLACK>(state::NumEffectState&, const CheckHashRecord*, Move&);
template bool LightProver::proveCheckmate<WHITE>(state::NumEffectState&, const CheckHashRecord*, Move&);
template bool LightProver::proveNoEscape<BLACK>(state::NumEffectState&, const CheckHashRecord*, Move);
template bool LightProver::proveNoEscape<WHITE>(state::NumEffectState&, const CheckHashRecord*, Move);

}  // namespace kiv::checkmate
