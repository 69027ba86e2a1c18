// The killer tables one search shares between its threads: the reply
// table (best answers to a piece of a kind arriving on a square) and the
// depth table (best moves per ply). Writers take the slot's spin lock;
// readers take none and test every move against their position.
#ifndef KIV_SEARCH_KILLER_MOVES_H
#define KIV_SEARCH_KILLER_MOVES_H

#include <iosfwd>

#include "container/move_vector.h"
#include "core/basic_type.h"
#include "misc/relaxed.h"
#include "misc/spin_lock.h"
#include "state/num_effect_state.h"

namespace kiv::search {

struct KillerSlot {
  misc::Relaxed<Move> first{MOVE_INVALID};
  misc::Relaxed<Move> second{MOVE_INVALID};
  misc::SpinLock lock;

  // A move with a destination becomes first; the old first becomes second.
  void remember(Move m);
  void clear();
};

class ReplyMoveTable {
  KillerSlot table[Position::SIZE][PTYPEO_SIZE];

 public:
  ReplyMoveTable() { clear(); }
  void clear();
  // The slot of the answers to lastMove (a pass uses row 0).
  KillerSlot& slot(Move lastMove) { return table[lastMove.to().index()][ptypeOIndex(lastMove.ptypeO())]; }
  const KillerSlot& slot(Move lastMove) const {
    return table[lastMove.to().index()][ptypeOIndex(lastMove.ptypeO())];
  }
  KillerSlot& at(unsigned square, int column) { return table[square][column]; }
  const KillerSlot& at(unsigned square, int column) const { return table[square][column]; }
  // Appends the remembered answers to lastMove still possible in state, at
  // most two and only while out has room.
  void getMoves(const state::NumEffectState& state, Move lastMove, MoveVector& out) const;
  void dump(std::ostream& os) const;
  void dump() const;
};

class DepthKillerTable {
 public:
  static constexpr int SIZE = 64;
  DepthKillerTable() { clear(); }
  void clear();
  KillerSlot& operator[](int ply) { return table[ply]; }
  const KillerSlot& operator[](int ply) const { return table[ply]; }

 private:
  KillerSlot table[SIZE];
};

struct SearchState2Shared {
  ReplyMoveTable replies;
  DepthKillerTable killers;
};

}  // namespace kiv::search

#endif
