#include "network/game_server_connection.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QTime>
#include <QtNetwork/QTcpSocket>

namespace {

QString clientText(const char* text) { return QCoreApplication::translate("NetworkClient", text); }

const QString OK_LINE = QStringLiteral("+OK");

}  // namespace

GameServerConnection::GameServerConnection(QObject* parent)
    : QObject(parent),
      socket(new QTcpSocket(this)),
      chatPattern(QStringLiteral(R"(^##\[([A-Z]+)\]\[([A-z0-9@_\-.]+)\](.+))")),
      monitorPattern(QStringLiteral(R"(^##\[([A-Z]+)\]\[([A-z0-9@_+\-.]+)\] (.+))")),
      replyPattern(QStringLiteral(R"(^##\[([A-Z]+)\] (.+))")) {
  connect(socket, &QTcpSocket::connected, this, &GameServerConnection::socketConnected);
  connect(socket, &QTcpSocket::disconnected, this, &GameServerConnection::socketDisconnected);
  connect(socket, &QTcpSocket::readyRead, this, &GameServerConnection::socketReadyRead);
  connect(socket, &QTcpSocket::errorOccurred, this, &GameServerConnection::socketError);
}

GameServerConnection::~GameServerConnection() {
  socket->disconnect(this);
  socket->abort();
}

bool GameServerConnection::splitHost(const QString& field, QString* host, quint16* port) {
  static const QRegularExpression pattern(QStringLiteral("^(.+):(.+)$"));
  const QRegularExpressionMatch m = pattern.match(field);
  if (!m.hasMatch()) return false;
  if (host) *host = m.captured(1);
  bool ok = false;
  const uint value = m.captured(2).toUInt(&ok, 10);
  if (port) *port = ok ? static_cast<quint16>(value) : 0;
  return true;
}

GameServerConnection::BoardBlock GameServerConnection::parseBoardBlock(const QString& text) {
  static const QRegularExpression fieldPattern(QStringLiteral("(.+):(.*)"));
  BoardBlock block;
  const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  int i = 0;
  for (; i < lines.size(); ++i) {
    const QRegularExpressionMatch m = fieldPattern.match(lines[i]);
    if (m.hasMatch()) {
      block.fields.insert(m.captured(1), m.captured(2));
    } else if (lines[i].contains(QStringLiteral("BEGIN Position"))) {
      ++i;
      break;
    }
  }
  for (; i < lines.size(); ++i)
    if (!lines[i].contains(QStringLiteral("END"))) block.position += lines[i] + QLatin1Char('\n');
  return block;
}

QString GameServerConnection::csaText(const BoardBlock& block) {
  const QString last = block.field(QStringLiteral("Last_Move"));
  QString position = block.position;
  // Older servers always give "+" as the side to move: after BLACK's move
  // it is WHITE's turn.  Only the turn line is changed, never a piece.
  if (last.contains(QLatin1Char('+'))) {
    QStringList lines = position.split(QLatin1Char('\n'));
    for (int i = lines.size() - 1; i >= 0; --i) {
      if (lines[i].isEmpty()) continue;
      if (lines[i] == QStringLiteral("+")) lines[i] = QStringLiteral("-");
      break;
    }
    position = lines.join(QLatin1Char('\n'));
  }
  return QStringLiteral("'ID ") + block.field(QStringLiteral("Game_ID")) + QStringLiteral("\nN+") +
         block.field(QStringLiteral("Name+")) + QStringLiteral("\nN-") + block.field(QStringLiteral("Name-")) +
         QStringLiteral("\n") + position + QStringLiteral("'LAST ") + last;
}

bool GameServerConnection::isGameEnd(const QString& line) {
  return line.startsWith(QLatin1Char('%')) || line.startsWith(QLatin1Char('#'));
}

// ---------------------------------------------------------------- commands
void GameServerConnection::open(const QString& host, quint16 port, const QString& userName,
                                const QString& secret) {
  if (state_ != IDLE) return;
  user = userName;
  password = secret;
  who = Block();
  list = Block();
  board = Block();
  showsDue.clear();
  listsDue = listsUntilMonitorCheck = 0;
  inbox.clear();
  discardingLine = false;
  state_ = CONNECTING;
  emit message(clientText("Trying %1 at port %2...").arg(host).arg(port));
  emit opened();
  socket->connectToHost(host, port);
}

void GameServerConnection::send(const QByteArray& bytes) {
  if (socket->state() != QAbstractSocket::ConnectedState) return;
  socket->write(bytes);
  emit wrote(bytes);
}

void GameServerConnection::requestLists() {
  if (socket->state() != QAbstractSocket::ConnectedState) return;
  send("%%LIST\n%%WHO\n");
  ++listsDue;
}

