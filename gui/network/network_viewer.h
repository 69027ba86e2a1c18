// The "Network" tab: the move list of a game followed on the game server,
// its board, and the game-server panel.
#ifndef KAVREL_GUI_NETWORK_NETWORK_VIEWER_H
#define KAVREL_GUI_NETWORK_NETWORK_VIEWER_H

#include "tabs/board_tab_child.h"

class MoveList;
class NetworkClient;

class NetworkViewer : public BoardTabChild {
  Q_OBJECT
 public:
  NetworkViewer(QWidget* parent = nullptr, const char* name = nullptr);

  void forward() override;
  void backward() override;
  // The kept position, from which forward goes on.
  void toInitialState() override;
  void toLastState() override;
  // The game's own number of the shown position: the moves it had before
  // the board came, and those shown since.
  int moveNumber() const override { return movesBefore + shownMoveCount; }
  kiv::state::SimpleState getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) override;

  NetworkClient* networkClient() const { return client; }
  MoveList* moves() const { return moveList; }

 signals:
  void chatReceived();
  void painted();

 public slots:
  void setHostname(QString text);
  void setUsername(QString text);
  void setPassword(QString text);
  void connect();
  void receive_board(QString text);
  void receive_last_move(QString text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The position after the first `count` moves of the list.
  kiv::state::SimpleState positionAfter(int count) const;
  void showPosition();

  // The moves of the game up to the last position of the list.
  int gameMoves() const;

  NetworkClient* client;
  MoveList* moveList;
  int shownMoveCount;
  int movesBefore = 0;
  // The game shown, by its Game_ID, and whether a time of its moves that
  // could not be read has been told.
  QString gameId;
  bool timeRefusalTold = false;
};

#endif
