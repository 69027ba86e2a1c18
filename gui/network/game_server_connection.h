// The client side of the game server's line protocol over one TCP
// connection: logging in, the game and user lists, showing and monitoring a
// game, chat, and the blocks of lines that make up the server's replies.
// It has no widgets; NetworkClient puts its controls around it.
#ifndef KAVREL_GUI_NETWORK_GAME_SERVER_CONNECTION_H
#define KAVREL_GUI_NETWORK_GAME_SERVER_CONNECTION_H

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtNetwork/QAbstractSocket>

class QTcpSocket;
class QTimer;

class GameServerConnection : public QObject {
  Q_OBJECT
 public:
  enum State { IDLE, CONNECTING, AWAITING_LOGIN, LOGGED_IN, CLOSING };

  // A board block taken apart: its "key:value" header fields and the CSA
  // lines of its position, each followed by a line feed.
  struct BoardBlock {
    QMap<QString, QString> fields;
    QString position;
    QString field(const QString& key) const { return fields.value(key); }
  };

  // Longer lines and replies are dropped with a message; of a longer list,
  // the first entries are kept (as many as fit in MAX_BLOCK_CHARS).
  static constexpr int MAX_LINE_BYTES = 64 * 1024;
  static constexpr int MAX_BLOCK_CHARS = 1024 * 1024;
  static constexpr int MAX_LIST_ENTRIES = 1000;
  // The server's lines are handled this many (or this many bytes) at a
  // time, each batch from the event loop, so the window stays responsive
  // whatever comes; the socket holds at most READ_BUFFER_BYTES unread.
  static constexpr int SLICE_LINES = 500;
  static constexpr int SLICE_BYTES = 32 * 1024;
  static constexpr qint64 READ_BUFFER_BYTES = 1024 * 1024;
  // No game runs longer: a board said to come after more moves, and a move
  // past them, are refused.
  static constexpr int MAX_GAME_MOVES = 10000;

  explicit GameServerConnection(QObject* parent = nullptr);
  ~GameServerConnection() override;

  State state() const { return state_; }
  // From the request to open until the connection has ended.
  bool isConnected() const { return state_ != IDLE; }
  const QString& monitoredGame() const { return monitored; }
  bool isBoardShown() const { return boardShown; }
  const QString& lastMove() const { return lastMove_; }
  const QString& userName() const { return user; }
  // The moves the game had before the position of the last board passed on:
  // its "Current_Turn" field, less the special move that ended the game
  // when the server counts one there; without the field, 0 for a game's
  // first board, and for a board that mends the game shown, the moves shown
  // and those the server has sent since.
  int boardMovesPlayed() const { return movesPlayed; }

  // "host:port": the host is everything before the last colon with text
  // after it, the port that text as a decimal number (0 when it is not one).
  // False when the text has no such colon, or its number is above 65535.
  static bool splitHost(const QString& field, QString* host, quint16* port);
  static BoardBlock parseBoardBlock(const QString& text);
  // The CSA record text of a board block: game id, names, position and the
  // last move as comments.
  static QString csaText(const BoardBlock& block);
  // Whether a line of a monitor block announces the end of the game.
  static bool isGameEnd(const QString& line);
  // Whether a move of the server's is a special move that ends the game
  // ("%TORYO", "%KACHI,T0"): any but a pass.
  static bool endsGame(const QString& move);
  // The message for the end of a game, as the server wrote it.
  static QString gameOver(const QString& end);
  // The message for a board from the server that is not shown, and why.
  static QString notShown(const QString& reason);
  enum class ListKind { GAMES, USERS };
  // The message for a list of which only the first entries are shown.
  static QString listCut(ListKind kind, qsizetype listed, qsizetype kept);

  // The network tab says so when it has shown the board or the move just
  // passed on, and how many moves of the game lead to its last position:
  // only what it showed counts for the updates that follow (a monitored
  // game's later blocks are read as last moves once its board is shown;
  // the last move shown tells whose move comes next).
  void taken(int gameMoves);
  // Or that it could not apply the move just passed on where it stands: the
  // monitored game is then shown from the server's whole board, the one
  // that came with the move or else the next.
  void refused();

  // The password is used for the LOGIN line once connected and not kept.
  void open(const QString& host, quint16 port, const QString& userName, const QString& password);
  void logout();
  void requestLists();
  void show(const QString& game);
  void monitorOn(const QString& game);
  void monitorOff();
  // Text beginning with "%" goes out as a command of its own.
  void sendChat(const QString& text);

