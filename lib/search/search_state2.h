// The working position of one search thread and what the searches know of
// the path from the root to the current node: the moves, their path hash,
// the hash record of every node, the repetition history, a principal
// variation and a node mark per ply, the killer tables shared by all copies
// of one search, and the checkmate and threatmate probes.
#ifndef KIV_SEARCH_SEARCH_STATE2_H
#define KIV_SEARCH_SEARCH_STATE2_H

#include <cassert>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>

#include "checkmate/dual_dfpn.h"
#include "checkmate/fixed_depth.h"
#include "container/bounded_vector.h"
#include "container/move_stack.h"
#include "container/move_vector.h"
#include "core/basic_type.h"
#include "hash/hash_key.h"
#include "misc/align16_new.h"
#include "misc/relaxed.h"
#include "misc/scope_exit.h"
#include "search/killer_moves.h"
#include "hash/move_path_hash.h"
#include "search/repetition_table.h"
#include "search/simple_hash_record.h"
#include "state/num_effect_state.h"

namespace kiv::search {

// The hash record of each node on the path; entry 0 is the root's.
class RecordStack {
 public:
  static constexpr unsigned CAPACITY = 64;
  RecordStack() { clear(); }
  void clear() {
    records[0] = nullptr;
    count = 1;
  }
  bool full() const { return count >= CAPACITY; }
  // Throws std::length_error when the path would pass the capacity.
  void push(SimpleHashRecord* r = nullptr) {
    if (count >= CAPACITY) throw std::length_error("search path too deep");
    records[count++] = r;
  }
  void pop() {
    assert(count > 1);
    --count;
  }
  SimpleHashRecord* top() const { return records[count - 1]; }
  void setTop(SimpleHashRecord* r) { records[count - 1] = r; }
  SimpleHashRecord* operator[](unsigned i) const { return records[i]; }
  unsigned size() const { return count; }
  void dump(std::ostream& os) const;
  void dump() const;

 private:
  SimpleHashRecord* records[CAPACITY];
  unsigned count;
};

class PvVector : public container::BoundedVector<Move, 64> {
 public:
  // pv = first, then child's moves as far as they fit.
  static void set(PvVector& pv, Move first, const PvVector& child);
};

class SearchState2Core : public misc::Align16New {
 public:
  // The deepest ply (moves from the root) a search path may reach; the
  // per-ply arrays hold one entry more, for the root.
  static constexpr int MAX_PLY = 63;

  state::NumEffectState state;
  checkmate::DualDfpn* checkmateSearcher;
  MovePathHash path;
  MoveStack moveStack;
  int32_t rootDepth = 0;
  RecordStack recordStack;
  RepetitionTable repetitionTable;
  // The root's index in repetitionTable: the game's positions come first.
  int32_t historyRoot = 0;
  // What a draw by repeating one of the game's positions is worth beyond a
  // search's draw value, for each time the game had the position (BLACK's
  // view; the side to move at the root pays for repeating).
  int32_t gameDrawValue = 0;
  std::shared_ptr<SearchState2Shared> shared;
  PvVector pv[MAX_PLY + 1];
  int32_t nodeType[MAX_PLY + 1] = {};
  // Set by other threads of a parallel search to abandon this tree's work.
  misc::Relaxed<bool> stopFlag{false};

  // Allocates the killer block of a new root; replaceable for tests of a
  // failed allocation.
  static std::shared_ptr<SearchState2Shared> (*makeShared)();

  SearchState2Core(const state::NumEffectState& position, checkmate::DualDfpn& checkmate);
  SearchState2Core(const SearchState2Core&) = default;
  SearchState2Core& operator=(const SearchState2Core&) = default;
  virtual ~SearchState2Core();

  // A new root: the position, empty stacks and history, a new killer block.
  virtual void setState(const state::NumEffectState& position);
  virtual void show(std::ostream& os, Move best) const;
  int show(Move best) const;

  // The game's moves before the root.
  void setHistory(const MoveStack& history);
  // The game's moves and positions up to the root, whose position is the
  // last of `positions`; the searches then count repetitions over both.
  void setHistory(const MoveStack& moves, const RepetitionTable& positions);
  // A new killer block whose reply table is a copy of source.
  void renewShared(const ReplyMoveTable& source);

  // Moves made since the root.
  int curDepth() const { return static_cast<int>(moveStack.size()) - 2 - rootDepth; }
  // Whether a move may still be made below the current node.
  bool canDeepen() const { return curDepth() < MAX_PLY; }
  Move lastMove(int i = 1) const { return moveStack.lastMove(static_cast<size_t>(i)); }
  const hash::HashKey& currentHash() const { return repetitionTable.history().back(); }

  void pushPass();
  void popPass();

  // Makes m (of P, the side to move) with all the path bookkeeping, calls
  // f(), and undoes everything, also when f throws. Throws
  // std::length_error past the deepest ply, with nothing changed.
  template <Player P, class F>
  void doUndoMove(Move m, F&& f);
  // The same for P's pass.
  template <Player P, class F>
  void doUndoPass(F&& f);

  void setKillerMove(Move best);
  void getKillerMoves(MoveVector& out) const;

