// Terms of the learned evaluation about the rooks and bishops: their lines
// measured against both kings, the bishop's head, the rook against a singly
// defended blocker, rook and own pawn, bishop towards the enemy king, the
// king with a rook and a bishop, the two rooks or bishops together, and who
// owns all four.
#ifndef KIV_EVAL_ML_MAJOR_PIECES_H
#define KIV_EVAL_ML_MAJOR_PIECES_H

#include "eval/ml_weights.h"

namespace kiv::eval::ml {

// Cells of a line end or a square against a king, offsets -9..9 each.
constexpr int LINE_CELLS = 19 * 19;

// Swept squares and line ends of the two rooks (bishops) against both kings.
// Every sum over swept squares is folded at load time into end tables per
// direction, so a piece costs two square and eight end lookups.
template <bool Rook>
class LineEffect {
 public:
  static constexpr int KING_TABLE = 612, PIECE_TABLE = 32, END_BLOCK = 117504;
  static constexpr int END_TABLE = 2 * LINE_CELLS * 32;

  // Swept-square weights against the opponent's king, then the own king.
  static void setUpStage(const Weights& w, int stage);
  // Weights of what stands at a line end.
  static void setUp2(const Weights& w);
  // The line-end block; builds the end and square tables from it and the
  // tables stored before.
  static void setUp(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);

 private:
  static StageValues attackTable_[KING_TABLE], defenseTable_[KING_TABLE], pieceTable_[PIECE_TABLE];
  // [side 0 attack, 1 defence][owner direction]
  static StageValues endTable_[2][4][END_TABLE];
  static StageValues squareTable_[2][2 * LINE_CELLS];
};
using RookEffect = LineEffect<true>;
using BishopEffect = LineEffect<false>;

class BishopHead {
 public:
  static void setUp3(const Weights& w);  // 96
  static void setUp(const Weights& w);   // 14688; reads the block of setUp3
  static void setUp2(const Weights& w);  // 480
  static StageValues eval(const state::NumEffectState& state);
  // Rows 0 and 17 of the big block are never read.
  static bool unread(unsigned index) {
    const unsigned row = index % 4896 / 153;
    return row == 0 || row == 17;
  }
};

class RookPromoteDefense {
 public:
  static void setUp(const Weights& w);   // 768
  static void setUp2(const Weights& w);  // 432
  static StageValues eval(const state::NumEffectState& state);
};

// Rank 1 to 9 of each player's unpromoted pawn on files 1 to 9, 0 for none.
using PawnRanks = int[2][9];
void computePawnRanks(const state::NumEffectState& state, PawnRanks& out);

class RookPawn {
 public:
  static void setUp2(const Weights& w);  // 540
  static void setUp(const Weights& w);   // 9720
  static StageValues eval(const state::NumEffectState& state, const PawnRanks& pawnRanks);
};

class BishopAndKing {
 public:
  static void setUp(const Weights& w);   // own pieces between, 27
  static void setUp2(const Weights& w);  // opponent pieces between, 27
  static void setUp3(const Weights& w);  // all pieces between, 27
  static StageValues eval(const state::NumEffectState& state);
};

class KingRookBishop {
 public:
  static constexpr unsigned ENTRIES = 16 * 153 * 153;
  static void setUp(const Weights& w);  // 1123632
  // P's king's term in P's view.
  template <Player P>
  static StageValues eval(const state::NumEffectState& state);
};

class RookRook {
 public:
  static void setUp(const Weights& w);  // 384
  static StageValues eval(const state::NumEffectState& state);
};

class BishopBishop {
 public:
  static void setUp(const Weights& w);  // 192
  static StageValues eval(const state::NumEffectState& state);
};

class RookRookY {
 public:
  // 2400 values, expanded by the symmetry of the two rooks.
  static void setUp(const Weights& w);
  static StageValues eval(const state::NumEffectState& state);
  // The expanded entry (g × 10 + a) × 10 + b.
  static const StageValues& entry(int index);
};

class AllMajor {
 public:
  static void setUp(const Weights& w, int stage);  // one value
  // From the number of rooks and bishops BLACK owns on the board or in hand.
  static StageValues eval(int blackMajorCount);
  static int blackMajorCount(const state::NumEffectState& state);
};

}  // namespace kiv::eval::ml

#endif
