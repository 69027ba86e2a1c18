// The base of the players that choose their move by an iterative-deepening
// alpha-beta search: their settings, the members a search works with, the
// time control that turns the clock into seconds for this move, and the
// replay of earlier principal variations into the hash table.
#ifndef KIV_GAME_PLAYING_SEARCH_PLAYER_H
#define KIV_GAME_PLAYING_SEARCH_PLAYER_H

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "checkmate/dual_dfpn.h"
#include "game_playing/computer_player.h"
#include "search/count_recorder.h"
#include "search/search_timer.h"
#include "search/simple_hash_table.h"

namespace kiv::game_playing {

class GameState;

// Milliseconds: the time a search aims to use and the time it must not exceed.
struct TimeAssigned {
  int64_t standard = 0;
  int64_t max = 0;
};

class SearchPlayer : public ComputerPlayer {
 public:
  struct Config {
    int limit = 1200;
    int nodeLimit = 800000;
    int tableSize = 10000;
    int tableRecordLimit = 0;
    int initialLimit = 600;
    int deepeningStep = 200;
    int checkmateNodeLimit = 10000000;
    int verbose = 0;
    double timeFactor = 4.0;
    int drawCoef = -1;
    bool savePV = true;
    uint64_t nodeCountHardLimit = std::numeric_limits<uint64_t>::max();

    // savePV and nodeCountHardLimit take no part.
    bool operator==(const Config& o) const;
  };
  using CheckmateSearcher = checkmate::DualDfpn;
  // Slot = number of moves played when the search started, modulo 8.
  using PreviousResults = std::array<SearchResult, 8>;

  SearchPlayer();
  ~SearchPlayer() override;
  SearchPlayer& operator=(const SearchPlayer&) = delete;

  void notifyMovePlayed() override;
  void notifyMoveTakenBack() override;
  // Declares a win when the entering-king rule allows, else searches for
  // the time the clock gives this move.
  SearchResult chooseMove(const GameState& game, int totalSeconds, int elapsedSeconds, int byoyomiSeconds) override;
  virtual SearchResult searchForSeconds(const GameState& game, const TimeAssigned& time) = 0;

  // Empties (or first makes) the table, replays earlier lines into it and
  // makes a new checkmate searcher; returns the milliseconds this took,
  // making the table apart. The game's positions are no part of the table:
  // the search counts repetitions over them itself.
  int64_t setUpTable(const GameState& game);
  void storeSearchResult(const GameState& game, const SearchResult& result);
  // May be called from another thread. True when a running search was told
  // to stop; the player never searches again either way.
  bool stopSearchNow();
  bool isSearching() const { return searching; }
  int64_t searchStartTime() const;
  void setTimeLimit(const TimeAssigned& time);
  void setRecorder(std::unique_ptr<search::CountRecorder> r);
  void swapTable(SearchPlayer& other) { table_.swap(other.table_); }
  const PreviousResults& previousSearchResults() const { return previousResults; }

  void setDepthLimit(int limit, int initialLimit, int deepeningStep);
  void setNodeLimit(int nodeLimit);
  void setCheckmateNodeLimit(int limit);
  // Drops the hash table, so that the next set-up builds one of the new size.
  void setTableLimit(int size, int recordLimit);
  void setVerbose(int verbose);
  void setTimeFactor(double factor);
  void setNodeCountHardLimit(unsigned int limit);

  const Config& configuration() const { return config; }
  search::SimpleHashTable* table() const { return table_.get(); }

  // Seconds for this move. A negative byoyomi counts as none.
  static int timeControl(const GameState& game, int totalSeconds, int elapsedSeconds, int byoyomiSeconds, int verbose);
  // With the verbose level of the player's table (0 without one).
  int timeControl(const GameState& game, int totalSeconds, int elapsedSeconds, int byoyomiSeconds) const;
  TimeAssigned assignTime(const GameState& game, int totalSeconds, int elapsedSeconds, int byoyomiSeconds) const;

  // Replays the principal variations of earlier results that lie on the
  // game's path into the table as best moves. A full table ends it quietly.
  static void setPV(const PreviousResults& previousResults, const GameState& game, search::SimpleHashTable& table);

 protected:
  // Settings and previous results only; no table, searcher or checkmate searcher.
  SearchPlayer(const SearchPlayer& other);
  // The search body shared by the concrete players over their searcher type.
  template <class Searcher, class SetHistory, class EvalReady>
  SearchResult searchWith(const GameState& game, const TimeAssigned& time, SetHistory setHistory,
                          EvalReady evalReady);
  // Set-up, a new searcher of the type and the search body.
  template <class Searcher, class SetHistory, class EvalReady>
  SearchResult searchForSecondsWith(const GameState& game, const TimeAssigned& time, const char* allocationFailure,
                                    SetHistory setHistory, EvalReady evalReady);
  // Set-up and a searcher built and dropped; true.
  template <class Searcher>
  bool approveWith(const GameState& game);

  Config config;
  std::unique_ptr<search::SimpleHashTable> table_;
  std::shared_ptr<CheckmateSearcher> checkmateSearcher;
  std::unique_ptr<search::CountRecorder> recorder;
  std::atomic<bool> searching{false};
  std::atomic<bool> stopRequested{false};
  // The current search object; destroyed before what it refers to.
  std::unique_ptr<search::SearchTimer> searcher;
  // Guards the exchange of `searcher` against a stop request from another thread.
  std::mutex searcherMutex;
  PreviousResults previousResults;
};

}  // namespace kiv::game_playing

#endif
