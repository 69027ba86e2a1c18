// The learned evaluation: opening, midgame and endgame sums of every term,
// mixed by the progress estimate, plus the stage-independent terms; kept
// up to date move by move.
#ifndef KIV_EVAL_ML_OPEN_MID_ENDING_EVAL_H
#define KIV_EVAL_ML_OPEN_MID_ENDING_EVAL_H

#include <array>
#include <cstdint>
#include <string>

#include "eval/ml_attacked.h"
#include "eval/ml_king25.h"
#include "eval/ml_major_pieces.h"
#include "eval/ml_piece_terms.h"
#include "eval/ml_weights.h"
#include "progress/new_progress.h"

namespace kiv::eval::ml {

// One figure per column of the evaluation debug table.
struct OpenMidEndingEvalDebugInfo {
  static constexpr int SIZE = 43;
  static const char* const titles[SIZE];
  std::array<int, SIZE> values{};
  int operator[](int i) const { return values[i]; }
};

class alignas(16) OpenMidEndingEval {
 public:
  static constexpr int NOT_COMPUTED = 200000001;

  // A position without both kings, or an evaluation before the progress
  // weights are loaded, is neutral: every figure 0.
  explicit OpenMidEndingEval(const state::NumEffectState& state);

  int value() const;
  int openingValue() const { return stageSum()[0]; }
  int midgameValue() const { return stageSum()[1]; }
  int endgameValue() const { return stageSum()[2]; }
  StageValues stageSum() const;
  // The gain in BLACK's view of capturing a piece of that kind and owner.
  static int captureValue(PtypeO ptypeO);
  // 0..15.
  int progressStage() const;
  const progress::NewProgress& progress() const { return progress_; }
  bool neutral() const { return neutral_; }

  // `state` is the position the object describes.
  OpenMidEndingEvalDebugInfo debugInfo(const state::NumEffectState& state) const;
  // The opening lane of the named members on standard error, one per line.
  void debug() const;

  void update(const state::NumEffectState& after, Move moved);
  template <Player P>
  void updateAfterMove(const state::NumEffectState& after, Move moved);

  // Fills the tables of 132 blocks (and the pin table) with the process's
  // pseudo-random numbers in -512..511; learned piece values, piece pairs
  // and the later blocks keep what they held.
  static void setRandom();
  // The score after `moved` estimated from the current lane sums and the
  // material the move changes; `state` is not read.
  int expect(const state::NumEffectState& state, Move moved) const;

  // Loads the weights file and the progress weights, each until it has
  // loaded once; true when both are loaded.
  static bool setUp();
  static bool setUp(const std::string& weightsPath);
  // Ready to evaluate: the weights and the progress weights, which mix the
  // stages and scale the values, are loaded.
  static bool initialized() { return weightsLoaded_ && progress::NewProgress::initialized(); }

  // Every figure that enters the score, for comparisons.
  bool sameFigures(const OpenMidEndingEval& o) const;

 private:
  static bool weightsLoaded_;
  mutable int value_cache;
  progress::NewProgress progress_;
  bool neutral_ = false;
  PieceMask pinned[2];
  King25Info king25[2];  // pieces, supported attackers, attacked and free squares, counts
  King25EffectEach::Cells king25_each_cells[2];
  int piece_value = 0, progress_pair_value = 0, piece_pair_value = 0, piece_pair_king_value[2] = {0, 0};
  StageValues ptypey, ptypex, king_table_value, piece_stand_value, recalculated_stage_value, pawn_advance,
      rook_mobility, bishop_mobility, lance_mobility, king_x_blocked[2], king25_effect_each[2],
      king25_effect_file_pair[2], king_rook_bishop[2];
  int black_pawn_count = 0, black_major_count = 0, black_gold_count = 0, non_pawn_stand_count[2] = {0, 0};
  NearKingCounts gold_silver_near_king = {};
  StageValues knight_blocked, pawn_drop, promoted_minor_piece, rook_pawn, rook_effect, bishop_effect, bishop_head,
      nosupport, ptype_yy, king3pieces, rook_promote_defense, piece_stand_combination, piece_stand_y, knight_check,
      knight_head, pawn_ptypeo, ptype_count_value, lance_effect_piece, ptype_y_pawn_y, bishop_and_king,
      piece_stand_turn[2], non_pawn_attacked[2], non_pawn_attacked_ptype[2];
  bool can_check[2] = {false, false};
  PawnRanks pawn_rank = {};
  Player turn = BLACK;
  PieceMask attacked_pieces[2];
  AttackedSets attacked_non_pawns;
  AttackerRecord non_pawn_attackers;
  PtypeCounts ptype_counts{};

  // Parts of recalculated_stage_value kept between moves, each rebuilt only
  // when a move can have changed what it reads.
  struct KingLines {
    uint64_t ends[2] = {~uint64_t(0), ~uint64_t(0)};  // no position has these
    uint32_t squaresAndHands = 0;
    bool operator==(const KingLines&) const = default;
  };
  KingLines king_lines;
  King25Effect::Value king25_area;
  StageValues king_line_value, near_king_value, stand_combination_value, count_combination_value;

  // What a move may have changed of the inputs of the kept parts.
  struct Changed {
    bool kingAreas = true, hands = true, nearKing = true;
  };

  static KingLines kingLines(const state::NumEffectState& state);
  void countPieces(const state::NumEffectState& state);
  void progressTerms();
  // The terms rebuilt into recalculated_stage_value after every move.
  void recalculate(const state::NumEffectState& state, const Changed& changed);
  template <Player P>
  void updatePawnDrop(const state::NumEffectState& after, Move moved);
};

}  // namespace kiv::eval::ml

#endif
