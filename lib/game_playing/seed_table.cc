#include "game_playing/seed_table.h"

#include <vector>

#include "container/table_full.h"
#include "game_playing/game_state.h"
#include "search/repetition_table.h"

namespace kiv::game_playing {

namespace {

// The record holds `value` at every depth, the move (if it is a board or
// drop move) first.
void decide(search::SimpleHashRecord& record, int value, Move move) {
  {
    misc::SpinLock::Guard guard(record.lock);
    record.upperLimit = static_cast<int16_t>(SEEDED_RECORD_LIMIT);
    record.lowerLimit = static_cast<int16_t>(SEEDED_RECORD_LIMIT);
    record.upperBound = value;
    record.lowerBound = value;
    record.best = move.isNormal() ? MoveLogProb(move, 100) : MoveLogProb(MOVE_INVALID, 0);
  }
  search::QuiescenceRecord& q = record.qrecord;
  misc::SpinLock::Guard guard(q.lock);
  if (move.isNormal()) q.moves.moveToFront(move);
  q.upperBound = value;
  q.lowerBound = value;
  q.upperDepth = static_cast<int8_t>(search::QuiescenceRecord::SUFFICIENT_DEPTH);
  q.lowerDepth = static_cast<int8_t>(search::QuiescenceRecord::SUFFICIENT_DEPTH);
}

// The key with one piece of type t more (or fewer) in BLACK's hand.
void seedVariant(const hash::HashKey& key, Ptype t, bool more, search::SimpleHashTable& table, int value, Move move) {
  hash::HashKey variant = key;
  PieceStand stand = key.blackStand();
  if (more)
    stand.add(t);
  else
    stand.sub(t);
  variant.setBlackStand(stand);
  if (search::SimpleHashRecord* record = table.findOrAllocate(variant, SEEDED_RECORD_LIMIT))
    decide(*record, value, move);
}

}  // namespace

void seedHandVariants(const hash::HashKey& key, search::SimpleHashTable& table, int winValue, int lossValue,
                      Move movePlayed) {
  const PieceStand stand = key.blackStand();
  const bool blackToMove = key.turn() == BLACK;
  for (Ptype t : {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN}) {
    if (stand.count(t) > 0) seedVariant(key, t, false, table, lossValue, blackToMove ? MOVE_INVALID : movePlayed);
    if (stand.canAdd(t)) seedVariant(key, t, true, table, winValue, blackToMove ? movePlayed : MOVE_INVALID);
  }
}

void seedTableFromHistory(const GameState& game, search::SimpleHashTable& table, int winValue, int drawValue,
                          int lossValue) {
  const std::vector<hash::HashKey>& keys = game.hashHistory();
  const MoveStack& moves = game.moveHistory();
  const hash::HashKey& current = keys.back();
  const size_t last = keys.size() - 1;
  std::vector<hash::HashKey> earlier;
  try {
    for (size_t i = last + 1; i-- > 0;) {
      // Position i was followed by move i; moves.lastMove(1) is the last one.
      const Move played = i == last ? MOVE_INVALID : moves.lastMove(last - i);
      if (!(keys[i] == current)) earlier.push_back(keys[i]);
      seedHandVariants(keys[i], table, winValue, lossValue, played);
    }
    const RepetitionTable& repetition = game.repetitionTable();
    for (const hash::HashKey& key : earlier) {
      search::SimpleHashRecord* record = table.findOrAllocate(key, SEEDED_RECORD_LIMIT);
      if (!record) continue;
      const auto [verdict, count] = repetition.isSennichite(key);
      if (verdict.isDraw())
        decide(*record, drawValue * count, MOVE_INVALID);
      else if (!verdict.isNormal())
        decide(*record, verdict.winner() == BLACK ? winValue : lossValue, MOVE_INVALID);
    }
  } catch (const container::TableFull&) {
    // What was written stays; the search does without the rest.
  }
}

}  // namespace kiv::game_playing
