// The game-server panel of the network tab: server address, user name and
// password, the open/close button, the user and game lists, the buttons
// that ask for a game, the message view and the chat line.
#ifndef KAVREL_GUI_NETWORK_NETWORK_CLIENT_H
#define KAVREL_GUI_NETWORK_NETWORK_CLIENT_H

#include "network/game_server_connection.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class NetworkClient : public QWidget {
  Q_OBJECT
 public:
  // The message view keeps this many lines and characters, a line is shown
  // up to this many characters (a message quotes at most a few texts of the
  // server, each cut to kavrel::gui::MAX_SHOWN_CHARS), the lists keep this
  // many entries.
  static constexpr int MAX_MESSAGE_LINES = 2000;
  static constexpr int MAX_MESSAGE_CHARS = 256 * 1024;
  static constexpr int MAX_MESSAGE_LINE_CHARS = 4000;
  static constexpr int MAX_LIST_ENTRIES = GameServerConnection::MAX_LIST_ENTRIES;

  explicit NetworkClient(QWidget* parent = nullptr);

  // The address shown until the user gives another.
  static QString defaultHost();

  GameServerConnection* connection() const { return server; }
  bool isConnected() const;
  using QWidget::show;
  QComboBox* users() const { return userList; }
  QComboBox* games() const { return gameList; }
  QTextEdit* messages() const { return messageView; }
  QLineEdit* chatLine() const { return chatEdit; }
  QLineEdit* hostField() const { return hostEdit; }
  QLineEdit* userField() const { return userEdit; }
  QLineEdit* passwordField() const { return passwordEdit; }
  QPushButton* openCloseButton() const { return openButton; }
  QPushButton* updateListButton() const { return updateButton; }
  QPushButton* showGameButton() const { return showButton; }
  QCheckBox* monitorCheckBox() const { return monitorBox; }

 signals:
  void gotWho(QString text);
  void gotGames(QString text);
  void gotBoard(QString text);
  void gotLastMove(QString move);
  void chatReceived();

 public slots:
  void setHostname(QString text);
  void setUsername(QString text);
  void setPassword(QString text);
  void openConnection();
  void closeConnection();
  void toggleConnection();
  void updateList();
  void show(QString game);
  void send_chat();
  void show_game();
  void monitor_game();
  void show_message(QString text);
  void update_who(QString text);
  void update_games(QString text);

 private:
  void connectedLook();
  void normalLook();
  void connectionEnded();
  void trimMessages();
  void refill(QComboBox* box, const QString& text, GameServerConnection::ListKind kind);
  void setLook(bool open);
  void loginFailed(const QString& reply);
  bool notConnected();
  // The current entry of the game list as the server named it.
  QString chosenGame() const;

  GameServerConnection* server;
  QComboBox* userList;
  QComboBox* gameList;
  QTextEdit* messageView;
  QLineEdit* chatEdit;
  QLineEdit* hostEdit;
  QLineEdit* userEdit;
  QLineEdit* passwordEdit;
  QPushButton* openButton;
  QPushButton* updateButton;
  QPushButton* showButton;
  QCheckBox* monitorBox;
  QLabel* plainTextNote;
  bool messagesTrimmed = false;
};

#endif