void GameServerConnection::show(const QString& game) {
  if (socket->state() != QAbstractSocket::ConnectedState) return;
  send(("%%SHOW " + game + "\n").toUtf8());
  showsDue << game;
}

void GameServerConnection::monitorOn(const QString& game) {
  monitored = game;
  send(("%%MONITORON " + game + "\n").toUtf8());
  boardShown = false;
  monitorAnswered = false;
  // The lists come after the game's first board, if the server has the game.
  requestLists();
  listsUntilMonitorCheck = listsDue;
}

void GameServerConnection::monitorOff() {
  send(("%%MONITOROFF " + monitored + "\n").toUtf8());
  boardShown = false;
  listsUntilMonitorCheck = 0;
}

void GameServerConnection::sendChat(const QString& text) {
  if (text.startsWith(QLatin1Char('%'))) {
    send((text + "\n").toUtf8());
    if (text.startsWith(QStringLiteral("%%LIST"))) ++listsDue;
  } else {
    send(("%%CHAT " + text + "\n").toUtf8());
  }
}

void GameServerConnection::logout() {
  if (state_ == IDLE) return;
  password.clear();
  if (socket->state() != QAbstractSocket::ConnectedState) {
    state_ = CLOSING;
    socket->abort();
    closedHandling();
    return;
  }
  send("LOGOUT\n");
  state_ = CLOSING;
  socket->flush();
  socket->disconnectFromHost();
  // Nothing left to write: the socket has closed already.
  if (state_ == CLOSING && socket->state() == QAbstractSocket::UnconnectedState) closedHandling();
}

// ---------------------------------------------------------------- socket
void GameServerConnection::socketConnected() {
  emit message(clientText("Connected\n"));
  state_ = AWAITING_LOGIN;
  const QByteArray line = "LOGIN " + user.toUtf8() + ' ' + password.toUtf8() + " x1\n";
  password.clear();
  send(line);
}

void GameServerConnection::socketDisconnected() {
  if (state_ == IDLE) return;
  if (state_ != CLOSING) emit message(clientText("Connection closed by the server\n"));
  closedHandling();
}

void GameServerConnection::socketError(QAbstractSocket::SocketError error) {
  // The server closing is reported by the disconnected handling.
  if (error == QAbstractSocket::RemoteHostClosedError) return;
  emit message(clientText("Socket error %1\n").arg(static_cast<int>(error)) + socket->errorString());
  // A connection that could not be made is over: the user may try again.
  if (state_ == CONNECTING && socket->state() == QAbstractSocket::UnconnectedState) closedHandling();
}

void GameServerConnection::closedHandling() {
  if (state_ == IDLE) return;
  state_ = IDLE;
  password.clear();
  inbox.clear();
  discardingLine = false;
  if (who.collecting || list.collecting || board.collecting)
    emit message(clientText("The connection ended inside a reply of the server; that reply is dropped\n"));
  who = Block();
  list = Block();
  board = Block();
  emit closed();
  emit message(clientText("Connection closed\n"));
}

void GameServerConnection::socketReadyRead() {
  if (reading) return;  // a slot of ours ran an event loop; the outer call goes on
  reading = true;
  while (state_ != IDLE && socket->bytesAvailable() > 0) {
    inbox.append(socket->readAll());
    for (;;) {
      const qsizetype end = inbox.indexOf('\n');
      if (end < 0) {
        if (inbox.size() > MAX_LINE_BYTES) {
          if (!discardingLine)
            emit message(clientText("A line from the server longer than %1 bytes was dropped\n").arg(MAX_LINE_BYTES));
          discardingLine = true;
          inbox.clear();
        }
        break;
      }
      QByteArray raw = inbox.left(end);
      inbox.remove(0, end + 1);
      if (discardingLine) {  // the tail of a dropped line
        discardingLine = false;
        continue;
      }
      if (raw.size() > MAX_LINE_BYTES) {
        emit message(clientText("A line from the server longer than %1 bytes was dropped\n").arg(MAX_LINE_BYTES));
        continue;
      }
      if (raw.endsWith('\r')) raw.chop(1);
      handleLine(QString::fromUtf8(raw));
      if (state_ == IDLE) break;
    }
  }
  if (state_ == IDLE) inbox.clear();
  reading = false;
}

// ---------------------------------------------------------------- lines
void GameServerConnection::handleLine(const QString& line) {
  QRegularExpressionMatch m = chatPattern.match(line);
  if (m.hasMatch()) {
    emit message(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + m.captured(2) +
                 QLatin1Char(' ') + m.captured(3));
    emit chatReceived();
    return;
  }
  m = monitorPattern.match(line);
  if (m.hasMatch()) {
    if (collect(board, m.captured(3))) monitorBlockComplete();
    return;
  }
  m = replyPattern.match(line);
  if (m.hasMatch()) {
    handleReply(m.captured(1), m.captured(2));
    return;
  }
  emit message(clientText("SYSTEM:%1").arg(line));
  // This server refuses a login with a line of its own, not a tagged reply.
  if (state_ == AWAITING_LOGIN && line.startsWith(QStringLiteral("LOGIN:incorrect"))) refuseLogin(line);
}

