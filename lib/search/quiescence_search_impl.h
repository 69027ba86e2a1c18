// The bodies of QuiescenceSearch<E>, included only by the files that
// instantiate it for one evaluation class.
#ifndef KIV_SEARCH_QUIESCENCE_SEARCH_IMPL_H
#define KIV_SEARCH_QUIESCENCE_SEARCH_IMPL_H

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>

#include "checkmate/one_move_mate.h"
#include "eval/see.h"
#include "misc/scope_exit.h"
#include "misc/spin_lock.h"
#include "move_generator/attack_square.h"
#include "move_generator/capture.h"
#include "move_generator/move_action.h"
#include "move_generator/legal_moves.h"
#include "move_generator/quiet_promotions.h"
#include "search/capture_order.h"
#include "search/move_stack_rejections.h"
#include "search/quiescence_generator.h"
#include "search/quiescence_search.h"

namespace kiv::search {

namespace qdetail {
using namespace quiescence_values;
// Index 0 stands for "no square", so callers use this test before reading a move's destination. It
// is false for a pass and for the absent moves that lastMove() yields near the start of a game.
inline bool hasDestination(Move m) { return m.to().index() != 0 && m.to().isOnBoard(); }
// The captured type as the move keeps it: a captured dragon is PROOK, not ROOK.
inline bool captured(Move m, Ptype t) { return m.isCapture() && m.capturePtype() == t; }
// Scores are absolute: larger favours BLACK and smaller favours WHITE, so nothing is negated
// between plies. The test is strict, and !better<P>(a, b) reads "b is at least as good as a for
// P". For example, better<WHITE>(-200, 100) is true, while better<P>(100, 100) is false for both
// players.
template <Player P>
constexpr bool better(int a, int b) {
  return P == BLACK ? a > b : a < b;
}
// Takes 64-bit input so that callers can add margins to a wide window without overflowing int. The
// cast is lossless as long as lo and hi fit in int, and lo must not exceed hi, as std::clamp
// requires.
inline int clampToInt(int64_t v, int64_t lo, int64_t hi) { return static_cast<int>(std::clamp(v, lo, hi)); }

// Threatmate kind inherited from the parent's, by (kind * 2 + in check).
constexpr uint8_t INHERITED_KIND[10] = {0, 0, 4, 3, 4, 3, 2, 0, 0, 0};

// The pass on the search state while the object lives; undone on unwind.
class NullMove {
  SearchState2Core& s;
  // True while this object owes the state a popPass(). It lets the destructor tell a pass that is
  // still on the state from one already taken back by undo().
  bool on = false;

