/*
 * Produces a node's moves lazily: init resets the state, then nextMove or nextTacticalMove hands
 * out entries of one growing list and runs the next phase only when index has caught up with its
 * end. The cursor names the last phase run and is shared by both walks, so nextMove can carry on
 * where nextTacticalMove stopped. In normal mode the phases price moves with the shared rating
 * model; in exchange mode captures and promotions are priced by static exchange and the full move
 * list is skipped. initOnce must have run before a phase rates a move.
 */
#include "search/move_generator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <new>

#include "container/table_full.h"
#include "core/tables.h"
#include "eval/see.h"
#include "move_generator/capture.h"
#include "move_generator/evasion.h"
#include "move_generator/move_action.h"
#include "move_generator/push_move.h"
#include "move_generator/quiet_promotions.h"
#include "rating/standard_feature_set.h"
#include "search/capture_order.h"
#include "search/drops_with_cost.h"

namespace kiv::search {

using state::NumEffectState;

// ---------------------------------------------------------------- marks
void MoveMarkTable::clear() {
  std::memset(marks, 0, sizeof(marks));
  // Wiped bytes hold 0, so generations start at 1; with generation 0 every untouched byte would
  // read as marked.
  generation_ = 1;
}

void MoveMarkTable::nextGeneration() {
  // Counting on from 255 would wrap the byte to 0, the value of untouched bytes, and marks left
  // from earlier rounds would match again. The wipe prevents both.
  if (generation_ == 255)
    clear();
  else
    ++generation_;
}

uint8_t* MoveMarkTable::slot(const NumEffectState& state, Move m) {
  // Rows start at destination index 18, and a destination outside the table has no byte. Columns 0
  // to 39 are board pieces by number, 40 to 79 the same pieces promoting, and 80 onwards drops by
  // type, so piece 12 uses column 12 or, when promoting, 52.
  const int row = static_cast<int>(m.to().index()) - 18;
  if (row < 0 || row >= ROWS) return nullptr;
  int column;
  if (m.isDrop()) {
    column = 80 + m.ptype();
  } else {
    const Piece p = state.pieceAt(m.from());
    if (!p.isPiece()) return nullptr;
    column = p.number() + (m.isPromotion() ? 40 : 0);
  }
  return &marks[row][column];
}

bool MoveMarkTable::mark(const NumEffectState& state, Move m) {
  uint8_t* b = slot(state, m);
  // A move without a slot counts as not newly marked, so callers that append only on true drop it.
  if (!b || *b == generation_) return false;
  *b = generation_;
  return true;
}

bool MoveMarkTable::isMarked(const NumEffectState& state, Move m) const {
  // The cast only reuses the address computation in slot, which writes nothing.
  const uint8_t* b = const_cast<MoveMarkTable*>(this)->slot(state, m);
  return b && *b == generation_;
}

bool MoveMarkTable::allZero() const {
  for (const auto& row : marks)
    for (uint8_t b : row)
      if (b) return false;
  return true;
}

// ---------------------------------------------------------------- object
const char* const MoveGenerator::categoryNames[CATEGORY_SIZE] = {
    "INITIAL", "KING_ESCAPE", "TAKEBACK", "BREAK_THREATMATE", "TACTICAL", "SENTINEL", "TESUJI", "ALL"};

namespace {
// Stored with release and read with acquire, so a thread that sees the pointer also sees the fully
// loaded model behind it.
std::atomic<const rating::StandardFeatureSet*> sharedFeatureSet{nullptr};
MoveGenerator* newGenerator() { return new MoveGenerator(); }

// Dereferences without a test: the pointer is null until initOnce has stored it.
const rating::StandardFeatureSet& features() { return *sharedFeatureSet.load(std::memory_order_acquire); }

// A board move declining a promotion that always pays.
bool declinesPromotion(Move m) {
  if (m.isDrop()) return false;
  // The type after the move: a basic type here means that the piece did not promote.
  const Ptype t = m.ptype();
  if (!isBasic(t) || !ptypeTable.betterToPromote[t]) return false;
  return m.from().canPromote(m.player()) || m.to().canPromote(m.player());
}

template <Player P>
int exchangeValue(const NumEffectState& state, Move m) {
  // The exchange result is counted from BLACK's side, so it is negated for WHITE; a value of 0 or
  // more then means P does not lose by the exchange.
  return P == BLACK ? eval::StaticExchange::seeWithXray<BLACK>(state, m)
                    : -eval::StaticExchange::seeWithXray<WHITE>(state, m);
}
}  // namespace

MoveGenerator* (*MoveGenerator::allocator)() = newGenerator;

MoveGenerator::MoveGenerator() = default;

std::unique_ptr<MoveGenerator> MoveGenerator::allocate() {
  try {
    return std::unique_ptr<MoveGenerator>(allocator());
  } catch (const std::bad_alloc&) {
    std::cerr << "panic. allocation of MoveGenerator failed" << std::endl;
    throw container::TableFull();
  }
}

void MoveGenerator::initOnce() {
  if (!sharedFeatureSet.load(std::memory_order_acquire))
    sharedFeatureSet.store(&rating::StandardFeatureSet::instance(), std::memory_order_release);
}

const rating::StandardFeatureSet* MoveGenerator::featureSet() { return sharedFeatureSet.load(); }

void MoveGenerator::init(int limit_, const SimpleHashRecord* record_, const NumEffectState& state, PieceMask myPins,
                         PieceMask opponentPins, int progressStage, bool fullRating, Move moveToMark,
                         bool exchangeMode) {
  limit = limit_;
  record = record_;
  cursor = INITIAL;
  moves.clear();
  tried = 0;
  index = 0;
  // The new generation must start before moveToMark is marked, otherwise that mark would be
  // forgotten at once and the caller's first move would be given again.
  marks.nextGeneration();
  ratingContext.makeWithMasks(state, myPins, opponentPins, progressStage);
  if (!moveToMark.to().isPieceStand()) marks.mark(state, moveToMark);
  fullRating_ = fullRating;
  exchangeMode_ = exchangeMode;
}

// The answer stored in the record saves asking the state; a node without a record falls back to
// the state.
bool MoveGenerator::inCheck(const NumEffectState& state) const { return record ? record->inCheck.load() : state.inCheck(); }

void MoveGenerator::appendUnmarked(const NumEffectState& state, Move m, int cost) {
  // Fullness is tested first so that a move that finds no room is not marked as given.
  if (moves.full() || !marks.mark(state, m)) return;
  moves.push_back(MoveLogProb(m, cost));
}

template <Player P>
bool MoveGenerator::leavesPin(const NumEffectState& state, Move m) const {
  // Only pieces in the pin mask taken at init pay for the line test. Kings and drops cannot break
  // a pin, and a drop has no origin square to look up.
  if (m.isDrop() || m.ptype() == KING) return false;
  return ratingContext.myPins.test(state.pieceAt(m.from()).number()) &&
         !move_generator::pinnedMoveIsSafe<P>(state, m.from(), m.to());
}

template <Player P>
MoveGenerator::Phase MoveGenerator::phase(int category) {
  switch (category) {
    case KING_ESCAPE: return &MoveGenerator::generateKingEscape<P>;
    case TAKEBACK: return &MoveGenerator::generateTakeBack<P>;
    case BREAK_THREATMATE: return &MoveGenerator::generateBreakThreatmate<P>;
    case TACTICAL: return &MoveGenerator::generateTactical<P>;
    case TESUJI: return &MoveGenerator::generateTesuji<P>;
    case ALL: return &MoveGenerator::generateAllMoves<P>;
    // INITIAL and SENTINEL have no generator; callers that step through all categories must test
    // for null.
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- walks
template <Player P>
MoveLogProb MoveGenerator::nextMove(const SearchState2Core& s) {
  // Moves left over from the last phase go out first, in whichever walk they were generated. A
  // phase that appends nothing leaves index equal to the size, and the loop goes on to the next
  // one.
  if (index < moves.size()) return takeNext();
  while (cursor <= ALL) {
    ++cursor;
    if (cursor > ALL) break;
    if (const Phase g = phase<P>(cursor)) (this->*g)(s);
    if (index < moves.size()) return takeNext();
  }
  return MoveLogProb(MOVE_INVALID, 0);
}

template <Player P>
MoveLogProb MoveGenerator::nextTacticalMove(const SearchState2Core& s) {
  if (index < moves.size()) return takeNext();
  for (;;) {
    if (cursor == KING_ESCAPE) {
      // Reached once the escape phase has nothing left to give. Setting the cursor beyond ALL ends
      // nextMove as well, so neither walk adds ordinary moves after the escapes.
      if (inCheck(s.state)) {
        // In check the escapes are all the moves.
        cursor = ALL + 1;
        return MoveLogProb(MOVE_INVALID, 0);
      }
      cursor = TAKEBACK;
    } else {
      if (cursor >= SENTINEL) return MoveLogProb(MOVE_INVALID, 0);
      ++cursor;
      if (cursor > TACTICAL) {
        // Parking on SENTINEL makes further calls return the end marker, while nextMove resumes
        // with TESUJI, the category after it.
        cursor = SENTINEL;
        return MoveLogProb(MOVE_INVALID, 0);
      }
    }
    (this->*phase<P>(cursor))(s);
    if (index < moves.size()) return takeNext();
  }
}

namespace {
// Legal unless a king steps into an attack or a pinned piece leaves its line.
bool legalForList(const NumEffectState& state, Move m) {
  if (m.isDrop()) return true;
  return state.turn() == BLACK ? move_generator::isSafeMove<BLACK>(state, m.from(), m.to(), m.ptype())
                               : move_generator::isSafeMove<WHITE>(state, m.from(), m.to(), m.ptype());
}
}  // namespace

template <Player P>
void MoveGenerator::generateAll(const SearchState2Core& s, LogProbVector& out) {
  const auto add = [&](const MoveLogProb& m) {
    if (legalForList(s.state, m.move)) pushBounded(out, m.move, m.logProb);
  };
  // A cost of 0 is the end marker, so the walk relies on real moves costing more than 0. The
  // second loop is skipped when the first has put the cursor beyond ALL, as it does in check.
  for (MoveLogProb m = nextTacticalMove<P>(s); m.logProb > 0; m = nextTacticalMove<P>(s)) add(m);
  while (cursor <= ALL) {
    const MoveLogProb m = nextMove<P>(s);
    if (m.logProb <= 0) break;
    add(m);
  }
}

void MoveGenerator::generateAll(Player p, const SearchState2Core& s, LogProbVector& out) {
  if (p == BLACK)
    generateAll<BLACK>(s, out);
  else
    generateAll<WHITE>(s, out);
}

void MoveGenerator::generateByCategory(Player p, const SearchState2Core& s, std::vector<Entry>& out) {
  for (int c = INITIAL; c <= ALL; ++c) {
    const Phase g = p == BLACK ? phase<BLACK>(c) : phase<WHITE>(c);
    if (!g) continue;
    (this->*g)(s);
    // The entry receives the list before it is cleared for the next category. Marks are not reset
    // in between, so a move marked in one category is missing from later ones that also mark.
    out.emplace_back(moves, categoryNames[c]);
    const bool escaped = !moves.empty();
    moves.clear();
    if (c == KING_ESCAPE && escaped) return;
  }
}

void MoveGenerator::dump(std::ostream& os) const {
  os << "generator " << cursor << " index " << index << " limit " << limit << " tried " << tried << "\n"
     << moves.size() << "\n"
     << moves;
}

void MoveGenerator::dump() const { dump(std::cerr); }

// ---------------------------------------------------------------- phases
template <Player P>
void MoveGenerator::generateKingEscape(const SearchState2Core& s) {
  // Set before the check test because this is the first phase of both walks and later phases rate
  // with the same context. Below the early return, a node not in check would rate its moves with
  // an old history.
  ratingContext.history = s.moveStack;
  const NumEffectState& state = s.state;
  if (!inCheck(state)) return;
  MoveVector escapes;
  move_generator::PushMove push(escapes);
  move_generator::Evasion<P>::generate(state, state.kingPiece<P>(), push);
  // A forced reply gets the small fixed cost 20 and is not rated, whatever the limit.
  if (escapes.size() == 1) {
    pushBounded(moves, escapes[0], 20);
    return;
  }
  // Sorting starts here so that entries already in the list keep their places.
  const size_t start = moves.size();
  // Costs are capped at the limit so that no escape is priced out: with limit 300, a rating of 450
  // becomes 300 and one of 120 stays.
  for (Move m : escapes)
    pushBounded(moves, m, std::min(limit, features().logProbKingEscape(state, ratingContext, m)));
  std::sort(moves.begin() + start, moves.end(),
            [](const MoveLogProb& a, const MoveLogProb& b) { return a.logProb < b.logProb; });
}

template <Player P>
void MoveGenerator::generateTakeBack(const SearchState2Core& s) {
  const Position target = s.lastMove().to();
  // A last move without a board destination, such as a pass, leaves nothing to recapture.
  if (target.isPieceStand()) return;
  const NumEffectState& state = s.state;
  MoveVector captures;
  move_generator::PushMove push(captures);
  const size_t start = moves.size();
  if (!exchangeMode_) {
    move_generator::CaptureOnSquare<P>::generate(state, target, push);
    // Recaptures dearer than 200 are left to later phases even when the limit is higher. They are
    // skipped before marking, so generateAllMoves can still give them.
    const int bound = std::min(limit, 200);
    for (Move m : captures) {
      const int c = features().logProbTakeBack(state, ratingContext, m);
      if (leavesPin<P>(state, m) || c > bound) continue;
      appendUnmarked(state, m, c);
    }
    std::sort(moves.begin() + start, moves.end(),
              [](const MoveLogProb& a, const MoveLogProb& b) { return a.logProb < b.logProb; });
    return;
  }
  // The exchange branch works without marks and without the limit, and judges a capture by its
  // exchange value alone.
  move_generator::CaptureOnSquare<P>::generateAllVariants(state, target, push);
  for (Move m : captures) {
    if (declinesPromotion(m)) continue;
    const int v = exchangeValue<P>(state, m);
    // Losing exchanges are dropped. The rest cost less the more they win: an even exchange costs
    // 20000, a gain of 500 costs 19500.
    if (v >= 0) pushBounded(moves, m, 20000 - v);
  }
  std::sort(moves.begin() + start, moves.end(),
            [](const MoveLogProb& a, const MoveLogProb& b) { return a.logProb > b.logProb; });
}

template <Player P>
void MoveGenerator::generateBreakThreatmate(const SearchState2Core& s) {
  if (!record) return;
  // The threat is the one recorded against P; a move without a board destination means that none
  // is known.
  const Move threat = record->qrecord.threatmate[P].threatMove();
  if (threat.to().isPieceStand()) return;
  const NumEffectState& state = s.state;
  const size_t start = moves.size();
  generateBreakThreatmateWithCost(limit, state, threat, moves);
  // Each move once: a move listed twice, or given by an earlier phase (or
  // tried first by the caller), is dropped.
  size_t kept = start;
  // Compacts the new tail in place: kept never passes i, so no entry is overwritten before it is
  // read. If the second of three is already marked, the third moves into its place and resize cuts
  // the list to two.
  for (size_t i = start; i < moves.size(); ++i)
    if (marks.mark(state, moves[i].move)) moves[kept++] = moves[i];
  moves.resize(kept);
}

template <Player P>
void MoveGenerator::generateTactical(const SearchState2Core& s) {
  const NumEffectState& state = s.state;
  // Opponent pieces that P attacks. The ranges below fix the order in which they are captured, and
  // they leave out numbers 0 to 17, which generateTesuji handles in exchange mode, and 30 and 31.
  const PieceMask targets = state.piecesOnBoardOf<alt(P)>() & state.effectedMaskOf(P);
  MoveVector candidates;
  move_generator::PushMove push(candidates);
  for (const auto& [begin, end] : {std::pair{32, 36}, {36, 38}, {38, 40}, {18, 22}, {22, 26}, {26, 30}})
    for (int num = begin; num < end; ++num)
      if (targets.test(num))
        move_generator::CaptureOnSquare<P>::generate(state, state.pieceOf(num).square(), push);
  addTacticalMoves<P>(state, ratingContext, candidates);
}

template <Player P>
void MoveGenerator::generateTesuji(const SearchState2Core& s) {
  // Only exchange mode needs this phase, since generateAllMoves covers these moves otherwise. It
  // lies after SENTINEL, so nextTacticalMove does not reach it.
  if (!exchangeMode_) return;
  const NumEffectState& state = s.state;
  MoveVector candidates;
  move_generator::PushMove push(candidates);
  move_generator::QuietPromotions<P>::generate(state, push);
  const PieceMask targets = state.piecesOnBoardOf<alt(P)>() & state.effectedMaskOf(P);
  for (int num = 0; num < 18; ++num)
    if (targets.test(num)) move_generator::CaptureOnSquare<P>::generate(state, state.pieceOf(num).square(), push);
  addTacticalMoves<P>(state, ratingContext, candidates);
}

template <Player P>
void MoveGenerator::addTacticalMoves(const NumEffectState& state, const rating::RatingContext& context,
                                     const MoveVector& candidates) {
  if (exchangeMode_) {
    for (Move m : candidates) {
      if (declinesPromotion(m)) continue;
      const int v = exchangeValue<P>(state, m);
      // Priced as in the exchange branch of generateTakeBack; the list is not sorted here, so
      // moves keep the order of the candidates.
      if (v >= 0) pushBounded(moves, m, 20000 - v);
    }
    return;
  }
  for (Move m : candidates) {
    const int c = features().logProbTactical(state, context, m);
    // A dearer move is left unmarked, which lets generateAllMoves offer it later at its own
    // rating.
    if (c <= 200) appendUnmarked(state, m, c);
  }
}

template <Player P>
void MoveGenerator::generateAllMoves(const SearchState2Core& s) {
  // Exchange mode ends with the tesuji phase and gives no other quiet moves.
  if (exchangeMode_) return;
  const NumEffectState& state = s.state;
  LogProbVector rated;
  features().generateLogProb(state, ratingContext, limit, rated, fullRating_);
  for (const MoveLogProb& r : rated) {
    const Move m = r.move;
    if (declinesPromotion(m)) continue;
    int c = r.logProb;
    // Keeps forcing moves within reach: at limit 500 a capture listed at 900 is lowered to 400 and
    // stays. Below limit 400 the cap could not bring a move under the limit, so it is not tried.
    // The check test runs only with full rating and only for moves the cheaper tests did not
    // settle.
    if (limit >= 400) {
      if (m.isCapture() || m.isPromotion())
        c = std::min(c, 400);
      else if (fullRating_ && state.moveGivesCheck(m))
        c = std::min(c, 400);
    }
    if (c > limit) continue;
    appendUnmarked(state, m, c);
  }
}

// The templates are defined in this source file, so other files can link only to the instances
// listed here. A new phase called from outside needs its own line.
#define KIV_MOVE_GENERATOR_INSTANCES(P)                                                              \
  template MoveLogProb MoveGenerator::nextMove<P>(const SearchState2Core&);                          \
  template MoveLogProb MoveGenerator::nextTacticalMove<P>(const SearchState2Core&);                  \
  template void MoveGenerator::generateAll<P>(const SearchState2Core&, LogProbVector&);              \
  template void MoveGenerator::generateKingEscape<P>(const SearchState2Core&);                       \
  template void MoveGenerator::generateTakeBack<P>(const SearchState2Core&);                         \
  template void MoveGenerator::generateBreakThreatmate<P>(const SearchState2Core&);                  \
  template void MoveGenerator::generateTactical<P>(const SearchState2Core&);                         \
  template void MoveGenerator::generateTesuji<P>(const SearchState2Core&);                           \
  template void MoveGenerator::generateAllMoves<P>(const SearchState2Core&);                         \
  template void MoveGenerator::addTacticalMoves<P>(const NumEffectState&, const rating::RatingContext&, \
                                                   const MoveVector&);
KIV_MOVE_GENERATOR_INSTANCES(BLACK)
KIV_MOVE_GENERATOR_INSTANCES(WHITE)
#undef KIV_MOVE_GENERATOR_INSTANCES

}  // namespace kiv::search