void GameServerConnection::handleReply(const QString& type, const QString& text) {
  if (type == QStringLiteral("LOGIN")) {
    if (text == QStringLiteral("+OK x1")) {
      state_ = LOGGED_IN;
      emit message(clientText("Login as %1\n").arg(user));
      emit loggedIn();
      requestLists();
    } else {
      refuseLogin(text);
    }
  } else if (type == QStringLiteral("ERROR")) {
    emit message(clientText("ERROR %1").arg(text));
  } else if (type == QStringLiteral("WHO")) {
    if (collect(who, text)) emit gotWho(who.text);
  } else if (type == QStringLiteral("LIST")) {
    if (collect(list, text)) listBlockComplete();
  } else if (type == QStringLiteral("SHOW")) {
    if (collect(board, text)) showBlockComplete();
  } else {
    emit message(clientText("UNKNOWN COMMAND '%1' with args '%2'").arg(type, text));
  }
}

bool GameServerConnection::collect(Block& block, const QString& line) {
  if (!block.collecting) {
    block.collecting = true;
    block.dropping = false;
    block.text.clear();
  }
  if (line == OK_LINE) {
    block.collecting = false;
    if (block.dropping) {
      block.dropping = false;
      block.text.clear();
      return false;
    }
    return true;
  }
  if (block.dropping) return false;
  if (block.text.size() + line.size() + 1 > MAX_BLOCK_CHARS) {
    emit message(clientText("A reply from the server longer than %1 characters was dropped\n").arg(MAX_BLOCK_CHARS));
    block.dropping = true;
    block.text.clear();
    return false;
  }
  block.text += line + QLatin1Char('\n');
  return false;
}

void GameServerConnection::passBoard(const BoardBlock& block) {
  bool ok = false;
  const int played = block.field(QStringLiteral("Current_Turn")).trimmed().toInt(&ok);
  movesPlayed = ok && played > 0 ? played : 0;
  emit gotBoard(csaText(block));
}

void GameServerConnection::showBlockComplete() {
  const QString game = showsDue.isEmpty() ? QString() : showsDue.takeFirst();
  const BoardBlock block = parseBoardBlock(board.text);
  // A game the server does not have, or no longer has, gives an empty reply.
  if (block.position.isEmpty()) {
    emit message(clientText("The server sent no game for %1\n").arg(game));
    return;
  }
  passBoard(block);
}

void GameServerConnection::listBlockComplete() {
  if (listsDue > 0) --listsDue;
  if (listsUntilMonitorCheck > 0 && --listsUntilMonitorCheck == 0 && !monitorAnswered &&
      !list.text.split(QLatin1Char('\n')).contains(monitored)) {
    emit message(clientText("The server has no game %1 to monitor\n").arg(monitored));
    emit monitorStopped();
  }
  emit gotGames(list.text);
}

void GameServerConnection::monitorBlockComplete() {
  monitorAnswered = true;
  const BoardBlock block = parseBoardBlock(board.text);
  const QString last = block.field(QStringLiteral("Last_Move"));
  if (block.position.isEmpty() && !block.fields.contains(QStringLiteral("Last_Move"))) {
    // No board: the game's result, after which nothing more comes.
    for (const QString& line : board.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      if (!isGameEnd(line)) continue;
      emit message(clientText("Game over: %1\n").arg(line));
      boardShown = false;
      lastMove_ = QStringLiteral("*");
      emit gameEnded(line);
      emit monitorStopped();
      return;
    }
    emit message(clientText("A monitor reply without a board was ignored\n"));
    return;
  }
  if (!boardShown) {
    lastMove_ = last.isEmpty() ? QStringLiteral("*") : last;
    boardShown = true;
    passBoard(block);
    return;
  }
  const QChar side = last.isEmpty() ? QChar() : last[0];
  const QChar previous = lastMove_.isEmpty() ? QChar() : lastMove_[0];
  if (side != previous) {
    lastMove_ = last;
    emit gotLastMove(last);
  } else {
    // The same side seems to have moved twice: take the next block whole.
    boardShown = false;
    lastMove_ = QStringLiteral("*");
    emit monitorStopped();
  }
}

void GameServerConnection::refuseLogin(const QString& reply) {
  state_ = CLOSING;
  socket->abort();
  closedHandling();
  emit loginFailed(reply);
}
