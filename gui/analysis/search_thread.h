// The worker thread of a background search: it runs one player's move
// choice on a game state and keeps what went wrong, so that the window
// thread can tell the user once the thread has ended.
#ifndef KAVREL_GUI_ANALYSIS_SEARCH_THREAD_H
#define KAVREL_GUI_ANALYSIS_SEARCH_THREAD_H

#include <QString>
#include <QThread>

namespace kiv::game_playing {
class GameState;
class SearchPlayer;
}  // namespace kiv::game_playing

class SearchThread : public QThread {
 public:
  // None of the three is owned; all must outlive the thread's run.
  SearchThread(kiv::game_playing::SearchPlayer* player, kiv::game_playing::GameState* gameState, int seconds,
               QObject* parent = nullptr);

  // Empty unless the search ended by an exception; read after the thread ended.
  const QString& errorMessage() const { return error; }
  bool failed() const { return !error.isEmpty(); }

 protected:
  void run() override;

 private:
  kiv::game_playing::SearchPlayer* player;
  kiv::game_playing::GameState* gameState;
  int seconds;
  QString error;
};

#endif
