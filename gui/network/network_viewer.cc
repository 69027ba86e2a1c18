#include "network/network_viewer.h"

#include "board/move_text.h"
#include "network/game_server_connection.h"
#include "network/network_client.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/kifu_file.h"
#include "record/record_file.h"
#include "state/num_effect_state.h"
#include "state/playable_position.h"
#include "tabs/move_list.h"

#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>

namespace {

// CSA notation outside the texts (names, comments, header and version
// lines) is ASCII: the first character of another kind, named with its line
// as the server wrote it; empty when there is none.
QString foreignCharacter(const QStringList& lines) {
  for (int n = 0; n < lines.size(); ++n) {
    const QString& line = lines[n];
    if (line.isEmpty() || QStringView(u"N$'V").contains(line[0])) continue;
    for (qsizetype i = 0; i < line.size(); ++i) {
      if (line[i].unicode() < 0x80) continue;
      const qsizetype length = line[i].isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
      return NetworkViewer::tr("\"%1\" at line %2 is not CSA notation: %3")
          .arg(kavrel::gui::visibleText(line.mid(i, length)), QString::number(n + 1), kavrel::gui::shownText(line));
    }
  }
  return QString();
}

// A carriage return inside a line the server sent would end that line of
// the record, which the reader ends at one: the first line holding one,
// named; empty when there is none.
QString lineBreakInside(const QStringList& lines) {
  for (int n = 0; n < lines.size(); ++n)
    if (lines[n].contains(QLatin1Char('\r')))
      return NetworkViewer::tr("line %1 holds a carriage return, which would end it in the record: %2")
          .arg(QString::number(n + 1), kavrel::gui::shownText(lines[n]));
  return QString();
}

// The record reader's text: the server's, read as UTF-8 whatever it says of
// its encoding (the connection has decoded it already), lines numbered as
// they came.
std::string readerText(QStringList lines) {
  for (QString& line : lines)
    if (line.startsWith(QStringLiteral("'encoding="))) line = QStringLiteral("'");
  lines << QStringLiteral("'encoding=UTF-8");
  return lines.join(QLatin1Char('\n')).toUtf8().toStdString() + "\n";
}

}  // namespace

NetworkViewer::NetworkViewer(QWidget* parent, const char* name) : BoardTabChild(parent, name), shownMoveCount(0) {
  board->allowMoves = false;
  moveList = new MoveList(this);
  // Whatever the server sends, the tab keeps the width it opens with.
  moveList->setWidensForLines(false);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(moveList);
  layout->addWidget(board);
  client = new NetworkClient(this);
  QObject::connect(client, &NetworkClient::gotBoard, this, &NetworkViewer::receive_board);
  QObject::connect(client, &NetworkClient::gotLastMove, this, &NetworkViewer::receive_last_move);
  QObject::connect(client, &NetworkClient::chatReceived, this, &NetworkViewer::chatReceived);
  auto* column = new QVBoxLayout;
  column->addWidget(client);
  layout->addLayout(column);
}

void NetworkViewer::setHostname(QString text) { client->setHostname(text); }
void NetworkViewer::setUsername(QString text) { client->setUsername(text); }
void NetworkViewer::setPassword(QString text) { client->setPassword(text); }
void NetworkViewer::connect() { client->openConnection(); }

kiv::state::SimpleState NetworkViewer::positionAfter(int count) const {
  // The last position, where a followed game is shown, without a replay.
  if (count == moveList->size()) return moveList->lastPosition();
  kiv::state::SimpleState state(initialState);
  // Only checked moves enter the list, so each one fits its position.
  for (int i = 0; i < count; ++i) state.makeMove(moveList->moveAt(static_cast<unsigned>(i)));
  return state;
}

int NetworkViewer::gameMoves() const { return movesBefore + moveList->size(); }

void NetworkViewer::showPosition() {
  shownMoveCount = std::clamp(shownMoveCount, 0, moveList->size());
  board->setState(positionAfter(shownMoveCount));
}

void NetworkViewer::forward() {
  if (shownMoveCount < moveList->size()) ++shownMoveCount;
  showPosition();
}

void NetworkViewer::backward() {
  if (shownMoveCount > 0) --shownMoveCount;
  showPosition();
}

void NetworkViewer::toInitialState() {
  shownMoveCount = 0;
  showPosition();
}

void NetworkViewer::toLastState() {
  shownMoveCount = moveList->size();
  showPosition();
}

kiv::state::SimpleState NetworkViewer::getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) {
  const int count = std::clamp(shownMoveCount, 0, moveList->size());
  for (int i = 0; i < count; ++i) moves.push_back(moveList->moveAt(static_cast<unsigned>(i)));
  return initialState;
}

