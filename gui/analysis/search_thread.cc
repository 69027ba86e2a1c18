/*
 * Runs a player's move choice in its own thread and turns an exception from it into a message; a
 * normal return leaves the message empty.
 */
#include "analysis/search_thread.h"

#include "game_playing/game_state.h"
#include "game_playing/search_player.h"

#include <exception>

SearchThread::SearchThread(kiv::game_playing::SearchPlayer* player, kiv::game_playing::GameState* gameState,
                           int seconds, QObject* parent)
    : QThread(parent), player(player), gameState(gameState), seconds(seconds) {}

void SearchThread::run() {
  // An exception must not leave the thread: it would end the program.
  try {
    player->chooseMove(*gameState, 0, 0, seconds);
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
    // failed() only tests for text, so an exception without any still needs a message.
    if (error.isEmpty()) error = QStringLiteral("search failed");
  } catch (...) {
    error = QStringLiteral("search failed");
  }
}
