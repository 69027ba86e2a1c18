// The progress-weighted evaluation: a piece-pair (opening) term and a
// king-relative (endgame) term mixed by the progress of the attacks on both
// kings, plus position terms. Values in BLACK's view, multiples of 64.
// A plain value: searches copy it along their paths.
#ifndef KIV_EVAL_PROGRESS_EVAL_H
#define KIV_EVAL_PROGRESS_EVAL_H

#include "container/piece_vector.h"
#include "core/basic_type.h"
#include "eval/board_value_table.h"
#include "eval/endgame_eval.h"
#include "progress/king_area_progress.h"
#include "state/num_effect_state.h"

namespace kiv::eval {

struct ProgressEvalDebugInfo {
  // These are indexes into values, with SIZE last as the array length. New entries go before SIZE,
  // and the four terms from PAWN_TERM on must stay together.
  enum {
    EVAL, OPENING, ENDGAME, PROGRESS, PROGRESS_BONUS, PROGRESS_INDEPENDENT, PROGRESS_DEPENDENT, MINOR_PIECES,
    BLACK_THREAT, BLACK_DEFENSE, WHITE_THREAT, WHITE_DEFENSE, MOBILITY, ROOKS_IN_CAMP, KNIGHT_CHECK, ROOK_FILE,
    ENTERING_KING, ALL_MAJORS, SILVER_RETREAT, GOLD_RETREAT, KING_SAFETY, PIN, PAWN_TERM, LANCE_TERM, KNIGHT_TERM,
    GOLD_TERM, SIZE
  };
  int values[SIZE] = {};
  int operator[](int i) const { return values[i]; }
};

class ProgressEval {
 public:
  // Odd, while value() yields multiples of 64, so no real score can be mistaken for it.
  static constexpr int NOT_COMPUTED = 200000001;

 private:
  // Raw running sum handed to the piece-pair updates; openingValue() clears its lowest bit for
  // readers.
  int piecePair;
  EndgameEval endgame;
  progress::KingAreaProgressWithBonus progress;
  progress::KingAreaDefense defense;
  // Two-element arrays are indexed by playerToIndex(), with BLACK at 0.
  int handPawns[2], handLances[2], handKnights[2];
  int pawnCount[2], goldCount[2];
  // Written by pinValue() as a side effect of scoring the pins, not by a separate step.
  PieceMask pinned[2];
  // For each player and direction, the number of pieces in hand that could step that way in their
  // owner's view.
  int dropDirections[2][8];
  // Mobility, camp, retreat, knight check, rook file, entering king and major piece terms, summed
  // without any stage weight.
  int progressIndependent;
  // King safeties weighted by the attack on each king, plus the pins weighted by the stage.
  int progressDependent;
  // Runs from 0 to 4 and changes only when a rook or bishop, promoted or not, is captured.
  int blackMajors;
  // Unscaled, from BLACK's view and indexed by the king's owner. The attack weight is applied
  // later, so a change in progress alone does not require the neighbour squares to be scanned
  // again.
  int kingSafety[2];
  int rookMobility, bishopMobility, lanceMobility;
  // Mutable so that the const value() can fill it on first use.
  mutable int cachedValue;
  // Without both kings on the board every answer is 0.
  bool bothKings;

  static int scaledCaptureValue[PTYPEO_SIZE];

 public:
  explicit ProgressEval(const state::NumEffectState& state);

  // Takes the state after the move, in contrast to expect(), which takes the state before it.
  // Moves have to be applied one by one in game order, because the counters are adjusted by
  // differences.
  void update(const state::NumEffectState& after, Move move);
  int value() const;
  int expect(const state::NumEffectState& state, Move move) const;

  int progressStage() const;
  int combinedStage() const;
  int kingThreatLevel(Player king) const;
  int kingDefenseLevel(Player king) const;
  int scaleByAttack(int v, Player attacker) const;
  // Clearing the lowest bit rounds odd sums down to even, so 7 becomes 6 and -7 becomes -8.
  int openingValue() const { return piecePair & ~1; }
  int endgameValue() const { return endgame.value(); }
  int mobilityValue() const;
  int minorPieceValue() const;
  int progressBonus() const;
  int kingSafetyValue(const state::NumEffectState& state) const;
  PieceMask pinnedPieces(Player p) const { return pinned[playerToIndex(p)]; }
  // Forces value() to mix the stored terms again; the terms themselves are not refreshed.
  void invalidateCache() { cachedValue = NOT_COMPUTED; }

  // Not const, because computing the pin entry rewrites the stored pins.
  ProgressEvalDebugInfo debugInfo(const state::NumEffectState& state);
  static void pieceValuesAtProgress(const state::SimpleState& state, int stage, BoardValueTable& out);
  static void pieceValues(const state::SimpleState& state, BoardValueTable& out);

  // Targets measured by the scaled capture values.
  static void findThreats(const state::NumEffectState& state, Position square, PtypeO attacker, PieceVector& out);
  template <Player P>
  static void collectThreats(const state::NumEffectState& state, Position square, PtypeO attacker,
                             PieceVector& defended, PieceVector& undefended);

  // Takes levels and stage as plain numbers, so a score can be composed without an object; a, b
  // and c are added unweighted.
  static int composeValue(int opening, int endgame, int stage, int tB, int tW, int dB, int dW, int a, int b, int c);
  // Not divided by 16, unlike the same expression inside composeValue().
  static int attackDefenseLevel(int tB, int tW, int dB, int dW);
  static int captureValue(PtypeO o) { return scaledCaptureValue[ptypeOIndex(o)]; }
  static int seeScale();
  static void setUpValueTable();
  static bool setUp();
  static bool setUp(const char* fileName);
  static bool initialized();
  static int infinity() { return 2400000; }

  // The position terms.
  static int rookMobilityValue(const state::NumEffectState& state);
  static int bishopMobilityValue(const state::NumEffectState& state);
  static int lanceMobilityValue(const state::NumEffectState& state);
  static int rooksInCampValue(const state::NumEffectState& state);
  static int silverRetreatValue(const state::NumEffectState& state);
  static int goldRetreatValue(const state::NumEffectState& state);
  static int knightCheckValue(const state::NumEffectState& state);
  static int rookFileValue(const state::NumEffectState& state);
  static int enteringKingValue(Player king, const state::NumEffectState& state);
  // Not static like its neighbours, since it reads the stored count of major pieces.
  int allMajorsValue(Player side, const state::NumEffectState& state) const;
  template <Player P>
  int kingNeighbourSafety(const state::NumEffectState& state) const;
  int pinValue(const state::NumEffectState& state);

  // Counters, for tests and views.
  int dropDirection(Player p, int d) const { return dropDirections[playerToIndex(p)][d]; }
  int majorsOfBlack() const { return blackMajors; }
  const progress::KingAreaProgressWithBonus& kingAreaProgress() const { return progress; }
  const progress::KingAreaDefense& kingAreaDefense() const { return defense; }
  // Compares the stored terms exactly, so an updated object can be checked against one built
  // afresh from the same state.
  bool sameTerms(const ProgressEval& o) const;

 private:
  // Call it last, after progress, counters, mobility and king safeties have been brought up to
  // date.
  void computeProgressIndependent(const state::NumEffectState& state);
  int minorPieceValue(int stage) const;
  int pawnTerm(int stage) const;
  int lanceTerm(int stage) const;
  int knightTerm(int stage) const;
  int goldTerm() const;
};

}  // namespace kiv::eval

#endif