 signals:
  // One entry for the message view.
  void message(QString text);
  void gotWho(QString text);
  void gotGames(QString text);
  void gotBoard(QString text);
  void gotLastMove(QString move);
  void chatReceived();
  void opened();
  void closed();
  void loggedIn();
  // Sent after the connection has been closed.
  void loginFailed(QString reply);
  // Monitoring has stopped on the client's side: the game ended or its
  // updates no longer fit together.
  void monitorStopped();
  void gameEnded(QString result);
  // Every byte handed to the socket.
  void wrote(QByteArray bytes);

 private:
  struct Block {
    bool collecting = false;
    bool dropping = false;  // too long: skip to its end
    QString text;
    // Of a list: its entries so far, and those kept in the text.
    qsizetype listed = 0;
    qsizetype kept = 0;
    bool full = false;
  };
  // What was passed on and waits for the tab's word that it was shown.
  enum class Offer { NONE, MONITORED_BOARD, SHOWN_BOARD, MOVE };

  void socketConnected();
  void socketDisconnected();
  void socketError(QAbstractSocket::SocketError error);
  // Handles one slice of the input, and asks for the next while more waits.
  void readSlice();
  bool inputWaits() const;
  void scheduleSlice();
  void serverClosed();
  void handleLine(const QString& line);
  void handleMonitorLine(const QString& game, const QString& text);
  void handleReply(const QString& type, const QString& text);
  // True when the line ends the block. A list keeps its first entries and
  // counts the rest; any other block too long is dropped.
  bool collect(Block& block, const QString& line, bool isList = false);
  void monitorBlockComplete();
  void showBlockComplete();
  void listBlockComplete();
  // Says so when a list was cut.
  void tellCut(const Block& block, ListKind kind);
  // Why a board block cannot be shown (empty when it can): its move count,
  // and for a whole board its position part and side to move.
  static QString boardProblem(const BoardBlock& block, bool wholeBoard);
  // Passes a board block on as CSA text.
  void offerBoard(const BoardBlock& block, Offer kind);
  // The special move that ends the game in a block: its last move, or for
  // a whole board the last line of its position part; empty when none.
  static QString endOf(const BoardBlock& block, bool wholeBoard);
  // The monitored game has ended with this move: told, and the result the
  // server sends after it is taken without a word when it says the same.
  void endMonitoredGame(const QString& end);
  // A block of the monitored game that holds its result only.
  void resultBlockComplete();
  void stopMonitoring();
  // The game shown has parted from the monitored game: it is shown from
  // this block's whole board, or the next block's that has one.
  void showWholeBoard(const BoardBlock& block);
  // Passes a monitored game's whole board on; whether it was shown.
  bool offerMonitoredBoard(const BoardBlock& block);
  // False, with a message, when the game's name cannot go in a command.
  bool mayAskFor(const QString& game);
  void refuseLogin(const QString& reply);
  void closedHandling();
  void send(const QByteArray& bytes);

  QTcpSocket* socket;
  QTimer* sliceTimer;
  State state_ = IDLE;
  QString user;
  QString password;  // only until the LOGIN line is sent
  Block who, list, monitorBoard, showBoard;
  QString monitored;
  // MONITORON sent and neither MONITOROFF nor the game's end since.
  bool monitoring = false;
  // The game whose monitor lines are being dropped, told once a block.
  QString droppedGame;
  // The games asked for with SHOW, in order, whose boards have not come
  // (the last few only).
  QStringList showsDue;
  // Game lists asked for and still due; the one asked for with MONITORON
  // tells whether the monitored game is there (the server does not answer
  // a MONITORON of a game it does not have).
  int listsDue = 0;
  int listsUntilMonitorCheck = 0;
  bool monitorAnswered = false;
  // The game list being collected names the monitored game.
  bool monitoredListed = false;
  int movesPlayed = 0;
  // The moves of the game up to the tab's last position, as it said; the
  // monitored game's moves the server has sent since.
  int movesShown = 0;
  int movesSince = 0;
  // The monitored game has ended with this special move; its result, which
  // the server sends next, is still taken.
  QString endTold;
  bool boardShown = false;
  QString lastMove_ = QStringLiteral("*");
  Offer offered = Offer::NONE;
  QString offeredLastMove;
  bool moveRefused = false;
  // The game shown waits for the monitored game's next whole board.
  bool mending = false;
  // Bytes read from the socket; those before inboxStart are handled.
  QByteArray inbox;
  qsizetype inboxStart = 0;
  bool discardingLine = false;
  bool reading = false;
  // The server closed the connection; what it sent before is handled first.
  bool closedByServer = false;
  QRegularExpression chatPattern, monitorPattern, replyPattern;
};

#endif
