// The moves and drops of P after which one of P's pieces attacks a square
// next to the opponent king that it did not attack before: the pressure
// moves a quiescence search tries around the king. Every candidate comes
// from KingNeighbourAttackTable; the board is read only for emptiness,
// ownership, effect sets, hands and pawn files. Discovered attacks go to the
// line-opening generator. The moves are pseudo-legal (stored with PushMove),
// may give check, and may repeat a move (duplicates are kept).
//
// A position without the opponent king gives no move, and a full vector
// takes no more moves.
#ifndef KIV_MOVE_GENERATOR_KING_NEIGHBOUR_ATTACK_H
#define KIV_MOVE_GENERATOR_KING_NEIGHBOUR_ATTACK_H

#include "core/basic_type.h"
#include "move_generator/king_neighbour_attack_table.h"
#include "move_generator/push_move.h"
#include "state/num_effect_state.h"

namespace kiv::move_generator {

template <Player P>
class KingNeighbourAttack {
  using State = state::NumEffectState;

 public:
  // generateBoardMoves, then generateMajorDrops.
  static void generate(const State& state, PushMove& action);
  // Board moves of every kind with the pawn, lance, knight, silver and gold
  // drops, kind by kind.
  static void generateBoardMoves(const State& state, PushMove& action);
  // Bishop drops, then rook drops.
  static void generateMajorDrops(const State& state, PushMove& action);

  // The per-kind parts; k is the opponent king's square.
  static void generatePawnMoves(const State& state, Position k, PushMove& action);  // with pawn drops
  static void generateLanceMoves(const State& state, Position k, PushMove& action, Piece lance);
  static void generateLanceDrops(const State& state, Position k, PushMove& action);
  static void generateKnightMoves(const State& state, Position k, PushMove& action);  // with knight drops
  static void generateSilverMoves(const State& state, Position k, PushMove& action);  // with silver drops
  static void generateHorseMoves(const State& state, Position k, PushMove& action, Piece horse);
  static void generateBishopMoves(const State& state, Position k, PushMove& action, Piece bishop);
  static void generateDragonMoves(const State& state, Position k, PushMove& action, Piece dragon);
  static void generateRookMoves(const State& state, Position k, PushMove& action, Piece rook);
  static void generateBishopDrops(const State& state, Position k, PushMove& action);
  static void generateRookDrops(const State& state, Position k, PushMove& action);

 private:
  static void generateGoldMoves(const State& state, Position k, PushMove& action);  // with gold drops
  template <Ptype T>
  static void stepMoves(const State& state, Position k, PushMove& action, Piece piece);
  template <Ptype T>
  static void linePieceMoves(const State& state, Position k, PushMove& action, Piece piece);
  template <Ptype T>
  static void shortDrops(const State& state, Position k, PushMove& action);
  template <Ptype T>
  static void longDrops(const State& state, Position k, PushMove& action);
};

// Player dispatchers.
void generateKingNeighbourAttack(Player player, const state::NumEffectState& state, PushMove& action);
void generateKingNeighbourAttackBoardMoves(Player player, const state::NumEffectState& state, PushMove& action);
void generateKingNeighbourAttackDrops(Player player, const state::NumEffectState& state, PushMove& action);

extern template class KingNeighbourAttack<BLACK>;
extern template class KingNeighbourAttack<WHITE>;

}  // namespace kiv::move_generator

#endif
