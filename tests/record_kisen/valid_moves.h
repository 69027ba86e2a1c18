// Brute-force move lists for the record tests: every move of the side to
// move that the position's own validity check accepts, found by trying all
// squares, promotion flags and hand types. King captures are left out.
#ifndef KIV_TESTS_RECORD_KISEN_VALID_MOVES_H
#define KIV_TESTS_RECORD_KISEN_VALID_MOVES_H

#include <random>
#include <vector>

#include "core/basic_type.h"
#include "record/record.h"
#include "state/simple_state.h"

namespace kiv::test {

inline std::vector<Move> allValidMoves(const state::SimpleState& s) {
  std::vector<Move> result;
  const Player turn = s.turn();
  for (int fx = 1; fx <= 9; ++fx)
    for (int fy = 1; fy <= 9; ++fy) {
      const Position from(fx, fy);
      const Piece p = s.pieceAt(from);
      if (!p.isOwnerOf(turn)) continue;
      for (int tx = 1; tx <= 9; ++tx)
        for (int ty = 1; ty <= 9; ++ty) {
          const Position to(tx, ty);
          const Piece target = s.pieceAt(to);
          const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
          if (captured == KING) continue;
          for (const bool promote : {false, true}) {
            if (promote && (!canPromote(p.ptype()) || isPromoted(p.ptype()))) continue;
            const Move m(from, to, promote ? kiv::promote(p.ptype()) : p.ptype(), captured, promote, turn);
            if (s.checkMoveValidity(m, false)) result.push_back(m);
          }
        }
    }
  for (const Ptype t : PieceStandOrder) {
    if (s.countPiecesOnStand(turn, t) == 0) continue;
    for (int tx = 1; tx <= 9; ++tx)
      for (int ty = 1; ty <= 9; ++ty) {
        const Move m(Position(tx, ty), t, turn);
        if (s.pieceAt(Position(tx, ty)).isEmpty() && s.checkMoveValidity(m, false)) result.push_back(m);
      }
  }
  return result;
}

// A random game of up to `plies` valid moves from the even game; drops
// are preferred now and then so that hands get used.
inline std::vector<Move> randomGame(unsigned seed, int plies) {
  std::mt19937 rng(seed);
  state::SimpleState s(state::HIRATE);
  std::vector<Move> game;
  for (int i = 0; i < plies; ++i) {
    const std::vector<Move> moves = allValidMoves(s);
    if (moves.empty()) break;
    std::vector<Move> drops;
    for (const Move m : moves)
      if (m.isDrop()) drops.push_back(m);
    const Move m = (!drops.empty() && rng() % 3 == 0) ? drops[rng() % drops.size()] : moves[rng() % moves.size()];
    game.push_back(m);
    record::applyRecordMove(s, m);
  }
  return game;
}

}  // namespace kiv::test

#endif
