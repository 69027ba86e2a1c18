#include "game_playing/seed_table.h"

#include <vector>

#include "container/table_full.h"
#include "game_playing/game_state.h"
#include "search/repetition_table.h"

namespace kiv::game_playing {

namespace {

// The record holds `value` at every depth, without a best move.
void decide(search::SimpleHashRecord& record, int value) {
  {
    misc::SpinLock::Guard guard(record.lock);
    record.upperLimit = static_cast<int16_t>(SEEDED_RECORD_LIMIT);
    record.lowerLimit = static_cast<int16_t>(SEEDED_RECORD_LIMIT);
    record.upperBound = value;
    record.lowerBound = value;
    record.best = MoveLogProb(MOVE_INVALID, 0);
  }
  search::QuiescenceRecord& q = record.qrecord;
  misc::SpinLock::Guard guard(q.lock);
  q.upperBound = value;
  q.lowerBound = value;
  q.upperDepth = static_cast<int8_t>(search::QuiescenceRecord::SUFFICIENT_DEPTH);
  q.lowerDepth = static_cast<int8_t>(search::QuiescenceRecord::SUFFICIENT_DEPTH);
}

}  // namespace

void seedTableFromHistory(const GameState& game, search::SimpleHashTable& table, int winValue, int drawValue,
                          int lossValue) {
  const std::vector<hash::HashKey>& keys = game.hashHistory();
  const hash::HashKey& current = keys.back();
  try {
    const RepetitionTable& repetition = game.repetitionTable();
    // From the latest position of the game back to the first.
    for (size_t i = keys.size(); i-- > 0;) {
      const hash::HashKey& key = keys[i];
      if (key == current) continue;
      search::SimpleHashRecord* record = table.findOrAllocate(key, SEEDED_RECORD_LIMIT);
      if (!record) continue;
      const auto [verdict, count] = repetition.isSennichite(key);
      if (verdict.isDraw())
        decide(*record, drawValue * count);
      else if (!verdict.isNormal())
        decide(*record, verdict.winner() == BLACK ? winValue : lossValue);
    }
  } catch (const container::TableFull&) {
    // What was written stays; the search does without the rest.
  }
}

}  // namespace kiv::game_playing
