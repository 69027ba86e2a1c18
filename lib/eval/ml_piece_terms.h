// Terms of the learned evaluation about single kinds of pieces: where they
// stand, pawns and pawn files, the lance's line, knights, golds and silvers,
// piece counts and the kinds a player owns.
#ifndef KIV_EVAL_ML_PIECE_TERMS_H
#define KIV_EVAL_ML_PIECE_TERMS_H

#include <cstdint>

#include "eval/ml_major_pieces.h"
#include "eval/ml_weights.h"

namespace kiv::eval::ml {

// ------------------------------------------------------ piece positions
class PtypeX {
 public:
  static void setUp(const Weights& w, int stage);  // 80
  static StageValues eval(const state::NumEffectState& state);
  template <Player P>
  static StageValues evalWithUpdate(const state::NumEffectState& after, Move moved, StageValues value);
};

class PtypeY {
 public:
  static void setUp(const Weights& w, int stage);  // 144
  static StageValues eval(const state::NumEffectState& state);
  template <Player P>
  static StageValues evalWithUpdate(const state::NumEffectState& after, Move moved, StageValues value);
};

// Unpromoted pawns with an own piece right in front.
class PawnAdvance {
 public:
  static void setUp(const Weights& w, int stage);  // 9
  static StageValues eval(const state::NumEffectState& state);
  template <Player P>
  static void evalWithUpdate(const state::NumEffectState& after, Move moved, StageValues& value);
};

// ------------------------------------------------------------ pawn files
class PawnDrop {
 public:
  static void setUp(const Weights& w, int stage);   // 18: own then opponent king distance
  static void setUp2(const Weights& w, int stage);  // 162: opponent then own
  static void setUp3(const Weights& w);             // 270 king file
  static void setUp4(const Weights& w);             // 54 with a pawn in hand: distances
  static void setUp5(const Weights& w);             // 270 with a pawn in hand: king file
  static void setUp6(const Weights& w);             // 486 with a pawn in hand: distance and rank
  static void setUp7(const Weights& w);             // 30 one side's pawn on the file
  static void setUp8(const Weights& w);             // 108 presence by own king distance
  static StageValues eval(const state::NumEffectState& state);
  // The contribution of board file i (1 to 9), with the players' pawns on
  // that file as given (BLACK's, WHITE's) and the rest from the state.
  static StageValues fileContribution(const state::NumEffectState& state, int file, bool blackPawn, bool whitePawn);
  static StageValues fileContribution(const state::NumEffectState& state, int file);
  // Index f(K, i) into a king-file table's opponent half, and 45 + f(K, i).
  static int opponentKingFileIndex(Piece king, int file);
  static int ownKingFileIndex(Piece king, int file) { return 45 + opponentKingFileIndex(king, file); }
};

// What stands on the two squares in front of each pawn.
class PawnPtypeO {
 public:
  static void setUp(const Weights& w);   // 3072
  static void setUp2(const Weights& w);  // 27648
  static StageValues eval(const state::NumEffectState& state);
  template <Player P>
  static StageValues evalWithUpdate(const state::NumEffectState& after, Move moved, const PawnRanks& pawnRanks,
                                    StageValues value);
};

// Every other piece by its rank and the rank of its owner's pawn on its file.
class PtypeYPawnY {
 public:
  static void setUp(const Weights& w);  // 4320
  static StageValues eval(const state::NumEffectState& state, const PawnRanks& pawnRanks);
  template <Player P>
  static void evalWithUpdate(const state::NumEffectState& after, Move moved, const PawnRanks& pawnRanks,
                             StageValues& value);
};

class LanceEffectPiece {
 public:
  static void setUp(const Weights& w);  // 29376
  static StageValues eval(const state::NumEffectState& state);
};

// ---------------------------------------------------------------- knights
class KnightCheck {
 public:
  static void setUp(const Weights& w, int stage);  // 1
  static void setUp2(const Weights& w);            // 27
  static StageValues eval(const state::NumEffectState& state);
};

class KnightHead {
 public:
  static void setUp(const Weights& w);   // 432
  static void setUp2(const Weights& w);  // 27
  static StageValues eval(const state::NumEffectState& state);
};

class KnightBlocked {
 public:
  static void setUp(const Weights& w, int stage);  // 9
  static StageValues eval(const state::NumEffectState& state);
};

// ------------------------------------------------------ golds and silvers
class PieceRetreatBlockedTable {
 public:
  static void setUp(const Weights& w);  // 42
};

class GoldRetreat {
 public:
  static void setUp(const Weights& w, int stage);  // 9
  static void setUp2(const Weights& w);            // 459
  static StageValues eval(const state::NumEffectState& state);
};

class SilverRetreat {
 public:
  static void setUp(const Weights& w, int stage);  // 9
  static void setUp2(const Weights& w);            // 459
  static StageValues eval(const state::NumEffectState& state);
};

// Golds and silvers within one, two and three squares of their own king.
using NearKingCounts = int[2][3];
class GoldSilverNearKing {
 public:
  static void setUp(const Weights& w);   // 3645
  static void setUp2(const Weights& w);  // 29160
  static void count(const state::NumEffectState& state, NearKingCounts& out);
  static StageValues eval(const state::NumEffectState& state, const NearKingCounts& counts);
  // The first six entries of the combination table are never read.
  static bool unread2(unsigned index) { return index % 9720 < 6; }
};

// ---------------------------------------------------------- piece counts
// Per player and Ptype: pieces on the board or in hand, and on the board.
struct PtypeCounts {
  int count[2][16];
  int boardCount[2][16];
  // Bit PtypeO + 16 for every kind a player owns; kings never.
  uint32_t ptypeOMask;
  bool operator==(const PtypeCounts&) const = default;
};
void computePtypeCounts(const state::NumEffectState& state, PtypeCounts& out);

class PtypeCountValue {
 public:
  static void setUp3(const Weights& w);  // 480, folded into the own-king table
  static void setUp(const Weights& w);   // 6720 own king
  static void setUp2(const Weights& w);  // 6720 opponent king
  static StageValues eval(const state::NumEffectState& state, const PtypeCounts& counts);
  // Updates the counts and the value.
  template <Player P>
  static void evalWithUpdate(const state::NumEffectState& after, Move moved, PtypeCounts& counts, StageValues& value);
};

// ---------------------------------------------------------- piece kinds
class PromotedMinorPiece {
 public:
  static void setUp2(const Weights& w);  // 27
  static void setUp(const Weights& w);   // 486
  static StageValues eval(const state::NumEffectState& state);
  static StageValues evalWithUpdate(const state::NumEffectState& after, Move moved, const StageValues& value);
};

class PtypeCombination {
 public:
  // 24576 values in the file's own order of kinds.
  static void setUp(const Weights& w);
  static StageValues eval(uint32_t ptypeOMask);
  // The table index of file position j.
  static int index(int j);
  static const StageValues& entry(int index);
};

class NoPawnOnStand {
 public:
  static void setUp(const Weights& w, int stage);
  static StageValues eval(const state::NumEffectState& state, int blackPawnCount);
  static int blackPawnCount(const state::NumEffectState& state);
};

class AllGold {
 public:
  static void setUp(const Weights& w, int stage);
  static StageValues eval(int blackGoldCount);
  static int blackGoldCount(const state::NumEffectState& state);
};

}  // namespace kiv::eval::ml

#endif
