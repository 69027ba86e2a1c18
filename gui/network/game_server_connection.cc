#include "network/game_server_connection.h"

#include "board/move_text.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QTime>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpSocket>

namespace {

QString clientText(const char* text) { return QCoreApplication::translate("NetworkClient", text); }

const QString OK_LINE = QStringLiteral("+OK");

// A shown game is never forged by what a server puts in its lines, and no
// line of it is longer than the window can show at once.
QString shown(const QString& text) { return kavrel::gui::shownText(text); }

// A line is matched whole, whatever it holds.
QRegularExpression linePattern(const char* pattern) {
  return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::DotMatchesEverythingOption);
}

const int MAX_SHOWS_DUE = 32;

// A field's value without the blanks and tabs around it.
QString withoutBlanks(const QString& value) {
  qsizetype begin = 0, end = value.size();
  const auto blank = [&value](qsizetype i) { return value[i] == QLatin1Char(' ') || value[i] == QLatin1Char('\t'); };
  while (begin < end && blank(begin)) ++begin;
  while (end > begin && blank(end - 1)) --end;
  return value.mid(begin, end - begin);
}

// A special move or a result without its time: "%KACHI" of "%KACHI,T0".
QString endWord(const QString& end) { return end.section(QLatin1Char(','), 0, 0); }

// Whether a text of the server's may go out inside a command: a line end,
// a carriage return or a NUL would end the command there.
bool fitsInCommand(const QString& text) {
  return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.contains(QChar(u'\0'));
}

}  // namespace

