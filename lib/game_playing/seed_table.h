// What the game so far tells a search before it starts, written into its
// hash table: earlier positions of the game are repetitions, worth what the
// repetition rules make them. A board the game had before with other hands
// is left to the search: the game's own moves were not the search's
// choice, and no rule makes such a position won or lost.
#ifndef KIV_GAME_PLAYING_SEED_TABLE_H
#define KIV_GAME_PLAYING_SEED_TABLE_H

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

}  // namespace kiv::game_playing

#endif
