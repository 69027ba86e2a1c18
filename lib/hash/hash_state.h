// A NumEffectState that carries the hash key of its position and keeps it
// up to date through every move it makes.
#ifndef KIV_HASH_HASH_STATE_H
#define KIV_HASH_HASH_STATE_H

#include <iosfwd>

#include "hash/hash_key.h"
#include "state/num_effect_state.h"

namespace kiv::hash {

template <typename State>
class HashState;

template <>
class HashState<state::NumEffectState> : public state::NumEffectState {
 protected:
  HashKey key;

 public:
  explicit HashState(const state::SimpleState& s) : state::NumEffectState(s), key(s) {}
  ~HashState() override = default;

  // A legal move of the side to move, or a pass.
  void makeMove(Move m) {
    const Position from = m.from(), to = m.to();
    if (from.uintValue() == 0 && to.uintValue() == 0) {
      state::NumEffectState::makeMove(m);
      key.changeTurn();
      return;
    }
    if (from.isPieceStand())
      makeDropMove(to, m.ptype());
    else if (pieceAt(to) == PIECE_EMPTY)
      makeSimpleMove(from, to, m.promoteMask());
    else
      makeCaptureMove(from, to, pieceAt(to), m.promoteMask());
    changeTurn();
  }
  // The three kinds of moves; the turn is not changed.
  void makeDropMove(Position to, Ptype t) {
    const HashRandomTable& table = hashRandomTable();
    const PtypeO o = newPtypeO(turn(), t);
    key -= table.value(Position::STAND(), o);
    key += table.value(to, o);
    state::NumEffectState::makeDropMove(to, t);
  }
  void makeSimpleMove(Position from, Position to, int promoteMask) {
    const HashRandomTable& table = hashRandomTable();
    const PtypeO o = pieceAt(from).ptypeO();
    key -= table.value(from, o);
    key += table.value(to, static_cast<PtypeO>(static_cast<int>(o) - (promoteMask >> 16)));
    state::NumEffectState::makeSimpleMove(from, to, promoteMask);
  }
  void makeCaptureMove(Position from, Position to, Piece captured, int promoteMask) {
    const HashRandomTable& table = hashRandomTable();
    const Player p = turn();
    key -= table.value(to, newPtypeO(alt(p), captured.ptype()));
    key += table.value(Position::STAND(), newPtypeO(p, unpromote(captured.ptype())));
    const Piece mover = pieceAt(from);
    key -= table.value(from, mover.ptypeO());
    key += table.value(to, mover.promoteWithMask(promoteMask).ptypeO());
    state::NumEffectState::makeCaptureMove(from, to, captured, promoteMask);
  }
  void changeTurn() {
    state::NumEffectState::changeTurn();
    key.changeTurn();
  }

  const HashKey& hashKey() const { return key; }
  // The effect state is consistent and the key is the position's key.
  bool checkConsistency(bool showError = true) const;
};

std::ostream& operator<<(std::ostream& os, const HashState<state::NumEffectState>& s);

}  // namespace kiv::hash

#endif
