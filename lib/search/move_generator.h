// The moves of one alpha-beta node, one at a time with their costs, in
// phases from the most forcing to all: escapes, recaptures, threatmate
// breakers, captures of attacked pieces, then every other move rated by
// the move-rating model. A table of marks keeps later phases from giving a
// move again.
#ifndef KIV_SEARCH_MOVE_GENERATOR_H
#define KIV_SEARCH_MOVE_GENERATOR_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "container/log_prob_vector.h"
#include "container/move_vector.h"
#include "core/basic_type.h"
#include "rating/rating_context.h"
#include "search/search_state2.h"
#include "search/simple_hash_record.h"
#include "state/num_effect_state.h"

namespace kiv::rating {
class StandardFeatureSet;
}

namespace kiv::search {

// The moves produced at the current node: one byte per destination and
// moving piece (or dropped type) holding the generation that marked it.
class MoveMarkTable {
 public:
  static constexpr int ROWS = 144;
  static constexpr int COLUMNS = 96;
  MoveMarkTable() { clear(); }
  void clear();
  // Forgets every mark; the table is wiped once every 255 generations.
  void nextGeneration();
  // True when m was not marked and is marked now.
  bool mark(const state::NumEffectState& state, Move m);
  bool isMarked(const state::NumEffectState& state, Move m) const;
  uint8_t generation() const { return generation_; }
  bool allZero() const;

 private:
  uint8_t* slot(const state::NumEffectState& state, Move m);
  uint8_t marks[ROWS][COLUMNS];
  uint8_t generation_;
};

class MoveGenerator {
 public:
  enum Category { INITIAL = 0, KING_ESCAPE, TAKEBACK, BREAK_THREATMATE, TACTICAL, SENTINEL, TESUJI, ALL };
  static constexpr int CATEGORY_SIZE = 8;
  static const char* const categoryNames[CATEGORY_SIZE];
  using Entry = std::pair<LogProbVector, std::string>;

  MoveGenerator();
  // On the heap; a failed allocation is reported and thrown as container::TableFull.
  static std::unique_ptr<MoveGenerator> allocate();
  // The rating model shared by every generator; loads the rating files once.
  static void initOnce();
  static const rating::StandardFeatureSet* featureSet();

  // Prepares the node. moveToMark (the table move the caller tries first)
  // is never given by the marking phases.
  void init(int limit, const SimpleHashRecord* record, const state::NumEffectState& state, PieceMask myPins,
            PieceMask opponentPins, int progressStage, bool fullRating, Move moveToMark, bool exchangeMode);
  // The same with the masks and the stage read from an evaluator.
  template <class E>
  void init(int limit, const SimpleHashRecord* record, const E& eval, const state::NumEffectState& state,
            bool fullRating, Move moveToMark, bool exchangeMode) {
    init(limit, record, state, eval.pinnedPieces(state.turn()), eval.pinnedPieces(alt(state.turn())),
         eval.progressStage(), fullRating, moveToMark, exchangeMode);
  }

  // MOVE_INVALID with cost 0 at the end.
  template <Player P>
  MoveLogProb nextMove(const SearchState2Core& s);
  // The same for the categories KING_ESCAPE to TACTICAL.
  template <Player P>
  MoveLogProb nextTacticalMove(const SearchState2Core& s);
  // Every pair both walks give, without illegal king moves and moves of pinned pieces.
  template <Player P>
  void generateAll(const SearchState2Core& s, LogProbVector& out);
  void generateAll(Player p, const SearchState2Core& s, LogProbVector& out);
  // One entry per category that has a generator; only KING_ESCAPE when it gives moves.
  void generateByCategory(Player p, const SearchState2Core& s, std::vector<Entry>& out);
  void dump(std::ostream& os) const;
  void dump() const;

  // The phases.
  template <Player P>
  void generateKingEscape(const SearchState2Core& s);
  template <Player P>
  void generateTakeBack(const SearchState2Core& s);
  template <Player P>
  void generateBreakThreatmate(const SearchState2Core& s);
  template <Player P>
  void generateTactical(const SearchState2Core& s);
  template <Player P>
  void generateTesuji(const SearchState2Core& s);
  template <Player P>
  void generateAllMoves(const SearchState2Core& s);
  template <Player P>
  void addTacticalMoves(const state::NumEffectState& state, const rating::RatingContext& context,
                        const MoveVector& candidates);

  const LogProbVector& moveList() const { return moves; }
  int cursorValue() const { return cursor; }
  int limitValue() const { return limit; }
  bool exchangeMode() const { return exchangeMode_; }
  bool fullRating() const { return fullRating_; }
  const MoveMarkTable& markTable() const { return marks; }
  const rating::RatingContext& context() const { return ratingContext; }

  // Tests replace it to see a failed allocation.
  static MoveGenerator* (*allocator)();

 private:
  using Phase = void (MoveGenerator::*)(const SearchState2Core&);
  template <Player P>
  static Phase phase(int category);
  template <Player P>
  bool leavesPin(const state::NumEffectState& state, Move m) const;
  bool inCheck(const state::NumEffectState& state) const;
  // Skips a marked move, else marks and appends it.
  void appendUnmarked(const state::NumEffectState& state, Move m, int cost);
  MoveLogProb takeNext() {
    ++tried;
    return moves[index++];
  }

  LogProbVector moves;
  int cursor = INITIAL;
  unsigned index = 0;
  const SimpleHashRecord* record = nullptr;
  int limit = 0;
  int tried = 0;
  MoveMarkTable marks;
  rating::RatingContext ratingContext;
  bool exchangeMode_ = false;
  bool fullRating_ = false;
};

}  // namespace kiv::search

#endif