  // The checkmate probes; P is the side to move.
  template <Player P>
  bool hasImmediateCheckmate(int depth, Move& mate);
  template <Player P>
  bool hasImmediateThreatmate(int depth, Move& threat);
  template <Player P>
  bool searchCheckmate(int nodeLimit, Move& mate);
  template <Player P>
  bool searchThreatmate(int nodeLimit, Move& threat);

  // The value of P's move into `key` by the repetition rules, BLACK's
  // view; none when the position is new to the line, or when the other
  // side's perpetual check repeats it before the fourth occurrence (the
  // game goes on, and the checker has to turn off). A draw is worth
  // drawValue, plus gameDrawValue for each occurrence in the game; the
  // fourth occurrence of a perpetual check decides; before it, P's own
  // perpetual check is worth ownChecks(), a loss for P that is not decided.
  template <Player P, class OwnChecks>
  std::optional<int> repetitionValue(const hash::HashKey& key, int drawValue, OwnChecks ownChecks) const;

  bool isLastMoveKingRelated() const;
  int countCaptureInCheckAfterThreatmate(Player attacker, int offset) const;

 protected:
  void setStateCore(const state::NumEffectState& position);
  // Flips the side to move of state until the scope ends.
  struct SidePasses {
    state::NumEffectState& s;
    explicit SidePasses(state::NumEffectState& st) : s(st) { s.changeTurn(); }
    ~SidePasses() { s.changeTurn(); }
    SidePasses(const SidePasses&) = delete;
    SidePasses& operator=(const SidePasses&) = delete;
  };
};

class SearchState2 : public SearchState2Core {
 public:
  int32_t rootLimit = 0;
  int32_t curLimit = 0;

  SearchState2(const state::NumEffectState& position, checkmate::DualDfpn& checkmate);
  void setState(const state::NumEffectState& position) override;
  void show(std::ostream& os, Move best) const override;
  using SearchState2Core::show;
  // Consecutive pairs, from the current node back, of a non-pawn piece
  // moving without capture and the checked side capturing it there.
  int countSacrificeCheck(int maxPlies) const;
};

// ---------------------------------------------------------------- templates
template <Player P, class F>
void SearchState2Core::doUndoMove(Move m, F&& f) {
  assert(state.turn() == P);
  const hash::HashKey key = currentHash().afterMove(m);
  const MovePathHash savedPath = path;
  const int ply = curDepth();
  recordStack.push();
  moveStack.push(m);
  path.pushMove(m);
  misc::ScopeExit undo([&] {
    path = savedPath;
    moveStack.pop();
    recordStack.pop();
  });
  nodeType[ply + 1] = -nodeType[ply];
  // The made move is taken back by the state only when the callee returns,
  // so an exception is held until then.
  std::exception_ptr error;
  auto body = [&](Position) {
    try {
      repetitionTable.push(key, state);
      misc::ScopeExit popKey([&] { repetitionTable.pop(); });
      f();
    } catch (...) {
      error = std::current_exception();
    }
  };
  state.callWithMove<P>(m, body);
  if (error) std::rethrow_exception(error);
}

template <Player P, class F>
void SearchState2Core::doUndoPass(F&& f) {
  assert(state.turn() == P);
  pushPass();
  misc::ScopeExit undo([&] { popPass(); });
  f();
}

template <Player P, class OwnChecks>
std::optional<int> SearchState2Core::repetitionValue(const hash::HashKey& key, int drawValue,
                                                     OwnChecks ownChecks) const {
  // Beyond every value a search proves, as the rules' other outcomes.
  constexpr int DECIDED = 200000000;
  const RepetitionTable::Repetition r = repetitionTable.repetitionAfter(key, P, historyRoot);
  switch (r.kind) {
    case RepetitionTable::Repetition::DRAW:
      return drawValue + gameDrawValue * r.earlier;
    case RepetitionTable::Repetition::WIN:
      return P == BLACK ? DECIDED : -DECIDED;
    case RepetitionTable::Repetition::LOSS:
      return P == BLACK ? -DECIDED : DECIDED;
    case RepetitionTable::Repetition::OWN_CHECKS:
      return ownChecks();
    default:
      return std::nullopt;
  }
}

template <Player P>
bool SearchState2Core::hasImmediateCheckmate(int depth, Move& mate) {
  checkmate::FixedDepthCheckmateSearch search(state);
  return search.attack<P>(depth, mate).isProven();
}

template <Player P>
bool SearchState2Core::hasImmediateThreatmate(int depth, Move& threat) {
  SidePasses pass(state);
  checkmate::FixedDepthCheckmateSearch search(state);
  return search.attack<alt(P)>(depth, threat).isProven();
}

template <Player P>
bool SearchState2Core::searchCheckmate(int nodeLimit, Move& mate) {
  return checkmateSearcher->findCheckmateMove<P>(nodeLimit, state, currentHash(), path, mate, lastMove());
}

template <Player P>
bool SearchState2Core::searchThreatmate(int nodeLimit, Move& threat) {
  hash::HashKey key = currentHash();
  key.changeTurn();
  const MovePathHash fresh{P == BLACK ? 1u : 0u, 0};
  SidePasses pass(state);
  return checkmateSearcher->findCheckmateMove<alt(P)>(nodeLimit, state, key, fresh, threat, Move::PASS(P));
}

}  // namespace kiv::search

#endif