 public:
  explicit NullMove(SearchState2Core& state) : s(state) { make(); }
  ~NullMove() {
    if (on) s.popPass();
  }
  // The flag is set after pushPass() returns, so a push that throws is not followed by a pop.
  // Calling this while a pass is already on would leave one push without its pop.
  void make() {
    s.pushPass();
    on = true;
  }
  // Expects a pass to be on; there is no check here. Clearing the flag keeps the destructor from
  // popping a second time.
  void undo() {
    s.popPass();
    on = false;
  }
  // A copy would carry the same flag and pop the same pass again, so copying is ruled out.
  NullMove(const NullMove&) = delete;
  NullMove& operator=(const NullMove&) = delete;
};
}  // namespace qdetail

// Keeps pointers to the state and the table, so both must outlive the search object. The path
// depth at construction becomes the root depth, so an object built at one position counts its
// plies from there.
template <class E>
QuiescenceSearch<E>::QuiescenceSearch(SearchState2Core& state, SimpleHashTable& t)
    : searchState(&state), table(&t), rootDepth_(state.path.depth) {}

// Takes a snapshot of the four bound fields under the record's lock. Reading them one by one
// without it could pair one thread's bound with another thread's depth, and the depth decides
// whether the bound may be trusted.
template <class E>
typename QuiescenceSearch<E>::Bounds QuiescenceSearch<E>::readBounds(const QuiescenceRecord& r) {
  misc::SpinLock::Guard g(r.lock);
  return Bounds{r.lowerBound, r.lowerDepth, r.upperBound, r.upperDepth};
}

template <class E>
QuiescenceRecord* QuiescenceSearch<E>::parentRecord() const {
  return grandRecord(1);
}

// Counts back from the top of the record stack: 0 is the current node, 1 its parent. The result is
// null when the stack is too short or when that node has no table record, so callers must test it.
template <class E>
QuiescenceRecord* QuiescenceSearch<E>::grandRecord(unsigned plies) const {
  const RecordStack& rs = searchState->recordStack;
  // Guards the unsigned subtraction below. With three records, plies 2 gives index 0, while plies
  // 3 fails the test 3 < 4 and gives null instead of wrapping round.
  if (rs.size() < plies + 1) return nullptr;
  SimpleHashRecord* r = rs[rs.size() - 1 - plies];
  return r ? &r->qrecord : nullptr;
}

// Plays m just for the duration of f, touching the board and the path hash but neither the record
// stack nor the repetition table here. It serves the static estimates, which look a move or two
// ahead without opening a full search node.
template <class E>
template <Player P, class F>
void QuiescenceSearch<E>::makeTransient(Move m, F&& f) {
  const MovePathHash saved = searchState->path;
  searchState->path.pushMove(m);
  // The path is put back on every way out, including the rethrow at the end.
  misc::ScopeExit restore([&] { searchState->path = saved; });
  std::exception_ptr error;
  auto body = [&](Position) {
    // An exception from f is held back until callWithMove has returned, so that it does not unwind
    // through the board update and leave m half undone. It is rethrown afterwards and reaches the
    // caller as usual.
    try {
      f();
    } catch (...) {
      error = std::current_exception();
    }
  };
  searchState->state.template callWithMove<P>(m, body);
  if (error) std::rethrow_exception(error);
}

// ------------------------------------------------------------ entry
template <class E>
template <Player P>
int QuiescenceSearch<E>::search(int alpha, int beta, E& eval, Move lastMove, int additionalDepth, int evalDirty) {
  using namespace qdetail;
  constexpr Player O = alt(P);
  countNode();
  // Every search from the root starts with no best move; examineLoop fills it in at depth 0. If a
  // stand pat, a stored bound or a checkmate probe decides the root, this method leaves it
  // invalid.
  if (currentDepth() == 0) rootBest_ = MOVE_INVALID;
  const state::NumEffectState& st = searchState->state;
  // The attack and king-distance tests further on index by king squares, so a position lacking
  // either king is refused before any of them runs.
  if (!st.kingSquare(BLACK).isOnBoard() || !st.kingSquare(WHITE).isOnBoard())
    throw std::invalid_argument("quiescence search needs both kings on the board");
  // P is to move and already attacks O's king, which means O's last move left it in check. The
  // value is a king capture for P, and it must be settled before any move is generated.
  if (st.hasEffectAt(P, st.kingSquare(O))) return sign<P>() * KING_CAPTURE;
  // Without a legal move the game is lost, in check or not.
  if (!st.inCheck(P) && !move_generator::hasLegalMove<P>(st)) return -sign<P>() * MATE;
  // The path's records have no room for a move: the horizon.
  if (searchState->recordStack.full()) {
    // The evaluator lags one move behind when evalDirty is set. Without this update the value
    // would describe the position before lastMove.
    if (evalDirty) eval.update(st, lastMove);
    return eval.value();
  }
  const hash::HashKey& key = searchState->currentHash();
  QuiescenceRecord* qr = nullptr;
  if (SimpleHashRecord* r = table->findOrAllocate(key, remainingDepth() - 8)) {
    // Putting the record on the stack is what makes it visible to the children through
    // parentRecord(). Records obtained from allocateQuiescenceRecord() further down are not put
    // there, so children do not see those as their parent.
    searchState->recordStack.setTop(r);
    qr = &r->qrecord;
  }
  QuiescenceRecord* pqr = parentRecord();
  if (!qr) {
    // Without a table record, a node is worth a separate quiescence record just when the parent's
    // threatmate states suggest a forcing line. Since this flag requires pqr to be non-null, the
    // code after the early return may dereference pqr freely.
    const bool interesting =
        pqr && (pqr->threatmate[O].status() == ThreatmateState::THREATMATE ||
                pqr->threatmate[O].status() == ThreatmateState::MAYBE_THREATMATE ||
                pqr->threatmate[P].status() == ThreatmateState::CHECK_AFTER_THREATMATE ||
                pqr->threatmate[P].status() == ThreatmateState::MAY_HAVE_CHECKMATE);
    if (!interesting) return searchWithoutRecord<P>(nullptr, alpha, beta, eval, lastMove, additionalDepth, &evalDirty);
    // With a null window the allocation is first asked for with limit 0, with an open one with
    // ALLOCATION_LIMIT. When it fails, the node is searched without a record first and may be
    // repeated with one if the result turns out to matter.
    qr = table->allocateQuiescenceRecord(key, alpha == beta ? 0 : ALLOCATION_LIMIT, *searchState);
    if (!qr) {
      // The first search may bring the evaluator up to date; a second one
      // then must not update it again.
      const int r = searchWithoutRecord<P>(nullptr, alpha, beta, eval, lastMove, additionalDepth, &evalDirty);
      if (r == alpha) return r;
      // The side of alpha on which the result fell decides which state justifies a second search.
      // A result good for P is rechecked if the parent has P in CHECK_AFTER_THREATMATE; a bad one
      // if the parent has O in THREATMATE or MAYBE_THREATMATE. If no record can be had even then,
      // the first result stands.
      const bool again = better<P>(r, alpha)
                             ? pqr->threatmate[P].status() == ThreatmateState::CHECK_AFTER_THREATMATE
                             : (pqr->threatmate[O].status() == ThreatmateState::THREATMATE ||
                                pqr->threatmate[O].status() == ThreatmateState::MAYBE_THREATMATE);
      if (!again) return r;
      qr = table->allocateQuiescenceRecord(key, ALLOCATION_LIMIT, *searchState);
      if (!qr) return r;
    }
  }
  if (pqr) {
    const int inCheck = st.inCheck(P) ? 1 : 0;
    // Passes a side's threatmate state down from the parent's record to this one. The status is
    // tested once without the lock to leave early, then again under it, because another thread
    // sharing the record may have established a threatmate in between, and that must not be
    // overwritten.
    auto refresh = [&](Player side, bool keepMayHaveCheckmate) {
      ThreatmateState& s = qr->threatmate[side];
      const auto kind = s.status();
      if (kind == ThreatmateState::THREATMATE || kind == ThreatmateState::MAYBE_THREATMATE) return;
      if (keepMayHaveCheckmate && kind == ThreatmateState::MAY_HAVE_CHECKMATE) return;
      // Two entries per kind, so the parent's status has to lie in 0 to 4. For example, a parent
      // status of 1 reads index 2 when P is not in check, giving 4, and index 3 when P is in
      // check, giving 3.
      const uint8_t k = INHERITED_KIND[2 * pqr->threatmate[side].status() + inCheck];
      misc::SpinLock::Guard g(s.lock);
      const auto now = s.status();
      if (now == ThreatmateState::THREATMATE || now == ThreatmateState::MAYBE_THREATMATE) return;
      // An inherited kind says nothing about which move carries the threat here, so a move left
      // from an earlier visit is cleared together with the kind change.
      s.move = MOVE_INVALID;
      s.kind = k;
    };
    // For O an existing MAY_HAVE_CHECKMATE is kept, because searchWithRecord uses it to decide on
    // a checkmate probe. For P the same status is replaced by the inherited one.
    refresh(P, false);
    refresh(O, true);
  }
  return searchWithRecord<P>(qr, alpha, beta, eval, lastMove, additionalDepth, &evalDirty);
}

// Runtime entry that picks the template for the side to move. It passes evalDirty as 0, so eval
// must already match the current position, and it sets depthLimit_, on which all remaining-depth
// tests rest.
template <class E>
int QuiescenceSearch<E>::search(Player turn, int alpha, int beta, E& eval, Move lastMove, int limit) {
  depthLimit_ = limit;
  return turn == BLACK ? search<BLACK>(alpha, beta, eval, lastMove, 0, 0)
                       : search<WHITE>(alpha, beta, eval, lastMove, 0, 0);
}

// The widest ordinary window, given from the mover's side: WHITE's alpha is the large positive
// bound and its beta the negative one. Values beyond FULL_WINDOW are treated elsewhere as decided
// games.
template <class E>
int QuiescenceSearch<E>::searchFullWindow(Player turn, E& eval, Move lastMove, int limit) {
  using namespace qdetail;
  depthLimit_ = limit;
  return turn == BLACK ? search<BLACK>(-FULL_WINDOW, FULL_WINDOW, eval, lastMove, 0, 0)
                       : search<WHITE>(FULL_WINDOW, -FULL_WINDOW, eval, lastMove, 0, 0);
}

// Deepens two plies at a time on the same table, so later rounds can use the bounds and moves
// stored by earlier ones. A limit of 7 runs depths 2, 4 and 6; a limit below 2 runs nothing and
// returns 0.
template <class E>
int QuiescenceSearch<E>::searchIteratively(Player turn, E& eval, Move lastMove, int limit) {
  int v = 0;
  for (int d = 2; d <= limit; d += 2) v = searchFullWindow(turn, eval, lastMove, d);
  return v;
}

// Tries a depth 4 search on a widened window and accepts its answer when it lies clearly outside
// the wanted one. Otherwise, and for a null window from the outset, it searches at depth 8.
// depthLimit_ keeps whichever limit was used last.
template <class E>
template <Player P>
int QuiescenceSearch<E>::searchWithPreSearch(int alpha, int beta, E& eval, Move lastMove) {
  using namespace qdetail;
  if (alpha != beta) {
    depthLimit_ = 4;
    // Half the value of capturing a pawn, signed in P's favour, so subtracting it from alpha and
    // adding it to beta widens the window for either player. With BLACK, alpha 100, beta 300 and a
    // margin of 50, the first search uses 50 to 350.
    const int64_t g = Binding::captureValue(newPtypeO(alt(P), PAWN)) / 2;
    const int64_t lo = -FULL_WINDOW, hi = FULL_WINDOW;
    const int a = clampToInt(int64_t(alpha) - g, lo, hi), b = clampToInt(int64_t(beta) + g, lo, hi);
    const int r = search<P>(a, b, eval, lastMove, 0, 0);
    // The overshoot is measured from the widened edge and applied to the caller's edge. In the
    // example above, 400 comes back as 300 + 50 = 350 and 20 as 100 - 30 = 70. A result exactly on
    // a widened edge is not accepted and goes on to the deeper search.
    if (better<P>(r, b)) return beta + (r - b);
    if (better<P>(a, r)) return alpha + (r - a);
  }
  depthLimit_ = 8;
  return search<P>(alpha, beta, eval, lastMove, 0, 0);
}

template <class E>
int QuiescenceSearch<E>::searchWithPreSearch(Player turn, int alpha, int beta, E& eval, Move lastMove) {
  return turn == BLACK ? searchWithPreSearch<BLACK>(alpha, beta, eval, lastMove)
                       : searchWithPreSearch<WHITE>(alpha, beta, eval, lastMove);
}

// ------------------------------------------------------------ node helpers
template <class E>
template <Player P>
int QuiescenceSearch<E>::inCheckExtension(Move lm, int extension) const {
  using namespace qdetail;
  // An evasion earns one more ply when the last move took a rook, promoted or not, with a piece
  // that is not itself a rook. Such a swing in material is not left to a static value.
  if (hasDestination(lm) && lm.isCapture() && unpromote(lm.capturePtype()) == ROOK && unpromote(lm.ptype()) != ROOK)
    return extension + 1;
  // The move stack holds two sentinels below the game's moves.
  const MoveStack& ms = searchState->moveStack;
  // Six entries are the two sentinels plus four real moves, which is what the loop below needs to
  // look back as far as the fourth last move.
  if (!hasDestination(lm) || ms.size() < 6) return extension;
  // The second, third and fourth last moves must all have landed where the last one did, so four
  // moves in a row fought over one square. Any other destination leaves the extension as it was.
  for (int i = 2; i <= 4; ++i) {
    const Move m = ms.lastMove(i);
    if (!hasDestination(m) || m.to() != lm.to()) return extension;
  }
  return extension + 1;
}

// Partitions the evasions in place so that captures are searched before quiet moves. The order
// within each group is not preserved.
template <class E>
template <Player P>
void QuiescenceSearch<E>::generateEscapesCapturesFirst(MoveVector& moves) const {
  QuiescenceGenerator<P>::generateEscapes(searchState->state, moves);
  // size() - 1 below would wrap round on an empty list.
  if (moves.empty()) return;
  size_t i = 0, j = moves.size() - 1;
  // One index seeks a quiet move from the front, the other a capture from the back, and the pair
  // is swapped. With quiet, capture, quiet, capture, the first and last are exchanged, after which
  // the indices meet and both captures stand in front.
  while (true) {
    while (i < j && moves[i].isCapture()) ++i;
    while (i < j && !moves[j].isCapture()) --j;
    if (i >= j) break;
    std::swap(moves[i], moves[j]);
    ++i;
    --j;
  }
}

// Chooses how a node that is not in check is valued: a full stand pat, one based on take-backs, or
// a plain value that ends the line. The decision depends on the remaining depth, the extension
// carried down and the kind of the last move.
template <class E>
template <Player P>
typename QuiescenceSearch<E>::Horizon QuiescenceSearch<E>::horizon(Move lm, int extension) const {
  using namespace qdetail;
  const int rem = remainingDepth();
  // At most two plies of extension count here, which bounds how far a line can run on. With a
  // remaining depth of -3 the test gives -3 + 2 + 1 = 0 and the line may continue; at -4 it gives
  // -1 and the line ends however large the extension is.
  const int x = std::min(extension, 2);
  if (rem + x + 1 < 0 || (rem <= 0 && extension == 0)) return Horizon::VALUE;
  // A king move without capture is judged before the extension is weighed against the depth. At
  // remaining depth -1 with extension 1 such a move still gets a stand pat and moves, while
  // another move ends at the next test.
  if (hasDestination(lm) && lm.ptype() == KING && !lm.isCapture())
    return rem <= 0 ? Horizon::TAKE_BACK_STAND_PAT : Horizon::STAND_PAT;
  if (extension + rem <= 0) return Horizon::VALUE;
  if (rem > 0) return Horizon::STAND_PAT;
  // Reached past the depth limit with extension to spare. Quiet moves and king captures may
  // continue; a capture by another piece ends here, and horizonValue resolves the exchange on its
  // square.
  if (!lm.isCapture() || lm.ptype() == KING) return Horizon::TAKE_BACK_STAND_PAT;
  return Horizon::VALUE;
}

template <class E>
template <Player P>
int QuiescenceSearch<E>::horizonValue(int alpha, int beta, const E& eval, Move lm) {
  using namespace qdetail;
  // At this progress stage, when the last move concerned a king, a mate in one for O is worth
  // testing for. If there is one, the value is lowered for P by THREAT_OFFSET; otherwise the
  // take-backs on the last square decide.
  if (eval.progressStage() == 15 && searchState->isLastMoveKingRelated() &&
      checkmate::OneMoveMate::hasMate<alt(P)>(searchState->state))
    return eval.value() - sign<P>() * THREAT_OFFSET;
  return takeBackValue<P>(alpha, beta, eval, lm);
}

// Tells whether O has just taken a gold or a silver with a promoted rook close to P's king. The
// stand pat code then spends nodes on a threatmate search it would otherwise omit or give no
// budget of its own.
template <class E>
template <Player P>
bool QuiescenceSearch<E>::dangerousCapture() const {
  const Move m = searchState->lastMove(1);
  if (!qdetail::hasDestination(m) || m.ptype() != PROOK) return false;
  if (m.capturePtype() != GOLD && m.capturePtype() != SILVER) return false;
  const Position k = searchState->state.kingSquare(P), d = m.to();
  // The landing square must share a rank or file with the king at a distance of at most two. With
  // the king on x 5, a dragon on x 7 of the same rank counts, one on x 8 does not, and neither
  // does a diagonal neighbour.
  return (d.y() == k.y() && std::abs(d.x() - k.x()) <= 2) || (d.x() == k.x() && std::abs(d.y() - k.y()) <= 2);
}

// Covers a finished exchange of bishops: P's bishop took a bishop two plies ago and has just been
// retaken. P may then want to drop the bishop in hand on the square its old one came from. The
// move is appended to what the caller has already generated.
template <class E>
template <Player P>
void QuiescenceSearch<E>::appendBishopReturnDrop(Move lm, MoveVector& moves) const {
  using namespace qdetail;
  const Move lm2 = searchState->lastMove(2);
  const state::NumEffectState& st = searchState->state;
  if (!hasDestination(lm) || !(captured(lm, BISHOP) || captured(lm, PBISHOP))) return;
  if (!hasDestination(lm2) || lm2.isDrop() || lm2.capturePtype() != BISHOP || !isMajor(lm2.ptype()) ||
      unpromote(lm2.ptype()) != BISHOP)
    return;
  const Position from = lm2.from();
  // The old square must have stayed empty and be out of O's reach, and the bishop must really be
  // in hand, since the drop is built here directly instead of by a generator that checks these
  // things.
  if (!st.pieceAt(from).isEmpty() || st.hasEffectAt(alt(P), from) || !st.hasPieceOnStand(P, BISHOP)) return;
  pushBounded(moves, move_generator::detail::dropMove<P>(from, BISHOP));
}

// Searches the position after m for the opponent. Alpha and beta change places but not sign, since
// scores are absolute. The evaluator is copied and passed as dirty, so the child brings its own
// copy up to date and siblings start from an unchanged one.
template <class E>
template <Player P>
int QuiescenceSearch<E>::searchChild(Move m, int alpha, int beta, const E& eval, int extension) {
  constexpr Player O = alt(P);
  E copy(eval);
  int v = 0;
  if (m.isPass()) {
    // The key after the pass is computed while the pass is still off the state, because
    // afterMove() starts from the current position's hash.
    const hash::HashKey key = searchState->currentHash().afterMove(m);
    searchState->doUndoPass<P>([&] {
      // For a pass, the repetition entry and the record slot are pushed here by hand, and the
      // child's search then fills that slot with setTop(). The scope guards pop both in reverse
      // order, also when the search throws.
      searchState->repetitionTable.push(key, searchState->state);
      misc::ScopeExit pop([&] { searchState->repetitionTable.pop(); });
      searchState->recordStack.push();
      misc::ScopeExit popRecord([&] { searchState->recordStack.pop(); });
      v = search<O>(beta, alpha, copy, m, extension, 1);
    });
    return v;
  }
  searchState->doUndoMove<P>(m, [&] { v = search<O>(beta, alpha, copy, m, extension, 1); });
  return v;
}

// The move loop behind all the examine variants. It updates best and alpha in place and returns
// true when the node is decided, so callers return best at once; false means that the list is used
// up and the next group of moves should be tried.
template <class E>
template <Player P>
bool QuiescenceSearch<E>::examineLoop(QuiescenceRecord* record, int& best, const MoveVector& moves, int& alpha,
                                      int beta, const E& eval, int extension, Position skip, bool filtered) {
  using namespace qdetail;
  constexpr Player O = alt(P);
  constexpr int s = sign<P>();
  const state::NumEffectState& st = searchState->state;
  for (const Move m : moves) {
    // A skip square with index 0, such as Position::STAND(), disables this test. Otherwise moves
    // to that square are left out because an earlier step has dealt with them.
    if (skip.index() != 0 && m.to() == skip) continue;
    // In filtered mode, a node at or past the depth limit keeps just captures and moves by major
    // pieces.
    if (filtered && remainingDepth() <= 0 && !m.isCapture() && !isMajor(m.ptype())) continue;
    if (MoveStackRejections::shouldReject<P>(st, searchState->moveStack, searchState->curDepth(), m, alpha,
                                             searchState->repetitionTable.consecutiveChecks(O)))
      continue;
    const hash::HashKey newKey = searchState->currentHash().afterMove(m);
    // P's own perpetual check before the fourth occurrence is lost unless P
    // turns off; not a decided loss.
    const std::optional<int> repeated =
        searchState->template repetitionValue<P>(newKey, drawValue, [&] { return eval.value() - s * REPEATED_CHECKS_LOSS; });
    int v;
    if (repeated) {
      v = *repeated;
    } else {
      // When the record already holds a good move, later moves are expected to fail, so each is
      // tried with a null window first. A move that beats alpha there is searched again with the
      // real window to get its proper value.
      if (record && alpha != beta && !record->moves.empty() && hasDestination(record->moves[0])) {
        v = searchChild<P>(m, alpha, alpha, eval, extension);
        if (better<P>(v, alpha)) v = searchChild<P>(m, alpha, beta, eval, extension);
      } else {
        v = searchChild<P>(m, alpha, beta, eval, extension);
      }
      // Mate by a pawn drop is illegal in shogi. Such a move can show up as a win, so winning
      // values are checked and turned into a king loss for P, which keeps the move from becoming
      // best.
      if (s * v > FULL_WINDOW && move_generator::isPawnDropCheckmate<P>(searchState->state, m)) v = -s * KING_CAPTURE;
    }
    // best follows the strongest value even below alpha, so a failing node still returns a useful
    // bound. On equal values the earlier move stays.
    if (!better<P>(v, best)) continue;
    best = v;
    if (currentDepth() == 0) rootBest_ = m;
    if (!better<P>(v, alpha)) continue;
    // The window includes both ends, so the next move has to do better than v by at least one
    // unit. After v = 120 BLACK continues with alpha 121; after v = -120 WHITE continues with
    // -121.
    alpha = v + s;
    if (record) {
      // A won game ends the loop whatever beta is. If the winning move attacks the king directly
      // from its destination, the bound is stored as final with EXACT_DEPTH; otherwise it is
      // stored at depth 8, so searches needing more depth can look again.
      if (s * v > FULL_WINDOW) {
        const Position king = st.kingSquare(O);
        const bool check = ptypeTable.getEffect(newPtypeO(P, m.ptype()), m.to(), king) & 1;
        record->setLowerBound(check ? EXACT_DEPTH : 8, v, m);
        return true;
      }
      record->setLowerBound(remainingDepth(), v, m);
    }
    // Reaching beta exactly is enough for a cutoff. The move is then remembered as a killer so
    // that it is tried early in other nodes.
    if (!better<P>(beta, v)) {
      searchState->setKillerMove(m);
      return true;
    }
  }
  return false;
}

// Handles one victim type for nodes with a record: the list is rebuilt, sorted by gain and
// searched. Captures on the square of the examined piece are passed over. Without such a piece,
// the skip square becomes STAND, which skips nothing.
template <class E>
template <Player P, Ptype T>
bool QuiescenceSearch<E>::examineCaptures(QuiescenceRecord* r, int& best, MoveVector& moves, int& alpha, int beta,
                                          const E& eval, Piece examined, int additionalDepth) {
  moves.clear();
  QuiescenceGenerator<P>::template capture<T>(searchState->state, moves);
  sortCapturesByGain(searchState->state, moves);
  const Position skip = examined.isPiece() ? examined.square() : Position::STAND();
  return examineMovesWithRecordExceptTo<P>(r, best, moves, alpha, beta, eval, additionalDepth, skip);
}

// Generates P's answers to what the last move attacks. For a move by anything but a pawn, the
// attacked pieces are collected first, and if there are none, nothing is generated. After a pawn
// move the generator is called with an empty list, so it is not held back by that test.
template <class E>
template <Player P>
void QuiescenceSearch<E>::generateThreatDefense(const state::NumEffectState& st, Move lastMove, MoveVector& moves) {
  const Position l = lastMove.to();
  if (!qdetail::hasDestination(lastMove)) return;
  PieceVector threatened;
  if (lastMove.ptype() != PAWN) {
    Binding::collectExchangePieces(st, l, lastMove.ptypeO(), threatened);
    if (threatened.empty()) return;
  }
  QuiescenceGenerator<P>::generateThreatDefense(st, lastMove, threatened, moves);
}

// ------------------------------------------------------------ node without a record
template <class E>
template <Player P>
int QuiescenceSearch<E>::searchWithoutRecord(QuiescenceRecord*, int alpha, int beta, E& eval, Move lm,
                                             int extension, int* evalDirty) {
  using namespace qdetail;
  constexpr Player O = alt(P);
  constexpr int s = sign<P>();
  using Gen = QuiescenceGenerator<P>;
  state::NumEffectState& st = searchState->state;
  if (*evalDirty) {
    eval.update(st, lm);
    *evalDirty = 0;
  }
  // Starting from a lost game means that a node in check with no playable evasion returns mate
  // against P without a separate test.
  int best = -s * MATE;
  // The window narrows as moves succeed, so its original alpha is kept to tell at the end whether
  // this was a null window search.
  const int alpha0 = alpha;
  const int nodes0 = nodeCount_;
  MoveVector moves;
  // In check there is no stand pat: P cannot decline to move, so the value comes from the evasions
  // alone.
  if (st.inCheck(P)) {
    extension = inCheckExtension<P>(lm, extension);
    generateEscapesCapturesFirst<P>(moves);
    examineMoves<P>(best, moves, alpha, beta, eval, extension);
    return best;
  }
  const KingNeighbourInfo infoO = st.kingNeighbourInfo(O);
  const PieceMask pinnedO = Binding::pinned(eval, st, O);
  Move mateMove = MOVE_INVALID;
  // Mate is looked for before the horizon test, so even a node with no depth left can report a
  // win. Close to the limit a one-move mate test is used; with more than four plies left, the
  // deeper immediate checkmate probe.
  if (remainingDepth() <= 4 ? checkmate::OneMoveMate::search<P>(st, infoO, st.kingSquare(O), mateMove)
                            : searchState->hasImmediateCheckmate<P>(2, mateMove))
    return mateBy<P>(mateMove);
  const Horizon h = horizon<P>(lm, extension);
  if (h == Horizon::VALUE) return horizonValue<P>(alpha, beta, eval, lm);
  int v;
  if (h == Horizon::TAKE_BACK_STAND_PAT) {
    v = takeBackValue<P>(alpha, beta, eval, lm);
  } else {
    bool done = false;
    // A null window just asks which side of alpha the value lies on, so the parent's threatmate
    // state is taken as sufficient evidence and no search is spent on it. An open window instead
    // pays for a real threatmate search after a dangerous capture.
    if (alpha == beta) {
      const QuiescenceRecord* parent = parentRecord();
      if (parent && parent->threatmate[P].status() == ThreatmateState::CHECK_AFTER_THREATMATE) {
        note(QuiescenceTrace::STAND_PAT_CHECK_AFTER_THREATMATE);
        v = eval.value() - s * THREAT_OFFSET;
        done = true;
      }
    } else if (dangerousCapture<P>()) {
      if (QuiescenceRecord* r = table->allocateQuiescenceRecord(searchState->currentHash(), ALLOCATION_LIMIT,
                                                                 *searchState)) {
        note(QuiescenceTrace::STAND_PAT_THREATMATE_PROBE);
        Move threat = MOVE_INVALID;
        const auto kind = r->threatmate[P].status();
        // An earlier sign of a threatmate in the record justifies the larger budget. If the main
        // search finds nothing, the short probe below runs when the record grants it nodes as
        // well.
        const int budget =
            kind == ThreatmateState::THREATMATE || kind == ThreatmateState::MAYBE_THREATMATE ? 50 : 20;
        bool found = searchState->searchThreatmate<P>(r->updateThreatmateRead(budget), threat);
        if (!found && r->updateThreatmateRead(2) != 0) found = searchState->hasImmediateThreatmate<P>(2, threat);
        if (found) {
          // If O threatens mate, P's static value is lowered by THREAT_OFFSET. The threat and the
          // value are written to the record, where a later visit through searchWithRecord can read
          // them.
          v = eval.value() - s * THREAT_OFFSET;
          r->threatmate.setThreatmate(P, threat);
          r->setStaticValue(QuiescenceRecord::EXACT, v, EXACT_DEPTH, ThreatPair{}, ThreatPair{});
          done = true;
        }
      }
    }
    if (!done) {
      Move threat = MOVE_INVALID;
      // Asks what O could do if P did nothing: a mate in one makes the position count as
      // threatened. Without one, the estimate of O's material threats supplies the stand pat
      // value.
      if (checkmate::OneMoveMate::findMate<O>(st, threat)) {
        note(QuiescenceTrace::STAND_PAT_MATE_THREAT);
        v = eval.value() - s * THREAT_OFFSET;
      } else {
        note(QuiescenceTrace::STAND_PAT_THREATS);
        ThreatEstimate t1, t2;
        v = staticValueWithThreat<P>(eval, alpha, t1, t2);
      }
    }
  }
  // The stand pat value acts as the result of making no move. It raises best and alpha like a move
  // would, and beating beta ends the node before any move is generated.
  if (!better<P>(best, v)) {
    best = v;
    if (better<P>(v, alpha)) {
      alpha = v + s;
      if (better<P>(v, beta)) return v;
    }
  }

  const int ply = currentDepth();
  const Move lm2 = searchState->lastMove(2);
  // The piece that has just moved, or PIECE_EMPTY if there is none. Captures of it are tried first
  // as take-backs, and the capture rows after that are told to leave it out.
  const Piece target = hasDestination(lm) ? st.pieceAt(lm.to()) : PIECE_EMPTY;
  // Runs one row of moves: clear, generate, optionally sort, then search. Loop 1 filters quiet
  // moves past the depth limit, loop 2 uses the variant with a skip square but skips nothing, and
  // 0 is the plain loop. A true result means a cutoff, and best is then the answer.
  auto run = [&](auto&& generate, bool sorted, int loop) {
    moves.clear();
    generate();
    if (sorted) sortCapturesByGain(st, moves);
    if (loop == 1) return examineMovesFiltered<P>(best, moves, alpha, beta, eval, extension);
    if (loop == 2) return examineMovesExceptTo<P>(best, moves, alpha, beta, eval, extension, Position::STAND());
    return examineMoves<P>(best, moves, alpha, beta, eval, extension);
  };
  // The rows run from moves most likely to cut to speculative ones: killers, take-backs, captures
  // by victim, then threats. The order affects the number of nodes and, since each row changes
  // alpha, also what later rows are searched with.
  if (run([&] { searchState->getKillerMoves(moves); }, false, 0)) return best;
  if (hasDestination(lm) && run([&] { move_generator::captureToSquareWithAction<P>(st, lm.to(), moves); }, false, 0))
    return best;
  if (run([&] { Gen::template captureExcept<ROOK>(st, moves, target); }, true, 0)) return best;
  if (run([&] { Gen::template captureExcept<BISHOP>(st, moves, target); }, true, 0)) return best;
  if (run([&] { Gen::template captureExcept<GOLD>(st, moves, target); }, true, 0)) return best;
  if (run([&] { Gen::template captureExcept<SILVER>(st, moves, target); }, true, 0)) return best;
  // Knights and lances are left alone at the depth limit, except in very shallow searches with a
  // limit of 2 or less, which would otherwise hardly see these captures.
  if (remainingDepth() > 0 || depthLimit_ <= 2) {
    if (run([&] { Gen::template captureExcept<KNIGHT>(st, moves, target); }, true, 0)) return best;
    if (run([&] { Gen::template captureExcept<LANCE>(st, moves, target); }, true, 0)) return best;
  }
  const bool lm2Rook = hasDestination(lm2) && captured(lm2, ROOK);
  // Attacks near O's king are the one quiet row open to a node without depth left, and just when
  // P's previous move won a rook. The filtered loop then still drops quiet moves by minor pieces.
  if (remainingDepth() > 0 || lm2Rook) {
    note(QuiescenceTrace::KING_AREA_ATTACKS);
    const bool noLiberty = infoO.liberties() == 0;
    if (run([&] { Gen::generateAttacksOnKingNeighbours(st, pinnedO, moves, noLiberty); }, false, 1)) return best;
    if (remainingDepth() > 0) {
      if (remainingDepth() > 5 && run([&] { Gen::generateAlignedAttacks(st, pinnedO, moves); }, false, 0))
        return best;
      // Drops of major pieces are confined to the first plies, with two more plies allowed when P
      // has just gained a bishop or rook, which may now be in hand.
      if (ply <= 1 || ((captured(lm2, BISHOP) || captured(lm2, ROOK)) && ply <= 3)) {
        note(QuiescenceTrace::MAJOR_DROPS);
        if (run([&] {
              Gen::generateMajorDrops(st, moves);
              appendBishopReturnDrop<P>(lm, moves);
            }, false, 2))
          return best;
      }
      if ((remainingDepth() > 2 || depthLimit_ <= 2) &&
          run([&] { Gen::template captureExcept<PAWN>(st, moves, target); }, true, 0))
        return best;
      if (run([&] { Gen::generatePromotions(st, pinnedO, moves); }, false, 0)) return best;
      if (ply <= 0 && run([&] { Gen::generateDefenseOfMinorPieces(st, moves); }, false, 0)) return best;
      // Defence against the last move is tried near the root, after a drop of a major piece, or
      // when the piece that just moved attacks the major piece P moved before it.
      const bool threatDefense =
          ply > 0 && (ply <= 2 || (lm.isDrop() && isMajor(lm.ptype())) ||
                      (hasDestination(lm) && hasDestination(lm2) && isMajor(lm2.ptype()) &&
                       target.isPiece() && st.hasEffectByPiece(target, lm2.to())));
      if (threatDefense && run([&] { generateThreatDefense<P>(st, lm, moves); }, false, 0)) return best;
      if (ply <= 1 || (hasDestination(lm) && isMajor(lm.ptype()) && lm.isCapture() &&
                       Gen::relativeRank(lm.to()) <= 3) ||
          (hasDestination(lm) && st.hasEffectAt(P, lm.to()) &&
           ((st.effectSetAt(lm.to()) & st.piecesOnBoardOf(O)) & PieceMask(0x3ull << 38)).any()) ||
          (ply <= 3 && (captured(lm2, KNIGHT) || captured(lm2, LANCE) || captured(lm2, BISHOP)))) {
        note(QuiescenceTrace::LONG_PIECE_ATTACKS);
        if (run([&] { Gen::generateAttacksOnLongPieces(st, pinnedO, moves); }, false, 2)) return best;
      }
      const QuiescenceRecord* parent = parentRecord();
      if ((ply <= 1 || (hasDestination(lm) && lm.ptype() == KING && lm.isCapture()) ||
           (ply <= 3 && ((parent && parent->threatmate[O].status() == ThreatmateState::THREATMATE) ||
                         infoO.liberties() == 0))) &&
          run([&] { Gen::generateKingNeighbourAttacks(st, pinnedO, moves); }, false, 0))
        return best;
      if (ply <= 1) {
        if (run([&] {
              Gen::generatePawnAttacksOnGolds(st, pinnedO, moves);
              Gen::generatePawnAttacksOnSilvers(st, pinnedO, moves);
            }, false, 0))
          return best;
        if (run([&] { Gen::generatePawnAttacksOnKnights(st, pinnedO, moves); }, false, 0)) return best;
      }
      // If the piece P moved last time is still standing, it may continue its plan or step out of
      // danger. The owner test matters because O may have captured it and now occupy the square.
      if (remainingDepth() > 4 && hasDestination(lm2) && st.pieceAt(lm2.to()).isOwnerOf(P) &&
          run([&] { Gen::generateSafePieceMoves(st, st.pieceAt(lm2.to()), moves); }, false, 2))
        return best;
      if (ply <= 1 && run([&] { Gen::generateSafeBishopAdvances(st, moves); }, false, 2)) return best;
      if (Gen::relativeRank(st.kingSquare(P)) <= 6 && hasDestination(lm2) && lm2.ptype() == KING &&
          run([&] { Gen::generateKingMoves(st, moves); }, false, 2))
        return best;
    }
  }
  // Final step.
  if (alpha0 == beta) return best;
  // The checkmate search runs when best is worse for P than losing the king's capture value, that
  // is, when the node already looks lost and a mate of O's king would overturn the result.
  if (better<P>(Binding::captureValue(newPtypeO(P, KING)), best)) {
    QuiescenceRecord* r =
        table->allocateQuiescenceRecord(searchState->currentHash(), ALLOCATION_LIMIT, *searchState);
    // The budget follows the effort already spent on this node but is not allowed below 200: 1000
    // nodes give 500, while 300 nodes would give 150 and so get 200.
    const int budget = std::max(200, (nodeCount_ - nodes0) / 2);
    mateMove = MOVE_INVALID;
    const bool found = r ? searchState->searchCheckmate<P>(r->updateCheckmateRead(budget), mateMove)
                         : searchState->hasImmediateCheckmate<P>(2, mateMove);
    if (found) {
      // The mate may have been found by the short probe that needs no record. One more attempt is
      // made to get a record, so that the result can be kept for later visits; failing that, the
      // value is still returned.
      if (!r) r = table->allocateQuiescenceRecord(searchState->currentHash(), ALLOCATION_LIMIT, *searchState);
      if (r) r->setLowerBound(EXACT_DEPTH, s * MATE, mateMove);
      return mateBy<P>(mateMove);
    }
  }
  return best;
}

// ------------------------------------------------------------ node with a record
template <class E>
template <Player P>
int QuiescenceSearch<E>::searchWithRecord(QuiescenceRecord* record, int alpha, int beta, E& eval, Move lm,
                                          int extension, int* evalDirty) {
  using namespace qdetail;
  constexpr Player O = alt(P);
  constexpr int s = sign<P>();
  using Gen = QuiescenceGenerator<P>;
  state::NumEffectState& st = searchState->state;
  const bool wide = alpha != beta;
  const int nodes0 = nodeCount_;
  int best = -s * MATE;
  // Decides whether a stored bound may replace searching. A sufficiently deep bound serves any
  // window, while one that merely matches the remaining depth serves a null window. An open window
  // thus gets searched again unless the stored depth reaches SUFFICIENT_DEPTH.
  auto usable = [&](int depth) { return depth >= QuiescenceRecord::SUFFICIENT_DEPTH || (!wide && depth >= remainingDepth()); };
  // The evaluator update is postponed, so a node answered by its stored lower bound in a null
  // window returns without paying for it. Each path that reads eval has to run this first.
  auto updateEval = [&] {
    if (*evalDirty) {
      eval.update(st, lm);
      *evalDirty = 0;
    }
  };
  // Bound and depth come from one writer.
  const Bounds bounds = readBounds(*record);
  // A lower bound that claims less than a lost game carries no information and is ignored. A
  // usable one becomes the starting best and raises alpha; if it already beats beta, the node is
  // finished.
  if (usable(bounds.lowerDepth) && !better<P>(-s * MATE, bounds.lower)) {
    best = bounds.lower;
    if (better<P>(bounds.lower, alpha)) {
      alpha = bounds.lower + s;
      if (better<P>(bounds.lower, beta)) return bounds.lower;
    }
  }
  Move mateMove = MOVE_INVALID;
  // In an open window a win is looked for before the stored upper bound can end the node, because
  // a mate outranks any such bound. The immediate probe is added when the record says that P may
  // have a checkmate.
  if (wide) {
    updateEval();
    bool found = searchState->searchCheckmate<P>(0, mateMove);
    if (!found && record->threatmate[O].status() == ThreatmateState::MAY_HAVE_CHECKMATE)
      found = searchState->hasImmediateCheckmate<P>(2, mateMove);
    if (found) {
      record->setLowerBound(EXACT_DEPTH, s * MATE, mateMove);
      return mateBy<P>(mateMove);
    }
  }
  // The node cannot be worth more than this bound. Below alpha it is the answer; otherwise beta is
  // pulled in just under it. For BLACK with alpha 101, beta 301 and a bound of 200, beta becomes
  // 199, so reaching 200 cuts off.
  if (usable(bounds.upperDepth) && better<P>(beta, bounds.upper)) {
    if (better<P>(alpha, bounds.upper)) return bounds.upper;
    beta = bounds.upper - s;
  }
  updateEval();
  MoveVector moves;
  // Used when all moves have been tried. If best stayed short of beta, it is an upper bound for
  // the node at this depth and is stored as such; if it reached beta, it says nothing about the
  // maximum.
  auto finish = [&]() {
    if (!better<P>(beta, best)) return best;
    record->setUpperBound(remainingDepth(), best);
    return best;
  };
  if (st.inCheck(P)) {
    extension = inCheckExtension<P>(lm, extension);
    generateEscapesCapturesFirst<P>(moves);
    examineMovesWithRecord<P>(record, best, moves, alpha, beta, eval, extension);
    return finish();
  }
  const KingNeighbourInfo infoO = st.kingNeighbourInfo(O);
  const PieceMask pinnedO = Binding::pinned(eval, st, O);
  mateMove = MOVE_INVALID;
  if (remainingDepth() <= 4 ? checkmate::OneMoveMate::search<P>(st, infoO, st.kingSquare(O), mateMove)
                            : searchState->hasImmediateCheckmate<P>(2, mateMove)) {
    record->setLowerBound(EXACT_DEPTH, s * MATE, mateMove);
    return mateBy<P>(mateMove);
  }
  const auto myKind = record->threatmate[P].status();
  const bool threatened = myKind == ThreatmateState::THREATMATE || myKind == ThreatmateState::MAYBE_THREATMATE;
  // At the depth limit the record's threatmate states settle the value without further search: P
  // under threat loses the offset, and O marked as possibly mated gives it to P. P's own danger is
  // looked at first.
  if (remainingDepth() <= 0) {
    if (threatened) return eval.value() - s * THREAT_OFFSET;
    if (record->threatmate[O].status() == ThreatmateState::MAY_HAVE_CHECKMATE)
      return eval.value() + s * THREAT_OFFSET;
  }
  const Horizon h = horizon<P>(lm, extension);
  if (h == Horizon::VALUE) return horizonValue<P>(alpha, beta, eval, lm);
  int v = 0;
  if (h == Horizon::TAKE_BACK_STAND_PAT) {
    v = takeBackValue<P>(alpha, beta, eval, lm);
  } else {
    bool done = false;
    // The window as it stands now: stored bounds may have closed one that
    // was open at entry.
    const bool null = alpha == beta;
    const QuiescenceRecord* parent = parentRecord();
    if (null && threatened) {
      note(QuiescenceTrace::STAND_PAT_THREATENED);
      v = eval.value() - s * THREAT_OFFSET;
      done = true;
    } else if (null && parent && parent->threatmate[P].status() == ThreatmateState::CHECK_AFTER_THREATMATE) {
      note(QuiescenceTrace::STAND_PAT_CHECK_AFTER_THREATMATE);
      v = eval.value() - s * THREAT_OFFSET;
      done = true;
    }
    if (!done && !null) {
      note(QuiescenceTrace::STAND_PAT_THREATMATE_PROBE);
      // A known threat gets the larger budget and a dangerous capture the smaller one. In other
      // cases 0 is requested, and the record's answer decides how much is searched.
      const int budget = threatened ? 50 : dangerousCapture<P>() ? 20 : 0;
      Move threat = MOVE_INVALID;
      bool found = searchState->searchThreatmate<P>(record->updateThreatmateRead(budget), threat);
      if (!found && record->updateThreatmateRead(2) > 0) found = searchState->hasImmediateThreatmate<P>(2, threat);
      if (found) {
        v = eval.value() - s * THREAT_OFFSET;
        record->threatmate.setThreatmate(P, threat);
        record->setStaticValue(QuiescenceRecord::EXACT, v, EXACT_DEPTH, ThreatPair{}, ThreatPair{});
        done = true;
      }
    }
    // A stored static value is reused in a null window when it falls short of alpha, which is all
    // the caller needs to know, or when it is exact and deep enough. In an open window it is
    // computed afresh.
    if (!done && null && record->staticValueType != QuiescenceRecord::UNKNOWN) {
      const int sv = record->staticValue;
      if (better<P>(alpha, sv) ||
          (record->staticValueType == QuiescenceRecord::EXACT && record->staticValueDepth >= remainingDepth())) {
        note(QuiescenceTrace::STAND_PAT_STORED);
        v = sv;
        done = true;
      }
    }
    if (!done) {
      Move threat = MOVE_INVALID;
      if (checkmate::OneMoveMate::findMate<O>(st, threat)) {
        note(QuiescenceTrace::STAND_PAT_MATE_THREAT);
        v = eval.value() - s * THREAT_OFFSET;
        // Keeping the mating move lets the rows below generate moves that break this very threat,
        // and it opens the row of king moves as well.
        record->threatmate.setThreatmate(P, threat);
        record->setStaticValue(QuiescenceRecord::EXACT, v, EXACT_DEPTH, ThreatPair{}, ThreatPair{});
      } else {
        note(QuiescenceTrace::STAND_PAT_THREATS);
        ThreatEstimate t1, t2;
        v = staticValueWithThreat<P>(eval, alpha, t1, t2);
        // The threat estimate stops early once it is known to fall below alpha, so such a value is
        // stored as an upper bound and not as exact. Both threats found are kept beside it.
        record->setStaticValue(better<P>(alpha, v) ? QuiescenceRecord::UPPER_BOUND : QuiescenceRecord::EXACT, v,
                               remainingDepth(), t1, t2);
      }
    }
  }
  if (!better<P>(best, v)) {
    best = v;
    if (better<P>(v, alpha)) {
      alpha = v + s;
      // The stand pat raises the bound without having a move of its own, so the stored best move
      // is passed back in and is not lost.
      record->setLowerBound(remainingDepth(), best, record->bestMove());
      if (better<P>(v, beta)) return v;
    }
  }

  const int ply = currentDepth();
  const Move lm2 = searchState->lastMove(2);
  const Piece target = hasDestination(lm) ? st.pieceAt(lm.to()) : PIECE_EMPTY;
  Piece examined = PIECE_EMPTY;
  auto loopOver = [&](int loop, Position skip = Position::STAND()) {
    if (loop == 1) return examineMovesWithRecordFiltered<P>(record, best, moves, alpha, beta, eval, extension);
    if (loop == 2) return examineMovesWithRecordExceptTo<P>(record, best, moves, alpha, beta, eval, extension, skip);
    return examineMovesWithRecord<P>(record, best, moves, alpha, beta, eval, extension);
  };
  auto run = [&](auto&& generate, int loop) {
    moves.clear();
    generate();
    return loopOver(loop);
  };
  // Row 1: the stored best move.
  const Move stored0 = record->bestMove();
  // The stored move comes from the table and is checked against the board before it is played. The
  // piece it captured, if it captured one, becomes the examined piece, so the capture rows do not
  // repeat that square.
  if (hasDestination(stored0) && st.isPossibleMove(stored0)) {
    moves.clear();
    moves.push_back(stored0);
    if (loopOver(0)) return best;
    examined = st.pieceAt(stored0.to());
    if (!examined.isPiece()) examined = PIECE_EMPTY;
  }
  // Rows 2 and 3: killers, then the other stored moves.
  MoveVector killers, stored;
  // The stored moves are loaded before the killers are written to the record, so the third row
  // works on the old list. Killers already in that list are dropped here to avoid searching them
  // twice.
  searchState->getKillerMoves(killers);
  record->loadMoves(stored);
  moves.clear();
  for (Move k : killers)
    if (!stored.isMember(k)) pushBounded(moves, k);
  record->storeMoves(moves);
  if (loopOver(0)) return best;
  moves.clear();
  for (Move m : stored)
    if (st.isPossibleMove(m)) pushBounded(moves, m);
  if (loopOver(0)) return best;
  // Row 4: take-back.
  if (record->moves.size() <= 1 && hasDestination(lm)) {
    // The take-back row covers all captures on this square, so from here on it is the one that the
    // capture rows skip, in place of the square of the stored move.
    examined = target;
    moves.clear();
    move_generator::captureToSquareWithAction<P>(st, lm.to(), moves);
    if (loopOver(0)) {
      record->storeMoves(moves);
      return best;
    }
  }
  // Row 5: against O's threatmate.
  if (record->threatmate[P].status() == ThreatmateState::THREATMATE &&
      run([&] { Gen::generateBreakThreatmate(st, record->threatmate[P].threatMove(), pinnedO, moves); }, 0))
    return best;
  // Rows 6 to 11: captures by victim kind, skipping what is examined.
  if (examineCaptures<P, ROOK>(record, best, moves, alpha, beta, eval, examined, extension)) return best;
  if (examineCaptures<P, BISHOP>(record, best, moves, alpha, beta, eval, examined, extension)) return best;
  if (examineCaptures<P, GOLD>(record, best, moves, alpha, beta, eval, examined, extension)) return best;
  if (examineCaptures<P, SILVER>(record, best, moves, alpha, beta, eval, examined, extension)) return best;
  if (remainingDepth() > 0 || depthLimit_ <= 2) {
    if (examineCaptures<P, KNIGHT>(record, best, moves, alpha, beta, eval, examined, extension)) return best;
    if (examineCaptures<P, LANCE>(record, best, moves, alpha, beta, eval, examined, extension)) return best;
  }
  // Row 12: attacks on the squares next to O's king.
  const int rem = remainingDepth();
  // Read again because the stand pat above may have established a threatmate since the first look.
  const bool myThreat = record->threatmate[P].status() == ThreatmateState::THREATMATE ||
                        record->threatmate[P].status() == ThreatmateState::MAYBE_THREATMATE;
  // A node under threatmate has little use for slow attacks. With two plies or fewer left it gets
  // them just when P's previous move took a rook, and in a null window it does not get them at
  // all.
  if ((rem > 2 || (rem > 0 && !myThreat) || (hasDestination(lm2) && captured(lm2, ROOK))) && (wide || !myThreat)) {
    note(QuiescenceTrace::KING_AREA_ATTACKS);
    const effect::SendOffSquareVector& sendoffs = record->sendOffs<P>(st);
    if (run([&] { Gen::generateAddEffectMoves(st, pinnedO, infoO.liberties() == 0, sendoffs, moves); }, 1))
      return best;
  }
  if (remainingDepth() > 0) {
    if (remainingDepth() > 5 && run([&] { Gen::generateAlignedAttacks(st, pinnedO, moves); }, 0)) return best;
    if (ply <= 1 || captured(lm2, BISHOP) || captured(lm2, ROOK)) {
      note(QuiescenceTrace::MAJOR_DROPS);
      if (run([&] {
            Gen::generateMajorDrops(st, moves);
            appendBishopReturnDrop<P>(lm, moves);
          }, 2))
        return best;
    }
    if ((remainingDepth() > 2 || depthLimit_ <= 2) &&
        examineCaptures<P, PAWN>(record, best, moves, alpha, beta, eval, examined, extension))
      return best;
    if (run([&] { Gen::generatePromotions(st, pinnedO, moves); }, 0)) return best;
    // At the root there is no earlier search move to answer, so weak minor pieces are defended
    // instead. Deeper nodes answer the last move under the same conditions as in a node without a
    // record.
    if (ply == 0) {
      if (run([&] { Gen::generateDefenseOfMinorPieces(st, moves); }, 0)) return best;
    } else if ((ply <= 2 || (lm.isDrop() && isMajor(lm.ptype())) ||
                (hasDestination(lm) && hasDestination(lm2) && isMajor(lm2.ptype()) && target.isPiece() &&
                 st.hasEffectByPiece(target, lm2.to()))) &&
               run([&] { generateThreatDefense<P>(st, lm, moves); }, 0)) {
      return best;
    }
    if ((ply <= 1 || (hasDestination(lm) && isMajor(lm.ptype()) && lm.isCapture() && Gen::relativeRank(lm.to()) <= 3) ||
         (hasDestination(lm) && st.hasEffectAt(P, lm.to()) &&
          ((st.effectSetAt(lm.to()) & st.piecesOnBoardOf(O)) & PieceMask(0x3ull << 38)).any()) ||
         (ply <= 3 && (captured(lm2, KNIGHT) || captured(lm2, LANCE) || captured(lm2, BISHOP))))) {
      note(QuiescenceTrace::LONG_PIECE_ATTACKS);
      if (run([&] { Gen::generateAttacksOnLongPieces(st, pinnedO, moves); }, 2)) return best;
    }
    const QuiescenceRecord* parent = parentRecord();
    if (ply <= 1 || (hasDestination(lm) && lm.ptype() == KING && lm.isCapture()) ||
        (ply <= 3 && ((parent && parent->threatmate[O].status() == ThreatmateState::THREATMATE) ||
                      infoO.liberties() == 0))) {
      if (run([&] { Gen::generateKingNeighbourAttacks(st, pinnedO, moves); }, 0)) return best;
      // Nested in the king attacks here, but its condition already implies the outer one, so near
      // the root these pawn attacks are tried whenever the outer row did not cut off.
      if (ply <= 1) {
        if (run([&] {
              Gen::generatePawnAttacksOnGolds(st, pinnedO, moves);
              Gen::generatePawnAttacksOnSilvers(st, pinnedO, moves);
            }, 0))
          return best;
        if (run([&] { Gen::generatePawnAttacksOnKnights(st, pinnedO, moves); }, 0)) return best;
      }
    }
    if (remainingDepth() > 4 && hasDestination(lm2) && st.pieceAt(lm2.to()).isOwnerOf(P) &&
        run([&] { Gen::generateSafePieceMoves(st, st.pieceAt(lm2.to()), moves); }, 2))
      return best;
    if (ply <= 1 && run([&] { Gen::generateSafeBishopAdvances(st, moves); }, 2)) return best;
    // Under a threatmate the king may have to run, so its moves are tried wherever it stands.
    // Otherwise they need a king in the permitted ranks that P moved on its previous turn.
    if ((record->threatmate[P].status() == ThreatmateState::THREATMATE ||
         (Gen::relativeRank(st.kingSquare(P)) <= 6 && hasDestination(lm2) && lm2.ptype() == KING)) &&
        run([&] { Gen::generateKingMoves(st, moves); }, 2))
      return best;
  }
  // Final checkmate search.
  if (wide) {
    // A budget of 0 means that no final checkmate search is made. It is raised when best looks
    // lost, or when the node two plies up has O in CHECK_AFTER_THREATMATE.
    int budget = 0;
    const QuiescenceRecord* two = grandRecord(2);
    if (better<P>(Binding::captureValue(newPtypeO(P, KING)), best)) {
      budget = std::max(200, (nodeCount_ - nodes0) / 2);
    } else if (searchState->recordStack.size() > 2 && two &&
               two->threatmate[O].status() == ThreatmateState::CHECK_AFTER_THREATMATE) {
      // Counts how many of P's nodes in a row, going up the line two plies at a time, carry that
      // state. If the records 2, 4 and 6 plies up have it and the one 8 plies up does not, c is 3.
      // The loop ends at the bottom of the stack, where grandRecord returns null.
      int c = 1;
      for (unsigned k = 4;; k += 2) {
        const QuiescenceRecord* r = grandRecord(k);
        if (!r || r->threatmate[O].status() != ThreatmateState::CHECK_AFTER_THREATMATE) break;
        ++c;
      }
      const int half = (nodeCount_ - nodes0) / 2;
      // At ply 1 the budget also grows with O's captures and with the length of the series. With
      // 400 nodes spent, one capture and c = 3, it is the larger of 200 and 125 + 150, so 275. At
      // other plies it is half the nodes, but at least 50.
      budget = ply == 1 ? std::max(half, 125 * searchState->countCaptureInCheckAfterThreatmate(O, 2) + 50 * c)
                        : std::max(50, half);
    }
    if (budget > 0) {
      mateMove = MOVE_INVALID;
      if (searchState->searchCheckmate<P>(record->updateCheckmateRead(budget), mateMove)) {
        record->setLowerBound(EXACT_DEPTH, s * MATE, mateMove);
        return mateBy<P>(mateMove);
      }
    }
  }
  return finish();
}

// ------------------------------------------------------------ take-backs
template <class E>
int QuiescenceSearch<E>::staticValueWithMoveThreat(const E& eval, Piece moved) {
  const int v = eval.value();
  if (currentDepth() > 2 || !moved.isPiece()) return v;
  const state::NumEffectState& st = searchState->state;
  PieceVector targets;
  Binding::collectExchangePieces(st, moved.square(), moved.ptypeO(), targets);
  if (targets.empty()) return v;
  // The gain of taking t, less the moved piece itself when t's side covers the square and can
  // retake. The two capture values have opposite signs because the pieces belong to different
  // players.
  auto gain = [&](Piece t) {
    int g = Binding::captureValue(t.ptypeO());
    if (st.hasEffectAt(t.owner(), t.square())) g += Binding::captureValue(moved.ptypeO());
    return g;
  };
  // An attacked king cannot be taken as material. With the king alone nothing is added; with a
  // second target, that one counts in full, as the king has to be attended to first.
  if (targets[0].ptype() == KING) return targets.size() == 1 ? v : v + gain(targets[1]);
  const int h = gain(targets[0]) / 2;
  // One target counts half, because its owner still has a move to save it. With two, the second
  // counts in full and half of the first is added, so gains of 100 and 60 add 60 + 50 = 110.
  // Clearing the lowest bit keeps the value even.
  if (targets.size() == 1) return (v + h) & ~1;
  return (v + gain(targets[1]) + h) & ~1;
}

// The window is handed over with its ends swapped because O evaluates next. The evaluator is
// copied so that the caller can go on to value other moves from the same position.
template <class E>
template <Player P>
int QuiescenceSearch<E>::threatValue(Move m, int alpha, int beta, const E& eval) {
  // m of P played out: the opponent answers with its take-backs.
  constexpr Player O = alt(P);
  E copy(eval);
  int v = 0;
  makeTransient<P>(m, [&] {
    copy.update(searchState->state, m);
    v = takeBackValue<O>(beta, alpha, copy, m);
  });
  return v;
}

template <class E>
template <Player P>
int QuiescenceSearch<E>::exchangeOrPlay(Move m, int alpha, int beta, const E& eval) {
  // m of P: played out when it wins material and the binding finds it
  // forcing; otherwise valued by the static exchange.
  constexpr Player O = alt(P);
  const state::NumEffectState& st = searchState->state;
  // The exchange value x is seen from P's side, while eval is absolute, hence the sign below. A
  // losing or even exchange is thus scored without playing the move.
  const int x = eval::StaticExchange::see(st, m, Binding::pinned(eval, st, P), Binding::pinned(eval, st, O));
  if (x > 0 && Binding::playsOut(st, m)) return threatValue<P>(m, alpha, beta, eval);
  return eval.value() + qdetail::sign<P>() * Binding::exchangeScale(eval) * x;
}

// Values a node by the captures on the last move's square alone. Through examineTakeBacks,
// exchangeOrPlay and threatValue it can call itself for the other side after each move that is
// played out. Declining to recapture is allowed, so the static value is the floor unless P is in
// check.
template <class E>
template <Player P>
int QuiescenceSearch<E>::takeBackValue(int alpha, int beta, const E& eval, Move lastMove) {
  using namespace qdetail;
  constexpr Player O = alt(P);
  constexpr int s = sign<P>();
  countNode();
  const state::NumEffectState& st = searchState->state;
  if (st.hasEffectAt(P, st.kingSquare(O))) return s * KING_CAPTURE;
  // A pass, and a last move without a destination (none at all), leave
  // nothing to take back.
  if (!hasDestination(lastMove)) return eval.value();
  const Piece moved = st.pieceAt(lastMove.to());
  MoveVector moves;
  int best;
  if (st.inCheck(P)) {
    // Narrows the checking pieces to the masked range and then asks each for its type, as the
    // generator is told specifically whether an unpromoted lance gives check. The loop consumes a
    // copy of the mask bit by bit.
    const PieceMask lances = st.effectSetAt(st.kingSquare(P)) & st.piecesOnBoardOf(O) & PieceMask(0xfull << 32);
    bool lanceCheck = false;
    for (PieceMask m = lances; m.any();)
      if (st.pieceOf(m.takeOneBit()).ptype() == LANCE) lanceCheck = true;
    const bool canEscape = QuiescenceGenerator<P>::generateCheckEscapes(st, moves, lanceCheck);
    // With an evasion available, the static value stands in for the evasions that are not worked
    // out; with none, P is mated.
    best = canEscape ? staticValueWithMoveThreat(eval, moved) : -s * MATE;
  } else {
    best = staticValueWithMoveThreat(eval, moved);
    if (better<P>(best, beta)) return best;
    move_generator::captureToSquareWithAction<P>(st, lastMove.to(), moves);
    sortByMovingPieceValue(moves);
  }
  if (better<P>(best, alpha)) {
    if (better<P>(best, beta)) return best;
    alpha = best + s;
  }
  examineTakeBacks<P>(moves, best, alpha, beta, eval);
  return best;
}

// Takes the first acceptable move of the sorted list as P's reply and does not compare it with the
// rest. This keeps the estimate cheap, so the order of the list matters.
template <class E>
template <Player P>
bool QuiescenceSearch<E>::examineTakeBacks(const MoveVector& moves, int& best, int& alpha, int beta, const E& eval) {
  using namespace qdetail;
  constexpr int s = sign<P>();
  for (const Move m : moves) {
    const int v = exchangeOrPlay<P>(m, alpha, beta, eval);
    // Such a value means that the move loses the king, for instance because a pinned piece
    // recaptured. It is passed over and the next one is tried.
    if (s * v < -FULL_WINDOW) continue;
    if (better<P>(v, best)) best = v;
    return !better<P>(beta, v);
  }
  return false;
}

// Extends the take-back value by a second idea: when O's piece has moved away, P may enter the
// square it left. A drop has no such square, so it is valued by take-backs alone.
template <class E>
template <Player P>
int QuiescenceSearch<E>::capturePieceValue(int alpha, int beta, const E& eval, Move lastMove) {
  using namespace qdetail;
  constexpr Player O = alt(P);
  int best = takeBackValue<P>(alpha, beta, eval, lastMove);
  if (better<P>(best, beta) || lastMove.isDrop() || !hasDestination(lastMove)) return best;
  state::NumEffectState& st = searchState->state;
  MoveVector moves;
  {
    move_generator::PushMove push(moves);
    move_generator::CaptureOnSquare<P>::generate(st, lastMove.from(), push);
  }
  if (moves.empty()) return best;
  sortByMovingPieceValue(moves);
  const Position targetSquare = lastMove.to();
  for (const Move m : moves) {
    const bool rookSees =
        !m.isDrop() && ((st.effectSetAt(m.from()) & st.piecesOnBoardOf(P)) & PieceMask(0x3ull << 38)).any();
    E copy(eval);
    bool illegal = false, safe = false;
    makeTransient<P>(m, [&] {
      // The moves were generated without regard to P's own king, so one that exposes it is noticed
      // after it has been played and is then discarded.
      if (st.hasEffectAt(O, st.kingSquare(P))) {
        illegal = true;
        return;
      }
      copy.update(st, m);
      MoveVector scratch;
      // Asks whether the piece that escaped still has a safe move with O to move. If it has none,
      // it is counted as won below, on top of the value after m.
      safe = QuiescenceGenerator<O>::hasSafeMove(st, st.pieceAt(targetSquare), scratch);
    });
    if (illegal) continue;
    int value = copy.value();
    if (!safe) value += Binding::captureValue(lastMove.ptypeO());
    if (rookSees) value += Binding::captureValue(newPtypeO(O, PROOK)) - Binding::captureValue(newPtypeO(O, ROOK));
    // The first legal entry decides. It can improve on the take-back value but does not lower it,
    // since P is free to choose the other course.
    if (better<P>(value, best)) best = value;
    return best;
  }
  return best;
}

// ------------------------------------------------------------ stand pat with threats
template <class E>
int QuiescenceSearch<E>::staticValueWithThreat(const E& eval) {
  using namespace qdetail;
  // Uses the worst possible alpha for the side to move, so the estimate is not cut short by the
  // comparison with alpha and the threats are really examined.
  ThreatEstimate t1, t2;
  return searchState->state.turn() == WHITE ? staticValueWithThreat<WHITE>(eval, FULL_WINDOW, t1, t2)
                                            : staticValueWithThreat<BLACK>(eval, -FULL_WINDOW, t1, t2);
}

// Values standing still for P by letting O move twice: P passes, O's strongest two threats are
// measured, and fractions of them are taken off the evaluation. threat1 holds the strongest and
// threat2 the second, which P could not parry along with it.
template <class E>
template <Player P>
int QuiescenceSearch<E>::staticValueWithThreat(const E& eval, int alpha, ThreatEstimate& threat1,
                                               ThreatEstimate& threat2) {
  using namespace qdetail;
  constexpr Player O = alt(P);
  constexpr int s = sign<P>();
  const int v = eval.value();
  // Threats can just lower the value for P, so a static value that does not beat alpha needs no
  // further work. The two threat outputs are left untouched in this case.
  if (!better<P>(v, alpha)) return v;
  const int r = currentDepth();
  // The second threat counts in full at the root and by half deeper down.
  const int k = r <= 0 ? 1 : 2;
  const int64_t mate = MATE;
  // In 64 bits: six times a wide window passes the int range.
  const int64_t wideA = int64_t(v) + 6 * (int64_t(alpha) - v), wideB = int64_t(v) + 2 * (int64_t(alpha) - v);
  const int threatAlpha = s > 0 ? clampToInt(wideA, -mate, mate) + 1 : clampToInt(wideA, -mate, mate) - 1;
  int threatBeta;
  if (r <= 0)
    threatBeta = clampToInt(alpha, -mate, mate);
  else
    threatBeta = s > 0 ? clampToInt(wideB, -mate, mate) + 1 : clampToInt(wideB, -mate, mate) - 1;
  // Both start at v, which means that no threat has been found; later tests against v rely on
  // this.
  threat1.value = threat2.value = v;
  // Read before the pass goes on, because afterwards the last move would be the pass itself.
  const Move lastO = searchState->lastMove(1);
  const int limit = depthLimit_;
  {
    // The pass lasts until the end of this block. The code after it needs the state as it was,
    // with P to move.
    NullMove pass(*searchState);
    const state::NumEffectState& st = searchState->state;
    const PieceMask attacked = st.piecesOnBoardOf(P) & st.effectedMaskOf(O);
    MoveVector moves;
    // For each attacked piece of P in the given group, collects O's captures on its square and
    // lets examineThreatCaptures rate them. True means that the threats already suffice to fail
    // low and the remaining phases can be dropped.
    auto captures = [&](uint64_t kind) {
      PieceMask m = attacked & PieceMask(kind);
      while (m.any()) {
        moves.clear();
        move_generator::PushMove push(moves);
        move_generator::CaptureOnSquare<O>::generate(st, st.pieceOf(m.takeOneBit()).square(), push);
        sortByMovingPieceValue(moves);
        if (examineThreatCaptures<P>(moves, threat2, threat1, threatAlpha, threatBeta, eval)) return true;
      }
      return false;
    };
    auto quietThreats = [&](auto&& generate) {
      moves.clear();
      generate();
      return examineThreatMoves<P>(moves, threat2, threat1, threatAlpha, threatBeta, eval);
    };
    using Promotions = move_generator::QuietPromotions<O>;
    auto phases = [&] {
      if (captures(0x3ull << 38) || captures(0x3ull << 36) || captures(0xfull << 26) || captures(0xfull << 22))
        return;
      const bool majorPlaced = hasDestination(lastO) && (lastO.isDrop() || lastO.isPromotion()) &&
                               (unpromote(lastO.ptype()) == BISHOP || unpromote(lastO.ptype()) == ROOK);
      // These groups are examined if depth remains after this ply, in very shallow searches, or
      // when nothing has been found although O has just dropped or promoted a major piece. With a
      // limit of 4, ply 2 leaves 1 and qualifies, while ply 3 leaves 0.
      if (limit - (r + 1) > 0 || limit <= 2 || (threat2.value == v && majorPlaced))
        if (captures(0xfull << 18) || captures(0xfull << 32)) return;
      move_generator::PushMove push(moves);
      if (quietThreats([&] { Promotions::generateRook(st, push); })) return;
      if (quietThreats([&] { Promotions::generateBishop(st, push); })) return;
      if (quietThreats([&] { Promotions::generatePawn(st, push); })) return;
      if ((limit - (r + 1) > 2 || limit <= 2) && captures(0x3ffffull)) return;
      if (limit - (r + 1) > 2 && r <= 0) {
        if (quietThreats([&] {
              QuiescenceGenerator<O>::generatePawnAttacksOnGolds(st, PieceMask(), moves);
              QuiescenceGenerator<O>::generatePawnAttacksOnSilvers(st, PieceMask(), moves);
            }))
          return;
        if (quietThreats([&] { QuiescenceGenerator<O>::generatePawnAttacksOnKnights(st, PieceMask(), moves); }))
          return;
      }
      // The promotions of lesser pieces are tried while the strongest threat still equals v, that
      // is, while no phase has found anything.
      if (threat1.value == v && quietThreats([&] { Promotions::generateSilver(st, push); })) return;
      if (threat1.value == v && quietThreats([&] { Promotions::generateKnight(st, push); })) return;
      if (threat1.value == v && quietThreats([&] { Promotions::generateLance(st, push); })) return;
    };
    // The phases are wrapped in a lambda so that their early returns skip just the remaining
    // phases; the pass is still taken back and the final value computed.
    phases();
  }
  const state::NumEffectState& st = searchState->state;
  // The same move in both places means that P found no answer to it. If it hits an unpromoted rook
  // or bishop in P's own camp, the loss is taken at full value and not as a fraction.
  if (threat1.move == threat2.move && hasDestination(threat1.move)) {
    const Piece p = st.pieceAt(threat1.move.to());
    if (p.isOwnerOf(P) && (p.ptype() == ROOK || p.ptype() == BISHOP) &&
        QuiescenceGenerator<P>::inOwnCamp(p.square()))
      return threat1.value;
  }
  // The result is the worse of the two estimates for P. For BLACK with v = 200, threat1 = -400,
  // threat2 = 100 and k = 2, e1 is 200 - 100 = 100 and e2 is 150, giving 100. The lowest bit is
  // cleared to keep the value even.
  const int e2 = v + (threat2.value - v) / k;
  const int e1 = v - (v - threat1.value) / 6;
  return (s > 0 ? std::min(e1, e2) : std::max(e1, e2)) & ~1;
}

// Rates O's captures on one square and files the first sound one as strongest or second threat. It
// runs with P's pass on the state. If the capture becomes the strongest threat, P's defences are
// tried, to see whether it should count as the second as well.
template <class E>
template <Player P>
bool QuiescenceSearch<E>::examineThreatCaptures(const MoveVector& moves, ThreatEstimate& threat2,
                                                ThreatEstimate& threat1, int threatAlpha, int threatBeta,
                                                const E& eval) {
  using namespace qdetail;
  constexpr Player O = alt(P);
  constexpr int s = sign<P>();
  const int ref = threat2.value;
  int cur = 0;
  bool found = false;
  for (const Move m : moves) {
    const int t = exchangeOrPlay<O>(m, threat2.value - s,
                                    !better<P>(threat1.value, threatBeta) ? threatBeta : threatAlpha, eval);
    if (s * t >= MATE) continue;  // lost for O
    // A capture no better for O than the present second threat changes nothing, and the later ones
    // in the list are not looked at.
    if (!better<O>(t, ref)) return false;
    // Between the two known threats: it replaces the second one, and the strongest stays.
    if (better<O>(threat1.value, t)) {
      threat2 = ThreatEstimate{t, m};
      return better<O>(t, threatBeta);
    }
    // A new strongest threat pushes the old one down to second place, which keeps threat1 at least
    // as good for O as threat2. Either of them passing its limit ends the whole estimate.
    threat2 = threat1;
    threat1 = ThreatEstimate{t, m};
    if (better<O>(t, threatAlpha) || better<O>(threat2.value, threatBeta)) return true;
    if (!better<O>(t, threat2.value)) return false;
    cur = t;
    found = true;
    break;
  }
  if (!found) return false;
  // Defence against the new strongest threat.
  const Move m0 = moves[0];
  const int r = currentDepth() - 1;  // measured before the null move
  // Away from the root, defences are worked out just when a major piece is attacked, as each one
  // costs further moves and evaluations.
  if (r + 1 > 2 && !isMajor(m0.capturePtype())) return false;
  state::NumEffectState& state = searchState->state;
  // P's defences need P to move, so the pass is lifted for a while. The guard puts it back on
  // every exit, because the NullMove object of the caller still expects to pop it.
  searchState->popPass();
  misc::ScopeExit redo([&] { searchState->pushPass(); });
  if (r > 0) {
    const Piece target = state.pieceAt(m0.to());
    MoveVector escapes;
    // A safe retreat answers the threat completely, so it does not count a second time. Otherwise
    // the call has left the attacked piece's moves in escapes, and these are tried one by one.
    if (target.isOwnerOf(P) && QuiescenceGenerator<P>::hasSafeMove(state, target, escapes)) return false;
    for (const Move e : escapes) {
      E copy(eval);
      int answer = 0;
      const int a = threat2.value - s, b = cur + s;
      makeTransient<P>(e, [&] {
        copy.update(state, e);
        // When a major piece leaves its square, O may break in there, so capturePieceValue is used
        // for it. For other pieces the take-backs on the new square are enough.
        answer = isMajor(e.ptype()) ? capturePieceValue<O>(a, b, copy, e) : takeBackValue<O>(a, b, copy, e);
      });
      if (better<P>(answer, cur)) {
        cur = answer;
        // Once P's best defence brings the value back to the level of the second threat, the
        // outcome below is settled and further escapes cannot change it.
        if (!better<P>(threat2.value, cur)) break;
      }
    }
  }
  // Even the best defence leaves O more than its second threat did, so this move takes the second
  // place too. If no defence was tried, cur is the full value of the threat.
  if (better<O>(cur, threat2.value)) {
    threat2 = ThreatEstimate{cur, m0};
    return better<O>(cur, threatBeta);
  }
  return false;
}

// Does the same for quiet moves of O, but goes through the entire list, since these moves aim at
// different squares. A threat here is parried when P can legally play to its destination.
template <class E>
template <Player P>
bool QuiescenceSearch<E>::examineThreatMoves(const MoveVector& moves, ThreatEstimate& threat2,
                                             ThreatEstimate& threat1, int threatAlpha, int threatBeta,
                                             const E& eval) {
  using namespace qdetail;
  constexpr Player O = alt(P);
  constexpr int s = sign<P>();
  state::NumEffectState& st = searchState->state;
  int ref = threat2.value;
  for (const Move m : moves) {
    // With more of P's pieces than O's bearing on the square, the move is not taken for a real
    // threat.
    if (st.countEffect(P, m.to()) > st.countEffect(O, m.to())) continue;
    const int t = exchangeOrPlay<O>(m, threat2.value - s,
                                    !better<P>(threat1.value, threatBeta) ? threatBeta : threatAlpha, eval);
    if (s * t >= MATE || !better<O>(t, ref)) continue;
    if (better<O>(threat1.value, t)) {
      threat2 = ThreatEstimate{t, m};
      if (better<O>(t, threatBeta)) return true;
    } else {
      threat2 = threat1;
      threat1 = ThreatEstimate{t, m};
      if (better<O>(t, threatAlpha) || better<O>(threat2.value, threatBeta)) return true;
    }
    // Raises the bar for the rest of the list: a later move has to beat the last accepted one.
    ref = t;
  }
  // ref is better than the second threat just when the last accepted move became the strongest. If
  // it merely took second place, the two are equal and there is nothing left to decide. The test
  // for an empty list protects the access to moves[0].
  if (!better<O>(ref, threat2.value) || moves.empty()) return false;
  const Move m0 = moves[0];
  searchState->popPass();
  misc::ScopeExit redo([&] { searchState->pushPass(); });
  MoveVector covers;
  move_generator::PushMove push(covers);
  move_generator::PushLegalMove legal(st, push);
  // Looks for P's legal moves that bear on the square, with P to move again. If there is none, the
  // threat cannot be met and fills the second place as well.
  move_generator::AttackSquare<P, move_generator::PushLegalMove>::generate(st, m0.to(), legal);
  if (covers.empty()) {
    threat2 = ThreatEstimate{ref, m0};
    return better<O>(ref, threatBeta);
  }
  return false;
}

}  // namespace kiv::search

