// The records of the search hash table: for one position the alpha-beta
// bounds with their limits, the best move and the node count, and the
// quiescence part with its own bounds, stored moves, static value with
// threats, checkmate budgets, send-off squares and each side's
// threat-of-mate verdict. Writers take the record's spin lock; the fields
// that searches read without it are relaxed atomics.
#ifndef KIV_SEARCH_SIMPLE_HASH_RECORD_H
#define KIV_SEARCH_SIMPLE_HASH_RECORD_H

#include <cstdint>
#include <iosfwd>

#include "container/move_log_prob.h"
#include "container/move_vector.h"
#include "core/basic_type.h"
#include "effect/effect_query.h"
#include "misc/relaxed.h"
#include "misc/spin_lock.h"
#include "state/num_effect_state.h"

namespace kiv::search {

// a is better for p than b.
constexpr bool betterThan(Player p, int a, int b) { return p == BLACK ? a > b : a < b; }

// Whether the opponent threatens to mate the side that owns the state.
struct ThreatmateState {
  enum Kind : uint8_t {
    UNKNOWN = 0,
    THREATMATE = 1,
    MAYBE_THREATMATE = 2,
    CHECK_AFTER_THREATMATE = 3,
    MAY_HAVE_CHECKMATE = 4,
  };
  misc::Relaxed<Move> move{MOVE_INVALID};
  misc::Relaxed<uint8_t> kind{UNKNOWN};
  // A copy gets a free lock of its own.
  mutable misc::SpinLock lock;

  Kind status() const { return static_cast<Kind>(kind.load()); }
  Move threatMove() const { return move; }
};
std::ostream& operator<<(std::ostream& os, const ThreatmateState& s);

// BLACK's state first, WHITE's second.
class DualThreatmateState {
  ThreatmateState states[2];

 public:
  ThreatmateState& operator[](Player p) { return states[playerToIndex(p)]; }
  const ThreatmateState& operator[](Player p) const { return states[playerToIndex(p)]; }
  void setThreatmate(Player p, Move threat);
};
std::ostream& operator<<(std::ostream& os, const DualThreatmateState& s);

// Up to four moves, the best first.
class QuiescenceMoveList {
  misc::Relaxed<Move> entries[4];
  misc::Relaxed<uint8_t> count{0};

 public:
  static constexpr unsigned capacity() { return 4; }
  QuiescenceMoveList() {
    for (auto& m : entries) m = MOVE_INVALID;
  }
  unsigned size() const { return count; }
  bool empty() const { return count == 0; }
  Move operator[](unsigned i) const { return entries[i]; }
  int indexOf(Move m) const;
  bool isMember(Move m) const { return indexOf(m) >= 0; }
  void clear() { count = 0; }
  void push_back(Move m);
  // m goes to the front; the moves before its old place shift back by one.
  // A move not in the list is inserted at the front, the fourth dropped.
  void moveToFront(Move m);
};

struct ThreatPair {
  int value = 0;
  Move move = MOVE_INVALID;
};

class QuiescenceRecord {
 public:
  enum StaticValueType : uint8_t { UNKNOWN = 0, UPPER_BOUND = 1, EXACT = 2 };
  // A depth from which a result holds whatever the request.
  static constexpr int EXACT_DEPTH = 127;
  static constexpr int SUFFICIENT_DEPTH = 126;

  misc::Relaxed<int> upperBound{0};
  misc::Relaxed<int> lowerBound{0};
  QuiescenceMoveList moves;
  misc::Relaxed<int> staticValue{0};
  misc::Relaxed<ThreatPair> threat1;
  misc::Relaxed<ThreatPair> threat2;
  misc::Relaxed<int> checkmateRead{0};
  misc::Relaxed<int> threatmateRead{0};
  effect::SendOffSquareVector sendOffSquares;
  misc::Relaxed<int8_t> upperDepth{-128};
  misc::Relaxed<int8_t> lowerDepth{-128};
  misc::Relaxed<int8_t> staticValueDepth{-128};
  misc::Relaxed<uint8_t> staticValueType{UNKNOWN};
  misc::Relaxed<bool> sendOffsReady{false};
  mutable misc::SpinLock lock;
  DualThreatmateState threatmate;
  uint16_t oracleA[3] = {0, 0, 0};
  uint16_t oracleT[3] = {0, 0, 0};

  // The part of n not yet granted to a threatmate (checkmate) search; the
  // granted budget becomes n.
  int updateThreatmateRead(int n);
  int updateCheckmateRead(int n);
  void setStaticValue(StaticValueType type, int value, int depth, const ThreatPair& t1, const ThreatPair& t2);
  void setUpperBound(int depth, int value);
  void setLowerBound(int depth, int value, Move best);
  // The stored moves after the first.
  void loadMoves(MoveVector& out) const;
  void storeMoves(const MoveVector& given);
  // The send-off squares of attacker P next to the other king, computed once.
  template <Player P>
  const effect::SendOffSquareVector& sendOffs(const state::NumEffectState& state);
  Move bestMove() const { return moves.empty() ? MOVE_INVALID : moves[0]; }
  void dump(std::ostream& os) const;
  static const char* staticValueTypeMark(StaticValueType type);
};

class SimpleHashRecord {
 public:
  // Results no deeper search changes are stored with this limit.
  static constexpr int FINAL_LIMIT = 10000;

  misc::Relaxed<int16_t> upperLimit{-1};
  misc::Relaxed<int16_t> lowerLimit{-1};
  misc::Relaxed<int> upperBound{0};
  misc::Relaxed<int> lowerBound{0};
  misc::Relaxed<MoveLogProb> best;
  // Nodes spent below the position; added under the lock.
  misc::Relaxed<uint64_t> nodeCount{0};
  mutable misc::SpinLock lock;
  QuiescenceRecord qrecord;
  misc::Relaxed<bool> inCheck{false};

  MoveLogProb bestMove() const;
  bool hasUpperBound() const { return upperLimit >= 0; }
  bool hasLowerBound() const { return lowerLimit >= 0; }
  void addNodeCount(uint64_t n);
  // Both bounds at the limit; a move without a destination leaves no best move.
  void setAbsoluteValue(Move best, int value, int limit);
  void setAbsoluteValue(const MoveLogProb& best, int value, int limit);
  // p: the side to move of the record's position.
  void setLowerBound(Player p, int limit, const MoveLogProb& best, int value);
  void setUpperBound(Player p, int limit, const MoveLogProb& best, int value);
  void dump(std::ostream& os) const;
};

}  // namespace kiv::search

#endif
