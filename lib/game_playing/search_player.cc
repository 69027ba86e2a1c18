/*
 * Turns the clock into a time budget, prepares what a search works with and carries earlier
 * results into later searches. chooseMove either claims an entering-king win or hands the budget
 * from assignTime to the derived player's searchForSeconds. setUpTable must come before a searcher
 * is built: it readies the table, lets setPV write earlier lines into it and makes the checkmate
 * searcher. Results return through storeSearchResult to a ring of eight slots, which setPV reads
 * at the next set-up.
 */
#include "game_playing/search_player.h"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <new>

#include "container/table_full.h"
#include "game_playing/entering_king.h"
#include "game_playing/game_state.h"
#include "misc/milliseconds.h"
#include "misc/non_block_delete.h"
#include "move_generator/legal_moves.h"
#include "progress/king_area_progress.h"
#include "record/csa_notation.h"

namespace kiv::game_playing {

bool SearchPlayer::Config::operator==(const Config& o) const {
  return limit == o.limit && nodeLimit == o.nodeLimit && tableSize == o.tableSize &&
         tableRecordLimit == o.tableRecordLimit && initialLimit == o.initialLimit && deepeningStep == o.deepeningStep &&
         checkmateNodeLimit == o.checkmateNodeLimit && verbose == o.verbose && timeFactor == o.timeFactor &&
         drawCoef == o.drawCoef;
}

SearchPlayer::SearchPlayer() : recorder(std::make_unique<search::CountRecorder>()) {}

// The copy gets a recorder of its own and takes the results, so that its first set-up can replay
// the same lines. The stop flag starts false, so a copy of a stopped player can search.
SearchPlayer::SearchPlayer(const SearchPlayer& other)
    : ComputerPlayer(other),
      config(other.config),
      recorder(std::make_unique<search::CountRecorder>()),
      previousResults(other.previousResults) {}

// The search object goes before the table, recorder and checkmate searcher
// it refers to.
SearchPlayer::~SearchPlayer() {
  searcher.reset();
  recorder.reset();
  checkmateSearcher.reset();
  table_.reset();
}

namespace {

// ctime_r ends its text with a newline, so callers add none; on failure a bare newline still ends
// the log line.
void printLocalTime(std::ostream& os) {
  const std::time_t now = std::time(nullptr);
  char buffer[64];
  os << (ctime_r(&now, buffer) ? buffer : "\n");
}

}  // namespace

SearchResult SearchPlayer::chooseMove(const GameState& game, int totalSeconds, int elapsedSeconds,
                                      int byoyomiSeconds) {
  if (isWinningByEnteringKing(game.state())) {
    SearchResult r;
    r.move = MOVE_DECLARE_WIN;
    return r;
  }
  // With less than one byoyomi period left on the main clock, the factor drops to 1 and stays
  // there for later moves, since config itself changes. With 1500 seconds in all, 1480 used and a
  // byoyomi of 30, 20 < 30 triggers it.
  if (byoyomiSeconds > 0 && totalSeconds - elapsedSeconds < byoyomiSeconds && config.timeFactor > 1.0) {
    config.timeFactor = 1.0;
    if (searcher) searcher->setTimeFactor(1.0);
  }
  return searchForSeconds(game, assignTime(game, totalSeconds, elapsedSeconds, byoyomiSeconds));
}

int64_t SearchPlayer::setUpTable(const GameState& game) {
  int64_t start = misc::nowMilliseconds();
  if (table_ && table_->verbose() > 2) {
    std::cerr << "setUpTable ";
    printLocalTime(std::cerr);
    std::cerr.flush();
  }
  misc::NonBlockDelete::queueRelease(checkmateSearcher);
  if (table_) {
    table_->clear();
  } else {
    // If set-up starts at 0 ms and the table is begun at 5 and ready at 305, start moves to 300;
    // finishing at 320 then returns 20.
    const int64_t made = misc::nowMilliseconds();
    try {
      table_ = std::make_unique<search::SimpleHashTable>(config.tableSize, config.tableRecordLimit, config.verbose);
    } catch (const std::bad_alloc&) {
      // Pending deletions are carried out to give memory back before the one retry; a second
      // bad_alloc reaches the caller.
      misc::NonBlockDelete::deleteAllNow();
      std::cerr << '\a' << "table allocation failed, try agaian" << std::endl;
      table_ = std::make_unique<search::SimpleHashTable>(config.tableSize, config.tableRecordLimit, config.verbose);
    }
    // Making the table is the player's once, not this search's: its time
    // comes off no search's limits, so that the first search has the time
    // the later ones have.
    start += misc::nowMilliseconds() - made;
  }
  // A table taken over by swapTable may carry another level, and setPV reads the level from the
  // table, so this comes first.
  table_->setVerbose(config.verbose);
  if (config.savePV) setPV(previousResults, game, *table_);
  try {
    checkmateSearcher = std::make_shared<CheckmateSearcher>(static_cast<uint64_t>(config.checkmateNodeLimit));
  } catch (const std::bad_alloc&) {
    misc::NonBlockDelete::deleteAllNow();
    std::cerr << '\a' << "checkmate allocation failed, try agaian" << std::endl;
    checkmateSearcher = std::make_shared<CheckmateSearcher>(static_cast<uint64_t>(config.checkmateNodeLimit));
  }
  const auto& repetitions = game.repetitionTable();
  const Player turn = game.state().turn();
  checkmateSearcher->registerGameHistory(repetitions.history(), repetitions.consecutiveChecks(turn),
                                         game.moveHistory(), game.state(), turn);
  if (table_->verbose() > 2) {
    std::cerr << "setup done ";
    printLocalTime(std::cerr);
    std::cerr.flush();
  }
  return misc::nowMilliseconds() - start;
}

void SearchPlayer::storeSearchResult(const GameState& game, const SearchResult& result) {
  // After 10 moves the slot is 10 % 8 = 2, replacing the result from move 2. setPV compares keys,
  // so a leftover from another position is passed over.
  previousResults[static_cast<size_t>(game.movesPlayed()) % previousResults.size()] = result;
}

bool SearchPlayer::stopSearchNow() {
  // Set before `searching` is read, while searchWith sets `searching` before it reads this flag:
  // at least one of the two threads sees the other's store, so a stop cannot fall between them.
  stopRequested = true;
  std::lock_guard<std::mutex> lock(searcherMutex);
  if (searching) {
    if (searcher) searcher->stopNow();
    return true;
  }
  std::cerr << "SearchPlayer not searching ";
  printLocalTime(std::cerr);
  return false;
}

int64_t SearchPlayer::searchStartTime() const { return searcher ? searcher->limits().startTime : 0; }

void SearchPlayer::setTimeLimit(const TimeAssigned& time) {
  if (searcher) searcher->setTimeLimits(time.standard, time.max);
}

void SearchPlayer::setRecorder(std::unique_ptr<search::CountRecorder> r) { recorder = std::move(r); }

void SearchPlayer::notifyMovePlayed() {}
void SearchPlayer::notifyMoveTakenBack() {}

void SearchPlayer::setDepthLimit(int limit, int initialLimit, int deepeningStep) {
  config.limit = limit;
  config.initialLimit = initialLimit;
  config.deepeningStep = deepeningStep;
}

void SearchPlayer::setNodeLimit(int nodeLimit) { config.nodeLimit = nodeLimit; }

void SearchPlayer::setCheckmateNodeLimit(int limit) { config.checkmateNodeLimit = limit; }

void SearchPlayer::setTableLimit(int size, int recordLimit) {
  config.tableSize = size;
  config.tableRecordLimit = recordLimit;
  table_.reset();
}

void SearchPlayer::setVerbose(int verbose) {
  config.verbose = verbose;
  if (table_) table_->setVerbose(verbose);
}

void SearchPlayer::setTimeFactor(double factor) {
  config.timeFactor = factor;
  if (searcher) searcher->setTimeFactor(factor);
}

void SearchPlayer::setNodeCountHardLimit(unsigned int limit) { config.nodeCountHardLimit = limit; }

int SearchPlayer::timeControl(const GameState& game, int totalSeconds, int elapsedSeconds, int byoyomiSeconds,
                              int verbose) {
  const int byoyomi = std::max(byoyomiSeconds, 0);
  const int moves = game.movesPlayed();
  int remaining = totalSeconds - elapsedSeconds;
  // Also taken when the clock is overdrawn; without byoyomi that returns 0.
  if (remaining < byoyomi) return byoyomi;
  // Keep back a second for every move still to come up to move 240.
  if (byoyomi == 0) remaining -= std::max(0, 240 - moves);
  // The reserve can exceed what is left: 200 seconds at move 0 become -40, and the move gets 1
  // second.
  if (remaining <= 1) return 1;
  const int t = search::secondsForThisMove(remaining);

  const progress::KingAreaProgress progress(game.state());
  const int p0 = progress.progress[0], p1 = progress.progress[1];
  const int stage = (p0 + p1) / 8;
  // Extends an advanced position while at least 40% of the total is left, such as 600 of 1500
  // seconds. Both progress values together must reach 120 (stage 15) and one of them 104 (13 * 8),
  // so 104 and 16 qualify but 60 and 60 do not.
  if (remaining >= (totalSeconds * 600) / 1500 && stage >= 15 && (p0 / 8 >= 13 || p1 / 8 >= 13)) {
    if (verbose) std::cerr << "  time control endgame ext\n";
    // Never below the byoyomi a move is guaranteed.
    return std::max(byoyomi, 2 * t);
  }
  if (byoyomi != 0) return std::max(byoyomi, t);
  if (stage > 15) return t;
  if (stage == 0) {
    // 1500 seconds in all cap the move at 25; a total under a minute would give 0, hence the floor
    // of 1.
    const int cap = totalSeconds / 60;
    if (verbose) std::cerr << "  time control progress0 limit " << cap << "\n";
    return std::min(t, std::max(1, cap));
  }
  if (stage <= 3 && moves <= 40) {
    const int cap = (totalSeconds * 38) / 1500;
    if (verbose) std::cerr << "  time control progress4 limit " << cap << "\n";
    return std::min(t, std::max(1, cap));
  }
  return t;
}

int SearchPlayer::timeControl(const GameState& game, int totalSeconds, int elapsedSeconds, int byoyomiSeconds) const {
  return timeControl(game, totalSeconds, elapsedSeconds, byoyomiSeconds, table_ ? table_->verbose() : 0);
}

TimeAssigned SearchPlayer::assignTime(const GameState& game, int totalSeconds, int elapsedSeconds,
                                      int byoyomiSeconds) const {
  const int s = timeControl(game, totalSeconds, elapsedSeconds, byoyomiSeconds);
  const int byoyomi = std::max(byoyomiSeconds, 0);
  const int remaining = totalSeconds - elapsedSeconds;
  int maximum = s;
  // The maximum is at most five times the standard, and passes half the clock only if the standard
  // does: s = 20 with 100 seconds left gives min(100, 50) = 50, with 30 left max(20, 15) = 20.
  // When byoyomi exceeds the remaining time, s is already the whole byoyomi.
  if (byoyomi == 0 || byoyomi <= remaining) maximum = std::min(5 * s, std::max(s, remaining / 2));
  return TimeAssigned{int64_t(s) * 1000, int64_t(maximum) * 1000};
}

namespace {

void printCorruptPv(std::ostream& os) { os << "setPV failed (corrupt pv) "; }

// A move of the side to move that the rules allow, its own king safe
// included; one that does not fit the position says why on standard error.
bool playable(const state::NumEffectState& s, Move m) {
  return s.checkMoveValidity(m, true) && move_generator::isLegalMove(s, m);
}

// Plays the result's move and its PV from `walked` into the table; stops at
// the first PV move that does not fit.
void replayPv(const SearchResult& result, const state::NumEffectState& walked, const hash::HashKey& key,
              search::SimpleHashTable& table) {
  state::NumEffectState t(walked);
  t.makeMove(result.move);
  // The position before result.move gets no record; the first one written is for the position
  // after it, with pv[0] as its best move. k must stay the key of t throughout.
  hash::HashKey k = key.afterMove(result.move);
  for (size_t i = 0; i < result.pv.size(); ++i) {
    const Move p = result.pv[i];
    // A pass by the side to move skips the legality test; it becomes a best move but is kept out
    // of the quiescence moves.
    if (!(p == Move::PASS(t.turn()) || playable(t, p))) {
      printCorruptPv(std::cerr);
      std::cerr << i << ' ' << p << '\n';
      return;
    }
    if (search::SimpleHashRecord* record = table.findOrAllocate(k, 1000)) {
      record->best = MoveLogProb(p, 100);
      if (p.isNormal()) record->qrecord.moves.moveToFront(p);
    }
    t.makeMove(p);
    k = k.afterMove(p);
  }
}

}  // namespace

void SearchPlayer::setPV(const PreviousResults& previousResults, const GameState& game,
                         search::SimpleHashTable& table) {
  state::NumEffectState walked(game.initialState());
  hash::HashKey key(walked);
  const int n = game.movesPlayed();
  if (n == 0) return;
  const Player toMove = game.state().turn();
  const MoveStack& history = game.moveHistory();
  int remaining = n;
  try {
    for (int k = 0; k < n; ++k) {
      // lastMove counts back from the end: with n = 5, k = 0 asks for lastMove(5), the first move,
      // and k = 4 for lastMove(1), the latest.
      const Move m = history.lastMove(static_cast<size_t>(n - k));
      if (!m.isNormal() || !walked.checkMoveValidity(m, true)) {
        std::cerr << "setPV failed " << remaining << ' ' << m << '\n' << walked;
        return;
      }
      // k moves have been played here, so this is the slot storeSearchResult used. In a game of 12
      // moves, k = 2 and k = 10 both read slot 2, and the key tells which position its result
      // belongs to. Going from oldest to newest lets later results overwrite earlier best moves.
      const SearchResult& result = previousResults[k % 8];
      if (result.key == key && walked.turn() == toMove && !result.pv.empty()) {
        if (table.verbose()) {
          std::cerr << "setPV " << record::csa::toText(m) << ' ';
          for (Move p : result.pv) std::cerr << record::csa::toText(p);
          std::cerr << '\n';
        }
        if (!result.move.isNormal() || !playable(walked, result.move)) {
          printCorruptPv(std::cerr);
          std::cerr << result.move << '\n';
        } else {
          replayPv(result, walked, key, table);
        }
      }
      walked.makeMove(m);
      key = key.afterMove(m);
      if (--remaining == 0) return;
    }
  } catch (const container::TableFull&) {
    // What was written stays; the search does without the rest.
  }
}

}  // namespace kiv::game_playing