// Instantiates the search for evaluation class E.
#define KIV_INSTANTIATE_QUIESCENCE_SEARCH(E)                                                                     \
  template class kiv::search::QuiescenceSearch<E>;                                                              \
  template int kiv::search::QuiescenceSearch<E>::search<kiv::BLACK>(int, int, E&, kiv::Move, int, int);         \
  template int kiv::search::QuiescenceSearch<E>::search<kiv::WHITE>(int, int, E&, kiv::Move, int, int);         \
  template int kiv::search::QuiescenceSearch<E>::searchWithPreSearch<kiv::BLACK>(int, int, E&, kiv::Move);      \
  template int kiv::search::QuiescenceSearch<E>::searchWithPreSearch<kiv::WHITE>(int, int, E&, kiv::Move);      \
  template int kiv::search::QuiescenceSearch<E>::takeBackValue<kiv::BLACK>(int, int, const E&, kiv::Move);      \
  template int kiv::search::QuiescenceSearch<E>::takeBackValue<kiv::WHITE>(int, int, const E&, kiv::Move);      \
  template int kiv::search::QuiescenceSearch<E>::capturePieceValue<kiv::BLACK>(int, int, const E&, kiv::Move);  \
  template int kiv::search::QuiescenceSearch<E>::capturePieceValue<kiv::WHITE>(int, int, const E&, kiv::Move);  \
  template int kiv::search::QuiescenceSearch<E>::staticValueWithThreat<kiv::BLACK>(                             \
      const E&, int, kiv::search::ThreatEstimate&, kiv::search::ThreatEstimate&);                               \
  template int kiv::search::QuiescenceSearch<E>::staticValueWithThreat<kiv::WHITE>(                             \
      const E&, int, kiv::search::ThreatEstimate&, kiv::search::ThreatEstimate&);                               \
  template void kiv::search::QuiescenceSearch<E>::generateThreatDefense<kiv::BLACK>(                            \
      const kiv::state::NumEffectState&, kiv::Move, kiv::MoveVector&);                                          \
  template void kiv::search::QuiescenceSearch<E>::generateThreatDefense<kiv::WHITE>(                            \
      const kiv::state::NumEffectState&, kiv::Move, kiv::MoveVector&);                                          \
  template int kiv::search::QuiescenceSearch<E>::searchWithoutRecord<kiv::BLACK>(                               \
      kiv::search::QuiescenceRecord*, int, int, E&, kiv::Move, int, int*);                                      \
  template int kiv::search::QuiescenceSearch<E>::searchWithoutRecord<kiv::WHITE>(                               \
      kiv::search::QuiescenceRecord*, int, int, E&, kiv::Move, int, int*);                                      \
  template int kiv::search::QuiescenceSearch<E>::searchWithRecord<kiv::BLACK>(                                  \
      kiv::search::QuiescenceRecord*, int, int, E&, kiv::Move, int, int*);                                      \
  template int kiv::search::QuiescenceSearch<E>::searchWithRecord<kiv::WHITE>(                                  \
      kiv::search::QuiescenceRecord*, int, int, E&, kiv::Move, int, int*);

#endif
