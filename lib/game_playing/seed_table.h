// What the game so far tells a search before it starts, written into its
// hash table: earlier positions of the game are repetitions, and a position
// whose board and side to move are the game's but with BLACK holding one
// piece more or fewer in hand is won by the side that gained the piece.
#ifndef KIV_GAME_PLAYING_SEED_TABLE_H
#define KIV_GAME_PLAYING_SEED_TABLE_H

#include "core/basic_type.h"
#include "hash/hash_key.h"
#include "search/simple_hash_table.h"

namespace kiv::game_playing {

class GameState;

// Depth limit of a seeded record: above every limit the searches use.
constexpr int SEEDED_RECORD_LIMIT = 9998;

// drawValue is the value of one repetition; a position seen n times is
// seeded at n times it. A full table ends the seeding quietly, keeping the
// records written so far.
void seedTableFromHistory(const GameState& game, search::SimpleHashTable& table, int winValue, int drawValue,
                          int lossValue);
// The hand variants of one position of the game; movePlayed is the move
// the game continued with from it (MOVE_INVALID for the current position).
// Throws container::TableFull when the table is full.
void seedHandVariants(const hash::HashKey& key, search::SimpleHashTable& table, int winValue, int lossValue,
                      Move movePlayed);

}  // namespace kiv::game_playing

#endif