void NetworkViewer::receive_board(QString text) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  QString why = lineBreakInside(lines);
  if (why.isEmpty()) why = foreignCharacter(lines);
  if (!why.isEmpty()) {
    std::cerr << "receive_board " << why.toStdString() << "\n" << text.toStdString() << "\n";
    client->show_message(GameServerConnection::notShown(why));
    return;
  }
  try {
    const kiv::record::csa::CsaText csa(readerText(lines));
    const kiv::record::Record& record = csa.record();
    // Checked as a record file is, and as a position a game can reach.
    const kiv::state::NumEffectState position = record.initialEffectState();
    if (const std::string why = kiv::state::unplayableReason(position); !why.empty()) {
      client->show_message(GameServerConnection::notShown(QString::fromStdString(why)));
      return;
    }
    std::vector<kiv::Move> all;
    std::vector<int> times;
    record.collectMainLineMoves(all, times);
    // The list holds board moves only, each checked against its position.
    kiv::state::SimpleState start = record.getInitialState();
    kiv::stl::vector<kiv::Move> moves;
    std::vector<int> kept;
    kiv::state::SimpleState state = start;
    for (size_t i = 0; i < all.size() && kiv::record::whyIllegal(state, all[i]).empty(); ++i) {
      state.makeMove(all[i]);
      moves.push_back(all[i]);
      kept.push_back(i < times.size() ? times[i] : 0);
    }
    // The position part's moves are the game's first; a position alone
    // comes after the moves the server counts before it.
    const int before = moves.empty() ? client->connection()->boardMovesPlayed() : 0;
    if (before + static_cast<int>(moves.size()) > GameServerConnection::MAX_GAME_MOVES) {
      client->show_message(GameServerConnection::notShown(
          tr("its %1 moves and the %2 before them make more than the %3 a game can have")
              .arg(moves.size())
              .arg(before)
              .arg(GameServerConnection::MAX_GAME_MOVES)));
      return;
    }
    initialState = start;
    movesBefore = before;
    const QString id = lines.first().startsWith(QStringLiteral("'ID ")) ? lines.first().mid(4) : QString();
    if (id != gameId) timeRefusalTold = false;
    gameId = id;
    moveList->setState(initialState, moves, kept, {}, movesBefore + 1);
    // The board shows the new game's initial position, and so the tab holds it.
    shownMoveCount = 0;
    board->setState(initialState);
    client->connection()->taken(gameMoves());
  } catch (const std::exception& e) {
    std::cerr << "receive_board " << e.what() << "\n" << text.toStdString() << "\n";
    client->show_message(GameServerConnection::notShown(KifuFile::describeError(e)));
  }
}

void NetworkViewer::receive_last_move(QString text) {
  // The game's end is no move: the list and the board stay as they are.
  if (GameServerConnection::endsGame(text)) {
    client->show_message(GameServerConnection::gameOver(text));
    return;
  }
  if (movesBefore + moveList->size() >= GameServerConnection::MAX_GAME_MOVES) {
    client->show_message(tr("A move from the server was dropped: the game already has %1 moves, the most it can have: %2")
                             .arg(GameServerConnection::MAX_GAME_MOVES)
                             .arg(kavrel::gui::shownText(text)));
    // The game goes on without the tab: whose move comes next still counts.
    client->connection()->taken(gameMoves());
    return;
  }
  // "+7776FU,T12": the move is the first seven characters (a special word,
  // the text before its comma), read as a record's move line is; what comes
  // after them is its seconds when it is ",T" and digits. Any other text
  // there is no reason to drop the move: its time is not read, and said so.
  const qsizetype length = text.startsWith(QLatin1Char('%')) ? text.indexOf(QLatin1Char(',')) : 7;
  const QString move = length < 0 ? text : text.left(length);
  const QString after = text.mid(move.size());
  const std::string line = move.toUtf8().toStdString();
  const kiv::state::SimpleState last = positionAfter(moveList->size());
  kiv::Move m = kiv::MOVE_INVALID;
  std::string why = kiv::record::csa::whyNoMove(line, last, kiv::record::encoding::UTF_8);
  if (why.empty()) {
    try {
      m = kiv::record::csa::strToMove(line, last);
      why = kiv::record::whyIllegal(last, m);
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  if (!why.empty()) {
    client->show_message(tr("A move from the server does not fit the game and was dropped: %1: %2")
                             .arg(kavrel::gui::shownText(text), KifuFile::describeReason(why)));
    // The game is shown from the server's board instead.
    client->connection()->refused();
    return;
  }
  int seconds = 0;
  if (const std::optional<int> time = kiv::record::csa::secondsAfterMove(after.toUtf8().toStdString())) {
    seconds = *time;
  } else if (!after.isEmpty() && !timeRefusalTold) {
    // Told once a game: a server that writes every time so would fill the
    // messages.
    client->show_message(tr("The text after the move %1 is no time in seconds and was ignored: \"%2\"; "
                            "any more such texts of this game are ignored without a word")
                             .arg(kavrel::gui::shownText(move), kavrel::gui::shownText(after)));
    timeRefusalTold = true;
  }
  moveList->appendMove(m, seconds);
  toLastState();
  client->connection()->taken(gameMoves());
}

void NetworkViewer::paintEvent(QPaintEvent* event) {
  emit painted();
  BoardTabChild::paintEvent(event);
}
