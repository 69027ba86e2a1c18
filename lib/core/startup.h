// The steps of the central start-up initialiser, in the order it runs them.
// The core builds its own tables; every other area registers the builder of
// its step from its own source file with KIV_STARTUP_STEP, so that the core
// names no function of the areas above it.
#ifndef KIV_CORE_STARTUP_H
#define KIV_CORE_STARTUP_H

namespace kiv::startup {

enum Step : int {
  POOL_ALLOCATOR_CHECK = 1,
  DIRECTION_TABLE = 2,
  PIECE_NUMBER_TABLE = 3,
  RELATIVE_TABLES = 4,
  PTYPE_TABLE = 5,
  LONG_EFFECT_TABLE = 6,
  PIECE_VALUE_TABLE = 7,
  HASH_RANDOM_TABLE = 8,
  ATTACK_SQUARE_TABLE = 9,
  KING_NEIGHBOUR_ATTACK_TABLE = 10,
  PTYPEO_MOVE_CLASSES = 11,
  MOVE_PATH_HASH_TABLE = 12,
  PTYPE_PROGRESS_TABLE = 13,
  CENTERING_3X3 = 14,
  CENTERING_5X3 = 15,
  REACH_TABLE = 16,
  KING8_DIRECTION_TABLE = 17,
  BOARD_MASK_TABLE_5X5 = 18,
  BOARD_MASK_TABLE_3X3 = 19,
  BOARD_MASK_TABLE_5X3 = 20,
  ONE_MOVE_MATE_DROP_TABLE = 21,
  PROOF_NUMBER_ESTIMATE_TABLE = 22,
  KING_NEIGHBOUR_BOARD_MASK = 23,
  PIECE_PAIR_RAW_TABLE = 24,
  PIECE_PAIR_EVAL = 25,
  ENDGAME_ATTACK_TABLE = 26,
  ENDGAME_DEFENSE_TABLE = 27,
  KING_AREA_PROGRESS_TABLES = 28,
  STEP_COUNT
};

using Builder = void (*)();

// Makes f the builder of step. A step has at most one builder; a second one
// ends start-up with a message. Steps without a builder are skipped.
void registerStep(Step step, Builder f);

struct StepRegistrar {
  StepRegistrar(Step step, Builder f) { registerStep(step, f); }
};

}  // namespace kiv::startup

#define KIV_STARTUP_CONCAT2(a, b) a##b
#define KIV_STARTUP_CONCAT(a, b) KIV_STARTUP_CONCAT2(a, b)
// Registers function as the builder of the named step. The registration runs
// before the central initialiser (priority 200) and needs no table.
#define KIV_STARTUP_STEP(step, function)                                                                   \
  static ::kiv::startup::StepRegistrar KIV_STARTUP_CONCAT(kivStartupStep, __LINE__)                       \
      __attribute__((init_priority(190))){::kiv::startup::step, function}

#endif
