// Whether the attacker can mate the opponent king with one move, decided
// without making a move: board moves (the king's excepted) onto a square
// next to the king, knight checks when the king has no escape, and drops
// of a gold, silver, lance, bishop or rook next to the king. Pawn drops,
// distant checks and discovered checks are never examined, so a false
// answer does not rule out every mate. Whose turn it is is never read.
#ifndef KIV_CHECKMATE_ONE_MOVE_MATE_H
#define KIV_CHECKMATE_ONE_MOVE_MATE_H

#include "core/basic_type.h"
#include "state/king_neighbour_info.h"
#include "state/num_effect_state.h"

namespace kiv::checkmate {

class OneMoveMate {
  using State = state::NumEffectState;

 public:
  // False when the defender's king is not on the board or the attacker's
  // own king is in check. May fill the position's cached summary of the
  // defender's king.
  static bool hasMate(Player attacker, const State& state);
  template <Player P>
  static bool hasMate(const State& state);
  // As hasMate; on success the mating move goes to out, else out is kept.
  static bool findMate(Player attacker, const State& state, Move& out);
  template <Player P>
  static bool findMate(const State& state, Move& out);
  // info is the current summary of the king on `king` with P attacking.
  template <Player P>
  static bool search(const State& state, KingNeighbourInfo info, Position king, Move& out);

  template <Player P>
  static bool tryBoardMove(const State& state, Position king, KingNeighbourInfo info, int d, Position target,
                           Piece mover, Move& out);
  template <Player P>
  static bool testBoardMove(const State& state, Position king, KingNeighbourInfo info, int d, Position target,
                            Piece mover, Ptype after, Move& out);
  template <Player P>
  static bool tryKnightChecks(const State& state, Position king, KingNeighbourInfo info, Move& out);
  template <Player P>
  static bool tryKnightMoveOrDrop(const State& state, Position king, Position square, KingNeighbourInfo info,
                                  Move& out);
  template <Player P>
  static bool tryKnightMove(const State& state, Position king, Position square, KingNeighbourInfo info,
                            Move& out);
  template <Player P>
  static bool knightCutsFileCover(const State& state, Position square);
  template <Player P>
  static bool knightCutsDiagonalCover(const State& state, Position square, Position king, KingNeighbourInfo info);

 private:
  template <Player P>
  static bool tryDrops(const State& state, Position king, KingNeighbourInfo info, Move& out);
  template <Player P>
  static bool knightOn(const State& state, Position king, Position square, KingNeighbourInfo info, bool withDrop,
                       Move& out);
};

}  // namespace kiv::checkmate

#endif