GameServerConnection::GameServerConnection(QObject* parent)
    : QObject(parent),
      socket(new QTcpSocket(this)),
      sliceTimer(new QTimer(this)),
      chatPattern(linePattern(R"(^##\[([A-Z]+)\]\[([A-z0-9@_\-.]+)\](.+))")),
      monitorPattern(linePattern(R"(^##\[([A-Z]+)\]\[([A-z0-9@_+\-.]+)\] (.+))")),
      replyPattern(linePattern(R"(^##\[([A-Z]+)\] (.+))")) {
  socket->setReadBufferSize(READ_BUFFER_BYTES);
  connect(socket, &QTcpSocket::connected, this, &GameServerConnection::socketConnected);
  connect(socket, &QTcpSocket::disconnected, this, &GameServerConnection::socketDisconnected);
  // The input is read from a timer of no delay, one slice each time: the
  // window's input, painting and other timers come in between.
  sliceTimer->setSingleShot(true);
  sliceTimer->setInterval(0);
  connect(sliceTimer, &QTimer::timeout, this, &GameServerConnection::readSlice);
  connect(socket, &QTcpSocket::readyRead, this, &GameServerConnection::scheduleSlice);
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
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  const QString number = m.captured(2);
  bool ok = false;
  const uint value = number.toUInt(&ok, 10);
  // A number too large for a port is refused rather than wrapped.
  if ((ok && value > 65535) || (!ok && digits.match(number).hasMatch())) return false;
  if (host) *host = m.captured(1);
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
      block.fields.insert(m.captured(1), withoutBlanks(m.captured(2)));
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
  // it is WHITE's turn.  Only the turn line is changed, never a piece; a
  // special move that ends the game ("%+ILLEGAL_ACTION") is no one's move.
  if (last.contains(QLatin1Char('+')) && !endsGame(last)) {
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

bool GameServerConnection::endsGame(const QString& move) {
  static const QStringList ends = {
      QStringLiteral("%TORYO"),        QStringLiteral("%CHUDAN"),          QStringLiteral("%SENNICHITE"),
      QStringLiteral("%TIME_UP"),      QStringLiteral("%ILLEGAL_MOVE"),    QStringLiteral("%+ILLEGAL_ACTION"),
      QStringLiteral("%-ILLEGAL_ACTION"), QStringLiteral("%JISHOGI"),      QStringLiteral("%KACHI"),
      QStringLiteral("%HIKIWAKE"),     QStringLiteral("%TSUMI"),           QStringLiteral("%FUZUMI"),
      QStringLiteral("%ERROR"),        QStringLiteral("%MAX_MOVES")};
  return ends.contains(endWord(move));
}

QString GameServerConnection::gameOver(const QString& end) { return clientText("Game over: %1\n").arg(shown(end)); }

QString GameServerConnection::endOf(const BoardBlock& block, bool wholeBoard) {
  const QString last = block.field(QStringLiteral("Last_Move"));
  if (endsGame(last)) return last;
  if (!wholeBoard) return QString();
  const QString position = block.position.trimmed();
  const QString line = position.mid(position.lastIndexOf(QLatin1Char('\n')) + 1);
  return endsGame(line) ? line : QString();
}

QString GameServerConnection::notShown(const QString& reason) {
  return clientText("The board from the server was not shown: %1").arg(reason);
}

QString GameServerConnection::listCut(ListKind kind, qsizetype listed, qsizetype kept) {
  return clientText("The server listed %1 %2; the first %3 are shown")
      .arg(listed)
      .arg(kind == ListKind::GAMES ? clientText("games") : clientText("users"))
      .arg(kept);
}

QString GameServerConnection::boardProblem(const BoardBlock& block, bool wholeBoard) {
  static const QRegularExpression count(QStringLiteral("^[0-9]{1,9}$"));
  const QString turn = block.field(QStringLiteral("Current_Turn")).trimmed();
  const bool counted = block.fields.contains(QStringLiteral("Current_Turn"));
  if (counted && (!count.match(turn).hasMatch() || turn.toInt() > MAX_GAME_MOVES))
    return clientText("its Current_Turn %1 is not a move count from 0 to %2").arg(shown(turn), QString::number(MAX_GAME_MOVES));
  if (!wholeBoard) return QString();
  if (block.position.isEmpty()) return clientText("it holds no position");
  // The side to move as the record reader takes it from the CSA text: the
  // last line of a sign alone (trailing blanks do not count).
  static const QRegularExpression sign(QStringLiteral("^([+-])\\s*$"));
  QString side;
  for (const QString& line : csaText(block).split(QLatin1Char('\n')))
    if (const QRegularExpressionMatch m = sign.match(line); m.hasMatch()) side = m.captured(1);
  if (side.isEmpty()) return clientText("it gives no side to move");
  const QString last = block.field(QStringLiteral("Last_Move"));
  if (last.startsWith(side))
    return clientText("its Last_Move %1 was made by the side to move (%2)").arg(shown(last), side);
  // The board's own side to move holds: To_Move cannot tell it, for the
  // game server writes "+" there whoever is to move, and its move count
  // takes in a declaration, which leaves the side to move as it was.
  return QString();
}

// ---------------------------------------------------------------- commands
void GameServerConnection::open(const QString& host, quint16 port, const QString& userName,
                                const QString& secret) {
  if (state_ != IDLE) return;
  user = userName;
  password = secret;
  who = Block();
  list = Block();
  monitorBoard = Block();
  showBoard = Block();
  showsDue.clear();
  listsDue = listsUntilMonitorCheck = 0;
  inbox.clear();
  inboxStart = 0;
  discardingLine = false;
  closedByServer = false;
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

bool GameServerConnection::mayAskFor(const QString& game) {
  if (fitsInCommand(game)) return true;
  emit message(clientText("The game %1 was not asked for: its name holds a line end, a carriage return or a NUL, "
                          "which a command cannot carry\n")
                   .arg(shown(game)));
  return false;
}

void GameServerConnection::show(const QString& game) {
  if (!mayAskFor(game) || socket->state() != QAbstractSocket::ConnectedState) return;
  send(("%%SHOW " + game + "\n").toUtf8());
  showsDue << game;
  if (showsDue.size() > MAX_SHOWS_DUE) showsDue.removeFirst();
}

void GameServerConnection::monitorOn(const QString& game) {
  if (!mayAskFor(game)) {
    emit monitorStopped();
    return;
  }
  monitored = game;
  send(("%%MONITORON " + game + "\n").toUtf8());
  monitoring = true;
  monitorBoard = Block();
  droppedGame.clear();
  boardShown = false;
  mending = false;
  endTold.clear();
  movesSince = 0;
  monitorAnswered = false;
  // The lists come after the game's first board, if the server has the game.
  requestLists();
  listsUntilMonitorCheck = listsDue;
}

void GameServerConnection::monitorOff() {
  send(("%%MONITOROFF " + monitored + "\n").toUtf8());
  stopMonitoring();
}

// Later lines of the game are dropped; the next MONITORON starts afresh.
void GameServerConnection::stopMonitoring() {
  monitoring = false;
  mending = false;
  endTold.clear();
  monitorBoard = Block();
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
  if (state_ == CLOSING) {
    closedHandling();
    return;
  }
  // What the server sent before it closed is handled first, slice by slice,
  // its last line too when no line feed ended it.
  inbox.append(socket->readAll());
  if (inbox.size() > inboxStart && !inbox.endsWith('\n')) inbox.append('\n');
  if (inputWaits()) {
    closedByServer = true;
    scheduleSlice();
    return;
  }
  serverClosed();
}

void GameServerConnection::serverClosed() {
  closedByServer = false;
  emit message(clientText("Connection closed by the server\n"));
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
  inboxStart = 0;
  discardingLine = false;
  closedByServer = false;
  if (who.collecting || list.collecting || monitorBoard.collecting || showBoard.collecting)
    emit message(clientText("The connection ended inside a reply of the server; that reply is dropped\n"));
  who = Block();
  list = Block();
  showBoard = Block();
  stopMonitoring();
  emit closed();
  emit message(clientText("Connection closed\n"));
}

bool GameServerConnection::inputWaits() const {
  return inbox.indexOf('\n', inboxStart) >= 0 || socket->bytesAvailable() > 0;
}

void GameServerConnection::scheduleSlice() {
  if (!sliceTimer->isActive()) sliceTimer->start();
}

void GameServerConnection::readSlice() {
  if (reading) return;  // a slot of ours ran an event loop; the outer slice goes on
  reading = true;
  int lines = 0;
  qsizetype bytes = 0;
  while (state_ != IDLE && lines < SLICE_LINES && bytes < SLICE_BYTES) {
    const qsizetype end = inbox.indexOf('\n', inboxStart);
    if (end < 0) {
      inbox.remove(0, inboxStart);
      inboxStart = 0;
      if (inbox.size() > MAX_LINE_BYTES) {
        if (!discardingLine)
          emit message(clientText("A line from the server longer than %1 bytes was dropped\n").arg(MAX_LINE_BYTES));
        discardingLine = true;
        bytes += inbox.size();
        inbox.clear();
        continue;
      }
      if (socket->bytesAvailable() <= 0) break;
      inbox.append(socket->read(SLICE_BYTES));
      continue;
    }
    QByteArray raw = inbox.mid(inboxStart, end - inboxStart);
    bytes += end + 1 - inboxStart;
    inboxStart = end + 1;
    if (discardingLine) {  // the tail of a dropped line
      discardingLine = false;
      continue;
    }
    if (raw.size() > MAX_LINE_BYTES) {
      emit message(clientText("A line from the server longer than %1 bytes was dropped\n").arg(MAX_LINE_BYTES));
      continue;
    }
    if (raw.endsWith('\r')) raw.chop(1);
    ++lines;
    handleLine(QString::fromUtf8(raw));
  }
  reading = false;
  if (state_ == IDLE) {
    inbox.clear();
    inboxStart = 0;
    return;
  }
  inbox.remove(0, inboxStart);
  inboxStart = 0;
  if (inputWaits())
    scheduleSlice();
  else if (closedByServer)
    serverClosed();
}

// ---------------------------------------------------------------- lines
void GameServerConnection::handleLine(const QString& line) {
  QRegularExpressionMatch m = chatPattern.match(line);
  if (m.hasMatch()) {
    emit message(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + shown(m.captured(2)) +
                 QLatin1Char(' ') + shown(m.captured(3)));
    emit chatReceived();
    return;
  }
  m = monitorPattern.match(line);
  if (m.hasMatch()) {
    handleMonitorLine(m.captured(2), m.captured(3));
    return;
  }
  m = replyPattern.match(line);
  if (m.hasMatch()) {
    handleReply(m.captured(1), m.captured(2));
    return;
  }
  emit message(clientText("SYSTEM:%1").arg(shown(line)));
  // This server refuses a login with a line of its own, not a tagged reply.
  if (state_ == AWAITING_LOGIN && line.startsWith(QStringLiteral("LOGIN:incorrect"))) refuseLogin(line);
}

// Only the monitored game's lines make its blocks; those of any other game,
// or of any game while none is monitored, are dropped.
void GameServerConnection::handleMonitorLine(const QString& game, const QString& text) {
  if (monitoring && game == monitored) {
    if (collect(monitorBoard, text)) monitorBlockComplete();
    return;
  }
  if (game != droppedGame) {
    droppedGame = game;
    emit message(clientText("Monitor lines of %1 were dropped: %2\n")
                     .arg(shown(game), monitoring ? clientText("the monitored game is %1").arg(shown(monitored))
                                                  : clientText("no game is monitored")));
  }
  if (text == OK_LINE) droppedGame.clear();
}

void GameServerConnection::handleReply(const QString& type, const QString& text) {
  if (type == QStringLiteral("LOGIN")) {
    if (state_ != AWAITING_LOGIN) {
      emit message(clientText("A login reply came while no login was pending and was ignored: %1\n").arg(shown(text)));
    } else if (text == QStringLiteral("+OK x1")) {
      state_ = LOGGED_IN;
      emit message(clientText("Login as %1\n").arg(user));
      emit loggedIn();
      requestLists();
    } else {
      refuseLogin(text);
    }
  } else if (type == QStringLiteral("ERROR")) {
    emit message(clientText("ERROR %1").arg(shown(text)));
  } else if (type == QStringLiteral("WHO")) {
    if (collect(who, text, true)) {
      tellCut(who, ListKind::USERS);
      emit gotWho(who.text);
    }
  } else if (type == QStringLiteral("LIST")) {
    if (!list.collecting) monitoredListed = false;
    if (text == monitored) monitoredListed = true;
    if (collect(list, text, true)) listBlockComplete();
  } else if (type == QStringLiteral("SHOW")) {
    if (collect(showBoard, text)) showBlockComplete();
  } else {
    emit message(clientText("UNKNOWN COMMAND '%1' with args '%2'").arg(shown(type), shown(text)));
  }
}

bool GameServerConnection::collect(Block& block, const QString& line, bool isList) {
  if (!block.collecting) {
    block.collecting = true;
    block.dropping = false;
    block.text.clear();
    block.listed = block.kept = 0;
    block.full = false;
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
  if (isList) {
    ++block.listed;
    block.full = block.full || block.kept == MAX_LIST_ENTRIES || block.text.size() + line.size() + 1 > MAX_BLOCK_CHARS;
    if (!block.full) {
      block.text += line + QLatin1Char('\n');
      ++block.kept;
    }
    return false;
  }
  if (block.text.size() + line.size() + 1 > MAX_BLOCK_CHARS) {
    emit message(clientText("A reply from the server longer than %1 characters was dropped\n").arg(MAX_BLOCK_CHARS));
    block.dropping = true;
    block.text.clear();
    return false;
  }
  block.text += line + QLatin1Char('\n');
  return false;
}

void GameServerConnection::offerBoard(const BoardBlock& block, Offer kind) {
  if (block.fields.contains(QStringLiteral("Current_Turn"))) {
    movesPlayed = block.field(QStringLiteral("Current_Turn")).trimmed().toInt();
    // The game server counts a declaration as a move; its board is the
    // one before it.
    if (endsGame(block.field(QStringLiteral("Last_Move"))) && movesPlayed > 0) --movesPlayed;
  } else {
    movesPlayed = kind == Offer::MONITORED_BOARD && mending ? movesShown + movesSince : 0;
  }
  offered = kind;
  offeredLastMove = block.field(QStringLiteral("Last_Move"));
  emit gotBoard(csaText(block));
  offered = Offer::NONE;
}

void GameServerConnection::taken(int gameMoves) {
  movesShown = gameMoves;
  movesSince = 0;
  switch (offered) {
    case Offer::MONITORED_BOARD:
      boardShown = true;
      lastMove_ = offeredLastMove.isEmpty() ? QStringLiteral("*") : offeredLastMove;
      break;
    case Offer::SHOWN_BOARD:
      // The monitored game's next block brings its whole board back.
      boardShown = false;
      break;
    case Offer::MOVE:
      lastMove_ = offeredLastMove;
      break;
    case Offer::NONE:
      break;
  }
  offered = Offer::NONE;
}

void GameServerConnection::refused() {
  if (offered == Offer::MOVE) moveRefused = true;
  offered = Offer::NONE;
}

void GameServerConnection::showWholeBoard(const BoardBlock& block) {
  boardShown = false;
  lastMove_ = QStringLiteral("*");
  mending = true;
  if (!block.position.isEmpty()) {
    if (const QString why = boardProblem(block, true); !why.isEmpty())
      emit message(notShown(why));
    else if (offerMonitoredBoard(block))
      return;
  }
  emit message(clientText("The game will be shown from the server's next whole board\n"));
}

bool GameServerConnection::offerMonitoredBoard(const BoardBlock& block) {
  offerBoard(block, Offer::MONITORED_BOARD);
  if (!boardShown || !mending) return boardShown;
  mending = false;
  emit message(clientText("The game is shown from the server's board at move %1\n").arg(movesPlayed));
  return true;
}

// A reply names its game in Game_ID; one that names none (an empty reply
// for a game the server does not have) answers the last SHOW sent.
void GameServerConnection::showBlockComplete() {
  const BoardBlock block = parseBoardBlock(showBoard.text);
  const QString id = block.field(QStringLiteral("Game_ID"));
  const qsizetype asked = id.isEmpty() ? showsDue.size() - 1 : showsDue.lastIndexOf(id);
  if (asked < 0) {
    emit message(clientText("A SHOW reply the client did not ask for was dropped%1\n")
                     .arg(id.isEmpty() ? QString() : QStringLiteral(" (") + shown(id) + QLatin1Char(')')));
    return;
  }
  // A game the server does not have, or no longer has, gives an empty reply.
  // Which SHOW it answers is a guess, so the game stays asked for: its
  // board, should it come after all, is still shown.
  if (showBoard.text.isEmpty()) {
    emit message(clientText("The server sent no game for %1\n").arg(shown(showsDue[asked])));
    return;
  }
  showsDue.removeAt(asked);
  if (const QString why = boardProblem(block, true); !why.isEmpty()) {
    emit message(notShown(why));
    return;
  }
  offerBoard(block, Offer::SHOWN_BOARD);
  if (const QString end = endOf(block, true); !end.isEmpty()) emit message(gameOver(end));
}

void GameServerConnection::tellCut(const Block& block, ListKind kind) {
  if (block.listed > block.kept) emit message(listCut(kind, block.listed, block.kept));
}

void GameServerConnection::listBlockComplete() {
  if (listsDue > 0) --listsDue;
  if (listsUntilMonitorCheck > 0 && --listsUntilMonitorCheck == 0 && !monitorAnswered && !monitoredListed) {
    emit message(clientText("The server has no game %1 to monitor\n").arg(shown(monitored)));
    stopMonitoring();
    emit monitorStopped();
  }
  tellCut(list, ListKind::GAMES);
  emit gotGames(list.text);
}

void GameServerConnection::resultBlockComplete() {
  // No board: the game's result, after which nothing more comes.
  for (const QString& line : monitorBoard.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (!isGameEnd(line)) continue;
    const bool told = !endTold.isEmpty();
    if (!told || endWord(line) != endWord(endTold)) emit message(gameOver(line));
    stopMonitoring();
    lastMove_ = QStringLiteral("*");
    if (told) return;
    emit gameEnded(line);
    emit monitorStopped();
    return;
  }
  emit message(clientText("A monitor reply without a board was ignored\n"));
}

void GameServerConnection::endMonitoredGame(const QString& end) {
  emit message(gameOver(end));
  endTold = end;
  boardShown = false;
  mending = false;
  lastMove_ = QStringLiteral("*");
  emit gameEnded(end);
  emit monitorStopped();
}

void GameServerConnection::monitorBlockComplete() {
  monitorAnswered = true;
  const BoardBlock block = parseBoardBlock(monitorBoard.text);
  const QString last = block.field(QStringLiteral("Last_Move"));
  if (block.position.isEmpty() && !block.fields.contains(QStringLiteral("Last_Move"))) {
    resultBlockComplete();
    return;
  }
  if (!endTold.isEmpty()) {
    emit message(clientText("The server sent more of %1 after its end, %2; it was ignored\n").arg(shown(monitored), shown(endTold)));
    return;
  }
  // The game's end: its board, when none is shown, and then the end as
  // the server wrote it.
  if (const QString end = endOf(block, !boardShown); !end.isEmpty()) {
    if (!boardShown && !block.position.isEmpty()) {
      if (const QString why = boardProblem(block, true); !why.isEmpty())
        emit message(notShown(why));
      else
        offerMonitoredBoard(block);
    }
    endMonitoredGame(end);
    return;
  }
  // Each move the server sends while the game is followed or mended counts
  // for a board that mends it without a move count of its own.
  if (!last.isEmpty() && (boardShown || mending)) ++movesSince;
  // The game waits for the server's next whole board: the moves before it
  // are passed over without a word, having been counted.
  if (mending && block.position.isEmpty()) return;
  if (const QString why = boardProblem(block, !boardShown); !why.isEmpty()) {
    emit message(notShown(why));
    return;
  }
  if (!boardShown) {
    offerMonitoredBoard(block);
    return;
  }
  const QChar side = last.isEmpty() ? QChar() : last[0];
  const QChar previous = lastMove_.isEmpty() ? QChar() : lastMove_[0];
  if (side == previous) {
    // The same side seems to have moved twice: a move of the other side,
    // at least, was missed.
    emit message(clientText("The server sent two moves of the same side, %1 after %2\n").arg(shown(last), shown(lastMove_)));
    ++movesSince;
    showWholeBoard(block);
    return;
  }
  offered = Offer::MOVE;
  offeredLastMove = last;
  moveRefused = false;
  emit gotLastMove(last);
  offered = Offer::NONE;
  if (moveRefused) showWholeBoard(block);
}

void GameServerConnection::refuseLogin(const QString& reply) {
  state_ = CLOSING;
  socket->abort();
  closedHandling();
  emit loginFailed(reply);
}
